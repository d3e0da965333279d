#include "Database.h"

#include "AppError.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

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
    QSqlQuery q = exec(db, sql, values);
    if (q.next())
        return q.value(0);
    return QVariant();
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (!m_db.transaction())
        throw DbError(m_db.lastError().text());
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_db.commit()) {
        const QString msg = m_db.lastError().text();
        m_db.rollback();
        m_done = true;
        throw DbError(msg);
    }
    m_done = true;
}

} // namespace Database
