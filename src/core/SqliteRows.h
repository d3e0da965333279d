#pragma once
#include <QChar>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

class QSqlDatabase;
class QSqlDriver;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

// Reading rows straight from the SQLite statement behind a Qt query. Needs
// the program and Qt's driver to use the same SQLite library.
namespace SqliteRows {

// The statement of an SQLite query, or null (another engine, no result).
sqlite3_stmt* statement(const QSqlQuery& q);

// How Qt's SQLite driver delivers a cell at high precision, asked once by
// reading one of each: floats as numbers or as text, nulls with their type,
// whole numbers as 64-bit. `known` is false when it cannot be told.
struct Delivery {
    bool known = false;
    bool floatAsText = false;
    int nullType = QMetaType::UnknownType;
};
Delivery delivery(const QSqlDriver* driver);

// Decodes `bytes` of well-formed UTF-8 into `out` (room for `bytes` units)
// and returns the UTF-16 units written; -1 when the text is not well-formed.
// A leading byte-order mark is kept, as SQLite's own conversion keeps it.
qsizetype fromUtf8(const char* text, int bytes, QChar* out);

// The open SQLite connection behind `db`, or null: another engine, no
// connection, or a driver built on another SQLite library than the program's
// (told once, by the version the driver's engine reports).
sqlite3* connection(const QSqlDatabase& db);

// A statement prepared on a connection's own handle, finalized when it goes.
// Errors throw DbError with the text Qt's driver would give for them.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    // Steps once: true for a row, false when done.
    bool next();
    // Runs a statement that gives no rows, then resets it (bindings stay).
    void run();
    // Throws the error of the last step (and resets the statement).
    [[noreturn]] void fail();

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace SqliteRows
