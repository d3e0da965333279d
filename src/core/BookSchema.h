#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// The database schema, created by our own versioned SQL (resources/sql).
// One text serves both engines; the few type names that differ are written
// as {{MACROS}} and expanded here.
namespace BookSchema {

// One upgrade step: what takes a book from the version before it to its own.
// `sql` is written like book.sql ({{MACROS}}, "--@sqlite " / "--@postgres "
// lines, statements ending with ';'); `run`, when set, runs after it.
struct UpgradeStep {
    QString sql;
    std::function<void(const QSqlDatabase&)> run;
};

// The steps in order: step i takes a version i+1 book to version i+2.
QList<UpgradeStep> upgradeSteps();

// Version of the book schema that createBook writes (table Sys_Schema_Version)
// and that the program works on: 1 plus one per upgrade step.
int currentVersion();

// The version recorded in a book. Throws DbError when it cannot be read.
int bookVersion(const QSqlDatabase& db);

// The statements of a resource script, expanded for the engine of `db`.
QStringList statements(const QString& resourcePath, const QSqlDatabase& db);
// The same for a script given as text.
QStringList statementsOfText(const QString& sql, const QSqlDatabase& db);

// Readies a book for use each time it is opened: upgradeBook, then
// fileNewCommands.
void prepareBook(const QSqlDatabase& db);

// A book of an older version gets every missing step, its views made anew
// and the current version number, all in one transaction (nothing changes
// when a step fails). A book of a newer version is refused with AppError.
// Returns whether the book was upgraded.
bool upgradeBook(const QSqlDatabase& db);

// Files the commands of the action catalog that the book does not have yet
// and grants the controlled ones among them to the administrators' group.
// Commands already filed, and their grants, stay as they are. One
// transaction; returns how many commands were filed.
int fileNewCommands(const QSqlDatabase& db);

namespace testing {
// Steps appended after the program's own (tests only); an empty list removes them.
void setExtraUpgradeSteps(const QList<UpgradeStep>& steps);
}

// The declared length of a text column (VARCHAR(n)) of a book or system
// table, in characters; -1 for a column without one (TEXT, numbers, dates) or
// unknown. Read from the schema scripts, so both engines give the same answer.
// Names in any letter case.
int maxLength(const QString& table, const QString& column);

// The declared type of a column of a book or system table, upper case and
// without blanks: "NUMERIC(18,2)", "INTEGER", "VARCHAR(20)", "DATETIME"
// (both engines); empty when unknown. Names in any letter case.
QString declaredType(const QString& table, const QString& column);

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
