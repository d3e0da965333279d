#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database schema, created by our own versioned SQL (resources/sql).
// One text serves both engines; the few type names that differ are written
// as {{MACROS}} and expanded here.
namespace BookSchema {

// Version of the book schema that createBook writes (table Sys_Schema_Version).
int currentVersion();

// The statements of a resource script, expanded for the engine of `db`.
QStringList statements(const QString& resourcePath, const QSqlDatabase& db);

// The declared length of a text column (VARCHAR(n)) of a book or system
// table, in characters; -1 for a column without one (TEXT, numbers, dates) or
// unknown. Read from the schema scripts, so both engines give the same answer.
// Names in any letter case.
int maxLength(const QString& table, const QString& column);

// The system database: the AccountBook table.
void createSystemDatabase(const QSqlDatabase& db);

// A new, empty account book: every table, view and seed row, and the
// commands of every screen in the rights table; the built-in super user gets
// `adminPasswordHash` (an Argon2id hash). One transaction.
void createBook(const QSqlDatabase& db, const QString& adminPasswordHash);

// The name of the built-in super user and of the administrators' group.
inline constexpr const char16_t* kSuperUser = u"总控账户";
inline constexpr const char16_t* kAdminGroup = u"管理员组";

} // namespace BookSchema
