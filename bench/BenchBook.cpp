/*
 * Builds a large, repeatable benchmark book and caches it in a folder named from the engine, the
 * size and a schema tag. `make` clears older folders and, on PostgreSQL, older server databases.
 * It then lets FirstRunSetup create the program's empty book, copies the report templates and runs
 * `fill` inside one transaction. `fill` draws every value from one seeded generator and streams
 * rows through `Bulk` batched inserts, table by table, so later tables can reuse codes and prices
 * kept in memory from earlier ones. A `complete` marker is written only at the very end, so
 * `isReady` treats any interrupted build as absent.
 */
#include "BenchBook.h"

#include "AppError.h"
#include "BookSchema.h"
#include "Database.h"
#include "Encode.h"
#include "FirstRunSetup.h"
#include "IniFile.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <exception>
#include <random>

namespace BenchBook {

namespace {

// Named connections, so the fill and admin connections can be opened and removed by name without
// touching the program's default connection.
const QString kConn = QStringLiteral("benchbook_fill");
const QString kAdminConn = QStringLiteral("benchbook_admin");

// The schema's identity: its version and the text of its scripts, so a view
// edited in place also makes the book anew.
QString schemaTag()
{
    // The hash covers both SQL resources in a fixed order. A resource that fails to open is
    // skipped without error and only changes the hash.
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const char* f : {":/sql/book.sql", ":/sql/book_seed.sql"}) {
        QFile file(QString::fromLatin1(f));
        if (file.open(QIODevice::ReadOnly))
            h.addData(file.readAll());
    }
    // Only the first 8 hex digits of the SHA-1 follow the version, giving e.g. "v7-" plus 8 hex
    // characters for schema version 7. The same tag names the folder and the server database and
    // is written into the marker.
    return QStringLiteral("v%1-%2").arg(BookSchema::currentVersion()).arg(QString::fromLatin1(h.result().toHex().left(8)));
}

// Quick or full, with the factor appended only above 1: quick with scale 3 gives "quickx3", full
// with scale 1 gives "full".
QString scaleName(const Spec& s)
{
    const QString base = s.quick ? QStringLiteral("quick") : QStringLiteral("full");
    return s.scale > 1 ? base + QStringLiteral("x%1").arg(s.scale) : base;
}

// The marker lives inside the book folder, so removing the folder also removes the marker.
QString markerPath(const Spec& s) { return folder(s) + QStringLiteral("complete"); }

// Opens the server's "postgres" maintenance database as user postgres with an empty password,
// under the admin connection name.
QSqlDatabase serverAdmin(const Spec& s)
{
    return Database::openPostgres(kAdminConn, s.server, QStringLiteral("postgres"), QStringLiteral("postgres"), QString());
}

// Rows sent many at a time: one prepared INSERT of `perStatement` rows,
// reused, and one for the rest.
class Bulk {
public:
    // The batch size keeps each full statement at or under 900 bound values, with at least one
    // row: 14 columns give 64 rows (896 values), 3 columns give 300 rows.
    Bulk(const QSqlDatabase& db, const QString& table, const QStringList& columns)
        : m_db(db), m_table(table), m_columns(columns), m_per(qMax(1, 900 / int(columns.size()))), m_full(db)
    {
        // The full-batch statement is prepared once and reused for every full batch; a prepare
        // error is passed to Database::fail at construction.
        m_full.prepare(sql(m_per));
        if (m_full.lastError().isValid())
            Database::fail(m_full);
    }
    // Pending rows are sent only when no exception is in flight, because a destructor that throws
    // during unwinding ends the program. noexcept(false) lets an error from this final flush leave
    // the destructor.
    ~Bulk() noexcept(false)
    {
        if (std::uncaught_exceptions() == 0)
            flush();
    }

    // Each row must have exactly one value per column; values are appended flat, row after row, in
    // column order.
    void add(const QVariantList& row)
    {
        Q_ASSERT(row.size() == m_columns.size());
        m_values += row;
        // Sends as soon as exactly one full batch is buffered, so the buffer never holds more than
        // m_per rows.
        if (m_values.size() == m_per * m_columns.size())
            send(m_full, m_per);
    }
    // Sends the partial last batch with a statement prepared for exactly its row count. With
    // nothing buffered it returns, so calling it again (or letting the destructor call it) is
    // harmless.
    void flush()
    {
        if (m_values.isEmpty())
            return;
        // The buffer holds whole rows only, so this division is exact: 130 values over 14 columns
        // would not occur, 126 values give 9 rows.
        const int n = int(m_values.size() / m_columns.size());
        QSqlQuery tail(m_db);
        if (!tail.prepare(sql(n)))
            Database::fail(tail);
        send(tail, n);
    }

private:
    // Builds one INSERT with `rows` placeholder groups, e.g. 2 rows of 3 columns give "INSERT INTO
    // t (a,b,c) VALUES (?,?,?),(?,?,?)".
    QString sql(int rows) const
    {
        QString one = QStringLiteral("(?") + QStringLiteral(",?").repeated(m_columns.size() - 1) + QLatin1Char(')');
        QStringList all;
        for (int i = 0; i < rows; ++i)
            all << one;
        return QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") + m_columns.join(QLatin1Char(','))
               + QStringLiteral(") VALUES ") + all.join(QLatin1Char(','));
    }
    // Binds the buffer positionally; its length always equals the statement's placeholder count,
    // because full batches go to m_full and the remainder gets a statement sized by flush.
    void send(QSqlQuery& q, int)
    {
        for (int i = 0; i < m_values.size(); ++i)
            q.bindValue(i, m_values[i]);
        if (!q.exec())
            Database::fail(q);
        m_values.clear();
    }

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    // Rows per full statement, computed once from the column count.
    int m_per;
    // The reusable statement for full batches; partial ones get a fresh query in flush.
    QSqlQuery m_full;
    QVariantList m_values;
};

// Everything random comes from here, so both engines get the same book.
struct Rand {
    // A fixed seed, and every draw in fill comes from this one generator in call order. Adding,
    // removing or reordering any draw shifts every value generated after it. The engine's output
    // is fixed by the standard; uniform_int_distribution's mapping is left to the library, so
    // books built with different standard libraries can differ.
    std::mt19937_64 gen{20240520};
    // Both bounds are inclusive: between(1, 3) yields 1, 2 or 3.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    // True for `percent` of the 100 equally likely values: chance(30) hits on 1..30, chance(0)
    // never, chance(100) always.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The array size N is deduced, so each pick draws a uniform index over the whole table.
    template <typename T, size_t N>
    const T& pick(const T (&a)[N]) { return a[between(0, int(N) - 1)]; }
};

// Word tables that are combined into names, companies, addresses and goods. Their lengths feed the
// generator's ranges, so changing one changes every later random value.
const char16_t* const kSurnames[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"黄", u"赵", u"吴", u"周",
                                     u"徐", u"孙", u"马", u"朱", u"胡", u"郭", u"何", u"高", u"林", u"罗",
                                     u"郑", u"梁", u"谢", u"宋", u"唐", u"许", u"韩", u"冯", u"邓", u"曹"};
const char16_t* const kGiven[] = {u"伟", u"芳", u"娜", u"敏", u"静", u"丽", u"强", u"磊", u"军", u"洋",
                                  u"勇", u"艳", u"杰", u"娟", u"涛", u"明", u"超", u"秀英", u"华", u"平",
                                  u"刚", u"桂英", u"建华", u"文", u"辉", u"力", u"斌", u"宇", u"浩", u"凯",
                                  u"佳", u"玲", u"峰", u"鹏", u"志强", u"海燕", u"晓东", u"红", u"雪", u"琳"};
const char16_t* const kCities[] = {u"杭州", u"宁波", u"温州", u"绍兴", u"嘉兴", u"湖州", u"金华", u"台州",
                                   u"上海", u"苏州", u"无锡", u"南京", u"广州", u"深圳", u"佛山", u"厦门"};
const char16_t* const kWords[] = {u"海景", u"山景", u"金龙", u"华美", u"新世纪", u"东方", u"明珠", u"富豪",
                                  u"锦江", u"国宾", u"悦来", u"鸿运", u"天成", u"西湖", u"长城", u"万家"};
const char16_t* const kKinds[] = {u"饭店", u"酒楼", u"宾馆", u"大酒店", u"装饰公司", u"建材公司", u"门窗厂", u"贸易公司"};
const char16_t* const kStreets[] = {u"解放路", u"中山路", u"延安路", u"人民路", u"环城北路", u"建设路", u"文三路", u"滨江大道"};
const char16_t* const kGoodsWords[] = {u"平开门", u"推拉门", u"折叠门", u"平开窗", u"推拉窗", u"执手", u"合页",
                                       u"滑轮", u"门锁", u"密封条", u"玻璃", u"型材", u"把手", u"地弹簧",
                                       u"闭门器", u"纱窗", u"百叶", u"门框", u"角码", u"螺丝"};
const char16_t* const kMaterials[] = {u"铝合金", u"不锈钢", u"塑钢", u"实木", u"钢化", u"锌合金", u"铜质", u"断桥铝"};
const char16_t* const kGroupsTop[] = {u"门类", u"窗类", u"五金", u"玻璃", u"型材", u"配件", u"密封", u"工具",
                                      u"装饰", u"其他", u"锁具", u"滑轨", u"纱窗", u"门框", u"百叶", u"地簧",
                                      u"把手", u"合页", u"角码", u"耗材"};
const char16_t* const kPayRemarks[] = {u"运费", u"工人工资", u"办公用品", u"汇款给供应商", u"水电费", u"餐费",
                                       u"快递费", u"加班费", u"维修费", u""};

// Turns a UTF-16 literal from the tables into a QString.
QString s(const char16_t* t) { return QString::fromUtf16(t); }

// Formats integer cents as a decimal string with two places: 5 gives "0.05", 123450 gives
// "1234.50", -1234 gives "-12.34".
QString money(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    // The sign is split off first, so the division and remainder work on a non-negative value.
    cents = qAbs(cents);
    return sign + QString::number(cents / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Zero-padded to at least 5 digits (7 → "00007"); the width is a minimum, so 123456 stays 6
// digits.
QString corpCode(int n) { return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }
QString goodsCode(int n) { return QStringLiteral("SP%1").arg(n, 8, 10, QLatin1Char('0')); }

// Categories: `leaves` leaf categories in groups of ten under top-level ones
// below the root (id 1). Returns the leaf ids.
QList<int> makeCategories(const QSqlDatabase& db, const QString& table, const QString& prefix, int leaves,
                          bool corpType)
{
    // Top-level categories hang under parent id 1. Each group of ten leaves gets a fresh top-level
    // category, so 25 leaves make 3 tops holding 10, 10 and 5 leaves.
    QList<int> out;
    int top = 0;
    // RETURNING id yields the new key, which becomes the parent of the following leaves. Customer
    // and supplier categories also set CorpType to 1.
    const QString sql = QStringLiteral("INSERT INTO ") + table
                        + (corpType ? QStringLiteral(" (Class_name, Parent_id, ico_no, CorpType) VALUES (?, ?, 0, 1) RETURNING id")
                                    : QStringLiteral(" (Class_name, Parent_id, ico_no) VALUES (?, ?, 0) RETURNING id"));
    // Inserts one category and returns the id read from the single RETURNING row.
    auto add = [&](const QString& name, int parent) {
        QSqlQuery q = Database::exec(db, sql, {name, parent});
        q.next();
        return q.value(0).toInt();
    };
    // Top names cycle through the 20 group words. From leaf 200 onward the top name gets a suffix
    // (i / 200), so the second round of 20 groups gets different top names. Leaf names end in 1 to
    // 10.
    for (int i = 0; i < leaves; ++i) {
        if (i % 10 == 0)
            top = add(prefix + s(kGroupsTop[(i / 10) % 20]) + (i >= 200 ? QString::number(i / 200) : QString()), 1);
        out << add(prefix + s(kGroupsTop[(i / 10) % 20]) + QStringLiteral("%1").arg(i % 10 + 1), top);
    }
    return out;
}

struct Goods {
    QString code, name, size, unit;
    // Both prices are kept in integer cents and turned into strings only when bound.
    qint64 price = 0, purchase = 0;  // cents
};

// Fills every table in a fixed order. Later tables draw on values kept in memory from earlier
// ones: unit codes, customer names, supplier codes and goods prices. Progress goes to `log` before
// each section.
void fill(const QSqlDatabase& db, const Sizes& n, const std::function<void(const QString&)>& log)
{
    Rand r;
    const QDate first(2020, 1, 1), last(2024, 12, 31);
    // Counts the days inclusive of both ends, so first.addDays(days - 1) is the last day.
    const int days = int(first.daysTo(last)) + 1;
    // Times fall from 08:00 onward: 0 to 600 minutes gives 08:00 through 18:00.
    auto at = [](const QDate& d, int minutes) { return QDateTime(d, QTime(8, 0).addSecs(minutes * 60)); };

    // Units.
    const QStringList unitNames{s(u"个"), s(u"套"), s(u"樘"), s(u"扇"), s(u"米"), s(u"平方米"), s(u"对"), s(u"把"), s(u"箱"), s(u"卷")};
    // Unit codes run UN001, UN002 and on. They are kept for goods and for the final counter
    // update.
    QStringList unitCodes;
    {
        Bulk b(db, QStringLiteral("unit"), {QStringLiteral("unit_code"), QStringLiteral("Unit_name"), QStringLiteral("remark")});
        for (int i = 0; i < unitNames.size(); ++i) {
            unitCodes << QStringLiteral("UN%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            b.add({unitCodes.last(), unitNames[i], QString()});
        }
    }

    // Customers and their categories (a hundred per leaf category).
    log(QStringLiteral("customers"));
    // One leaf category per hundred customers, at least one: 20000 customers give 200 leaves under
    // 20 tops, 1000 give 10 leaves under one top.
    const QList<int> clientGroups = makeCategories(db, QStringLiteral("Client_group"), QString(), qMax(1, n.customers / 100), true);
    QStringList clientNames, clientCorps;
    {
        Bulk b(db, QStringLiteral("Client"),
               {QStringLiteral("Corp_code"), QStringLiteral("Linkman_name"), QStringLiteral("LinkMan_mobile"),
                QStringLiteral("LinkMan_Telephone"), QStringLiteral("Linkman_Email"), QStringLiteral("Linkman_postalcode"),
                QStringLiteral("Linkman_country"), QStringLiteral("Corp_name"), QStringLiteral("corp_Telephone"),
                QStringLiteral("Corp_address"), QStringLiteral("China_Linkman_name"), QStringLiteral("GroupClass"),
                QStringLiteral("remark"), QStringLiteral("recipients")});
        // Customer i gets code i + 1 and leaf i / 100 (taken modulo the leaf count), so each leaf
        // holds a hundred customers in code order. Names and companies are kept so quotations can
        // copy them.
        for (int i = 0; i < n.customers; ++i) {
            const QString name = s(r.pick(kSurnames)) + s(r.pick(kGiven)) + (r.chance(50) ? s(r.pick(kGiven)) : QString());
            const QString city = s(r.pick(kCities));
            const QString corp = city + s(r.pick(kWords)) + s(r.pick(kKinds));
            clientNames << name;
            clientCorps << corp;
            b.add({corpCode(i + 1), name, QStringLiteral("13%1").arg(r.between(100000000, 999999999)),
                   QStringLiteral("0571-%1").arg(r.between(80000000, 89999999)),
                   QStringLiteral("c%1@example.cn").arg(i + 1), QStringLiteral("3100%1").arg(r.between(10, 99)),
                   r.chance(90) ? s(u"中国") : QStringLiteral("Malaysia"), corp,
                   QStringLiteral("0571-%1").arg(r.between(80000000, 89999999)),
                   city + s(r.pick(kStreets)) + QStringLiteral("%1号").arg(r.between(1, 999)), name,
                   clientGroups[i / 100 % clientGroups.size()], r.chance(20) ? s(u"老客户") : QString(), name});
        }
    }

    // Suppliers: the codes go on after the customers' (one shared counter).
    log(QStringLiteral("suppliers"));
    const QList<int> providerGroups = makeCategories(db, QStringLiteral("Provider_group"), QString(), qMax(1, n.suppliers / 100), true);
    QStringList providerCodes;
    {
        Bulk b(db, QStringLiteral("Provider"),
               {QStringLiteral("Corp_code"), QStringLiteral("provider_name"), QStringLiteral("provider_mobile"),
                QStringLiteral("provider_Telephone"), QStringLiteral("provider_Linkman1"), QStringLiteral("provider_Linkman1_Tel"),
                QStringLiteral("provider_BankUserName"), QStringLiteral("provider_BankNo1"),
                QStringLiteral("provider_Corp_Name"), QStringLiteral("provider_Corp_Address"), QStringLiteral("GroupClass"),
                QStringLiteral("remark")});
        for (int i = 0; i < n.suppliers; ++i) {
            // Codes continue after the customers': with 20000 customers, suppliers are 20001 to
            // 22000.
            const QString code = corpCode(n.customers + i + 1);
            providerCodes << code;
            const QString name = s(r.pick(kCities)) + s(r.pick(kWords)) + s(r.pick(kMaterials)) + s(u"厂");
            const QString man = s(r.pick(kSurnames)) + s(r.pick(kGiven));
            b.add({code, name, QStringLiteral("13%1").arg(r.between(100000000, 999999999)),
                   QStringLiteral("0574-%1").arg(r.between(80000000, 89999999)), man,
                   QStringLiteral("13%1").arg(r.between(100000000, 999999999)), man,
                   QStringLiteral("6222%1").arg(r.between(100000000, 999999999)), name + s(u"有限公司"),
                   s(r.pick(kCities)) + s(r.pick(kStreets)) + QStringLiteral("%1号").arg(r.between(1, 999)),
                   providerGroups[i / 100 % providerGroups.size()], QString()});
        }
    }

    // Goods.
    log(QStringLiteral("goods"));
    // Goods categories follow the same hundred-per-leaf rule but without the CorpType column.
    const QList<int> goodsGroups = makeCategories(db, QStringLiteral("goods_group"), QString(), qMax(1, n.goods / 100), false);
    QList<Goods> goods;
    {
        Bulk b(db, QStringLiteral("goods"),
               {QStringLiteral("code"), QStringLiteral("Goods_name"), QStringLiteral("Goods_model"), QStringLiteral("Goods_size"),
                QStringLiteral("Goods_unit"), QStringLiteral("Average_price"), QStringLiteral("Default_price"),
                QStringLiteral("remark"), QStringLiteral("Keyin_person"), QStringLiteral("Keyin_time"),
                QStringLiteral("Update_time"), QStringLiteral("Goods_class"), QStringLiteral("purchase_price"),
                QStringLiteral("Default_Qty"), QStringLiteral("Default_TotalPrice"), QStringLiteral("Corp_Goods_Code"),
                QStringLiteral("Provide_corp")});
        // Each item is also kept in `goods`, so quotation lines can reuse its code and cent prices
        // without reading back.
        for (int i = 0; i < n.goods; ++i) {
            Goods g;
            g.code = goodsCode(i + 1);
            g.name = s(r.pick(kMaterials)) + s(r.pick(kGoodsWords));
            g.size = QStringLiteral("%1x%2").arg(r.between(3, 30) * 100).arg(r.between(3, 24) * 100);
            g.unit = unitCodes[r.between(0, int(unitCodes.size()) - 1)];
            // Whole units from 5 to 5000 plus 0 or 50 cents, e.g. 1234 and 1 give 123450 cents.
            g.price = qint64(r.between(5, 5000)) * 100 + r.between(0, 1) * 50;
            // Purchase price is 55 to 85 percent of the price, truncated: 123450 at 60 percent
            // gives 74070 cents.
            g.purchase = g.price * r.between(55, 85) / 100;
            const int qty = r.between(1, 10);
            const QDateTime when = at(first.addDays(r.between(0, days - 1)), r.between(0, 600));
            b.add({g.code, g.name, QStringLiteral("M-%1").arg(r.between(100, 999)), g.size, g.unit, money(g.purchase),
                   money(g.price), r.chance(10) ? s(u"库存紧张") : QString(), s(u"总控账户"), when, when,
                   goodsGroups[i / 100 % goodsGroups.size()], money(g.purchase), qty, money(g.price * qty),
                   QStringLiteral("G%1").arg(r.between(10000, 99999)),
                   providerCodes[r.between(0, int(providerCodes.size()) - 1)]});
            goods << g;
        }
    }

    // Quotations with their lines and receipts, in date order.
    log(QStringLiteral("quotations"));
    {
        Bulk heads(db, QStringLiteral("Quotation_Head"),
                   {QStringLiteral("BillNo"), QStringLiteral("ClientNo"), QStringLiteral("Link_man"), QStringLiteral("telephon"),
                    QStringLiteral("Rummery"), QStringLiteral("Country"), QStringLiteral("Order_Date"), QStringLiteral("Send_Date"),
                    QStringLiteral("PayOver_Date"), QStringLiteral("Keyin_Date"), QStringLiteral("Keyin_User"),
                    QStringLiteral("isPigeonhole"), QStringLiteral("IsDelete"), QStringLiteral("isPay"), QStringLiteral("Freight"),
                    QStringLiteral("earnest"), QStringLiteral("preferential"), QStringLiteral("Remark"),
                    QStringLiteral("Add_ClientName"), QStringLiteral("state")});
        Bulk lines(db, QStringLiteral("Quotation_Detail"),
                   {QStringLiteral("HeadNo"), QStringLiteral("GoodsNo"), QStringLiteral("QTY"), QStringLiteral("Price"),
                    QStringLiteral("Total_Price"), QStringLiteral("purchase_Price"), QStringLiteral("Gain_Money"),
                    QStringLiteral("Remark"), QStringLiteral("SortNo")});
        Bulk receipts(db, QStringLiteral("Receipt_Head"),
                      {QStringLiteral("QuotationNo"), QStringLiteral("BillNo"), QStringLiteral("TotalPrice"),
                       QStringLiteral("BillType"), QStringLiteral("keyin_User"), QStringLiteral("keyin_Date"),
                       QStringLiteral("remark"), QStringLiteral("state")});
        // Per-day counters for receipt numbers, which restart at 0001 on each date.
        QHash<QDate, int> receiptSeq;
        // Numbers have the form "AA", then the date as yyMMdd, then the day's 4-digit sequence.
        // Each call takes the next number for that date.
        auto receiptNo = [&](const QDate& d) {
            return QStringLiteral("AA") + d.toString(QStringLiteral("yyMMdd"))
                   + QStringLiteral("%1").arg(++receiptSeq[d], 4, 10, QLatin1Char('0'));
        };
        // Writes one head, its lines and `receiptCount` receipts. The head is added after its
        // lines, because the total, freight and deposit come from them.
        auto addQuotation = [&](const QString& billNo, const QDate& day, int lineCount, int receiptCount) {
            const int c = r.between(0, n.customers - 1);
            const QDateTime when = at(day, r.between(0, 600));
            qint64 total = 0;
            for (int l = 0; l < lineCount; ++l) {
                const Goods& g = goods[r.between(0, int(goods.size()) - 1)];
                const int qty = r.between(1, 20);
                // Line totals stay in cents. Gain_Money is the line total less purchase price
                // times quantity: price 123450, purchase 74070 and qty 2 give 98760.
                const qint64 lineTotal = g.price * qty;
                total += lineTotal;
                lines.add({billNo, g.code, qty, money(g.price), money(lineTotal), money(g.purchase),
                           money(lineTotal - g.purchase * qty), r.chance(5) ? s(u"加急") : QString(), l});
            }
            // Freight is 10 to 500 whole units in 30 percent of quotations; the discount is 5 to
            // 100 units in 20 percent.
            const qint64 freight = r.chance(30) ? qint64(r.between(1, 50)) * 1000 : 0;
            const qint64 preferential = r.chance(20) ? qint64(r.between(1, 20)) * 500 : 0;
            const qint64 due = total + freight - preferential;
            // The deposit and the rest; now and then part of it is still open.
            qint64 left = due / 100;
            // `left` is the amount due in whole units, truncated, and the deposit is 20 to 50
            // percent of it. For example, due 123450 cents gives left 1234 and, at 30 percent, a
            // deposit of 370, recorded as earnest "370.00".
            const qint64 deposit = left * r.between(20, 50) / 100;
            heads.add({billNo, corpCode(c + 1), clientNames[c], QStringLiteral("13%1").arg(r.between(100000000, 999999999)),
                       clientCorps[c], s(u"中国"), when, when.addDays(7), receiptCount ? QVariant(when.addDays(30)) : QVariant(),
                       when, s(u"总控账户"), r.chance(30) ? 1 : 0, 0, receiptCount ? 1 : 0,
                       freight ? QVariant(money(freight)) : QVariant(), money(deposit * 100),
                       preferential ? QVariant(money(preferential)) : QVariant(), r.chance(10) ? s(u"送货上门") : QString(),
                       clientNames[c], !r.chance(5)});
            // The first receipt is the deposit on the quotation day. Each later receipt comes 7 to
            // 60 days on, capped at the last day of the range. Its amount is usually the rest (864
            // in the example) and sometimes half of it (432), leaving part open.
            for (int k = 0; k < receiptCount; ++k) {
                const QDate payDay = qMin(day.addDays(k == 0 ? 0 : r.between(7, 60)), last);
                const qint64 amount = k == 0 ? deposit : (r.chance(85) ? left - deposit : (left - deposit) / 2);
                receipts.add({billNo, receiptNo(payDay), amount, k == 0 ? 0 : 1, s(u"总控账户"),
                              at(payDay, r.between(0, 600)), k == 0 ? s(u"订金") : QString(), true});
            }
        };
        // Receipts are spread evenly as a whole number per quotation: 200000 over 100000 gives 2.
        // Zero quotations give 0 and avoid a division by zero.
        const int perReceipts = n.quotations ? n.receipts / n.quotations : 0;
        QDate day;
        int seq = 0;
        for (int i = 0; i < n.quotations; ++i) {
            // Quotation i falls on day i * days / n, so dates rise with i and each day gets about
            // n / days documents. The 64-bit product keeps scaled counts from overflowing int.
            const QDate d = first.addDays(qint64(i) * days / n.quotations);
            // The per-day sequence restarts at 1 whenever the date moves on, giving numbers like
            // "BJ" + yyMMdd + "0001".
            seq = d == day ? seq + 1 : 1;
            day = d;
            const QString billNo = QStringLiteral("BJ") + d.toString(QStringLiteral("yyMMdd")) + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
            // Between 1 and 19 lines each, averaging ten.
            addQuotation(billNo, d, r.between(1, 19), perReceipts);
        }
        // The fixed large quotation is added last, on the final day, with kBigLines lines and no
        // receipts.
        addQuotation(QString::fromLatin1(kBigQuotation), last, kBigLines, 0);
        // The program's number counters are set to the last number issued, so new documents
        // entered in the program continue after the generated ones.
        Database::exec(db, QStringLiteral("UPDATE Sys_ID_Autoincrement SET CurrID=? WHERE tablename='quotation_head'"),
                       {QString::fromLatin1(kBigQuotation)});
        // receiptNo is called once more here, so the stored value is the next number after the
        // last receipt dated on the final day.
        Database::exec(db, QStringLiteral("UPDATE Sys_ID_Autoincrement SET CurrID=? WHERE tablename='receipt_head'"),
                       {receiptNo(last)});
    }

    // Expenses.
    log(QStringLiteral("expenses"));
    {
        // Expense amounts are plain whole numbers: subject 1 ranges up to 8000, subjects 0, 2 and
        // 3 up to 3000.
        Bulk b(db, QStringLiteral("payout"), {QStringLiteral("paytime"), QStringLiteral("subject"), QStringLiteral("totalprice"), QStringLiteral("remark")});
        for (int i = 0; i < n.payouts; ++i) {
            // Spread over the range by the same day formula as the quotations.
            const QDate d = first.addDays(qint64(i) * days / n.payouts);
            const int subject = r.between(0, 3);
            b.add({at(d, r.between(0, 600)), QString::number(subject), r.between(10, subject == 1 ? 8000 : 3000),
                   s(r.pick(kPayRemarks))});
        }
    }

    // Order forms: their customers, heads and coded lines.
    log(QStringLiteral("order forms"));
    {
        QStringList customerCodes;
        {
            Bulk b(db, QStringLiteral("customer_provider"),
                   {QStringLiteral("corp_code"), QStringLiteral("Corp_name"), QStringLiteral("boss_name"),
                    QStringLiteral("Boss_mobile"), QStringLiteral("Customer_Group")});
            for (int i = 0; i < n.orderCustomers; ++i) {
                // Order-form customer codes continue after the customers and suppliers on the same
                // counter.
                customerCodes << corpCode(n.customers + n.suppliers + i + 1);
                b.add({customerCodes.last(), s(r.pick(kCities)) + s(r.pick(kWords)) + s(r.pick(kKinds)),
                       s(r.pick(kSurnames)) + s(r.pick(kGiven)), QStringLiteral("13%1").arg(r.between(100000000, 999999999)), 1});
            }
        }
        // With no order customers, the counter gets the last supplier code instead.
        Database::exec(db, QStringLiteral("UPDATE Sys_ID_Autoincrement SET CurrID=? WHERE tablename='customer_provider'"),
                       {customerCodes.isEmpty() ? corpCode(n.customers + n.suppliers) : customerCodes.last()});
        Bulk heads(db, QStringLiteral("Pelmora_Order_Form_head"),
                   {QStringLiteral("Order_Form_Code"), QStringLiteral("corp_code"), QStringLiteral("Order_Date"),
                    QStringLiteral("Send_Date"), QStringLiteral("PayOver_Date"), QStringLiteral("Contract_No"),
                    QStringLiteral("Link_man"), QStringLiteral("User_name"), QStringLiteral("Remark_WorkForm"),
                    QStringLiteral("Remark_ShipmentForm"), QStringLiteral("Keyin_Date"), QStringLiteral("isPigeonhole"),
                    QStringLiteral("IsDelete"), QStringLiteral("isPay"), QStringLiteral("earnest"), QStringLiteral("preferential"),
                    QStringLiteral("telephon"), QStringLiteral("Gain_Customer_Name")});
        Bulk lines(db, QStringLiteral("Pelmora_Order_Form_Detail"),
                   {QStringLiteral("Head_Code"), QStringLiteral("Goods_Code"), QStringLiteral("Goods_Type"),
                    QStringLiteral("Goods_name"), QStringLiteral("Colour"), QStringLiteral("QTY"), QStringLiteral("Goods_Unit"),
                    QStringLiteral("Model_Size"), QStringLiteral("Model_DiJiao"), QStringLiteral("Model_Lock_Position"),
                    QStringLiteral("Glass_Technics"), QStringLiteral("Glass_Type"), QStringLiteral("Glass_Type2"),
                    QStringLiteral("Lock_Size"), QStringLiteral("Lock_Install_Condition"), QStringLiteral("Lock_Fittings"),
                    QStringLiteral("Goods_Status"), QStringLiteral("Remark_WorkForm"), QStringLiteral("Remark_ShipmentForm"),
                    QStringLiteral("Price"), QStringLiteral("Total_Price")});
        // One running line number across all order forms; it becomes each line's Goods_Code and
        // the detail counter.
        int lineCounter = 0;
        // Writes one order-form head and its `lineCount` coded lines; 70 percent are marked paid
        // and get a pay-over date 40 days on.
        auto addForm = [&](const QString& code, const QDate& day, int lineCount) {
            const QDateTime when = at(day, r.between(0, 600));
            const int c = r.between(0, int(customerCodes.size()) - 1);
            const bool paid = r.chance(70);
            heads.add({code, customerCodes.value(c), when, when.addDays(r.between(7, 30)),
                       paid ? QVariant(when.addDays(40)) : QVariant(), QStringLiteral("HT%1").arg(r.between(10000, 99999)),
                       s(r.pick(kSurnames)) + s(r.pick(kGiven)), s(u"总控账户"), QString(),
                       r.chance(10) ? s(u"小心轻放") : QString(), when, r.chance(40) ? 1 : 0, 0, paid ? 1 : 0,
                       money(qint64(r.between(1, 50)) * 10000), QVariant(), QStringLiteral("0571-%1").arg(r.between(80000000, 89999999)),
                       s(r.pick(kWords)) + s(r.pick(kKinds))});
            for (int l = 0; l < lineCount; ++l) {
                const int qty = r.between(1, 12);
                // Whole units from 200 to 3000, kept in cents.
                const qint64 price = qint64(r.between(200, 3000)) * 100;
                // The series follows the goods name: doors, then windows.
                const int name = r.between(1, 5);
                // Goods names 1 to 3 carry the same Goods_Type number; names 4 and 5 get type 1 or
                // 2 at random.
                lines.add({code, QString::number(++lineCounter), name <= 3 ? name : r.between(1, 2), name, r.between(1, 5),
                           qty, r.between(1, 6), QStringLiteral("%1*%2").arg(r.between(6, 24) * 100).arg(r.between(10, 24) * 100),
                           QStringLiteral("%1").arg(r.between(20, 80)), r.between(1, 3), s(u"钢化"), r.between(1, 5),
                           r.between(1, 5), r.between(1, 3), r.between(1, 3), r.chance(20) ? s(u"加装防盗链") : QString(),
                           r.between(0, 3), QString(), QString(), money(price), money(price * qty)});
            }
        };
        QDate day;
        int seq = 0;
        for (int i = 0; i < n.orderForms; ++i) {
            const QDate d = first.addDays(qint64(i) * days / n.orderForms);
            seq = d == day ? seq + 1 : 1;
            day = d;
            addForm(QStringLiteral("AA") + d.toString(QStringLiteral("yyMMdd")) + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0')),
                    d, r.between(1, 11));
        }
        // The fixed order form comes last, on the final day, with kBigOrderLines lines.
        addForm(QString::fromLatin1(kBigOrderForm), last, kBigOrderLines);
        // Sends the remaining heads and lines here, so every row is in before the counters are
        // set. The destructors later find empty buffers and return.
        heads.flush();
        lines.flush();
        Database::exec(db, QStringLiteral("UPDATE Sys_ID_Autoincrement SET CurrID=? WHERE tablename='pelmora_order_form_head'"),
                       {QString::fromLatin1(kBigOrderForm)});
        // The detail counter stores the highest line number used.
        Database::exec(db, QStringLiteral("UPDATE Sys_ID_Autoincrement SET CurrID=? WHERE tablename='pelmora_order_form_detail'"),
                       {QString::number(lineCounter)});
    }
    // The unit and goods counters get the last codes made, e.g. "SP00020000" for 20000 goods.
    Database::exec(db, QStringLiteral("UPDATE Sys_ID_Autoincrement SET CurrID=? WHERE tablename='unit'"), {unitCodes.last()});
    Database::exec(db, QStringLiteral("UPDATE Sys_ID_Autoincrement SET CurrID=? WHERE tablename='goods'"), {goodsCode(n.goods)});
}

} // namespace

// Each count is first multiplied by the scale (at least 1), then a quick book divides by 20 with
// truncation. Quick at scale 2 gives 20000 * 2 / 20 = 2000 customers.
Sizes sizes(bool quick, int scale)
{
    Sizes z;
    for (int* n : {&z.customers, &z.suppliers, &z.goods, &z.quotations, &z.receipts, &z.payouts, &z.orderForms,
                   &z.orderCustomers})
        *n *= std::max(1, scale);
    if (quick) {
        z.customers /= 20;
        z.suppliers /= 20;
        z.goods /= 20;
        z.quotations /= 20;
        z.receipts /= 20;
        z.payouts /= 20;
        z.orderForms /= 20;
        z.orderCustomers /= 20;
    }
    return z;
}

// Absolute path "<cache>/<engine>-<scale name>-<schema tag>/". A schema change gives a new folder,
// which has no marker yet.
QString folder(const Spec& s)
{
    return QDir(s.cacheDir).absolutePath() + QLatin1Char('/') + s.engine + QLatin1Char('-') + scaleName(s) + QLatin1Char('-')
           + schemaTag() + QLatin1Char('/');
}

QString pgDatabase(const Spec& s)
{
    // Dashes become underscores, because the name is spliced unquoted into CREATE and DROP
    // DATABASE, where an identifier cannot hold a dash.
    return QStringLiteral("kbench_") + scaleName(s) + QLatin1Char('_') + schemaTag().replace(QLatin1Char('-'), QLatin1Char('_'));
}

// The marker is checked first. SQLite books need nothing else; PostgreSQL books also need their
// database to exist on the server.
bool isReady(const Spec& s)
{
    if (!QFile::exists(markerPath(s)))
        return false;
    if (s.engine != QLatin1String("postgres"))
        return true;
    // The server's cluster may have been made anew since.
    const QSqlDatabase admin = serverAdmin(s);
    // Exactly one row in pg_database with the book's name counts as present.
    return Database::scalar(admin, QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname=?"), {pgDatabase(s)}).toInt() == 1;
}

// Writes only the server setting into the cached folder's config.ini; SQLite books are left
// untouched.
void pointAt(const Spec& s)
{
    if (s.engine != QLatin1String("postgres"))
        return;
    IniFile ini(folder(s) + QStringLiteral("config.ini"));
    ini.WriteString(QStringLiteral("SQL_SERVER"), QStringLiteral("server"), s.server);
}

void make(const Spec& s, const std::function<void(const QString&)>& log)
{
    // The whole build is sequenced here: clear old copies, set up the empty book, copy templates,
    // fill, tidy, then write the marker.
    const bool pg = s.engine == QLatin1String("postgres");
    const QString dir = folder(s);
    // Books of other schema versions of this engine and size go.
    QDir cache(s.cacheDir);
    // The trailing dash in the stem keeps e.g. "sqlite-quick-" from matching "sqlite-quickx2-".
    // This folder matches too, so a partial earlier build is removed as well.
    const QString stem = s.engine + QLatin1Char('-') + scaleName(s) + QLatin1Char('-');
    for (const QString& old : cache.entryList({stem + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(cache.filePath(old)).removeRecursively();
    QDir().mkpath(dir);

    // One password is handed to each FirstRunSetup call through a lambda.
    const QString pw = QString::fromLatin1(kPassword);
    if (pg) {
        // The folder names the server database; the system database and config.ini stay files.
        FirstRunSetup::writeServerSettings(dir, s.server, pgDatabase(s), QStringLiteral("postgres"), QByteArray());
        // Sets SYS_Setting/DBType in the new config.ini right after the server settings are
        // written, before the book is set up.
        IniFile(dir + QStringLiteral("config.ini")).WriteString(QStringLiteral("SYS_Setting"), QStringLiteral("DBType"), QStringLiteral("SQLSERVER"));
        // Sets up the folder's local files before the server database is created.
        FirstRunSetup::ensure(dir, [&] { return pw; });
        const QSqlDatabase admin = serverAdmin(s);
        // This book and those of other schema versions go.
        QStringList old;
        // Collects the names first and drops them afterwards, so the result set is no longer being
        // read while DROP runs. LIKE treats "_" as a single-character wildcard.
        QSqlQuery q = Database::exec(admin, QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                                     {QStringLiteral("kbench_") + scaleName(s) + QStringLiteral("_%")});
        while (q.next())
            old << q.value(0).toString();
        // WITH (FORCE) ends other sessions on the database, so the drop is not blocked by leftover
        // connections.
        for (const QString& name : old)
            Database::exec(admin, QStringLiteral("DROP DATABASE ") + name + QStringLiteral(" WITH (FORCE)"));
        // template0 is used, since PostgreSQL refuses a new encoding when copying a template
        // database that may hold other-encoded data.
        Database::exec(admin, QStringLiteral("CREATE DATABASE ") + pgDatabase(s) + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
        // Builds the book's schema in the fresh server database.
        FirstRunSetup::initServerBook(dir, [&] { return pw; });
    } else {
        // For SQLite, FirstRunSetup creates the book files directly in the folder.
        FirstRunSetup::ensure(dir, [&] { return pw; });
    }
    // The report templates beside the program.
    const QDir templates(QStringLiteral(KELVORA_SOURCE_DIR "/resources/Report"));
    QDir().mkpath(dir + QStringLiteral("Report"));
    for (const QString& f : templates.entryList(QDir::Files))
        QFile::copy(templates.filePath(f), dir + QStringLiteral("Report/") + f);

    {
        // The fill connection goes to the server database or to the SQLite file that FirstRunSetup
        // created under db/.
        QSqlDatabase db = pg ? Database::openPostgres(kConn, s.server, pgDatabase(s), QStringLiteral("postgres"), QString())
                             : Database::openSqlite(kConn, dir + QStringLiteral("db/UserAccountBook001.db"));
        if (!pg) {
            QSqlQuery q(db);
            // Turns off journaling and syncing for speed during the bulk load; negative cache_size
            // is in KiB, here 262144 KiB (256 MiB).
            q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
            q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            q.exec(QStringLiteral("PRAGMA cache_size=-262144"));
        }
        {
            // All of fill runs in one transaction, committed only if fill returns.
            Database::Transaction t(db);
            fill(db, sizes(s.quick, s.scale), log);
            t.commit();
        }
        // The planner statistics step runs after the commit.
        log(QStringLiteral("analyze"));
        if (pg) {
            // VACUUM cannot run inside a transaction block in PostgreSQL, which is why it comes
            // after the transaction scope.
            Database::exec(db, QStringLiteral("VACUUM ANALYZE"));
        } else {
            QSqlQuery q(db);
            // Restores rollback journaling and full sync, so the cached file is used under normal
            // settings.
            q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
        // The handle goes out of scope before removeDatabase, because Qt warns and keeps the
        // connection if a QSqlDatabase copy is still alive.
        db.close();
    }
    QSqlDatabase::removeDatabase(kConn);
    QFile marker(markerPath(s));
    // The marker is the last step, so any failure above leaves the book marked as not ready.
    if (!marker.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("cannot write ") + marker.fileName());
    // Holds the schema tag and a newline; only the marker's existence is checked.
    marker.write(schemaTag().toUtf8() + '\n');
}

} // namespace BenchBook
