/*
 * Helpers for quotation heads and their detail lines, working both on the BatchTableModel caches
 * and directly on the database. New head rows receive a bill number and defaults, and a head's
 * copyable fields can be read by bill number. Lines are added for goods codes not yet on the
 * quote: their amounts come from lineAmounts, either in the cache or through one insert run inside
 * the group submit, and the stored rows are then appended to the cache. Deleting a bill or
 * changing its state touches the head and the related receipt records in one transaction. Amounts
 * are rounded to 2 places and quantities to 4.
 */
#include "QuotationRecords.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "PackedRows.h"
#include "Public_unit.h"
#include "SqlDialect.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <deque>

namespace QuotationRecords {

namespace {
// Reads one cell of a row as Money.
Money money(const BatchTableModel* m, int row, const char* field)
{
    return Money::fromVariant(m->value(row, QLatin1String(field)));
}
} // namespace

// The order must match the SELECT in copySource, which reads each column by its position.
const QStringList& copiedFields()
{
    static const QStringList fields{QStringLiteral("ClientNo"), QStringLiteral("Add_ClientName"),
                                    QStringLiteral("Rummery"),  QStringLiteral("Country"),
                                    QStringLiteral("telephon"), QStringLiteral("Remark")};
    return fields;
}

// The bill number is fetched before the row is appended. Send_Date is set to today plus 7 days,
// and ClientNo to an empty string rather than null. Returns the new row's index.
int appendNewHead(BatchTableModel* head, const QString& user, const QDate& today)
{
    const QString billNo = GetAutoIncrementValue(QStringLiteral("Quotation_Head"), QStringLiteral("BillNo"));
    const int row = head->appendRow();
    head->setValue(row, QStringLiteral("BillNo"), billNo);
    head->setValue(row, QStringLiteral("Keyin_User"), user);
    head->setValue(row, QStringLiteral("Keyin_Date"), today);
    head->setValue(row, QStringLiteral("Order_Date"), today);
    head->setValue(row, QStringLiteral("Send_Date"), today.addDays(7));
    head->setValue(row, QStringLiteral("IsDelete"), 0);
    head->setValue(row, QStringLiteral("isPigeonhole"), 0);
    head->setValue(row, QStringLiteral("state"), true);
    head->setValue(row, QStringLiteral("ClientNo"), QString(""));
    return row;
}

// When the bill is missing, or a column is null, that field is an empty string, so the map always
// holds all six keys.
QVariantMap copySource(const QSqlDatabase& db, const QString& billNo)
{
    QSqlQuery q = Database::exec(db, QStringLiteral("SELECT ClientNo, Add_ClientName, Rummery, Country, telephon, "
                                                    "Remark FROM Quotation_Head WHERE BillNo = ?"),
                                 {billNo});
    const bool found = q.next();
    QVariantMap out;
    for (int i = 0; i < copiedFields().size(); ++i)
        out.insert(copiedFields()[i], found && !q.isNull(i) ? q.value(i).toString() : QString(""));
    return out;
}

// An empty list returns at once without querying. Only codes that have a goods record appear in
// the result. Price and purchase are rounded to 2 places here, while qty is left as stored;
// hasPurchase is read before fromVariant, so a null purchase price can be told apart from the
// value it converts to.
QHash<QString, GoodsDefaults> goodsDefaults(const QSqlDatabase& db, const QStringList& codes)
{
    QHash<QString, GoodsDefaults> out;
    if (codes.isEmpty())
        return out;
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Read whole: PostgreSQL sends a forward-only result row by row.
    q.setForwardOnly(!Database::isPostgres(db));
    if (!q.prepare(QStringLiteral("SELECT g.code, g.Default_Qty, g.Default_price, g.purchase_price, g.Goods_name, "
                                  "g.Goods_size, u.Unit_name FROM goods g LEFT JOIN unit u ON u.unit_code = g.Goods_unit "
                                  "WHERE g.code IN (")
                   + SqlDialect::textListRows(db) + QLatin1Char(')')))
        Database::fail(q);
    // All the codes are bound as one parameter built by textListValue, to match the textListRows
    // fragment inside the IN list.
    q.addBindValue(SqlDialect::textListValue(codes));
    if (!q.exec())
        Database::fail(q);
    out.reserve(codes.size());
    PackedRows rows(q);
    PackedCells row;
    while (rows.next(&row)) {
        GoodsDefaults d;
        d.found = true;
        d.qty = Money::fromVariant(row.value(1));
        d.price = Money::fromVariant(row.value(2)).rounded(2);
        const QVariant purchase = row.value(3);
        d.hasPurchase = !purchase.isNull();
        d.purchase = Money::fromVariant(purchase).rounded(2);
        d.name = row.value(4).toString();
        d.size = row.value(5).toString();
        d.unit = row.value(6).toString();
        out.insert(row.value(0).toString(), d);
    }
    return out;
}

// Both figures are rounded to 2 places, and gain is taken from the rounded total. Example: qty 3,
// price 2.50 and purchase 1.80 give total 7.50 and gain 7.50 - 5.40 = 2.10.
LineAmounts lineAmounts(const Money& qty, const Money& price, const Money& purchase)
{
    LineAmounts a;
    a.total = (qty * price).rounded(2);
    a.gain = (a.total - qty * purchase).rounded(2);
    return a;
}

// Rewrites Total_Price and Gain_Money from the row's current QTY, Price and purchase_Price.
void recomputeLine(BatchTableModel* lines, int row)
{
    const LineAmounts a =
        lineAmounts(money(lines, row, "QTY"), money(lines, row, "Price"), money(lines, row, "purchase_Price"));
    lines->setValue(row, QStringLiteral("Total_Price"), a.total.toDb(2));
    lines->setValue(row, QStringLiteral("Gain_Money"), a.gain.toDb(2));
}

// Returns one past the largest non-null SortNo, or 0 when there is none; gaps are not filled.
// Example: SortNos 0, 4 and null give 5.
int nextSortNo(const BatchTableModel* lines)
{
    int next = 0;
    for (int r = 0; r < lines->rowCount(); ++r) {
        const QVariant v = lines->value(r, QStringLiteral("SortNo"));
        if (!v.isNull())
            next = std::max(next, v.toInt() + 1);
    }
    return next;
}

// A basket item is either a bare code or a code followed by "=..."; only the text before the first
// '=' is used. Empty codes, codes already on the lines and repeats within the basket are dropped,
// and basket order is kept. Example: with B already present, ["A=2", "B", "A", "=x"] yields ["A"].
QStringList newGoodsCodes(const BatchTableModel* lines, const QStringList& basket)
{
    QSet<QString> present;
    for (int r = 0; r < lines->rowCount(); ++r)
        present.insert(lines->value(r, QStringLiteral("GoodsNo")).toString());
    QStringList codes;
    for (const QString& item : basket) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QString code = eq < 0 ? item : item.left(eq);
        if (code.isEmpty() || present.contains(code))
            continue;
        present.insert(code);
        codes << code;
    }
    return codes;
}

// Codes with no goods record still get a line, but they add no GoodsText.
AddedGoods addGoods(const QSqlDatabase& db, BatchTableModel* lines, const QStringList& basket)
{
    const QStringList codes = newGoodsCodes(lines, basket);
    const QHash<QString, GoodsDefaults> defaults = goodsDefaults(db, codes);
    int sortNo = nextSortNo(lines);
    const QStringList fields{QStringLiteral("GoodsNo"), QStringLiteral("QTY"), QStringLiteral("Price"),
                             QStringLiteral("purchase_Price"), QStringLiteral("SortNo"), QStringLiteral("Total_Price"),
                             QStringLiteral("Gain_Money")};
    QList<int> columns;
    // Every column is resolved before any row is appended, so a missing field throws without
    // changing the lines.
    for (const QString& f : fields) {
        columns << lines->fieldIndex(f);
        if (columns.last() < 0)
            throw AppError(QStringLiteral("数据集中没有字段“%1”。").arg(f));
    }
    AddedGoods out;
    QList<QVariantList> rows;
    rows.reserve(codes.size());
    // sortNo is incremented per code, so the new lines follow the existing ones in basket order.
    for (const QString& code : std::as_const(codes)) {
        const GoodsDefaults d = defaults.value(code);
        if (d.found)
            out.texts << GoodsText{code.trimmed(), d.name, d.size, d.unit};
        // The quantity is rounded to 4 places before the amounts are worked out, so the amounts
        // agree with the quantity that is stored, in the same way as ROUND(..., 4) in
        // saveWithGoods.
        const Money qty = d.qty.rounded(4);
        const LineAmounts a = lineAmounts(qty, d.price, d.purchase);
        // A goods record without a purchase price leaves the line's empty.
        rows << QVariantList{code, qty.toVariant(), d.price.toDb(2),
                             d.found && !d.hasPurchase ? QVariant() : d.purchase.toDb(2), sortNo++,
                             a.total.toDb(2), a.gain.toDb(2)};
    }
    // appendRows returns the index of the first row of a contiguous block; out.rows lists each
    // index in that block.
    const int first = lines->appendRows(columns, rows);
    for (int i = 0; i < rows.size(); ++i)
        out.rows << first + i;
    return out;
}

// Returns the first failing message, or an empty string when every check passes. The checks run in
// this order: delivery date, line count, goods codes. adding counts lines that are about to be
// added, so a quote with no cached lines still passes the count check when goods are pending. Only
// the cached lines have their GoodsNo checked.
QString checkInput(const BatchTableModel* head, int headRow, const BatchTableModel* lines, int adding)
{
    const QVariant send = head->value(headRow, QStringLiteral("Send_Date"));
    if (send.isNull() || send.toString().trimmed().isEmpty())
        return QStringLiteral("请填写[交货日期]");
    if (lines->rowCount() + adding == 0)
        return QStringLiteral("请为该收据添加货品");
    for (int r = 0; r < lines->rowCount(); ++r)
        if (lines->value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            return QStringLiteral("请填写商品明细的[货品编号]");
    return QString();
}

void save(BatchTableModel* head, BatchTableModel* lines)
{
    BatchTableModel::submitGroup({head, lines});
}

// Relies on PostgreSQL's json_array_elements_text, WITH ORDINALITY and INSERT ... RETURNING. n is
// each code's position in the array, so SortNo runs sortNo, sortNo + 1, and so on, in code order.
AddedGoods saveWithGoods(BatchTableModel* head, BatchTableModel* lines, const QString& billNo,
                         const QStringList& codes)
{
    // The amounts as lineAmounts() works them out (numeric rounds half away
    // from zero); a missing goods record gives zeros, a missing purchase
    // price an empty one. The texts follow the line's columns.
    static const QString sql = QStringLiteral(
        "WITH c AS (SELECT value AS code, ordinality AS n FROM json_array_elements_text(CAST(? AS json)) "
        "WITH ORDINALITY), "
        "v AS (SELECT c.code, c.n, g.code AS gcode, g.Goods_name, g.Goods_size, g.Goods_unit, "
        "ROUND(COALESCE(g.Default_Qty, 0), 4) AS qty, ROUND(COALESCE(g.Default_price, 0), 2) AS price, "
        "CASE WHEN g.code IS NULL THEN 0 ELSE ROUND(g.purchase_price, 2) END AS purchase "
        "FROM c LEFT JOIN goods g ON g.code = c.code), "
        "ins AS (INSERT INTO Quotation_Detail (HeadNo, GoodsNo, QTY, Price, purchase_Price, Total_Price, Gain_Money, "
        "SortNo) SELECT CAST(? AS VARCHAR), code, qty, price, purchase, ROUND(qty * price, 2), "
        "ROUND(ROUND(qty * price, 2) - qty * COALESCE(purchase, 0), 2), CAST(? AS INTEGER) + n - 1 "
        "FROM v ORDER BY n RETURNING *) "
        "SELECT ins.*, v.gcode, v.Goods_name, v.Goods_size, u.Unit_name FROM ins JOIN v ON v.code = ins.GoodsNo "
        "LEFT JOIN unit u ON u.unit_code = v.Goods_unit ORDER BY ins.id");
    // Taken from the cached lines before the submit, so the numbering continues after the lines
    // already present.
    const int sortNo = nextSortNo(lines);
    int texts = 0;  // the first of the texts' columns
    QVector<PackedCells> stored;
    // Declared before the transaction: it outlives a rollback.
    QSqlQuery q(head->database());
    BatchTableModel::submitGroup({head, lines}, [&](QSqlDatabase&) {
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.setForwardOnly(false);  // one result, not one per row
        if (!q.prepare(sql))
            Database::fail(q);
        q.addBindValue(SqlDialect::textListValue(codes));
        q.addBindValue(billNo);
        q.addBindValue(sortNo);
        if (!q.exec())
            Database::fail(q);
        // The stored rows are appended to the lines as they are, so the model's fields must lead
        // the result record.
        if (!lines->leadsResult(q.record()))
            throw AppError(QStringLiteral("数据集中的字段与保存的记录不符。"));
        // ins.* is followed by gcode, Goods_name, Goods_size and Unit_name; for example, a
        // 14-column record puts gcode at column 10.
        texts = q.record().count() - 4;
        stored.reserve(codes.size());
        PackedRows rows(q);
        PackedCells row;
        while (rows.next(&row))
            stored.push_back(std::move(row));
        // Releases the result before the group submit finishes.
        q.finish();
        // Each code must come back as exactly one stored row; on a mismatch this throws from
        // inside the submit callback.
        if (stored.size() != codes.size())
            throw DbError(QStringLiteral("数据库返回的新记录与保存的记录数不符。"));
    });
    AddedGoods out;
    const int code = lines->fieldIndex(QStringLiteral("GoodsNo"));
    for (const PackedCells& r : std::as_const(stored)) {
        // A null gcode means the code has no goods record, so no text is produced for it.
        if (!r.value(texts).isNull())
            out.texts << GoodsText{r.value(code).toString().trimmed(), r.value(texts + 1).toString(),
                                   r.value(texts + 2).toString(), r.value(texts + 3).toString()};
    }
    const int first = lines->appendStoredRows(std::move(stored));
    for (int i = 0; i < codes.size(); ++i)
        out.rows << first + i;
    return out;
}

// Runs four deletes in one transaction: the head, its detail lines, every receipt whose
// QuotationNo is the bill, and the receipt details whose HeadNo equals the bill number. keep holds
// the queries run by runKept; a deque keeps references to earlier elements valid as it grows, and
// each query is finished before the commit.
void remove(const QSqlDatabase& db, const QString& billNo)
{
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(db);
    runKept(keep, db, QStringLiteral("DELETE FROM Quotation_Head WHERE BillNo = ?"), {billNo});
    runKept(keep, db, QStringLiteral("DELETE FROM Quotation_Detail WHERE HeadNo = ?"), {billNo});
    runKept(keep, db, QStringLiteral("DELETE FROM Receipt_Head WHERE QuotationNo = ?"), {billNo});
    runKept(keep, db, QStringLiteral("DELETE FROM Receipt_Detail WHERE HeadNo = ?"), {billNo});
    for (QSqlQuery& q : keep)
        q.finish();
    tx.commit();
}

// Sets the same state flag on the quotation head and on every receipt head tied to the bill,
// inside one transaction.
void setState(const QSqlDatabase& db, const QString& billNo, bool valid)
{
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(db);
    runKept(keep, db, QStringLiteral("UPDATE Quotation_Head SET state = ? WHERE BillNo = ?"), {valid, billNo});
    runKept(keep, db, QStringLiteral("UPDATE Receipt_Head SET state = ? WHERE QuotationNo = ?"), {valid, billNo});
    for (QSqlQuery& q : keep)
        q.finish();
    tx.commit();
}

} // namespace QuotationRecords
