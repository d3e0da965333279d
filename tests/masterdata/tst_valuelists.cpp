/*
 * Tests the value-list screen in its two modes: as an editor of the lists, and as a picker limited
 * to the list paired with PickTableName and PickFieldName when ShowAllLists is 0. Each test builds
 * a seeded TestBook, logs in, shows the form and moves to a list head with locateHead. It then
 * drives the grid, the buttons or the entry dialog. Results are checked against the rows in
 * Sys_Status_Describe, the form's models and the prompter's collected messages. The entry dialog
 * is reached through a ScriptOpener hook that runs it with a scripted body through runEditor, and
 * opener.screens() lists the screens that were requested.
 */
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "Database.h"
#include "GuiSupport.h"
#include "Money.h"
#include "MasterdataFixture.h"
#include "Public_unit.h"
#include "ScriptedPrompter.h"
#include "Sys_TableFieldStatus.h"
#include "Sys_TableFieldStatus_Edit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace fixture;

// The value-list editor and picker on a real book (seeded lists: 货品名称,
// 计量单位, 型材颜色 ...; system lists 费用名目, 收据类型, 收款情况).
class tst_ValueLists : public QObject {
    Q_OBJECT

    static void login() { CurrUser->SetValues("总控账户", "管理员组"); }

    // Sorted, so comparisons do not depend on the order of the head query.
    static QStringList heads(TSys_TableFieldStatus_frm& f)
    {
        QStringList out;
        for (int r = 0; r < f.ADOQuery_head->rowCount(); ++r)
            out << f.ADOQuery_head->value(r, "paramentname").toString();
        out.sort();
        return out;
    }

    // "value:name" of a list's stored entries, in number order.
    static QStringList stored(TestBook& book, const QString& list)
    {
        QStringList out;
        // Ordering by length first gives numeric order for text values: "8" comes before "10",
        // although "10" < "8" as text.
        QSqlQuery q = Database::exec(book.db(),
                                     "select StatusValue, StatusName from Sys_Status_Describe where ParamentName=? "
                                     "order by length(StatusValue), StatusValue",
                                     {list});
        while (q.next())
            out << q.value(0).toString().trimmed() + ":" + q.value(1).toString();
        return out;
    }

    // Values are trimmed to match padded storage; -1 when the list has no such entry.
    static int entryRow(TSys_TableFieldStatus_frm& f, const QString& value)
    {
        for (int r = 0; r < f.ADOTable_detail->rowCount(); ++r)
            if (f.ADOTable_detail->value(r, "StatusValue").toString().trimmed() == value)
                return r;
        return -1;
    }

    static void selectEntries(TSys_TableFieldStatus_frm& f, const QStringList& values, const QString& current)
    {
        DataGrid* g = f.cxGrid1DBTableView1;
        // An empty current leaves the grid's current row untouched, which the picker test relies
        // on.
        if (!current.isEmpty())
            g->setCurrentSourceRow(entryRow(f, current));
        QList<int> rows;
        for (const QString& v : values)
            rows << entryRow(f, v);
        g->selectSourceRows(rows);
    }

    // Sets a cell as the grid's editor would.
    static void typeCell(TSys_TableFieldStatus_frm& f, int row, const QString& field, const QVariant& value)
    {
        DataGrid* g = f.cxGrid1DBTableView1;
        // Grid columns are named after the view plus the field, e.g.
        // "cxGrid1DBTableView1StatusName".
        const int c = g->columnIndex("cxGrid1DBTableView1" + field);
        QVERIFY(c >= 0);
        // The value goes through the grid model at the mapped row, the path a committed cell
        // editor takes. A failing QVERIFY returns only from this helper.
        QVERIFY(g->gridModel()->setData(g->gridModel()->index(g->gridModel()->rowOfSource(row), c), value));
    }

    static QString dbAmount(TestBook& book, const QString& list, const QString& value, const QString& field)
    {
        const QVariant v = Database::scalar(book.db(),
                                            "select " + field + " from Sys_Status_Describe where ParamentName=? and "
                                                                "StatusValue=?",
                                            {list, value});
        // SQL NULL is reported as "null"; anything else is formatted with two decimals, e.g. 7
        // gives "7.00".
        return v.isNull() ? "null" : Money::fromVariant(v).toString(2);
    }

private slots:
    void listsShownByMode()
    {
        TestBook book;
        login();
        ScriptedPrompter prompter;
        {
            TSys_TableFieldStatus_frm f;
            f.show();
            // In editor mode the Select button is hidden and the system list 费用名目 is not offered,
            // while ordinary lists are.
            QVERIFY(!f.cxButton_Select->isVisible());
            QVERIFY(!heads(f).contains("费用名目"));
            QVERIFY(heads(f).contains("货品名称"));
            QVERIFY(heads(f).contains("计量单位"));
        }
        {
            // The picker shows the list of its pair, system list or not, in any letter case.
            TSys_TableFieldStatus_frm f;
            f.ShowAllLists = 0;
            // The table and field are given in a different letter case from the one
            // deleteChecksEverySelectedEntry uses, yet they still reach 费用名目.
            f.PickTableName = "PAYOUT";
            f.PickFieldName = "Subject";
            f.show();
            QVERIFY(f.cxButton_Select->isVisible());
            QCOMPARE(heads(f), QStringList{"费用名目"});
            // 费用名目 holds four entries, 0 to 3, as the delete rows below also show.
            QCOMPARE(f.ADOTable_detail->rowCount(), 4);
        }
        QVERIFY(prompter.shown.isEmpty());
    }

    void goodsNameColumns()
    {
        TestBook book;
        login();
        ScriptedPrompter prompter;
        TSys_TableFieldStatus_frm f;
        f.show();
        DataGrid* g = f.cxGrid1DBTableView1;
        auto visible = [&](const char* field) { return g->isColumnVisible(g->columnIndex(QString("cxGrid1DBTableView1") + field)); };
        // 货品名称 is visited again after 计量单位, so the goods-only columns must reappear and not just
        // keep their first state.
        for (const QString& list : {"货品名称", "计量单位", "货品名称"}) {
            QVERIFY(f.locateHead(list));
            const bool goods = list == "货品名称";
            QCOMPARE(visible("blank1_Str"), goods);
            QCOMPARE(visible("blank2_Str"), goods);
            QCOMPARE(visible("blank3_Int"), goods);
            QVERIFY(visible("blank5_Int"));
            QVERIFY(visible("blank6_Int"));
            // The seeded lists hold five and six entries.
            QCOMPARE(f.ADOTable_detail->rowCount(), goods ? 5 : 6);
        }
    }

    void addEntry_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("expected");
        // The ok cases run on every engine; the sqlite-only rows vary how the entry dialog ends.
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/empty list")) << e << "empty" << "ok" << QStringList{"1:新值"};
            // Values 1 to 7 are inserted and all but 7 deleted, so the next number is 8, one past
            // the highest value, not 2.
            QTest::newRow(qPrintable(e + "/after a gap")) << e << "gap" << "ok" << QStringList{"7:七", "8:新值"};
        }
        QTest::newRow("cancel keeps the list") << "sqlite" << "gap" << "cancel" << QStringList{"7:七"};
        // Closing the dialog by its close box still stores the typed name; only the cancel button
        // drops the entry.
        QTest::newRow("close box keeps the entry") << "sqlite" << "gap" << "close" << QStringList{"7:七", "8:新值"};
        // With no dialog run, the entry is still stored, under number 1 and with an empty name.
        QTest::newRow("unscripted dialog keeps it unnamed") << "sqlite" << "empty" << "none" << QStringList{"1:"};
    }
    void addEntry()
    {
        QFETCH(QString, engine);
        QFETCH(QString, setup);
        QFETCH(QString, dialog);
        QFETCH(QStringList, expected);
        TestBook book(engine);
        login();
        // isSystem_Param 0 makes the test list appear in editor mode, so locateHead can reach it.
        Database::exec(book.db(), "insert into Sys_Status_Describe_head (TableName, FieldName, paramentName, "
                                  "isSystem_Param) values ('Pelmora_Order_Form_Detail', 'Remark_WorkForm', '测试清单', 0)");
        if (setup == "gap") {
            for (int i = 1; i <= 7; ++i)
                Database::exec(book.db(), "insert into Sys_Status_Describe (StatusValue, StatusName, ParamentName) "
                                          "values (?, ?, '测试清单')",
                               {QString::number(i), i == 7 ? QString("七") : QString("x")});
            Database::exec(book.db(), "delete from Sys_Status_Describe where ParamentName='测试清单' and StatusValue<>'7'");
        }
        ScriptedPrompter prompter;
        ScriptOpener opener;
        QString shownNumber;
        opener.on("TSys_TableFieldStatus_Edit_Frm", [&](const QVariantMap&) {
            // For the "none" case the hook returns a rejected result without building the dialog.
            if (dialog == "none")
                return ScreenOpener::Result{true, QDialog::Rejected, {}};
            return runEditor<TSys_TableFieldStatus_Edit_Frm>([&](TSys_TableFieldStatus_Edit_Frm& d) {
                // The proposed number is captured, and the field must be disabled because the
                // number is assigned rather than typed.
                shownNumber = d.cxDBTextEdit1->text();
                QVERIFY(!d.cxDBTextEdit1->isEnabled());
                d.cxDBTextEdit2->setText("新值");
                if (dialog == "ok")
                    d.cxButton1->click();
                else if (dialog == "cancel")
                    d.cxButton2->click();
                else
                    d.close();
                QVERIFY(!d.isVisible());
            });
        });
        TSys_TableFieldStatus_frm f;
        f.show();
        QVERIFY(f.locateHead("测试清单"));
        f.cxButton2->click();
        QCOMPARE(opener.screens(), QStringList{"TSys_TableFieldStatus_Edit_Frm"});
        if (dialog != "none")
            QCOMPARE(shownNumber, setup == "gap" ? QString("8") : QString("1"));
        QCOMPARE(stored(book, "测试清单"), expected);
        // The grid's row count must match the stored rows, so the form reloads after the dialog.
        QCOMPARE(f.ADOTable_detail->rowCount(), int(expected.size()));
        // Nothing is left unsaved, and the form stays on the same head after the add.
        QVERIFY(!f.ADOTable_detail->isModified());
        QCOMPARE(f.headValue("paramentname"), QString("测试清单"));
        QVERIFY(prompter.shown.isEmpty());
    }

    void addedUnitShowsInTheUnitLookup()
    {
        TestBook book;
        login();
        ScriptedPrompter prompter;
        ScriptOpener opener;
        opener.on("TSys_TableFieldStatus_Edit_Frm", [&](const QVariantMap&) {
            return runEditor<TSys_TableFieldStatus_Edit_Frm>([](TSys_TableFieldStatus_Edit_Frm& d) {
                d.cxDBTextEdit2->setText("捆");
                d.cxButton1->click();
            });
        });
        TSys_TableFieldStatus_frm f;
        f.show();
        QVERIFY(f.locateHead("计量单位"));
        f.cxButton2->click();
        // The new unit takes number 7, after the seeded entries, and the unit lookup shows it at
        // once.
        QCOMPARE(f.ADOQuery_LK_Goods_Unit->text("7"), QString("捆"));
        // Renaming it in the grid shows at once too.
        typeCell(f, entryRow(f, "7"), "StatusName", "大捆");
        // One event-loop turn lets the finished cell edit be written before the database is read.
        QTest::qWait(1);
        QCOMPARE(stored(book, "计量单位").last(), QString("7:大捆"));
        QCOMPARE(f.ADOQuery_LK_Goods_Unit->text("7"), QString("大捆"));
    }

    void deleteChecksEverySelectedEntry_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("remaining");
        for (const QString& e : TestBook::engines()) {
            // Colour 4 is on an order-form line (an integer column).
            QTest::newRow(qPrintable(e + "/used entry not current"))
                << e << "型材颜色" << QStringList{"2", "4"} << "2" << "该型材颜色已经被使用，不能删除！"
                << QStringList{"1", "2", "3", "4", "5"};
            QTest::newRow(qPrintable(e + "/used entry current"))
                << e << "型材颜色" << QStringList{"4"} << "4" << "该型材颜色已经被使用，不能删除！"
                << QStringList{"1", "2", "3", "4", "5"};
            // With no entry in use, all three selected entries are deleted, leaving 1 and 4.
            QTest::newRow(qPrintable(e + "/none used")) << e << "型材颜色" << QStringList{"2", "3", "5"} << "3" << ""
                                                        << QStringList{"1", "4"};
            // Subject "2" is on an expense (a text column); a system list, reached by the picker.
            QTest::newRow(qPrintable(e + "/used in a text column"))
                << e << "费用名目" << QStringList{"1", "2"} << "1" << "该费用名目已经被使用，不能删除！"
                << QStringList{"0", "1", "2", "3"};
            QTest::newRow(qPrintable(e + "/unused in a text column"))
                << e << "费用名目" << QStringList{"3"} << "3" << "" << QStringList{"0", "1", "2"};
        }
        // A head that names no column of the book is refused before any statement runs.
        QTest::newRow("head names no column")
            << "sqlite" << "坏清单" << QStringList{"1"} << "1" << "表“Pelmora_Order_Form_Detail”中没有字段“Colour=1 or 1”。"
            << QStringList{"1"};
    }
    void deleteChecksEverySelectedEntry()
    {
        QFETCH(QString, engine);
        QFETCH(QString, list);
        QFETCH(QStringList, selected);
        QFETCH(QString, current);
        QFETCH(QString, message);
        QFETCH(QStringList, remaining);
        TestBook book(engine);
        login();
        // Colour 4 is stored as an integer, while the subject below is stored as text, so both
        // column kinds are matched against entry values.
        Database::exec(book.db(), "insert into Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Colour) values ('AA1', '1', 4)");
        Database::exec(book.db(), "insert into payout (subject, remark) values ('2', 'x')");
        Database::exec(book.db(), "insert into Sys_Status_Describe_head (TableName, FieldName, paramentName, "
                                  "isSystem_Param) values ('Pelmora_Order_Form_Detail', 'Colour=1 or 1', '坏清单', 0)");
        Database::exec(book.db(), "insert into Sys_Status_Describe (StatusValue, StatusName, ParamentName) values ('1', 'a', '坏清单')");
        ScriptedPrompter prompter;
        TSys_TableFieldStatus_frm f;
        // 费用名目 is a system list, so it is only reachable in picker mode, here with lower-case
        // table and field names.
        if (list == "费用名目") {
            f.ShowAllLists = 0;
            f.PickTableName = "payout";
            f.PickFieldName = "subject";
        }
        f.show();
        QVERIFY(f.locateHead(list));
        selectEntries(f, selected, current);
        // The selection is checked before the delete, so a refused delete cannot be put down to a
        // lost selection.
        QCOMPARE(f.cxGrid1DBTableView1->selectedCount(), int(selected.size()));
        f.cxButton3->click();
        QCOMPARE(prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QStringList values;
        for (const QString& s : stored(book, list))
            values << s.section(':', 0, 0);
        QCOMPARE(values, remaining);
        QCOMPARE(f.ADOTable_detail->rowCount(), int(remaining.size()));
        // The screen stays open whether or not the delete went ahead.
        QVERIFY(f.isVisible());
    }

    void goodsNameAmount_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariant>("price");     // typed first (invalid: not typed)
        QTest::addColumn<QVariant>("quantity");  // typed second
        QTest::addColumn<QString>("amount");     // stored afterwards
        QTest::addColumn<QString>("price2");     // price typed last (empty: none)
        for (const QString& e : TestBook::engines()) {
            // Price 12.5 times quantity 4 gives the stored amount 50.00.
            QTest::newRow(qPrintable(e + "/price then quantity")) << e << QVariant("12.5") << QVariant("4") << "50.00" << "";
            // The price is stored as 3.33: the amount is computed from it.
            QTest::newRow(qPrintable(e + "/rounded to cents")) << e << QVariant("3.333") << QVariant("3") << "9.99" << "";
        }
        // A zero quantity, a zero price or an emptied price leaves the seeded amount of 7.00 in
        // place.
        QTest::newRow("quantity 0 keeps the amount") << "sqlite" << QVariant("12.5") << QVariant("0") << "7.00" << "";
        QTest::newRow("price 0 keeps the amount") << "sqlite" << QVariant("0") << QVariant("4") << "7.00" << "";
        QTest::newRow("price emptied keeps the amount") << "sqlite" << QVariant() << QVariant("4") << "7.00" << "";
        // 2 × 4 gives 8.00 first; the later price 3 recomputes it to 3 × 4 = 12.00.
        QTest::newRow("a later price recomputes") << "sqlite" << QVariant("2") << QVariant("4") << "12.00" << "3";
    }
    void goodsNameAmount()
    {
        QFETCH(QString, engine);
        QFETCH(QVariant, price);
        QFETCH(QVariant, quantity);
        QFETCH(QString, amount);
        QFETCH(QString, price2);
        TestBook book(engine);
        login();
        // The amount starts at 7, so the cases that keep the amount have a known value to compare
        // with.
        Database::exec(book.db(), "update Sys_Status_Describe set blank6_Int=7 where ParamentName='货品名称' and StatusValue='2'");
        ScriptedPrompter prompter;
        TSys_TableFieldStatus_frm f;
        f.show();
        QVERIFY(f.locateHead("货品名称"));
        const int row = entryRow(f, "2");
        f.cxGrid1DBTableView1->setCurrentSourceRow(row);
        if (price.isValid())
            typeCell(f, row, "blank3_Int", price);
        typeCell(f, row, "blank5_Int", quantity);
        if (!price2.isEmpty())
            typeCell(f, row, "blank3_Int", price2);
        QTest::qWait(1);  // the edit is written once it has finished
        QCOMPARE(dbAmount(book, "货品名称", "2", "blank6_Int"), amount);
        // The quantity is stored as typed, rounded to two decimals.
        QCOMPARE(dbAmount(book, "货品名称", "2", "blank5_Int"), Money::fromString(quantity.toString()).toString(2));
        QVERIFY(!f.ADOTable_detail->isModified());
        QVERIFY(prompter.shown.isEmpty());
    }

    void picker_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("returned");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::newRow("select one") << "select" << QStringList{"3"} << "3" << "" << true;
        // Selecting two entries is refused with a message, and the picker stays open with nothing
        // returned.
        QTest::newRow("select two") << "select" << QStringList{"2", "3"} << "" << "只能选择一条记录" << false;
        QTest::newRow("select none") << "select" << QStringList{} << "" << "请选择" << false;
        // A double-click returns the clicked entry 4, even though 2 is also selected.
        QTest::newRow("double-click with two selected") << "double-click" << QStringList{"2", "4"} << "4" << "" << true;
        QTest::newRow("close") << "close" << QStringList{"3"} << "" << "" << true;
        QTest::newRow("close box") << "close box" << QStringList{"3"} << "" << "" << true;
    }
    void picker()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, selected);
        QFETCH(QString, returned);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        TestBook book;
        login();
        ScriptedPrompter prompter;
        TSys_TableFieldStatus_frm f;
        f.ShowAllLists = 0;
        f.PickTableName = "Pelmora_Order_Form_Detail";
        f.PickFieldName = "Goods_Unit";
        f.show();
        QCOMPARE(heads(f), QStringList{"计量单位"});
        // The selection is cleared first, because the shown grid may already have a selected row;
        // "select none" depends on this.
        f.cxGrid1DBTableView1->view()->selectionModel()->clearSelection();
        selectEntries(f, selected, QString());
        if (how == "select") {
            f.cxButton_Select->click();
        } else if (how == "double-click") {
            QTableView* v = f.cxGrid1DBTableView1->view();
            const int r = f.cxGrid1DBTableView1->gridModel()->rowOfSource(entryRow(f, "4"));
            const QRect cell = v->visualRect(f.cxGrid1DBTableView1->gridModel()->index(r, 1));
            // Double-click at the centre of column 1 on entry 4's row.
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
            QVERIFY(v->viewport()->findChildren<QLineEdit*>().isEmpty());  // no in-place edit started
        } else if (how == "close") {
            f.cxButton1->click();
        } else {
            f.close();
        }
        QCOMPARE(f.ReturnValue, returned);
        QCOMPARE(prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(f.isVisible(), !closed);
        // Every closing case ends with the Rejected result, including a successful select.
        if (closed)
            QCOMPARE(f.result(), int(QDialog::Rejected));
    }

    void editsAreWrittenBeforeClosing()
    {
        TestBook book;
        login();
        ScriptedPrompter prompter;
        TSys_TableFieldStatus_frm f;
        f.show();
        QVERIFY(f.locateHead("型材颜色"));
        // A value still in the cell editor when the screen closes is kept.
        QTableView* v = f.cxGrid1DBTableView1->view();
        const int r = f.cxGrid1DBTableView1->gridModel()->rowOfSource(entryRow(f, "1"));
        const QModelIndex i = f.cxGrid1DBTableView1->gridModel()->index(r, 1);
        v->setCurrentIndex(i);
        // The editor is opened and its text set but not committed, so the close button must write
        // the pending edit itself.
        v->edit(i);
        auto* editor = qobject_cast<QLineEdit*>(v->indexWidget(i) ? v->indexWidget(i) : QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText("纯白");
        f.cxButton1->click();
        QVERIFY(!f.isVisible());
        // Entry 1 sorts first in stored(), so the first element is the edited one.
        QCOMPARE(stored(book, "型材颜色").first(), QString("1:纯白"));
    }

    void rendered()
    {
        TestBook book;
        login();
        ScriptedPrompter prompter;
        // Every 货品名称 entry gets the same filler values, so the screenshot shows filled columns.
        Database::exec(book.db(), "update Sys_Status_Describe set blank1_Str='900x2100', blank2_Str='1', blank3_Int=1280, "
                                  "blank5_Int=1, blank6_Int=1280 where ParamentName='货品名称'");
        TSys_TableFieldStatus_frm f;
        f.show();
        QVERIFY(f.locateHead("货品名称"));
        f.cxGrid1DBTableView1->setCurrentSourceRow(1);
        QTest::qWait(20);
        QVERIFY(GuiSupport::saveShot(&f, "value_lists"));
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                QVERIFY2(b->width() >= b->sizeHint().width() - 2, qPrintable(b->text()));
        // The stored value '1' is displayed as 樘, not as the raw number.
        QCOMPARE(f.cxGrid1DBTableView1->displayText(0, f.cxGrid1DBTableView1->columnIndex("cxGrid1DBTableView1blank2_Str")),
                 QString("樘"));

        TSys_TableFieldStatus_frm picker;
        picker.ShowAllLists = 0;
        picker.PickTableName = "Pelmora_Order_Form_Detail";
        picker.PickFieldName = "Goods_Unit";
        picker.show();
        QTest::qWait(20);
        QVERIFY(GuiSupport::saveShot(&picker, "value_list_picker"));

        ScriptOpener opener;
        opener.on("TSys_TableFieldStatus_Edit_Frm", [&](const QVariantMap&) {
            return runEditor<TSys_TableFieldStatus_Edit_Frm>([](TSys_TableFieldStatus_Edit_Frm& d) {
                d.cxDBTextEdit2->setText("隐形门");
                QTest::qWait(20);
                QVERIFY(GuiSupport::saveShot(&d, "value_list_entry"));
                for (QLabel* l : d.findChildren<QLabel*>())
                    QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
                // The dialog is cancelled after the checks, so this test adds no entry.
                d.cxButton2->click();
            });
        });
        f.cxButton2->click();
        // Only the entry dialog was requested while the two forms were open.
        QCOMPARE(opener.screens(), QStringList{"TSys_TableFieldStatus_Edit_Frm"});
    }
};

// QTEST_MAIN supplies main(), creating the application object and running every private slot.
QTEST_MAIN(tst_ValueLists)
#include "tst_valuelists.moc"
