/*
 * Checks the receipt screen and the ReceiptRecords functions against a real account book on each
 * engine TestBook lists, by reading Receipt_Head and Receipt_Detail back after each step. Each
 * test builds its own TestBook, fills goods and quotations through the fixture helpers, then
 * either shows a TForm_Receipt for a quotation number and triggers its actions, or calls
 * openReceipts and buildReceiptDetail directly. The static helpers turn table rows into
 * pipe-joined strings, so a whole result set is checked in one QCOMPARE. ScriptedPrompter records
 * every message and answers questions, and ScriptedOpener records the screens opened, so tests can
 * check both.
 */
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "DocumentsFixture.h"
#include "Frm_Receipt.h"
#include "GuiSupport.h"
#include "ReceiptRecords.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "ActionList.h"
#include "SqliteRows.h"

#include <sqlite3.h>

#include <QLineEdit>
#include <QTest>

using namespace docs;

// Receipts of a quotation and the generated receipt lines, on a real book.
class tst_Receipt : public QObject {
    Q_OBJECT

    // "name|size|unit|qty|price|total" of the receipt lines in id order.
    static QStringList receiptLines(const QSqlDatabase& db, const QString& billNo = "BJ0001")
    {
        QStringList out;
        // Ordered by id, so the strings follow the order in which the lines were written; the
        // expectations depend on that order.
        QSqlQuery q = Database::exec(db, "select GoodsClassName, GoodsClassSize, GoodsClassUnit, QTY, Price, "
                                         "Total_Price from Receipt_Detail where HeadNo = ? order by id",
                                     {billNo});
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < 6; ++i)
                f << (q.isNull(i) ? QString("-") : q.value(i).toString());
            out << f.join('|');
        }
        return out;
    }
    // "type|amount|remark" of the receipts in id order.
    static QStringList receipts(const QSqlDatabase& db, const QString& billNo = "BJ0001")
    {
        QStringList out;
        // The fourth column, keyin_User, is added to each string, so expectations also check who
        // wrote the receipt, e.g. "u" or the logged-in user.
        QSqlQuery q = Database::exec(db, "select BillType, TotalPrice, remark, keyin_User from Receipt_Head "
                                         "where QuotationNo = ? order by id",
                                     {billNo});
        while (q.next())
            out << q.value(0).toString() + "|" + money(q, 1, 0) + "|" + (q.isNull(2) ? "-" : q.value(2).toString())
                       + "|" + q.value(3).toString();
        return out;
    }
    // Makes the insert of a receipt line named 推拉窗 fail with "line refused".
    static void refuseLine(const QSqlDatabase& db)
    {
        // Each engine needs its own trigger syntax: Postgres needs a plpgsql function plus a
        // trigger that calls it, SQLite a WHEN clause whose RAISE(ABORT) fails the insert with the
        // given message.
        if (Database::isPostgres(db)) {
            Database::exec(db, "create function tf_refuse() returns trigger language plpgsql as $$ begin "
                               "if NEW.GoodsClassName = '推拉窗' then raise exception 'line refused'; end if; "
                               "return NEW; end $$");
            Database::exec(db, "create trigger tr_fail before insert on Receipt_Detail for each row "
                               "execute function tf_refuse()");
        } else {
            Database::exec(db, "create trigger tr_fail before insert on Receipt_Detail "
                               "when NEW.GoodsClassName = '推拉窗' begin select raise(abort, 'line refused'); end");
        }
    }
    static void allowLines(const QSqlDatabase& db)
    {
        // Postgres names the table in DROP TRIGGER, and here it is always Receipt_Detail, so the
        // head trigger in failingFirstShowing is dropped by its own statement.
        Database::exec(db, Database::isPostgres(db) ? "drop trigger tr_fail on Receipt_Detail" : "drop trigger tr_fail");
    }

    // Lines in this order (code, qty, total), with goods that share a name,
    // size and unit, texts that are null or empty, a code without goods,
    // zero and negative amounts and halves that round away from zero:
    //   平开门|800x2000|UN001  SP1 2.5/10.25 + SP2 1/5.00   -> 3.5 -> 4, 15.25 -> 15, price 4.357 -> 4
    //   推拉窗|1500x1200|UN002 SP3 1.5/3.75 + SP3 0.5/1.25  -> 2, 5, price 2.5 -> 3
    //   折叠门|900x2100|UN001  SP4 0/8.00                   -> 0, price 0, 8
    //   合页|null|UN002        SP5 0.5/0.50                 -> 0.5 -> 1, price 1, 0.5 -> 1
    //   null|null|null         SPX (no goods) 2/3.00 + SP6 1/2.50 -> 3, 5.5 -> 6, price 1.83 -> 2
    //   ''|null|null           SP7 4/-2.50                  -> 4, -2.5 -> -3, price -0.625 -> -1
    //   freight 30
    static void roundingFixture(const QSqlDatabase& db)
    {
        // SP6 and SP7 give lines whose goods name is null and empty; SP3 appears first and last in
        // the quotation, so grouping must gather items that are not next to each other.
        addGoods(db);
        Database::exec(db, "insert into goods (code, Goods_name) values ('SP6', NULL), ('SP7', '')");
        addQuotation(db, "BJ0001", "30", "50", QVariant(),
                     {{"SP1", "2.5", "10.25"}, {"SP3", "1.5", "3.75"}, {"SP2", "1", "5.00"}, {"SP4", "0", "8.00"},
                      {"SP5", "0.5", "0.50"}, {"SPX", "2", "3.00"}, {"SP6", "1", "2.50"}, {"SP7", "4", "-2.50"},
                      {"SP3", "0.5", "1.25"}});
    }
    static QStringList roundingExpected()
    {
        // Lines come in order of the first item of each group, then the freight line, which has
        // only a total.
        return {"平开门|800x2000|UN001|4|4|15", "推拉窗|1500x1200|UN002|2|3|5", "折叠门|900x2100|UN001|0|0|8",
                "合页|-|UN002|1|1|1",          "-|-|-|3|2|6",                  "|-|-|4|-1|-3",
                "运费|-|-|-|-|30"};
    }

    static void generationFixture(const QSqlDatabase& db)
    {
        addGoods(db);
        // Worked sums for this fixture: SP1 2/20 + SP2 3/30 share 平开门, giving qty 5, total 50,
        // price 10; SP3 gives 2, 5, price 2.5 -> 3; SP4 gives 0, price 0, 8. Goods total 63,
        // receivable 63 + 30 - 5 = 88, deposit 50.50 held as 51.
        addQuotation(db, "BJ0001", "30", "50.50", "5",
                     {{"SP1", "2", "20.00"}, {"SP2", "3", "30.00"}, {"SP3", "2", "5.00"}, {"SP4", "0", "8.00"}});
    }

    // Columns "engine" and a flag `flag`: one row per engine for each value.
    static void addEngineFlagRows(const char* flag, const char* off, const char* on)
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>(flag);
        for (const QString& e : TestBook::engines()) {
            // Row tags read "<engine>/<off>" and "<engine>/<on>", so each flag value runs once on
            // every engine.
            QTest::newRow(qPrintable(e + "/" + off)) << e << false;
            QTest::newRow(qPrintable(e + "/" + on)) << e << true;
        }
    }

private slots:
    // The screen must be registered under this name, or ScreenOpener could not open it by name.
    void initTestCase() { QVERIFY(ScreenOpener::isRegistered("TForm_Receipt")); }

    void firstShowingGenerates_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void firstShowingGenerates()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        generationFixture(book.db());
        ScriptedPrompter prompter;
        {
            TForm_Receipt f;
            f.QuotationBillNo = "BJ0001";
            f.show();
            QVERIFY(f.isOpened());
            // 63.00 is the goods total and 88.00 the receivable from generationFixture; paid is
            // the deposit receipt's 51, leaving 88 - 51 = 37.
            QCOMPARE(f.headText("sum_Goods_Price"), QString("63.00"));
            QCOMPARE(f.headText("Total_Price"), QString("88.00"));
            QCOMPARE(f.headText("sum_payed_money"), QString("51.00"));
            QCOMPARE(f.headText("Leave_money"), QString("37.00"));
            QCOMPARE(f.cxGrid_Receipt->footerText(0), QString("1 份收据"));
            QCOMPARE(f.cxGrid_Detail->footerText(0), QString("共 4 个货品"));
            // The grid shows the unit's name for UN001, while the line row itself keeps the code,
            // as receiptLines shows below.
            QCOMPARE(f.cxGrid_Detail->displayText(0, 2), QString("樘"));
            // A receipt with BillType 0 is shown as "订金收据"; that is the deposit receipt made on
            // opening.
            QCOMPARE(f.cxGrid_Receipt->displayText(0, 2), QString("订金收据"));
            f.close();
        }
        // Checked after the screen is gone, so these are the rows the first showing wrote and
        // kept, four lines with the freight last.
        QCOMPARE(receiptLines(book.db()), (QStringList{"平开门|800x2000|UN001|5|10|50", "推拉窗|1500x1200|UN002|2|3|5",
                                                       "折叠门|900x2100|UN001|0|0|8", "运费|-|-|-|-|30"}));
        QCOMPARE(receipts(book.db()), QStringList{"0|51|-|总控账户"});
        // The receipt number is "AA", today's date as yyMMdd and a four-digit counter, here the
        // first of the day.
        QCOMPARE(Database::scalar(book.db(), "select BillNo from Receipt_Head").toString(),
                 "AA" + QDate::currentDate().toString("yyMMdd") + "0001");
        QVERIFY(prompter.shown.isEmpty());

        // A second showing creates nothing, even with only a hand receipt left.
        Database::exec(book.db(), "update Receipt_Head set BillType = 1");
        Database::exec(book.db(), "delete from Receipt_Detail where GoodsClassName = '运费'");
        QVERIFY(!ReceiptRecords::ensureDepositReceipt(book.db(), "BJ0001", "u"));
        {
            TForm_Receipt f;
            f.QuotationBillNo = "BJ0001";
            f.show();
        }
        // Neither count grows: a showing only generates lines when the quotation has none, and
        // only makes a deposit when it has no receipt.
        QCOMPARE(receipts(book.db()).size(), 1);
        QCOMPARE(receiptLines(book.db()).size(), 3);
        // With everything deleted, both come back.
        Database::exec(book.db(), "delete from Receipt_Head");
        Database::exec(book.db(), "delete from Receipt_Detail");
        {
            TForm_Receipt f;
            f.QuotationBillNo = "BJ0001";
            f.show();
        }
        QCOMPARE(receipts(book.db()), QStringList{"0|51|-|总控账户"});
        QCOMPARE(receiptLines(book.db()).size(), 4);
    }

    void freightLine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariant>("freight");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<QStringList>("expected");
        for (const QString& e : TestBook::engines()) {
            // An empty or zero freight adds no freight line; the goods line alone remains.
            QTest::newRow(qPrintable(e + "/empty")) << e << QVariant() << true << QStringList{"推拉窗|1500x1200|UN002|2|3|5"};
            QTest::newRow(qPrintable(e + "/zero")) << e << QVariant("0") << true << QStringList{"推拉窗|1500x1200|UN002|2|3|5"};
            // A freight of 12.50 with no goods gives only the freight line, its total rounded half
            // away from zero to 13.
            QTest::newRow(qPrintable(e + "/12.50, no lines")) << e << QVariant("12.50") << false << QStringList{"运费|-|-|-|-|13"};
        }
    }
    void freightLine()
    {
        QFETCH(QString, engine);
        QFETCH(QVariant, freight);
        QFETCH(bool, withLines);
        QFETCH(QStringList, expected);
        TestBook book(engine);
        addGoods(book.db());
        QList<std::tuple<QString, QString, QString>> items;
        if (withLines)
            items = {{"SP3", "2", "5.00"}};
        // Only freight and items are passed; the deposit and the fifth argument are left null.
        addQuotation(book.db(), "BJ0001", freight, QVariant(), QVariant(), items);
        ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001");
        QCOMPARE(receiptLines(book.db()), expected);
    }

    void failingGenerationKeepsOldLines_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void failingGenerationKeepsOldLines()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        generationFixture(book.db());
        // An old line and a hand receipt already exist, so the showing generates nothing and
        // Action4 (重置明细) is the only thing that writes lines.
        Database::exec(book.db(), "insert into Receipt_Detail (HeadNo, GoodsClassName, QTY) values ('BJ0001', '旧', 1)");
        Database::exec(book.db(), "insert into Receipt_Head (QuotationNo, BillNo, BillType) values ('BJ0001', 'R1', 1)");
        refuseLine(book.db());
        ScriptedPrompter prompter;
        TForm_Receipt f;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // The answer is queued before the action asks; No must leave the old line untouched.
        prompter.answer(QMessageBox::No);
        QVERIFY(f.ActionManager1->trigger("Action4"));
        QCOMPARE(receiptLines(book.db()), QStringList{"旧|-|-|1|-|-"});
        prompter.answer(QMessageBox::Yes);
        QVERIFY(f.ActionManager1->trigger("Action4"));
        // Three messages: the question answered No, the same question answered Yes, then the error
        // from the refused 推拉窗 line.
        QCOMPARE(prompter.shown.size(), 3);
        QCOMPARE(prompter.shown[1].text,
                 QString("重置明细将会把现有的收据明细删除掉，然后根据报价单重新生成，确定要重置吗？"));
        QCOMPARE(prompter.shown[2].title, QString("系统提示"));
        QVERIFY(prompter.shown[2].text.startsWith("执行SQL命令出错,所有事务将被回滚!\n数据库操作失败："));
        QVERIFY(prompter.shown[2].text.contains("line refused"));
        // The full text is only checked on SQLite, since the rest of the message comes from the
        // engine's driver.
        if (!book.isPostgres())
            QCOMPARE(prompter.shown[2].text,
                     QString("执行SQL命令出错,所有事务将被回滚!\n数据库操作失败：line refused Unable to fetch row"));
        // The reset failed as a whole: the old line is back in the table and in the screen's
        // model, and the hand receipt is unchanged.
        QCOMPARE(receiptLines(book.db()), QStringList{"旧|-|-|1|-|-"});
        QCOMPARE(receipts(book.db()), QStringList{"1|-|-|"});
        QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 1);
        // With the trigger gone, the same reset succeeds and the model is reloaded with the four
        // new lines.
        allowLines(book.db());
        prompter.answer(QMessageBox::Yes);
        QVERIFY(f.ActionManager1->trigger("Action4"));
        QCOMPARE(receiptLines(book.db()).size(), 4);
        QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 4);
    }

    // The first showing: a refused line leaves no lines and the new deposit
    // receipt in place, and says why; a refused deposit leaves neither.
    void failingFirstShowing_data() { addEngineFlagRows("deposit", "line refused", "deposit refused"); }
    void failingFirstShowing()
    {
        QFETCH(QString, engine);
        QFETCH(bool, deposit);
        TestBook book(engine);
        login();
        generationFixture(book.db());
        const QSqlDatabase db = book.db();
        // Without the deposit flag only the 推拉窗 line is refused; with it, every insert into
        // Receipt_Head fails.
        if (!deposit)
            refuseLine(db);
        else if (book.isPostgres())
            Database::exec(db, "create function tf_refuse() returns trigger language plpgsql as $$ begin "
                               "raise exception 'receipt refused'; end $$; create trigger tr_fail before insert on "
                               "Receipt_Head for each row execute function tf_refuse()");
        else
            Database::exec(db, "create trigger tr_fail before insert on Receipt_Head "
                               "begin select raise(abort, 'receipt refused'); end");
        ScriptedPrompter prompter;
        {
            TForm_Receipt f;
            f.QuotationBillNo = "BJ0001";
            f.show();
            QVERIFY(f.isOpened());
            // One message either way; only a refused line gets the rollback prefix, since lines
            // are written as one transaction.
            QCOMPARE(prompter.shown.size(), 1);
            if (deposit) {
                QVERIFY(prompter.shown[0].text.startsWith("数据库操作失败："));
                QVERIFY(prompter.shown[0].text.contains("receipt refused"));
            } else {
                QVERIFY(prompter.shown[0].text.startsWith("执行SQL命令出错,所有事务将被回滚!\n数据库操作失败："));
                QVERIFY(prompter.shown[0].text.contains("line refused"));
            }
            QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 0);
            // A refused line still leaves the deposit receipt, which was written before the lines,
            // so paid reads 51.00; a refused deposit leaves nothing, so paid is 0.00.
            QCOMPARE(f.ADOTable_Receipt_head->rowCount(), deposit ? 0 : 1);
            QCOMPARE(f.headText("sum_payed_money"), QString(deposit ? "0.00" : "51.00"));
        }
        QCOMPARE(receipts(db), deposit ? QStringList{} : QStringList{"0|51|-|总控账户"});
        QCOMPARE(receiptLines(db), QStringList{});
        // Once allowed, the next showing makes what is missing, and no second deposit.
        Database::exec(db, book.isPostgres() ? (deposit ? "drop trigger tr_fail on Receipt_Head"
                                                         : "drop trigger tr_fail on Receipt_Detail")
                                             : "drop trigger tr_fail");
        {
            TForm_Receipt f;
            f.QuotationBillNo = "BJ0001";
            f.show();
            // The next showing writes the four missing lines; the deposit count staying at one
            // proves no second deposit was made.
            QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 4);
        }
        QCOMPARE(receipts(db), QStringList{"0|51|-|总控账户"});
        QCOMPARE(prompter.shown.size(), 1);
    }

    // Another client writing while the screen opens: the screen shows the
    // quotation, says why nothing could be written, and writes nothing; the
    // next showing makes the deposit and the lines.
    void anotherClientWriting()
    {
        // The default TestBook is used here, as the test opens the SQLite file directly.
        TestBook book;
        login();
        generationFixture(book.db());
        // With a 50 ms busy timeout the blocked write gives up quickly instead of waiting on the
        // other connection.
        Database::exec(book.db(), "PRAGMA busy_timeout=50");
        {
            // A second connection to the same file takes the write lock with BEGIN IMMEDIATE, so
            // every write from the screen meets a locked database.
            QSqlDatabase other = Database::openSqlite("test_other", book.folder() + "db/UserAccountBook001.db");
            Database::exec(other, "BEGIN IMMEDIATE");
            ScriptedPrompter prompter;
            {
                TForm_Receipt f;
                f.QuotationBillNo = "BJ0001";
                f.show();
                QVERIFY(f.isOpened());
                QCOMPARE(prompter.shown.size(), 1);
                // Said in the user's words, never the engine's "database is locked".
                QCOMPARE(prompter.shown[0].text, QString("其他程序长时间占用帐册，操作没有完成，请稍后再试。"));
                // The head still shows the quotation, although no receipt or line could be
                // written.
                QCOMPARE(f.headText("BillNo"), QString("BJ0001"));
                QCOMPARE(f.ADOTable_Receipt_head->rowCount(), 0);
                QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 0);
            }
            // The inner scope ends first so the other QSqlDatabase is released before
            // removeDatabase, which Qt expects when a connection is removed.
            Database::exec(other, "ROLLBACK");
            other.close();
        }
        QSqlDatabase::removeDatabase("test_other");
        // Nothing was written while the lock was held.
        QCOMPARE(receipts(book.db()), QStringList{});
        ScriptedPrompter prompter;
        {
            TForm_Receipt f;
            f.QuotationBillNo = "BJ0001";
            f.show();
            // With the lock gone the next showing writes the four lines and the deposit without
            // any message.
            QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 4);
        }
        QCOMPARE(receipts(book.db()), QStringList{"0|51|-|总控账户"});
        QVERIFY(prompter.shown.isEmpty());
    }

    // Grouping, sums and rounding of the generated lines, on the first
    // showing and on 重置明细 (over an old line), on every engine.
    void generatedLinesRound_data() { addEngineFlagRows("reset", "first showing", "reset"); }
    void generatedLinesRound()
    {
        QFETCH(QString, engine);
        QFETCH(bool, reset);
        TestBook book(engine);
        login();
        roundingFixture(book.db());
        // The reset replaces BJ0001's old line, while the line of BJ0002 must survive it.
        if (reset) {
            Database::exec(book.db(), "insert into Receipt_Detail (HeadNo, GoodsClassName, QTY) values ('BJ0001', '旧', 1)");
            Database::exec(book.db(), "insert into Receipt_Detail (HeadNo, GoodsClassName, QTY) values ('BJ0002', '别的', 1)");
            ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001");
        } else {
            // On opening, generated is true only after the lines were written; the deposit comes
            // from the fixture's deposit of 50 and user "u".
            const ReceiptRecords::Opening done = ReceiptRecords::openReceipts(book.db(), "BJ0001", "u");
            QVERIFY(done.generated && !done.depositError && !done.linesError);
            QCOMPARE(receipts(book.db()), QStringList{"0|50|-|u"});
        }
        QCOMPARE(receiptLines(book.db()), roundingExpected());
        QCOMPARE(receiptLines(book.db(), "BJ0002").size(), reset ? 1 : 0);
        // The remark is empty on goods lines and null on the freight line;
        // SQLite holds whole numbers (nothing left for the rounding trigger).
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Detail where HeadNo = 'BJ0001' and Remark = ''"), 6);
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Detail where HeadNo = 'BJ0001' and Remark is null"), 1);
        // SQLite stores values with dynamic types, so typeof shows whether the amounts were
        // written as whole numbers; Postgres column types make this check meaningless there.
        if (!book.isPostgres())
            QCOMPARE(count(book.db(), "select count(*) from Receipt_Detail where HeadNo = 'BJ0001' and (typeof(QTY) not in "
                                      "('integer', 'null') or typeof(Price) not in ('integer', 'null') or "
                                      "typeof(Total_Price) <> 'integer')"),
                     0);
        // Opening again keeps the lines and the receipts.
        const ReceiptRecords::Opening again = ReceiptRecords::openReceipts(book.db(), "BJ0001", "v");
        QVERIFY(!again.generated && !again.depositError && !again.linesError);
        QCOMPARE(receiptLines(book.db()), roundingExpected());
        QCOMPARE(receipts(book.db()), QStringList{reset ? "0|50|-|v" : "0|50|-|u"});
    }

    // Two goods whose name and size split the same characters differently
    // stay two lines, on every engine.
    void textsSplitDifferently_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void textsSplitDifferently()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        // Joined with a "\x02|" separator, G1's name and size and G2's name and size give the same
        // text, so grouping on such a join would merge them into one line.
        Database::exec(book.db(), "insert into goods (code, Goods_name, Goods_size, Goods_unit) values (?, ?, ?, 'U'), "
                                  "(?, ?, ?, 'U')",
                       {"G1", QString("x\x02|y"), "z", "G2", "x", QString("y\x02|z")});
        addQuotation(book.db(), "BJ0001", QVariant(), QVariant(), QVariant(), {{"G1", "1", "1"}, {"G2", "2", "4"}});
        ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001");
        // Two separate lines, each with its own quantities and totals.
        QCOMPARE(receiptLines(book.db()),
                 (QStringList{QString("x\x02|y|z|U|1|1|1"), QString("x|y\x02|z|U|2|2|4")}));
    }

    // Goods texts that SQLite holds as a blob or as text that is not
    // well-formed UTF-8 reach the lines as Qt's driver reads them: the blob
    // as its UTF-8 text (grouped with the same text), bad bytes as U+FFFD.
    void sqliteTextsAsTheDriverReadsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("hex");
        // The blob row has no line of its own in the expectations: it is expected to group with
        // the existing 推拉窗 line of the same size and unit.
        QTest::newRow("blob") << "X'E68EA8E68B89E7AA97'" << "" << "E68EA8E68B89E7AA97";
        // The text with a byte that is not valid UTF-8 is expected as its own line, with U+FFFD in
        // place of the bad byte.
        QTest::newRow("bad UTF-8") << "CAST(X'41FF' AS TEXT)" << QString::fromUtf16(u"A\uFFFD|1500x1200|UN002|1|1|1")
                                   << "41EFBFBD";
    }
    void sqliteTextsAsTheDriverReadsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, line);
        QFETCH(QString, hex);
        TestBook book;
        login();
        roundingFixture(book.db());
        // The name goes in as SQL, not as a bound value, so the blob literal or the CAST reaches
        // SQLite as written.
        Database::exec(book.db(), "insert into goods (code, Goods_name, Goods_size, Goods_unit) values ('SP8', " + name
                                      + ", '1500x1200', 'UN002')");
        // SP8 gets qty 1 and total 1.00, with a sort number placing it after the fixture's items.
        Database::exec(book.db(), "insert into Quotation_Detail (HeadNo, GoodsNo, QTY, Total_Price, SortNo) values "
                                  "('BJ0001', 'SP8', 1, 1.00, 20)");
        ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001");
        QStringList expected = roundingExpected();
        if (line.isEmpty())
            expected[1] = "推拉窗|1500x1200|UN002|3|2|6";
        else
            expected.insert(6, line);
        QCOMPARE(receiptLines(book.db()), expected);
        // The newest line of this size holds the name as bytes, compared as hex with the expected
        // bytes.
        QCOMPARE(Database::scalar(book.db(), "select hex(GoodsClassName) from Receipt_Detail where id = "
                                             "(select max(id) from Receipt_Detail where GoodsClassSize = '1500x1200')")
                     .toString(),
                 hex);
        // No line name is ever stored as a blob, whatever type the goods name had.
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Detail where typeof(GoodsClassName) = 'blob'"), 0);
    }

    // An SQLite statement interrupted at any point of the work: the part it
    // belongs to is rolled back whole (no lines cut short), the rest stays.
    void interruptedAnywhere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("reset") << "reset";
        QTest::newRow("reset, texts through Qt") << "blob";
        QTest::newRow("first showing") << "opening";
    }
    void interruptedAnywhere()
    {
        QFETCH(QString, kind);
        TestBook book;
        login();
        roundingFixture(book.db());
        // The blob case stores SP4's name as a blob, so that text reaches the lines through Qt's
        // driver.
        if (kind == "blob")
            Database::exec(book.db(), "update goods set Goods_name = CAST(Goods_name AS BLOB) where code = 'SP4'");
        // Reset kinds start from an old line, which every interrupted reset must leave in place.
        if (kind != "opening")
            Database::exec(book.db(), "insert into Receipt_Detail (HeadNo, GoodsClassName, QTY) values ('BJ0001', '旧', 1)");
        sqlite3* h = SqliteRows::connection(book.db());
        QVERIFY(h);
        struct Budget {
            int left = -1;  // < 0: no limit
            int used = 0;
        } budget;
        // SQLite calls the handler about every 20 virtual machine steps; a nonzero return
        // interrupts the running statement.
        sqlite3_progress_handler(
            h, 20,
            [](void* p) {
                auto* b = static_cast<Budget*>(p);
                ++b->used;
                // With left = at the handler counts down and interrupts on call at + 1: at = 2
                // sees 2, 1, 0 and stops on the third call; left then sits at -1 and later calls
                // return 0.
                return b->left >= 0 && b->left-- == 0 ? 1 : 0;
            },
            &budget);
        const QString billNo = "BJ0001";
        auto run = [&] {
            if (kind == "opening") {
                const ReceiptRecords::Opening done = ReceiptRecords::openReceipts(book.db(), billNo, "u");
                // Errors reported in the Opening result are thrown again, so every kind fails the
                // same way, as a DbError.
                if (done.depositError)
                    std::rethrow_exception(done.depositError);
                if (done.linesError)
                    std::rethrow_exception(done.linesError);
            } else {
                ReceiptRecords::buildReceiptDetail(book.db(), billNo);
            }
        };
        const QStringList before = receiptLines(book.db());
        const QStringList receiptsBefore = receipts(book.db());
        // Counts the steps of one whole run, then undoes it.
        {
            // The transaction is never committed, so leaving the scope undoes the counting run and
            // the loop starts from the same rows.
            Database::Transaction tx(book.db());
            budget.used = 0;
            run();
        }
        const int steps = budget.used;
        QVERIFY(steps > 10);
        const QStringList expected = roundingExpected();
        int failed = 0;
        // Going up to steps + 1 gives at least one budget larger than the whole work, so the loop
        // ends with a run that completes.
        for (int at = 0; at <= steps + 1; ++at) {
            budget.left = at;
            bool threw = false;
            try {
                run();
            } catch (const DbError&) {
                threw = true;
            }
            // The limit is lifted before reading the tables back, so the checking queries are
            // never interrupted.
            budget.left = -1;
            const QStringList lines = receiptLines(book.db());
            const QStringList heads = receipts(book.db());
            if (!threw) {
                // The first run that completes must give exactly the expected lines, then the loop
                // stops.
                QCOMPARE(lines, expected);
                break;
            }
            ++failed;
            if (kind == "opening") {
                // Either nothing, or the deposit without any line.
                QVERIFY2(lines.isEmpty(), qPrintable(QString::number(at)));
                QVERIFY2(heads.isEmpty() || heads == QStringList{"0|50|-|u"}, qPrintable(QString::number(at)));
                // A leftover deposit is removed so the next try opens the quotation as new again.
                if (!heads.isEmpty())
                    Database::exec(book.db(), "delete from Receipt_Head");
            } else {
                // A reset interrupted anywhere leaves the old lines and receipts exactly as
                // before.
                QVERIFY2(lines == before, qPrintable(QString::number(at)));
                QCOMPARE(heads, receiptsBefore);
            }
        }
        // More than five interrupted runs show the interruption really hit the work at many
        // points.
        QVERIFY(failed > 5);
        // Removes the handler so later statements on this connection run without it.
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
    }

    // Goods G0000.. each on two lines (qty 1 + 2, amount 3.00 + 4.50; the
    // second lines follow all first lines) and a freight of 30: receipt lines
    // in the order of the goods, qty 3, amount 8, price 3, then the freight,
    // at and just past the size of one multi-row statement. `clash` gives the
    // last goods the name of the first (refused by a unique index).
    static int bigQuotation(const QSqlDatabase& db, int beyond, bool clash)
    {
        // Lines count goods plus the freight line, so beyond 0 fills exactly one multi-row
        // statement and beyond 1 spills one line into a second.
        const int goods = Database::rowsPerInsert(db, 8) + beyond - 1;
        Database::exec(db, "insert into unit (unit_code, Unit_name) values ('UN001', '樘')");
        // All goods and the quotation are written under one transaction, committed once at the
        // end.
        Database::Transaction tx(db);
        for (int i = 0; i < goods; ++i)
            Database::exec(db, "insert into goods (code, Goods_name, Goods_size, Goods_unit) values (?, ?, ?, 'UN001')",
                           {QString("G%1").arg(i, 4, 10, QChar('0')),
                            QString("名%1").arg(clash && i == goods - 1 ? 0 : i, 4, 10, QChar('0')),
                            QString("S%1").arg(i)});
        QList<std::tuple<QString, QString, QString>> items;
        // Two passes over the goods, so all first items come before all second items, and grouping
        // must join items far apart.
        for (const auto& [qty, total] : {std::pair{"1", "3.00"}, {"2", "4.50"}})
            for (int i = 0; i < goods; ++i)
                items.append({QString("G%1").arg(i, 4, 10, QChar('0')), qty, total});
        addQuotation(db, "BJ0001", "30", QVariant(), QVariant(), items);
        tx.commit();
        return goods;
    }

    void generatedLinesAcrossChunks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("beyond");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/one chunk")) << e << 0;
            QTest::newRow(qPrintable(e + "/one line more")) << e << 1;
        }
    }
    void generatedLinesAcrossChunks()
    {
        QFETCH(QString, engine);
        QFETCH(int, beyond);
        TestBook book(engine);
        const int goods = bigQuotation(book.db(), beyond, false);
        ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001");
        QStringList expected;
        for (int i = 0; i < goods; ++i)
            expected << QString("名%1|S%2|UN001|3|3|8").arg(i, 4, 10, QChar('0')).arg(i);
        expected << "运费|-|-|-|-|30";
        // Line count is goods + 1, the size the data row asked for.
        QCOMPARE(expected.size(), Database::rowsPerInsert(book.db(), 8) + beyond);
        QCOMPARE(receiptLines(book.db()), expected);
        // Each goods gives 3.00 + 4.50 = 7.50, rounded to 8, plus the freight of 30.
        QCOMPARE(count(book.db(), "select sum(Total_Price) from Receipt_Detail"), goods * 8 + 30);
    }

    // A line refused in the second statement: the old lines are back, on
    // every engine; on opening there are none.
    void refusedChunkKeepsOldLines_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void refusedChunkKeepsOldLines()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        // With beyond 2 there are one statement's worth of lines plus two; the last goods line is
        // the first of the second statement and is refused by the index below.
        bigQuotation(book.db(), 2, true);  // the clash in the second statement
        // The unique index on (HeadNo, GoodsClassName) refuses the clashing last goods line.
        Database::exec(book.db(), "create unique index ux_test_name on Receipt_Detail (HeadNo, GoodsClassName)");
        Database::exec(book.db(), "insert into Receipt_Detail (HeadNo, GoodsClassName, QTY) values ('BJ0001', '旧', 1)");
        // The refusal comes after the first statement was already written, yet the whole reset is
        // rolled back.
        QVERIFY_THROWS_EXCEPTION(DbError, ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001"));
        QCOMPARE(receiptLines(book.db()), QStringList{"旧|-|-|1|-|-"});
        // On opening: no line, and the deposit receipt stays.
        Database::exec(book.db(), "delete from Receipt_Detail");
        // Opening after the failure reports the lines error but keeps the deposit it wrote first,
        // with amount 0 as the quotation has no deposit set.
        const ReceiptRecords::Opening done = ReceiptRecords::openReceipts(book.db(), "BJ0001", "u");
        QVERIFY(done.linesError && !done.depositError && !done.generated);
        QCOMPARE(receiptLines(book.db()), QStringList{});
        QCOMPARE(receipts(book.db()), QStringList{"0|0|-|u"});
        // The connection is usable again.
        Database::exec(book.db(), "drop index ux_test_name");
        // After the index is dropped the same connection generates all lines.
        ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001");
        QCOMPARE(receiptLines(book.db()).size(), Database::rowsPerInsert(book.db(), 8) + 2);
    }

    void receiptCommands_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void receiptCommands()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        generationFixture(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Receipt f;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // Action1 adds a hand receipt: BillType 1, remark 备注一, no amount.
        QVERIFY(f.ActionManager1->trigger("Action1"));  // 增加收据
        QCOMPARE(receipts(book.db()), (QStringList{"0|51|-|总控账户", "1|-|备注一|总控账户"}));
        Database::exec(book.db(), "update Quotation_Head set earnest = 800");
        // With the deposit set to 800, Action5 replaces the old deposit receipt with a new one of
        // 800, listed after the hand receipt.
        QVERIFY(f.ActionManager1->trigger("Action5"));  // 定金收据
        QCOMPARE(receipts(book.db()), (QStringList{"1|-|备注一|总控账户", "0|800|-|总控账户"}));
        // The new deposit takes counter 0003, after the first deposit and the hand receipt.
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Head where BillNo like ?",
                       {"AA" + QDate::currentDate().toString("yyMMdd") + "0003"}),
                 1);
        QCOMPARE(f.headText("sum_payed_money"), QString("800.00"));

        // Print the first selected receipt.
        f.cxGrid_Receipt->selectSourceRows({1});
        // Action3 opens the receipt report with the number of the selected receipt.
        QVERIFY(f.ActionManager1->trigger("Action3"));
        QCOMPARE(opener.opened.last().screen, QString("TReport_Corvendal_ShouJu"));
        QCOMPARE(opener.opened.last().fields.value("PrintBillNo").toString(),
                 f.ADOTable_Receipt_head->value(1, "BillNo").toString());

        // A line typed by hand: amount = qty x price.
        QVERIFY(f.ActionManager1->trigger("Action_AddGoods"));
        BatchTableModel* d = f.ADOTable_Receipt_Detail;
        const int row = d->rowCount() - 1;
        GridModel* gm = f.cxGrid_Detail->gridModel();
        // Columns 3 and 4 are qty and price; the grid row is found from the source row, since the
        // grid may sort.
        QVERIFY(gm->setData(gm->index(gm->rowOfSource(row), 3), "4"));
        QVERIFY(gm->setData(gm->index(gm->rowOfSource(row), 4), "6"));
        // The model computes 4 x 6 = 24 at once, but the line is not in the table until postAll.
        QCOMPARE(d->value(row, "Total_Price").toString(), QString("24"));
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Detail where GoodsClassName = 'aa'"), 0);
        f.postAll();
        QCOMPARE(receiptLines(book.db()).last(), QString("aa|-|-|4|6|24"));

        // Delete the hand receipt and the typed line; no question.
        f.cxGrid_Receipt->selectSourceRows({0});
        // Row 0 is now the hand receipt; deleting it and the typed line asks no question.
        QVERIFY(f.ActionManager1->trigger("Action2"));
        QCOMPARE(receipts(book.db()), QStringList{"0|800|-|总控账户"});
        f.cxGrid_Detail->selectSourceRows({row});
        QVERIFY(f.ActionManager1->trigger("Action_DeleteGoods"));
        QCOMPARE(receiptLines(book.db()).size(), 4);
        QVERIFY(prompter.shown.isEmpty());

        f.cxGrid_Receipt->selectSourceRows({0});
        f.cxGrid_Detail->selectSourceRows({0, 1});
        // Selects rows before saving the screenshot, so the shot shows selected rows.
        QVERIFY(GuiSupport::saveShot(&f, "receipts"));
    }

    // A line edited but not yet posted and then deleted is simply gone: the
    // edit is not sent to the deleted row.
    void editedLineDeleted_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void editedLineDeleted()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        generationFixture(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Receipt f;
        f.QuotationBillNo = "BJ0001";
        f.show();
        const QStringList before = receiptLines(book.db());
        QCOMPARE(before.size(), 4);
        GridModel* gm = f.cxGrid_Detail->gridModel();
        f.cxGrid_Detail->setCurrentSourceRow(1);
        // The edit marks row 1 Modified in the model without posting it.
        QVERIFY(gm->setData(gm->index(gm->rowOfSource(1), 3), "9"));
        QCOMPARE(f.ADOTable_Receipt_Detail->rowState(1), BatchTableModel::RowState::Modified);
        f.cxGrid_Detail->selectSourceRows({1});
        // Deleting the modified row drops the pending edit; no message and no leftover change
        // remain.
        QVERIFY(f.ActionManager1->trigger("Action_DeleteGoods"));
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(receiptLines(book.db()), (QStringList{before[0], before[2], before[3]}));
        QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 3);
        QVERIFY(!f.ADOTable_Receipt_Detail->isModified());
    }

    // A receipt amount typed in the grid is posted when another receipt
    // becomes current, and 已收款 / 未收款 show the new sums at once; an
    // edit still pending when the screen closes is posted too.
    void postedReceiptsShowInTheHead_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void postedReceiptsShowInTheHead()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        generationFixture(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Receipt f;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // Receivable 63 + 30 - 5 = 88.00; the deposit receipt holds the
        // deposit 50.50 in whole yuan: 51.
        const auto shown = [&f](const char* field) {
            return f.findChild<QLineEdit*>(QString("cxDBTextEdit_") + field)->text();
        };
        QCOMPARE(shown("sum_payed_money"), QString("51.00"));
        QCOMPARE(shown("Leave_money"), QString("37.00"));
        QVERIFY(f.ActionManager1->trigger("Action1"));  // 增加收据
        DataGrid* g = f.cxGrid_Receipt;
        BatchTableModel* m = f.ADOTable_Receipt_head;
        int hand = -1, deposit = -1;
        // Sorts the two receipts by type: BillType 1 is the hand receipt, the other the deposit.
        for (int r = 0; r < m->rowCount(); ++r)
            (m->value(r, "BillType").toInt() == 1 ? hand : deposit) = r;
        g->setCurrentSourceRow(hand);
        GridModel* gm = g->gridModel();
        QVERIFY(gm->setData(gm->index(gm->rowOfSource(hand), g->columnIndex("cxGridReceiptTotalPrice")), "20"));
        // Making another receipt current posts the typed 20; paid becomes 51 + 20 = 71 and the
        // rest 88 - 71 = 17.
        g->setCurrentSourceRow(deposit);
        QCOMPARE(receipts(book.db()), (QStringList{"0|51|-|总控账户", "1|20|备注一|总控账户"}));
        QCOMPARE(shown("sum_payed_money"), QString("71.00"));
        QCOMPARE(shown("Leave_money"), QString("17.00"));

        g->setCurrentSourceRow(hand);
        QVERIFY(gm->setData(gm->index(gm->rowOfSource(hand), g->columnIndex("cxGridReceiptTotalPrice")), "30"));
        // The 30 is still pending; closing the screen must post it.
        f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(receipts(book.db()), (QStringList{"0|51|-|总控账户", "1|30|备注一|总控账户"}));
        QVERIFY(prompter.shown.isEmpty());
    }

    void messages_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("delete receipt") << "Action2" << "请选择要删除的收据";
        QTest::newRow("print receipt") << "Action3" << "请选择一条收据";
        QTest::newRow("delete line") << "Action_DeleteGoods" << "请选择要删除的货品";
        QTest::newRow("edit line") << "Action_GoodsEdit" << "请选择货品";
    }
    void messages()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        TestBook book;
        login();
        generationFixture(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Receipt f;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // With nothing selected each action only shows its message and changes nothing.
        f.cxGrid_Receipt->selectSourceRows({});
        f.cxGrid_Detail->selectSourceRows({});
        QVERIFY(f.ActionManager1->trigger(action));
        QCOMPARE(prompter.texts(), QStringList{message});
        QCOMPARE(receipts(book.db()).size(), 1);
        QCOMPARE(receiptLines(book.db()).size(), 4);
        QVERIFY(opener.opened.isEmpty());
    }

    // Opening takes a quotation exactly when the quotation list shows it:
    // a deleted mark that is null, 0, 1 or another number.
    void openingTakesWhatTheListShows_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void openingTakesWhatTheListShows()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        addGoods(book.db());
        // Deleted marks null and 0 are listed by the quotation list; 1, 2 and -1 are not.
        const QList<std::pair<QString, QVariant>> heads{
            {"BJ0001", QVariant()}, {"BJ0002", 0}, {"BJ0003", 1}, {"BJ0004", 2}, {"BJ0005", -1}};
        for (const auto& [billNo, mark] : heads) {
            addQuotation(book.db(), billNo, "0", "0", QVariant(), {{"SP1", "1", "1"}});
            Database::exec(book.db(), "update Quotation_Head set IsDelete = ? where BillNo = ?", {mark, billNo});
        }
        const QStringList expected{"BJ0001", "BJ0002"};
        QStringList shown, opened;
        QSqlQuery q = Database::exec(book.db(), "select BillNo from Query_Quotation_Head_list order by BillNo");
        while (q.next())
            shown << q.value(0).toString();
        QCOMPARE(shown, expected);
        for (const auto& [billNo, mark] : heads)
            if (ReceiptRecords::openReceipts(book.db(), billNo, "tester", QDate(2026, 1, 2)).listed)
                opened << billNo;
        QCOMPARE(opened, expected);
        // Quotations not listed get no receipt.
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Head where QuotationNo in ('BJ0003','BJ0004','BJ0005')"), 0);
    }

    // Also when the first statement fails (the lines' table is missing).
    void unknownQuotationWritesNothing_data()
    {
        QTest::addColumn<QString>("billNo");
        QTest::addColumn<bool>("failing");
        for (bool failing : {false, true}) {
            const QString tag = failing ? "/failing" : "";
            // Empty, never saved and deleted quotation numbers all count as unknown.
            QTest::newRow(qPrintable("empty" + tag)) << "" << failing;
            QTest::newRow(qPrintable("unsaved" + tag)) << "BJ9999" << failing;
            QTest::newRow(qPrintable("deleted" + tag)) << "BJ0002" << failing;
        }
    }
    void unknownQuotationWritesNothing()
    {
        QFETCH(QString, billNo);
        QFETCH(bool, failing);
        TestBook book;
        login();
        generationFixture(book.db());
        addQuotation(book.db(), "BJ0002", "30", "1", QVariant(), {{"SP1", "1", "1"}});
        Database::exec(book.db(), "update Quotation_Head set IsDelete = 1 where BillNo = 'BJ0002'");
        if (failing)
            Database::exec(book.db(), "alter table Receipt_Detail rename to Receipt_Detail_gone");
        ScriptedPrompter prompter;
        TForm_Receipt f;
        f.QuotationBillNo = billNo;
        f.show();
        QCOMPARE(prompter.texts(), QStringList{"该订货单不存在或尚未保存"});
        // The screen closes itself after the message, which may happen after show returns, hence
        // QTRY_VERIFY.
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Head"), 0);
        QCOMPARE(count(book.db(), failing ? "select count(*) from Receipt_Detail_gone" : "select count(*) from Receipt_Detail"), 0);
        // No receipt number was drawn, since Sys_ID_Autoincrement has no row for receipt_head.
        QCOMPARE(Database::scalar(book.db(), "select CurrID from Sys_ID_Autoincrement where tablename = 'receipt_head'")
                     .toString(),
                 QString());
    }
};

QTEST_MAIN(tst_Receipt)
#include "tst_receipt.moc"
