#include "ReceiptRecords.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "Money.h"
#include "Numbering.h"
#include "SqlDialect.h"
#include "SqliteRows.h"

#include <QHash>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QVarLengthArray>
#include <deque>
#include <optional>
#include <sqlite3.h>

namespace ReceiptRecords {

namespace {

QSqlQuery select(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        Database::fail(q);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        Database::fail(q);
    return q;
}

struct HeadFacts {
    Money earnest, freight;
    QString remark;
};

// Reads (and locks) the quotation's head row; refuses a missing quotation.
HeadFacts lockHead(const QSqlDatabase& db, const QString& billNo)
{
    QSqlQuery q = select(db,
                         QStringLiteral("SELECT earnest, Freight, Remark FROM Quotation_Head WHERE BillNo = ?")
                             + SqlDialect::forUpdate(db),
                         {billNo});
    if (!q.next())
        throw AppError(ReceiptRecords::kNoQuotationText);
    HeadFacts f;
    f.earnest = Money::fromVariant(q.value(0));
    f.freight = Money::fromVariant(q.value(1));
    f.remark = q.isNull(2) ? QString() : q.value(2).toString();
    return f;
}

void insertReceipt(const QSqlDatabase& db, const QString& billNo, int type, const QVariant& amount,
                   const QVariant& remark, const QString& user, const QDate& today)
{
    const QString number = Numbering::draw(db, QStringLiteral("Receipt_Head"), QStringLiteral("BillNo"), today);
    Database::exec(db,
                   QStringLiteral("INSERT INTO Receipt_Head (QuotationNo, BillNo, BillType, keyin_Date, keyin_User, "
                                  "TotalPrice, remark) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {billNo, number, type, today, user, amount, remark});
}

// The goods lines of a quotation, in the order the receipt lines follow.
const char kLinesSql[] = "SELECT g.Goods_name, g.Goods_size, g.Goods_unit, d.QTY, d.Total_Price "
                         "FROM Quotation_Detail d LEFT JOIN goods g ON g.code = d.GoodsNo "
                         "WHERE d.HeadNo = ? ORDER BY d.SortNo, d.id";
const char kInsertLineSql[] = "INSERT INTO Receipt_Detail (HeadNo, GoodsClassName, GoodsClassSize, GoodsClassUnit, "
                              "QTY, Price, Total_Price, Remark)";

// The sums of one receipt line and its whole-number texts: quantity, the
// average price and the amount.
struct Sums {
    Money qty, total;
    QString qtyText() const { return qty.toString(0); }
    QString priceText() const { return (qty.isZero() ? Money() : total.dividedBy(qty, 0)).toString(); }
    QString totalText() const { return total.toString(0); }
};

QString freightName() { return QStringLiteral("运费"); }

// Binds a whole number's text as SQLite's integer affinity would store it: a
// 64-bit integer when it is one, else the text itself; a null text as NULL.
void bindWhole(sqlite3_stmt* st, int at, const QString& text)
{
    if (text.isNull()) {
        sqlite3_bind_null(st, at);
        return;
    }
    // "-"? digits without a leading zero, within 64 bits.
    const QChar* c = text.constData();
    const qsizetype n = text.size();
    const bool negative = n > 0 && c[0] == QLatin1Char('-');
    qsizetype i = negative ? 1 : 0;
    bool plain = i < n && n - i <= 18 && (c[i] != QLatin1Char('0') || n - i == 1)
                 && !(negative && c[i] == QLatin1Char('0'));
    qint64 v = 0;
    for (; plain && i < n; ++i) {
        const ushort d = c[i].unicode() - u'0';
        if (d > 9)
            plain = false;
        else
            v = v * 10 + d;
    }
    if (plain) {
        sqlite3_bind_int64(st, at, negative ? -v : v);
    } else {
        const QByteArray a = text.toUtf8();
        sqlite3_bind_text(st, at, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    }
}

// The generation read and written straight through SQLite's handle: texts
// stay UTF-8 from the read to the insert. False (nothing written) when the
// handle cannot be used or a cell is not what this path takes as it is (a
// text that is not well-formed UTF-8, a blob, a text amount): then the
// generation goes through Qt.
bool buildOnSqliteHandle(const QSqlDatabase& db, const QString& billNo, const Money& freight, bool replace)
{
    sqlite3* h = SqliteRows::connection(db);
    if (!h || !billNo.isValidUtf16())
        return false;
    const SqliteRows::Delivery how = SqliteRows::delivery(db.driver());
    if (!how.known)
        return false;
    const QByteArray bill = billNo.toUtf8();
    // A group's key holds its texts: each as its length (-1 for a null) and
    // its bytes.
    struct Group {
        QByteArray key;
        int at[3] = {};
        int size[3] = {};
        Sums sums;
        bool has(int i) const { return size[i] >= 0; }
        const char* text(int i) const { return key.constData() + at[i]; }
    };
    QList<Group> groups;
    QHash<QByteArray, int> index;
    {
        SqliteRows::Statement read(h, kLinesSql);
        sqlite3_stmt* st = read.get();
        sqlite3_bind_text(st, 1, bill.constData(), int(bill.size()), SQLITE_STATIC);
        QVarLengthArray<QChar, 256> scratch;
        QVarLengthArray<char, 512> key;
        // An amount as Qt's driver delivers it at high precision; false for a
        // text or a blob.
        auto amount = [&](int col, Money* out) {
            switch (sqlite3_column_type(st, col)) {
            case SQLITE_NULL:
                *out = Money();
                return true;
            case SQLITE_INTEGER:
                *out = Money(sqlite3_column_int64(st, col));
                return true;
            case SQLITE_FLOAT:
                if (how.floatAsText) {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
                    *out = Money::fromVariant(QString::fromLatin1(t, sqlite3_column_bytes(st, col)));
                } else {
                    *out = Money::fromVariant(sqlite3_column_double(st, col));
                }
                return true;
            default:
                return false;
            }
        };
        while (read.next()) {
            key.clear();
            int at[3], sizes[3];
            for (int i = 0; i < 3; ++i) {
                const int type = sqlite3_column_type(st, i);
                const char* text = nullptr;
                sizes[i] = -1;
                if (type == SQLITE_TEXT) {
                    text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    sizes[i] = sqlite3_column_bytes(st, i);
                    scratch.resize(std::max(sizes[i], 1));
                    if (SqliteRows::fromUtf8(text, sizes[i], scratch.data()) < 0)
                        return false;
                } else if (type != SQLITE_NULL) {
                    return false;
                }
                key.append(reinterpret_cast<const char*>(&sizes[i]), sizeof(int));
                at[i] = int(key.size());
                if (sizes[i] > 0)
                    key.append(text, sizes[i]);
            }
            Money qty, total;
            if (!amount(3, &qty) || !amount(4, &total))
                return false;
            const auto it = index.constFind(QByteArray::fromRawData(key.constData(), key.size()));
            int g;
            if (it == index.cend()) {
                Group n;
                n.key = QByteArray(key.constData(), key.size());
                for (int i = 0; i < 3; ++i) {
                    n.at[i] = at[i];
                    n.size[i] = sizes[i];
                }
                g = int(groups.size());
                index.insert(n.key, g);
                groups.append(std::move(n));
            } else {
                g = it.value();
            }
            groups[g].sums.qty += qty;
            groups[g].sums.total += total;
        }
    }
    if (replace) {
        SqliteRows::Statement del(h, "DELETE FROM Receipt_Detail WHERE HeadNo = ?");
        sqlite3_bind_text(del.get(), 1, bill.constData(), int(bill.size()), SQLITE_STATIC);
        del.run();
    }
    // Multi-row statements (one statement a row costs SQLite far more per
    // row); values bound by number, texts as UTF-8.
    struct Line {
        const Group* group;  // null for the freight line
        QString qty, price, total;
    };
    QList<Line> lines;
    lines.reserve(groups.size() + 1);
    for (const Group& g : std::as_const(groups))
        lines.append({&g, g.sums.qtyText(), g.sums.priceText(), g.sums.totalText()});
    if (freight > Money())
        lines.append({nullptr, QString(), QString(), freight.toString(0)});
    const QByteArray name = freightName().toUtf8();
    const int chunk = Database::rowsPerInsert(db, 8);
    std::optional<SqliteRows::Statement> full;
    for (qsizetype at = 0; at < lines.size(); at += chunk) {
        const int n = int(std::min<qsizetype>(chunk, lines.size() - at));
        std::optional<SqliteRows::Statement> part;
        SqliteRows::Statement* ins = n == chunk && full ? &*full : nullptr;
        if (!ins) {
            const QByteArray sql = QByteArray(kInsertLineSql) + Database::valuesPlaceholders(8, n).toLatin1();
            ins = n == chunk ? &full.emplace(h, sql.constData()) : &part.emplace(h, sql.constData());
        }
        sqlite3_stmt* st = ins->get();
        for (int r = 0; r < n; ++r) {
            const Line& l = lines[at + r];
            const int b = r * 8;
            sqlite3_bind_text(st, b + 1, bill.constData(), int(bill.size()), SQLITE_STATIC);
            for (int i = 0; i < 3; ++i) {
                if (l.group && l.group->has(i))
                    sqlite3_bind_text(st, b + 2 + i, l.group->text(i), l.group->size[i], SQLITE_STATIC);
                else
                    sqlite3_bind_null(st, b + 2 + i);
            }
            if (!l.group)
                sqlite3_bind_text(st, b + 2, name.constData(), int(name.size()), SQLITE_STATIC);
            bindWhole(st, b + 5, l.qty);
            bindWhole(st, b + 6, l.price);
            bindWhole(st, b + 7, l.total);
            if (l.group)
                sqlite3_bind_text(st, b + 8, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_null(st, b + 8);
        }
        ins->run();
    }
    return true;
}

// The generation through Qt's driver, with multi-row statements.
void buildThroughQt(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& billNo, const Money& freight,
                    bool replace)
{
    struct Group {
        QVariant name, size, unit;
        Sums sums;
    };
    QList<Group> groups;
    QHash<QString, int> index;
    {
        QSqlQuery q = select(db, QString::fromLatin1(kLinesSql), {billNo});
        QString texts[3];
        bool nulls[3];
        QString key;
        while (q.next()) {
            // The group key: each text with its length, -1 for a null.
            key.clear();
            for (int i = 0; i < 3; ++i) {
                nulls[i] = q.isNull(i);
                texts[i] = nulls[i] ? QString() : q.value(i).toString();
                key += QString::number(nulls[i] ? -1 : texts[i].size());
                key += QLatin1Char(':');
                key += texts[i];
            }
            int at = index.value(key, -1);
            if (at < 0) {
                Group g;
                g.name = nulls[0] ? QVariant() : QVariant(texts[0]);
                g.size = nulls[1] ? QVariant() : QVariant(texts[1]);
                g.unit = nulls[2] ? QVariant() : QVariant(texts[2]);
                at = int(groups.size());
                groups << g;
                index.insert(key, at);
            }
            groups[at].sums.qty += Money::fromVariant(q.value(3));
            groups[at].sums.total += Money::fromVariant(q.value(4));
        }
        // A read cut short must not pass for all the lines.
        if (q.lastError().isValid())
            Database::fail(q);
    }
    if (replace)
        runKept(keep, db, QStringLiteral("DELETE FROM Receipt_Detail WHERE HeadNo = ?"), {billNo}).finish();
    // The freight line comes last.
    QList<QVariantList> rows;
    rows.reserve(groups.size() + 1);
    for (const Group& g : std::as_const(groups))
        rows.append(QVariantList{billNo, g.name, g.size, g.unit, g.sums.qtyText(), g.sums.priceText(),
                                 g.sums.totalText(), QString("")});
    if (freight > Money())
        rows.append(QVariantList{billNo, freightName(), QVariant(), QVariant(), QVariant(), QVariant(),
                                 freight.toString(0), QVariant()});
    Database::insertRows(keep, db, QString::fromLatin1(kInsertLineSql), rows);
}

// On PostgreSQL the lines are made where they are: one statement groups the
// goods lines, sums them exactly (NUMERIC) and rounds half away from zero as
// Money does, the price as the exact quotient rounded; groups in the order of
// their first line. The freight line follows. Each line finds its goods by
// the code's index (the planner would hash all goods otherwise).
void buildOnPostgres(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& billNo, const Money& freight,
                     bool replace)
{
    if (replace)
        runKept(keep, db, QStringLiteral("DELETE FROM Receipt_Detail WHERE HeadNo = ?"), {billNo}).finish();
    runKept(keep, db,
            QString::fromLatin1(kInsertLineSql)
                + QStringLiteral(
                    " SELECT CAST(? AS text), s.name, s.size, s.unit, ROUND(s.qty), "
                    "CASE WHEN s.qty = 0 THEN 0 "
                    "ELSE SIGN(s.total) * SIGN(s.qty) * DIV(2 * ABS(s.total) + ABS(s.qty), 2 * ABS(s.qty)) END, "
                    "ROUND(s.total), '' "
                    "FROM (SELECT l.name, l.size, l.unit, COALESCE(SUM(l.qty), 0) AS qty, "
                    "COALESCE(SUM(l.total), 0) AS total, MIN(l.n) AS first "
                    "FROM (SELECT g.Goods_name AS name, g.Goods_size AS size, g.Goods_unit AS unit, d.QTY AS qty, "
                    "d.Total_Price AS total, ROW_NUMBER() OVER (ORDER BY d.SortNo, d.id) AS n "
                    "FROM Quotation_Detail d LEFT JOIN LATERAL (SELECT Goods_name, Goods_size, Goods_unit FROM goods "
                    "WHERE code = d.GoodsNo OFFSET 0) g ON TRUE WHERE d.HeadNo = ?) l "
                    "GROUP BY l.name, l.size, l.unit) s ORDER BY s.first"),
            {billNo, billNo})
        .finish();
    if (freight > Money())
        runKept(keep, db,
                QString::fromLatin1(kInsertLineSql)
                    + QStringLiteral(" VALUES (?, ?, NULL, NULL, NULL, NULL, ?, NULL)"),
                {billNo, freightName(), freight.toString(0)})
            .finish();
}

} // namespace

bool quotationExists(const QSqlDatabase& db, const QString& billNo)
{
    if (billNo.isEmpty())
        return false;
    return select(db, QStringLiteral("SELECT 1 FROM Query_Quotation_Head_list WHERE BillNo = ?"), {billNo}).next();
}

bool ensureDepositReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user, const QDate& today)
{
    Database::Transaction tx(db);
    const HeadFacts head = lockHead(db, billNo);
    if (select(db, QStringLiteral("SELECT 1 FROM Receipt_Head WHERE QuotationNo = ?"), {billNo}).next())
        return false;
    insertReceipt(db, billNo, 0, head.earnest.toDb(0), QVariant(), user, today);
    tx.commit();
    return true;
}

void refreshDepositReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user, const QDate& today)
{
    Database::Transaction tx(db);
    const HeadFacts head = lockHead(db, billNo);
    Database::exec(db, QStringLiteral("DELETE FROM Receipt_Head WHERE BillType = 0 AND QuotationNo = ?"), {billNo});
    insertReceipt(db, billNo, 0, head.earnest.toDb(0), QVariant(), user, today);
    tx.commit();
}

void addHandReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user, const QDate& today)
{
    Database::Transaction tx(db);
    const HeadFacts head = lockHead(db, billNo);
    insertReceipt(db, billNo, 1, QVariant(), head.remark, user, today);
    tx.commit();
}

namespace {

// Generates the lines inside the caller's transaction, which holds the head
// row; `replace` deletes the lines there are first. `keep` as for runKept.
void generate(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& billNo, const HeadFacts& head,
              bool replace)
{
    if (Database::isPostgres(db))
        buildOnPostgres(keep, db, billNo, head.freight, replace);
    else if (!buildOnSqliteHandle(db, billNo, head.freight, replace))
        buildThroughQt(keep, db, billNo, head.freight, replace);
}

} // namespace

void buildReceiptDetail(const QSqlDatabase& db, const QString& billNo)
{
    std::deque<QSqlQuery> keep;  // outlives a rollback (see runKept)
    Database::Transaction tx(db);
    generate(keep, db, billNo, lockHead(db, billNo), true);
    tx.commit();
}

Opening openReceipts(const QSqlDatabase& db, const QString& billNo, const QString& user, const QDate& today)
{
    Opening done;
    if (billNo.isEmpty())
        return done;
    std::deque<QSqlQuery> keep;  // outlives a rollback (see runKept)
    try {
        Database::Transaction tx(db);
        // The head row of a listed quotation, locked, and whether it has
        // receipts and lines. Listed: the condition of Query_Quotation_Head_list,
        // which has one row for each head that is not deleted (tested
        // directly, the server does not plan the view's sums for it).
        const QString sql = QStringLiteral(
            "SELECT h.earnest, h.Freight, "
            "CASE WHEN EXISTS (SELECT 1 FROM Receipt_Head r WHERE r.QuotationNo = h.BillNo) THEN 1 ELSE 0 END, "
            "CASE WHEN EXISTS (SELECT 1 FROM Receipt_Detail d WHERE d.HeadNo = h.BillNo) THEN 1 ELSE 0 END "
            "FROM Quotation_Head h WHERE h.BillNo = ? AND COALESCE(h.IsDelete, 0) = 0");
        QSqlQuery& q = keep.emplace_back(select(db, sql + SqlDialect::forUpdate(db), {billNo}));
        if (!q.next())
            return done;
        done.listed = true;
        HeadFacts head;
        head.earnest = Money::fromVariant(q.value(0));
        head.freight = Money::fromVariant(q.value(1));
        const bool hasReceipts = q.value(2).toInt() != 0, hasLines = q.value(3).toInt() != 0;
        q.finish();
        if (!hasReceipts)
            insertReceipt(db, billNo, 0, head.earnest.toDb(0), QVariant(), user, today);
        if (!hasLines) {
            // A failing generation is undone alone; the deposit stays.
            try {
                Database::Transaction lines(db);
                generate(keep, db, billNo, head, false);
                lines.commit();
                done.generated = true;
            } catch (const AppError&) {
                done.linesError = std::current_exception();
            }
        }
        tx.commit();
    } catch (const AppError&) {
        const bool listed = done.listed;  // false when it failed before telling
        done = Opening();
        done.listed = listed;
        done.depositError = std::current_exception();
    }
    return done;
}

} // namespace ReceiptRecords
