#pragma once
#include <QAnyStringView>
#include <QVariant>
#include <QVector>
#include <utility>

class QSqlQuery;

// The values of a row as the database holds them, packed into one block
// that copies share: per cell its kind and its value (whole numbers in as
// few bytes as they need, texts of ASCII characters one byte each, other
// texts as UTF-16); values of other types are kept aside as they are.
class PackedCells {
public:
    PackedCells() = default;
    explicit PackedCells(const QVector<QVariant>& values);
    PackedCells(const PackedCells& other) noexcept;
    PackedCells(PackedCells&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    PackedCells& operator=(const PackedCells& other) noexcept;
    PackedCells& operator=(PackedCells&& other) noexcept;
    ~PackedCells();

    // The current row of an SQLite statement (sqlite3_stmt), read as the
    // Qt driver reads it; floats as text when `floatAsText`.
    static PackedCells fromSqliteRow(void* statement, int count, bool floatAsText);
    // How a column of a PostgreSQL result is read: from the result's text,
    // as the Qt driver makes its value, or (Query) through the query.
    enum PgColumn : char { Query, Utf8, Timestamp, NumberText, Integer, Boolean };
    // The columns of a PostgreSQL result (PGresult) that `query` is on; the
    // columns marked in `textColumns` are texts decoded from UTF-8.
    static QVector<char> postgresColumns(void* result, const QSqlQuery& query, const QVector<char>& textColumns);
    // Row `row` of a PostgreSQL result, read as the Qt driver reads it, the
    // columns as `columns` tells; `query` (the one the result is the current
    // row of) is needed only for Query columns.
    static PackedCells fromPostgresRow(void* result, int row, const QSqlQuery* query, const QVector<char>& columns);
    QVariant value(int column) const;
    // The text of a cell in place (UTF-16, or Latin-1 for ASCII): true when the cell
    // holds text or null (a null view); false for numbers and other values.
    bool textAt(int column, QAnyStringView* text) const;
    QVector<QVariant> unpack(int count) const;
    // A value of the current row; null as an invalid value. The drivers give a
    // database NULL, and only that, as a null value.
    static QVariant loadedValue(const QSqlQuery& q, int column);

    class Builder;

private:
    struct Block;
    struct Cell;
    Cell cellAt(int column) const;
    void release() noexcept;

    Block* m_block = nullptr;
};
