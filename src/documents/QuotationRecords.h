#pragma once
#include "Money.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class BatchTableModel;

// The data rules of a quotation (Quotation_Head with its Quotation_Detail
// lines), without widgets: new heads, copies, goods lines and their amounts,
// the checks before a save and the save of head and lines in one transaction.
namespace QuotationRecords {

// Head fields that a copy takes from its source.
const QStringList& copiedFields();

// Appends a new head to `head` with a freshly drawn number (used up even if
// never saved), the user, today as entry and order date, delivery a week
// later, not deleted or filed, in force, no customer code. Returns its row.
int appendNewHead(BatchTableModel* head, const QString& user, const QDate& today);

// The copied fields of quotation `billNo` as texts; empty texts when there
// is no such quotation.
QVariantMap copySource(const QSqlDatabase& db, const QString& billNo);

// The goods defaults that a new line takes; a goods record without a
// purchase price has hasPurchase false. With them, the texts the lines show:
// name, size and unit name.
struct GoodsDefaults {
    bool found = false;
    Money qty, price, purchase;
    bool hasPurchase = false;
    QString name, size, unit;
};
// The defaults of the goods `codes`, read in one statement, by code; codes
// without goods are missing.
QHash<QString, GoodsDefaults> goodsDefaults(const QSqlDatabase& db, const QStringList& codes);

// Line amounts: total = qty x price, gain = total - qty x purchase, each
// rounded half away from zero to 2 places (an empty value counts as 0).
struct LineAmounts {
    Money total, gain;
};
LineAmounts lineAmounts(const Money& qty, const Money& price, const Money& purchase);
// Writes the amounts of line `row` of `lines` from its quantity and prices.
void recomputeLine(BatchTableModel* lines, int row);

// Adds a line for each basket item ("code=name") whose code is not yet on
// the quotation, with the goods' defaults; SortNo follows the highest shown.
// Returns the rows added and, for the goods found, their texts.
struct GoodsText {
    QString code, name, size, unit;
};
struct AddedGoods {
    QList<int> rows;
    QList<GoodsText> texts;
};
AddedGoods addGoods(const QSqlDatabase& db, BatchTableModel* lines, const QStringList& basket);
// The codes of the basket that addGoods() makes lines of, in order.
QStringList newGoodsCodes(const BatchTableModel* lines, const QStringList& basket);

// PostgreSQL: head and lines saved as save() does and, in the same
// transaction, a line stored for each of `codes` (from newGoodsCodes()) of
// quotation `billNo`, made by the server from the goods as addGoods() makes
// it; the stored lines are then appended to `lines` as saved. On failure
// nothing is written, both caches are as before and AppError is thrown.
AddedGoods saveWithGoods(BatchTableModel* head, BatchTableModel* lines, const QString& billNo,
                         const QStringList& codes);

// The highest SortNo of the lines + 1; 0 without lines.
int nextSortNo(const BatchTableModel* lines);

// The message that stops a save, or empty when head and lines may be saved;
// `adding` lines with goods are about to join the lines.
QString checkInput(const BatchTableModel* head, int headRow, const BatchTableModel* lines, int adding = 0);

// Sends head and lines in one transaction; on failure nothing is written,
// both caches are kept and DbError is thrown.
void save(BatchTableModel* head, BatchTableModel* lines);

// Deletes quotation `billNo` with its goods lines, its receipts and their
// receipt lines in one transaction; on failure nothing is deleted and
// DbError is thrown.
void remove(const QSqlDatabase& db, const QString& billNo);

// Marks the quotation and all its receipts valid (true) or invalid, in one
// transaction.
void setState(const QSqlDatabase& db, const QString& billNo, bool valid);

} // namespace QuotationRecords
