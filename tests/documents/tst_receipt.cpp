#include "BatchTableModel.h"
#include "DataGrid.h"
#include "DocumentsFixture.h"
#include "Frm_Receipt.h"
#include "GuiSupport.h"
#include "ReceiptRecords.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "ActionList.h"

#include <QTest>

using namespace docs;

// Receipts of a quotation and the generated receipt lines, on a real book.
class tst_Receipt : public QObject {
    Q_OBJECT

    // "name|size|unit|qty|price|total" of the receipt lines in id order.
    static QStringList receiptLines(const QSqlDatabase& db, const QString& billNo = "BJ0001")
    {
        QStringList out;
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
        QSqlQuery q = Database::exec(db, "select BillType, TotalPrice, remark, keyin_User from Receipt_Head "
                                         "where QuotationNo = ? order by id",
                                     {billNo});
        while (q.next())
            out << q.value(0).toString() + "|" + money(q, 1, 0) + "|" + (q.isNull(2) ? "-" : q.value(2).toString())
                       + "|" + q.value(3).toString();
        return out;
    }
    static void generationFixture(const QSqlDatabase& db)
    {
        addGoods(db);
        addQuotation(db, "BJ0001", "30", "50.50", "5",
                     {{"SP1", "2", "20.00"}, {"SP2", "3", "30.00"}, {"SP3", "2", "5.00"}, {"SP4", "0", "8.00"}});
    }

private slots:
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
            QCOMPARE(f.headText("sum_Goods_Price"), QString("63.00"));
            QCOMPARE(f.headText("Total_Price"), QString("88.00"));
            QCOMPARE(f.headText("sum_payed_money"), QString("51.00"));
            QCOMPARE(f.headText("Leave_money"), QString("37.00"));
            QCOMPARE(f.cxGrid_Receipt->footerText(0), QString("1 份收据"));
            QCOMPARE(f.cxGrid_Detail->footerText(0), QString("共 4 个货品"));
            QCOMPARE(f.cxGrid_Detail->displayText(0, 2), QString("樘"));
            QCOMPARE(f.cxGrid_Receipt->displayText(0, 2), QString("订金收据"));
            f.close();
        }
        QCOMPARE(receiptLines(book.db()), (QStringList{"平开门|800x2000|UN001|5|10|50", "推拉窗|1500x1200|UN002|2|3|5",
                                                       "折叠门|900x2100|UN001|0|0|8", "运费|-|-|-|-|30"}));
        QCOMPARE(receipts(book.db()), QStringList{"0|51|-|总控账户"});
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
            QTest::newRow(qPrintable(e + "/empty")) << e << QVariant() << true << QStringList{"推拉窗|1500x1200|UN002|2|3|5"};
            QTest::newRow(qPrintable(e + "/zero")) << e << QVariant("0") << true << QStringList{"推拉窗|1500x1200|UN002|2|3|5"};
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
        addQuotation(book.db(), "BJ0001", freight, QVariant(), QVariant(), items);
        ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001");
        QCOMPARE(receiptLines(book.db()), expected);
    }

    void failingGenerationKeepsOldLines()
    {
        TestBook book;
        login();
        generationFixture(book.db());
        Database::exec(book.db(), "insert into Receipt_Detail (HeadNo, GoodsClassName, QTY) values ('BJ0001', '旧', 1)");
        Database::exec(book.db(), "insert into Receipt_Head (QuotationNo, BillNo, BillType) values ('BJ0001', 'R1', 1)");
        Database::exec(book.db(), "create trigger tr_fail before insert on Receipt_Detail "
                                  "when NEW.GoodsClassName = '推拉窗' begin select raise(abort, 'line refused'); end");
        ScriptedPrompter prompter;
        TForm_Receipt f;
        f.QuotationBillNo = "BJ0001";
        f.show();
        prompter.answer(QMessageBox::No);
        QVERIFY(f.ActionManager1->trigger("Action4"));
        QCOMPARE(receiptLines(book.db()), QStringList{"旧|-|-|1|-|-"});
        prompter.answer(QMessageBox::Yes);
        QVERIFY(f.ActionManager1->trigger("Action4"));
        QCOMPARE(prompter.shown.size(), 3);
        QCOMPARE(prompter.shown[1].text,
                 QString("重置明细将会把现有的收据明细删除掉，然后根据报价单重新生成，确定要重置吗？"));
        QCOMPARE(prompter.shown[2].title, QString("系统提示"));
        QVERIFY(prompter.shown[2].text.startsWith("执行SQL命令出错,所有事务将被回滚!"));
        QVERIFY(prompter.shown[2].text.contains("line refused"));
        QCOMPARE(receiptLines(book.db()), QStringList{"旧|-|-|1|-|-"});
        QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 1);
        Database::exec(book.db(), "drop trigger tr_fail");
        prompter.answer(QMessageBox::Yes);
        QVERIFY(f.ActionManager1->trigger("Action4"));
        QCOMPARE(receiptLines(book.db()).size(), 4);
        QCOMPARE(f.ADOTable_Receipt_Detail->rowCount(), 4);
    }

    // Goods G0000.. each on two lines (qty 1 + 2, amount 3.00 + 4.50; the
    // second lines follow all first lines) and a freight of 30: receipt lines
    // in the order of the goods, qty 3, amount 8, price 3, then the freight,
    // at and just past the size of one multi-row statement. `clash` gives the
    // last goods the name of the first (refused by a unique index).
    static int bigQuotation(const QSqlDatabase& db, int beyond, bool clash)
    {
        const int goods = Database::rowsPerInsert(db, 8) + beyond - 1;
        Database::exec(db, "insert into unit (unit_code, Unit_name) values ('UN001', '樘')");
        Database::Transaction tx(db);
        for (int i = 0; i < goods; ++i)
            Database::exec(db, "insert into goods (code, Goods_name, Goods_size, Goods_unit) values (?, ?, ?, 'UN001')",
                           {QString("G%1").arg(i, 4, 10, QChar('0')),
                            QString("名%1").arg(clash && i == goods - 1 ? 0 : i, 4, 10, QChar('0')),
                            QString("S%1").arg(i)});
        QList<std::tuple<QString, QString, QString>> items;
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
        QCOMPARE(expected.size(), Database::rowsPerInsert(book.db(), 8) + beyond);
        QCOMPARE(receiptLines(book.db()), expected);
        QCOMPARE(count(book.db(), "select sum(Total_Price) from Receipt_Detail"), goods * 8 + 30);
    }

    // A line refused in the second statement: the old lines are back, on
    // every engine.
    void refusedChunkKeepsOldLines_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void refusedChunkKeepsOldLines()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        bigQuotation(book.db(), 1, true);
        Database::exec(book.db(), "create unique index ux_test_name on Receipt_Detail (HeadNo, GoodsClassName)");
        Database::exec(book.db(), "insert into Receipt_Detail (HeadNo, GoodsClassName, QTY) values ('BJ0001', '旧', 1)");
        QVERIFY_THROWS_EXCEPTION(DbError, ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001"));
        QCOMPARE(receiptLines(book.db()), QStringList{"旧|-|-|1|-|-"});
        // The connection is usable again.
        Database::exec(book.db(), "drop index ux_test_name");
        ReceiptRecords::buildReceiptDetail(book.db(), "BJ0001");
        QCOMPARE(receiptLines(book.db()).size(), Database::rowsPerInsert(book.db(), 8) + 1);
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
        QVERIFY(f.ActionManager1->trigger("Action1"));  // 增加收据
        QCOMPARE(receipts(book.db()), (QStringList{"0|51|-|总控账户", "1|-|备注一|总控账户"}));
        Database::exec(book.db(), "update Quotation_Head set earnest = 800");
        QVERIFY(f.ActionManager1->trigger("Action5"));  // 定金收据
        QCOMPARE(receipts(book.db()), (QStringList{"1|-|备注一|总控账户", "0|800|-|总控账户"}));
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Head where BillNo like ?",
                       {"AA" + QDate::currentDate().toString("yyMMdd") + "0003"}),
                 1);
        QCOMPARE(f.headText("sum_payed_money"), QString("800.00"));

        // Print the first selected receipt.
        f.cxGrid_Receipt->selectSourceRows({1});
        QVERIFY(f.ActionManager1->trigger("Action3"));
        QCOMPARE(opener.opened.last().screen, QString("TReport_Corvendal_ShouJu"));
        QCOMPARE(opener.opened.last().fields.value("PrintBillNo").toString(),
                 f.ADOTable_Receipt_head->value(1, "BillNo").toString());

        // A line typed by hand: amount = qty x price.
        QVERIFY(f.ActionManager1->trigger("Action_AddGoods"));
        BatchTableModel* d = f.ADOTable_Receipt_Detail;
        const int row = d->rowCount() - 1;
        GridModel* gm = f.cxGrid_Detail->gridModel();
        QVERIFY(gm->setData(gm->index(gm->rowOfSource(row), 3), "4"));
        QVERIFY(gm->setData(gm->index(gm->rowOfSource(row), 4), "6"));
        QCOMPARE(d->value(row, "Total_Price").toString(), QString("24"));
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Detail where GoodsClassName = 'aa'"), 0);
        f.postAll();
        QCOMPARE(receiptLines(book.db()).last(), QString("aa|-|-|4|6|24"));

        // Delete the hand receipt and the typed line; no question.
        f.cxGrid_Receipt->selectSourceRows({0});
        QVERIFY(f.ActionManager1->trigger("Action2"));
        QCOMPARE(receipts(book.db()), QStringList{"0|800|-|总控账户"});
        f.cxGrid_Detail->selectSourceRows({row});
        QVERIFY(f.ActionManager1->trigger("Action_DeleteGoods"));
        QCOMPARE(receiptLines(book.db()).size(), 4);
        QVERIFY(prompter.shown.isEmpty());

        f.cxGrid_Receipt->selectSourceRows({0});
        f.cxGrid_Detail->selectSourceRows({0, 1});
        QVERIFY(GuiSupport::saveShot(&f, "receipts"));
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
        f.cxGrid_Receipt->selectSourceRows({});
        f.cxGrid_Detail->selectSourceRows({});
        QVERIFY(f.ActionManager1->trigger(action));
        QCOMPARE(prompter.texts(), QStringList{message});
        QCOMPARE(receipts(book.db()).size(), 1);
        QCOMPARE(receiptLines(book.db()).size(), 4);
        QVERIFY(opener.opened.isEmpty());
    }

    void unknownQuotationWritesNothing_data()
    {
        QTest::addColumn<QString>("billNo");
        QTest::newRow("empty") << "";
        QTest::newRow("unsaved") << "BJ9999";
        QTest::newRow("deleted") << "BJ0002";
    }
    void unknownQuotationWritesNothing()
    {
        QFETCH(QString, billNo);
        TestBook book;
        login();
        generationFixture(book.db());
        addQuotation(book.db(), "BJ0002", "30", "1", QVariant(), {{"SP1", "1", "1"}});
        Database::exec(book.db(), "update Quotation_Head set IsDelete = 1 where BillNo = 'BJ0002'");
        ScriptedPrompter prompter;
        TForm_Receipt f;
        f.QuotationBillNo = billNo;
        f.show();
        QCOMPARE(prompter.texts(), QStringList{"该订货单不存在或尚未保存"});
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Head"), 0);
        QCOMPARE(count(book.db(), "select count(*) from Receipt_Detail"), 0);
        QCOMPARE(Database::scalar(book.db(), "select CurrID from Sys_ID_Autoincrement where tablename = 'receipt_head'")
                     .toString(),
                 QString());
    }
};

QTEST_MAIN(tst_Receipt)
#include "tst_receipt.moc"
