/*
 * Holds the database work behind the order-form list: the list query, deleting order forms with
 * everything generated from them, archiving, and generating work, ware-out and shipment forms.
 * Each write runs in one Database::Transaction on the connection from book(). Its statements are
 * kept alive in a deque of queries, finished in order and only then committed, so a throw before
 * commit leaves the transaction uncommitted. createForm reads the order head with a row lock,
 * counts earlier forms again together with the lines, replaces them when allowed, and writes the
 * new kind. For the ware-out kind, summarise turns the lines into text using the value lists.
 */
#include "OrderFormRecords.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "Money.h"
#include "Numbering.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "SqlDialect.h"
#include "StreamedQuery.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <deque>
#include <map>
#include <algorithm>
#include <optional>

namespace OrderFormRecords {

namespace {

// Placeholders per statement when a list of codes is bound.
constexpr int kChunk = 500;

QSqlDatabase book()
{
    // Throws DbError when the main connection is not open, so no statement is prepared on it.
    QSqlDatabase db = TDataModule1::ADOConnection_Main();
    if (!db.isOpen())
        throw DbError(QStringLiteral("帐套数据库没有连接。"));
    return db;
}

// Gives n question marks joined by commas, e.g. 3 gives "?,?,?" and 0 gives an empty string.
QString placeholders(qsizetype n)
{
    QStringList marks;
    marks.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Runs `sql` (one "%1" for a placeholder list) for each chunk of the codes.
void execForCodes(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& sql, const QStringList& codes)
{
    // Example: 1200 codes run three statements, with 500, 500 and 200 placeholders. An empty list
    // runs none.
    for (qsizetype at = 0; at < codes.size(); at += kChunk) {
        const QStringList part = codes.mid(at, kChunk);
        runKept(keep, db, sql.arg(placeholders(part.size())), QVariantList(part.cbegin(), part.cend()));
    }
}

// Names where a kind's heads and lines are stored, and which column of each holds the order code.
struct Tables {
    QString head, headKey, lines, lineKey;
};

Tables tables(FormKind kind)
{
    switch (kind) {
    case FormKind::Work:
        return {QStringLiteral("Pelmora_Work_Form_Head"), QStringLiteral("Order_Form_Code"),
                QStringLiteral("Pelmora_Work_Form_Detail"), QStringLiteral("Order_Form_Code")};
    case FormKind::WareOut:
        return {QStringLiteral("Pelmora_Ware_Out_Form_Head"), QStringLiteral("Ware_Out_Form_Code"),
                QStringLiteral("Pelmora_Ware_Out_Form_Detail"), QStringLiteral("head_code")};
    case FormKind::Shipment:
        break;
    }
    // Shipment is reached by falling through the switch, so any value not listed above yields the
    // shipment tables.
    return {QStringLiteral("Pelmora_Shipment_Form_Head"), QStringLiteral("Shipment_Form_Code"),
            QStringLiteral("Pelmora_Shipment_Form_Detail"), QStringLiteral("head_code")};
}

// One order-form line as read by readLines. series, unit and lockSize are the value-list entry
// numbers of Goods_Type, Goods_Unit and Lock_Size, and are empty when null or not an integer.
struct Line {
    QVariant id;
    QString headCode;
    QString goodsCode;
    std::optional<qlonglong> series, unit, lockSize;
    Money qty;
    QString fittings;
};

// Reads the number through its trimmed text, e.g. " 12" gives 12, while "abc" or null gives
// nothing.
std::optional<qlonglong> entryNumber(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(n) : std::nullopt;
}

// The order form's lines. With `formsOf`, also how many forms of those
// tables were generated from it (in the same statement; 0 without lines).
QList<Line> readLines(const QSqlDatabase& db, const QString& orderCode, const Tables* formsOf = nullptr,
                      qlonglong* forms = nullptr)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // The count subquery's ? comes before the WHERE's ?, which is why values holds the code twice
    // in that order.
    const QString counted = formsOf ? QStringLiteral(", (SELECT COUNT(*) FROM %1 WHERE %2 = ?)")
                                          .arg(formsOf->head, formsOf->headKey)
                                    : QString();
    QVariantList values;
    if (formsOf)
        values << orderCode;
    values << orderCode;
    // A failed execution is handed to Database::fail with the query.
    if (!execStreamed(q,
                      QStringLiteral("SELECT ID, Head_Code, Goods_Code, Goods_Type, Goods_Unit, QTY, Lock_Size, "
                                     "Lock_Fittings")
                          + counted + QStringLiteral(" FROM Pelmora_Order_Form_Detail WHERE Head_Code = ? ORDER BY ID"),
                      values))
        Database::fail(q);
    QList<Line> out;
    if (forms)
        *forms = 0;
    while (q.next()) {
        // The count is the same on every row, so it is taken from the first. With no lines, *forms
        // stays 0.
        if (forms && out.isEmpty())
            *forms = q.value(8).toLongLong();
        Line l;
        l.id = q.value(0);
        l.headCode = q.value(1).toString();
        l.goodsCode = q.value(2).toString();
        l.series = entryNumber(q.value(3));
        l.unit = entryNumber(q.value(4));
        l.qty = Money::fromVariant(q.value(5));
        l.lockSize = entryNumber(q.value(6));
        l.fittings = q.isNull(7) ? QString() : q.value(7).toString();
        out << l;
    }
    return out;
}

// Entry number → name of the value list bound to a column of the lines; the
// first entry of a number counts.
QHash<qlonglong, QString> valueNames(const QSqlDatabase& db, const QString& field)
{
    // Reads the value list of the given column of Pelmora_Order_Form_Detail. Rows whose number is
    // not an integer are skipped.
    QSqlQuery q = Database::exec(db, ValueListLookupSql(), {QStringLiteral("Pelmora_Order_Form_Detail"), field});
    QHash<qlonglong, QString> names;
    while (q.next()) {
        const std::optional<qlonglong> n = entryNumber(q.value(0));
        if (n && !names.contains(*n))
            names.insert(*n, q.value(1).toString());
    }
    return names;
}

// Example: lines (series 1, unit 2, qty 3, code A) and (series 1, unit 2, qty 2, code B) make one
// goods entry: the series name, a space, "5" and the unit name with no space between, then "
// (A)(B)". A lock line with qty 3 and fittings "X" gives the lock name, " 3 X ". Entries are
// joined with ";".
WareOutSummary summarise(const QSqlDatabase& db, const QList<Line>& lines)
{
    const QHash<qlonglong, QString> seriesNames = valueNames(db, QStringLiteral("Goods_Type"));
    const QHash<qlonglong, QString> unitNames = valueNames(db, QStringLiteral("Goods_unit"));
    const QHash<qlonglong, QString> lockNames = valueNames(db, QStringLiteral("Lock_Size"));

    // Goods: per series number and unit name, both named.
    std::map<std::pair<qlonglong, QString>, Money> goods;
    // Locks: per lock-size number, the sum and the fittings in line order.
    std::map<qlonglong, std::pair<Money, QString>> locks;
    QHash<qlonglong, QString> seriesCodes;
    for (const Line& l : lines) {
        // Codes are collected for every line with a series, even a line left out of goods because
        // its unit has no name.
        if (l.series)
            seriesCodes[*l.series] += QLatin1Char('(') + l.goodsCode + QLatin1Char(')');
        // A line counts in goods only when both its series and its unit are named in their value
        // lists. std::map keeps the output ordered by series number, then unit name.
        if (l.series && l.unit && seriesNames.contains(*l.series) && unitNames.contains(*l.unit))
            goods[{*l.series, unitNames.value(*l.unit)}] += l.qty;
        // Lock sizes with no name in the value list are left out. The map orders the output by
        // lock-size number.
        if (l.lockSize && lockNames.contains(*l.lockSize)) {
            auto& lock = locks[*l.lockSize];
            lock.first += l.qty;
            if (!l.fittings.isEmpty())
                lock.second += l.fittings + QLatin1Char(' ');
        }
    }
    QStringList names;
    for (const auto& [key, sum] : goods)
        names << seriesNames.value(key.first) + QLatin1Char(' ') + plainNumber(sum.toString()) + key.second
                     + QLatin1Char(' ') + seriesCodes.value(key.first);
    QStringList fittings;
    for (const auto& [size, lock] : locks)
        fittings << lockNames.value(size) + QLatin1Char(' ') + plainNumber(lock.first.toString()) + QLatin1Char(' ')
                        + lock.second;
    return {names.join(QLatin1Char(';')), fittings.join(QLatin1Char(';'))};
}

} // namespace

// Newest codes come first. sum_price is NULL for a head without lines, since SUM over no rows is
// NULL.
QString headSql()
{
    // A correlated sum per head: the first rows come without summing every line first.
    return QStringLiteral("SELECT h.*, (SELECT SUM(d.Total_Price) FROM Pelmora_Order_Form_Detail d "
                          "WHERE d.Head_Code = h.Order_Form_Code) AS sum_price "
                          "FROM Pelmora_Order_Form_head h ORDER BY h.Order_Form_Code DESC");
}

void deleteOrderForms(const QStringList& codes)
{
    // An empty list opens no connection and no transaction.
    if (codes.isEmpty())
        return;
    const QSqlDatabase db = book();
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(db);
    const QString del = QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)");
    // Lines and generated forms are deleted before the heads they belong to, and the order-form
    // head goes last. Ware-out and shipment heads are matched by the order code itself.
    const QList<std::pair<const char*, const char*>> targets{
        {"Pelmora_Order_Form_Detail", "Head_Code"},
        {"Pelmora_Work_Form_Detail", "Order_Form_Code"},
        {"Pelmora_Work_Form_Head", "Order_Form_Code"},
        {"Pelmora_Ware_Out_Form_Detail", "head_code"},
        {"Pelmora_Ware_Out_Form_Head", "Ware_Out_Form_Code"},
        {"Pelmora_Shipment_Form_Detail", "head_code"},
        {"Pelmora_Shipment_Form_Head", "Shipment_Form_Code"},
        {"Pelmora_Order_Form_head", "Order_Form_Code"}};
    for (const auto& [table, key] : targets)
        execForCodes(keep, db, del.arg(QLatin1String(table), QLatin1String(key), QStringLiteral("%1")), codes);
    // Each kept query is finished before the commit.
    for (QSqlQuery& q : keep)
        q.finish();
    tx.commit();
}

QString kindName(FormKind kind)
{
    switch (kind) {
    case FormKind::Work:
        return QStringLiteral("工作单");
    case FormKind::WareOut:
        return QStringLiteral("出仓单");
    case FormKind::Shipment:
        break;
    }
    return QStringLiteral("出货单");
}

QString checkCreate(FormKind kind, const QStringList& selectedCodes)
{
    if (selectedCodes.isEmpty())
        return QStringLiteral("请选择一份订货单");
    if (selectedCodes.size() > 1)
        return QStringLiteral("生成") + kindName(kind) + QStringLiteral("时，只能选择一份订货单");
    // Counts the single order form's lines; an order form that no longer exists also counts 0.
    const QVariant n = Database::scalar(book(),
                                        QStringLiteral("SELECT COUNT(*) FROM Pelmora_Order_Form_Detail WHERE Head_Code = ?"),
                                        {selectedCodes.first()});
    if (n.toLongLong() == 0)
        return QStringLiteral("该订货单没有录入货品，不能生成") + kindName(kind);
    return QString();
}

bool formExists(FormKind kind, const QString& orderCode)
{
    const Tables t = tables(kind);
    // A kind's forms exist when any head row carries the order code in the kind's key column.
    return Database::scalar(book(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t.head, t.headKey),
                            {orderCode})
               .toLongLong()
           > 0;
}

QString overwriteQuestion(FormKind kind)
{
    return QStringLiteral("该订货单曾经生成过") + kindName(kind) + QStringLiteral("，是否要覆盖已有的") + kindName(kind)
           + QStringLiteral("？");
}

QString doneText(FormKind kind) { return QStringLiteral("处理完毕,已成功生成") + kindName(kind); }

WareOutSummary wareOutSummary(const QString& orderCode)
{
    const QSqlDatabase db = book();
    return summarise(db, readLines(db, orderCode));
}

void createForm(FormKind kind, const QString& orderCode, const QString& user, const QDateTime& now, bool overwrite)
{
    const QSqlDatabase db = book();
    const Tables t = tables(kind);
    // Keeps whole seconds only: the milliseconds of now are dropped, e.g. 10:15:30.250 becomes
    // 10:15:30.
    const QDateTime keyIn(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(db);

    // The shipment form takes the customer's mobile number, read with the lock.
    QSqlQuery& head = runOnceKept(keep, db,
                              QStringLiteral("SELECT h.corp_code, (SELECT c.Boss_mobile FROM customer_provider c "
                                             "WHERE c.corp_code = h.corp_code LIMIT 1) "
                                             "FROM Pelmora_Order_Form_head h WHERE h.Order_Form_Code = ?")
                                  + SqlDialect::forUpdate(db),
                              {orderCode});
    // Stops here if the order form was deleted after the list was read.
    if (!head.next())
        throw AppError(QStringLiteral("该订货单已不存在"));
    const QVariant corpCode = head.value(0);
    const QVariant mobile = head.value(1);
    // The earlier forms counted again under the lock (the question was asked
    // before it), with the lines.
    qlonglong existing = 0;
    const QList<Line> lines = readLines(db, orderCode, &t, &existing);
    if (lines.isEmpty())
        throw AppError(QStringLiteral("该订货单没有录入货品，不能生成") + kindName(kind));

    // Earlier forms are deleted only with overwrite. Without it, forms that appeared after the
    // question abort the whole transaction.
    if (existing > 0) {
        if (!overwrite)
            throw AppError(QStringLiteral("该订货单刚刚生成过") + kindName(kind) + QStringLiteral("，请重新操作"));
        runOnceKept(keep, db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.head, t.headKey), {orderCode});
        runOnceKept(keep, db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.lines, t.lineKey), {orderCode});
    }

    switch (kind) {
    case FormKind::Work: {
        // One form per series, by number; lines without a series last.
        QList<std::optional<qlonglong>> groups;
        for (const Line& l : lines)
            if (!groups.contains(l.series))
                groups << l.series;
        std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
            if (a.has_value() != b.has_value())
                return a.has_value();
            return a.has_value() && *a < *b;
        });
        // Heads and lines each in multi-row inserts, in the order of one
        // head after the other.
        // Their numbers drawn together, in the same order.
        const QStringList codes = Numbering::drawMany(db, t.head, QStringLiteral("Work_Form_Code"), int(groups.size()));
        QList<QVariantList> heads, details;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const std::optional<qlonglong>& series = groups[g];
            const QString code = codes[g];
            heads << QVariantList{code, orderCode, keyIn, user};
            // Each line goes to the head of its own series group, so all lines without a series
            // share the last head.
            for (const Line& l : lines)
                if (l.series == series)
                    details << QVariantList{code, l.headCode, l.goodsCode};
        }
        Database::insertRows(keep, db,
                             QStringLiteral("INSERT INTO Pelmora_Work_Form_Head (Work_Form_Code, Order_Form_Code, "
                                            "KeyIn_Date, KeyIn_Person)"),
                             heads);
        Database::insertRows(keep, db,
                             QStringLiteral("INSERT INTO Pelmora_Work_Form_Detail (head_Code, Order_Form_Code, goods_code)"),
                             details);
        break;
    }
    case FormKind::WareOut: {
        // A ware-out form is one head and one line, both keyed by the order code; the line holds
        // the summarised text.
        const WareOutSummary s = summarise(db, lines);
        runOnceKept(keep, db,
                QStringLiteral("INSERT INTO Pelmora_Ware_Out_Form_Head (Ware_Out_Form_Code, KeyIn_Date, KeyIn_Person) "
                               "VALUES (?, ?, ?)"),
                {orderCode, keyIn, user});
        runOnceKept(keep, db,
                QStringLiteral("INSERT INTO Pelmora_Ware_Out_Form_Detail (head_code, DetailNames, Fittings) "
                               "VALUES (?, ?, ?)"),
                {orderCode, s.detailNames, s.fittings});
        break;
    }
    case FormKind::Shipment: {
        // Uses the customer's mobile only when the order has a corp_code. A missing value is bound
        // as a null of string type.
        QVariant phone = corpCode.isNull() ? QVariant() : mobile;
        if (phone.isNull())
            phone = QVariant(QMetaType::fromType<QString>());
        runOnceKept(keep, db,
                QStringLiteral("INSERT INTO Pelmora_Shipment_Form_Head (Shipment_Form_Code, KeyIn_Date, KeyIn_Person, "
                               "RecivePerson_Telephone) VALUES (?, ?, ?, ?)"),
                {orderCode, keyIn, user, phone});
        QList<QVariantList> details;
        details.reserve(lines.size());
        // One shipment line per order line. The line ID is stored as text, and GeneratedForms
        // casts the goods ID for its join against it.
        for (const Line& l : lines)
            details << QVariantList{l.id.toString(), l.headCode, l.goodsCode};
        Database::insertRows(keep, db,
                             QStringLiteral("INSERT INTO Pelmora_Shipment_Form_Detail (goods_id, head_code, goods_code)"),
                             details);
        break;
    }
    }
    for (QSqlQuery& q : keep)
        q.finish();
    tx.commit();
}

QString plainNumber(const QString& decimalText)
{
    // Zeros are trimmed only after a decimal point: "12.500" gives "12.5", "3.00" gives "3", "100"
    // stays "100", and "-0.00" becomes "0".
    QString t = decimalText.trimmed();
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

QString checkPigeonhole(bool archive, const QList<MarkedRow>& selected)
{
    if (selected.isEmpty())
        return archive ? QStringLiteral("请选择要归档的订货单") : QStringLiteral("请选择要取消归档的订货单");
    const int state = archive ? 1 : 0;
    bool allInState = true;
    // Example: archiving rows marked 1, 1 is refused, while 1, 0 passes. toInt of a null mark
    // gives 0, so a null counts as not archived.
    for (const MarkedRow& r : selected)
        if (r.isPigeonhole.toInt() != state)
            allInState = false;
    if (allInState)
        return archive ? QStringLiteral("该订货单已经为\"归档\"状态") : QStringLiteral("该订货单已经为\"未归档\"状态");
    // Unarchiving is refused when any selected row is marked paid (1).
    if (!archive)
        for (const MarkedRow& r : selected)
            if (!r.isPay.isNull() && r.isPay.toInt() == 1)
                return QStringLiteral("取消归档前，请把该订货单设为\"未收款\"");
    return QString();
}

QString pigeonholeQuestion(bool archive)
{
    return archive ? QStringLiteral("是否要归档该订货单？") : QStringLiteral("是否要取消归档？");
}

void setPigeonhole(const QStringList& codes, bool archive)
{
    if (codes.isEmpty())
        return;
    const QSqlDatabase db = book();
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(db);
    // The archive value is written into the statement text; only the codes are bound, in chunks.
    execForCodes(keep, db,
                 QStringLiteral("UPDATE Pelmora_Order_Form_head SET isPigeonhole = %1 WHERE Order_Form_Code IN (%2)")
                     .arg(archive ? 1 : 0)
                     .arg(QStringLiteral("%1")),
                 codes);
    for (QSqlQuery& q : keep)
        q.finish();
    tx.commit();
}

} // namespace OrderFormRecords
