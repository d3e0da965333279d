#pragma once
#include "PackedCells.h"
#include "SqliteRows.h"

#include <QVector>

class QSqlQuery;

// The rows of a query that has just run, each read as packed cells the
// quickest way its engine allows: on SQLite straight from the statement
// after the first row, on PostgreSQL the texts from the driver's result;
// otherwise through the query's values.
class PackedRows {
public:
    explicit PackedRows(QSqlQuery& q);
    PackedRows(const PackedRows&) = delete;
    PackedRows& operator=(const PackedRows&) = delete;

    int columnCount() const { return m_columns; }
    // The next row into `row`; false at the end. Throws DbError when the
    // read fails.
    bool next(PackedCells* row);

private:
    QSqlQuery& m_q;
    int m_columns;
    bool m_started = false;
    sqlite3_stmt* m_stmt = nullptr;
    SqliteRows::Delivery m_how;
    QVector<char> m_texts;
    QVector<QVariant> m_buffer;
};
