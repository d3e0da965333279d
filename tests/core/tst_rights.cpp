/*
 * Tests who may run which action: CheckActionRight's decision from the rows of Sys_Operation_Table
 * and Sys_user_Operation together with the current user and group, on every engine; ActionList
 * refusing or running a handler when called from code or triggered as a QAction; and
 * RegisterFormActions and ActionCatalog filing a screen's actions into Sys_Operation_Table.
 * fileRights replaces the rights rows and CurrUser->SetValues sets the identity before each check.
 * Rights inserted while an ActionList exists take effect on its next command, so the tables are
 * consulted at call time.
 */
#include "ActionList.h"
#include "AppError.h"
#include "Database.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"
#include "frm_main.h"

#include <QAction>
#include <QSqlQuery>
#include <QTest>

namespace {

// The cases show this exact name passes with empty tables or when its group is refused; with a
// trailing blank it is treated as an ordinary user.
const QString kAdmin = QStringLiteral("总控账户");

// Empties the rights tables and files rows "Action_Name/Form_Name/isControl/granted group,...".
// isControl "null" leaves the column empty; "-" grants nothing.
void fileRights(const QSqlDatabase& db, const QString& rows)
{
    // Both tables are emptied so that a case sees only the rows it files.
    Database::exec(db, "delete from Sys_user_Operation");
    Database::exec(db, "delete from Sys_Operation_Table");
    // Rows are split on ';' and fields on '/': "action21/main_frm/1/销售组" files action21 for
    // main_frm with isControl 1 and grants it to 销售组.
    for (const QString& row : rows.split(';', Qt::SkipEmptyParts)) {
        const QStringList f = row.split('/');
        // "null" gives an empty QVariant, which leaves the isControl column empty, a case the
        // decisions treat as controlled.
        const QVariant isControl = f[2] == "null" ? QVariant() : QVariant(f[2].toInt());
        // The title repeats the action name, Parent_Model repeats the form and Parent_ID is -1, so
        // only name, form and isControl vary between cases.
        Database::exec(db, "insert into Sys_Operation_Table (Action_Name, Action_Title, Form_Name, Parent_Model, "
                           "Parent_ID, isControl) values (?,?,?,?,?,?)",
                       {f[0], f[0], f[1], f[1], "-1", isControl});
        // max(id) picks the row just inserted, so the grants that follow attach to it.
        const QVariant id = Database::scalar(db, "select max(id) from Sys_Operation_Table");
        // With only three fields, f.value(3) is empty and no grant is filed; the group "''" files
        // an empty group name, which the "no group is refused" case checks.
        for (const QString& group : f.value(3).split(',', Qt::SkipEmptyParts))
            if (group != "-")
                Database::exec(db, "insert into Sys_user_Operation (User_name, Action_id) values (?,?)",
                               {group == "''" ? QString("") : group, id});
    }
}

// No exception means allowed; an AppError means refused, and one whose message is not kNoRightText
// is also logged through qWarning while still counting as refused.
bool allowed(const QString& action, const QString& form)
{
    try {
        CheckActionRight(action, form);
        return true;
    } catch (const AppError& e) {
        if (e.message() != kNoRightText)
            qWarning() << "unexpected error" << e.message();
        return false;
    }
}

} // namespace

class tst_Rights : public QObject {
    Q_OBJECT

private slots:
    void decisions_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("allowed");
        struct Case {
            const char* tag;
            QString user, group, rows, action, form;
            bool allowed;
        };
        const QString sales = QStringLiteral("销售组");
        // The cases establish that isControl 0 and an action without a row for that name and form
        // are open; that 1, 2 and empty are all controlled; that action, form and group names
        // match in any letter case; and that among two rows for the same action, a grant or an
        // open row on either suffices.
        const QList<Case> cases = {
            {"super user, empty tables", kAdmin, "", "", "Action21", "main_frm", true},
            {"super user, refused to its group", kAdmin, sales, "action21/main_frm/1/-", "Action21", "main_frm", true},
            {"isControl 0, no rights", "Bob", sales, "action21/main_frm/0/-", "Action21", "main_frm", true},
            {"isControl 0, no group", "Bob", "", "action21/main_frm/0/-", "Action21", "main_frm", true},
            {"not registered", "Bob", sales, "action22/main_frm/1/-", "Action21", "main_frm", true},
            {"registered for another screen", "Bob", sales, "action21/form_x/1/-", "Action21", "main_frm", true},
            {"granted", "Bob", sales, "action21/main_frm/1/销售组", "Action21", "main_frm", true},
            {"granted to another group", "Bob", sales, "action21/main_frm/1/财务组", "Action21", "main_frm", false},
            {"refused", "Bob", sales, "action21/main_frm/1/-", "Action21", "main_frm", false},
            {"isControl 2 counts as controlled", "Bob", sales, "action21/main_frm/2/-", "Action21", "main_frm", false},
            {"isControl empty counts as controlled", "Bob", sales, "action21/main_frm/null/-", "Action21", "main_frm",
             false},
            {"no group is refused", "Bob", "", "action21/main_frm/1/''", "Action21", "main_frm", false},
            {"super user name in other case is not the super user", "总控账户 ", "", "action21/main_frm/1/-",
             "Action21", "main_frm", false},
            {"names in any case: refused", "Bob", sales, "action21/main_frm/1/-", "ACTION21", "Main_Frm", false},
            {"names in any case: granted", "Bob", sales, "action21/main_frm/1/销售组", "aCtIoN21", "MAIN_frm", true},
            {"stored in capitals", "Bob", sales, "ACTION21/MAIN_FRM/1/销售组", "Action21", "main_frm", true},
            {"stored in capitals, open", "Bob", sales, "ACTION21/MAIN_FRM/0/-", "action21", "main_frm", true},
            {"group in other case", "Bob", "Sales", "action21/main_frm/1/SALES", "Action21", "main_frm", true},
            {"two rows, grant on the second", "Bob", sales, "action21/main_frm/1/-;action21/main_frm/1/销售组",
             "Action21", "main_frm", true},
            {"two rows, grant on the first", "Bob", sales, "action21/main_frm/1/销售组;action21/main_frm/1/-",
             "Action21", "main_frm", true},
            {"two rows, one open", "Bob", sales, "action21/main_frm/1/-;action21/main_frm/0/-", "Action21", "main_frm",
             true},
            {"two rows, no grant", "Bob", sales, "action21/main_frm/1/-;action21/main_frm/1/-", "Action21", "main_frm",
             false},
            {"a quote in the name", "Bob", "o'brien", "it's/main_frm/1/o'brien", "It's", "main_frm", true},
        };
        // Every case runs once per engine, tagged "engine/case".
        for (const QString& engine : TestBook::engines())
            for (const Case& c : cases)
                QTest::newRow(qPrintable(engine + '/' + c.tag))
                    << engine << c.user << c.group << c.rows << c.action << c.form << c.allowed;
    }
    void decisions()
    {
        QFETCH(QString, engine);
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(QString, rows);
        QFETCH(QString, action);
        QFETCH(QString, form);
        QFETCH(bool, allowed);
        TestBook book(engine);
        fileRights(book.db(), rows);
        // The identity is set after the rows are filed, and the check that follows reads both.
        CurrUser->SetValues(user, group);
        // The leading :: reaches the namespace function, because the QFETCH above declares a local
        // bool named allowed.
        QCOMPARE(::allowed(action, form), allowed);
    }

    // Runs on TestBook's default engine, with only the rows filed below.
    void refusedActionDoesNotRun()
    {
        TestBook book;
        // action_save is controlled with no grant and action_open is open; the rows are in lower
        // case yet match the mixed-case names used below.
        fileRights(book.db(), "action_save/form_x/1/-;action_open/form_x/0/-");
        CurrUser->SetValues("Bob", QStringLiteral("销售组"));
        QObject screen;
        // The ActionList takes its form name from this objectName, as the later check on formName
        // shows.
        screen.setObjectName("Form_X");
        ActionList list(&screen);
        int saved = 0, opened = 0;
        QAction* save = list.add("Action_Save", QStringLiteral("保存"), [&] { ++saved; });
        list.add("Action_Open", QStringLiteral("打开"), [&] { ++opened; });
        // Action_None is added with no handler, and execute reports false for it below.
        list.add("Action_None", QStringLiteral("无"));
        QCOMPARE(save->objectName(), QStringLiteral("Action_Save"));
        QCOMPARE(list.formName(), QStringLiteral("Form_X"));

        // From code: the refusal is thrown.
        QVERIFY_THROWS_EXCEPTION(AppError, list.execute("Action_Save"));
        QCOMPARE(saved, 0);
        // execute returns true when the handler has run.
        QVERIFY(list.execute("Action_Open"));
        QCOMPARE(opened, 1);
        QVERIFY(!list.execute("Action_None"));

        // From a control: the refusal is shown as an error.
        ScriptedPrompter prompter;
        // A triggered QAction does not pass the refusal on; it becomes one Critical message with
        // kNoRightText, and the handler still does not run.
        save->trigger();
        QCOMPARE(saved, 0);
        QCOMPARE(prompter.texts(), QStringList{kNoRightText});
        QCOMPARE(prompter.shown[0].icon, QMessageBox::Critical);
        // list.trigger reports a refused action as false.
        QVERIFY(!list.trigger("Action_Save"));

        // A disabled action runs nothing and is not checked.
        list.action("Action_Open")->setEnabled(false);
        // A disabled action makes execute return false without running the handler, so opened
        // stays 1.
        QVERIFY(!list.execute("Action_Open"));
        QCOMPARE(opened, 1);

        // Rights take effect with the next command.
        Database::exec(book.db(), "insert into Sys_user_Operation (User_name, Action_id) select ?, id from "
                                  "Sys_Operation_Table where Action_Name='action_save'",
                       {QStringLiteral("销售组")});
        // The same list now runs Action_Save after only the grant row was added, with no new user
        // or list.
        QVERIFY(list.execute("Action_Save"));
        QCOMPARE(saved, 1);

        // A database error stops the action too.
        Database::exec(book.db(), "drop table Sys_user_Operation");
        // With the rights table gone, the check fails with DbError, which reaches the caller
        // before the handler runs, so saved stays 1.
        QVERIFY_THROWS_EXCEPTION(DbError, list.execute("Action_Save"));
        QCOMPARE(saved, 1);
    }

    void registration_data()
    {
        QTest::addColumn<QString>("engine");
        // addEngineRows fills the engine column with one row per engine.
        TestBook::addEngineRows();
    }
    void registration()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        QObject screen;
        screen.setObjectName("Form_Registration_Test");
        ActionList list(&screen);
        list.add("Action_Save", QStringLiteral("保存Data"));
        list.add("Action_Quote", QStringLiteral("It's \"quoted\""));
        list.add("ACTION_Print", QStringLiteral("打印"));
        // One action is filed already, in other letter case.
        Database::exec(db, "insert into Sys_Operation_Table (Action_Name, Action_Title, Form_Name, Parent_Model, "
                           "Parent_ID, isControl) values ('ACTION_PRINT','x','FORM_REGISTRATION_TEST','x','-1',0)");
        const int before = Database::scalar(db, "select count(*) from Sys_Operation_Table").toInt();
        // Registering twice adds rows only the first time: the count grows by 2, for Action_Save
        // and Action_Quote.
        RegisterFormActions(list, &screen, QStringLiteral("Action12"), 203);
        RegisterFormActions(list, &screen, QStringLiteral("Action12"), 203);
        QCOMPARE(Database::scalar(db, "select count(*) from Sys_Operation_Table").toInt(), before + 2);
        // Names, titles, form and parent are stored in lower case ("保存Data" becomes "保存data"),
        // quotes survive as they are, Parent_ID is the 203 passed in and isControl is 1.
        QSqlQuery q = Database::exec(db, "select Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, "
                                         "isControl from Sys_Operation_Table where Form_Name='form_registration_test' "
                                         "and Parent_Model='action12' order by id");
        QStringList got;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < 6; ++i)
                r << q.value(i).toString();
            got << r.join('|');
        }
        QCOMPARE(got, QStringList({"action_save|保存data|form_registration_test|action12|203|1",
                                   "action_quote|it's \"quoted\"|form_registration_test|action12|203|1"}));
    }

    void newBookHoldsEveryScreen_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void newBookHoldsEveryScreen()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        // The main window's commands, each once.
        for (const ActionInfo& a : Tmain_frm::actionInfos())
            QCOMPARE(Database::scalar(db, "select count(*) from Sys_Operation_Table where Action_Name=? "
                                          "and Form_Name='main_frm'",
                                      {a.name.toLower()})
                         .toInt(),
                     1);
        // A screen is filed under the row of the action that opens it; one
        // whose opener is unknown stands on its own.
        ActionCatalog::add({"Form_Test_List", [] { return QList<ActionInfo>{{"Action_Add", "增加"}, {"Action_Del", "删除"}}; },
                            "main_frm", "Action12"});
        ActionCatalog::add({"Form_Test_Edit", [] { return QList<ActionInfo>{{"Action_Save", "保存"}}; },
                            "Form_Test_List", "Action_Add"});
        // no_frm has no filed row, so Form_Orphan's action stands under its own form with
        // Parent_ID -1.
        ActionCatalog::add({"Form_Orphan", [] { return QList<ActionInfo>{{"Action_X", "X"}}; }, "no_frm", "Action1"});
        ActionCatalog::registerAll(db);
        // The second registerAll files nothing new; row() joins every match with ';', so a
        // duplicate would break the comparisons below.
        ActionCatalog::registerAll(db);
        auto row = [&](const char* action, const char* form) {
            QSqlQuery q = Database::exec(db, "select Parent_Model, Parent_ID from Sys_Operation_Table "
                                             "where Action_Name=? and Form_Name=?",
                                         {QString(action), QString(form)});
            QStringList out;
            while (q.next())
                out << q.value(0).toString() + '|' + q.value(1).toString();
            return out.join(';');
        };
        QCOMPARE(row("action_add", "form_test_list"), QStringLiteral("action12|203"));
        // Form_Test_Edit is opened by Action_Add on the list screen, so its Parent_ID must equal
        // that row's id, read back here.
        const QString addId =
            Database::scalar(db, "select id from Sys_Operation_Table where Action_Name='action_add' "
                                 "and Form_Name='form_test_list'").toString();
        QCOMPARE(row("action_save", "form_test_edit"), QStringLiteral("action_add|") + addId);
        QCOMPARE(row("action_x", "form_orphan"), QStringLiteral("form_orphan|-1"));
    }

};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(tst_Rights)
#include "tst_rights.moc"
