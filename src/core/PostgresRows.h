#pragma once
#include <QDateTime>
#include <QVector>

class QSqlDriver;
class QSqlQuery;
struct pg_conn;
struct pg_result;

// Reading rows straight from the PostgreSQL result behind a Qt query. Needs
// the program and Qt's driver to use the same libpq.
namespace PostgresRows {

// The libpq connection behind a Qt PostgreSQL driver, or null.
pg_conn* connectionOf(const QSqlDriver* driver);

// The columns of a PostgreSQL query that the Qt driver gives as texts
// decoded from UTF-8 (1), the others (0); empty when the query is not on
// PostgreSQL, the connection's texts are not UTF-8 or no column is a text.
QVector<char> textColumns(const QSqlQuery& q);

// The driver's result that holds the current row of a PostgreSQL query, and
// that row's index in it; null when it cannot be told.
pg_result* result(const QSqlQuery& q, int columns, int* row);

// The type of a column of timestamps without time zone.
constexpr unsigned kTimestampOid = 1114;

// A timestamp's text as the server sends it, made the value Qt's driver
// makes of it.
QDateTime timestamp(QStringView text);

// The server process serving the driver's open connection; 0 when the
// driver is not PostgreSQL or not connected.
int backendPid(const QSqlDriver* driver);

} // namespace PostgresRows
