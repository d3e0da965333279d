#include "AppError.h"
#include "Database.h"
#include "FirstRunSetup.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace {
std::atomic<int> g_notices{0};

// Another program on the same book, on a thread of its own: it opens `begin`
// ("BEGIN IMMEDIATE" to write, "BEGIN" and a read to hold a snapshot), says
// so through `holding`, keeps it for `holdMs` and ends it (`holding` false
// again).
std::thread otherProgram(const QString& file, const QString& begin, int holdMs, std::atomic<bool>& holding)
{
    return std::thread([=, &holding] {
        const QString name = QStringLiteral("other_program");
        {
            QSqlDatabase db = Database::openSqlite(name, file);
            QSqlQuery q(db);
            q.exec(begin);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM unit"));
            q.next();
            holding = true;
            QThread::msleep(holdMs);
            holding = false;
            q.finish();
            q.exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
}

void waitFor(const std::atomic<bool>& flag)
{
    while (!flag)
        QThread::msleep(1);
}


} // namespace

// Several programs on one SQLite book.
class tst_SharedBook : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    QSqlDatabase m_db;

private slots:
    void initTestCase()
    {
        m_file = m_dir.filePath("book.db");
        FirstRunSetup::createBookFile(m_file, "pw");
        m_db = Database::openSqlite("main_program", m_file);
        Database::setBusyNotice([] { ++g_notices; });
    }
    void cleanupTestCase()
    {
        Database::setBusyNotice(nullptr);
        m_db.close();
    }

    void bookRunsWithAWriteAheadLog()
    {
        QCOMPARE(Database::scalar(m_db, "PRAGMA journal_mode").toString(), QString("wal"));
        QCOMPARE(Database::scalar(m_db, "PRAGMA synchronous").toInt(), 2);  // FULL
    }

    // A program that reads (an open list) never holds up a save.
    void aReaderDoesNotHoldUpAWrite()
    {
        std::atomic<bool> holding{false};
        std::thread other = otherProgram(m_file, "BEGIN", 3000, holding);
        waitFor(holding);
        Database::exec(m_db, "insert into unit (unit_code, Unit_name) values ('UN001', '箱')");
        const bool readerStillOpen = holding;
        other.join();
        QVERIFY(readerStillOpen);
        QCOMPARE(Database::scalar(m_db, "select Unit_name from unit where unit_code = 'UN001'").toString(),
                 QString("箱"));
    }

    // A single statement and a transaction wait for another program's write
    // instead of failing; after half a second the wait is shown once.
    void writesWaitForAnotherWriter_data()
    {
        QTest::addColumn<bool>("transaction");
        QTest::newRow("single statement") << false;
        QTest::newRow("transaction") << true;
    }
    void writesWaitForAnotherWriter()
    {
        QFETCH(bool, transaction);
        g_notices = 0;
        std::atomic<bool> holding{false};
        std::thread other = otherProgram(m_file, "BEGIN IMMEDIATE", 900, holding);
        waitFor(holding);
        QString error;
        try {
            if (transaction) {
                Database::Transaction t(m_db);
                Database::exec(m_db, "update unit set Unit_name = '盒' where unit_code = 'UN001'");
                t.commit();
            } else {
                Database::exec(m_db, "update unit set Unit_name = '盒' where unit_code = 'UN001'");
            }
        } catch (const AppError& e) {
            error = e.message();
        }
        other.join();
        QCOMPARE(error, QString());
        QCOMPARE(int(g_notices), 1);
        QCOMPARE(Database::scalar(m_db, "select Unit_name from unit where unit_code = 'UN001'").toString(),
                 QString("盒"));
        Database::exec(m_db, "update unit set Unit_name = '箱'");
    }
};

QTEST_MAIN(tst_SharedBook)
#include "tst_sharedbook.moc"
