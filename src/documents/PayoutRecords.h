#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class BatchTableModel;

// The rules of the expense records (table payout): which subject a list
// kind works on, new rows, the input check and the reading of typed values.
namespace PayoutRecords {

// What a list kind (PayoutKind) shows: the subject code ("" for every
// subject), the list title and the editor's label.
struct Kind {
    QString subject;
    QString title;
    QString label;
};
// 0 → "0" 运输费, 1 → "1" 工资, 2 → "2" 日杂费, 4 → "3" 汇款; any other kind
// shows every subject.
Kind kind(int payoutKind);

// Points `model` at the expenses of the kind (not yet read).
void setupModel(BatchTableModel* model, int payoutKind);

// A new cached row: today's date and the kind's subject (none for a kind
// without one). Nothing is written. Returns the row.
int appendNew(BatchTableModel* model, int payoutKind, const QDate& today = QDate::currentDate());

// The input check of a row: empty when complete, else "请填写[...]" naming
// the missing subject and date.
QString missingText(const BatchTableModel* model, int row);

// Typed text as a row value: null for blank text; AppError for text that is
// no whole number (32 bits) or no date.
QVariant amountValue(const QString& text);
QVariant dateValue(const QString& text);

// A stored paytime as the editor shows it: "yyyy-MM-dd", with the time
// when it is not midnight.
QString dateText(const QVariant& value);

// Deletes the rows from the database (ids bound, one transaction) and reads
// the list again.
void deleteRows(BatchTableModel* model, const QList<int>& rows);

} // namespace PayoutRecords
