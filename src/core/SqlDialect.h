#pragma once
#include <QSqlDatabase>
#include <QString>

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

} // namespace SqlDialect
