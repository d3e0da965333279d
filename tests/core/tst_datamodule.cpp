/*
 * Tests the data module and first-run setup against book folders made by TestBook or in a
 * temporary directory. connectsOnEachEngine opens a book per engine row and checks both
 * connections, the shared tables and a reconnect. failedConnectionEndsWithItsMessage breaks one
 * setting or file, builds the global DataModule1, and expects one Ok-only message box, a terminate
 * request and no new files. setupCreatesOnlyWhatIsMissing runs FirstRunSetup::ensure repeatedly to
 * show that it creates only absent files, asks for the password once and stores a hash.
 */
#include "AppError.h"
#include "AppTerminate.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "FirstRunSetup.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTest>

class tst_DataModule : public QObject {
    Q_OBJECT

    static QStringList filesUnder(const QString& folder)
    {
        QStringList out;
        QDir d(folder);
        // Top-level files and folders are listed by name, db itself included, and then files
        // inside db with a db/ prefix.
        for (const QString& f : d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            out << f;
        // (an open book's write-ahead log and index are not files of the book)
        for (const QString& f : QDir(folder + "db").entryList(QDir::Files)) {
            // Skipping these lets a snapshot of an open book equal one of the same book while
            // closed.
            if (!f.endsWith("-wal") && !f.endsWith("-shm"))
                out << "db/" + f;
        }
        // Sorting makes two snapshots compare equal regardless of directory listing order.
        out.sort();
        return out;
    }

private slots:
    void connectsOnEachEngine_data()
    {
        QTest::addColumn<QString>("engine");
        // Rows come from TestBook, one per engine.
        TestBook::addEngineRows();
    }
    void connectsOnEachEngine()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QVERIFY(DataModule1->isConnected());
        QVERIFY(TDataModule1::ADOConnection_system().isOpen());
        // Only postgres rows expect the QPSQL driver; every other row expects SQLite, and IsAccess
        // is true only for sqlite.
        QCOMPARE(TDataModule1::ADOConnection_Main().driverName(),
                 engine == "postgres" ? QString("QPSQL") : QString("QSQLITE"));
        QCOMPARE(SoftwareInfo->IsAccess, engine == "sqlite");
        // The book list stays in the system database on both engines.
        QCOMPARE(Database::scalar(TDataModule1::ADOConnection_system(),
                                  "select count(*) from accountbook where type=0").toInt(), 1);
        // The super user is in the book; names reach tables in any letter case.
        QCOMPARE(Database::scalar(book.db(), "SELECT User_Group FROM SYS_USER WHERE type=1").toString(),
                 QStringLiteral("管理员组"));
        QCOMPARE(DataModule1->ADOTable_Sys_user()->rowCount(), 2);
        QVERIFY(DataModule1->ADOTable_Unit()->isSelected());
        // Reconnecting replaces both connections and reopens the shared tables.
        QVERIFY(book.reconnect());
        // After reconnect the shared user table is read again and still holds its two rows.
        QCOMPARE(DataModule1->ADOTable_Sys_user()->rowCount(), 2);
        QVERIFY(!AppTerminate::requested());
    }

    void failedConnectionEndsWithItsMessage_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing system database") << "rm:db/System.db" << "db/System.db";
        QTest::newRow("missing book") << "rm:db/UserAccountBook001.db" << "db/UserAccountBook001.db";
        QTest::newRow("empty path") << "path:" << "没有指定数据库文件的路径。";
        QTest::newRow("absolute path") << "path:/etc/passwd" << "不是程序目录下的相对路径";
        QTest::newRow("climbs out") << "path:db/../../x.db" << "不能指向程序目录之外";
        QTest::newRow("not a database") << "path:config.ini" << "帐套";
        QTest::newRow("server unreachable") << "server:127.0.0.1:1" << "127.0.0.1";
    }
    void failedConnectionEndsWithItsMessage()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        TestBook book("sqlite", false);
        const QString f = book.folder();
        IniFile ini(f + "config.ini");
        // Each change is a prefix plus an argument. rm: deletes a file in the book folder, path:
        // rewrites DB/Path, and server: switches the engine to sqlserver at the given host and
        // port; mid strips the prefix.
        if (change.startsWith("rm:"))
            QVERIFY(QFile::remove(f + change.mid(3)));
        else if (change.startsWith("path:"))
            ini.WriteString("DB", "Path", change.mid(5));
        else if (change.startsWith("server:")) {
            ini.WriteString("SYS_Setting", "DBType", "sqlserver");
            ini.WriteString("SQL_SERVER", "server", change.mid(7));
            InitSession();
        }
        // The snapshot is taken after the change, so any later difference comes from the
        // connection attempt alone.
        const QStringList before = filesUnder(f);

        // Message boxes shown from here on are collected in prompter.shown, which the checks below
        // read.
        ScriptedPrompter prompter;
        DataModule1 = new TDataModule1();
        DataModule1->DataModuleCreate();
        // A failed connect must leave DataModule1 unconnected and request termination rather than
        // throw.
        QVERIFY(!DataModule1->isConnected());
        QVERIFY(AppTerminate::requested());
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(!prompter.lastText().trimmed().isEmpty(), "the error's own message is shown");
        // Titled with the product's title, as the main window is.
        QCOMPARE(prompter.shown[0].title, SoftwareInfo->FullTitle);
        // Each row's fragment is part of the error text: a file path, a path rule, the book word
        // or the server address.
        QVERIFY2(prompter.lastText().contains(message), qPrintable(prompter.lastText()));
        // Nothing was created behind the user's back.
        QCOMPARE(filesUnder(f), before);
    }

    void setupCreatesOnlyWhatIsMissing()
    {
        QTemporaryDir dir;
        const QString f = dir.path() + '/';
        int asked = 0;
        // pw counts its calls, so the test can see how often setup asks for a password.
        auto pw = [&] { ++asked; return QStringLiteral("secret"); };
        auto r = FirstRunSetup::ensure(f, pw);
        QVERIFY(r.createdSystemDatabase && r.createdBook);
        QCOMPARE(asked, 1);
        IniFile ini(f + "config.ini");
        QCOMPARE(ini.ReadString("DB", "Path"), QString("db/UserAccountBook001.db"));
        QCOMPARE(ini.ReadString("DefaultSetting", "AccountBook"), QString("1"));
        QCOMPARE(ini.ReadString("SYS_Setting", "picPath"), QString("default"));
        QVERIFY(QFile::exists(f + "db/System.db"));
        // The settings (they may hold the server password) and the databases
        // are readable by their owner only.
        for (const QString file : {"config.ini", "db/System.db", "db/UserAccountBook001.db"})
            QVERIFY2((QFile::permissions(f + file) & 0x7077) == (QFile::ReadOwner | QFile::WriteOwner), qPrintable(file));

        // A second run changes nothing and asks nothing.
        r = FirstRunSetup::ensure(f, pw);
        QVERIFY(!r.createdSystemDatabase && !r.createdBook);
        QCOMPARE(asked, 1);

        // The stored password is a hash, never the text.
        {
            // The block closes the connection and drops the handle before removeDatabase, which Qt
            // expects of a connection no longer in use.
            QSqlDatabase db = Database::openSqlite("setup_check", f + "db/UserAccountBook001.db");
            const QString stored = Database::scalar(db, "select password from sys_user where type=1").toString();
            QVERIFY(stored.startsWith("$argon2id$"));
            QVERIFY(!stored.contains("secret"));
            db.close();
        }
        QSqlDatabase::removeDatabase("setup_check");

        // A missing book alone is made again; an empty password is refused.
        QVERIFY(QFile::remove(f + "db/UserAccountBook001.db"));
        // A password function returning empty text makes ensure throw AppError, and the check
        // below shows no book file was left behind.
        QVERIFY_THROWS_EXCEPTION(AppError, FirstRunSetup::ensure(f, [] { return QString(); }));
        QVERIFY(!QFile::exists(f + "db/UserAccountBook001.db"));
        r = FirstRunSetup::ensure(f, pw);
        // With the system database still present, only the book is made again, and the password is
        // asked a second time.
        QVERIFY(!r.createdSystemDatabase && r.createdBook);
    }
};

// Uses QTEST_MAIN rather than the GUI-less form, as this test goes through message boxes.
QTEST_MAIN(tst_DataModule)
#include "tst_datamodule.moc"
