#pragma once
#include <QString>
#include <QVariant>

#include <deque>

class QSqlDatabase;
class QSqlDriver;
class QSqlQuery;

// Runs the read `sql` on `q` (forward only) with `values` for its `?` marks so
// that PostgreSQL sends the rows as they come. A statement prepared there runs
// to its end before its first row is sent, so on PostgreSQL the values are
// written into the statement text as the driver writes them for a prepared
// run; SQLite binds them. False when the statement fails (q.lastError()).
bool execStreamed(QSqlQuery& q, const QString& sql, const QVariantList& values);

// A forward-only query on `db`, kept in `keep` (whose queries stay valid as it
// grows), run once by execStreamed: on PostgreSQL unprepared, in one round trip
// instead of three. Throws DbError when it fails.
QSqlQuery& runOnceKept(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& sql,
                       const QVariantList& values = {});

// `sql` with each `?` outside quotes and comments replaced by the driver's
// text for the next value; empty when the marks and values differ in number.
QString sqlWithValues(const QSqlDriver* driver, const QString& sql, const QVariantList& values);
