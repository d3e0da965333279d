#pragma once
#include "PackedCells.h"
#include "SqliteRows.h"

#include <QVector>

class QSqlQuery;

// The rows of a query that has just run, each read as packed cells the
// quickest way its engine allows: on SQLite straight from the statement
// after the first row; on PostgreSQL from the driver's result; otherwise
// through the query's values.
class PackedRows {
public:
    // `alone`: nothing else runs on the query's connection until its rows
    // are read. On PostgreSQL the rows after the first of a forward-only
    // query are then read straight from the connection when every column
    // can be read so.
    explicit PackedRows(QSqlQuery& q, bool alone = false);
    PackedRows(const PackedRows&) = delete;
    PackedRows& operator=(const PackedRows&) = delete;

    int columnCount() const { return m_columns; }
    // The next row into `row`; false at the end. Throws DbError when the
    // read fails.
    bool next(PackedCells* row);

private:
    QSqlQuery& m_q;
    int m_columns;
    bool m_alone;
    bool m_started = false;
    bool m_ended = false;  // read to its end straight from the connection
    sqlite3_stmt* m_stmt = nullptr;
    SqliteRows::Delivery m_how;
    QVector<char> m_texts;
    QVector<char> m_pgColumns;  // how each column is read (PackedCells::PgColumn)
    struct pg_conn* m_conn = nullptr;  // set while its rows are read straight from it
    QVector<QVariant> m_buffer;

    // The next row's result read from the connection (the caller clears
    // it); null at the end. Throws DbError when the read fails.
    struct pg_result* nextResult();
};
