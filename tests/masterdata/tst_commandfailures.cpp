#include "MasterdataFixture.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "frm_Client_List.h"
#include "frm_Provider_List.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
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
        QString name = QStringLiteral("other_program");
        explicit BookLock(const QString& file)
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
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

private slots:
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
        list->cxDBTreeList2->focusId(t.E);
        QCOMPARE(list->cxDBTreeList2->focusedId(), t.E);
        const QStringList shapeBefore = treeShape(book.db(), groupTable);
        const QStringList itemsBefore = treeItems(list->cxDBTreeList2);
        prompter.clear();

        std::unique_ptr<BookLock> lock;
        QString name = QStringLiteral("新类别");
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
        QToolButton* b = button == "增加" ? list->SpeedButton3 : button == "编辑" ? list->SpeedButton6 : list->SpeedButton7;
        if (button == "删除")
            prompter.answer(QMessageBox::Yes);  // the question
        else
            prompter.answerText(name);
        b->click();

        lock.reset();
        QVERIFY(list->isVisible());
        QVERIFY2(!prompter.shown.isEmpty(), "a message is shown");
        const QString shown = prompter.lastText();
        QVERIFY2(!shown.trimmed().isEmpty(), "the message says what failed");
        QCOMPARE(treeShape(book.db(), groupTable), shapeBefore);
        QCOMPARE(treeItems(list->cxDBTreeList2), itemsBefore);
        QCOMPARE(list->cxDBTreeList2->focusedId(), t.E);
        // The screen still works once the database does.
        prompter.clear();
        prompter.answerText(QStringLiteral("之后"));
        list->SpeedButton3->click();
        QVERIFY2(treeShape(book.db(), groupTable).contains("之后<E"), qPrintable(prompter.texts().join('|')));
    }
};

QTEST_MAIN(tst_CommandFailures)
#include "tst_commandfailures.moc"
