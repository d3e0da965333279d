// The set-up tool, run as the administrator runs it.
#include "AppTerminate.h"
#include "Encode.h"
#include "IniFile.h"
#include "Public_data_model.h"
#include "TestBook.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

struct Run {
    // Stays -1 when the tool could not start, crashed or was killed.
    int exitCode = -1;
    QByteArray out, err;
};

Run runSetup(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(KELVORA_SETUP_EXE), args);
    if (!p.waitForStarted())
        return {};
    // The password goes in on standard input. Closing the write channel then gives the tool end of
    // input.
    p.write(input);
    p.closeWriteChannel();
    // A tool still running after 60 s is killed. A run that did not end normally reports exit code
    // -1.
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QString plain(const IniFile& ini, const QString& key)
{
    // Apart from server, the SQL_SERVER values are stored scrambled; this returns them as plain
    // text.
    return QString::fromUtf8(UnscrambleIniValue(ini.ReadBytes(QStringLiteral("SQL_SERVER"), key)));
}

} // namespace

class tst_Setup : public QObject {
    Q_OBJECT

private slots:
    // AppTerminate is reset after each test function, so one test's state does not carry into the
    // next.
    void cleanup() { AppTerminate::reset(); }

    // The section is written from the arguments and the password on standard
    // input; the program's own reader gets every value back, and on the
    // server the book opens with them.
    void serverConfig_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void serverConfig()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QString configFile = book.folder() + "config.ini";
        IniFile ini(configFile);
        const bool pg = book.isPostgres();
        // On sqlite the values are made up and never connected to. On postgres they must name the
        // real server and the database TestBook created, read back from config.ini.
        const QString server = pg ? TestBook::postgresServer() : QStringLiteral("db.example.lan:5433");
        const QString database = pg ? plain(ini, "Database") : QStringLiteral("帐套库");
        const QString user = pg ? QStringLiteral("postgres") : QStringLiteral("会计 kelvora");
        // The password mixes spaces, characters that INI syntax treats specially, and non-ASCII
        // text, to check that all of them survive scrambling.
        const QString password = QStringLiteral("p@ss wörd=;#[x] 密码");
        // Giving others read access first lets the check below see the tool narrow the file to
        // owner-only reading.
        QVERIFY(QFile::setPermissions(configFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

        const Run r = runSetup({"--server-config", server, database, user, "--folder", book.folder()},
                               password.toUtf8() + "\n");
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The password must never be echoed on either output stream.
        QVERIFY(!r.out.contains(password.toUtf8()));
        QVERIFY(!r.err.contains(password.toUtf8()));
        QCOMPARE(ini.ReadString("SQL_SERVER", "server"), server);
        QCOMPARE(plain(ini, "Database"), database);
        QCOMPARE(plain(ini, "Username"), user);
        QCOMPARE(plain(ini, "password"), password);
        // Stored scrambled, never as typed; the rest of the file untouched.
        QVERIFY(!ini.ReadString("SQL_SERVER", "password").contains("wörd"));
        QCOMPARE(ini.ReadString("DB", "Path"), QStringLiteral("db/UserAccountBook001.db"));
        QCOMPARE(QFile::permissions(configFile) & (QFile::ReadOther | QFile::ReadGroup | QFile::ReadOwner),
                 QFile::ReadOwner);
        if (pg)
            QVERIFY(book.reconnect());
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("user missing") << QStringList{"--server-config", "h", "d"} << QByteArray("pw\n") << 2
                                      << "usage";
        QTest::newRow("password cannot be stored") << QStringList{"--server-config", "h", "d", "u"}
                                                   << QByteArray("\tpw\n") << 1 << "密码无法以加密形式保存";
        QTest::newRow("empty server") << QStringList{"--server-config", " ", "d", "u"} << QByteArray("pw\n") << 1
                                      << "服务器、数据库和用户名都不能为空";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // With connect false the refusals get the folder and config.ini but no connected book.
        TestBook book("sqlite", false);
        const QString configFile = book.folder() + "config.ini";
        QFile f(configFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file's bytes before the run are compared afterwards, to show that a refusal writes
        // nothing.
        const QByteArray before = f.readAll();
        f.close();
        const Run r = runSetup(args + QStringList{"--folder", book.folder()}, input);
        // Exit code 2 marks a usage error and 1 a refused value, as the data rows expect.
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

// QTEST_MAIN supplies main: it creates the application object and runs each private slot, with its
// _data rows, in order.
QTEST_MAIN(tst_Setup)
#include "tst_setup.moc"
