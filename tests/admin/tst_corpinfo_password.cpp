/*
 * Qt Test cases for the firm-data dialog and the password-change dialog, run against a real book.
 * initTestCase_data adds one global row per database engine, so every test runs once per engine
 * and builds its own TestBook. Each test sets CurrUser, then uses a ScriptedPrompter to capture
 * the messages the dialogs would show, drives the dialog through its buttons and edits, and checks
 * both the widgets and the rows read back with plain SQL. The password cases also check the stored
 * hash with PasswordHash and log in through TLoginFrm.
 */
#include "ActionList.h"
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "Database.h"
#include "GuiSupport.h"
#include "Login.h"
#include "PasswordHash.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "SYS_ChangePassword.h"
#include "SYS_CurrCorpInfo.h"
#include "ScreenOpener.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"
#include "public_Style.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {
// Built-in superuser and administrator group names from the book schema.
const QString kSuper = QString::fromUtf16(BookSchema::kSuperUser);
const QString kAdminGroup = QString::fromUtf16(BookSchema::kAdminGroup);
const QString kMismatch = QStringLiteral("两次输入的密码不相符，请重新输入");
const QString kNoUser = QStringLiteral("找不到当前用户，密码没有修改");

// The firm row as "name|telephone|...|email", or "" when there is none.
QStringList corpRows(const QSqlDatabase& db)
{
    QStringList rows;
    QSqlQuery q = Database::exec(db, "select Corp_name, Corp_telephone, Corp_address, Tax_no, Bank_code,"
                                     " Linkman_name, Linkman_telephone, Linkman_email from Sys_Corp order by id");
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < 8; ++i)
            v << q.value(i).toString();
        rows << v.join('|');
    }
    return rows;
}

void setCorp(const QSqlDatabase& db, const QString& name, const QString& phone)
{
    // Has no WHERE clause, so it updates every row; on an empty table it changes nothing.
    Database::exec(db, "update Sys_Corp set Corp_name=?, Corp_telephone=?", {name, phone});
}

QString storedHash(const QSqlDatabase& db, const QString& user)
{
    return Database::scalar(db, "select password from Sys_user where User_name=?", {user}).toString();
}
} // namespace

// The firm's data dialog and the password change, on a real book.
class tst_CorpInfoPassword : public QObject {
    Q_OBJECT

    static bool enabled(TSYS_CurrCorpInfo_Frm& f, const char* action)
    {
        // Looks the command up by name in the dialog's action manager; isEnabled reflects whether
        // the dialog is in view or edit mode.
        return f.ActionManager1->action(QLatin1String(action))->isEnabled();
    }

private slots:
    // Global data: QFETCH_GLOBAL in each test reads the engine of the current row.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    // Installs the application style once for the whole run, before any dialog is built.
    void initTestCase() { TPublic_StyleControl::installApplicationStyle(*qApp); }

    void screensAreRegisteredAndFiled()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        QVERIFY(ScreenOpener::isRegistered("TSYS_CurrCorpInfo_Frm"));
        QVERIFY(ScreenOpener::isRegistered("TSYS_ChangePassword_Frm"));
        // The firm dialog's commands are filed under the main window's action that opens it.
        const int parent = Database::scalar(book.db(),
                                            "select id from Sys_Operation_Table where Form_Name='main_frm'"
                                            " and Action_Name='action_syscorpinfo'")
                               .toInt();
        QSqlQuery q = Database::exec(book.db(),
                                     "select Action_Name, Action_Title, Parent_Model, Parent_ID from Sys_Operation_Table"
                                     " where Form_Name='sys_currcorpinfo_frm' order by Action_Name");
        QStringList rows;
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join('|');
        // Rows are ordered by Action_Name, so the expected order is cancel, edit, save, each
        // followed by its parent model and parent id.
        const QString p = "|action_syscorpinfo|" + QString::number(parent);
        QCOMPARE(rows, QStringList({"action_cancel|取消修改" + p, "action_edit|修改" + p, "action_save|保存" + p}));
    }

    void editSaveCancelAndClose()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        // The superuser in the administrator group, so every command of the dialog is permitted.
        CurrUser->SetValues(kSuper, kAdminGroup);
        setCorp(book.db(), "老字号", "123");
        // Captures prompts instead of showing modal boxes; an empty texts() at the end proves no
        // question or message appeared.
        ScriptedPrompter prompter;
        TSYS_CurrCorpInfo_Frm f;
        f.show();
        QCOMPARE(f.cxDBTextEdit_Corp_name->text(), QString("老字号"));
        QCOMPARE(f.cxDBTextEdit_Corp_telephone->text(), QString("123"));
        QVERIFY(f.cxDBTextEdit_Corp_name->isReadOnly());
        // View mode: save and cancel are disabled until "修改" is clicked.
        QVERIFY(!enabled(f, "Action_Save") && !enabled(f, "Action_Cancel"));
        QVERIFY(!f.Button_Save->isEnabled());
        QCOMPARE(f.cxDBTextEdit_Linkman_email->maxLength(), 255);

        // "取消修改" right after "修改" leaves everything as it was.
        f.Button_Edit->click();
        QVERIFY(!f.cxDBTextEdit_Corp_name->isReadOnly());
        QVERIFY(f.Button_Save->isEnabled() && f.Button_Cancel->isEnabled());
        f.Button_Cancel->click();
        QVERIFY(f.cxDBTextEdit_Corp_name->isReadOnly() && !f.Button_Save->isEnabled());

        // Typing, then "取消修改": the stored values come back.
        f.Button_Edit->click();
        // Simulated key presses and a programmatic setText both mark the data as changed.
        QTest::keyClicks(f.cxDBTextEdit_Corp_name, "XYZ");
        f.cxDBTextEdit_Tax_no->setText("T-1");
        QVERIFY(f.DataChanged);
        f.Button_Cancel->click();
        QCOMPARE(f.cxDBTextEdit_Corp_name->text(), QString("老字号"));
        // Tax_no was empty in the stored row, so cancel restores it as empty.
        QCOMPARE(f.cxDBTextEdit_Tax_no->text(), QString());
        QVERIFY(!f.DataChanged);

        // "保存" writes (quotes and all) and returns to view mode.
        f.Button_Edit->click();
        f.cxDBTextEdit_Corp_name->setText("O'Neil 贸易");
        f.cxDBTextEdit_Linkman_email->setText("a@b.c");
        f.Button_Save->click();
        // The phone keeps "123" from setCorp; the address, tax, bank, linkman name and linkman
        // phone fields stay empty; the quote is stored as typed.
        QCOMPARE(corpRows(book.db()), QStringList{"O'Neil 贸易|123||||||a@b.c"});
        QVERIFY(f.cxDBTextEdit_Corp_name->isReadOnly() && !f.Button_Save->isEnabled());

        // Closing in view mode writes nothing; closing after "修改" and typing saves without asking.
        f.Button_Edit->click();
        f.cxDBTextEdit_Corp_address->setText("北街 1 号");
        // Closing in edit mode with changes saves silently, as the next checks show.
        f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(corpRows(book.db()), QStringList{"O'Neil 贸易|123|北街 1 号|||||a@b.c"});
        QVERIFY(prompter.texts().isEmpty());
        GuiSupport::saveShot(&f, "admin_corpinfo");
    }

    void emptyTableGetsItsRowOnSave()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        CurrUser->SetValues(kSuper, kAdminGroup);
        // No firm row at all; the dialog opens with every editor empty.
        Database::exec(book.db(), "delete from Sys_Corp");
        ScriptedPrompter prompter;
        TSYS_CurrCorpInfo_Frm f;
        f.show();
        for (QLineEdit* e : f.editors())
            QVERIFY(e->text().isEmpty());
        f.Button_Edit->click();
        f.cxDBTextEdit_Corp_name->setText("新公司");
        f.cxDBTextEdit_Linkman_name->setText("张三");
        f.Button_Save->click();
        // The first save inserts the row: name at position 0, linkman name at position 5.
        QCOMPARE(corpRows(book.db()), QStringList{"新公司|||||张三||"});
        QCOMPARE(f.cxDBTextEdit_Corp_name->text(), QString("新公司"));
        // A second save edits that row; no second row appears.
        f.Button_Edit->click();
        f.cxDBTextEdit_Tax_no->setText("9");
        f.Button_Save->click();
        QCOMPARE(corpRows(book.db()), QStringList{"新公司|||9||张三||"});
        QVERIFY(prompter.texts().isEmpty());
    }

    // A user whose group may edit but not save: the close shows the refusal,
    // drops the edits and closes.
    void refusedSaveStillCloses()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        setCorp(book.db(), "原名", "");
        // Grants the group EditOnly only the edit command of this dialog, not save.
        Database::exec(book.db(),
                       "insert into Sys_user_Operation (User_name, Action_id) select 'EditOnly', id"
                       " from Sys_Operation_Table where Form_Name='sys_currcorpinfo_frm' and Action_Name='action_edit'");
        CurrUser->SetValues("bob", "EditOnly");
        ScriptedPrompter prompter;
        TSYS_CurrCorpInfo_Frm f;
        f.show();
        f.Button_Edit->click();
        QVERIFY(!f.cxDBTextEdit_Corp_name->isReadOnly());
        f.cxDBTextEdit_Corp_name->setText("改名");
        f.Button_Save->click();
        // The save is refused with the no-right message and the dialog stays in edit mode.
        QCOMPARE(prompter.texts(), QStringList{kNoRightText});
        QVERIFY(f.isEditMode());
        prompter.clear();
        f.close();
        // The close tries the save again and shows the same refusal, then closes anyway and drops
        // the edits; the row still holds "原名" with an empty phone.
        QCOMPARE(prompter.texts(), QStringList{kNoRightText});
        QVERIFY(!f.isVisible());
        QCOMPARE(f.cxDBTextEdit_Corp_name->text(), QString("原名"));
        QCOMPARE(corpRows(book.db()), QStringList{"原名|||||||"});
    }

    // A database error on close is shown; the dialog stays open with the edits.
    void failedSaveKeepsTheDialogAndTheEdits()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        CurrUser->SetValues(kSuper, kAdminGroup);
        ScriptedPrompter prompter;
        TSYS_CurrCorpInfo_Frm f;
        f.show();
        f.Button_Edit->click();
        f.cxDBTextEdit_Corp_name->setText("保留");
        // Renaming the table makes the save on close fail with a database error.
        Database::exec(book.db(), "alter table Sys_Corp rename to Sys_Corp_gone");
        f.close();
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY2(prompter.lastText().startsWith("使用单位信息保存失败："), qPrintable(prompter.lastText()));
        // The failure text carries a detail after its fixed prefix.
        QVERIFY(prompter.lastText().size() > QString("使用单位信息保存失败：").size());
        QVERIFY(f.isVisible());
        QVERIFY(f.isEditMode());
        QCOMPARE(f.cxDBTextEdit_Corp_name->text(), QString("保留"));
        // Once the table is back, the next close writes the kept edits.
        Database::exec(book.db(), "alter table Sys_Corp_gone rename to Sys_Corp");
        f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(corpRows(book.db()).value(0).section('|', 0, 0), QString("保留"));
    }

    void passwordChange()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        // Alice's row holds a hash of "old"; the superuser's hash is kept to prove only Alice's
        // row changes.
        Database::exec(book.db(), "insert into Sys_user (User_name, password, User_Group, type) values (?,?,?,1)",
                       {QStringLiteral("Alice"), PasswordHash::hash("old"), QStringLiteral("财务组")});
        const QString superHash = storedHash(book.db(), kSuper);
        CurrUser->SetValues("Alice", "财务组");
        ScriptedPrompter prompter;
        TSYS_ChangePassword_Frm f;
        f.show();
        QCOMPARE(f.cxTextEdit_newpsw->echoMode(), QLineEdit::Password);
        // The check box switches both password editors between hidden and plain echo together.
        f.cxCheckBox1->click();
        QCOMPARE(f.cxTextEdit_newpsw->echoMode(), QLineEdit::Normal);
        QCOMPARE(f.cxTextEdit_comfirm->echoMode(), QLineEdit::Normal);
        f.cxCheckBox1->click();
        QCOMPARE(f.cxTextEdit_newpsw->echoMode(), QLineEdit::Password);
        QCOMPARE(f.cxTextEdit_comfirm->echoMode(), QLineEdit::Password);
        // Hidden text is echoed as "*", as in every other password box.
        f.cxTextEdit_newpsw->setText("ab1");
        f.cxTextEdit_comfirm->setText("ab12");
        QCOMPARE(f.cxTextEdit_newpsw->displayText(), QStringLiteral("***"));
        QCOMPARE(f.cxTextEdit_comfirm->displayText(), QStringLiteral("****"));
        QVERIFY(GuiSupport::saveShot(&f, QStringLiteral("change_password")));

        // Texts that differ (only in case): message, both cleared, still open.
        f.cxTextEdit_newpsw->setText("Secret");
        f.cxTextEdit_comfirm->setText("secret");
        // The comparison is case-sensitive, so "Secret" and "secret" are refused; both editors are
        // cleared and the dialog stays open.
        f.cxButton1->click();
        QCOMPARE(prompter.texts(), QStringList{kMismatch});
        QVERIFY(f.cxTextEdit_newpsw->text().isEmpty() && f.cxTextEdit_comfirm->text().isEmpty());
        QVERIFY(f.isVisible());
        // A refused change leaves the stored hash untouched.
        QVERIFY(PasswordHash::verify(storedHash(book.db(), "Alice"), "old"));

        // Equal texts with a quote: a hash of them, the dialog closes.
        f.cxTextEdit_newpsw->setText("a'b");
        f.cxTextEdit_comfirm->setText("a'b");
        f.cxButton1->click();
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Accepted));
        const QString h = storedHash(book.db(), "Alice");
        // An Argon2id hash, not the plain text; the quote goes through as part of the value.
        QVERIFY(h.startsWith("$argon2id$"));
        QVERIFY(PasswordHash::verify(h, "a'b"));
        QCOMPARE(storedHash(book.db(), kSuper), superHash);

        // The login takes the new password.
        TLoginFrm login;
        login.show();
        login.cxComboBox_Username->setEditText("Alice");
        login.cxTextEdit_Password->setText("a'b");
        login.cxButton_Login->click();
        QCOMPARE(login.result(), int(QDialog::Accepted));
        // The login adds no message; the only text captured is still the earlier mismatch.
        QCOMPARE(prompter.texts(), QStringList{kMismatch});
    }

    void emptyPasswordAndMissingUser()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        CurrUser->SetValues(kSuper, kAdminGroup);
        ScriptedPrompter prompter;
        {
            TSYS_ChangePassword_Frm f;
            f.show();
            // Both editors empty count as equal, so an empty password is stored without any
            // message and the dialog closes.
            f.cxButton1->click();
            QVERIFY(!f.isVisible());
            QVERIFY(prompter.texts().isEmpty());
            QVERIFY(PasswordHash::verify(storedHash(book.db(), kSuper), ""));
            // The book's initial administrator password no longer verifies.
            QVERIFY(!PasswordHash::verify(storedHash(book.db(), kSuper), TestBook::kAdminPassword));
            GuiSupport::saveShot(&f, "admin_password");
        }
        // The current user's row is gone: nothing changes and the dialog stays.
        CurrUser->SetValues("ghost", kAdminGroup);
        TSYS_ChangePassword_Frm f;
        f.show();
        f.cxTextEdit_newpsw->setText("x");
        f.cxTextEdit_comfirm->setText("x");
        f.cxButton1->click();
        QCOMPARE(prompter.texts(), QStringList{kNoUser});
        QVERIFY(f.isVisible());
        // The failed change also creates no row for the missing user.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Sys_user where User_name='ghost'").toInt(), 0);
    }
};

// Supplies main with the application object the widgets need and runs every test slot.
QTEST_MAIN(tst_CorpInfoPassword)
#include "tst_corpinfo_password.moc"
