/*
 * Drives TForm_Quotation_Edit on a TestBook database, mostly by triggering its named actions
 * through ActionManager1 and then reading the stored rows and the grid. ScriptedOpener answers the
 * goods picker with a basket of codes and records each screen the editor opens; ScriptedPrompter
 * records each message and answers the save question. Adding goods saves the quotation at once, so
 * the tests read stored lines through lines(), whose fields are code, quantity, price, total, gain
 * and sort number, as the lineAmounts cases bear out. The cases cover new and copied quotations,
 * exact amounts, each check message, cleaned head texts, refused lost updates, failed saves, line
 * order, goods lookups, prints behind the save question, a refused action and the rendered screen.
 */
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "DocumentsFixture.h"
#include "Frm_Quotation_Edit.h"
#include "Frm_Receipt.h"
#include "GuiSupport.h"
#include "OptionalDateEdit.h"
#include "QuotationRecords.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "ActionList.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace docs;

// The quotation editor on a real book, driven through its actions.
class tst_QuotationEdit : public QObject {
    Q_OBJECT

    static QString basketOf(std::initializer_list<const char*> codes)
    {
        // Each code becomes one line of the form code followed by "=x", and the lines are joined
        // with newlines.
        QStringList l;
        for (const char* c : codes)
            l << QString(c) + "=x";
        return l.join('\n');
    }
    static void answerBasket(ScriptedOpener& o, std::initializer_list<const char*> codes)
    {
        // Gives the opener an OK answer whose SelectedGoods field is the list of those lines.
        o.answerOk({{"SelectedGoods", basketOf(codes).split('\n')}});
    }
    static bool run(TForm_Quotation_Edit& f, const char* action)
    {
        // Returns what trigger reports for the action name; the tests wrap it in QVERIFY, so a
        // misspelt name fails there.
        return f.ActionManager1->trigger(QLatin1String(action));
    }
    static int col(TForm_Quotation_Edit& f, const char* name)
    {
        // Grid column names carry the view's name as prefix, so callers pass only the field part.
        return f.cxGrid1DBTableView1->columnIndex(QString("cxGrid1DBTableView1") + name);
    }
    static QStringList shownCodes(TForm_Quotation_Edit& f)
    {
        QStringList out;
        // Codes are read in display order, leaving out rows the grid does not show.
        for (int r = 0; r < f.cxGrid1DBTableView1->rowCountShown(); ++r)
            out << f.cxGrid1DBTableView1->displayText(r, col(f, "GoodsNo"));
        return out;
    }
private slots:
    // The editor is opened through this registered name, so a missing registration stops the run
    // before any test.
    void initTestCase() { QVERIFY(ScreenOpener::isRegistered("TForm_Quotation_Edit")); }

    void newQuotationTakesGoods_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("mode");
        for (const QString& e : TestBook::engines()) {
            // Mode 2 is a new quotation and mode 5 a copy of CopySourceBillNo; each runs on every
            // engine.
            QTest::newRow(qPrintable(e + "/new")) << e << 2;
            QTest::newRow(qPrintable(e + "/copy")) << e << 5;
        }
    }
    void newQuotationTakesGoods()
    {
        QFETCH(QString, engine);
        QFETCH(int, mode);
        TestBook book(engine);
        login();
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", "30", "50", "5", {{"SP1", "1", "2"}}, "老备注");
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = mode;
        f.CopySourceBillNo = "BJ0001";
        f.show();
        const QDate today = QDate::currentDate();
        const QString billNo = f.headBillNo();
        // The first number drawn on a day ends in 0001, and the quotation counts as changed before
        // any goods are added.
        QCOMPARE(billNo, "BJ" + today.toString("yyMMdd") + "0001");
        QVERIFY(f.isChanged());
        // The delivery date defaults to a week ahead and the key-in date to today.
        QCOMPARE(f.cxDBDateEdit_SendDate->date(), today.addDays(7));
        QCOMPARE(f.cxDBTextEdit_KeyinDate->text(), today.toString("yyyy-MM-dd"));
        // A copy takes the remark, hotel and client of its source but not the freight or the
        // lines, so the detail table starts empty in both modes.
        QCOMPARE(f.cxDBTextEdit_Remark->text(), mode == 5 ? QString("老备注") : QString());
        QCOMPARE(f.cxDBTextEdit_Rummery->text(), mode == 5 ? QString("海景酒楼") : QString());
        QCOMPARE(f.cxDBTextEdit_Freight->text(), QString());
        QCOMPARE(f.ADOTable_Detail->rowCount(), 0);

        answerBasket(opener, {"SP1", "SP2"});
        // Adding goods opens the goods screen in SelectMode 1 and stores head and lines right
        // away. SP1 takes quantity 3 at 2.50, for a total of 7.50 and a gain of 1.50, and sort
        // numbers run from 0.
        QVERIFY(run(f, "Action_AddGoods"));
        QCOMPARE(opener.opened.last().screen, QString("Tbase_goods_frm"));
        QCOMPARE(opener.opened.last().fields.value("SelectMode").toInt(), 1);
        QCOMPARE(lines(book.db(), billNo), (QStringList{"SP1|3|2.50|7.50|1.50|0", "SP2|2|19.99|39.98|14.98|1"}));
        // After that save nothing is pending and the editor is in mode 3, the mode the
        // stored-quotation tests open with.
        QVERIFY(!f.isChanged());
        QCOMPARE(f.EditMode, 3);
        QSqlQuery h = Database::exec(book.db(),
                                     "select Keyin_User, IsDelete, isPigeonhole, ClientNo, Rummery from Quotation_Head "
                                     "where BillNo = ?",
                                     {billNo});
        QVERIFY(h.next());
        QCOMPARE(h.value(0).toString(), QString("总控账户"));
        // The stored head carries the logged-in user and both flags at 0. ClientNo is copied from
        // the source or, for a new quotation, stored as an empty string rather than NULL.
        QCOMPARE(h.value(1).toInt() + h.value(2).toInt(), 0);
        QCOMPARE(h.value(3).toString(), mode == 5 ? QString("C01") : QString(""));
        QVERIFY(!h.isNull(3));

        answerBasket(opener, {"SP1", "SP3"});
        QVERIFY(run(f, "Action_AddGoods"));
        // SP1 is already on the quotation and is skipped, so only SP3 is added, with sort number
        // 2, giving three lines.
        QCOMPARE(lines(book.db(), billNo).last(), QString("SP3|1|8.00|8.00|8.00|2"));
        QCOMPARE(lines(book.db(), billNo).size(), 3);
        DataGrid* g = f.cxGrid1DBTableView1;
        QCOMPARE(g->footerText(col(f, "GoodsNo")), QString("共 3 个货品"));
        // Footers sum the lines: 7.50 + 39.98 + 8.00 = 55.48 total, and 1.50 + 14.98 + 8.00 =
        // 24.48 gain.
        QCOMPARE(g->footerText(col(f, "Total_Price")), QString("合计:55.48"));
        QCOMPARE(g->footerText(col(f, "Gain_Money")), QString("24.48"));
        QCOMPARE(g->displayText(0, col(f, "goods_name")), QString("平开门"));
        QCOMPARE(g->displayText(2, col(f, "unit_name")), QString("套"));
        // The gain column stays hidden until cxCheckBox1 is ticked.
        QVERIFY(!g->isColumnVisible(col(f, "Gain_Money")));
        f.cxCheckBox1->setChecked(true);
        QVERIFY(g->isColumnVisible(col(f, "Gain_Money")));
        QVERIFY(prompter.shown.isEmpty());
        f.close();
        QVERIFY(prompter.shown.isEmpty());
        // With nothing pending, closing asks nothing and ends Rejected.
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }

    // 添加货品 on a stored quotation whose SortNo has a gap: the new lines
    // follow the highest (7) in the basket's order, each goods
    // once, codes already on the quotation skipped, each with its goods'
    // defaults; goods without a purchase price leave the line's empty, a
    // code without goods gives zeros. The grid holds the lines as stored.
    void addGoodsToAStoredQuotation_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void addGoodsToAStoredQuotation()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        addGoods(book.db());
        // Both lines start without a price. SP9 is then given sort number 7, which leaves a gap
        // after SP1 at 0.
        addQuotation(book.db(), "BJ0001", QVariant(), QVariant(), QVariant(), {{"SP1", "1", "1"}, {"SP9", "1", "1"}});
        Database::exec(book.db(), "update Quotation_Detail set SortNo = 7 where GoodsNo = 'SP9'");
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // The basket holds SP2 twice, SP1, which is already stored, and SPX, a code without goods.
        answerBasket(opener, {"SP2", "SP1", "SP3", "SP2", "SP5", "SPX", "SP4"});
        QVERIFY(run(f, "Action_AddGoods"));
        // New lines number from 8, one past 7, and the duplicate SP2 and stored SP1 are dropped.
        // SP5 shows the gain: 5.02 − 2 × 1.23 = 2.56.
        QCOMPARE(lines(book.db(), "BJ0001"),
                 (QStringList{"SP1|1|-|1.00|-|0", "SP9|1|-|1.00|-|7", "SP2|2|19.99|39.98|14.98|8",
                              "SP3|1|8.00|8.00|8.00|9", "SP5|2|2.51|5.02|2.56|10", "SPX|0|0.00|0.00|0.00|11",
                              "SP4|1|10.00|10.00|4.00|12"}));
        // The code without goods stores a purchase price of 0, while goods that have none store
        // NULL.
        QCOMPARE(count(book.db(), "select count(*) from Quotation_Detail where GoodsNo = 'SPX' and purchase_Price = 0"), 1);
        QVERIFY(!f.isChanged());
        BatchTableModel* m = f.ADOTable_Detail;
        QCOMPARE(m->rowCount(), 7);
        const int sp5 = m->rowOfKey(Database::scalar(book.db(), "select id from Quotation_Detail where GoodsNo = 'SP5'"));
        // The row is found by its stored id, so the check holds whatever row the model gives it.
        QVERIFY(sp5 >= 2);
        QCOMPARE(Money::fromVariant(m->value(sp5, "Gain_Money")).toString(2), QString("2.56"));
        QCOMPARE(m->value(sp5, "SortNo").toInt(), 10);
        DataGrid* g = f.cxGrid1DBTableView1;
        // The current row ends on the last added line, SP4.
        QCOMPARE(g->currentSourceRow(), m->rowOfKey(Database::scalar(book.db(), "select id from Quotation_Detail "
                                                                                 "where GoodsNo = 'SP4'")));
        // 1.00 + 1.00 + 39.98 + 8.00 + 5.02 + 0.00 + 10.00 = 65.00.
        QCOMPARE(g->footerText(col(f, "Total_Price")), QString("合计:65.00"));
        QCOMPARE(g->displayText(g->gridModel()->rowOfSource(sp5), col(f, "unit_name")), QString("套"));
        // Of the four added goods only SP3 stores NULL, as the next check confirms.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Quotation_Detail where purchase_Price is null "
                                             "and GoodsNo in ('SP2', 'SP3', 'SP4', 'SP5')")
                     .toInt(),
                 1);
        QVERIFY(Database::scalar(book.db(), "select purchase_Price from Quotation_Detail where GoodsNo = 'SP3'").isNull());
        QCOMPARE(Money::fromVariant(
                     Database::scalar(book.db(), "select purchase_Price from Quotation_Detail where GoodsNo = 'SP5'")),
                 Money::fromString("1.23"));
        QVERIFY(prompter.shown.isEmpty());
    }

    void lineAmountsAreExact_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("purchase");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("gain");
        // In each case the total is quantity × price rounded to two places, and the gain is that
        // rounded total minus quantity × purchase, then rounded.
        QTest::newRow("defaults") << "3" << "2.50" << "2.00" << "7.50" << "1.50";
        QTest::newRow("qty 4") << "4" << "2.5" << "2" << "10.00" << "2.00";
        // 0.5 × 2.01 = 1.005 rounds half up to 1.01; the gain is 1.01 − 0.50 = 0.51.
        QTest::newRow("half up") << "0.5" << "2.01" << "1.00" << "1.01" << "0.51";
        // 1.5 × 3.33 = 4.995 rounds to 5.00, and the gain 5.00 − 3.315 = 1.685 rounds to 1.69, so
        // the gain comes from the rounded total.
        QTest::newRow("gain of rounded total") << "1.5" << "3.33" << "2.21" << "5.00" << "1.69";
        // An empty purchase counts as none, so the gain equals the total.
        QTest::newRow("no purchase") << "2" << "1.25" << "" << "2.50" << "2.50";
        // −1 × 0.005 = −0.005 rounds away from zero to −0.01.
        QTest::newRow("negative half away") << "-1" << "0.005" << "0" << "-0.01" << "-0.01";
    }
    void lineAmountsAreExact()
    {
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, purchase);
        QFETCH(QString, total);
        QFETCH(QString, gain);
        // Amounts go in as text through Money::fromString and are compared with two places.
        const auto a = QuotationRecords::lineAmounts(Money::fromString(qty), Money::fromString(price),
                                                     Money::fromString(purchase));
        QCOMPARE(a.total.toString(2), total);
        QCOMPARE(a.gain.toString(2), gain);
    }

    void editedLineRecomputes()
    {
        TestBook book;
        login();
        addGoods(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.show();
        // Goods prices have 4 places: the line takes them rounded to 2.
        answerBasket(opener, {"SP5", "SP1"});
        QVERIFY(run(f, "Action_AddGoods"));
        QCOMPARE(lines(book.db(), f.headBillNo()).first(), QString("SP5|2|2.51|5.02|2.56|0"));
        BatchTableModel* m = f.ADOTable_Detail;
        // key(1) is the key of source row 1, and rowOfKey maps it back; that row is checked to be
        // SP1, matching the basket order SP5, SP1.
        const int sp1 = m->rowOfKey(m->key(1));
        QCOMPARE(m->value(sp1, "GoodsNo").toString(), QString("SP1"));
        GridModel* gm = f.cxGrid1DBTableView1->gridModel();
        const int row = gm->rowOfSource(sp1);
        // Edits go through the grid model, as a user's would, at SP1's shown row.
        QVERIFY(gm->setData(gm->index(row, col(f, "Total_Price")), "9"));
        // A total typed by hand is kept as entered.
        QCOMPARE(Money::fromVariant(m->value(sp1, "Total_Price")).toString(2), QString("9.00"));
        QVERIFY(gm->setData(gm->index(row, col(f, "Remark")), "备注"));
        // Editing another field, such as Remark, leaves the hand-typed total alone.
        QCOMPARE(Money::fromVariant(m->value(sp1, "Total_Price")).toString(2), QString("9.00"));
        QVERIFY(gm->setData(gm->index(row, col(f, "QTY")), "4"));
        // A new quantity recomputes from the stored price and purchase: 4 × 2.50 = 10.00, and the
        // gain is 10.00 − 4 × 2.00 = 2.00.
        QCOMPARE(Money::fromVariant(m->value(sp1, "Total_Price")).toString(2), QString("10.00"));
        QCOMPARE(Money::fromVariant(m->value(sp1, "Gain_Money")).toString(2), QString("2.00"));
        QVERIFY(f.isChanged());
        QVERIFY(run(f, "Action_Save"));
        // A successful save leaves Action_Save checked; the failing cases check that it stays
        // unchecked.
        QVERIFY(f.ActionManager1->action("Action_Save")->isChecked());
        QCOMPARE(lines(book.db(), f.headBillNo()).last(), QString("SP1|4|2.50|10.00|2.00|1"));
    }

    // Every check and no-selection message of the editor.
    void messages_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        // Each setup makes exactly one check fail. Clearing the date adds a line first, so only
        // the date is missing; with no setup the default date passes and the empty lines fail.
        QTest::newRow("no delivery date") << "clearSendDate" << "Action_Save" << "请填写[交货日期]";
        QTest::newRow("no lines") << "" << "Action_Save" << "请为该收据添加货品";
        // One line with goods and two blank ones: the blank lines fail the goods-code check.
        QTest::newRow("line without goods") << "blankLines" << "Action_Save" << "请填写商品明细的[货品编号]";
        QTest::newRow("delete nothing") << "" << "Action_DeleteGoods" << "请选择要删除的商品";
        QTest::newRow("edit nothing") << "" << "Action_GoodsEdit" << "请选择货品";
        // Action3, Action6 and Action7 need a selected line; with none, each shows its own
        // message.
        QTest::newRow("picture of nothing") << "" << "Action3" << "请选择一个商品";
        QTest::newRow("up nothing") << "" << "Action6" << "请选择商品";
        QTest::newRow("down nothing") << "" << "Action7" << "请选择商品";
        // A selected line whose code has no goods record gets the no-picture message.
        QTest::newRow("picture without goods row") << "unknownGoods" << "Action3" << "该商品还没有图片";
    }
    void messages()
    {
        QFETCH(QString, setup);
        QFETCH(QString, action);
        QFETCH(QString, message);
        TestBook book;
        login();
        addGoods(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.show();
        BatchTableModel* m = f.ADOTable_Detail;
        if (setup == "clearSendDate") {
            m->setValue(m->appendRow(), "GoodsNo", "SP1");
            f.cxDBDateEdit_SendDate->clear();
        } else if (setup == "blankLines") {
            m->setValue(m->appendRow(), "GoodsNo", "SP1");
            m->appendRow();
            m->appendRow();
        } else if (setup == "unknownGoods") {
            m->setValue(m->appendRow(), "GoodsNo", "SP9");
            f.cxGrid1DBTableView1->selectSourceRows({0});
        }
        // Every row ends the same way: one message, Save unchecked, nothing written to head or
        // lines, and no screen opened.
        QVERIFY(run(f, qPrintable(action)));
        QCOMPARE(prompter.texts(), QStringList{message});
        QVERIFY(!f.ActionManager1->action("Action_Save")->isChecked());
        QCOMPARE(count(book.db(), "select count(*) from Quotation_Head"), 0);
        QCOMPARE(count(book.db(), "select count(*) from Quotation_Detail"), 0);
        QVERIFY(opener.opened.isEmpty());
    }

    // 收据 of a new quotation answered No: the quotation is dropped, so there
    // are no receipts to open, and the user is told.
    void receiptsOfADroppedQuotation_data()
    {
        QTest::addColumn<int>("mode");
        // Modes 2 and 5 both start unsaved, so Action1 asks the save question first.
        QTest::newRow("new") << 2;
        QTest::newRow("copy") << 5;
    }
    void receiptsOfADroppedQuotation()
    {
        QFETCH(int, mode);
        TestBook book;
        login();
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", "30", "50", "5", {{"SP1", "1", "2"}});
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = mode;
        f.CopySourceBillNo = "BJ0001";
        f.show();
        prompter.answer(QMessageBox::No);
        QVERIFY(run(f, "Action1"));
        // No drops the quotation, so the editor reports that it does not exist or is not saved and
        // opens no receipts screen; only the source quotation stays stored.
        QCOMPARE(prompter.texts(), (QStringList{"该收据已修改但还未保存，是否要保存？", "该订货单不存在或尚未保存"}));
        QVERIFY(opener.opened.isEmpty());
        QCOMPARE(count(book.db(), "select count(*) from Quotation_Head"), 1);
    }

    // The head's text boxes store no NUL, control or format characters, on
    // both engines, and the quotation can be saved again afterwards.
    void headTextsAreCleaned_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void headTextsAreCleaned()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", "30", "50", "5", {{"SP1", "1", "2"}});
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // Building the string from QChar(0) keeps the NUL inside the QString instead of ending a C
        // string.
        const QString nul(QChar(0));
        // Zero-width space, byte-order mark, tab, escape and other control characters go in at the
        // start, middle or end of the fields.
        f.cxDBTextEdit_ClientName->setText("李" + nul + "四\u200B");
        f.cxDBTextEdit_Rummery->setText("海\x01景" + nul);
        f.cxDBTextEdit_Country->setText("\uFEFF中国");
        f.cxDBTextEdit_telephon->setText("12" + nul + "3\t");
        f.cxDBTextEdit_Remark->setText("备" + nul + "注\x1b");
        QVERIFY(run(f, "Action_Save"));
        QVERIFY(f.ActionManager1->action("Action_Save")->isChecked());
        auto head = [&] {
            QSqlQuery q = Database::exec(book.db(), "select Add_ClientName, Rummery, Country, telephon, Remark "
                                                    "from Quotation_Head where BillNo = 'BJ0001'");
            QStringList out;
            q.next();
            for (int i = 0; i < 5; ++i)
                out << q.value(i).toString();
            return out;
        };
        // The saved texts lose every one of those characters and keep the rest in order.
        QCOMPARE(head(), (QStringList{"李四", "海景", "中国", "123", "备注"}));
        // Typed characters are refused as they come.
        f.cxDBTextEdit_Remark->clear();
        // insert() passes each piece through the field as typing would: the zero-width space and
        // \x02 are refused and the rest is kept.
        f.cxDBTextEdit_Remark->insert("新\u200B备注");
        f.cxDBTextEdit_Remark->insert("\x02!");
        QCOMPARE(f.cxDBTextEdit_Remark->text(), QString("新备注!"));
        QVERIFY(run(f, "Action_Save"));
        QCOMPARE(head().last(), QString("新备注!"));
        QVERIFY(prompter.shown.isEmpty());
    }

    // Two screens on one quotation, or a screen and another program: the
    // later save of a line changed meanwhile is refused, nothing of it is
    // written and its edits stay on the screen.
    void lostUpdateRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("otherScreen");
        for (const QString& e : TestBook::engines()) {
            // The two cases use either two screens on the stored quotation or one screen and a
            // separate connection, each on every engine.
            QTest::newRow(qPrintable(e + "/two screens")) << e << true;
            QTest::newRow(qPrintable(e + "/another program")) << e << false;
        }
    }
    void lostUpdateRefused()
    {
        QFETCH(QString, engine);
        QFETCH(bool, otherScreen);
        TestBook book(engine);
        login();
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", QVariant(), QVariant(), QVariant(), {{"SP1", "1", "2"}});
        Database::exec(book.db(), "update Quotation_Detail set Price = 2, purchase_Price = 1, Gain_Money = 1");
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        auto open = [](TForm_Quotation_Edit& f) {
            f.EditMode = 3;
            f.QuotationBillNo = "BJ0001";
            f.show();
        };
        auto setQty = [&](TForm_Quotation_Edit& f, const char* qty) {
            GridModel* gm = f.cxGrid1DBTableView1->gridModel();
            QVERIFY(gm->setData(gm->index(gm->rowOfSource(0), col(f, "QTY")), qty));
        };
        TForm_Quotation_Edit a, b;
        // Both screens load before either change, so each holds the line as first stored.
        open(a);
        open(b);
        QStringList stored;
        if (otherScreen) {
            setQty(a, "7");
            QVERIFY(run(a, "Action_Save"));
            // 7 × 2.00 = 14.00, and the gain is 14.00 − 7 × 1.00 = 7.00.
            stored = QStringList{"SP1|7|2.00|14.00|7.00|0"};
        } else {
            // A cloned connection acts as the other program and changes only the price, so the
            // total and gain stay as before.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(book.db(), "other");
            QVERIFY(other.open());
            Database::exec(other, "update Quotation_Detail set Price = 3");
            other.close();
            // The handle is reset before removeDatabase, since Qt warns about removing a
            // connection still in use.
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase("other");
            stored = QStringList{"SP1|1|3.00|2.00|1.00|0"};
        }
        QCOMPARE(lines(book.db(), "BJ0001"), stored);
        QVERIFY(prompter.shown.isEmpty());

        setQty(b, "5");
        b.cxDBTextEdit_Remark->setText("乙改");
        // b's save of a line changed meanwhile fails with the database message. Nothing of b is
        // stored, the head's remark included.
        QVERIFY(run(b, "Action_Save"));
        QCOMPARE(prompter.texts(),
                 QStringList{"保存订货单出错，数据库提示：数据已被其他用户修改，请关闭后重新打开再保存。"});
        QVERIFY(!b.ActionManager1->action("Action_Save")->isChecked());
        QCOMPARE(lines(book.db(), "BJ0001"), stored);
        QCOMPARE(Database::scalar(book.db(), "select Remark from Quotation_Head").toString(), QString("备注一"));
        // b keeps its pending quantity and remark, so the user still sees the edits that were
        // refused.
        QVERIFY(b.isChanged());
        QCOMPARE(plain(b.ADOTable_Detail->value(0, "QTY")), QString("5"));
        QCOMPARE(b.cxDBTextEdit_Remark->text(), QString("乙改"));
    }

    void failedSaveKeepsEverything()
    {
        TestBook book;
        login();
        addGoods(book.db());
        // The trigger aborts every insert of a line, so the first save fails at the lines.
        Database::exec(book.db(), "create trigger tr_fail before insert on Quotation_Detail "
                                  "begin select raise(abort, 'line refused'); end");
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        // The editor is created on the heap so it can be deleted before g draws its number.
        auto* f = new TForm_Quotation_Edit;
        f->show();
        const QString billNo = f->headBillNo();
        answerBasket(opener, {"SP1", "SP3"});
        // Adding goods saves at once. The failed save shows one message carrying the database
        // text, and no head is stored either.
        f->ActionManager1->trigger("Action_AddGoods");
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY(prompter.lastText().startsWith("保存订货单出错"));
        QVERIFY(prompter.lastText().contains("line refused"));
        QCOMPARE(count(book.db(), "select count(*) from Quotation_Head"), 0);
        // Both basket lines stay in the model and the editor stays changed.
        QCOMPARE(f->ADOTable_Detail->rowCount(), 2);
        QVERIFY(f->isChanged());

        // Yes with a failing save keeps the screen open.
        prompter.clear();
        prompter.answer(QMessageBox::Yes);
        // FormCloseQuery answers false, keeping the screen open after Yes ran a save that failed.
        QVERIFY(!f->FormCloseQuery());
        QCOMPARE(prompter.texts().first(), QString("该收据已修改但还未保存，是否要保存？"));

        // The failed saves kept every edit: once the database takes them,
        // the same screen saves head and lines.
        Database::exec(book.db(), "drop trigger tr_fail");
        // With the trigger gone, the same screen saves under the same number, with sort numbers 0
        // and 1.
        QVERIFY(run(*f, "Action_Save"));
        QCOMPARE(count(book.db(), "select count(*) from Quotation_Head where BillNo = ?", {billNo}), 1);
        QCOMPARE(lines(book.db(), billNo), (QStringList{"SP1|3|2.50|7.50|1.50|0", "SP3|1|8.00|8.00|8.00|1"}));
        delete f;

        // No writes nothing; the drawn number is used up.
        prompter.clear();
        TForm_Quotation_Edit g;
        g.show();
        // f stored 0001, so g draws 0002 when shown.
        QCOMPARE(g.headBillNo(), "BJ" + QDate::currentDate().toString("yyMMdd") + "0002");
        prompter.answer(QMessageBox::No);
        g.close();
        QVERIFY(!g.isVisible());
        QCOMPARE(prompter.texts(), QStringList{"该收据已修改但还未保存，是否要保存？"});
        // After No, nothing is stored under g's number.
        QCOMPARE(count(book.db(), "select count(*) from Quotation_Head where BillNo = ?", {g.headBillNo()}), 0);
    }

    void linesKeepTheirOrder()
    {
        TestBook book;
        login();
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", QVariant(), QVariant(), QVariant(),
                     {{"SP1", "1", "1"}, {"SP2", "1", "1"}, {"SP3", "1", "1"}, {"SP4", "1", "1"}});
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // Lines show in sort order.
        QCOMPARE(shownCodes(f), (QStringList{"SP1", "SP2", "SP3", "SP4"}));
        DataGrid* g = f.cxGrid1DBTableView1;
        g->selectSourceRows({1, 2});
        // Deleting SP2 and SP3 stays pending, so all four rows remain stored.
        QVERIFY(run(f, "Action_DeleteGoods"));
        QCOMPARE(count(book.db(), "select count(*) from Quotation_Detail"), 4);  // waits for the save
        answerBasket(opener, {"SP5"});
        // Adding goods saves the pending deletion too. SP5 takes 4, one past SP4's 3, so the gap
        // stays until the next save.
        QVERIFY(run(f, "Action_AddGoods"));
        QCOMPARE(lines(book.db(), "BJ0001"),
                 (QStringList{"SP1|1|-|1.00|-|0", "SP4|1|-|1.00|-|3", "SP5|2|2.51|5.02|2.56|4"}));
        const int e = f.ADOTable_Detail->rowCount() - 1;
        // e is the source row of SP5, the last line.
        g->selectSourceRows({e});
        QVERIFY(run(f, "Action7"));  // last row down: nothing
        QVERIFY(!f.isChanged());
        QVERIFY(run(f, "Action6"));
        // Up swaps SP5 with SP4 and keeps the selection on SP5's source row.
        QCOMPARE(shownCodes(f), (QStringList{"SP1", "SP5", "SP4"}));
        QCOMPARE(g->selectedSourceRows(), QList<int>{e});
        QVERIFY(run(f, "Action_Save"));
        // The save renumbers the sort numbers to 0, 1 and 2 in shown order.
        QCOMPARE(lines(book.db(), "BJ0001"),
                 (QStringList{"SP1|1|-|1.00|-|0", "SP5|2|2.51|5.02|2.56|1", "SP4|1|-|1.00|-|2"}));
        g->selectSourceRows({0});
        QVERIFY(run(f, "Action6"));  // first row up: nothing
        QVERIFY(!f.isChanged());
        QVERIFY(prompter.shown.isEmpty());
    }

    // The goods columns show name, size and unit of the goods of the lines,
    // read for those goods only; a code without goods shows itself; goods
    // added later show theirs.
    void goodsLookupsOfTheLines_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void goodsLookupsOfTheLines()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        addGoods(book.db());
        // SP1 appears twice, and SPX has no goods record.
        addQuotation(book.db(), "BJ0001", QVariant(), QVariant(), QVariant(),
                     {{"SP5", "1", "1"}, {"SP1", "1", "1"}, {"SPX", "1", "1"}, {"SP1", "2", "2"}});
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        f.show();
        DataGrid* g = f.cxGrid1DBTableView1;
        auto shown = [&] {
            QStringList out;
            for (int r = 0; r < g->rowCountShown(); ++r)
                out << QStringList{g->displayText(r, col(f, "GoodsNo")), g->displayText(r, col(f, "goods_name")),
                                   g->displayText(r, col(f, "goods_size")), g->displayText(r, col(f, "unit_name"))}
                           .join('|');
            return out;
        };
        // SP5 has no size, and SPX shows its own code in every goods column.
        QCOMPARE(shown(), (QStringList{"SP5|合页||套", "SP1|平开门|800x2000|樘", "SPX|SPX|SPX|SPX",
                                       "SP1|平开门|800x2000|樘"}));
        // The name lookup holds one entry per distinct goods found, SP5 and SP1, not one per line.
        QCOMPARE(f.LK_GoodsName->items().size(), 2);
        answerBasket(opener, {"SP4"});
        QVERIFY(run(f, "Action_AddGoods"));
        // Goods added later get their texts too.
        QCOMPARE(shown().last(), QString("SP4|折叠门|900x2100|樘"));
        QVERIFY(prompter.shown.isEmpty());
    }

    // A long quotation: the goods texts of every line are right, the first
    // lines shown as well as those further down, and after goods are added,
    // also when they are added before the lines further down were shown and
    // their save fails.
    void goodsTextsOfALongQuotation_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("addFirst");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + " scrolled first")) << e << false;
            QTest::newRow(qPrintable(e + " added first, save refused")) << e << true;
        }
    }
    void goodsTextsOfALongQuotation()
    {
        QFETCH(QString, engine);
        QFETCH(bool, addFirst);
        TestBook book(engine);
        login();
        addGoods(book.db());
        constexpr int n = 150;
        QList<std::tuple<QString, QString, QString>> items;
        for (int i = 1; i <= n; ++i) {
            // Codes run from G001 to G150. Odd numbers use unit UN001, shown as 樘, and even ones
            // UN002, shown as 套, as expected() encodes.
            const QString code = QString("G%1").arg(i, 3, 10, QChar('0'));
            Database::exec(book.db(), "insert into goods (code, Goods_name, Goods_size, Goods_unit) values (?, ?, ?, ?)",
                           {code, QString("名称%1").arg(i), QString("%1x%1").arg(i), i % 2 ? "UN001" : "UN002"});
            items.append({code, "1", "1"});
        }
        addQuotation(book.db(), "BJ0001", QVariant(), QVariant(), QVariant(), items);
        // Shown last line first: the first lines of the grid are the last read.
        Database::exec(book.db(), "update Quotation_Detail set SortNo = ? - SortNo", {n});
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        // A fixed size keeps most lines out of view at first.
        f.resize(960, 640);
        f.show();
        DataGrid* g = f.cxGrid1DBTableView1;
        auto shown = [&](int r) {
            return QStringList{g->displayText(r, col(f, "GoodsNo")), g->displayText(r, col(f, "goods_name")),
                               g->displayText(r, col(f, "goods_size")), g->displayText(r, col(f, "unit_name"))}
                .join('|');
        };
        auto expected = [](int i) {
            return QString("G%1|名称%2|%2x%2|%3").arg(i, 3, 10, QChar('0')).arg(i).arg(i % 2 ? "樘" : "套");
        };
        QCOMPARE(shown(0), expected(n));
        answerBasket(opener, {"SP4"});
        if (addFirst) {
            // The lines' table away: the save fails, the new line stays.
            Database::exec(book.db(), "alter table Quotation_Detail rename to Quotation_Detail_away");
            f.ActionManager1->trigger("Action_AddGoods");
            Database::exec(book.db(), "alter table Quotation_Detail_away rename to Quotation_Detail");
            QCOMPARE(prompter.shown.size(), 1);
            QVERIFY(prompter.lastText().startsWith("保存订货单出错"));
            prompter.clear();
        }
        // Scrolling to the bottom makes the grid show the further lines, whose texts are then
        // checked.
        g->view()->scrollToBottom();
        QVERIFY(GuiSupport::saveShot(&f, "quotation-edit-long-bottom"));
        // With addFirst, the unsaved line counts as a shown row, giving 151.
        QCOMPARE(g->rowCountShown(), n + (addFirst ? 1 : 0));
        for (int r = 0; r < n; ++r)
            QCOMPARE(shown(r), expected(n - r));
        if (!addFirst)
            QVERIFY(run(f, "Action_AddGoods"));
        QCOMPARE(g->rowCountShown(), n + 1);
        // SP4 sorts after all 150 lines, so it lands at row 150, and row 149 still shows G001.
        QCOMPARE(shown(n), QString("SP4|折叠门|900x2100|樘"));
        QCOMPARE(shown(n - 1), expected(1));
        QVERIFY(prompter.shown.isEmpty());
    }

    void printsAfterTheQuestion()
    {
        TestBook book;
        login();
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", "30", "50", QVariant(), {{"SP1", "1", "1"}});
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // The stored freight shows with two places.
        QCOMPARE(f.cxDBTextEdit_Freight->text(), QString("30.00"));

        // Unchanged: no question.
        QVERIFY(run(f, "Action4"));
        // Action4 opens TReport_CaiGou for the stored bill number.
        QCOMPARE(opener.opened.last().screen, QString("TReport_CaiGou"));
        QCOMPARE(opener.opened.last().fields.value("PrintBillNo").toString(), QString("BJ0001"));
        QVERIFY(prompter.shown.isEmpty());

        // Yes saves, then prints.
        f.cxDBTextEdit_Remark->setText("新备注");
        prompter.answer(QMessageBox::Yes);
        QVERIFY(run(f, "Action_Print"));
        QCOMPARE(opener.opened.last().screen, QString("TReport_Corvendal_Quotation"));
        // After Yes saves, Action_Print opens the report with WarningStyle false; Action5 passes
        // true.
        QCOMPARE(opener.opened.last().fields.value("WarningStyle").toBool(), false);
        QCOMPARE(Database::scalar(book.db(), "select Remark from Quotation_Head").toString(), QString("新备注"));

        // No drops the edit, then prints the stored quotation.
        f.cxDBTextEdit_Freight->setText("12.5");
        prompter.answer(QMessageBox::No);
        QVERIFY(run(f, "Action5"));
        QCOMPARE(opener.opened.last().fields.value("WarningStyle").toBool(), true);
        QCOMPARE(opener.opened.last().fields.value("PrintBillNo").toString(), QString("BJ0001"));
        // No drops the freight edit, so the screen and the store both keep 30.00.
        QCOMPARE(f.cxDBTextEdit_Freight->text(), QString("30.00"));
        QCOMPARE(Money::fromVariant(Database::scalar(book.db(), "select Freight from Quotation_Head")).toString(2),
                 QString("30.00"));

        // A failed save opens nothing.
        opener.clear();
        f.cxDBDateEdit_SendDate->clear();
        prompter.answer(QMessageBox::Yes);
        // Yes runs the save, which fails on the cleared delivery date, so no receipt screen opens
        // and the date message comes last.
        QVERIFY(run(f, "Action1"));
        QVERIFY(opener.opened.isEmpty());
        QCOMPARE(prompter.lastText(), QString("请填写[交货日期]"));

        prompter.answer(QMessageBox::No);
        // No reverts the cleared date and opens the receipts of the stored quotation.
        QVERIFY(run(f, "Action1"));
        QCOMPARE(opener.screens(), QStringList{"TForm_Receipt"});
        QCOMPARE(opener.opened.last().fields.value("QuotationBillNo").toString(), QString("BJ0001"));
    }

    // No to the question drops pending line edits too: a deleted line comes
    // back and an edited quantity shows its stored value again.
    void noRevertsPendingLines()
    {
        TestBook book;
        login();
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", QVariant(), QVariant(), QVariant(), {{"SP1", "1", "1"}, {"SP2", "2", "4"}});
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        f.show();
        DataGrid* g = f.cxGrid1DBTableView1;
        // The quantity is set directly on source row 1 (SP2), then source row 0 (SP1) is deleted,
        // and both edits stay pending.
        f.ADOTable_Detail->setValue(1, "QTY", "5");
        g->selectSourceRows({0});
        QVERIFY(run(f, "Action_DeleteGoods"));
        QCOMPARE(shownCodes(f), QStringList{"SP2"});
        QCOMPARE(g->displayText(0, col(f, "QTY")), QString("5"));
        prompter.answer(QMessageBox::No);
        QVERIFY(run(f, "Action4"));
        QCOMPARE(prompter.texts(), QStringList{"该收据已修改但还未保存，是否要保存？"});
        QCOMPARE(opener.screens(), QStringList{"TReport_CaiGou"});
        // No restores the deleted line and the stored quantity 2, and leaves nothing pending.
        QCOMPARE(shownCodes(f), (QStringList{"SP1", "SP2"}));
        QCOMPARE(g->displayText(1, col(f, "QTY")), QString("2"));
        QVERIFY(!f.isChanged());
        QCOMPARE(lines(book.db(), "BJ0001").size(), 2);
    }

    void refusedQuestionStopsPrints()
    {
        TestBook book;
        // There is no login() here; the current user is set below to a group user.
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", QVariant(), QVariant(), QVariant(), {{"SP1", "1", "1"}});
        Database::exec(book.db(), "insert into Sys_user (User_name, User_Group, type) values ('操作员', '业务组', 1)");
        // A user whose group holds every action of the editor but 退出检查是否已修改.
        Database::exec(book.db(), "delete from Sys_Operation_Table where LOWER(Form_Name) = 'form_quotation_edit'");
        RegisterFormActions(book.db(), "Form_Quotation_Edit", TForm_Quotation_Edit::actionInfos(), "action_edit", 1);
        Database::exec(book.db(), "update Sys_Operation_Table set isControl = 1");
        Database::exec(book.db(), "insert into Sys_user_Operation (User_name, Action_id) select '业务组', id "
                                  "from Sys_Operation_Table where LOWER(Form_Name) = 'form_quotation_edit' "
                                  "and LOWER(Action_Name) <> 'action_checkchange'");
        CurrUser->SetValues("操作员", "业务组");
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        f.show();
        f.cxDBTextEdit_Remark->setText("改了");
        // The print stops at the missing right, with no save question and no report, only the
        // rights message.
        run(f, "Action_Print");
        QVERIFY(opener.opened.isEmpty());
        QCOMPARE(prompter.texts(), QStringList{kNoRightText});
        // Closing still asks.
        prompter.clear();
        prompter.answer(QMessageBox::No);
        f.close();
        QCOMPARE(prompter.texts(), QStringList{"该收据已修改但还未保存，是否要保存？"});
        // Closing still asks the question, and No closes the screen.
        QVERIFY(!f.isVisible());
    }

    void rendersInMode3()
    {
        TestBook book;
        login();
        addGoods(book.db());
        addQuotation(book.db(), "BJ0001", "30", "50.5", "5",
                     {{"SP1", "2", "20"}, {"SP2", "3", "30"}, {"SP3", "2", "5"}, {"SP4", "0", "8"}});
        ScriptedPrompter prompter;
        TForm_Quotation_Edit f;
        f.EditMode = 3;
        f.QuotationBillNo = "BJ0001";
        f.show();
        // Ticking cxCheckBox1 shows the two hidden grid columns, and cxButton_Other shows the
        // preferential field.
        f.cxCheckBox1->setChecked(true);
        f.cxButton_Other->click();
        QVERIFY(f.Item_preferential->isVisible());
        QCOMPARE(f.cxDBTextEdit_preferential->text(), QString("5.00"));
        QVERIFY(GuiSupport::saveShot(&f, "quotation_edit"));
        QVERIFY(prompter.shown.isEmpty());

        // The head as the user reads it.
        const QList<std::pair<QLineEdit*, QString>> head{{f.cxDBTextEdit_BillNo, "BJ0001"},
                                                          {f.cxDBTextEdit_ClientName, "王先生"},
                                                          {f.cxDBTextEdit_Rummery, "海景酒楼"},
                                                          {f.cxDBTextEdit_Country, "中国"},
                                                          {f.cxDBTextEdit_Freight, "30.00"},
                                                          {f.cxDBTextEdit_earnest, "50.50"},
                                                          {f.cxDBTextEdit_telephon, "123"},
                                                          {f.cxDBTextEdit_Remark, "备注一"}};
        for (const auto& [box, text] : head)
            QCOMPARE(box->text(), text);
        QCOMPARE(f.cxDBDateEdit_SendDate->date(), QDate(2024, 3, 8));
        // With 附加信息 ticked the two hidden columns show.
        DataGrid* g = f.cxGrid1DBTableView1;
        QStringList captions;
        for (int c = 0; c < g->gridModel()->columnCountAll(); ++c)
            if (g->isColumnVisible(c))
                captions << g->column(c).caption;
        // Only visible columns are counted, in column order.
        QCOMPARE(captions, (QStringList{"货品编号", "货品名称", "规格", "计量单位", "数量", "单价", "总金额", "发发1",
                                        "发发", "备注"}));
        QStringList rows;
        for (int r = 0; r < g->rowCountShown(); ++r)
            rows << QStringList{g->displayText(r, col(f, "GoodsNo")), g->displayText(r, col(f, "goods_name")),
                                g->displayText(r, col(f, "goods_size")), g->displayText(r, col(f, "unit_name")),
                                g->displayText(r, col(f, "QTY")), g->displayText(r, col(f, "Total_Price"))}
                        .join('|');
        QCOMPARE(rows, (QStringList{"SP1|平开门|800x2000|樘|2|20.00", "SP2|平开门|800x2000|樘|3|30.00",
                                    "SP3|推拉窗|1500x1200|套|2|5.00", "SP4|折叠门|900x2100|樘|0|8.00"}));
        QCOMPARE(g->footerText(col(f, "GoodsNo")), QString("共 4 个货品"));
        // 20 + 30 + 5 + 8 = 63.00; SP4, with quantity 0, still counts among the four goods.
        QCOMPARE(g->footerText(col(f, "Total_Price")), QString("合计:63.00"));
    }
};

QTEST_MAIN(tst_QuotationEdit)
#include "tst_quotation_edit.moc"
