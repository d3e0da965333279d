/*
 * Implements the login dialog: three rows of field plus button, with every child filtered so that
 * Enter confirms. A program-driven show reloads the type=1 users from the main connection and the
 * type=0 books from the system connection. It then preselects the user name and book id kept under
 * DefaultSetting in the settings file. Confirming resolves the book by its typed name, points the
 * data module and CurrAccountBook at it and connects, and saves the book id. Only then does it
 * look up the user in the newly connected database and verify the password hash. The "新建账本" button
 * opens the creation screen through ScreenOpener and rebuilds the book list after a success.
 */
#include "Login.h"
#include "Guard.h"

#include "ActionList.h"
#include "AppError.h"
#include "AppTerminate.h"
#include "Database.h"
#include "IniFile.h"
#include "PasswordEcho.h"
#include "PasswordHash.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "frm_main.h"
#include "public_Style.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// Cleared by the destructor only while it still points at that instance.
TLoginFrm* LoginFrm = nullptr;

namespace {
const QString kNoBookText = QStringLiteral("找不到该账本所在的位置！");
const QString kWrongPasswordText = QStringLiteral("密码错误,请重新输入密码");
}

// CustomizeWindowHint drops the default title-bar buttons, so only the title, system menu and
// close button listed here appear.
TLoginFrm::TLoginFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("LoginFrm"));
    setWindowTitle(QStringLiteral("登陆"));
    setFont(TPublic_StyleControl::songFont(12));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 14, 16, 14);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(9);

    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    cxComboBox_Username = new QComboBox(this);
    cxComboBox_Username->setObjectName(QStringLiteral("cxComboBox_Username"));
    cxComboBox_Username->setEditable(true);
    // NoInsert keeps typed names out of the drop-down list.
    cxComboBox_Username->setInsertPolicy(QComboBox::NoInsert);
    cxTextEdit_Password = new QLineEdit(this);
    cxTextEdit_Password->setObjectName(QStringLiteral("cxTextEdit_Password"));
    // The password box echoes "*".
    PasswordEcho::apply(cxTextEdit_Password);
    cxComboBox_AccountBook = new QComboBox(this);
    cxComboBox_AccountBook->setObjectName(QStringLiteral("cxComboBox_AccountBook"));
    cxComboBox_AccountBook->setEditable(true);
    cxComboBox_AccountBook->setInsertPolicy(QComboBox::NoInsert);
    for (QWidget* edit : {static_cast<QWidget*>(cxComboBox_Username), static_cast<QWidget*>(cxTextEdit_Password),
                          static_cast<QWidget*>(cxComboBox_AccountBook)}) {
        edit->setFixedHeight(22);
        edit->setMinimumWidth(150);
    }

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With no default or auto-default button, Enter is left entirely to eventFilter; otherwise
        // a focused button could also react to it.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFixedSize(76, 24);
        return b;
    };
    cxButton_Login = button("cxButton_Login", QStringLiteral("确定"));
    cxButton2 = button("cxButton2", QStringLiteral("取消"));
    cxButton1 = button("cxButton1", QStringLiteral("新建账本"));

    grid->addWidget(label(QStringLiteral("用户名")), 0, 0);
    grid->addWidget(cxComboBox_Username, 0, 1);
    grid->addWidget(cxButton_Login, 0, 2);
    grid->addWidget(label(QStringLiteral("密 码")), 1, 0);
    grid->addWidget(cxTextEdit_Password, 1, 1);
    grid->addWidget(cxButton2, 1, 2);
    grid->addWidget(label(QStringLiteral("账 本")), 2, 0);
    grid->addWidget(cxComboBox_AccountBook, 2, 1);
    grid->addWidget(cxButton1, 2, 2);
    grid->setColumnStretch(1, 1);

    Guard::connect(cxButton_Login, &QPushButton::clicked, this, &TLoginFrm::cxButton_LoginClick);
    Guard::connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    Guard::connect(cxButton1, &QPushButton::clicked, this, &TLoginFrm::cxButton1Click);

    // Enter in any control confirms, as "确定" does.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // The dialog is at least 324×138, or larger when the layout's size hint needs more.
    setFixedSize(sizeHint().expandedTo(QSize(324, 138)));
    cxTextEdit_Password->setFocus();
}

TLoginFrm::~TLoginFrm()
{
    if (LoginFrm == this)
        LoginFrm = nullptr;
}

void TLoginFrm::plainMessage(const QString& text)
{
    Prompter::instance().message(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}

void TLoginFrm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, e.g. restoring a minimised window, so
    // FormShow, which clears the password and reloads the lists, runs only when the program itself
    // shows the dialog.
    if (!e->spontaneous())
        FormShow();
}

bool TLoginFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true swallows the key, so an editable combo does not also handle the Enter;
        // keys while hidden pass through.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isVisible()) {
            cxButton_LoginClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginFrm::loadUsers()
{
    // Cleared first, so a failed query leaves an empty list; the AppError is caught and shown by
    // FormShow.
    cxComboBox_Username->clear();
    QSqlQuery q = Database::exec(TDataModule1::ADOConnection_Main(),
                                 QStringLiteral("select user_name from sys_user where type=1"));
    while (q.next())
        cxComboBox_Username->addItem(q.value(0).toString());
}

void TLoginFrm::loadBooks()
{
    // The flag is reset before the query, so if the query throws it stays false and the next
    // confirmation retries the load.
    m_books.clear();
    m_bookRow = -1;
    m_booksLoaded = false;
    // Only books with type 0 are listed, in id order; the first one becomes the default row below.
    QSqlQuery q = Database::exec(TDataModule1::ADOConnection_system(),
                                 QStringLiteral("select id, AccountBookName, FilePath, Type from AccountBook"
                                                " where type=0 order by id"));
    while (q.next())
        m_books.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    m_booksLoaded = true;
    if (!m_books.isEmpty())
        m_bookRow = 0;
}

void TLoginFrm::FormShow()
{
    // A failure to load users is reported but does not stop the book list from loading.
    try {
        loadUsers();
    } catch (const AppError& e) {
        ActionList::showError(e.message());
    }
    cxComboBox_Username->setEditText(
        SysIniFile ? SysIniFile->ReadString(QStringLiteral("DefaultSetting"), QStringLiteral("Username")) : QString());
    LoadAccountBookList();
    cxTextEdit_Password->clear();
    cxTextEdit_Password->setFocus();
}

void TLoginFrm::LoadAccountBookList()
{
    // Kept so that the typed text survives the rebuild when no saved book matches.
    const QString keep = cxComboBox_AccountBook->currentText();
    try {
        loadBooks();
    } catch (const AppError& e) {
        ActionList::showError(e.message());
    }
    cxComboBox_AccountBook->clear();
    for (const Book& b : m_books)
        cxComboBox_AccountBook->addItem(b.name);
    const QString wanted =
        SysIniFile ? SysIniFile->ReadString(QStringLiteral("DefaultSetting"), QStringLiteral("AccountBook")) : QString();
    bool ok = false;
    // The settings file holds the book id as decimal text, e.g. " 3 " parses to 3; empty or
    // non-numeric text leaves ok false, so no book is matched.
    const int wantedId = wanted.trimmed().toInt(&ok);
    int found = -1;
    for (int i = 0; ok && i < m_books.size(); ++i)
        if (m_books[i].id == wantedId) {
            found = i;
            break;
        }
    if (found >= 0) {
        m_bookRow = found;
        cxComboBox_AccountBook->setCurrentIndex(found);
        cxComboBox_AccountBook->setEditText(m_books[found].name);
    } else {
        // The text stays as it was.
        cxComboBox_AccountBook->setEditText(keep);
        // Shown whenever the saved id matches no listed book; m_bookRow keeps the value loadBooks
        // gave it, row 0 or -1.
        plainMessage(kNoBookText);
    }
}

void TLoginFrm::cxButton_LoginClick()
{
    try {
        // Retries the load if an earlier attempt threw.
        if (!m_booksLoaded)
            loadBooks();
        const QString typed = cxComboBox_AccountBook->currentText().trimmed();
        // The typed name is matched case-insensitively and the first match wins; when nothing
        // matches, m_bookRow keeps its earlier value.
        for (int i = 0; i < m_books.size(); ++i)
            if (m_books[i].name.compare(typed, Qt::CaseInsensitive) == 0) {
                m_bookRow = i;
                break;
            }
        // Catches an empty list, and the -1 left when no book was ever chosen.
        if (m_bookRow < 0 || m_bookRow >= m_books.size()) {
            plainMessage(kNoBookText);
            return;
        }
        const Book book = m_books[m_bookRow];
        // The data module writes the path to config.ini once the book has
        // opened: a path it refuses never reaches the file.
        if (DataModule1)
            DataModule1->setBookPath(book.filePath);
        // The current book is filled in before connecting, so the reconnect below sees the chosen
        // book.
        CurrAccountBook->ID = book.id;
        CurrAccountBook->AccountBookName = book.name;
        CurrAccountBook->FilePath = book.filePath;
        CurrAccountBook->type = book.type;

        // With the main window present, its RefreshLoginState handles the switch; otherwise the
        // data module connects directly.
        if (main_frm)
            main_frm->RefreshLoginState();
        else if (DataModule1)
            DataModule1->ConnectDatabases();
        // A failed connection has already said why and ends the program.
        if (AppTerminate::requested() || !DataModule1 || !DataModule1->isConnected())
            return;
        // The id is written only after the connection succeeded, so a book that failed to open is
        // not preselected next time.
        SysIniFile->WriteString(QStringLiteral("DefaultSetting"), QStringLiteral("AccountBook"), QString::number(book.id));

        const QString password = cxTextEdit_Password->text();
        // The name is bound as a parameter and compared in lower case, so one typed name can match
        // several rows; they are tried in id order.
        QSqlQuery q = Database::exec(
            TDataModule1::ADOConnection_Main(),
            QStringLiteral("select User_name, password, User_Group from sys_user"
                           " where type=1 and LOWER(User_name)=LOWER(CAST(? AS TEXT)) order by id"),
            {cxComboBox_Username->currentText()});
        while (q.next()) {
            // Each row's stored hash is checked against the typed password; the first row that
            // verifies logs in.
            if (!PasswordHash::verify(q.value(1).toString(), password))
                continue;
            const QString name = q.value(0).toString();
            // The stored spelling is used, so typing "ADMIN" for a user stored as "admin" saves
            // "admin" in the settings.
            CurrUser->SetValues(name, q.value(2).toString());
            SysIniFile->WriteString(QStringLiteral("DefaultSetting"), QStringLiteral("Username"), name);
            cxTextEdit_Password->clear();
            accept();
            return;
        }
        // Reached when no row verified, including when the user name is unknown; both cases give
        // the same message.
        cxTextEdit_Password->clear();
        plainMessage(kWrongPasswordText);
    } catch (const AppError& e) {
        ActionList::showError(e.message());
    }
}

void TLoginFrm::cxButton1Click()
{
    // Opens the screen registered as "Tsys_BuiltAccoutBook_frm" in sys_BuiltAccoutBook.cpp.
    const ScreenOpener::Result r = ScreenOpener::instance().open(QStringLiteral("Tsys_BuiltAccoutBook_frm"));
    if (r.ok()) {
        LoadAccountBookList();
        // After a success, CurrAccountBook holds the new book, so its name is put in the box for
        // the next confirmation to match.
        cxComboBox_AccountBook->setEditText(CurrAccountBook ? CurrAccountBook->AccountBookName : QString());
    }
}
