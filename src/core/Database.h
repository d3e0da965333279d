#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <deque>
#include <functional>
#include <initializer_list>

// Small helpers around Qt SQL shared by the whole program.
namespace Database {

// Opens (or reopens) the connection `name` on an existing SQLite file. A
// missing file is an error: nothing is created.
QSqlDatabase openSqlite(const QString& name, const QString& filePath);
// Creates a new SQLite file (refused when it exists) and opens it as `name`.
QSqlDatabase createSqlite(const QString& name, const QString& filePath);

// Deletes an SQLite file and the files SQLite keeps beside it (its rollback
// journal, write-ahead log and shared-memory index). Call it closed.
void removeSqliteFile(const QString& filePath);

// Why an open SQLite file cannot be used as a database: the engine's own
// report (PRAGMA quick_check), else a missing header or a file shorter than
// its header says. Empty when the file is sound.
QString sqliteDamage(const QSqlDatabase& db, const QString& filePath);

// "host" or "host:port".
QSqlDatabase openPostgres(const QString& name, const QString& server, const QString& database,
                          const QString& user, const QString& password);

bool isPostgres(const QSqlDatabase& db);

// Prepares `sql`, binds `values` by position and runs it; throws DbError with
// the engine's message on failure.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values = {});
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
// First column of the first row, or an invalid QVariant when there is none.
QVariant scalar(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values = {});
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values);

// Rows that one multi-row INSERT carries when each row binds `columns`
// values: the statement stays well below the engine's limit on bound values
// (PostgreSQL 65,535; SQLite 999 in its oldest builds) and quick to plan.
int rowsPerInsert(const QSqlDatabase& db, int columns);
// " VALUES (?,..),(?,..)": `rows` groups of `columns` placeholders.
QString valuesPlaceholders(int columns, int rows);
// `sql` with each "?" mark outside quotes and comments replaced by
// `text(index)`, in order; `marks` is told how many there were.
QString replaceMarks(const QString& sql, const std::function<QString(int index)>& text, int* marks = nullptr);
// `sql` with its "?" placeholders named in order (placeholderName(0), ...);
// a statement that binds many values by name binds them quicker.
QString namedPlaceholders(const QString& sql);
// The name of the placeholder at `index` in namedPlaceholders' text.
const QString& placeholderName(int index);
// Inserts `rows` (each the same number of values, in the order of the column
// list of `insertInto`, "INSERT INTO t (a, b)") with multi-row statements, in
// order, all values bound. The statements stay in `keep`: inside a
// Transaction, declare it before the Transaction (see runKept). Throws DbError.
void insertRows(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& insertInto,
                const QList<QVariantList>& rows);

// The message the user sees for an engine's error: "数据库操作失败：" and
// the engine's own text after it; a lost server connection and a book that
// other programs held too long are said in their own words.
QString errorMessage(const QString& engineText);

// The message for a lost server connection: "与数据库服务器的连接已断开" and
// the engine's own text after it.
QString lostMessage(const QString& engineText);

// Throws DbError with the query's message (the lost-connection message when
// the server connection broke).
[[noreturn]] void fail(const QSqlQuery& q);

// Sets up a server connection's session as every book connection has it (the
// program's time zone, no statement compiling); done again on a reopen.
void setUpSession(QSqlDatabase& db);
// Opens `reader`, a clone of a book connection, to read beside it: SQLite
// waits for a writer's lock, PostgreSQL has the book session's settings.
bool openReader(QSqlDatabase& reader);
// What a connection reaches (driver, database, host, port, user): a kept
// reading connection serves a book connection only while the two agree.
QStringList targetOf(const QSqlDatabase& db);

// Whether `db` is a server connection that broke (the server stopped, the
// network went) and has not been opened again.
bool connectionLost(const QSqlDatabase& db);
// Opens a lost server connection again, with the session's settings; does
// nothing for a sound connection or inside an open transaction. Throws
// DbError with the lost-connection message while the server is away.
void reopenIfLost(QSqlDatabase db);
// reopenIfLost for every connection that broke; one still away stays as it is.
void reopenLostConnections();

// Called once when a write on an SQLite book has waited half a second for
// another program (the screen layer shows the wait box).
using BusyNotice = void (*)();
void setBusyNotice(BusyNotice notice);

// A transaction that rolls back unless committed. SQLite takes the write lock
// at the start (BEGIN IMMEDIATE). A Transaction opened while another is open
// on the same connection is a savepoint of it: its commit releases the
// savepoint, its rollback undoes only its own work.
class Transaction {
public:
    // Runs `fn` once the outermost transaction open on `db`'s connection has
    // committed; dropped when it, or the savepoint open now, rolls back. With
    // no transaction open, runs at once.
    static void onCommit(const QSqlDatabase& db, std::function<void()> fn);

    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    QSqlDatabase m_db;
    QString m_savepoint;
    qsizetype m_pendingMark = 0;  // callbacks queued before this one began
    bool m_done = false;
    void end(bool committed);
};

} // namespace Database
