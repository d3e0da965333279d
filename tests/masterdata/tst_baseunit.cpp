/*
 * Tests of the units-of-measure screen and of its picker mode, each run once per database engine
 * listed by initTestCase_data. Every test opens a fresh book, seeds three units and drives
 * Tbase_unit_frm through its buttons. A ScriptedPrompter records each message shown and hands out
 * queued answers in the order they were queued. Results are checked in two places: in the screen's
 * batch model through rowOf, and in the saved unit table through dbUnits, so pending edits can be
 * told apart from saved rows. The picker tests set SelectMode before show, then check the dialog
 * result and ReturnValue.
 */
#include "Base_unit.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "DataGrid.h"
#include "Public_data_model.h"
#include "ActionList.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "ScriptedPrompter.h"
#include "MasterdataFixture.h"
#include "TestBook.h"
using fixture::Book;

#include <QAction>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

// The units of measure screen and the unit picker, on a real book.
class tst_BaseUnit : public QObject {
    Q_OBJECT

    static void seed(TestBook& book)
    {
        // Three units coded UN001 to UN003; the counter row is then set to UN003, so Add on the
        // screen hands out UN004 and then UN005, as the tests expect.
        for (const auto& [code, name] : {std::pair{"UN001", "个"}, {"UN002", "箱"}, {"UN003", "米"}})
            Database::exec(book.db(), "insert into unit (unit_code, Unit_name) values (?,?)", {code, QString::fromUtf8(name)});
        Database::exec(book.db(), "update Sys_ID_Autoincrement set CurrID='UN003' where tablename='unit'");
        // The rows were written with plain SQL, so the shared unit table is reselected to hold
        // them; deleteCountsAsAChange later checks that it still has three rows.
        DataModule1->ADOTable_Unit()->select();
    }

    // Reads the unit table straight from the database as "code=name", sorted by code, so it shows
    // only what was saved and nothing still pending in the screen's model.
    static QStringList dbUnits(TestBook& book)
    {
        QStringList out;
        QSqlQuery q = Database::exec(book.db(), "select unit_code, Unit_name from unit order by unit_code");
        while (q.next())
            out << q.value(0).toString() + "=" + q.value(1).toString();
        return out;
    }

    // Scans the screen's model for a unit code and returns its model row, or -1 when no row has
    // it; grid display rows differ and are reached through rowOfSource.
    static int rowOf(Tbase_unit_frm& f, const QString& code)
    {
        BatchTableModel* m = f.unitTable();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, "unit_code").toString() == code)
                return r;
        return -1;
    }

    // The name must be one the screen's action list holds, since the action it returns is used at
    // once.
    static bool enabled(Tbase_unit_frm& f, const char* action)
    {
        return f.ActionManager1->action(QLatin1String(action))->isEnabled();
    }

private slots:
    // Each engine row from TestBook becomes a global data row, so every test below runs once per
    // engine and reads it with QFETCH_GLOBAL.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    void addEditAndSaveInOneStep()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        seed(book);
        ScriptedPrompter prompter;
        Tbase_unit_frm f;
        f.show();
        // Before Add or Edit the grid is read-only and Save is off; the footer counts the three
        // seeded units.
        QCOMPARE(f.cxGrid1DBTableView1->footerText(0), QString("共3个单位"));
        QVERIFY(!enabled(f, "Action_Save"));
        QVERIFY(!f.cxGrid1DBTableView1->isEditable());

        // Two new rows, one without a code and one without a name: one message naming both.
        f.SpeedButton_Add->click();
        QVERIFY(f.cxGrid1DBTableView1->isEditable());
        QVERIFY(enabled(f, "Action_Save") && !enabled(f, "Action_Edit"));
        f.SpeedButton_Add->click();
        BatchTableModel* m = f.unitTable();
        // The two new rows got UN004 and UN005 from the counter; blanking a's code and leaving b
        // without a name makes one message list both missing columns, and nothing is written.
        const int a = rowOf(f, "UN004"), b = rowOf(f, "UN005");
        QVERIFY(a >= 0 && b >= 0);
        m->setValue(a, "unit_code", "");
        m->setValue(a, "Unit_name", "套");
        f.SpeedButton_Save->click();
        QCOMPARE(prompter.texts(), QStringList({"请填写[编码,单位名称]"}));
        QVERIFY(f.cxGrid1DBTableView1->isEditable());
        QCOMPARE(dbUnits(book).size(), 3);

        // Mended in the grid itself, and an existing unit renamed with a quote.
        GridModel* g = f.cxGrid1DBTableView1->gridModel();
        // The missing values are entered through the grid model, whose rows are mapped from model
        // rows by rowOfSource; column 0 is the code and column 1 the name. The quote in O'箱 checks
        // that names are stored as typed.
        g->setData(g->index(g->rowOfSource(a), 0), "UN004");
        g->setData(g->index(g->rowOfSource(b), 1), "件");
        m->setValue(rowOf(f, "UN002"), "Unit_name", "O'箱");
        // Clearing the prompter drops the texts recorded so far, so the next check sees only new
        // messages.
        prompter.clear();
        f.SpeedButton_Save->click();
        QVERIFY(prompter.texts().isEmpty());
        QCOMPARE(dbUnits(book), QStringList({"UN001=个", "UN002=O'箱", "UN003=米", "UN004=套", "UN005=件"}));
        QVERIFY(!f.cxGrid1DBTableView1->isEditable());
        QVERIFY(!enabled(f, "Action_Save") && enabled(f, "Action_Edit"));
        QCOMPARE(f.cxGrid1DBTableView1->footerText(0), QString("共5个单位"));

        // "保存" without changes only resets the buttons; closing after a save asks nothing.
        f.SpeedButton_Edit->click();
        f.SpeedButton_Save->click();
        QVERIFY(!enabled(f, "Action_Save") && enabled(f, "Action_Edit"));
        // SpeedButton1 closes the screen; with everything saved it asks no question.
        f.SpeedButton1->click();
        QVERIFY(!f.isVisible());
        QVERIFY(prompter.texts().isEmpty());
    }

    void failedSaveWritesNothingAndKeepsTheRows()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        seed(book);
        ScriptedPrompter prompter;
        Tbase_unit_frm f;
        f.show();
        BatchTableModel* m = f.unitTable();
        f.SpeedButton_Add->click();
        m->setValue(rowOf(f, "UN004"), "Unit_name", "套");
        f.SpeedButton_Add->click();
        // The second new row takes UN001, a code already in use, so the save fails with one
        // critical message, the table keeps three rows and both new rows stay pending.
        const int dup = rowOf(f, "UN005");
        m->setValue(dup, "unit_code", "UN001");  // the code of another unit
        m->setValue(dup, "Unit_name", "双");
        f.SpeedButton_Save->click();
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown.first().icon, QMessageBox::Critical);
        QCOMPARE(dbUnits(book).size(), 3);
        QCOMPARE(m->pendingInserts(), 2);
        QVERIFY(enabled(f, "Action_Save"));
        // Closing asks; No drops the pending rows.
        prompter.clear();
        // Answers must be queued before the click that raises the question.
        prompter.answer(QMessageBox::No);
        f.SpeedButton1->click();
        QCOMPARE(prompter.texts(), QStringList({"数据已修改，退出前是否要保存？"}));
        QVERIFY(!f.isVisible());
        // After No the model holds only the three saved rows and reports no changes.
        QCOMPARE(m->rowCount(), 3);
        QVERIFY(!m->isModified());
    }

    // A name typed into a cell and left open is what the close question saves.
    void openCellIsSavedByTheCloseQuestion()
    {
        QFETCH_GLOBAL(QString, engine);
        // The test fails if any warning matching "does not belong" is printed.
        QTest::failOnWarning(QRegularExpression("does not belong"));
        Book book(engine);
        seed(book);
        ScriptedPrompter prompter;
        prompter.answer(QMessageBox::Yes);
        Tbase_unit_frm f;
        f.show();
        // The window must be exposed before the view can open an in-place editor on a cell.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.SpeedButton_Edit->click();
        GridModel* g = f.cxGrid1DBTableView1->gridModel();
        QTableView* v = f.cxGrid1DBTableView1->view();
        const QModelIndex cell = g->index(g->rowOfSource(rowOf(f, "UN002")), 1);
        // The name cell of UN002 is opened and its text replaced but never committed; Yes to the
        // close question must still save 包.
        v->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(v->indexWidget(cell));
        QVERIFY(editor);
        editor->selectAll();
        editor->insert("包");
        f.SpeedButton1->click();
        QCOMPARE(prompter.texts(), QStringList({"数据已修改，退出前是否要保存？"}));
        QVERIFY(!f.isVisible());
        QCOMPARE(dbUnits(book), QStringList({"UN001=个", "UN002=包", "UN003=米"}));
    }

    void deleteCountsAsAChange()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        seed(book);
        ScriptedPrompter prompter;
        {
            Tbase_unit_frm f;
            f.show();
            // With no row selected, Delete only shows a reminder and removes nothing.
            f.cxGrid1DBTableView1->selectSourceRows({});
            f.SpeedButton_Delete->click();
            QCOMPARE(prompter.texts(), QStringList({"请选则要删除的记录"}));
            prompter.clear();
            // Queued in order: Yes confirms the delete, No declines saving when the screen closes.
            prompter.answer(QMessageBox::Yes);
            prompter.answer(QMessageBox::No);
            f.cxGrid1DBTableView1->selectSourceRows({rowOf(f, "UN002")});
            f.SpeedButton_Delete->click();
            // The deleted row leaves the grid at once, while the table keeps all three rows until
            // a save.
            QCOMPARE(f.cxGrid1DBTableView1->rowCountShown(), 2);
            QCOMPARE(dbUnits(book).size(), 3);  // waits for "保存"
            f.SpeedButton1->click();
            QCOMPARE(prompter.texts(), QStringList({"确定要删除选中的计量单位吗？", "数据已修改，退出前是否要保存？"}));
            QVERIFY(!f.isVisible());
        }
        // No: nothing was deleted, and nothing waits in the shared unit table.
        QCOMPARE(dbUnits(book).size(), 3);
        // The shared unit table is checked too, so the declined delete leaves nothing pending
        // there.
        QVERIFY(!DataModule1->ADOTable_Unit()->isModified());
        QCOMPARE(DataModule1->ADOTable_Unit()->rowCount(), 3);

        prompter.clear();
        // Yes confirms deleting both rows and Yes saves on close; f.close raises the same save
        // question as SpeedButton1.
        prompter.answer(QMessageBox::Yes);
        prompter.answer(QMessageBox::Yes);
        Tbase_unit_frm f;
        f.show();
        f.cxGrid1DBTableView1->selectSourceRows({rowOf(f, "UN002"), rowOf(f, "UN003")});
        f.SpeedButton_Delete->click();
        f.close();
        QCOMPARE(dbUnits(book), QStringList({"UN001=个"}));
    }

    // Each row names how the picker ends, the expected dialog result and the code it returns;
    // rejected endings return an empty code, and new-yes returns the newly added UN004.
    void picker_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("returned");
        QTest::newRow("pick with 选取") << "select" << int(QDialog::Accepted) << "UN002";
        QTest::newRow("pick with a double-click") << "double-click" << int(QDialog::Accepted) << "UN002";
        QTest::newRow("close with 关闭") << "close" << int(QDialog::Rejected) << "";
        QTest::newRow("pick a new unit, then drop it") << "new-no" << int(QDialog::Rejected) << "";
        QTest::newRow("pick a new unit and save it") << "new-yes" << int(QDialog::Accepted) << "UN004";
    }
    void picker()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(QString, returned);
        Book book(engine);
        seed(book);
        ScriptedPrompter prompter;
        Tbase_unit_frm f;
        // SelectMode must be set before show; the picker then shows its own title, a visible
        // Select button and single selection only.
        f.SelectMode = 1;
        f.show();
        QCOMPARE(f.windowTitle(), QString("选取计量单位"));
        QVERIFY(f.SpeedButton_Select->isVisible());
        QVERIFY(!f.cxGrid1DBTableView1->isMultiSelect());
        f.cxGrid1DBTableView1->setCurrentSourceRow(rowOf(f, "UN002"));
        if (how == "select") {
            f.SpeedButton_Select->click();
        } else if (how == "double-click") {
            // The signal carries a model row, here the same row already made current.
            emit f.cxGrid1DBTableView1->cellDoubleClicked(rowOf(f, "UN002"));
        } else if (how == "close") {
            f.SpeedButton1->click();
        } else {
            // In the new-unit cases Select on a modified table asks to save first: Yes saves and
            // picks UN004, No drops it and the dialog is rejected.
            f.SpeedButton_Add->click();
            f.unitTable()->setValue(rowOf(f, "UN004"), "Unit_name", "卷");
            prompter.answer(how == "new-yes" ? QMessageBox::Yes : QMessageBox::No);
            f.SpeedButton_Select->click();
            QCOMPARE(prompter.texts(), QStringList({"数据已修改，退出前是否要保存？"}));
        }
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), result);
        QCOMPARE(f.ReturnValue, returned);
    }

    // Nothing is seeded, so the grid is empty; Select then keeps the picker open and leaves
    // ReturnValue empty.
    void pickingInAnEmptyGridDoesNothing()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        Tbase_unit_frm f;
        f.SelectMode = 1;
        f.show();
        QCOMPARE(f.cxGrid1DBTableView1->rowCountShown(), 0);
        f.SpeedButton_Select->click();
        QVERIFY(f.isVisible());
        QCOMPARE(f.ReturnValue, QString());
    }
};

QTEST_MAIN(tst_BaseUnit)
#include "tst_baseunit.moc"
