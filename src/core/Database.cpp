#include "Database.h"

#include "AppError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <exception>
#include <vector>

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
        const QString msg = db.lastError().text();
        throw DbError(msg.trimmed().isEmpty() ? QStringLiteral("无法连接数据库。") : msg);
    }
}

void sqlitePragmas(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
}

// Qt sends date-times as UTC and the book stores them without a zone, so the
// session must convert in the program's own zone: then every date-time comes
// back as it was written, whatever zone the server runs in.
void useLocalTimeZone(QSqlDatabase& db)
{
    QSqlQuery q(db);
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty() && q.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"))) {
        q.addBindValue(zone);
        if (q.exec())
            return;
    }
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const QString hhmm = QStringLiteral("%1%2:%3")
                             .arg(offset < 0 ? '-' : '+')
                             .arg(qAbs(offset) / 3600, 2, 10, QChar('0'))
                             .arg(qAbs(offset) % 3600 / 60, 2, 10, QChar('0'));
    q.exec(QStringLiteral("SET TIME ZONE INTERVAL '") + hhmm + QStringLiteral("' HOUR TO MINUTE"));
}

} // namespace

namespace Database {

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
    sqlitePragmas(db);
    return db;
}

QSqlDatabase createSqlite(const QString& name, const QString& filePath)
{
    QFileInfo fi(filePath);
    if (fi.exists())
        throw DbError(QStringLiteral("数据库文件“%1”已经存在。").arg(fi.absoluteFilePath()));
    QSqlDatabase db = fresh(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(fi.absoluteFilePath());
    db.setConnectOptions(QString());
    openOrThrow(db);
    sqlitePragmas(db);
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
    useLocalTimeZone(db);
    return db;
}

bool isPostgres(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

void fail(const QSqlQuery& q)
{
    QString msg = q.lastError().text().trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("数据库操作失败。");
    throw DbError(msg);
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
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
    const int depth = depthOf(m_db.connectionName());
    if (depth > 0) {
        m_savepoint = QStringLiteral("kv_sp%1").arg(depth);
        run(m_db, QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else if (isPostgres(m_db)) {
        if (!m_db.transaction())
            throw DbError(m_db.lastError().text());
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
        throw DbError(msg);
    }
    end(true);
}

} // namespace Database
