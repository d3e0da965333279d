/*
 * Checks that number and date cells on the quotation and receipt screens either refuse what they
 * cannot store, with a message naming the column and nothing written, or store a value that the
 * screen shows again unchanged after reopening, on each engine from TestBook::engines(). A Screen
 * bundles an opened form with its grids and a save callback; open() builds one, typeInto() drives
 * a grid's own cell editor the way a user would, and snapshot() dumps four document tables so a
 * refused save can be proven to have written nothing. Each case loads fixture() data, types a
 * value, saves, and then either compares the prompter's message with an unchanged snapshot or
 * reopens the screen and reads the stored column back by the row's key. The quotation's head boxes
 * and the order-form goods editor are checked the same way.
 */
#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "ColumnValues.h"
#include "DataGrid.h"
#include "DocumentsFixture.h"
#include "Frm_Quotation_Edit.h"
#include "Frm_Receipt.h"
#include "GainBill.h"
#include "GainBillDocument.h"
#include "Pelmora_Order_Form_GoodsEdit.h"
#include "GuiSupport.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTest>
#include <memory>

using namespace docs;

// Number and date cells of the document screens, typed through the grids'
// own cell editors and saved with each screen's own command, on both engines.
class tst_NumberCells : public QObject {
    Q_OBJECT

    // A document screen with its grids, its save command and a way to open
    // it again on the same document.
    struct Screen {
        // Owns the form; the save lambda captures a raw pointer into it, so save may only run
        // while this widget is alive.
        std::unique_ptr<QWidget> widget;
        QList<DataGrid*> grids;
        // Runs the screen's own save path: Action_Save on the quotation, FormCloseQuery on the
        // receipts screen.
        std::function<void()> save;
    };

    static Screen openQuotation()
    {
        auto f = std::make_unique<TForm_Quotation_Edit>();
        f->EditMode = 3;
        f->QuotationBillNo = "BJ0001";
        f->show();
        f->cxCheckBox1->setChecked(true);  // the gain columns too
        TForm_Quotation_Edit* p = f.get();
        // The Screen starts with a null widget so the raw pointer can be captured in the lambda
        // before ownership of the form moves into s.widget.
        Screen s{nullptr, {p->cxGrid1DBTableView1}, [p] { p->ActionManager1->trigger("Action_Save"); }};
        s.widget = std::move(f);
        return s;
    }
    static Screen openReceipts()
    {
        auto f = std::make_unique<TForm_Receipt>();
        f->QuotationBillNo = "BJ0001";
        f->show();
        TForm_Receipt* p = f.get();
        // Grid index 0 is the receipt grid and 1 the detail grid; typedValues chooses a grid by
        // these indices.
        Screen s{nullptr, {p->cxGrid_Receipt, p->cxGrid_Detail}, [p] { p->FormCloseQuery(); }};
        s.widget = std::move(f);
        return s;
    }
    // Any name other than "quotation" opens the receipts screen.
    static Screen open(const QString& screen) { return screen == "quotation" ? openQuotation() : openReceipts(); }

    // Every row of the document's tables, as text.
    static QString snapshot(const QSqlDatabase& db)
    {
        QStringList out;
        // Rows are taken in id order, so two snapshots are equal only if no row of these tables
        // changed; nulls print as "-" so a value cleared to null still alters the text.
        for (const char* table : {"Quotation_Head", "Quotation_Detail", "Receipt_Head", "Receipt_Detail"}) {
            QSqlQuery q = Database::exec(db, QStringLiteral("select * from %1 order by id").arg(table));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << (q.isNull(i) ? "-" : q.value(i).toString());
                out << row.join('|');
            }
        }
        return out.join('\n');
    }

    // Opens the cell's editor and types `text` into it as a user would.
    static QLineEdit* typeInto(DataGrid* g, int row, int c, const QString& text)
    {
        QTableView* v = g->view();
        const QModelIndex cell = g->gridModel()->index(row, c);
        v->setCurrentIndex(cell);
        // edit() opens the delegate's editor for the cell, which indexWidget then returns.
        v->edit(cell);
        // Returns nullptr when the cell has no QLineEdit editor; every caller checks the result
        // with QVERIFY.
        auto* e = qobject_cast<QLineEdit*>(v->indexWidget(cell));
        if (!e)
            return nullptr;
        e->setFocus();
        // Selecting first makes the typed text replace the cell's value rather than being inserted
        // into it.
        e->selectAll();
        QTest::keyClicks(e, text);
        return e;
    }

    static void fixture(const QSqlDatabase& db)
    {
        addGoods(db);
        addQuotation(db, "BJ0001", "30", "50", "5", {{"SP1", "3", "7.50"}, {"SP2", "2", "39.98"}});
        // SP1's price of 2.50 feeds the computed totals in typedValues, e.g. 2.555 rounds to 2.56,
        // and 2.56 × 3 = 7.68.
        Database::exec(db, "update Quotation_Detail set Price = 2.50 where GoodsNo = 'SP1'");
    }

    // The number cells the screen's grids let a user type into, from the schema.
    static QList<std::pair<int, int>> numberCells(const Screen& s)
    {
        QList<std::pair<int, int>> out;
        for (int gi = 0; gi < s.grids.size(); ++gi) {
            DataGrid* g = s.grids[gi];
            // columnCountAll also counts hidden columns, which the visibility test then drops;
            // editability is read from row 0 because every case types into the first row.
            for (int c = 0; c < g->gridModel()->columnCountAll(); ++c)
                if (g->columnValueType(c).isNumber() && g->isColumnVisible(c)
                    && (g->gridModel()->flags(g->gridModel()->index(0, c)) & Qt::ItemIsEditable))
                    out << std::pair{gi, c};
        }
        return out;
    }

private slots:
    void everyNumberCell_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("screen");
        // One row per engine and screen, named "engine/screen".
        for (const QString& e : TestBook::engines())
            for (const char* s : {"quotation", "receipts"})
                QTest::newRow(qPrintable(e + "/" + s)) << e << QString(s);
    }
    // Any value: either a message and nothing written, or the screen shows,
    // after it is opened again, exactly the stored value.
    void everyNumberCell()
    {
        QFETCH(QString, engine);
        QFETCH(QString, screen);
        // Unparsable text, a letter O for zero, a comma decimal, NaN, overflow, more than fifteen
        // significant digits, amounts that round at the cent, and plain valid values.
        const QStringList values{"abc", "1OO", "1,5", "NaN", "1e308", "99999999999999999999", "123456789012345.67",
                                 "0.005", "2.555", "12.5", "-7"};
        TestBook book(engine);
        login();
        fixture(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        QList<std::pair<int, int>> cells;
        {
            // This screen exists only to list the cells and is destroyed at the end of the block,
            // so every value below gets a fresh screen.
            const Screen s = open(screen);
            cells = numberCells(s);
        }
        // A lower bound, so the loop cannot pass while visiting no cells at all.
        QVERIFY(cells.size() >= (screen == "quotation" ? 5 : 4));
        for (const auto& [gi, c] : cells) {
            for (const QString& value : values) {
                const QString what = QStringLiteral("%1 column %2, \"%3\"").arg(screen).arg(c).arg(value);
                // A fresh screen for each value, so a refused value still held in its editor
                // cannot carry over to the next one.
                Screen s = open(screen);
                DataGrid* g = s.grids[gi];
                const QString caption = g->column(c).caption;
                const QString before = snapshot(book.db());
                prompter.clear();
                QVERIFY2(typeInto(g, 0, c, value), qPrintable(what));
                s.save();
                // A message means refusal: it must start with the column's caption and an opening
                // quote, and the tables must be unchanged.
                if (!prompter.shown.isEmpty()) {
                    QVERIFY2(prompter.lastText().startsWith(caption + "“"), qPrintable(what + ": " + prompter.lastText()));
                    QVERIFY2(snapshot(book.db()) == before, qPrintable(what + ": written"));
                    // Only when the message quotes the typed text itself, rather than a computed
                    // amount, must the cell's editor still be open.
                    if (prompter.lastText().contains("“" + value + "”"))
                        QVERIFY2(g->view()->indexWidget(g->gridModel()->index(0, c)), qPrintable(what + ": editor closed"));
                    continue;
                }
                const QString shown = g->displayText(0, c);
                // Reopening proves the shown text comes from what was stored and not from the
                // editor.
                s = open(screen);
                g = s.grids[gi];
                QCOMPARE(g->displayText(0, c), shown);
                auto* model = qobject_cast<BatchTableModel*>(g->sourceModel());
                // sourceRow maps view row 0 to its model row, whose key is the id used in the
                // query.
                const int row = g->sourceRow(0);
                const QVariant stored = Database::scalar(
                    book.db(), QStringLiteral("select %1 from %2 where id = ?").arg(g->column(c).field, model->tableName()),
                    {model->key(row)});
                // Values are compared as Money, so a shown "12.50" and a stored 12.5 count as
                // equal; an empty cell must be stored as null.
                QVERIFY2(shown.isEmpty() ? stored.isNull() : Money::fromVariant(stored) == Money::fromString(shown),
                         qPrintable(what + ": shown " + shown + ", stored " + stored.toString()));
            }
        }
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("grid");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");  // "field=value,..." of the first row
        for (const QString& e : TestBook::engines()) {
            auto row = [&](const char* name, const char* screen, int grid, const char* field, const char* typed,
                           const char* message, const char* stored) {
                QTest::newRow(qPrintable(e + "/" + name))
                    << e << QString(screen) << grid << QString(field) << QString(typed) << QString::fromUtf8(message)
                    << QString::fromUtf8(stored);
            };
            // 2.555 x 3: the price is rounded first, then the total computed.
            row("price rounded, then total", "quotation", 0, "Price", "2.555", "", "Price=2.56,Total_Price=7.68,QTY=3");
            // 0.005 rounds to 0.01, and with quantity 3 the total is 0.03.
            row("half a cent", "quotation", 0, "Price", "0.005", "", "Price=0.01,Total_Price=0.03");
            // The quantity is not rounded to whole units: 2.5 × 2.50 = 6.25.
            row("quantity keeps its decimals", "quotation", 0, "QTY", "2.5", "", "QTY=2.5,Total_Price=6.25");
            row("seventeen digits", "quotation", 0, "Price", "123456789012345.67",
                "单价“123456789012345.67”的有效数字超过15位，无法准确保存", "Price=2.50");
            row("beyond precision", "quotation", 0, "QTY", "99999999999999999999",
                "数量“99999999999999999999”超出允许的范围", "QTY=3");
            // 99999999999999 × 2.50 = 249999999999997.50, which has seventeen significant digits,
            // so the message names the computed total and not the typed quantity.
            row("product beyond the total's range", "quotation", 0, "QTY", "99999999999999",
                "总金额“249999999999997.50”的有效数字超过15位，无法准确保存", "QTY=3");
            row("fraction in a whole amount", "receipts", 0, "TotalPrice", "12.5", "收款金额“12.5”不是有效的整数",
                "TotalPrice=50");
            row("whole amount", "receipts", 0, "TotalPrice", "12", "", "TotalPrice=12");
            row("fraction in a whole quantity", "receipts", 1, "QTY", "1.5", "数量“1.5”不是有效的整数", "QTY=3");
            row("letter O", "receipts", 1, "Price", "1OO", "", "Price=1");
            // An empty expected store means the tables must match the snapshot taken before
            // typing.
            row("no such day", "receipts", 0, "keyin_Date", "2024-02-30", "制单日期“2024-02-30”不是有效的日期",
                "");
            // Letters cannot be typed: the cell keeps its date.
            row("letters in a date", "receipts", 0, "keyin_Date", "abc", "", "");
        }
    }
    void typedValues()
    {
        QFETCH(QString, engine);
        QFETCH(QString, screen);
        QFETCH(int, grid);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        TestBook book(engine);
        login();
        fixture(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        Screen s = open(screen);
        DataGrid* g = s.grids[grid];
        const int c = g->columnIndex(field);
        // A field missing from the grid fails here instead of typing into column -1.
        QVERIFY(c >= 0);
        const QString before = snapshot(book.db());
        QVERIFY(typeInto(g, 0, c, typed));
        s.save();
        // An empty expected message also asserts that no prompt was shown.
        QCOMPARE(prompter.lastText(), message);
        if (!message.isEmpty()) {
            QCOMPARE(snapshot(book.db()), before);
            if (!message.contains("“" + typed + "”"))
                return;  // a computed amount was refused
            auto* e = qobject_cast<QLineEdit*>(g->view()->indexWidget(g->gridModel()->index(0, c)));
            QVERIFY(e);  // still in edit, with the typed text
            QCOMPARE(e->text(), typed);
            // Keeps a picture of the refused state with the editor still open.
            QVERIFY(GuiSupport::saveShot(s.widget.get(), "refused-" + screen + "-" + field));
            return;
        }
        // No message and nothing expected to be stored: the editor took the text but the row must
        // be left as it was.
        if (stored.isEmpty()) {
            QCOMPARE(snapshot(book.db()), before);
            return;
        }
        s = open(screen);
        g = s.grids[grid];
        auto* model = qobject_cast<BatchTableModel*>(g->sourceModel());
        for (const QString& pair : stored.split(',')) {
            // section('=', 1) keeps everything after the first '=', so the value itself may
            // contain one.
            const QString f = pair.section('=', 0, 0), want = pair.section('=', 1);
            const QVariant v = Database::scalar(book.db(),
                                                QStringLiteral("select %1 from %2 where id = ?").arg(f, model->tableName()),
                                                {model->key(g->sourceRow(0))});
            // plain() renders the stored value as text; a null compares as "null".
            QCOMPARE(v.isNull() ? QString("null") : plain(v), want);
            const int fc = g->columnIndex(f);
            // Unformatted columns show the stored text; formatted ones show two decimals, e.g.
            // Price=2.56 shows as "2.56".
            if (fc >= 0 && !v.isNull())
                QCOMPARE(g->displayText(0, fc), g->column(fc).format.isEmpty() ? want : Money::fromString(want).toString(2));
        }
    }

    // Enter, or a click on another cell, does not take a refused value: the
    // message is shown and the cell stays current and in edit.
    void leavingARefusedCell()
    {
        // Runs on TestBook's default engine only.
        TestBook book;
        login();
        fixture(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        Screen s = openReceipts();
        DataGrid* g = s.grids[0];
        const int c = g->columnIndex("TotalPrice");
        QLineEdit* e = typeInto(g, 0, c, "12.5");
        QVERIFY(e);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits from a queued call
        QCOMPARE(prompter.texts(), QStringList{"收款金额“12.5”不是有效的整数"});
        QCOMPARE(g->view()->indexWidget(g->gridModel()->index(0, c)), e);
        // Moving the current cell away checks the value again: a second message, and the current
        // index goes back to the refused cell.
        g->view()->setCurrentIndex(g->gridModel()->index(0, g->columnIndex("Remark")));
        QCOMPARE(prompter.shown.size(), 2);
        QCOMPARE(g->view()->currentIndex(), g->gridModel()->index(0, c));
        QCOMPARE(g->view()->indexWidget(g->gridModel()->index(0, c)), e);
        // The refused value never reached the model, so nothing is pending.
        QVERIFY(!qobject_cast<BatchTableModel*>(g->sourceModel())->isModified());
        // Corrected, it is taken.
        e->selectAll();
        QTest::keyClicks(e, "12");
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The corrected value is taken without a further message, and the editor closes.
        QCOMPARE(prompter.shown.size(), 2);
        QVERIFY(!g->view()->indexWidget(g->gridModel()->index(0, c)));
        QCOMPARE(g->displayText(0, c), QString("12"));
    }

    // The quotation's head boxes: read exactly, refused by caption.
    void quotationHeadBoxes_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        for (const QString& e : TestBook::engines()) {
            // The box rounds 50.505 to cents and shows 50.51.
            QTest::newRow(qPrintable(e + "/deposit keeps its cents")) << e << "earnest" << "50.505" << "" << "50.51";
            QTest::newRow(qPrintable(e + "/seventeen digits"))
                << e << "Freight" << "123456789012345.67"
                << "运费“123456789012345.67”的有效数字超过15位，无法准确保存" << "123456789012345.67";
            // After a refusal the box keeps the typed text, so shown equals typed.
            QTest::newRow(qPrintable(e + "/beyond precision"))
                << e << "earnest" << "99999999999999999999" << "订金“99999999999999999999”超出允许的范围"
                << "99999999999999999999";
        }
    }
    void quotationHeadBoxes()
    {
        QFETCH(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        TestBook book(engine);
        login();
        fixture(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        Screen s = openQuotation();
        auto* f = static_cast<TForm_Quotation_Edit*>(s.widget.get());
        QLineEdit* box = field == "earnest" ? f->cxDBTextEdit_earnest : f->cxDBTextEdit_Freight;
        const QString before = snapshot(book.db());
        box->selectAll();
        QTest::keyClicks(box, typed);
        s.save();
        QCOMPARE(prompter.lastText(), message);
        QCOMPARE(box->text(), shown);
        if (!message.isEmpty()) {
            QCOMPARE(snapshot(book.db()), before);
            return;
        }
        // The fixture holds a single quotation head, so the query needs no where clause.
        QCOMPARE(plain(Database::scalar(book.db(), "select " + field + " from Quotation_Head")), shown);
        s = openQuotation();
        f = static_cast<TForm_Quotation_Edit*>(s.widget.get());
        // Only the earnest row reaches this point, so the earnest box is what is checked after
        // reopening.
        QCOMPARE(f->cxDBTextEdit_earnest->text(), shown);
    }

    // An order-form line whose computed amount does not fit its column is
    // refused before anything is written; quantities show as stored.
    void orderFormLines_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void orderFormLines()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        GainBillDocument doc;
        doc.open(2, QString());
        const int row = doc.appendLine();
        BatchTableModel* m = doc.lines();
        m->setValue(row, "Goods_name", 1);
        m->setValue(row, "Goods_Unit", 1);
        {
            TPelmora_Order_Form_GoodsEdit_Frm e;
            e.EditMode = 2;
            e.DetailDataSet = m;
            e.DetailRow = row;
            e.HeadCode = doc.code();
            e.show();
            // A box refuses what its column cannot hold, and writes nothing.
            e.cxDBTextEdit_Price->setText("123456789012345.67");
            // Emitting editingFinished runs the box's own check without moving focus.
            emit e.cxDBTextEdit_Price->editingFinished();
            QCOMPARE(prompter.lastText(), QString("单价“123456789012345.67”的有效数字超过15位，无法准确保存"));
            QVERIFY(m->value(row, "Price").isNull());
            prompter.clear();
            // Each value fits its own column, but 9999999999999.99 × 10000 = 99999999999999900.00
            // does not fit the total, so the refusal comes only from the save.
            for (const auto& [box, text] : {std::pair{e.cxDBTextEdit_Price, "9999999999999.99"},
                                            {e.cxDBTextEdit_Qty, "10000"}}) {
                box->setText(text);
                emit box->editingFinished();
            }
            QVERIFY(prompter.shown.isEmpty());
            QCOMPARE(e.cxDBTextEdit_Price->text(), QString("9999999999999.99"));
        }
        // The save must throw an AppError; if it returns normally the test fails.
        try {
            doc.save();
            QFAIL("saved");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("合计金额“99999999999999900.00”超出允许的范围"));
        }
        // Neither table gets a row when the line is refused.
        QCOMPARE(count(book.db(), "select count(*) from Pelmora_Order_Form_Detail"), 0);
        QCOMPARE(count(book.db(), "select count(*) from Pelmora_Order_Form_head"), 0);

        // 2.5 x 3 fits: stored, and the grid shows the quantity as stored.
        m->setValue(row, "Price", "2.5");
        m->setValue(row, "QTY", "3");
        m->setValue(row, "Total_Price", "7.50");
        // An empty string means the save succeeded.
        QCOMPARE(doc.save(), QString());
        Tfrm_GainBill f;
        f.EditMode = 3;
        f.OrderFormCode = doc.code();
        f.show();
        DataGrid* g = f.cxGrid1DBTableView1;
        // The grid shows the quantity as stored, "3", without added decimals.
        QCOMPARE(g->displayText(0, g->columnIndex("cxGrid1DBTableView1QTY")), QString("3"));
        QCOMPARE(g->displayText(0, g->columnIndex("cxGrid1DBTableView1Total_Price")), QString("7.50"));
    }
};

QTEST_MAIN(tst_NumberCells)
#include "tst_numbercells.moc"
