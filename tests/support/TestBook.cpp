/*
 * Builds a throw-away program folder for database tests. The book file is copied from a template
 * made once per process, and the first-run setup fills in the rest. On the postgres engine the
 * code also creates a new server database and points config.ini at it. The constructor then sets
 * the program path and the session, and when asked makes a new DataModule1. The destructor undoes
 * these in reverse order and drops the server database. File-level helpers share one admin
 * connection to create and drop databases, and test two sessions that contend for a lock.
 */
#include "TestBook.h"

#include "AppError.h"
#include "AppTerminate.h"
#include "BookSchema.h"
#include "Database.h"
#include "Encode.h"
#include "FirstRunSetup.h"
#include "IniFile.h"
#include "PasswordHash.h"
#include "ProgramFolder.h"
#include "Public_data_model.h"
#include "Public_unit.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QDateTime>
#include <QUuid>
#include <QVariant>
#include <thread>

namespace {

const QString kAdminConn = QStringLiteral("test_pg_admin");

QSqlDatabase adminConnection()
{
    // Reuses the admin connection while it is open. A missing or closed one is opened afresh as
    // user postgres with an empty password.
    if (QSqlDatabase::contains(kAdminConn)) {
        QSqlDatabase db = QSqlDatabase::database(kAdminConn);
        if (db.isOpen())
            return db;
    }
    return Database::openPostgres(kAdminConn, TestBook::postgresServer(), QStringLiteral("postgres"),
                                  QStringLiteral("postgres"), QString());
}

// The hash of the test password, computed once per test program.
QString adminHash()
{
    static const QString h = PasswordHash::hash(QString::fromLatin1(TestBook::kAdminPassword));
    return h;
}

} // namespace

QString TestBook::postgresServer()
{
    return QString::fromLocal8Bit(qgetenv("KELVORA_TEST_PG"));
}

QStringList TestBook::engines()
{
    QStringList e{QStringLiteral("sqlite")};
    if (!postgresServer().isEmpty())
        e << QStringLiteral("postgres");
    return e;
}

void TestBook::addEngineRows(const char* tag)
{
    for (const QString& e : engines()) {
        // Each row is named by the engine alone, or as engine/tag: tag x on sqlite gives
        // "sqlite/x". The caller must have added the "engine" column first.
        const QByteArray name = tag ? (e + '/' + QLatin1String(tag)).toUtf8() : e.toUtf8();
        QTest::newRow(name.constData()) << e;
    }
}

QString makePostgresDatabase()
{
    // Id128 gives 32 hex digits without braces. Its first 16 after "kt_" make a 19-character
    // lower-case name that needs no quoting in SQL.
    const QString name = QStringLiteral("kt_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    Database::exec(adminConnection(), QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    return name;
}

void dropPostgresDatabase(const QString& name)
{
    if (name.isEmpty() || TestBook::postgresServer().isEmpty())
        return;
    QSqlQuery q(adminConnection());
    // WITH (FORCE) ends other sessions still connected, so the drop does not wait for them.
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
}

TestBook::TestBook(const QString& engine, bool connect)
    : m_engine(engine), m_dir(std::make_unique<QTemporaryDir>())
{
    if (!m_dir->isValid())
        qFatal("cannot create a temporary folder");
    const QString f = folder();
    // One book file, made once per test program and copied for every fixture.
    static QString templateBook;
    // The template is built once per process, in a static folder that lives until the program
    // exits. Each fixture then only copies it.
    if (templateBook.isEmpty()) {
        static QTemporaryDir templateDir;
        templateBook = templateDir.path() + QStringLiteral("/template.db");
        FirstRunSetup::createBookFile(templateBook, QString::fromLatin1(kAdminPassword));
    }
    QDir().mkpath(f + QStringLiteral("db"));
    QFile::copy(templateBook, f + QStringLiteral("db/UserAccountBook001.db"));
    FirstRunSetup::ensure(f, [] { return QString::fromLatin1(kAdminPassword); });

    // The copied SQLite book stays in place, but config.ini is switched to the server. The
    // database name and user are stored scrambled, and the password as empty bytes.
    if (isPostgres()) {
        if (postgresServer().isEmpty())
            qFatal("the PostgreSQL test server is not running (KELVORA_TEST_PG)");
        m_pgDatabase = makePostgresDatabase();
        IniFile ini(f + QStringLiteral("config.ini"));
        ini.WriteString(QStringLiteral("SYS_Setting"), QStringLiteral("DBType"), QStringLiteral("SQLSERVER"));
        ini.WriteString(QStringLiteral("SQL_SERVER"), QStringLiteral("server"), postgresServer());
        ini.WriteBytes(QStringLiteral("SQL_SERVER"), QStringLiteral("Database"), ScrambleIniValue(m_pgDatabase.toUtf8()));
        ini.WriteBytes(QStringLiteral("SQL_SERVER"), QStringLiteral("Username"), ScrambleIniValue("postgres"));
        ini.WriteBytes(QStringLiteral("SQL_SERVER"), QStringLiteral("password"), QByteArray());
        const QString conn = QStringLiteral("test_pg_book");
        {
            QSqlDatabase db = Database::openPostgres(conn, postgresServer(), m_pgDatabase,
                                                     QStringLiteral("postgres"), QString());
            BookSchema::createBook(db, adminHash());
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
    }

    ProgramFolder::setPath(f);
    AppTerminate::reset();
    InitSession();
    if (connect) {
        // A data module left by an earlier fixture is replaced. A failed connection aborts the
        // whole test program.
        delete DataModule1;
        DataModule1 = new TDataModule1();
        DataModule1->DataModuleCreate();
        if (!DataModule1->isConnected())
            qFatal("TestBook: the book could not be connected");
    }
}

TestBook::~TestBook()
{
    // Teardown runs in reverse of construction: the data module goes first, then the session and
    // the program path, and the server database is dropped last.
    delete DataModule1;
    DataModule1 = nullptr;
    FinalizeSession();
    ProgramFolder::setPath(QString());
    if (!m_pgDatabase.isEmpty())
        dropPostgresDatabase(m_pgDatabase);
}

QString TestBook::folder() const { return m_dir->path() + '/'; }

QSqlDatabase TestBook::db() const { return TDataModule1::ADOConnection_Main(); }

bool TestBook::reconnect()
{
    // Creates a data module if none exists, for example after a constructor run with connect
    // false, then connects it again from config.ini.
    if (!DataModule1)
        DataModule1 = new TDataModule1();
    DataModule1->ConnectDatabases();
    return DataModule1->isConnected();
}

QString TestBook::dateTimeDifference(const QVariant& got, const QVariant& want)
{
    const QDateTime a = got.toDateTime(), b = want.toDateTime();
    // Equal only when every aspect matches. For example, one instant given as UTC and as local
    // time passes ==, but the different time spec still reports both values.
    if (got.typeId() == want.typeId() && got.isValid() == want.isValid() && got.isNull() == want.isNull() && a == b && a.isValid() == b.isValid()
        && a.timeSpec() == b.timeSpec() && a.toString(Qt::ISODateWithMs) == b.toString(Qt::ISODateWithMs))
        return QString();
    return QStringLiteral("%1 against %2").arg(a.toString(Qt::ISODateWithMs), b.toString(Qt::ISODateWithMs));
}

bool commitOnceOtherSessionWaits(const QSqlDatabase& db, const std::function<void(const QSqlDatabase&)>& write,
                                 const std::function<void()>& commit, QString* error)
{
    // The lambda captures by reference, so join must run before returning. The thread uses its own
    // connection name and removes it once db2 is out of scope.
    std::thread other([&] {
        const QString conn = QStringLiteral("second_session");
        try {
            QSqlDatabase db2 = Database::openPostgres(conn, TestBook::postgresServer(), db.databaseName(),
                                                      QStringLiteral("postgres"), QString());
            write(db2);
            db2.close();
        } catch (const AppError& e) {
            *error = e.message();
        }
        QSqlDatabase::removeDatabase(conn);
    });
    auto waiting = [&] {
        // Counts ungranted lock requests whose blocking backends include this session's own pid,
        // that is, the second session waiting on db.
        QSqlQuery q = Database::exec(db, QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted "
                                                        "AND pg_backend_pid() = ANY(pg_blocking_pids(pid))"));
        return q.next() && q.value(0).toInt() > 0;
    };
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms for up to 10 s. The state is read once more afterwards, so a wait that
    // begins right at the timeout still counts.
    while (!waiting() && waited.elapsed() < 10000)
        QThread::msleep(20);
    const bool blocked = waiting();
    // Committing releases db's locks, so the second session can finish and the join returns.
    commit();
    other.join();
    return blocked;
}
