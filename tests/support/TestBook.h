#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

// A fresh program folder with a system database, one account book and a
// config.ini naming it, in a temporary folder. On the "postgres" engine the
// book is a new database on the throw-away test server instead. The session
// is initialised and DataModule1 connected to the book.
//
// Database tests run on every engine in TestBook::engines():
//   void tst::case_data() { TestBook::addEngineColumn(); ... }
class TestBook {
public:
    static constexpr const char* kAdminPassword = "test-admin-pw";

    explicit TestBook(const QString& engine = QStringLiteral("sqlite"), bool connect = true);
    ~TestBook();

    // "sqlite" always, "postgres" when the test server is running.
    static QStringList engines();
    // Adds a QTest column "engine" and one row per engine (use inside _data()).
    static void addEngineRows(const char* tag = nullptr);
    // The test server's address ("host:port"), or empty.
    static QString postgresServer();
    // Empty when a date-time read by the program is the driver's own value
    // (type, nullness, validity, instant, time spec, text); else both, shown.
    static QString dateTimeDifference(const QVariant& got, const QVariant& want);

    QString folder() const;  // ends with '/'
    QString engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == QLatin1String("postgres"); }
    QSqlDatabase db() const;  // the book connection (ADOConnection_Main)

    // Runs the data module's connect again (after editing config.ini).
    bool reconnect();

private:
    QString m_engine;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pgDatabase;
};

// A database name that is free on the test server and is dropped by the
// TestBook that created it.
QString makePostgresDatabase();
void dropPostgresDatabase(const QString& name);

// On the test server: runs `write` on a second session of the database of
// `db` while `db` holds an open transaction, and calls `commit` once the
// second session waits on a lock held by `db` (or after 10 s). True when it
// waited; the second session's error, if any, is put in *error.
bool commitOnceOtherSessionWaits(const QSqlDatabase& db, const std::function<void(const QSqlDatabase&)>& write,
                                 const std::function<void()>& commit, QString* error);
