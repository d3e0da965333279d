/*
 * Qt Test cases for the dialog that creates a new account book by copying an existing one. Fixture
 * builds a test book and points CurrAccountBook at its first book. The helpers read the
 * AccountBook rows from the system connection, list the files in the book folder, and read the
 * counter from which new database names are drawn. Each test drives the dialog through its name
 * editor, grid selection and buttons, captures messages with ScriptedPrompter, and checks that
 * either nothing was written or exactly one new row and one new file exist.
 */
#include "AccountBookCopy.h"
#include "AppError.h"
#include "Database.h"
#include "DataGrid.h"
#include "GuiSupport.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"
#include "public_Style.h"
#include "sys_BuiltAccoutBook.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QValidator>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Message expected when the back end is a server database, where books cannot be created from this
// dialog.
const QString kServerText = QStringLiteral(
    "服务器版的帐册都在 config.ini 指定的服务器数据库中，不能在这里创建。请在服务器上新建空数据库，"
    "用 kelvora_setup --init-server 初始化，并在 config.ini 的 [SQL_SERVER] 中指向它。");

QSqlDatabase sys() { return TDataModule1::ADOConnection_system(); }

QStringList books()
{
    QStringList out;
    // Seven columns per book, joined by '|' in id order.
    QSqlQuery q = Database::exec(sys(), "select AccountBookName, DatabaseName, FilePath, description, version,"
                                        " Builtdate, Type from AccountBook order by id");
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < 7; ++i)
            v << q.value(i).toString();
        out << v.join('|');
    }
    return out;
}

// The negative lookaheads drop names that begin with System.db and names that end in .db-wal or
// .db-shm. Example: "UserAccountBook001.db-wal" is dropped, while "notes.newbook.txt" and
// lock-free temporary files are listed.
QStringList dbFiles(const TestBook& book)
{
    // Book files and anything left beside them, but not the open books' logs.
    return QDir(book.folder() + "db")
        .entryList({"*"}, QDir::Files | QDir::Hidden, QDir::Name)
        .filter(QRegularExpression("^(?!System\\.db)(?!.*\\.db-(wal|shm)$)"));
}

QString counter(const QSqlDatabase& db)
{
    // The last database name drawn for new books, read from whichever connection is given, so a
    // copy's own counter can be checked.
    return Database::scalar(db, "select CurrID from Sys_ID_Autoincrement where tablename='accountbook'"
                                " and fieldname='databasename'")
        .toString();
}

void addBook(const QString& name, const QString& path, int type)
{
    // Leaves DatabaseName unset; the description is the name plus " 描述".
    Database::exec(sys(), "insert into AccountBook (AccountBookName, FilePath, description, Type) values (?,?,?,?)",
                   {name, path, name + " 描述", type});
}

// Defaults to SQLite and makes book 1, with its name and file path, the current book.
struct Fixture : TestBook {
    Fixture(const QString& engine = QStringLiteral("sqlite")) : TestBook(engine)
    {
        CurrAccountBook->ID = 1;
        CurrAccountBook->AccountBookName = QStringLiteral("默认帐套");
        CurrAccountBook->FilePath = QStringLiteral("db/UserAccountBook001.db");
    }
};
} // namespace

// Creating a new account book from an existing one.
class tst_NewAccountBook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TPublic_StyleControl::installApplicationStyle(*qApp); }

    // Names are compared without regard to case or surrounding blanks, and Type 1 books count as
    // existing names too.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << true << "请输入新帐册名称";
        QTest::newRow("blanks") << "   " << true << "请输入新帐册名称";
        QTest::newRow("no selection") << "新的" << false << "请选择一本帐册";
        QTest::newRow("other case") << "branch B" << true << "新帐册的名称不能和现有帐册重名";
        QTest::newRow("blanks around") << "  默认帐套 " << true << "新帐册的名称不能和现有帐册重名";
        QTest::newRow("a Type 1 book") << "ARCHIVE" << true << "新帐册的名称不能和现有帐册重名";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, select);
        QFETCH(QString, message);
        Fixture book;
        // Two more rows share the first book's file; the grid then lists three books, Type 1
        // included.
        addBook("Branch B", "db/UserAccountBook001.db", 0);
        addBook("Archive", "db/UserAccountBook001.db", 1);
        const QStringList before = books();
        ScriptedPrompter prompter;
        Tsys_BuiltAccoutBook_frm f;
        f.show();
        QCOMPARE(f.cxGrid1DBTableView1->rowCountShown(), 3);
        QCOMPARE(f.cxGrid1DBTableView1->selectedSourceRows(), QList<int>{0});
        f.cxTextEdit1->setText(name);
        if (!select)
            f.cxGrid1DBTableView1->view()->clearSelection();
        f.cxButton1->click();
        QCOMPARE(prompter.texts(), QStringList{message});
        QVERIFY(f.isVisible());
        // A refusal changes nothing: not the rows, the files, the counter or the current book.
        QCOMPARE(books(), before);
        QCOMPARE(dbFiles(book), QStringList{"UserAccountBook001.db"});
        QCOMPARE(counter(book.db()), QString("UserAccountBook001"));
        QCOMPARE(CurrAccountBook->AccountBookName, QString("默认帐套"));
    }

    void createsACopyOfTheChosenBook()
    {
        Fixture book;
        Database::exec(book.db(), "insert into unit (unit_code, Unit_name) values ('UN001', '箱')");
        const QString connected = book.db().databaseName();
        ScriptedPrompter prompter;
        Tsys_BuiltAccoutBook_frm f;
        f.show();
        // Default description text filled in when the dialog opens.
        QCOMPARE(f.cxTextEdit2->text(), QString("用户账本"));
        QCOMPARE(f.cxGrid1DBTableView1->view()->columnWidth(0), 134);
        // Typed text fits the columns and holds no control characters.
        QCOMPARE(f.cxTextEdit1->maxLength(), 100);
        QCOMPARE(f.cxTextEdit2->maxLength(), 255);
        QString pasted = "a\nb";
        int pos = 0;
        // The validator removes control characters from pasted text: "a\nb" becomes "ab".
        f.cxTextEdit1->validator()->validate(pasted, pos);
        QCOMPARE(pasted, QString("ab"));
        GuiSupport::saveShot(&f, "admin_newbook");
        // The name is trimmed before use while the description is stored verbatim, blanks
        // included.
        f.cxTextEdit1->setText("  分公司 ");
        f.cxTextEdit2->setText(" 二号 ");
        f.cxButton1->click();
        QVERIFY(prompter.texts().isEmpty());
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(!f.isVisible());

        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Expected row: the trimmed name, the next drawn name (002 after 001), its file path, the
        // raw description, version 1, today's ISO date and type 0.
        QCOMPARE(books().value(1),
                 "分公司|UserAccountBook002|db/UserAccountBook002.db| 二号 |1|" + today + "|0");
        const int id = Database::scalar(sys(), "select id from AccountBook where AccountBookName='分公司'").toInt();
        QCOMPARE(CurrAccountBook->ID, id);
        QCOMPARE(CurrAccountBook->AccountBookName, QString("分公司"));
        QCOMPARE(CurrAccountBook->FilePath, QString("db/UserAccountBook002.db"));
        QCOMPARE(CurrAccountBook->type, 0);
        // The connections stay on the book connected before.
        QCOMPARE(book.db().databaseName(), connected);
        QCOMPARE(counter(book.db()), QString("UserAccountBook002"));

        // The new file: the owner's only, with the source's data, users and advanced counter.
        const QString file = book.folder() + "db/UserAccountBook002.db";
        // Owner, group and other bits of the mode (0600).
        QCOMPARE(QFileInfo(file).permissions() & 0x0FFF, QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser));
        {
            // A separate connection name, closed before removeDatabase, so that connection is no
            // longer in use when it is removed.
            QSqlDatabase copy = Database::openSqlite("copy_check", file);
            QCOMPARE(Database::scalar(copy, "select Unit_name from unit where unit_code='UN001'").toString(),
                     QString("箱"));
            QCOMPARE(Database::scalar(copy, "select count(*) from Sys_user").toInt(),
                     Database::scalar(book.db(), "select count(*) from Sys_user").toInt());
            // The copy carries the source's counter as it stood after drawing 002.
            QCOMPARE(counter(copy), QString("UserAccountBook002"));
            copy.close();
        }
        QSqlDatabase::removeDatabase("copy_check");
    }

    // A target file that exists (here an empty one) is never touched; the
    // drawn number stays used and the next one works.
    void existingTargetIsRefused()
    {
        Fixture book;
        const QString taken = book.folder() + "db/UserAccountBook002.db";
        {
            // An empty file already occupies the name the next draw will give.
            QFile f(taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ScriptedPrompter prompter;
        Tsys_BuiltAccoutBook_frm f;
        f.show();
        f.cxTextEdit1->setText("分公司");
        f.cxButton1->click();
        QCOMPARE(prompter.texts(), QStringList{"帐册文件“db/UserAccountBook002.db”已经存在，未创建新帐册。"});
        QVERIFY(f.isVisible());
        QCOMPARE(QFileInfo(taken).size(), 0);
        QCOMPARE(books().size(), 1);
        // The refused attempt still used up 002, so the retry draws 003 and leaves the existing
        // file at size 0.
        QCOMPARE(counter(book.db()), QString("UserAccountBook002"));

        prompter.clear();
        f.cxButton1->click();
        QVERIFY(prompter.texts().isEmpty());
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(books().value(1).section('|', 0, 2), QString("分公司|UserAccountBook003|db/UserAccountBook003.db"));
        QCOMPARE(QFileInfo(taken).size(), 0);
        QVERIFY(QFileInfo(book.folder() + "db/UserAccountBook003.db").size() > 0);
    }

    // A copy cut off by the end of its program leaves only its temporary
    // files; the screen removes them when it opens, but not a copy that
    // another program is still making (it holds a lock on its file).
    void staleCopiesAreRemoved()
    {
        Fixture book;
        const QString db = book.folder() + "db/";
        // Temporary names from an interrupted copy; "notes.newbook.txt" does not end in ".newbook"
        // and must survive.
        const QStringList stale{"UserAccountBook007.db.1a2b3c4d5e6f.newbook",
                                "UserAccountBook007.db.1a2b3c4d5e6f.newbook-journal"};
        const QString busy = "UserAccountBook008.db.0f0f0f0f0f0f.newbook";
        for (const QString& name : stale + QStringList{busy, "notes.newbook.txt"}) {
            QFile f(db + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("part");
        }
        const int fd = ::open(QFile::encodeName(db + busy).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // An exclusive, non-blocking flock stands for another program still making that copy.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ScriptedPrompter prompter;
        {
            // Opening the dialog runs the cleanup; the scope destroys it before the lock is
            // released.
            Tsys_BuiltAccoutBook_frm f;
            f.show();
        }
        ::close(fd);
        // The unlocked stale files are gone; the locked one and the unrelated file remain.
        QCOMPARE(dbFiles(book), QStringList({"UserAccountBook001.db", busy, "notes.newbook.txt"}));

        // A new book leaves no temporary file behind.
        Tsys_BuiltAccoutBook_frm f;
        f.show();
        // With the lock released, the next dialog removes the remaining temporary file.
        QCOMPARE(dbFiles(book), QStringList({"UserAccountBook001.db", "notes.newbook.txt"}));
        f.cxTextEdit1->setText("分公司");
        f.cxButton1->click();
        QVERIFY(prompter.texts().isEmpty());
        QCOMPARE(dbFiles(book),
                 QStringList({"UserAccountBook001.db", "UserAccountBook002.db", "notes.newbook.txt"}));
    }

    void missingSourceFile()
    {
        Fixture book;
        addBook("Lost", "db/x.db", 0);
        ScriptedPrompter prompter;
        Tsys_BuiltAccoutBook_frm f;
        f.show();
        // Selects the "Lost" row, whose file does not exist.
        f.cxGrid1DBTableView1->selectSourceRows({1});
        f.cxTextEdit1->setText("新的");
        f.cxButton1->click();
        QCOMPARE(prompter.texts(), QStringList{"找不到帐册文件“db/x.db”，未创建新帐册。"});
        QVERIFY(f.isVisible());
        QCOMPARE(books().size(), 2);
        QCOMPARE(dbFiles(book), QStringList{"UserAccountBook001.db"});

        // The copy itself opens its source read-only and never makes one.
        const QString nowhere = book.folder() + "db/nowhere.db";
        // With a missing source, copyDatabase throws DbError and does not create the source file.
        QVERIFY_THROWS_EXCEPTION(DbError, AccountBookCopy::copyDatabase(nowhere, book.folder() + "db/t.db"));
        QVERIFY(!QFileInfo::exists(nowhere));
    }

    // The row cannot be written: the file made for it is removed again.
    void failedInsertRemovesTheNewFile()
    {
        Fixture book;
        ScriptedPrompter prompter;
        Tsys_BuiltAccoutBook_frm f;
        f.show();
        // Renaming AccountBook makes the new book's insert fail after its file was copied.
        Database::exec(sys(), "alter table AccountBook rename to AccountBook_gone");
        f.cxTextEdit1->setText("分公司");
        f.cxButton1->click();
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY2(prompter.lastText().startsWith("新帐册登记失败："), qPrintable(prompter.lastText()));
        QVERIFY(f.isVisible());
        // The copied file is removed again and the current book stays as it was.
        QCOMPARE(dbFiles(book), QStringList{"UserAccountBook001.db"});
        QCOMPARE(CurrAccountBook->AccountBookName, QString("默认帐套"));
    }

    void serverBackEndWritesNothing_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void serverBackEndWritesNothing()
    {
        QFETCH(QString, engine);
        Fixture book(engine);
        // Marks the back end as a server database for every engine row.
        SoftwareInfo->IsAccess = false;  // what the postgres book sets itself
        const QString before = counter(book.db());
        ScriptedPrompter prompter;
        Tsys_BuiltAccoutBook_frm f;
        f.show();
        f.cxTextEdit1->setText("分公司");
        f.cxButton1->click();
        QCOMPARE(prompter.texts(), QStringList{kServerText});
        QVERIFY(f.isVisible());
        QCOMPARE(books().size(), 1);
        QCOMPARE(dbFiles(book), QStringList{"UserAccountBook001.db"});
        // The counter is unchanged: no name was drawn for the refused attempt.
        QCOMPARE(counter(book.db()), before);
    }

    void cancelWritesNothing()
    {
        Fixture book;
        ScriptedPrompter prompter;
        QVERIFY(ScreenOpener::isRegistered("Tsys_BuiltAccoutBook_frm"));
        Tsys_BuiltAccoutBook_frm f;
        f.show();
        f.cxTextEdit1->setText("分公司");
        // The cancel button rejects the dialog without writing a row or a file.
        f.cxButton2->click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(books().size(), 1);
        QCOMPARE(dbFiles(book), QStringList{"UserAccountBook001.db"});
    }
};

QTEST_MAIN(tst_NewAccountBook)
#include "tst_newaccountbook.moc"
