/*
 * Tests the login dialog TLoginFrm on its own and through the main window Tmain_frm. The checks
 * cover which user and account book become current, what config.ini remembers, which database file
 * is connected and when the program is asked to end. makeBooks builds a shared scene in m_book and
 * m_dlg and points the global LoginFrm at the dialog; cleanup destroys both and clears any
 * termination request. Messages are captured by a ScriptedPrompter and screen openings by a
 * ScriptedOpener. Modal loops are driven by zero-delay timers queued before the call that opens
 * them, plus a 10-second reject timer against hanging.
 */
#include "AppTerminate.h"
#include "Database.h"
#include "FirstRunSetup.h"
#include "GuiSupport.h"
#include "IniFile.h"
#include "Login.h"
#include "PasswordHash.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"
#include "frm_main.h"
#include "public_Style.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
// The super user's name, listed first in the user combo box.
const QString kAdmin = QStringLiteral("总控账户");
// The message expected for every refused login here: wrong or empty password, unknown, untrimmed
// or quoted name, or a group name.
const QString kWrong = QStringLiteral("密码错误,请重新输入密码");
// Raised when the remembered or chosen book has no row in AccountBook, including when the table is
// empty.
const QString kNoBook = QStringLiteral("找不到该账本所在的位置！");
// Book 2's super-user password, different from TestBook::kAdminPassword, so a login that succeeds
// shows whose users were checked.
const QString kSecondPassword = QStringLiteral("second-book-pw");
}

class tst_Login : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBook> m_book;
    // Reset before m_book in both makeBooks and cleanup, so the dialog goes before the book it was
    // built on.
    std::unique_ptr<TLoginFrm> m_dlg;

    // A fresh program folder: book 1 "默认帐套" (id 1) with the user Alice
    // added, book 2 "Branch B" whose super user has another password, and
    // book 3 whose file is missing.
    void makeBooks()
    {
        // The old dialog and book are released, in that order, before the new TestBook is created.
        m_dlg.reset();
        m_book.reset();
        m_book = std::make_unique<TestBook>();
        // Alice is a user (type 1) in 管理员组. The update below gives the group's own row (type 0) a
        // password, so only the user condition keeps the group from logging in.
        Database::exec(m_book->db(),
                       "insert into Sys_user (User_name, password, User_Group, type) values (?,?,?,1)",
                       {QStringLiteral("Alice"), PasswordHash::hash("alice-pw"), QStringLiteral("管理员组")});
        // The group has a password too: only the user condition keeps it out.
        Database::exec(m_book->db(), "update Sys_user set password=? where User_name=? and type=0",
                       {PasswordHash::hash("group-pw"), QStringLiteral("管理员组")});
        // Book 2's file is created with its own super-user password and listed under a relative
        // path. Book 3 is listed with a path whose file is never created.
        FirstRunSetup::createBookFile(m_book->folder() + "db/UserAccountBook002.db", kSecondPassword);
        const QString insert = "insert into AccountBook (AccountBookName, FilePath, Type) values (?,?,0)";
        Database::exec(TDataModule1::ADOConnection_system(), insert,
                       {QStringLiteral("Branch B"), QStringLiteral("db/UserAccountBook002.db")});
        Database::exec(TDataModule1::ADOConnection_system(), insert,
                       {QStringLiteral("丢失的帐套"), QStringLiteral("db/UserAccountBook003.db")});
        // Built after all rows exist. LoginFrm is set so that the main-window tests reach this
        // same dialog.
        m_dlg = std::make_unique<TLoginFrm>();
        LoginFrm = m_dlg.get();
    }

    // The database file name of the main connection, used to check which book file is actually
    // open.
    QString connectedFile() const { return TDataModule1::ADOConnection_Main().databaseName(); }

private slots:
    void initTestCase() { TPublic_StyleControl::installApplicationStyle(*qApp); }
    void cleanup()
    {
        m_dlg.reset();
        m_book.reset();
        // A requested termination would end every later modal loop.
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
        AppTerminate::reset();
    }

    void checkOnEachEngine_data()
    {
        QTest::addColumn<QString>("engine");
        // One row per database engine, from TestBook::addEngineRows, so the same checks run
        // against each engine.
        TestBook::addEngineRows();
    }
    void checkOnEachEngine()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        Database::exec(book.db(), "insert into Sys_user (User_name, password, User_Group, type) values (?,?,?,1)",
                       {QStringLiteral("Alice"), PasswordHash::hash("alice-pw"), QStringLiteral("财务组")});
        ScriptedPrompter prompter;
        TLoginFrm dlg;
        dlg.show();
        // Two names are listed: the super user and the inserted Alice.
        QCOMPARE(dlg.cxComboBox_Username->count(), 2);
        // The result is reset to Rejected before each try, so an earlier acceptance cannot make a
        // refusal look accepted. show() is called again because an accepted dialog hides.
        auto login = [&](const QString& user, const QString& pw) {
            dlg.show();
            dlg.setResult(QDialog::Rejected);
            dlg.cxComboBox_Username->setEditText(user);
            dlg.cxTextEdit_Password->setText(pw);
            dlg.cxButton_Login->click();
            return dlg.result() == QDialog::Accepted;
        };
        QVERIFY(!login("alice", "wrong"));
        // A name carrying a quote and an SQL comment marker must be refused rather than match
        // Alice.
        QVERIFY(!login("alice' --", "alice-pw"));
        QCOMPARE(prompter.texts(), QStringList({kWrong, kWrong}));
        // The lowercase name matches, and CurrUser takes the stored spelling and group.
        QVERIFY(login("alice", "alice-pw"));
        QCOMPARE(CurrUser->user_name, QStringLiteral("Alice"));
        QCOMPARE(CurrUser->User_Group, QStringLiteral("财务组"));
        QVERIFY(login(kAdmin, QString::fromLatin1(TestBook::kAdminPassword)));
        QCOMPARE(CurrUser->user_name, kAdmin);
        // Only the two refusals raised messages.
        QCOMPARE(prompter.shown.size(), 2);
    }

    // The whole typed name is compared: a longer name that begins with a
    // user's name is no user, on either engine.
    void wholeNameIsCompared_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void wholeNameIsCompared()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        // 47 'n' characters plus 3 CJK characters give a name of exactly 50 characters, as checked
        // next.
        const QString longName = QString(47, QLatin1Char('n')) + QStringLiteral("用户名");
        QCOMPARE(longName.size(), 50);
        Database::exec(book.db(), "insert into Sys_user (User_name, password, User_Group, type) values (?,?,?,1)",
                       {longName, PasswordHash::hash("long-pw"), QStringLiteral("财务组")});
        ScriptedPrompter prompter;
        TLoginFrm dlg;
        auto login = [&](const QString& user) {
            dlg.show();
            dlg.setResult(QDialog::Rejected);
            dlg.cxComboBox_Username->setEditText(user);
            dlg.cxTextEdit_Password->setText("long-pw");
            dlg.cxButton_Login->click();
            return dlg.result() == QDialog::Accepted;
        };
        // One extra character, and 200 extra characters, are both refused, so the match is on the
        // whole name and not on a prefix.
        QVERIFY(!login(longName + QStringLiteral("x")));
        QVERIFY(!login(longName + QString(200, QLatin1Char('z'))));
        QCOMPARE(prompter.texts(), QStringList({kWrong, kWrong}));
        QVERIFY(CurrUser->user_name.isEmpty());
        // The whole name in upper case is accepted, and CurrUser gets the stored spelling.
        QVERIFY(login(longName.toUpper()));
        QCOMPARE(CurrUser->user_name, longName);
    }

    // A book whose path the program refuses ends the program, but config.ini
    // keeps the book it had, so the next start works.
    void refusedBookPathIsNotRemembered_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("absolute") << "/tmp/elsewhere.db";
        QTest::newRow("climbs out") << "db/../../elsewhere.db";
        QTest::newRow("backslashes climb out") << "..\\elsewhere.db";
        QTest::newRow("missing file") << "db/UserAccountBook009.db";
    }
    void refusedBookPathIsNotRemembered()
    {
        QFETCH(QString, path);
        makeBooks();
        // An extra book whose path comes from the data row. It is chosen by its name in the combo
        // box.
        Database::exec(TDataModule1::ADOConnection_system(),
                       "insert into AccountBook (AccountBookName, FilePath, Type) values ('外部帐套', ?, 0)", {path});
        ScriptedPrompter prompter;
        m_dlg->show();
        m_dlg->cxComboBox_AccountBook->setEditText(QStringLiteral("外部帐套"));
        m_dlg->cxTextEdit_Password->setText(QString::fromLatin1(TestBook::kAdminPassword));
        m_dlg->cxButton_Login->click();
        // A refused path requests termination with one message and logs nobody in, while DB/Path
        // and DefaultSetting/AccountBook still name book 1.
        QVERIFY(AppTerminate::requested());
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY(CurrUser->user_name.isEmpty());
        QCOMPARE(SysIniFile->ReadString("DB", "Path"), QStringLiteral("db/UserAccountBook001.db"));
        QCOMPARE(SysIniFile->ReadString("DefaultSetting", "AccountBook"), QStringLiteral("1"));

        // The next start opens the remembered book.
        AppTerminate::reset();
        QVERIFY(m_book->reconnect());
        QVERIFY(connectedFile().contains("UserAccountBook001.db"));
    }

    void showFillsListsAndPreselects()
    {
        makeBooks();
        ScriptedPrompter prompter;
        // Remembered Username "Alice" and AccountBook "2" must preselect Alice and Branch B. The
        // leftover password must be cleared by show().
        SysIniFile->WriteString("DefaultSetting", "Username", "Alice");
        SysIniFile->WriteString("DefaultSetting", "AccountBook", "2");
        m_dlg->cxTextEdit_Password->setText("left over");
        m_dlg->show();
        QCOMPARE(prompter.shown.size(), 0);
        QStringList users;
        for (int i = 0; i < m_dlg->cxComboBox_Username->count(); ++i)
            users << m_dlg->cxComboBox_Username->itemText(i);
        // Users only, no groups.
        QCOMPARE(users, QStringList({kAdmin, QStringLiteral("Alice")}));
        QCOMPARE(m_dlg->cxComboBox_Username->currentText(), QStringLiteral("Alice"));
        QCOMPARE(m_dlg->cxComboBox_AccountBook->count(), 3);
        QCOMPARE(m_dlg->cxComboBox_AccountBook->currentText(), QStringLiteral("Branch B"));
        QVERIFY(m_dlg->cxTextEdit_Password->text().isEmpty());
        QCOMPARE(m_dlg->cxTextEdit_Password->echoMode(), QLineEdit::Password);
        // Typed characters show as "*".
        m_dlg->cxTextEdit_Password->setText("abc");
        QCOMPARE(m_dlg->cxTextEdit_Password->displayText(), QStringLiteral("***"));
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("登陆"));
        QVERIFY(GuiSupport::saveShot(m_dlg.get(), "login"));
        m_dlg->cxTextEdit_Password->clear();
        // Besides the minimum size, each button caption plus 8 pixels, and each label text, must
        // fit within its widget's width.
        QVERIFY(m_dlg->width() >= 324 && m_dlg->height() >= 138);
        // Every caption fits its control.
        for (QPushButton* b : m_dlg->findChildren<QPushButton*>())
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width(), qPrintable(b->text()));
        for (QLabel* l : m_dlg->findChildren<QLabel*>())
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
    }

    void missingRememberedBook()
    {
        makeBooks();
        ScriptedPrompter prompter;
        // A remembered book id with no AccountBook row raises kNoBook on show, leaves the combo
        // text empty and makes row 0 current.
        SysIniFile->WriteString("DefaultSetting", "AccountBook", "99");
        m_dlg->show();
        QCOMPARE(prompter.texts(), QStringList{kNoBook});
        // No book preselected by name; the first listed one is current.
        QCOMPARE(m_dlg->cxComboBox_AccountBook->currentText(), QString());
        QCOMPARE(m_dlg->currentBookRow(), 0);
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("bookText");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("bookId");
        QTest::addColumn<QString>("loggedIn");
        const QString pw = QString::fromLatin1(TestBook::kAdminPassword);
        QTest::newRow("right password") << "默认帐套" << kAdmin << pw << false << true << 1 << kAdmin;
        QTest::newRow("Enter logs in") << "默认帐套" << kAdmin << pw << true << true << 1 << kAdmin;
        QTest::newRow("wrong password") << "默认帐套" << kAdmin << "nope" << false << false << 1 << QString();
        QTest::newRow("Enter, wrong password") << "默认帐套" << kAdmin << "nope" << true << false << 1 << QString();
        QTest::newRow("empty password") << "默认帐套" << kAdmin << "" << false << false << 1 << QString();
        QTest::newRow("name in other case") << "默认帐套" << "ALICE" << "alice-pw" << false << true << 1 << "Alice";
        QTest::newRow("name with a quote") << "默认帐套" << "x' or '1'='1" << "x' or '1'='1" << false << false << 1
                                           << QString();
        QTest::newRow("name not trimmed") << "默认帐套" << " Alice" << "alice-pw" << false << false << 1 << QString();
        QTest::newRow("group cannot log in") << "默认帐套" << "管理员组" << "group-pw" << false << false << 1 << QString();
        QTest::newRow("book in other case, blanks") << "  branch b " << kAdmin << kSecondPassword << false << true
                                                    << 2 << kAdmin;
        // A book text matching no row keeps book 1 current, and the login still succeeds.
        QTest::newRow("unknown book keeps current") << "无此账本" << kAdmin << pw << false << true << 1 << kAdmin;
        // kAdminPassword belongs to book 1, so it is refused on book 2, though book 2 still
        // becomes current.
        QTest::newRow("wrong password, other book") << "Branch B" << kAdmin << pw << false << false << 2 << QString();
    }
    void outcomes()
    {
        QFETCH(QString, bookText);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, enter);
        QFETCH(bool, accepted);
        QFETCH(int, bookId);
        QFETCH(QString, loggedIn);
        makeBooks();
        ScriptedPrompter prompter;
        m_dlg->show();
        m_dlg->cxComboBox_Username->setEditText(user);
        m_dlg->cxComboBox_AccountBook->setEditText(bookText);
        m_dlg->cxTextEdit_Password->setText(password);
        // Enter in the password field and a click on the login button must lead to the same
        // outcome.
        if (enter)
            QTest::keyClick(m_dlg->cxTextEdit_Password, Qt::Key_Return);
        else
            QTest::mouseClick(m_dlg->cxButton_Login, Qt::LeftButton);

        // Acceptance hides the dialog. A refusal keeps it shown with exactly one message, and in
        // both cases the password field is emptied.
        QCOMPARE(m_dlg->isVisible(), !accepted);
        QCOMPARE(m_dlg->result() == QDialog::Accepted, accepted);
        QCOMPARE(prompter.texts(), accepted ? QStringList() : QStringList{kWrong});
        QVERIFY(m_dlg->cxTextEdit_Password->text().isEmpty());
        QCOMPARE(CurrUser->user_name, loggedIn);
        // The chosen book is current, remembered and connected, whatever the password.
        QCOMPARE(CurrAccountBook->ID, bookId);
        // The book id maps to its file name, so id 2 gives db/UserAccountBook002.db.
        const QString path = QStringLiteral("db/UserAccountBook00%1.db").arg(bookId);
        QCOMPARE(CurrAccountBook->FilePath, path);
        QCOMPARE(SysIniFile->ReadString("db", "path"), path);
        QCOMPARE(SysIniFile->ReadString("DefaultSetting", "AccountBook"), QString::number(bookId));
        QVERIFY2(connectedFile().contains(QStringLiteral("UserAccountBook00%1.db").arg(bookId)), qPrintable(connectedFile()));
        // The user name is remembered only on success; after a refusal it reads as empty.
        QCOMPARE(SysIniFile->ReadString("DefaultSetting", "Username"), accepted ? loggedIn : QString());
        if (accepted)
            QCOMPARE(CurrUser->User_Group, QStringLiteral("管理员组"));
        QVERIFY(!AppTerminate::requested());
    }

    void noBooksListed()
    {
        makeBooks();
        ScriptedPrompter prompter;
        // With AccountBook emptied, login raises kNoBook, keeps the dialog open and leaves DB/Path
        // on book 1. Messages raised by show() are cleared first, so only the login's messages are
        // compared.
        Database::exec(TDataModule1::ADOConnection_system(), "delete from AccountBook");
        m_dlg->show();
        prompter.clear();
        m_dlg->cxTextEdit_Password->setText(QString::fromLatin1(TestBook::kAdminPassword));
        m_dlg->cxButton_Login->click();
        QCOMPARE(prompter.texts(), QStringList{kNoBook});
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(SysIniFile->ReadString("DB", "Path"), QStringLiteral("db/UserAccountBook001.db"));
    }

    void bookThatCannotBeOpenedEndsTheProgram()
    {
        makeBooks();
        ScriptedPrompter prompter;
        m_dlg->show();
        // Book 3 is listed but its file was never created. Login ends the program with one message
        // naming that file.
        m_dlg->cxComboBox_AccountBook->setEditText(QStringLiteral("丢失的帐套"));
        m_dlg->cxTextEdit_Password->setText(QString::fromLatin1(TestBook::kAdminPassword));
        m_dlg->cxButton_Login->click();
        QVERIFY(AppTerminate::requested());
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY2(prompter.lastText().contains("UserAccountBook003.db"), qPrintable(prompter.lastText()));
        QVERIFY(CurrUser->user_name.isEmpty());
    }

    void cancelAtFirstLoginEndsTheProgram_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("取消") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAtFirstLoginEndsTheProgram()
    {
        QFETCH(bool, closeBox);
        makeBooks();
        ScriptedPrompter prompter;
        Tmain_frm win;
        main_frm = &win;
        bool ran = false;
        // Both the cancel button and the close box reject the dialog during the main window's
        // first FormShow. The window must then report the program as ended, with no user. ran
        // records that the dialog was visible when the timer fired.
        QTimer::singleShot(0, this, [&] {
            ran = m_dlg->isVisible();
            if (closeBox)
                m_dlg->close();
            else
                m_dlg->cxButton2->click();
        });
        win.FormShow();
        QVERIFY(ran);
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        QVERIFY(win.programEnded());
        QVERIFY(CurrUser->user_name.isEmpty());
    }

    void firstLoginThroughTheMainWindow()
    {
        makeBooks();
        ScriptedPrompter prompter;
        Tmain_frm win;
        main_frm = &win;
        QString labelAfterWrong = "?", timeAfterWrong = "?";
        // Both attempts run in one callback inside the modal loop. After the wrong password, Enter
        // returns with the dialog still open, so the labels can be read before the right password
        // is sent.
        QTimer::singleShot(0, this, [&] {
            // A wrong password first: the user label shows the empty name.
            m_dlg->cxComboBox_Username->setEditText(kAdmin);
            m_dlg->cxTextEdit_Password->setText("nope");
            QTest::keyClick(m_dlg->cxTextEdit_Password, Qt::Key_Enter);
            labelAfterWrong = win.cxLabel_Username->text();
            timeAfterWrong = win.cxLabel_LoginTime->text();
            m_dlg->cxTextEdit_Password->setText(QString::fromLatin1(TestBook::kAdminPassword));
            QTest::keyClick(m_dlg->cxTextEdit_Password, Qt::Key_Enter);
        });
        QTimer::singleShot(10000, m_dlg.get(), &QDialog::reject);  // never hang
        win.FormShow();
        QVERIFY(!win.programEnded());
        QCOMPARE(labelAfterWrong, QString());
        QCOMPARE(timeAfterWrong, QString());
        QCOMPARE(prompter.texts(), QStringList{kWrong});
        QCOMPARE(win.cxLabel_Username->text(), kAdmin);
        // The login time reads as eight digits, a space, then hh:mm:ss.
        QVERIFY(QRegularExpression("^\\d{8} \\d\\d:\\d\\d:\\d\\d$").match(win.cxLabel_LoginTime->text()).hasMatch());
        // After login, bar button 1 carries tag 3 and page 5 is current.
        QCOMPARE(win.barTag(1), 3);
        QCOMPARE(win.PageControl1->currentIndex(), 5);
        // Logged in: a second show asks nothing.
        win.FormShow();
        QCOMPARE(prompter.shown.size(), 1);
    }

    void reloginCancelledKeepsUserButNotBook()
    {
        makeBooks();
        ScriptedPrompter prompter;
        Tmain_frm win;
        main_frm = &win;
        // Someone is already logged in, so Action_LoginAgain shows the dialog as a re-login.
        // Choosing Branch B, a wrong password and then cancel keep the user, but leave book 2
        // current and connected.
        CurrUser->SetValues(kAdmin, QStringLiteral("管理员组"));
        QTimer::singleShot(10000, m_dlg.get(), &QDialog::reject);  // never hang
        QTimer::singleShot(0, this, [&] {
            m_dlg->cxComboBox_AccountBook->setEditText(QStringLiteral("Branch B"));
            m_dlg->cxTextEdit_Password->setText("nope");
            m_dlg->cxButton_Login->click();
            m_dlg->cxButton2->click();
        });
        QVERIFY(win.ActionManager1->execute(QStringLiteral("Action_LoginAgain")));
        QVERIFY(!win.programEnded());
        QCOMPARE(prompter.texts(), QStringList{kWrong});
        QCOMPARE(CurrUser->user_name, kAdmin);
        QCOMPARE(CurrAccountBook->ID, 2);
        QVERIFY(connectedFile().contains("UserAccountBook002.db"));
    }

    void reloginShowsTheNewUser()
    {
        makeBooks();
        ScriptedPrompter prompter;
        Tmain_frm win;
        main_frm = &win;
        CurrUser->SetValues(kAdmin, QStringLiteral("管理员组"));
        // Puts the current user's name into the label before the re-login.
        win.RefreshLoginState();
        QCOMPARE(win.cxLabel_Username->text(), kAdmin);
        // Another bar button is the active one when the user logs in again.
        win.BarClick(4);
        QCOMPARE(win.barTag(4), 3);
        QTimer::singleShot(10000, m_dlg.get(), &QDialog::reject);  // never hang
        QTimer::singleShot(0, this, [&] {
            m_dlg->cxComboBox_Username->setEditText(QStringLiteral("Alice"));
            m_dlg->cxTextEdit_Password->setText("alice-pw");
            m_dlg->cxButton_Login->click();
        });
        QVERIFY(win.ActionManager1->execute(QStringLiteral("Action_LoginAgain")));
        QCOMPARE(prompter.shown.size(), 0);
        QCOMPARE(CurrUser->user_name, QStringLiteral("Alice"));
        QCOMPARE(win.cxLabel_Username->text(), QStringLiteral("Alice"));
        QVERIFY(!win.programEnded());
        // Only the first bar button shows as active (3); the others are normal (1).
        QStringList tags;
        // Collects the tag of each of the kBarButtonCount bar buttons, in order.
        for (int n = 1; n <= Tmain_frm::kBarButtonCount; ++n)
            tags << QString::number(win.barTag(n));
        QCOMPARE(tags, (QStringList{"3", "1", "1", "1", "1", "1"}));
        QVERIFY(GuiSupport::saveShot(&win, QStringLiteral("main_after_relogin")));
    }

    void newBookIsOfferedAfterCreation()
    {
        makeBooks();
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        m_dlg->show();
        // The remembered id 99 has no row, so the click raises kNoBook and opens the creation
        // screen through ScriptedOpener. answerOk makes the screen report success, after which
        // four books are listed with 新帐套 selected.
        SysIniFile->WriteString("DefaultSetting", "AccountBook", "99");
        // The creation screen adds a book and makes it current.
        bool created = false;
        opener.onOpen("Tsys_BuiltAccoutBook_frm", [&created] {
            // The guard makes the hook insert the new book only on its first run.
            if (created)
                return;
            created = true;
            Database::exec(TDataModule1::ADOConnection_system(),
                           "insert into AccountBook (AccountBookName, FilePath, Type) values ('新帐套','db/x.db',0)");
            CurrAccountBook->AccountBookName = QStringLiteral("新帐套");
        });
        opener.answerOk();
        m_dlg->cxButton1->click();
        QCOMPARE(opener.screens(), QStringList{"Tsys_BuiltAccoutBook_frm"});
        QCOMPARE(prompter.texts(), QStringList{kNoBook});
        QCOMPARE(m_dlg->cxComboBox_AccountBook->count(), 4);
        QCOMPARE(m_dlg->cxComboBox_AccountBook->currentText(), QStringLiteral("新帐套"));

        // Cancelled creation changes nothing.
        prompter.clear();
        m_dlg->cxComboBox_AccountBook->setEditText("Branch B");
        // With a listed book typed, the click raises no message and keeps that book selected.
        m_dlg->cxButton1->click();
        QCOMPARE(prompter.shown.size(), 0);
        QCOMPARE(m_dlg->cxComboBox_AccountBook->currentText(), QStringLiteral("Branch B"));
    }
};

// Runs each private slot as a test, with cleanup after each one.
QTEST_MAIN(tst_Login)
#include "tst_login.moc"
