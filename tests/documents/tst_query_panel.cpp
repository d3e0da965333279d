/*
 * Checks the document query panel and the quotation list it feeds. The kinds test shows each
 * QueryKind from 1 to 5 and compares its title with the screens that 查询 opens, whether it is
 * clicked or reached by Enter; only kind 5 opens one. Kind 0 prompts and closes itself. The
 * filters test types values into the panel and takes the fields it hands to ScriptedOpener for
 * TForm_Quotation_List. It replays them on a real list through listShows and compares the bill
 * numbers and filter text shown. The shot test checks what the user sees.
 */
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "DocumentsFixture.h"
#include "Frm_Quotation_List.h"
#include "GuiSupport.h"
#include "OptionalDateEdit.h"
#include "Query_Panel.h"
#include "QuotationListFixture.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"

#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace docs;

// The document query panel: its kinds, and the quotation list that its
// values filter (on the fixture of the list).
class tst_QueryPanel : public QObject {
    Q_OBJECT

    // The numbers that the list shows when opened with `fields`, and its filter text.
    static QStringList listShows(const QVariantMap& fields, QString* filterText)
    {
        // The list is built here rather than by the opener. Each field the panel passed becomes a
        // dynamic property of the same name, set before show(), so what the list shows depends
        // only on those fields.
        TForm_Quotation_List list;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            list.setProperty(it.key().toLatin1(), it.value());
        list.show();
        DataGrid* g = list.cxGrid1DBTableView1;
        QStringList out;
        // Only the rows the grid shows after filtering are read, in display order, from the column
        // found by the name BillNo.
        for (int r = 0; r < g->rowCountShown(); ++r)
            out << g->displayText(r, g->columnIndex("BillNo"));
        *filterText = g->filterText();
        return out;
    }

private slots:
    // Every test opens the panel through the name it registers with ScreenOpener, so a missing
    // registration stops the run before any test.
    void initTestCase() { QVERIFY(ScreenOpener::isRegistered("TQuery_Panel_Frm")); }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("opens");
        // Kinds 1 to 4 open no screen from 查询; kind 5 opens the quotation list once per press.
        QTest::newRow("1") << 1 << "单据查询" << QStringList{};
        QTest::newRow("2") << 2 << "工作单查询" << QStringList{};
        QTest::newRow("3") << 3 << "出仓单查询" << QStringList{};
        QTest::newRow("4") << 4 << "出货单单查询" << QStringList{};
        QTest::newRow("5") << 5 << "订货单查询" << QStringList{"TForm_Quotation_List"};
    }
    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, opens);
        TestBook book;
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TQuery_Panel_Frm f;
        // A new panel has QueryKind 0, so the kind is set before show(); showing kind 0 prompts
        // and closes, as kindZeroClosesItself checks.
        QCOMPARE(f.QueryKind, 0);
        f.QueryKind = kind;
        f.show();
        QCOMPARE(f.windowTitle(), title);
        QCOMPARE(f.Label_Title->text(), title);
        // For every kind only the key-in date range is shown; the order-date and ship-date groups
        // stay hidden.
        QVERIFY(!f.dxLayoutControl1Group_OrderDate->isVisible());
        QVERIFY(!f.dxLayoutControl1Group_ShipDate->isVisible());
        QVERIFY(f.cxDateEdit_KeyInDate_From->isVisible());
        f.cxButton1->click();
        QCOMPARE(opener.screens(), opens);
        // Enter in a field does the same, once; the panel stays.
        opener.clear();
        f.cxTextEdit_jiudian->setFocus();
        QTest::keyClick(f.cxTextEdit_jiudian, Qt::Key_Return);
        QTest::keyClick(f.cxDateEdit_KeyInDate_To, Qt::Key_Enter);
        // Return on the text edit and Enter on the date edit each run 查询 once, so kind 5 opens the
        // list twice and kinds 1 to 4 still open nothing.
        QCOMPARE(opener.screens(), opens + opens);
        // Enter with the focus on either button runs 查询 too.
        opener.clear();
        for (QPushButton* b : {f.cxButton1, f.cxButton2}) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
        }
        QCOMPARE(opener.screens(), opens + opens);
        // Four searches leave the panel shown with no message; only the click on cxButton2 hides
        // it.
        QVERIFY(f.isVisible());
        QVERIFY(prompter.shown.isEmpty());
        f.cxButton2->click();
        QVERIFY(!f.isVisible());
    }

    void kindZeroClosesItself()
    {
        TestBook book;
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TQuery_Panel_Frm f;
        f.show();
        QCOMPARE(prompter.texts(), QStringList{"请指定要查询何种单据"});
        // QTRY_VERIFY polls until its timeout, so the panel may close after show() returns; it
        // still ends Accepted and opens nothing.
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(opener.screens(), QStringList{});
    }

    // Typed values → the rows that the list shows.
    void filters_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("rummery");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("filterText");
        // The three quotations of listfx::fill, in the order the list shows them when nothing
        // filters.
        const QStringList all{"BJ2405130001", "BJ2405120001", "BJ2405100001"};
        const QDate none, d10(2024, 5, 10), d11(2024, 5, 11), d12(2024, 5, 12), d13(2024, 5, 13);
        for (const QString& e : TestBook::engines()) {
            // Each row's tag starts with the engine and its first value is the engine, so every
            // case runs on every engine of TestBook.
            auto row = [&](const char* tag) -> QTestData& { return QTest::newRow(qPrintable(e + "/" + tag)) << e; };
            row("all empty") << "" << "" << "" << none << none << all << "";
            // Values of spaces only count as empty: no condition, every row, and an empty filter
            // text.
            row("spaces only") << "   " << " " << "  " << none << none << all << "";
            row("phone") << "0571" << "" << "" << none << none << QStringList{"BJ2405130001", "BJ2405100001"}
                          << "电话 类似 0571";
            // A value with text keeps its leading space, so the condition reads two spaces and
            // matches none of the three.
            row("leading space kept") << "" << " 海景" << "" << none << none << QStringList{} << "酒店名称 类似  海景";
            row("hotel and customer") << "" << "海景" << "张" << none << none << QStringList{"BJ2405130001"}
                                       << "酒店名称 类似 海景 与 客户 类似 张";
            // Both dates give one 介于 condition that includes both ends: from d10 to d12 keeps the
            // quotations dated on those two ends.
            row("from and to") << "" << "" << "" << d10 << d12 << QStringList{"BJ2405120001", "BJ2405100001"}
                                << "订货日期 介于 2024-05-10;2024-05-12";
            row("to only") << "" << "" << "" << none << d12 << QStringList{"BJ2405120001", "BJ2405100001"}
                            << "订货日期 小于或等于 2024-05-12";
            row("from only") << "" << "" << "" << d13 << none << QStringList{"BJ2405130001"}
                              << "订货日期 大于或等于 2024-05-13";
            // The same day at both ends still gives 介于; no quotation carries that day, so no rows.
            row("one empty day") << "" << "" << "" << d11 << d11 << QStringList{} << "订货日期 介于 2024-05-11;2024-05-11";
            // Conditions are joined with 与, phone before date.
            row("phone and from") << "0571" << "" << "" << d11 << none << QStringList{"BJ2405130001"}
                                   << "电话 类似 0571 与 订货日期 大于或等于 2024-05-11";
        }
    }
    void filters()
    {
        QFETCH(QString, engine);
        QFETCH(QString, phone);
        QFETCH(QString, rummery);
        QFETCH(QString, client);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, rows);
        QFETCH(QString, filterText);
        // The book, the login and the filled rows come first, so that the list opened later in
        // listShows reads these rows.
        TestBook book(engine);
        login();
        listfx::fill(book.db());
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TQuery_Panel_Frm f;
        f.QueryKind = 5;
        f.show();
        f.cxTextEdit_HeadCode->setText(phone);
        f.cxTextEdit_jiudian->setText(rummery);
        f.cxTextEdit_GainCustomer->setText(client);
        f.cxDateEdit_KeyInDate_From->setDate(from);
        f.cxDateEdit_KeyInDate_To->setDate(to);
        f.cxButton1->click();
        QCOMPARE(opener.screens(), QStringList{"TForm_Quotation_List"});
        // These are the fields the panel passed to the list. The phone goes through as typed,
        // spaces included, and the from date as the QDate set, null when none.
        const QVariantMap fields = opener.opened[0].fields;
        QCOMPARE(fields.value("QueryTelephone").toString(), phone);
        QCOMPARE(fields.value("QueryKeyInFrom").toDate(), from);
        QString shownFilter;
        QCOMPARE(listShows(fields, &shownFilter), rows);
        QCOMPARE(shownFilter, filterText);
        QVERIFY(prompter.shown.isEmpty());
    }

    void shot()
    {
        TestBook book;
        ScriptedOpener opener;
        TQuery_Panel_Frm f;
        f.QueryKind = 5;
        f.show();
        f.cxTextEdit_jiudian->setText("海景");
        f.cxDateEdit_KeyInDate_From->setDate(QDate(2024, 5, 10));
        QVERIFY(GuiSupport::saveShot(&f, "query_panel"));
        // What the user sees: the title, the captions of the shown rows in
        // their order, the typed values and both buttons.
        QList<const QLabel*> labels;
        // Only labels that are shown and carry text count, so captions of hidden groups stay out.
        for (const QLabel* l : f.findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty())
                labels << l;
        const auto at = [&f](const QLabel* l) { return l->mapTo(&f, QPoint()); };
        // Labels are sorted by position in the form, top to bottom and then left to right on one
        // line. The compared list thus follows reading order whatever order findChildren returns;
        // two labels with the same y compare by x.
        std::sort(labels.begin(), labels.end(), [&](const QLabel* a, const QLabel* b) {
            return at(a).y() != at(b).y() ? at(a).y() < at(b).y() : at(a).x() < at(b).x();
        });
        QStringList captions;
        for (const QLabel* l : labels)
            captions << l->text();
        // The last caption sits between the two date edits.
        QCOMPARE(captions, (QStringList{"订货单查询", "酒店名称", "客户名称：", "国内电话：", "制单日期：", "至"}));
        QCOMPARE(f.windowTitle(), QStringLiteral("订货单查询"));
        QCOMPARE(f.cxTextEdit_jiudian->text(), QStringLiteral("海景"));
        QCOMPARE(f.cxDateEdit_KeyInDate_From->text(), QStringLiteral("2024-05-10"));
        // The To date, left unset, shows empty text rather than a date.
        QCOMPARE(f.cxDateEdit_KeyInDate_To->text(), QString());
        for (QPushButton* b : {f.cxButton1, f.cxButton2})
            QVERIFY(b->isVisible());
        QCOMPARE(f.cxButton1->text(), QStringLiteral("查询"));
        QCOMPARE(f.cxButton2->text(), QStringLiteral("取消"));
    }
};

QTEST_MAIN(tst_QueryPanel)
#include "tst_query_panel.moc"
