/*
 * Reads and writes the price-sheet tables using a fixed column layout that is built once from five
 * groups. read() returns each row together with the engine's own row identity, and save() uses
 * that identity to target the row shown. Each of the three writes collects its queries in a deque
 * through runKept, finishes them all and only then commits. Returning or throwing before the
 * commit leaves the Database::Transaction uncommitted. The copy operations first stamp the
 * customer's code into the default row, so a plain column-for-column copy lands in the customer
 * table already carrying that code.
 */
#include "PriceSheet.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "Money.h"
#include "SqlDialect.h"

#include <QSqlQuery>
#include <deque>

namespace PriceSheet {

const QList<Group>& groups()
{
    static const QList<Group> g = [] {
        // Cell names are the group letter plus 100+i for the first line and 200+i for the second.
        // For example, cells("D", 4, 4) gives D101..D104 and then D201..D204. A second count of 0,
        // as in group A, gives a single line.
        auto cells = [](const char* group, int firstRowCount, int secondRowCount) {
            QStringList out;
            for (int i = 1; i <= firstRowCount; ++i)
                out << QStringLiteral("%1%2").arg(QLatin1String(group)).arg(100 + i);
            for (int i = 1; i <= secondRowCount; ++i)
                out << QStringLiteral("%1%2").arg(QLatin1String(group)).arg(200 + i);
            return out;
        };
        const QString profiles[] = {QStringLiteral("普通型材"), QStringLiteral("加厚型材"), QStringLiteral("断桥型材")};
        const QStringList profileTitles(std::begin(profiles), std::end(profiles));
        return QList<Group>{
            {QStringLiteral("A"), cells("A", 3, 0), QStringLiteral("A_Remark"), QStringLiteral("平开门（元/平方米）"),
             {QStringLiteral("单开门"), QStringLiteral("子母门"), QStringLiteral("双开门")}, {QStringLiteral("单价")}},
            {QStringLiteral("B"), cells("B", 3, 3), QStringLiteral("B_Remark"), QStringLiteral("推拉门（元/平方米）"),
             profileTitles, {QStringLiteral("两轨推拉"), QStringLiteral("三轨推拉")}},
            {QStringLiteral("C"), cells("C", 3, 3), QStringLiteral("C_Remark"), QStringLiteral("折叠门（元/平方米）"),
             profileTitles, {QStringLiteral("单向折叠"), QStringLiteral("双向折叠")}},
            {QStringLiteral("D"), cells("D", 4, 4), QStringLiteral("D_Remark"), QStringLiteral("门窗（元/平方米）"),
             {QStringLiteral("白玻"), QStringLiteral("钢化玻璃"), QStringLiteral("中空玻璃"), QStringLiteral("夹胶玻璃")},
             {QStringLiteral("平开窗"), QStringLiteral("推拉窗")}},
            {QStringLiteral("E"), cells("E", 3, 3), QStringLiteral("E_Remark"), QStringLiteral("锁具（元/套）"),
             {QStringLiteral("执手锁"), QStringLiteral("钩锁"), QStringLiteral("月牙锁")},
             {QStringLiteral("厂内安装"), QStringLiteral("现场安装")}}};
    }();
    return g;
}

const QStringList& columns()
{
    // Built once from groups(): 36 columns in all. That is 4+7+7+9+7 group columns (cells plus
    // remark) with Corp_code in front and All_Remark at the end.
    static const QStringList c = [] {
        QStringList out{QStringLiteral("Corp_code")};
        for (const Group& g : groups())
            out << g.cells << g.remark;
        out << QStringLiteral("All_Remark");
        return out;
    }();
    return c;
}

bool isPriceCell(const QString& column)
{
    // A case-insensitive scan over every group's cells, so "a101" counts as a price cell. Remarks
    // and Corp_code never do.
    for (const Group& g : groups())
        for (const QString& c : g.cells)
            if (c.compare(column, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

namespace {

QString columnList() { return columns().join(QStringLiteral(", ")); }

// The engine's own identity of a row: SQLite's rowid, PostgreSQL's ctid
// (which changes when the row is updated).
QString rowKeyColumn(const QSqlDatabase& db)
{
    // ctid is cast to text so the key comes back as a value that can be bound again.
    // rowKeyCondition casts it back to tid.
    return SqlDialect::pick(db, QStringLiteral("rowid"), QStringLiteral("CAST(ctid AS TEXT)"));
}

QString rowKeyCondition(const QSqlDatabase& db)
{
    return SqlDialect::pick(db, QStringLiteral("rowid = ?"), QStringLiteral("ctid = CAST(? AS tid)"));
}

QString copyStatement()
{
    // %3 appears twice so the same column list serves both the insert and the select. Rows are
    // copied from the default table into the customer table.
    return QStringLiteral("insert into %1 (%3) select %3 from %2").arg(kCustomerTable, kDefaultTable, columnList());
}

} // namespace

QList<QVariantMap> read(const QSqlDatabase& db, bool defaultSheet, const QString& corpCode)
{
    const QString key = rowKeyColumn(db);
    // The row key is selected after the last column and also orders the rows.
    const QString sql = defaultSheet
                            ? QStringLiteral("select %1, %3 from %2 order by %3").arg(columnList(), kDefaultTable, key)
                            : QStringLiteral("select %1, %3 from %2 where Corp_code = ? order by %3")
                                  .arg(columnList(), kCustomerTable, key);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // HighPrecision makes Qt return numeric values without converting them to double, so decimal
    // prices keep their exact digits.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        Database::fail(q);
    if (!defaultSheet)
        q.bindValue(0, corpCode);
    if (!q.exec())
        Database::fail(q);
    QList<QVariantMap> rows;
    const QStringList& cols = columns();
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < cols.size(); ++i)
            row.insert(cols[i], q.isNull(i) ? QVariant() : q.value(i));
        row.insert(kRowKey, q.value(int(cols.size())));
        rows << row;
    }
    return rows;
}

int copyDefaultIfMissing(const QSqlDatabase& db, const QString& corpCode)
{
    // A deque is used because appending to it leaves earlier elements in place, so a reference to
    // an earlier query stays usable while later ones are added.
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(db);
    // The stamp locks the default row first, so two copies for the same
    // customer cannot both find it without a sheet.
    runKept(keep, db, QStringLiteral("update %1 set Corp_code = ?").arg(kDefaultTable), {corpCode});
    QSqlQuery& has = runKept(keep, db, QStringLiteral("select count(*) from %1 where Corp_code = ?").arg(kCustomerTable),
                             {corpCode});
    // Any row already under this code means the customer has a sheet. The method returns without a
    // commit, so the stamp above is not kept.
    if (has.next() && has.value(0).toLongLong() > 0) {
        for (QSqlQuery& q : keep)
            q.finish();
        return 0;  // rolled back: the default row keeps its old stamp
    }
    QSqlQuery& copy = runKept(keep, db, copyStatement());
    // The count of default rows the copy inserted.
    const int copied = copy.numRowsAffected();
    for (QSqlQuery& q : keep)
        q.finish();
    tx.commit();
    return copied;
}

void replaceWithDefault(const QSqlDatabase& db, const QString& corpCode)
{
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(db);
    // The stamp comes first so the copied row carries the customer's code. The delete empties the
    // old sheet before the copy, and all three steps succeed or fail together.
    runKept(keep, db, QStringLiteral("update %1 set Corp_code = ?").arg(kDefaultTable), {corpCode});
    runKept(keep, db, QStringLiteral("delete from %1 where Corp_code = ?").arg(kCustomerTable), {corpCode});
    runKept(keep, db, copyStatement());
    for (QSqlQuery& q : keep)
        q.finish();
    tx.commit();
}

void save(const QSqlDatabase& db, bool defaultSheet, const QString& corpCode, const QVariantMap& values,
          const QVariant& rowKey)
{
    // The default sheet is stored with an empty Corp_code, whatever corpCode holds.
    const QString code = defaultSheet ? QStringLiteral("") : corpCode;
    QStringList sets;
    QVariantList bound;
    for (const QString& c : columns()) {
        QVariant v;
        if (c.compare(QLatin1String("Corp_code"), Qt::CaseInsensitive) == 0) {
            v = code;
        } else {
            const QVariant given = values.value(c);
            // The value is trimmed only for the empty test and the number parse. A missing, empty
            // or whitespace value is stored as NULL, and a non-price value is stored untrimmed, as
            // given.
            const QString text = given.isNull() ? QString() : given.toString().trimmed();
            if (text.isEmpty()) {
                v = QVariant();
            } else if (isPriceCell(c)) {
                bool ok = false;
                // For example, " 12.5 " in A101 parses and is stored to two decimals. "abc" throws
                // before the transaction starts, so nothing is written.
                const Money m = Money::fromString(text, &ok);
                if (!ok)
                    throw AppError(QStringLiteral("单价“%1”不是有效的数字：%2").arg(c, text));
                v = m.toDb(2);
            } else {
                v = given.toString();
            }
        }
        // Every column is set, Corp_code included, so the update rewrites the whole row.
        sets << c + QStringLiteral(" = ?");
        bound << v;
    }
    const QString table = defaultSheet ? kDefaultTable : kCustomerTable;
    const QString update = QStringLiteral("update %1 set %2").arg(table, sets.join(QStringLiteral(", ")));
    // The sheet's rows: all rows of the default table, or the customer's.
    const QString sheet = defaultSheet ? QStringLiteral("1=1") : QStringLiteral("Corp_code = ?");
    const QVariantList sheetValues = defaultSheet ? QVariantList() : QVariantList{code};
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(db);
    bool done = false;
    // The bound values follow the placeholder order: the set values, then the sheet's Corp_code
    // (none for the default sheet), then the row key.
    if (rowKey.isValid() && !rowKey.isNull()) {
        // Only the row shown, never every row of the sheet.
        QSqlQuery& q = runKept(keep, db, update + QStringLiteral(" where ") + sheet + QStringLiteral(" and ")
                                             + rowKeyCondition(db),
                               bound + sheetValues + QVariantList{rowKey});
        // Exactly one row must change. A stale key updates nothing and falls through to the count
        // below; this happens when another update has moved the ctid or the row is gone.
        done = q.numRowsAffected() == 1;
    }
    if (!done) {
        QSqlQuery& has = runKept(keep, db, QStringLiteral("select count(*) from %1 where %2").arg(table, sheet),
                                 sheetValues);
        // A query with no row counts as an empty sheet.
        const qlonglong count = has.next() ? has.value(0).toLongLong() : 0;
        if (count > 1)
            throw AppError(QStringLiteral("单价表已被其他用户修改，请关闭后重新打开再保存。"));
        if (count == 1) {
            // The sheet's only row is updated, whatever its key.
            runKept(keep, db, update + QStringLiteral(" where ") + sheet, bound + sheetValues);
        } else {
            // An empty sheet gets one inserted row. The bound values already hold the code in
            // Corp_code, in column order.
            QStringList marks;
            for (int i = 0; i < columns().size(); ++i)
                marks << QStringLiteral("?");
            runKept(keep, db,
                    QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columnList(), marks.join(QLatin1Char(','))),
                    bound);
        }
    }
    for (QSqlQuery& q : keep)
        q.finish();
    tx.commit();
}

} // namespace PriceSheet
