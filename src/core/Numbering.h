#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Codes and document numbers. Each numbered (table, column) pair has a
// counter row in Sys_ID_Autoincrement holding the last value handed out, and
// a format of its own (a prefix, today as YYMMDD, a zero-padded sequence).
// Errors are AppError with a message for the user; nothing is written then.
namespace Numbering {

// The value that follows `currId` for the key (table, field) on `today`.
// Keys match in any letter case. Refuses a key without a format, a counter
// that does not hold a number and a sequence that has no room left.
QString nextValue(const QString& table, const QString& field, const QString& currId, const QDate& today);

// Draws the next value of the key on `db` and stores it as the new counter.
// The read and the write run in one transaction that holds the counter row,
// so two programs on the same book never receive the same value.
QString draw(const QSqlDatabase& db, const QString& table, const QString& field,
             const QDate& today = QDate::currentDate());
// Draws `count` (at least one) values at once, in order, as that many draws
// one after the other would: one read and one write of the counter.
QStringList drawMany(const QSqlDatabase& db, const QString& table, const QString& field, int count,
                     const QDate& today = QDate::currentDate());

// The next entry number of the value list bound to (table, field): its
// highest number plus one, "1" for an empty list. Writes nothing.
QString nextStatusValue(const QSqlDatabase& db, const QString& table, const QString& field);

} // namespace Numbering
