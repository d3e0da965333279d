/*
 * Tests the shared public routines against a test account book, once per engine row that TestBook
 * supplies. The routines covered are keyed single-value lookups with names checked against the
 * schema, the shared query object on DataModule1, number drawing from counters, value-list lookup,
 * nested transactions and message boxes. The routines take no connection, yet they see rows
 * written through book.db(), so they work on the book's connection. Boxes are checked through a
 * ScriptedPrompter that records each box and answers from a script, and once against a real
 * QMessageBox driven by a timer.
 */
#include "AppError.h"
#include "Database.h"
#include "Public_data_model.h"
#include "Prompter.h"
#include "Public_unit.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"

#include <QSqlQuery>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

int count(const QSqlDatabase& db, const QString& sql)
{
    // Shorthand for the single counts the tests compare.
    return Database::scalar(db, sql).toInt();
}

} // namespace

class tst_PublicUnit : public QObject {
    Q_OBJECT

private slots:
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        // The other _data slots call this one, so every engine test runs once for each engine row.
        TestBook::addEngineRows();
    }

    void getFieldValueByKey_data() { engines_data(); }
    void getFieldValueByKey()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        Database::exec(db, "INSERT INTO customer_provider (corp_code, Corp_name, boss_name, Boss_mobile) VALUES ('C1', '甲', '老王', '139')");
        // Key C1 occurs twice; the expectations below take the values of the first row written.
        Database::exec(db, "INSERT INTO customer_provider (corp_code, Corp_name, boss_name, Boss_mobile) VALUES ('C1', '乙', '老李', NULL)");
        Database::exec(db, "INSERT INTO customer_provider (corp_code, Corp_name, boss_name, Boss_mobile) VALUES ('C2', '丙', NULL, NULL)");

        QCOMPARE(GetFieldValueByKey("customer_provider", "corp_code", "C1", "boss_name").toString(), QString("老王"));
        // Table, key and field names match in any letter case.
        QCOMPARE(GetFieldValueByKey("Customer_Provider", "CORP_CODE", "C1", "Boss_Mobile").toString(), QString("139"));
        // No row: null, not an empty text and not an error.
        const QVariant none = GetFieldValueByKey("customer_provider", "corp_code", "C9", "boss_name");
        QVERIFY(none.isNull());
        // A row whose value is null gives null as well; an integer key binds too.
        QVERIFY(GetFieldValueByKey("customer_provider", "corp_code", "C2", "Boss_mobile").isNull());
        // Client_group row 1 comes from the book's own starting data.
        QCOMPARE(GetFieldValueByKey("Client_group", "id", 1, "Class_name").toString(), QString("全部客户"));
        // A value that looks like SQL is only a value.
        QVERIFY(GetFieldValueByKey("customer_provider", "corp_code", "x' OR '1'='1", "boss_name").isNull());
        // Names that are not the schema's are refused before anything runs.
        QVERIFY_THROWS_EXCEPTION(DbError, GetFieldValueByKey("no_such_table", "id", 1, "id"));
        QVERIFY_THROWS_EXCEPTION(DbError, GetFieldValueByKey("customer_provider", "corp_code", "C1", "no_such_column"));
        QVERIFY_THROWS_EXCEPTION(DbError, GetFieldValueByKey("customer_provider", "corp_code", "C1",
                                                             "password FROM Sys_user --"));
        QVERIFY_THROWS_EXCEPTION(DbError, GetFieldValueByKey("Sys_user; DELETE FROM Sys_user", "id", 1, "id"));
        // Sys_user still holds its 2 starting rows, so none of the refused calls ran anything.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_user"), 2);
    }

    void sharedQueries_data() { engines_data(); }
    void sharedQueries()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // Values bind by position, so the quote in the remark needs no escaping.
        ExecQrycmd("INSERT INTO payout (subject, totalprice, remark) VALUES (?, ?, ?)", {"0", 120, "O'Brien 的运费"});
        ExecQrycmd("INSERT INTO payout (subject, totalprice, remark) VALUES ('1', 3000, '三月工资')");
        OpenQry("SELECT remark, totalprice FROM payout WHERE subject = ?", {"0"});
        // The result stays in the shared query until the next OpenQry replaces it.
        QSqlQuery& q = DataModule1->ADOQuery_Qry();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("O'Brien 的运费"));
        QCOMPARE(q.value(1).toInt(), 120);
        // The next call replaces the result.
        OpenQry("SELECT COUNT(*) FROM payout");
        QVERIFY(DataModule1->ADOQuery_Qry().next());
        QCOMPARE(DataModule1->ADOQuery_Qry().value(0).toInt(), 2);

        // The command query runs inside the caller's transaction on the book connection.
        {
            // The transaction ends without commit(), so the delete is rolled back; inside it,
            // OpenQry already sees the delete, which shows both share the book connection.
            Database::Transaction tx(db);
            ExecQrycmd("DELETE FROM payout");
            OpenQry("SELECT COUNT(*) FROM payout");
            QVERIFY(DataModule1->ADOQuery_Qry().next());
            QCOMPARE(DataModule1->ADOQuery_Qry().value(0).toInt(), 0);
        }
        QCOMPARE(count(db, "SELECT COUNT(*) FROM payout"), 2);

        // Database errors carry the engine's message.
        try {
            OpenQry("SELECT no_such_column FROM payout");
            QFAIL("a bad statement ran");
        } catch (const DbError& e) {
            // The engine's wording differs, so only the offending column name is checked, in any
            // case.
            QVERIFY(e.message().contains("no_such_column", Qt::CaseInsensitive));
        }
        QVERIFY_THROWS_EXCEPTION(DbError, ExecQrycmd("INSERT INTO no_such_table VALUES (1)"));
    }

    // The routine on the book connection: today's number, and a value list's
    // next entry number without anything written.
    void getAutoIncrementValue_data() { engines_data(); }
    void getAutoIncrementValue()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // Bill numbers are a prefix, the date as yyMMdd and a four-digit sequence, such as BJ,
        // today's date and 0001.
        const QString d = QDate::currentDate().toString("yyMMdd");
        // A result still being read on the book connection does not stand in the way.
        OpenQry("SELECT id FROM Sys_Operation_Table");
        QVERIFY(DataModule1->ADOQuery_Qry().next());
        // Passing false or leaving the flag out both draw a number and advance the counter; true
        // only looks ahead, as shown further down.
        QCOMPARE(GetAutoIncrementValue("Quotation_Head", "BillNo", false), "BJ" + d + "0001");
        // The half-read result can still be stepped after a number was drawn.
        QVERIFY(DataModule1->ADOQuery_Qry().next());
        QCOMPARE(GetAutoIncrementValue("Quotation_Head", "BillNo"), "BJ" + d + "0002");
        // Receipts and order forms count apart, so their numbers may be equal.
        QCOMPARE(GetAutoIncrementValue("Receipt_Head", "BillNo"), "AA" + d + "0001");
        QCOMPARE(GetAutoIncrementValue("Pelmora_Order_Form_head", "Order_Form_Code"), "AA" + d + "0001");
        // Customers and suppliers share one counter.
        QCOMPARE(GetAutoIncrementValue("customer_provider", "corp_code"), QString("00001"));
        QCOMPARE(GetAutoIncrementValue("customer_provider", "corp_code"), QString("00002"));
        QCOMPARE(GetAutoIncrementValue("AccountBook", "DatabaseName"), QString("UserAccountBook002"));

        // Each counter row as one text, so a before and after comparison shows whether anything
        // was written.
        const auto counters = [&] {
            QSqlQuery q = Database::exec(db, "SELECT tablename, fieldname, CurrID FROM Sys_ID_Autoincrement ORDER BY 1, 2");
            QStringList out;
            while (q.next())
                out << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
            return out;
        };
        const QStringList before = counters();
        // A look-ahead gives the next number after the data already present and leaves every
        // counter as it was.
        QCOMPARE(GetAutoIncrementValue("payout", "subject", true), QString("4"));
        QCOMPARE(NextStatusValue("Receipt_Head", "BillType"), QString("2"));
        // A look-ahead on a pair with no counter gives 1 instead of failing.
        QCOMPARE(GetAutoIncrementValue("nothing", "here", true), QString("1"));
        QCOMPARE(counters(), before);
        try {
            // Drawing from a pair with no counter throws an AppError whose message names
            // table.field.
            GetAutoIncrementValue("nothing", "here", false);
            QFAIL("a key without counter was drawn");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("字段[nothing.here]的数据库中的自增值没有定义"));
        }
    }

    // The entries of a value list in number order, for any letter case of the pair.
    void valueListLookup_data() { engines_data(); }
    void valueListLookup()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        Database::exec(db, "INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('10', '十', '费用名目')");
        // The pair is given as PAYOUT, a different case from the stored rows, and still matches.
        QSqlQuery q = Database::exec(db, ValueListLookupSql(), {"PAYOUT", "subject"});
        QStringList got;
        while (q.next())
            got << q.value(0).toString() + '=' + q.value(1).toString();
        // Entries sort by number, so 10 comes after 3, where text order would place it after 1.
        QCOMPARE(got, (QStringList{"0=运输费", "1=工资", "2=日杂费", "3=汇款", "10=十"}));
    }

    // A transaction inside another is a savepoint: its rollback keeps the outer work.
    void nestedTransactions_data() { engines_data(); }
    void nestedTransactions()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        {
            Database::Transaction outer(db);
            Database::exec(db, "INSERT INTO payout (subject) VALUES ('0')");
            {
                Database::Transaction inner(db);
                // This inner transaction ends without commit(), so only its savepoint is undone:
                // row 1 goes, row 0 stays.
                Database::exec(db, "INSERT INTO payout (subject) VALUES ('1')");
            }
            {
                Database::Transaction inner(db);
                Database::exec(db, "INSERT INTO payout (subject) VALUES ('2')");
                inner.commit();
            }
            outer.commit();
        }
        QCOMPARE(count(db, "SELECT COUNT(*) FROM payout WHERE subject IN ('0', '2')"), 2);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM payout"), 2);
        {
            Database::Transaction outer(db);
            Database::exec(db, "DELETE FROM payout");
            // The inner commit cannot keep work once the outer transaction is dropped; the delete
            // is undone and 2 rows remain.
            Database::Transaction inner(db);
            inner.commit();
        }
        QCOMPARE(count(db, "SELECT COUNT(*) FROM payout"), 2);
    }

    void messageBoxes()
    {
        // While this prompter lives, boxes are recorded and answered by it instead of shown.
        ScriptedPrompter prompter;
        ShowInfoBox("执行SQL命令出错,所有事务将被回滚!");
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].title, QString("系统提示"));
        QCOMPARE(prompter.shown[0].text, QString("执行SQL命令出错,所有事务将被回滚!"));
        QCOMPARE(prompter.shown[0].icon, QMessageBox::Information);
        QCOMPARE(prompter.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        // answer() sets the reply for the next box asked.
        prompter.answer(QMessageBox::Ok);
        QVERIFY(ShowConfirmBox("确定吗？"));
        prompter.answer(QMessageBox::Cancel);
        QVERIFY(!ShowConfirmBox("确定吗？"));
        QCOMPARE(prompter.shown.last().icon, QMessageBox::Question);
        QCOMPARE(prompter.shown.last().title, QString("系统提示"));
        QCOMPARE(prompter.shown.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }

    // The real confirmation box: its close button and Escape answer Cancel,
    // Enter the default Ok.
    void confirmBoxWaysOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("close button") << "close" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Enter") << "enter" << true;
    }
    void confirmBoxWaysOut()
    {
        QFETCH(QString, way);
        QFETCH(bool, confirmed);
        bool seen = false;
        QTimer timer;
        // ShowConfirmBox blocks in its own event loop, so the timer polls every 20 ms until the
        // box is the active modal widget, and it stops at once so the box is answered only once.
        connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            seen = box->text() == QStringLiteral("确定吗？");
            if (way == "close")
                box->close();
            else
                QTest::keyClick(box, way == "escape" ? Qt::Key_Escape : Qt::Key_Return);
        });
        timer.start(20);
        // The close button answers like Cancel, and the Return key picks the default Ok.
        QCOMPARE(ShowConfirmBox("确定吗？"), confirmed);
        QVERIFY(seen);
    }
};

QTEST_MAIN(tst_PublicUnit)
#include "tst_publicunit.moc"
