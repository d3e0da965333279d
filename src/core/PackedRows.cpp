#include "PackedRows.h"

#include "AppError.h"
#include "Database.h"
#include "PostgresRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

PackedRows::PackedRows(QSqlQuery& q)
    : m_q(q), m_columns(q.record().count()), m_texts(PostgresRows::textColumns(q)), m_buffer(m_columns)
{
}

bool PackedRows::next(PackedCells* row)
{
    QString failure;
    if (m_started && m_how.known) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            *row = PackedCells::fromSqliteRow(m_stmt, m_columns, m_how.floatAsText);
            return true;
        }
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
        if (void* res = m_texts.isEmpty() ? nullptr : PostgresRows::result(m_q, m_columns, &at)) {
            *row = PackedCells::fromPostgresRow(res, at, m_q, m_texts);
            return true;
        }
        for (int i = 0; i < m_columns; ++i)
            m_buffer[i] = PackedCells::loadedValue(m_q, i);
        *row = PackedCells(m_buffer);
        return true;
    }
    if (failure.isEmpty() && m_q.lastError().isValid())
        failure = m_q.lastError().text();
    if (!failure.isEmpty())
        throw DbError(Database::errorMessage(failure));
    return false;
}
