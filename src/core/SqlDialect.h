#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The few SQL texts that cannot serve both engines. The choice follows
// SoftwareInfo->IsAccess (true: the embedded SQLite book, false: the
// PostgreSQL server); the overloads that take a connection follow its driver.
namespace SqlDialect {

bool isAccess();
bool isAccess(const QSqlDatabase& db);

// accessText with the embedded back end, serverText with the server.
QString pick(const QString& accessText, const QString& serverText);
QString pick(const QSqlDatabase& db, const QString& accessText, const QString& serverText);

// Appended to a SELECT inside a Database::Transaction: the rows read stay
// locked until the transaction ends (" FOR UPDATE" on the server; empty on
// SQLite, whose transactions hold the write lock from the start).
QString forUpdate(const QSqlDatabase& db);

// Parts of a date-time expression, for grouping and ordering. dateOf compares
// with a bound QDate; the others give integers.
QString dateOf(const QString& expr);
QString yearOf(const QString& expr);
QString monthOf(const QString& expr);
QString dayOf(const QString& expr);

// The characters outside ASCII that Qt's case folding turns into ASCII
// letters: LONG S (s) and KELVIN SIGN (k).
struct FoldedToAscii {
    char16_t from;
    char16_t to;
};
const QList<FoldedToAscii>& foldedToAscii();

// A condition that holds where the text `expr` contains `needle` with its
// ASCII letters in either case, and also where `expr` holds a character of
// foldedToAscii() whose letter is in `needle`. Bind `needle` once as its
// value. `needle` has its ASCII letters in lower case and no % or _; its
// other characters are compared as they are, whatever the server's locale.
QString containsIgnoringCase(const QSqlDatabase& db, const QString& expr, const QString& needle);

// The order of a table's rows as a plain read of the whole table gives them
// (for an ORDER BY); empty where a read of some rows keeps that order anyway.
QString tableOrder(const QSqlDatabase& db);

// A sub-select of the texts of one bound value, as rows of one column
// ("code IN (" + textListRows(db) + ")"): the list is bound once as
// textListValue(list), whatever its length (no limit of bound variables, and
// SQLite parses a short statement).
QString textListRows(const QSqlDatabase& db);
// The texts as a JSON array.
QString textListValue(const QStringList& texts);
// Appends `text` as a JSON string (quoted, escaped).
void appendJsonText(QString& out, QStringView text);
// `count` rows of `width` values (`at(row, column)`) as a JSON array of
// arrays, or of objects keyed by `keys` when given. Empty when a value is
// neither null, text nor a whole number: JSON would not carry it exactly as
// a bound value.
QString jsonRows(qsizetype count, int width, const std::function<const QVariant&(qsizetype row, int column)>& at,
                 const QStringList& keys = {});

} // namespace SqlDialect
