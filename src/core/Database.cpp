#include "Database.h"

#include "AppError.h"
#include "PostgresRows.h"
#include "SqliteRows.h"
#include "SqlDialect.h"
#include "StreamedQuery.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

QSqlDatabase fresh(const QString& driver, const QString& name)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase old = QSqlDatabase::database(name, false);
        old.close();
        if (old.driverName() == driver)
            return old;
        old = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    return QSqlDatabase::addDatabase(driver, name);
}

void openOrThrow(QSqlDatabase& db)
{
    if (!db.open()) {
        const QString msg = db.lastError().text().trimmed();
        throw DbError(msg.isEmpty() ? QStringLiteral("无法连接数据库。") : QStringLiteral("无法连接数据库：") + msg);
    }
}

Database::BusyNotice g_busyNotice = nullptr;

// Waits for another program's write on the same book: short sleeps, so that
// the lock is taken soon after it is free; after half a second the user is
// told through the notice (the wait box). Gives up after a minute.
int busyWait(void*, int count)
{
    thread_local QElapsedTimer waited;
    thread_local bool noticed = false;
    if (count == 0) {
        waited.start();
        noticed = false;
    }
    if (waited.elapsed() > 60000)
        return 0;
    if (!noticed && waited.elapsed() >= 500) {
        noticed = true;
        if (g_busyNotice)
            g_busyNotice();
    }
    QThread::usleep(count < 20 ? 500 : 2000);
    return 1;
}

// `log`: switch the book to the write-ahead log (never on an empty file,
// which the switch would turn into a database).
void sqlitePragmas(QSqlDatabase& db, bool log)
{
    QSqlQuery q(db);
    if (sqlite3* handle = SqliteRows::connection(db))
        sqlite3_busy_handler(handle, busyWait, nullptr);
    else
        q.exec(QStringLiteral("PRAGMA busy_timeout=60000"));
    // Several programs on one book: readers never block the writer, and a
    // commit is on disk before it is reported.
    if (log)
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
}

// Qt sends date-times as UTC and the book stores them without a zone, so the
// session must convert in the program's own zone: then every date-time comes
// back as it was written, whatever zone the server runs in.
void useLocalTimeZone(QSqlDatabase& db)
{
    QSqlQuery q(db);
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty() && execStreamed(q, QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {zone}))
        return;
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const QString hhmm = QStringLiteral("%1%2:%3")
                             .arg(offset < 0 ? '-' : '+')
                             .arg(qAbs(offset) / 3600, 2, 10, QChar('0'))
                             .arg(qAbs(offset) % 3600 / 60, 2, 10, QChar('0'));
    q.exec(QStringLiteral("SET TIME ZONE INTERVAL '") + hhmm + QStringLiteral("' HOUR TO MINUTE"));
}

QMutex g_lostMutex;
QSet<QString> g_lost;  // server connections that broke and are not open again yet
QSet<QString> g_server;  // connections opened on a server

void noteServer(const QString& connection)
{
    QMutexLocker lock(&g_lostMutex);
    g_server.insert(connection);
}

void markLost(const QString& connection)
{
    QMutexLocker lock(&g_lostMutex);
    g_lost.insert(connection);
}

void forgetLost(const QString& connection)
{
    QMutexLocker lock(&g_lostMutex);
    g_lost.remove(connection);
}

bool markedLost(const QString& connection)
{
    QMutexLocker lock(&g_lostMutex);
    return g_lost.contains(connection);
}

// Whether the server connection behind `driver` is broken (libpq's own state).
bool brokenServerConnection(const QSqlDriver* driver)
{
    PGconn* conn = PostgresRows::connectionOf(driver);
    return conn && PQstatus(conn) != CONNECTION_OK;
}

// What libpq and the server say when the connection is gone or cannot be made.
bool saysConnectionLost(const QString& text)
{
    static const char* const kTexts[] = {
        "server closed the connection unexpectedly", "no connection to the server",
        "terminating connection due to administrator command", "could not connect to server",
        "could not receive data from server", "could not send data to server", "connection refused",
        "the database system is shutting down", "the database system is starting up",
        "ssl syscall error", "connection to server", "lost synchronization with server"};
    for (const char* t : kTexts) {
        if (text.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

namespace Database {

void setUpSession(QSqlDatabase& db)
{
    useLocalTimeZone(db);
    // Compiling a statement costs more than the office's statements take to
    // run; servers without the setting ignore it.
    QSqlQuery(db).exec(QStringLiteral("SET jit = off"));
}

bool openReader(QSqlDatabase& reader)
{
    if (!reader.open())
        return false;
    if (isPostgres(reader)) {
        setUpSession(reader);
        return true;
    }
    return QSqlQuery(reader).exec(QStringLiteral("PRAGMA busy_timeout=10000"));
}

QStringList targetOf(const QSqlDatabase& db)
{
    return {db.driverName(), db.databaseName(), db.hostName(), QString::number(db.port()), db.userName()};
}

QSqlDatabase openSqlite(const QString& name, const QString& filePath)
{
    QFileInfo fi(filePath);
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("找不到数据库文件“%1”。").arg(QFileInfo(filePath).absoluteFilePath()));
    QSqlDatabase db = fresh(QStringLiteral("QSQLITE"), name);
    // mode=rw: the engine must not create a file that has vanished meanwhile.
    db.setDatabaseName(QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded)
                       + QStringLiteral("?mode=rw"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    openOrThrow(db);
    sqlitePragmas(db, fi.size() > 0);
    return db;
}

void removeSqliteFile(const QString& filePath)
{
    QFile::remove(filePath);
    for (const char* side : {"-journal", "-wal", "-shm"})
        QFile::remove(filePath + QLatin1String(side));
}

QSqlDatabase createSqlite(const QString& name, const QString& filePath)
{
    QFileInfo fi(filePath);
    if (fi.exists())
        throw DbError(QStringLiteral("数据库文件“%1”已经存在。").arg(fi.absoluteFilePath()));
    // Readable by its owner only; SQLite gives its journals the same rights.
    const int fd = ::open(QFile::encodeName(fi.absoluteFilePath()).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("不能创建数据库文件“%1”：%2")
                          .arg(fi.absoluteFilePath(), QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    QSqlDatabase db = fresh(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(fi.absoluteFilePath());
    db.setConnectOptions(QString());
    try {
        openOrThrow(db);
    } catch (...) {
        removeSqliteFile(fi.absoluteFilePath());
        throw;
    }
    sqlitePragmas(db, true);
    return db;
}

QSqlDatabase openPostgres(const QString& name, const QString& server, const QString& database,
                          const QString& user, const QString& password)
{
    QSqlDatabase db = fresh(QStringLiteral("QPSQL"), name);
    QString host = server.trimmed();
    int port = -1;
    const int colon = host.lastIndexOf(':');
    if (colon > 0 && !host.contains(']')) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            port = p;
            host = host.left(colon);
        }
    }
    db.setHostName(host);
    if (port > 0)
        db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    openOrThrow(db);
    setUpSession(db);
    forgetLost(db.connectionName());
    noteServer(db.connectionName());
    return db;
}

namespace {

// What the engine's page check says; empty when it finds nothing.
QString quickCheck(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        return q.lastError().text().trimmed();
    QStringList problems;
    while (q.next()) {
        const QString line = q.value(0).toString();
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (q.lastError().isValid())
        problems << q.lastError().text().trimmed();
    return problems.join(QLatin1Char('\n'));
}

// The file's own header against its length; empty when they agree.
QString headerDamage(const QString& filePath)
{
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    const qint64 size = f.size();
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("文件长度 %1 字节，没有 SQLite 数据库的文件头").arg(size);
    auto be = [&](int at, int n) {
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | quint8(head[at + i]);
        return v;
    };
    quint64 pageSize = be(16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint64 pages = be(28, 4);
    // The page count is valid when the change counter matches its stamp.
    if (pages > 0 && be(24, 4) == be(92, 4) && quint64(size) < pages * pageSize)
        return QStringLiteral("文件长度 %1 字节，短于文件头所记的 %2 页 × %3 字节").arg(size).arg(pages).arg(pageSize);
    return QString();
}

} // namespace

QString sqliteDamage(const QSqlDatabase& db, const QString& filePath)
{
    // A book of many years is opened three times per login: the whole-file
    // page check runs only once the header, the length or the schema read
    // has shown a fault, to put the engine's own words first.
    QString found = headerDamage(filePath);
    if (found.isEmpty()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && q.next())
            return QString();
        found = q.lastError().text().trimmed();
    }
    const QString engine = quickCheck(db);
    if (engine.isEmpty() || found.contains(engine))
        return found;
    return engine + QLatin1Char('\n') + found;
}

bool isPostgres(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

namespace {
int depthOf(const QString& connection);
}

void setBusyNotice(BusyNotice notice)
{
    g_busyNotice = notice;
}

QString errorMessage(const QString& engineText)
{
    const QString text = engineText.trimmed();
    if (saysConnectionLost(text))
        return lostMessage(text);
    if (text.contains(QLatin1String("database is locked")) || text.contains(QLatin1String("database table is locked")))
        return QStringLiteral("其他程序长时间占用帐册，操作没有完成，请稍后再试。");
    if (text.isEmpty())
        return QStringLiteral("数据库操作失败。");
    return QStringLiteral("数据库操作失败：") + text;
}

QString lostMessage(const QString& engineText)
{
    const QString text = engineText.trimmed();
    const QString said = QStringLiteral("与数据库服务器的连接已断开，请检查服务器和网络后再试");
    return text.isEmpty() ? said + QStringLiteral("。") : said + QStringLiteral("：") + text;
}

bool connectionLost(const QSqlDatabase& db)
{
    // (Qt's driver counts a broken connection as closed.)
    return isPostgres(db) && (markedLost(db.connectionName()) || brokenServerConnection(db.driver()));
}

void reopenIfLost(QSqlDatabase db)
{
    if (!connectionLost(db) || depthOf(db.connectionName()) > 0)
        return;
    markLost(db.connectionName());
    db.close();
    if (!db.open())
        throw DbError(lostMessage(db.lastError().text()));
    setUpSession(db);
    forgetLost(db.connectionName());
}

void reopenLostConnections()
{
    QSet<QString> names;
    {
        QMutexLocker lock(&g_lostMutex);
        names = g_server;
    }
    for (const QString& name : std::as_const(names)) {
        if (!QSqlDatabase::contains(name))
            continue;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid() || !connectionLost(db))
            continue;
        try {
            reopenIfLost(db);
        } catch (const DbError&) {
            // still away: the action's own statements say so
        }
    }
}

void fail(const QSqlQuery& q)
{
    const QString text = q.lastError().text();
    if (brokenServerConnection(q.driver()))
        throw DbError(lostMessage(text));
    throw DbError(errorMessage(text));
}

namespace {
// Whether a transaction that Qt or SQL began is open on an SQLite connection.
bool insideTransaction(const QSqlDatabase& db)
{
    sqlite3* handle = SqliteRows::connection(db);
    return !handle || !sqlite3_get_autocommit(handle);
}

// A statement that writes, as its first word says.
bool writes(const QString& sql)
{
    static const QLatin1String kWords[] = {QLatin1String("insert"), QLatin1String("update"),
                                           QLatin1String("delete"), QLatin1String("replace")};
    const QString head = sql.trimmed().left(8);
    for (const QLatin1String& w : kWords) {
        if (head.startsWith(w, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    reopenIfLost(db);
    // A single write on a shared SQLite book takes the write lock first, as
    // every transaction does (a statement giving rows is left to its caller's
    // transaction: its rows are read after the commit would have to run).
    if (!isPostgres(db) && depthOf(db.connectionName()) == 0 && writes(sql)
        && !sql.contains(QLatin1String("returning"), Qt::CaseInsensitive) && !insideTransaction(db)) {
        Transaction t(db);
        QSqlQuery q = exec(db, sql, values);
        t.commit();
        return q;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        // Statements without values run unprepared (PostgreSQL cannot prepare DDL).
        if (!q.exec(sql))
            fail(q);
        return q;
    }
    if (!q.prepare(sql))
        fail(q);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        fail(q);
    return q;
}

int rowsPerInsert(const QSqlDatabase& db, int columns)
{
    // Both engines work longer per row on long statements (PostgreSQL plans
    // every run with its values, SQLite compiles each row): a few dozen rows
    // a statement are quicker than hundreds.
    const int budget = isPostgres(db) ? 400 : 160;
    return std::max(1, budget / std::max(1, columns));
}

QString valuesPlaceholders(int columns, int rows)
{
    QString row = QStringLiteral("(");
    for (int c = 0; c < columns; ++c)
        row += c ? QStringLiteral(",?") : QStringLiteral("?");
    row += QLatin1Char(')');
    QString sql = QStringLiteral(" VALUES ");
    sql.reserve(sql.size() + rows * (row.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += QLatin1Char(',');
        sql += row;
    }
    return sql;
}

const QString& placeholderName(int index)
{
    // Made once and kept: saves bind thousands of values by these names.
    thread_local QStringList names;
    while (names.size() <= index)
        names << QStringLiteral(":v%1").arg(names.size());
    return names[index];
}

QString replaceMarks(const QString& sql, const std::function<QString(int index)>& text, int* marks)
{
    QString out;
    out.reserve(sql.size() + 64);
    int next = 0;
    const qsizetype n = sql.size();
    auto copyTo = [&](qsizetype& i, qsizetype stop) {
        out += QStringView(sql).mid(i, stop - i);
        i = stop - 1;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A quoted text or name, with its doubled quotes, goes over whole.
            qsizetype end = i + 1;
            while (end < n && !(sql.at(end) == c && !(end + 1 < n && sql.at(end + 1) == c)))
                end += sql.at(end) == c ? 2 : 1;
            copyTo(i, qMin(end + 1, n));
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            copyTo(i, end < 0 ? n : end);
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            copyTo(i, end < 0 ? n : end + 2);
        } else if (c == u'?') {
            out += text(next++);
        } else {
            out += c;
        }
    }
    if (marks)
        *marks = next;
    return out;
}

QString namedPlaceholders(const QString& sql)
{
    return replaceMarks(sql, placeholderName);
}

void insertRows(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& insertInto,
                const QList<QVariantList>& rows)
{
    if (rows.isEmpty())
        return;
    const int columns = int(rows.first().size());
    for (const QVariantList& row : rows)
        if (row.size() != columns)
            throw AppError(QStringLiteral("插入的各行字段数不一致。"));
    if (!isPostgres(db)) {
        // One short statement whose rows are one bound JSON text: SQLite
        // compiles a long multi-row statement for longer than it inserts.
        const QString json = SqlDialect::jsonRows(
            rows.size(), columns, [&](qsizetype r, int c) -> const QVariant& { return rows[r][c]; });
        if (!json.isEmpty()) {
            QString sql = insertInto + QStringLiteral(" SELECT ");
            for (int c = 0; c < columns; ++c)
                sql += (c ? QStringLiteral(",value->>") : QStringLiteral("value->>")) + QString::number(c);
            QSqlQuery& q = keep.emplace_back(db);
            q.setForwardOnly(true);
            if (!q.prepare(sql + QStringLiteral(" FROM json_each(?)")))
                fail(q);
            q.addBindValue(json);
            if (!q.exec())
                fail(q);
            q.finish();
            return;
        }
    }
    const int chunk = rowsPerInsert(db, columns);
    if (isPostgres(db) && rows.size() <= chunk) {
        // Run once: unprepared, its values written in by the driver.
        QVariantList values;
        values.reserve(rows.size() * columns);
        for (const QVariantList& row : rows)
            values += row;
        QSqlQuery& q = keep.emplace_back(db);
        q.setForwardOnly(true);
        if (!execStreamed(q, insertInto + valuesPlaceholders(columns, int(rows.size())), values))
            fail(q);
        q.finish();
        return;
    }
    QSqlQuery* full = nullptr;  // prepared once for the full chunks
    for (qsizetype at = 0; at < rows.size(); at += chunk) {
        const int n = int(std::min<qsizetype>(chunk, rows.size() - at));
        QSqlQuery* q = n == chunk ? full : nullptr;
        if (!q) {
            keep.emplace_back(db);
            q = &keep.back();
            q->setForwardOnly(true);
            // Named placeholders: Qt binds a value by position through a name
            // it formats for every value, which costs more than the insert.
            if (!q->prepare(namedPlaceholders(insertInto + valuesPlaceholders(columns, n))))
                fail(*q);
            if (n == chunk)
                full = q;
        }
        int i = 0;
        for (qsizetype r = at; r < at + n; ++r) {
            const QVariantList& row = rows[r];
            for (const QVariant& v : row)
                q->bindValue(placeholderName(i++), v);
        }
        if (!q->exec())
            fail(*q);
        q->finish();
    }
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values)
{
    return exec(db, sql, QVariantList(values));
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values)
{
    return scalar(db, sql, QVariantList(values));
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = exec(db, sql, values);
    if (q.next())
        return q.value(0);
    return QVariant();
}

namespace {

// Open transactions per connection name: an inner Transaction becomes a
// savepoint of the outer one. Callbacks wait for the outermost commit.
struct Open {
    int depth = 0;
    std::vector<std::function<void()>> onCommit;
};
QMutex g_openMutex;
QHash<QString, Open> g_open;

int depthOf(const QString& connection)
{
    QMutexLocker lock(&g_openMutex);
    return g_open.value(connection).depth;
}

qsizetype pendingOf(const QString& connection)
{
    QMutexLocker lock(&g_openMutex);
    const auto it = g_open.constFind(connection);
    return it == g_open.cend() ? 0 : qsizetype(it->onCommit.size());
}

void addDepth(const QString& connection, int delta)
{
    QMutexLocker lock(&g_openMutex);
    g_open[connection].depth += delta;
}

// Leaves one level; returns the callbacks to run (outermost commit only).
// A rollback drops what was queued since `mark`.
std::vector<std::function<void()>> leave(const QString& connection, bool committed, qsizetype mark)
{
    QMutexLocker lock(&g_openMutex);
    Open& o = g_open[connection];
    std::vector<std::function<void()>> run;
    if (--o.depth <= 0) {
        if (committed)
            run.swap(o.onCommit);
        g_open.remove(connection);
    } else if (!committed && mark < qsizetype(o.onCommit.size())) {
        o.onCommit.erase(o.onCommit.begin() + mark, o.onCommit.end());
    }
    return run;
}

void run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q);
}

} // namespace

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    reopenIfLost(m_db);
    const int depth = depthOf(m_db.connectionName());
    if (depth > 0) {
        m_savepoint = QStringLiteral("kv_sp%1").arg(depth);
        run(m_db, QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else if (isPostgres(m_db)) {
        if (!m_db.transaction())
            throw DbError(errorMessage(m_db.lastError().text()));
    } else {
        // Take the write lock at once: a deferred transaction that reads and
        // then writes fails when another connection wrote in between.
        run(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    }
    m_pendingMark = pendingOf(m_db.connectionName());
    addDepth(m_db.connectionName(), 1);
}

Transaction::~Transaction()
{
    if (!m_done) {
        if (!m_savepoint.isEmpty()) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        } else {
            m_db.rollback();
        }
        end(false);
    }
}

void Transaction::onCommit(const QSqlDatabase& db, std::function<void()> fn)
{
    {
        QMutexLocker lock(&g_openMutex);
        const auto it = g_open.find(db.connectionName());
        if (it != g_open.end() && it->depth > 0) {
            it->onCommit.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

void Transaction::end(bool committed)
{
    m_done = true;
    const auto run = leave(m_db.connectionName(), committed, m_pendingMark);
    // Every callback runs even when one throws; the first error goes on.
    std::exception_ptr first;
    for (const auto& fn : run) {
        try {
            fn();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (!m_savepoint.isEmpty()) {
        run(m_db, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } else if (!m_db.commit()) {
        const QString msg = m_db.lastError().text();
        m_db.rollback();
        end(false);
        throw DbError(errorMessage(msg));
    }
    end(true);
}

} // namespace Database
