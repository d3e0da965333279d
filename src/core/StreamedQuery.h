#pragma once
#include <QString>
#include <QVariant>

class QSqlDriver;
class QSqlQuery;

// Runs the read `sql` on `q` (forward only) with `values` for its `?` marks so
// that PostgreSQL sends the rows as they come. A statement prepared there runs
// to its end before its first row is sent, so on PostgreSQL the values are
// written into the statement text as the driver writes them for a prepared
// run; SQLite binds them. False when the statement fails (q.lastError()).
bool execStreamed(QSqlQuery& q, const QString& sql, const QVariantList& values);

// `sql` with each `?` outside quotes and comments replaced by the driver's
// text for the next value; empty when the marks and values differ in number.
QString sqlWithValues(const QSqlDriver* driver, const QString& sql, const QVariantList& values);
