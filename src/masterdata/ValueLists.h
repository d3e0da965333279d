#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Money;

// Rules of the value lists (Sys_Status_Describe_head / Sys_Status_Describe)
// that do not depend on a screen.
namespace ValueLists {

// The name of the goods-name list, whose entries carry the defaults of a new
// order-form line.
inline const QString kGoodsNameList = QStringLiteral("货品名称");

// The statement of the list heads: every list that is not a system list, or
// (picker) the list bound to one (table, column) pair, given as two bound
// values. Rows: parent_id, TableName, FieldName, paramentname.
QString headsSql(bool allLists);

// The entries among `values` that the coded column `table`.`field` holds.
// The table and column come from a list head: they are checked against the
// schema (DbError when the book has no such column); the values are bound.
QStringList entriesInUse(const QSqlDatabase& db, const QString& table, const QString& field,
                         const QStringList& values);

// The amount of a goods-name entry: quantity × price when both are non-zero,
// rounded to the column's two decimals; nothing when either is zero (the
// amount then keeps its value).
std::optional<Money> lineAmount(const QVariant& price, const QVariant& quantity);

} // namespace ValueLists
