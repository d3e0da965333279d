/*
 * Checks how the customer, supplier and unit screens connect to the rest of the program. The
 * screen opener must know each class name. A new book must file each screen's actions in
 * Sys_Operation_Table under the right parent action and grant every controlled action to the
 * administrators' group. A user without save and add rights must be stopped before anything is
 * written, numbered or printed. Printing address labels must pass exactly the selected customers
 * to the report.
 */
#include "MasterdataFixture.h"
#include "Report_Corvendal_ClientAddr_ext.h"
#include "RowBinder.h"
#include "ScriptedPrompter.h"
#include "frm_Client_List.h"
#include "frm_Provider_Edit.h"
#include "frm_Provider_List.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace fixture;

// How the master-data screens meet the rest of the program: the screen
// opener, the rights data, the rights check and the address labels.
class tst_MasterdataWiring : public QObject {
    Q_OBJECT

private slots:
    void screensAreOpenedByTheirClassNames()
    {
        for (const char* c : {"TForm_Client_List", "TForm_Client_Edit", "TForm_Provider_List", "TForm_Provider_Edit",
                              "Tbase_unit_frm"})
            QVERIFY2(ScreenOpener::isRegistered(QLatin1String(c)), c);
    }

    void newBookFilesTheScreensUnderTheirOpeners()
    {
        Book book;
        auto parent = [&](const char* form) {
            // Returns each distinct "Parent_Model|Parent_ID" pair filed for a form; the checks
            // below expect exactly one.
            QSqlQuery q = Database::exec(book.db(), "select distinct Parent_Model, Parent_ID from Sys_Operation_Table "
                                                    "where Form_Name=?",
                                         {QString(form)});
            QStringList out;
            while (q.next())
                out << q.value(0).toString() + "|" + q.value(1).toString();
            return out;
        };
        auto id = [&](const char* action, const char* form) {
            // Looks up an action's id within one form; the list forms hang under actions of
            // main_frm.
            return Database::scalar(book.db(), "select id from Sys_Operation_Table where Action_Name=? and Form_Name=?",
                                    {QString(action), QString(form)})
                .toString();
        };
        QCOMPARE(parent("form_client_list"), QStringList({"action12|" + id("action12", "main_frm")}));
        QCOMPARE(parent("form_provider_list"), QStringList({"action23|" + id("action23", "main_frm")}));
        QCOMPARE(parent("base_unit_frm"), QStringList({"action24|" + id("action24", "main_frm")}));
        // Both edit cards hang under an action named action_editcustomer, each under the one of
        // its own list form.
        QCOMPARE(parent("form_client_edit"),
                 QStringList({"action_editcustomer|" + id("action_editcustomer", "form_client_list")}));
        QCOMPARE(parent("form_provider_edit"),
                 QStringList({"action_editcustomer|" + id("action_editcustomer", "form_provider_list")}));
        // The screen's own list is what is filed.
        TForm_Client_List list;
        QStringList names;
        // Object names are lowercased to match the stored Action_Name, and both lists are ordered
        // (actions as the manager holds them, rows by id), so order must match too.
        for (QAction* a : list.ActionManager1->actions())
            names << a->objectName().toLower();
        QSqlQuery q = Database::exec(book.db(), "select Action_Name from Sys_Operation_Table where Form_Name='form_client_list' "
                                                "order by id");
        QStringList filed;
        while (q.next())
            filed << q.value(0).toString();
        QCOMPARE(filed, names);
        // The administrators' group may run them.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Sys_Operation_Table o where o.isControl<>0 and not exists "
                                             "(select 1 from Sys_user_Operation u where u.User_name='管理员组' "
                                             "and u.Action_id=o.id)")
                     .toInt(),
                 0);
    }

    void aRefusedSaveStopsTheCardPrint()
    {
        Book book;
        const Tree t = makeTree(book.db(), "Provider_group", "Provider");
        // A group row (type 0) and a member user (type 1); the test then runs as that member.
        Database::exec(book.db(), "insert into Sys_user (User_name, User_Group, type) values ('仓库组', '0', 0)");
        Database::exec(book.db(), "insert into Sys_user (User_name, User_Group, type) values ('小王', '仓库组', 1)");
        // The group may open and edit suppliers, but not save the card.
        for (const auto& [action, form] : {std::pair{"action_editcustomer", "form_provider_list"},
                                           {"action_select", "form_provider_list"}})
            Database::exec(book.db(), "insert into Sys_user_Operation (User_name, Action_id) select '仓库组', id "
                                      "from Sys_Operation_Table where Action_Name=? and Form_Name=?",
                           {QString(action), QString(form)});
        CurrUser->SetValues("小王", "仓库组");
        ScriptedPrompter prompter;
        ScriptOpener opener;
        // When the list opens the card, the script changes the name and presses print (cxButton4).
        // It then queues No and closes with cxButton1, which asks whether to save.
        opener.on("TForm_Provider_Edit", [&](const QVariantMap&) {
            return runEditor<TForm_Provider_Edit>([&](TForm_Provider_Edit& e) {
                RowBinder::setEditorText(e.editorOf("provider_name"), "changed");
                e.cxButton4->click();
                prompter.answer(QMessageBox::No);
                e.cxButton1->click();
            });
        });
        TForm_Provider_List list;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        list.SpeedButton4->click();
        // Only the card opened: the refused save kept the address report from opening.
        QCOMPARE(opener.screens(), QStringList({"TForm_Provider_Edit"}));
        // The first prompt is the refusal from the print attempt; the second is the save question
        // on closing.
        QCOMPARE(prompter.texts(), QStringList({kNoRightText, "要保存此次修改吗？"}));
        // Adding is not granted either: refused before a code is drawn.
        prompter.clear();
        list.SpeedButton1->click();
        QCOMPARE(prompter.texts(), QStringList({kNoRightText}));
        // The supplier counter is unchanged at 00005, so the refused add drew no code.
        QCOMPARE(Database::scalar(book.db(), "select CurrID from Sys_ID_Autoincrement where tablename='customer_provider'")
                     .toString(),
                 QString("00005"));
        // The No answer left the changed provider_name unsaved.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Provider where provider_name='changed'").toInt(), 0);
    }

    void addressLabelsPrintTheSelectedCustomers()
    {
        Book book;
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        TForm_Client_List list;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        DataGrid* g = list.cxGrid1DBTableView1;
        QList<int> rows;
        // Selects every row shown for category A except 00004.
        for (int r = 0; r < g->rowCountShown(); ++r)
            if (g->sourceValue(g->sourceRow(r), "Corp_code").toString() != "00004")
                rows << g->sourceRow(r);
        g->selectSourceRows(rows);
        // The label preview is modal: close it once it shows.
        bool shown = false;
        // The timer fires once the preview's modal loop runs, records that a modal widget appeared
        // and closes it, letting the click return.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                shown = true;
                w->close();
            }
        });
        list.SpeedButton9->click();
        QVERIFY(shown);
        QVERIFY(QuickReport_ClientAddr);
        // The report's query rows are what the labels print.
        const ReportDataSet& rows3 = QuickReport_ClientAddr->ADOQuery1();
        QStringList codes;
        for (int r = 0; r < rows3.rowCount(); ++r)
            codes << rows3.raw(r, rows3.fieldIndex("Corp_code")).toString();
        // Sorted so the check does not depend on the report's row order.
        codes.sort();
        QCOMPARE(codes, QStringList({"00001", "00002", "00005"}));
    }
};

QTEST_MAIN(tst_MasterdataWiring)
#include "tst_masterdata_wiring.moc"
