/*
 * Reads a query's rows one at a time as packed cells, picking a path on each call. The first row
 * always comes through QSqlQuery::next(). After that, SQLite rows are stepped straight from the
 * statement when the driver's delivery is known. PostgreSQL rows are read from the driver's
 * result, and when the query runs alone with one-row results and no Query column, later rows come
 * straight from the libpq connection. Any other query copies values into a reused buffer.
 * m_started, m_pgColumns, m_conn and m_ended carry these choices between calls.
 */
#include "PackedRows.h"

#include "AppError.h"
#include "Database.h"
#include "PostgresRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>

// m_texts is empty unless the query is on PostgreSQL with UTF-8 texts, and that emptiness turns
// the PostgreSQL path off; m_buffer is sized to the column count so the fallback path only assigns
// by index.
PackedRows::PackedRows(QSqlQuery& q, bool alone)
    : m_q(q), m_columns(q.record().count()), m_alone(alone), m_texts(PostgresRows::textColumns(q)), m_buffer(m_columns)
{
}

PGresult* PackedRows::nextResult()
{
    PGresult* res = PQgetResult(m_conn);
    // In single-row mode each row arrives as its own PGRES_SINGLE_TUPLE result; any other result
    // ends the reading.
    if (res && PQresultStatus(res) == PGRES_SINGLE_TUPLE)
        return res;
    // The end, or a failure: the connection is left free either way.
    QString failure;
    // A PGRES_TUPLES_OK result is the normal end after the last row; any other status carries a
    // failure message.
    if (res && PQresultStatus(res) != PGRES_TUPLES_OK)
        failure = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    PQclear(res);
    // libpq takes no new command on the connection until PQgetResult has been drained to null.
    while (PGresult* rest = PQgetResult(m_conn))
        PQclear(rest);
    // m_conn is cleared before any throw, so no later call reads from the connection again.
    PGconn* conn = std::exchange(m_conn, nullptr);
    if (failure.isEmpty() && PQstatus(conn) != CONNECTION_OK)
        failure = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // Set even on failure: the query's own position lags behind the rows read here, so next() must
    // not fall back to m_q.next().
    m_ended = true;
    if (!failure.isEmpty())
        throw DbError(Database::errorMessage(failure));
    return nullptr;
}

bool PackedRows::next(PackedCells* row)
{
    if (m_conn) {
        PGresult* res = nextResult();
        if (!res)
            return false;
        // A one-row result holds its row at index 0. The query may be null because streaming is
        // only chosen when no column is a Query column, and the result is cleared if unpacking
        // throws.
        try {
            *row = PackedCells::fromPostgresRow(res, 0, nullptr, m_pgColumns);
        } catch (...) {
            PQclear(res);
            throw;
        }
        PQclear(res);
        return true;
    }
    if (m_ended)
        return false;
    QString failure;
    // Direct stepping starts only after the first row has come through Qt and a delivery has been
    // found.
    if (m_started && m_how.known) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            *row = PackedCells::fromSqliteRow(m_stmt, m_columns, m_how.floatAsText);
            return true;
        }
        // SQLITE_DONE is a clean end; any other code takes its message from the statement's
        // connection and is thrown below.
        if (rc != SQLITE_DONE)
            failure = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    } else if (m_q.next()) {
        if (!m_started) {
            m_started = true;
            // The statement is Qt's until its first row is read.
            m_stmt = SqliteRows::statement(m_q);
            if (m_stmt)
                m_how = SqliteRows::delivery(m_q.driver());
        }
        int at = 0;
        // `at` receives the row's index within the driver's result.
        if (PGresult* res = m_texts.isEmpty() ? nullptr : PostgresRows::result(m_q, m_columns, &at)) {
            // The column kinds are worked out once, from the first row's result, and reused for
            // every later row.
            if (m_pgColumns.isEmpty()) {
                m_pgColumns = PackedCells::postgresColumns(res, m_q, m_texts);
                // A result of one row: the query gets its rows one at a
                // time, the later ones are read from the connection here.
                if (m_alone && PQresultStatus(res) == PGRES_SINGLE_TUPLE
                    && !m_pgColumns.contains(PackedCells::Query))
                    m_conn = PostgresRows::connectionOf(m_q.driver());
            }
            *row = PackedCells::fromPostgresRow(res, at, &m_q, m_pgColumns);
            return true;
        }
        for (int i = 0; i < m_columns; ++i)
            m_buffer[i] = PackedCells::loadedValue(m_q, i);
        *row = PackedCells(m_buffer);
        return true;
    }
    // When next() returns false, a valid lastError tells a failed read from a plain end of rows.
    if (failure.isEmpty() && m_q.lastError().isValid())
        failure = m_q.lastError().text();
    if (!failure.isEmpty())
        throw DbError(Database::errorMessage(failure));
    return false;
}
