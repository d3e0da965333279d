/*
 * Reaches the libpq objects behind Qt's PostgreSQL driver through the driver's and result's
 * handle() variants, accepted only under libpq's type names. connectionOf finds the connection
 * used by textColumns and backendPid. result finds the result holding the query's current row and
 * that row's index, so rows can be read without going through QSqlQuery.
 */
#include "PostgresRows.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>

namespace PostgresRows {

PGconn* connectionOf(const QSqlDriver* driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return nullptr;
    const QVariant h = driver->handle();
    // The handle's type name may be the struct tag or the typedef; anything else is not a libpq
    // connection.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

QVector<char> textColumns(const QSqlQuery& q)
{
    PGconn* conn = connectionOf(q.driver());
    // Only a UTF8 client encoding qualifies, since the marked columns are decoded as UTF-8.
    if (!conn || qstrcmp(pg_encoding_to_char(PQclientEncoding(conn)), "UTF8") != 0)
        return {};
    const QSqlRecord record = q.record();
    QVector<char> texts(record.count());
    bool any = false;
    for (int i = 0; i < record.count(); ++i) {
        texts[i] = record.field(i).metaType().id() == QMetaType::QString;
        any = any || texts[i];
    }
    // With no text column, an empty vector tells the caller to skip the direct PostgreSQL reading.
    return any ? texts : QVector<char>();
}

PGresult* result(const QSqlQuery& q, int columns, int* row)
{
    if (!q.result())
        return nullptr;
    const QVariant h = q.result()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_result*") != 0 && qstrcmp(h.typeName(), "PGresult*") != 0))
        return nullptr;
    PGresult* res = *static_cast<PGresult* const*>(h.constData());
    // Only results that carry rows are used.
    if (!res || (PQresultStatus(res) != PGRES_SINGLE_TUPLE && PQresultStatus(res) != PGRES_TUPLES_OK))
        return nullptr;
    // A forward-only query gets its rows one result at a time.
    const int tuples = PQntuples(res);
    *row = tuples == 1 ? 0 : q.at();
    // A result whose column count differs from what the caller expects is not used.
    return *row >= 0 && *row < tuples && PQnfields(res) == columns ? res : nullptr;
}

QDateTime timestamp(QStringView text)
{
    return QDateTime::fromString(text.toString(), Qt::ISODate);
}

int backendPid(const QSqlDriver* driver)
{
    // Asked only of an open driver; 0 otherwise.
    PGconn* conn = driver && driver->isOpen() ? connectionOf(driver) : nullptr;
    return conn && PQstatus(conn) == CONNECTION_OK ? PQbackendPID(conn) : 0;
}

} // namespace PostgresRows
