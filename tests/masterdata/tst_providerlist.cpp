/*
 * Exercises the supplier list against a fresh book per test: deleting while goods name a supplier,
 * adding while the list is a picker, printing a new card, and the columns searched. Tests taking
 * an engine run once for each engine that TestBook adds. ScriptOpener drives the edit card through
 * a callback and records which screens opened, and ScriptedPrompter answers and records message
 * boxes.
 */
#include "MasterdataFixture.h"
#include "RowBinder.h"
#include "ScriptedPrompter.h"
#include "frm_Provider_Edit.h"
#include "frm_Provider_List.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace fixture;

// The supplier list, its card and the supplier picker, on a real book.
class tst_ProviderList : public QObject {
    Q_OBJECT

    static void selectCodes(TForm_Provider_List& list, const QStringList& codes)
    {
        // Selects the shown rows whose Corp_code is listed; codes not shown are skipped without
        // notice.
        DataGrid* g = list.cxGrid1DBTableView1;
        QList<int> rows;
        for (int r = 0; r < g->rowCountShown(); ++r)
            if (codes.contains(g->sourceValue(g->sourceRow(r), "Corp_code").toString()))
                rows << g->sourceRow(r);
        g->selectSourceRows(rows);
    }

private slots:
    void deleteRefusedWhenGoodsNameTheSupplier_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void deleteRefusedWhenGoodsNameTheSupplier()
    {
        QFETCH(QString, engine);
        Book book(engine);
        makeTree(book.db(), "Provider_group", "Provider");
        // Both goods name supplier 00002 and are inserted out of code order.
        for (const auto& [code, name] : {std::pair{"SP00000002", "门锁"}, {"SP00000001", "O'Hara 螺丝"}})
            Database::exec(book.db(), "insert into goods (code, Goods_name, Provide_corp) values (?,?,?)",
                           {code, QString::fromUtf8(name), "00002"});
        ScriptedPrompter prompter;
        TForm_Provider_List list;
        list.show();
        selectCodes(list, {"00001", "00002"});
        list.SpeedButton2->click();
        // The refusal lists the goods by code, SP00000001 first, with the quote in the name kept.
        // Nothing is deleted, not even 00001, which no goods name.
        QCOMPARE(prompter.texts(), QStringList({"该供应商已经被商品使用，不能删除。如果要删除该客户请先删除以下商品：\n"
                                                "SP00000001 O'Hara 螺丝\nSP00000002 门锁"}));
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Provider").toInt(), 5);
        prompter.clear();
        // The Yes is queued before the click and answers the single confirmation.
        prompter.answer(QMessageBox::Yes);
        selectCodes(list, {"00001", "00003"});
        list.SpeedButton2->click();
        QCOMPARE(prompter.texts(), QStringList({"确定要删除记录吗？"}));
        // One confirmation deletes both 00001 and 00003; the other three stay in A.
        QCOMPARE(memberPlaces(book.db(), "Provider_group", "Provider"),
                 QStringList({"00002@A", "00004@A", "00005@A"}));
    }

    void addingWhilePickingKeepsTheListOpen()
    {
        Book book;
        const Tree t = makeTree(book.db(), "Provider_group", "Provider");
        ScriptedPrompter prompter;
        ScriptOpener opener;
        opener.on("TForm_Provider_Edit", [&](const QVariantMap&) {
            // The card names the new supplier, saves with cxButton2 and closes with cxButton1.
            return runEditor<TForm_Provider_Edit>([&](TForm_Provider_Edit& e) {
                RowBinder::setEditorText(e.editorOf("provider_name"), "新供应商");
                e.cxButton2->click();
                e.cxButton1->click();
            });
        });
        TForm_Provider_List list;
        list.SelectMode = 1;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        list.SpeedButton1->click();
        // Adding neither closes the picker nor sets ReturnValue.
        QVERIFY(list.isVisible());
        QCOMPARE(list.ReturnValue, QString());
        // The new supplier takes 00006, the code after the five that makeTree made.
        QCOMPARE(Database::scalar(book.db(), "select provider_name from Provider where Corp_code='00006'").toString(),
                 QString("新供应商"));
        // The user still picks it like any other.
        QCOMPARE(list.cxGrid1DBTableView1->sourceValue(list.cxGrid1DBTableView1->currentSourceRow(), "Corp_code").toString(),
                 QString("00006"));
        // The select button accepts the dialog and returns the current row's code.
        list.SpeedButton_Select->click();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QCOMPARE(list.ReturnValue, QString("00006"));
    }

    void printSavesTheCardFirst_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void printSavesTheCardFirst()
    {
        QFETCH(QString, engine);
        Book book(engine);
        const Tree t = makeTree(book.db(), "Provider_group", "Provider");
        ScriptedPrompter prompter;
        ScriptOpener opener;
        opener.on("TForm_Provider_Edit", [&](const QVariantMap&) {
            return runEditor<TForm_Provider_Edit>([&](TForm_Provider_Edit& e) {
                // A taken code: the save is refused and nothing prints.
                RowBinder::setEditorText(e.editorOf("Corp_code"), "00001");
                e.cxButton4->click();
                QCOMPARE(opener.screens(), QStringList({"TForm_Provider_Edit"}));
                QCOMPARE(prompter.texts(), QStringList({"供应商编号“00001”已被其他记录使用，请换一个编号。"}));
                RowBinder::setEditorText(e.editorOf("Corp_code"), "00006");
                // An ampersand and both kinds of quote check that the saved text comes back
                // unchanged.
                RowBinder::setEditorText(e.editorOf("provider_Corp_Name"), "Smith & Sons' \"Ltd\"");
                e.cxButton4->click();
                e.cxButton1->click();
            });
        });
        TForm_Provider_List list;
        list.show();
        list.cxDBTreeList2->focusId(t.E);
        list.SpeedButton1->click();
        // The second print saves, then opens the address report for the new supplier, whose code
        // is passed as CorpCode.
        QCOMPARE(opener.screens(), QStringList({"TForm_Provider_Edit", "TReport_Provider_Address"}));
        QCOMPARE(opener.opened.last().fields.value("CorpCode").toString(), QString("00006"));
        QCOMPARE(Database::scalar(book.db(), "select provider_Corp_Name from Provider where Corp_code='00006'").toString(),
                 QString("Smith & Sons' \"Ltd\""));
        QCOMPARE(prompter.texts().size(), 1);  // closing after the print asked nothing
    }

    void searchColumns()
    {
        Book book;
        makeTree(book.db(), "Provider_group", "Provider");
        Database::exec(book.db(), "update Provider set provider_Linkman2='李四', provider_mobile='13900001111', "
                                  "provider_Corp_Name='Acme', provider_Telephone='777' where Corp_code='00003'");
        TForm_Provider_List list;
        list.show();
        // Linkman2, mobile and corp name are searched, the corp name without regard to case; the
        // telephone is not, so "777" finds nothing.
        for (const auto& [text, found] : {std::pair{"李四", true}, {"139000", true}, {"acme", true}, {"777", false}}) {
            list.cxTextEdit_Filter->setText(QString::fromUtf8(text));
            list.cxButton2->click();
            QCOMPARE(gridValues(*list.cxGrid1DBTableView1, "Corp_code"),
                     found ? QStringList{"00003"} : QStringList());
        }
    }
};

QTEST_MAIN(tst_ProviderList)
#include "tst_providerlist.moc"
