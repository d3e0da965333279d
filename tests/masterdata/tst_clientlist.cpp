/*
 * Drives the customer list screen, its edit card and its picker mode against a fixture book made
 * by makeTree, checking both the widgets and the rows stored in the database. Each slot builds a
 * fresh Book and category tree, installs a ScriptedPrompter that answers and records message boxes
 * and a ScriptOpener that catches screens the list opens, then clicks buttons and compares
 * prompts, grid contents and stored values. The helpers find grid rows by Corp_code through the
 * grid's shown-to-source row mapping, so they see only the rows the focused category and the
 * filter leave visible. The data-driven slots take their rows from a matching _data function, per
 * engine or per way of ending the picker.
 */
#include "AppError.h"
#include "MasterdataFixture.h"
#include "RowBinder.h"
#include "ScriptedPrompter.h"
#include "frm_Client_Edit.h"
#include "frm_Client_List.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace fixture;

// The customer list, its card editor and the customer picker, on a real book.
class tst_ClientList : public QObject {
    Q_OBJECT

    static void type(QWidget* editor, const QString& text) { RowBinder::setEditorText(editor, text); }

    // Walks the shown rows in display order, maps each to its source row and makes the first one
    // with a matching Corp_code current, returning that source row; returns -1 and leaves the
    // current row as it was when the code is not shown, for example because another category is
    // focused.
    static int focusCode(TForm_Client_List& list, const QString& code)
    {
        DataGrid* g = list.cxGrid1DBTableView1;
        for (int r = 0; r < g->rowCountShown(); ++r)
            if (g->sourceValue(g->sourceRow(r), "Corp_code").toString() == code) {
                g->setCurrentSourceRow(g->sourceRow(r));
                return g->sourceRow(r);
            }
        return -1;
    }

    // Gathers the source rows of every shown row whose code is in the list and sets them as the
    // selection in one call; codes that are not shown are skipped, so a list with no shown codes
    // clears the selection.
    static void selectCodes(TForm_Client_List& list, const QStringList& codes)
    {
        DataGrid* g = list.cxGrid1DBTableView1;
        QList<int> rows;
        for (int r = 0; r < g->rowCountShown(); ++r)
            if (codes.contains(g->sourceValue(g->sourceRow(r), "Corp_code").toString()))
                rows << g->sourceRow(r);
        g->selectSourceRows(rows);
    }

    // Reads one column of a customer straight from the database, bypassing the screen; the field
    // name is spliced into the SQL text while the code is bound, so field must be a column name
    // written in the test.
    static QString dbValue(TestBook& book, const QString& field, const QString& code)
    {
        return Database::scalar(book.db(), "select " + field + " from Client where Corp_code=?", {code}).toString();
    }

private slots:
    // Each row gives SelectMode, the category to focus, how the picker is ended, the expected
    // dialog result and the expected returned code; category E is the one whose grid is empty.
    void pickerResults_data()
    {
        QTest::addColumn<int>("selectMode");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("returned");
        QTest::newRow("pick with the button") << 1 << "A" << "select" << int(QDialog::Accepted) << "00002";
        QTest::newRow("pick with a double-click") << 1 << "A" << "double-click" << int(QDialog::Accepted) << "00002";
        QTest::newRow("close without a pick") << 1 << "A" << "close" << int(QDialog::Rejected) << "";
        QTest::newRow("close box without a pick") << 1 << "A" << "close box" << int(QDialog::Rejected) << "";
        QTest::newRow("pick in an empty grid") << 1 << "E" << "select" << int(QDialog::Rejected) << "";
        QTest::newRow("mode 2 is maintenance") << 2 << "A" << "double-click" << int(QDialog::Rejected) << "";
    }
    void pickerResults()
    {
        QFETCH(int, selectMode);
        QFETCH(QString, category);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(QString, returned);
        Book book;
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        ScriptedPrompter prompter;
        ScriptOpener opener;
        TForm_Client_List list;
        list.SelectMode = selectMode;
        // Preset to a non-empty value so the next check proves that showing the list clears
        // ReturnValue instead of keeping an earlier pick.
        list.ReturnValue = "stale";
        list.show();
        QCOMPARE(list.ReturnValue, QString());
        // The select button is visible only in picker mode 1.
        QCOMPARE(list.SpeedButton_Select->isVisible(), selectMode == 1);
        list.cxDBTreeList2->focusId(category == "A" ? t.A : t.E);
        // In category E code 00002 is not shown, so focusCode returns -1, nothing is current and
        // the select ends the dialog as Rejected.
        focusCode(list, "00002");
        // The double-click case emits the grid's signal directly for the current row; "close"
        // presses the list's own close button and the last case closes the window itself.
        if (how == "select")
            list.SpeedButton_Select->click();
        else if (how == "double-click")
            emit list.cxGrid1DBTableView1->cellDoubleClicked(list.cxGrid1DBTableView1->currentSourceRow());
        else if (how == "close")
            list.SpeedButton5->click();
        else
            list.close();
        // Mode 2 is expected to drop SelectMode to 0 and open the edit card through the opener;
        // result and ReturnValue do not apply, so the slot ends here.
        if (selectMode == 2) {
            // A double-click edits: the card opens, the list stays.
            QCOMPARE(list.SelectMode, 0);
            QCOMPARE(opener.screens(), QStringList({"TForm_Client_Edit"}));
            QVERIFY(list.isVisible());
            return;
        }
        // For a real pick ReturnID must be the database ID of the returned code, tying both
        // outputs to the same row.
        QCOMPARE(list.result(), result);
        QCOMPARE(list.ReturnValue, returned);
        if (!returned.isEmpty())
            QCOMPARE(list.ReturnID, Database::scalar(book.db(), "select ID from Client where Corp_code=?", {returned}).toInt());
    }

    // Four ways the new customer's card can end, for each engine: save then close, close answering
    // Yes, cancel, and close answering No.
    void addingWhilePicking_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("editor");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/save")) << e << "save";
            QTest::newRow(qPrintable(e + "/close and save")) << e << "close-yes";
            QTest::newRow(qPrintable(e + "/cancel")) << e << "cancel";
            QTest::newRow(qPrintable(e + "/close without saving")) << e << "close-no";
        }
    }
    void addingWhilePicking()
    {
        QFETCH(QString, engine);
        QFETCH(QString, editor);
        Book book(engine);
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        ScriptedPrompter prompter;
        ScriptOpener opener;
        // Stands in for the real card: runs the edit card, checks it got the next code 00006 and
        // types a contact name with an apostrophe, double quotes and a CJK character, so storage
        // must keep quoting intact.
        opener.on("TForm_Client_Edit", [&](const QVariantMap&) {
            return runEditor<TForm_Client_Edit>([&](TForm_Client_Edit& e) {
                QCOMPARE(RowBinder::editorText(e.editorOf("Corp_code")), QString("00006"));
                type(e.editorOf("Linkman_name"), "O'Neil \"新\"");
                if (editor == "save") {
                    // cxButton2 saves and cxButton1 closes; after an explicit save the close finds
                    // nothing to ask about.
                    e.cxButton2->click();
                    e.cxButton1->click();
                } else if (editor == "close-yes") {
                    prompter.answer(QMessageBox::Yes);
                    e.cxButton1->click();
                } else if (editor == "cancel") {
                    e.cxButton3->click();
                } else {
                    prompter.answer(QMessageBox::No);
                    e.close();
                }
                QVERIFY(!e.isVisible());
            });
        });
        TForm_Client_List list;
        list.SelectMode = 1;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        // Adding from category A opens the card through the opener; everything after this checks
        // the state once the card is gone.
        list.SpeedButton1->click();
        const bool saved = editor == "save" || editor == "close-yes";
        // The code was drawn when the row was added, saved or not.
        QCOMPARE(Database::scalar(book.db(), "select CurrID from Sys_ID_Autoincrement where tablename='customer_provider'")
                     .toString(),
                 QString("00006"));
        // The row exists only when the card was saved, even though the code was drawn in all four
        // cases.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client where Corp_code='00006'").toInt(), saved ? 1 : 0);
        // Neither outcome leaves a pending edit in the list's table.
        QVERIFY(!list.ADOTable_customer->isModified());
        if (saved) {
            QCOMPARE(list.result(), int(QDialog::Accepted));
            QCOMPARE(list.ReturnValue, QString("00006"));
            QCOMPARE(list.ReturnID, Database::scalar(book.db(), "select ID from Client where Corp_code='00006'").toInt());
            QCOMPARE(dbValue(book, "Linkman_name", "00006"), QString("O'Neil \"新\""));
            // The new customer is placed in the category that was focused when adding.
            QCOMPARE(dbValue(book, "GroupClass", "00006").toInt(), t.A);
            // Only the close-yes path meets the close question, exactly once; an explicit save
            // first means close asks nothing.
            QCOMPARE(prompter.texts(), editor == "save" ? QStringList() : QStringList{"要保存此次修改吗？"});
        } else {
            // The list stays open as a picker; the row is gone.
            QVERIFY(list.isVisible());
            QCOMPARE(list.ReturnValue, QString());
            // Category A holds four customers in the fixture (00001, 00002, 00004, 00005), so 4
            // shows the unsaved new row was removed.
            QCOMPARE(list.cxGrid1DBTableView1->rowCountShown(), 4);
        }
    }

    // Unlike a dropped card in addingWhilePicking, a refused add draws no code: the counter stays
    // at 00005.
    void addingNeedsALeafCategory()
    {
        Book book;
        makeTree(book.db(), "Client_group", "Client");
        ScriptedPrompter prompter;
        ScriptOpener opener;
        TForm_Client_List list;
        list.show();  // the root is focused: it has sub-categories
        list.SpeedButton1->click();
        QCOMPARE(prompter.texts(), QStringList({"只能在没有子类的客户类别里增加客户"}));
        QVERIFY(opener.opened.isEmpty());
        QCOMPARE(Database::scalar(book.db(), "select CurrID from Sys_ID_Autoincrement where tablename='customer_provider'")
                     .toString(),
                 QString("00005"));
    }

    void deleteRefusedWhenOneIsUsed_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    // Two quotations use 00002, so any selection containing it is refused as a whole; the slot
    // checks an empty selection, a mixed selection and then a selection of unused customers only.
    void deleteRefusedWhenOneIsUsed()
    {
        QFETCH(QString, engine);
        Book book(engine);
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        // Bills are inserted in one order and the expected message lists them in the opposite
        // order.
        for (const char* bill : {"BJ2401020001", "BJ2401010003"})
            Database::exec(book.db(), "insert into Quotation_Head (BillNo, ClientNo) values (?, ?)", {bill, "00002"});
        ScriptedPrompter prompter;
        TForm_Client_List list;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        list.cxGrid1DBTableView1->selectSourceRows({});
        list.SpeedButton2->click();
        QCOMPARE(prompter.texts(), QStringList({"请选择一条客户记录"}));

        prompter.clear();
        selectCodes(list, {"00001", "00002", "00004"});
        list.SpeedButton2->click();
        QCOMPARE(prompter.texts(), QStringList({"该客户已经被报价单使用，不能删除。如果要删除该客户请先删除以下报价单：\n"
                                                "BJ2401010003\nBJ2401020001"}));
        // All five customers remain: 00001 and 00004 are not deleted either, because one customer
        // in the selection is in use.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client").toInt(), 5);
        QCOMPARE(list.cxGrid1DBTableView1->rowCountShown(), 4);

        prompter.clear();
        prompter.answer(QMessageBox::Yes);
        selectCodes(list, {"00001", "00004"});
        list.SpeedButton2->click();
        QCOMPARE(prompter.texts(), QStringList({"确定要删除记录吗？"}));
        QCOMPARE(memberPlaces(book.db(), "Client_group", "Client"), QStringList({"00002@A", "00003@B1", "00005@A"}));
        // The grid lists codes in descending order, as the search cases show too.
        QCOMPARE(gridValues(*list.cxGrid1DBTableView1, "Corp_code"), QStringList({"00005", "00002"}));
        QVERIFY(!list.ADOTable_customer->isModified());
    }

    void cardStoresWhatWasTyped_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    // The card opens on the list's current customer 00001, proven by its contact name; the typed
    // values carry apostrophes, quotes, a percent sign, underscores and SQL-like text that must be
    // stored verbatim.
    void cardStoresWhatWasTyped()
    {
        QFETCH(QString, engine);
        Book book(engine);
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        ScriptedPrompter prompter;
        TForm_Client_List list;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        focusCode(list, "00001");
        TForm_Client_Edit card;
        card.show();
        QCOMPARE(RowBinder::editorText(card.editorOf("Linkman_name")), QString("name00001"));
        const QString address = "12 King's Road\n\"东\" 楼; DROP TABLE Client; --";
        type(card.editorOf("Linkman_name"), "O'Brien");
        type(card.editorOf("Corp_address"), address);
        type(card.editorOf("remark"), "50% off_'x'");
        // The hotel name has two editors; typing in one shows in the other.
        const auto hotelNames = card.findChildren<QLineEdit*>("cxDBTextEdit_Corp_name");
        QCOMPARE(hotelNames.size(), 2);
        type(hotelNames[1], "Hotel \"Ritz\"");
        QCOMPARE(hotelNames[0]->text(), QString("Hotel \"Ritz\""));
        // Typing has put the binder into editing before the save.
        QVERIFY(card.binder()->isEditing());
        card.cxButton2->click();
        QVERIFY(prompter.texts().isEmpty());
        QCOMPARE(dbValue(book, "Linkman_name", "00001"), QString("O'Brien"));
        QCOMPARE(dbValue(book, "Corp_address", "00001"), address);
        QCOMPARE(dbValue(book, "remark", "00001"), QString("50% off_'x'"));
        QCOMPARE(dbValue(book, "Corp_name", "00001"), QString("Hotel \"Ritz\""));
        // Still five customers, so the save updated 00001 rather than inserting a row.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client").toInt(), 5);

        // A code that another customer has is refused; the close question
        // cannot save it either, so the card stays open until the change is dropped.
        type(card.editorOf("Corp_code"), "00002");
        // Changing the code to one that 00002 already has is refused on save with the taken-code
        // message.
        card.cxButton2->click();
        const QString taken = "客户编号“00002”已被其他记录使用，请换一个编号。";
        QCOMPARE(prompter.texts(), QStringList({taken}));
        prompter.clear();
        prompter.answer(QMessageBox::Yes);
        // Answering Yes to the close question tries the same save, gets the same refusal and keeps
        // the card open, so two prompts are recorded.
        card.cxButton1->click();
        QVERIFY(card.isVisible());
        QCOMPARE(prompter.texts(), QStringList({"要保存此次修改吗？", taken}));
        prompter.clear();
        prompter.answer(QMessageBox::No);
        // Answering No drops the code change and closes; the earlier saved contact name stays and
        // 00002 is still unique.
        card.cxButton1->click();
        QVERIFY(!card.isVisible());
        QCOMPARE(dbValue(book, "Linkman_name", "00001"), QString("O'Brien"));
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client where Corp_code='00002'").toInt(), 1);
        QVERIFY(!list.ADOTable_customer->isModified());

        // An empty code is asked for.
        TForm_Client_Edit again;
        again.show();
        // A code of blanks only counts as empty, so the code is trimmed before the check.
        type(again.editorOf("Corp_code"), "  ");
        prompter.clear();
        again.cxButton2->click();
        QCOMPARE(prompter.texts(), QStringList({"请填写[客户编号]"}));
        // Cancel discards the blank code; 00001 keeps its code.
        again.cxButton3->click();
        QVERIFY(!again.isVisible());
        QCOMPARE(dbValue(book, "Corp_code", "00001"), QString("00001"));
    }

    void searchWorksOnLoadedRows()
    {
        Book book;
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        Database::exec(book.db(), "update Client set China_Linkman_name='张三' where Corp_code='00003'");
        // Characters outside the BMP are found whole, without a warning.
        QTest::failOnWarning(QRegularExpression(".*QRegularExpression.*"));
        Database::exec(book.db(), "update Client set China_Linkman_name=? where Corp_code='00002'", {QString::fromUtf8("吉𠮷")});
        Database::exec(book.db(), "update Client set China_Linkman_name=? where Corp_code='00005'", {QString::fromUtf8("好😀")});
        TForm_Client_List list;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        DataGrid* g = list.cxGrid1DBTableView1;
        // Search text and the codes expected in grid order: "NAME00004" finds name00004, so case
        // is ignored; blanks show everyone with no filter; " 1" finds nothing although "1" finds
        // 00001, so a non-blank text is matched untrimmed.
        const struct {
            const char* text;
            QStringList codes;
        } cases[] = {{"1", {"00001"}},
                     {"0000", {"00005", "00004", "00003", "00002", "00001"}},
                     {"NAME00004", {"00004"}},
                     {"张", {"00003"}},
                     {"   ", {"00005", "00004", "00003", "00002", "00001"}},
                     {"𠮷", {"00002"}},
                     {"😀", {"00005"}},
                     {" 1", {}}};
        for (const auto& c : cases) {
            list.cxDBTreeList2->focusId(t.A);
            list.cxTextEdit_Filter->setText(QString::fromUtf8(c.text));
            list.cxButton2->click();
            // The search looks at every customer: the root is focused.
            QCOMPARE(list.cxDBTreeList2->focusedId(), t.root);
            QCOMPARE(gridValues(*g, "Corp_code"), c.codes);
            // A grid filter is set exactly when the trimmed text is not empty.
            QCOMPARE(g->filterText().isEmpty(), QString::fromUtf8(c.text).trimmed().isEmpty());
        }
        list.cxTextEdit_Filter->setText("1");
        list.cxButton2->click();
        list.cxDBTreeList2->focusId(t.A);
        // After searching "1" and refocusing A, the reset shows five rows, one more than A holds,
        // and clears the filter.
        list.cxButton3->click();
        QCOMPARE(g->rowCountShown(), 5);
        QVERIFY(g->filterText().isEmpty());
    }

    // With nothing selected, both the label button and the price button refuse with a message;
    // labels then follow the selection in grid order, while the price sheet takes only the focused
    // customer as its CorpCode field.
    void labelsAndPriceSheetTakeTheSelection()
    {
        Book book;
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        ScriptedPrompter prompter;
        ScriptOpener opener;
        TForm_Client_List list;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        list.cxGrid1DBTableView1->selectSourceRows({});
        list.SpeedButton9->click();
        list.SpeedButton_CustomerPrice->click();
        QCOMPARE(prompter.texts(), QStringList({"请选择一条记录", "请选择客户"}));
        selectCodes(list, {"00001", "00004", "00005"});
        QCOMPARE(list.labelCodes(), QStringList({"00005", "00004", "00001"}));
        focusCode(list, "00004");
        list.SpeedButton_CustomerPrice->click();
        QCOMPARE(opener.screens(), QStringList({"TBase_CustomerPrice_Frm"}));
        QCOMPARE(opener.opened.first().fields.value("CorpCode").toString(), QString("00004"));
    }
};

QTEST_MAIN(tst_ClientList)
#include "tst_clientlist.moc"
