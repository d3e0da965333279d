#pragma once
#include <QByteArray>
#include <QStringView>
#include <QVariant>
#include <QVector>

class QSqlQuery;

// The values of a row as the database holds them, packed into one
// block: per cell its kind and its value (numbers inline, text as UTF-16);
// values of other types are kept aside as they are.
class PackedCells {
public:
    PackedCells() = default;
    explicit PackedCells(const QVector<QVariant>& values);
    // The current row of an SQLite statement (sqlite3_stmt), read as the
    // Qt driver reads it; floats as text when `floatAsText`.
    static PackedCells fromSqliteRow(void* statement, int count, bool floatAsText);
    // Row `row` of a PostgreSQL result (PGresult) that `query` is on, read
    // as the Qt driver reads it: the columns marked in `textColumns` from
    // the result's UTF-8 text, the others through the query.
    static PackedCells fromPostgresRow(void* result, int row, const QSqlQuery& query,
                                       const QVector<char>& textColumns);
    QVariant value(int column) const;
    bool textAt(int column, QStringView* text) const;
    QVector<QVariant> unpack(int count) const;
    // A value of the current row; null as an invalid value. The drivers give a
    // database NULL, and only that, as a null value.
    static QVariant loadedValue(const QSqlQuery& q, int column);

private:
    QByteArray m_data;            // offsets (count + 1), kinds (count), payload
    QVector<QVariant> m_others;   // values of other types
};
