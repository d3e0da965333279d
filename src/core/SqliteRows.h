#pragma once
#include <QChar>
#include <QtGlobal>

class QSqlQuery;
struct sqlite3_stmt;

// Reading rows straight from the SQLite statement behind a Qt query. Needs
// the program and Qt's driver to use the same SQLite library.
namespace SqliteRows {

// The statement of an SQLite query, or null (another engine, no result).
sqlite3_stmt* statement(const QSqlQuery& q);

// Decodes `bytes` of well-formed UTF-8 into `out` (room for `bytes` units)
// and returns the UTF-16 units written; -1 when the text is not well-formed.
// A leading byte-order mark is kept, as SQLite's own conversion keeps it.
qsizetype fromUtf8(const char* text, int bytes, QChar* out);

} // namespace SqliteRows
