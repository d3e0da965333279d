#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "DocumentsFixture.h"
#include "Frm_Quotation_Edit.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace docs;

namespace {
const QString kLost = QStringLiteral("与数据库服务器的连接已断开");

// The message of what `fn` throws; empty when it throws nothing.
template <typename F>
QString thrown(F fn)
{
    try {
        fn();
    } catch (const AppError& e) {
        return e.message();
    }
    return QString();
}
} // namespace

// The server stops while the program runs and starts again: each case runs
// on a server of its own, so that stopping it disturbs no other test.
class tst_LostServer : public QObject {
    Q_OBJECT

    QTemporaryDir m_cluster;
    bool m_halted = false;

    bool server(const char* command, QString* out = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(KELVORA_SOURCE_DIR "/scripts/pg-test-server.sh"),
                {QLatin1String(command), m_cluster.path() + QStringLiteral("/pg")});
        m_halted = qstrcmp(command, "halt") == 0;
        if (!p.waitForFinished(180000) || p.exitCode() != 0) {
            qWarning("%s", p.readAllStandardError().constData());
            return false;
        }
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return true;
    }

private slots:
    void initTestCase()
    {
        if (TestBook::postgresServer().isEmpty())
            QSKIP("no PostgreSQL test server (KELVORA_TEST_PG)");
        // The session's zone differs from the server's, so a session opened
        // again without its settings would show.
        qputenv("TZ", "Asia/Shanghai");
        // The server runs as its own user, which must reach the cluster.
        QFile::setPermissions(m_cluster.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                    | QFileDevice::ExeOther);
        QString address;
        QVERIFY(server("start", &address));
        qputenv("KELVORA_TEST_PG", address.toUtf8());
    }
    // A case that failed with the server stopped leaves it running again.
    void cleanup()
    {
        if (m_halted)
            QVERIFY(server("resume"));
    }
    void cleanupTestCase()
    {
        if (!TestBook::postgresServer().isEmpty())
            server("stop");
    }

    // Statements say that the connection is gone, in Chinese with the
    // engine's text; once the server is back the next one works, in the
    // session's own settings (time zone, no statement compiling).
    void statementsReopenTheConnection()
    {
        TestBook book(QStringLiteral("postgres"));
        const QSqlDatabase db = book.db();
        Database::exec(db, "insert into unit (unit_code, Unit_name) values ('UN001', '箱')");
        QVERIFY(server("halt"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QString said = thrown([&] { Database::scalar(db, "select count(*) from unit"); });
            QVERIFY2(said.startsWith(kLost + "，请检查服务器和网络后再试："), qPrintable(said));
            QVERIFY2(said.size() > kLost.size() + 16, qPrintable(said));  // the engine's text follows
        }
        QVERIFY(server("resume"));
        QCOMPARE(Database::scalar(db, "select Unit_name from unit where unit_code = 'UN001'").toString(), QString("箱"));
        QCOMPARE(Database::scalar(db, "select current_setting('TimeZone')").toString(), QString("Asia/Shanghai"));
        QCOMPARE(Database::scalar(db, "select current_setting('jit')").toString(), QString("off"));
        Database::exec(db, "update unit set Unit_name = '盒' where unit_code = 'UN001'");
        QCOMPARE(Database::scalar(db, "select Unit_name from unit").toString(), QString("盒"));
    }

    // A broken connection lists no tables: that is no missing table.
    void tableOfABrokenConnection()
    {
        TestBook book(QStringLiteral("postgres"));
        QVERIFY(server("halt"));
        BatchTableModel m;
        const QString said = thrown([&] { m.setTable("Quotation_Head"); });
        QVERIFY2(said.startsWith(kLost), qPrintable(said));
        QVERIFY(server("resume"));
        m.setTable("Quotation_Head");
        m.select();
        QCOMPARE(m.rowCount(), 0);
    }

    // An editor keeps its unsaved lines while the server is away and saves
    // them once it is back, without a restart.
    void editorSavesOnceTheServerIsBack()
    {
        TestBook book(QStringLiteral("postgres"));
        login();
        addGoods(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.show();
        opener.answerOk({{"SelectedGoods", QStringList{"SP1=x"}}});
        QVERIFY(f.ActionManager1->trigger("Action_AddGoods"));
        const QString billNo = f.headBillNo();
        QCOMPARE(lines(book.db(), billNo), QStringList{"SP1|3|2.50|7.50|1.50|0"});
        BatchTableModel* m = f.ADOTable_Detail;
        GridModel* gm = f.cxGrid1DBTableView1->gridModel();
        const int qty = f.cxGrid1DBTableView1->columnIndex("cxGrid1DBTableView1QTY");
        QVERIFY(gm->setData(gm->index(0, qty), "4"));
        QVERIFY(f.isChanged());

        QVERIFY(server("halt"));
        prompter.clear();
        f.ActionManager1->trigger("Action_Save");
        QCOMPARE(prompter.shown.size(), 1);
        // (the editor puts its own words before the database's)
        QVERIFY2(prompter.lastText().contains("数据库提示：" + kLost), qPrintable(prompter.lastText()));
        QVERIFY(f.isChanged());
        QCOMPARE(plain(m->value(0, "QTY")), QString("4"));

        QVERIFY(server("resume"));
        prompter.clear();
        QVERIFY(f.ActionManager1->trigger("Action_Save"));
        QVERIFY2(prompter.texts().isEmpty(), qPrintable(prompter.texts().join('\n')));
        QVERIFY(!f.isChanged());
        QCOMPARE(lines(book.db(), billNo), QStringList{"SP1|4|2.50|10.00|2.00|0"});
    }
};

QTEST_MAIN(tst_LostServer)
#include "tst_lostserver.moc"
