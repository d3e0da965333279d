/*
 * Runs the built screens with every database write made to fail and checks that failures show a
 * message, no error escapes to the application and the table counts and the ID counter are
 * unchanged. BookLock holds an exclusive SQLite transaction on a second connection; breakBook uses
 * it for SQLite and, for PostgreSQL, installs statement triggers that raise an exception on every
 * base table. everyCommand opens each registered screen, fires all of its actions and clicks all
 * of its buttons while a timer dismisses nested loops; categoryButtons aims at the add, edit and
 * delete category buttons of the two list screens and then checks the screen works once the
 * database does. main runs under GuardedApplication so escaped errors can be counted.
 */
#include "../masterdata/GoodsFixture.h"
#include "ActionList.h"
#include "AppError.h"
#include "GuardedApplication.h"
#include "MasterdataFixture.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "frm_Client_List.h"
#include "frm_Provider_List.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace fixture;

// Commands of the built screens with the database made to fail: a message is
// shown, the program goes on, nothing is half-saved and the screen keeps what
// the user had.
class tst_CommandFailures : public QObject {
    Q_OBJECT

    // Another program holding the book's write lock (SQLite).
    struct BookLock {
        // Name of the second connection; it is fixed, so only one BookLock can exist at a time.
        QString name = QStringLiteral("other_program");
        explicit BookLock(const QString& file)
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The exclusive transaction holds the write lock until the destructor rolls it back.
            QVERIFY2(q.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(q.lastError().text()));
        }
        ~BookLock()
        {
            {
                QSqlDatabase db = QSqlDatabase::database(name);
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    };

    static QStringList treeItems(QTreeWidget* tree)
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            out << (*it)->text(0);
        return out;
    }

    // Makes every write of the book fail: SQLite locked by another program,
    // PostgreSQL refusing through triggers on every table.
    static std::unique_ptr<BookLock> breakBook(TestBook& book)
    {
        // With busy_timeout at 0 the book's own connection fails at once on the lock instead of
        // waiting.
        if (!book.isPostgres()) {
            QSqlQuery(book.db()).exec("PRAGMA busy_timeout=0");
            return std::make_unique<BookLock>(book.db().databaseName());
        }
        Database::exec(book.db(), "create function refuse() returns trigger as $$ begin raise exception "
                                  "'refused by the test'; end $$ language plpgsql");
        // Only base tables of the current schema receive a trigger.
        QSqlQuery q = Database::exec(book.db(), "select table_name from information_schema.tables where "
                                                "table_schema = current_schema() and table_type = 'BASE TABLE'");
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        for (const QString& t : tables)
            Database::exec(book.db(), "create trigger refuse before insert or update or delete on " + t
                                          + " for each statement execute function refuse()");
        // Nothing to release for PostgreSQL: the triggers stay until the function is dropped with
        // cascade after the commands.
        return nullptr;
    }

    // One string of table counts plus the customer_provider counter, so comparing before and after
    // catches partial saves and drawn codes.
    static QString rowCounts(TestBook& book)
    {
        QStringList out;
        for (const char* t : {"Client", "Client_group", "Provider", "Provider_group", "goods", "goods_group", "unit",
                              "Sys_ID_Autoincrement", "base_Pelmora_Customer_price_Table", "Sys_Status_Describe"})
            out << QString::fromLatin1(t) + "=" + Database::scalar(book.db(), "select count(*) from " + QString::fromLatin1(t)).toString();
        out << Database::scalar(book.db(), "select CurrID from Sys_ID_Autoincrement where tablename='customer_provider'").toString();
        return out.join(' ');
    }

private slots:
    void everyCommand_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("screen");
        for (const QString& engine : TestBook::engines())
            for (const QString& screen : ScreenOpener::registeredScreens())
                QTest::addRow("%s %s", qPrintable(engine), qPrintable(screen)) << engine << screen;
    }

    // Every action and every button of every screen, with the book failing:
    // what fails is shown, nothing escapes, the book is as it was.
    void everyCommand()
    {
        QFETCH(QString, engine);
        QFETCH(QString, screen);
        Book book(engine);
        makeTree(book.db(), "Client_group", "Client");
        goods::makeTree(book.db());
        ScriptedPrompter prompter;
        // Queues Yes answers and text answers so confirmation and input prompts let commands go on
        // to their writes.
        for (int i = 0; i < 400; ++i) {
            prompter.answer(QMessageBox::Yes);
            prompter.answerText(QStringLiteral("新名称"));
        }
        ScriptedOpener opener;
        std::unique_ptr<QDialog> dlg;
        try {
            // Screens that need arguments throw AppError from create and are skipped.
            dlg.reset(ScreenOpener::create(screen, {}));
        } catch (const AppError& e) {
            QSKIP(qPrintable("opens only from another screen: " + e.message()));
        }
        // Screens with a CorpCode property are given an existing customer.
        if (dlg->metaObject()->indexOfProperty("CorpCode") >= 0)
            dlg->setProperty("CorpCode", "00001");
        dlg->show();
        QCoreApplication::processEvents();
        // Snapshot taken before breaking the book, so the fixture's own writes are included.
        const QString before = rowCounts(book);
        std::unique_ptr<BookLock> lock = breakBook(book);
        // Closes what runs its own loop.
        QTimer closer;
        // Every 30 ms closes an open popup or rejects a modal dialog, so commands that start their
        // own event loop return.
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget* p = QApplication::activePopupWidget())
                p->close();
            else if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        closer.start(30);
        const int escaped = static_cast<GuardedApplication*>(qApp)->escapedErrors();
        if (auto* actions = dlg->findChild<ActionList*>("ActionManager1"))
            for (QAction* a : actions->actions())
                actions->trigger(a);
        // QPointer guards against buttons deleted by earlier clicks; a dialog closed by a click is
        // shown again.
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
            buttons << b;
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (!dlg->isVisible())
                dlg->show();
            if (b && b->isVisible() && b->isEnabled())
                b->click();
            QCoreApplication::processEvents();
        }
        closer.stop();
        // The lock is released before the final count is read.
        lock.reset();
        QCOMPARE(static_cast<GuardedApplication*>(qApp)->escapedErrors(), escaped);
        for (const auto& shown : prompter.shown)
            if (shown.kind == "message")
                QVERIFY2(!shown.text.trimmed().isEmpty(), "every message says something");
        qInfo("%lld prompts, %lld screens asked for", qlonglong(prompter.shown.size()), qlonglong(opener.opened.size()));
        // Dropping the function with cascade also removes every trigger, so the count query and
        // later tests see a working book.
        if (book.isPostgres())
            Database::exec(book.db(), "drop function refuse() cascade");
        QCOMPARE(rowCounts(book), before);
    }

    void categoryButtons_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("button");
        for (const QString& engine : TestBook::engines())
            for (const char* screen : {"TForm_Client_List", "TForm_Provider_List"})
                for (const char* button : {"增加", "编辑", "删除"})
                    QTest::addRow("%s %s %s", qPrintable(engine), screen, button) << engine << screen << button;
    }

    // On SQLite a book locked by another program, on PostgreSQL a name longer
    // than its column (and a refusing trigger for the delete).
    void categoryButtons()
    {
        QFETCH(QString, engine);
        QFETCH(QString, screen);
        QFETCH(QString, button);
        Book book(engine);
        const bool client = screen == "TForm_Client_List";
        const QString groupTable = client ? "Client_group" : "Provider_group";
        const Tree t = makeTree(book.db(), groupTable, client ? "Client" : "Provider");
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        std::unique_ptr<TCorpListBase> list(client ? static_cast<TCorpListBase*>(new TForm_Client_List)
                                                   : new TForm_Provider_List);
        list->show();
        // Category E is focused and confirmed, so the final check can show focus survived the
        // failure.
        list->cxDBTreeList2->focusId(t.E);
        QCOMPARE(list->cxDBTreeList2->focusedId(), t.E);
        const QStringList shapeBefore = treeShape(book.db(), groupTable);
        const QStringList itemsBefore = treeItems(list->cxDBTreeList2);
        prompter.clear();

        std::unique_ptr<BookLock> lock;
        QString name = QStringLiteral("新类别");
        // Failure per engine: SQLite is locked for all three buttons; PostgreSQL refuses a delete
        // through a per-row trigger on the lowercased group table and refuses add and edit through
        // an over-long name.
        if (!book.isPostgres()) {
            QSqlQuery(book.db()).exec("PRAGMA busy_timeout=0");  // fail at once, not after ten seconds
            lock = std::make_unique<BookLock>(book.db().databaseName());
        } else if (button == "删除") {
            Database::exec(book.db(), "create function refuse() returns trigger as $$ begin raise exception "
                                      "'refused by the test'; end $$ language plpgsql");
            Database::exec(book.db(), "create trigger refuse before delete on " + groupTable.toLower()
                                          + " for each row execute function refuse()");
        } else {
            name = QString(60, QChar(u'类'));
        }
        // SpeedButton3 adds, SpeedButton6 edits and SpeedButton7 deletes a category.
        QToolButton* b = button == "增加" ? list->SpeedButton3 : button == "编辑" ? list->SpeedButton6 : list->SpeedButton7;
        if (button == "删除")
            prompter.answer(QMessageBox::Yes);  // the question
        else
            prompter.answerText(name);
        b->click();

        // Released before the checks so the retry below can write.
        lock.reset();
        QVERIFY(list->isVisible());
        QVERIFY2(!prompter.shown.isEmpty(), "a message is shown");
        const QString shown = prompter.lastText();
        QVERIFY2(!shown.trimmed().isEmpty(), "the message says what failed");
        // Stored tree, widget items and focus must all match what they were before the click.
        QCOMPARE(treeShape(book.db(), groupTable), shapeBefore);
        QCOMPARE(treeItems(list->cxDBTreeList2), itemsBefore);
        QCOMPARE(list->cxDBTreeList2->focusedId(), t.E);
        // The screen still works once the database does.
        prompter.clear();
        prompter.answerText(QStringLiteral("之后"));
        list->SpeedButton3->click();
        // The category added after the failure must appear with E in treeShape; on failure the
        // recorded prompts are shown.
        QVERIFY2(treeShape(book.db(), groupTable).contains("之后<E"), qPrintable(prompter.texts().join('|')));
    }
};

// GuardedApplication replaces QTEST_MAIN's application, so the cast to it in everyCommand is
// valid.
int main(int argc, char* argv[])
{
    GuardedApplication app(argc, argv);
    tst_CommandFailures tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_commandfailures.moc"
