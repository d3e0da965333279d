#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The price sheets: the default sheet (base_Pelmora_Price_Table, one row)
// and one copy of it per customer (base_Pelmora_Customer_price_Table, found
// by Corp_code). Both tables have the same columns; copies name them.
namespace PriceSheet {

inline const QString kDefaultTable = QStringLiteral("base_Pelmora_Price_Table");
inline const QString kCustomerTable = QStringLiteral("base_Pelmora_Customer_price_Table");

// Every column of a sheet, in table order: Corp_code, the price cells and
// remarks of groups A to E, All_Remark.
const QStringList& columns();
// A group's cells ("A101", ...) and its remark column ("A_Remark").
// The captions are those of the printed sheet.
struct Group {
    QString name;  // "A" .. "E"
    QStringList cells;
    QString remark;
    QString title;            // "平开门（元/平方米）"
    QStringList columnTitles; // one per cell of a line (xx01, xx02, ...)
    QStringList lineTitles;   // one per line (1xx, 2xx)
};
const QList<Group>& groups();
// The decimal price cells (two decimals).
bool isPriceCell(const QString& column);

// The rows of the default sheet, or of the customer's sheet; each holds every
// column (keys as in columns()) and, under kRowKey, the engine's identity of
// the row (the tables have no key column of their own).
inline const QString kRowKey = QStringLiteral("row_key");
QList<QVariantMap> read(const QSqlDatabase& db, bool defaultSheet, const QString& corpCode);

// Gives a customer without a sheet a copy of the default row: stamps the
// customer's code into the default row and copies it, in one transaction.
// Returns the number of rows copied (0 when the customer already had a sheet).
int copyDefaultIfMissing(const QSqlDatabase& db, const QString& corpCode);

// Replaces the customer's sheet by a fresh copy of the default row, in one
// transaction: on failure the customer keeps the old sheet.
void replaceWithDefault(const QSqlDatabase& db, const QString& corpCode);

// Stores `values` (the cells and remarks; missing keys are null) as the
// default sheet (Corp_code empty) or as the customer's sheet: into the row
// that `rowKey` (from read()) names, or, when that row has changed meanwhile,
// into the sheet's only row; inserts one when the sheet has none. A sheet of
// several rows whose row is gone is refused (AppError). Cells are rounded to
// two decimals. One transaction. Throws AppError for a cell that is not a number.
void save(const QSqlDatabase& db, bool defaultSheet, const QString& corpCode, const QVariantMap& values,
          const QVariant& rowKey = QVariant());

} // namespace PriceSheet
