/*
 * Checks the customer and goods list screens when a search starts with a category in focus, once
 * for each database engine that TestBook lists. makeCustomers puts ten customers in category A and
 * leaves B empty. The customers' texts exercise case folding, full width forms, wildcards and
 * quotes. The search helper types into the filter box and presses the search button. Each case
 * then compares the grid rows, the footer count and the table's isNarrowed flag, which tells
 * whether only the rows matching the search were read from the database. initTestCase first holds
 * SqlDialect's folding table to Qt's own case folding.
 */
#include "GoodsFixture.h"
#include "GuiSupport.h"
#include "MasterdataFixture.h"
#include "RowBinder.h"
#include "ScriptedPrompter.h"
#include "SqlDialect.h"
#include "Base_Goods.h"
#include "frm_Client_Edit.h"
#include "frm_Client_List.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace fixture;

// Searching the customer and goods lists from a category: only the rows the
// search may show are read, and the grid shows what it showed when the whole
// root was read first.
class tst_ListSearch : public QObject {
    Q_OBJECT

    // Ten customers in category A, every one found by some case below:
    //   code   Linkman_name  Corp_name       China_Linkman_name  remark
    //   00001  Kelvin                                            boston
    //   00002  \u212Aelvin (KELVIN SIGN)
    //   00003                Hotel Bo\u017Fton (LONG S)
    //   00004                HOTEL BOSTON
    //   00005                                张三
    //   00006  ＡＢＣ (full width)
    //   00007                50% off_sale
    //   00008  O'Brien
    //   00009  Straße
    //   00010  STRA\u1E9EE (capital sharp s)
    static Tree makeCustomers(const QSqlDatabase& db)
    {
        // Category A holds every customer and B stays empty, so focusing B later must show an
        // empty grid.
        Tree t;
        t.A = addCategory(db, "Client_group", "A", t.root);
        t.B = addCategory(db, "Client_group", "B", t.root);
        const struct {
            const char16_t* code;
            const char16_t* linkman;
            const char16_t* corp;
            const char16_t* china;
            const char16_t* remark;
        } rows[] = {{u"00001", u"Kelvin", nullptr, nullptr, u"boston"},
                    {u"00002", u"\u212Aelvin", nullptr, nullptr, nullptr},
                    {u"00003", nullptr, u"Hotel Bo\u017Fton", nullptr, nullptr},
                    {u"00004", nullptr, u"HOTEL BOSTON", nullptr, nullptr},
                    {u"00005", nullptr, nullptr, u"张三", nullptr},
                    {u"00006", u"ＡＢＣ", nullptr, nullptr, nullptr},
                    {u"00007", nullptr, u"50% off_sale", nullptr, nullptr},
                    {u"00008", u"O'Brien", nullptr, nullptr, nullptr},
                    {u"00009", u"Straße", nullptr, nullptr, nullptr},
                    {u"00010", u"STRA\u1E9EE", nullptr, nullptr, nullptr}};
        // A null pointer becomes a null QVariant, so absent fields are stored as SQL NULL rather
        // than as empty text.
        auto text = [](const char16_t* s) { return s ? QVariant(QString::fromUtf16(s)) : QVariant(); };
        for (const auto& r : rows)
            Database::exec(db,
                           "insert into Client (Corp_code, Linkman_name, Corp_name, China_Linkman_name, remark, "
                           "GroupClass) values (?, ?, ?, ?, ?, ?)",
                           {text(r.code), text(r.linkman), text(r.corp), text(r.china), text(r.remark), t.A});
        return t;
    }

    // Builds the five-digit codes the grid shows, e.g. 7 becomes "00007", keeping the order given;
    // the expected lists are written in descending code order, as the grid lists rows.
    static QStringList codes(std::initializer_list<int> numbers)
    {
        QStringList out;
        for (int n : numbers)
            out << QString::asprintf("%05d", n);
        return out;
    }

    // All ten customers, in the descending code order the grid uses.
    static QStringList allCodes() { return codes({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}); }

    static void search(TForm_Client_List& list, const QString& text)
    {
        // The text is set before the click because the search button reads the filter box when
        // pressed.
        list.cxTextEdit_Filter->setText(text);
        list.cxButton2->click();
    }

private slots:
    void initTestCase()
    {
        // Qt's case folding maps these characters, and no others outside
        // ASCII, onto ASCII: the SQL of a search counts them as their letters.
        QList<std::pair<char32_t, char32_t>> found;
        // Walks every code point above ASCII up to the last valid one and keeps those whose simple
        // case folding lands below 0x80; surrogates are skipped because they are not characters on
        // their own.
        for (char32_t c = 0x80; c <= QChar::LastValidCodePoint; ++c) {
            const char32_t f = QChar::toCaseFolded(c);
            if (f < 0x80 && !QChar::isSurrogate(c))
                found.append({c, f});
        }
        QList<std::pair<char32_t, char32_t>> handled;
        for (const SqlDialect::FoldedToAscii& f : SqlDialect::foldedToAscii())
            handled.append({f.from, f.to});
        // The comparison is ordered and exact, so foldedToAscii must list its pairs by ascending
        // source code point, with none added or left out.
        QCOMPARE(found, handled);
    }

    void sameRowsAsReadingTheWholeRoot_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("narrowed");
        // The remark column is not searched: "boston" finds 00004 and 00003 but not 00001, whose
        // only boston is its remark, and "s" skips 00001 the same way. " HOTEL" finds nothing, so
        // the leading blank is kept in the text, while text of blanks only clears the filter.
        // Cases expecting narrowed false (full width, sharp s, a typed kelvin sign, % and _,
        // blank, empty) read the whole root and filter it in the grid.
        const struct {
            const char* tag;
            const char16_t* text;
            QStringList expected;
            bool narrowed;
        } cases[] = {
            {"ASCII any case", u"kELVIN", codes({2, 1}), true},
            {"no k in the text", u"ELV", codes({2, 1}), true},
            {"long s as s", u"boston", codes({4, 3}), true},
            {"one letter s", u"s", codes({10, 9, 7, 4, 3}), true},
            {"CJK", u"张三", codes({5}), true},
            {"digits", u"000", allCodes(), true},
            {"quote", u"O'B", codes({8}), true},
            {"ASCII is not full width", u"abc", {}, true},
            {"no full case folding", u"STRASSE", {}, true},
            {"leading blank", u" HOTEL", {}, true},
            {"full width letters", u"ａｂｃ", codes({6}), false},
            {"sharp s has a capital", u"ß", codes({10, 9}), false},
            {"typed kelvin sign", u"\u212A", codes({2, 1}), false},
            {"percent is a wildcard", u"%", allCodes(), false},
            {"underscore is a wildcard", u"f_s", codes({7}), false},
            {"blank clears the filter", u"   ", allCodes(), false},
            {"empty clears the filter", u"", allCodes(), false},
        };
        // Each case runs once per engine, tagged with the engine first, e.g. "<engine> CJK".
        for (const QString& engine : TestBook::engines())
            for (const auto& c : cases)
                QTest::addRow("%s %s", qPrintable(engine), c.tag)
                    << engine << QString::fromUtf16(c.text) << c.expected << c.narrowed;
    }
    void sameRowsAsReadingTheWholeRoot()
    {
        QFETCH(QString, engine);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(bool, narrowed);
        // Each row gets a fresh Book on its engine, so categories and customers start the same
        // every time.
        Book book(engine);
        const Tree t = makeCustomers(book.db());
        TForm_Client_List list;
        list.show();
        DataGrid* g = list.cxGrid1DBTableView1;

        // From a category: the root is read for the search.
        list.cxDBTreeList2->focusId(t.A);
        search(list, text);
        // Searching from category A moves the tree focus to the root, so customers of any category
        // can match.
        QCOMPARE(list.cxDBTreeList2->focusedId(), t.root);
        QCOMPARE(list.ADOTable_customer->isNarrowed(), narrowed);
        QCOMPARE(gridValues(*g, "Corp_code"), expected);
        // The footer counts the rows shown, e.g. "2 条记录" for kELVIN.
        QCOMPARE(g->footerText(g->columnIndex("Corp_code")), QString("%1 条记录").arg(expected.size()));

        // With the whole root read already, the search filters it in place.
        list.cxDBTreeList2->focusId(t.B);
        // Focus already sits on the root after the first search; going through B and back leaves
        // the root read whole, which the not-narrowed check below confirms.
        list.cxDBTreeList2->focusId(t.root);
        search(list, text);
        QVERIFY(!list.ADOTable_customer->isNarrowed());
        QCOMPARE(gridValues(*g, "Corp_code"), expected);
    }

    void filterChangesReadAllRows_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void filterChangesReadAllRows()
    {
        QFETCH(QString, engine);
        Book book(engine);
        const Tree t = makeCustomers(book.db());
        TForm_Client_List list;
        list.show();
        DataGrid* g = list.cxGrid1DBTableView1;
        // Every part starts again from category A, so it begins with only the matching rows read,
        // and says so.
        auto narrowSearch = [&](const QString& text) {
            list.cxDBTreeList2->focusId(t.A);
            search(list, text);
            QVERIFY(list.ADOTable_customer->isNarrowed());
        };

        // The filter bar's switch shows every row, not the rows read.
        narrowSearch("kelvin");
        // findChild returns the first check box and tool button under the grid, used here as the
        // filter bar's switch and its clear button.
        auto* barCheck = g->findChild<QCheckBox*>();
        auto* barClear = g->findChild<QToolButton*>();
        QVERIFY(barCheck && barClear);
        // The shot of the narrowed list is saved once per engine, named client_list_search_ plus
        // the engine.
        QVERIFY(GuiSupport::saveShot(&list, "client_list_search_" + engine));
        barCheck->setChecked(false);
        // Off lists all ten customers, more than the narrowed read held; on again gives back 00002
        // and 00001.
        QCOMPARE(gridValues(*g, "Corp_code"), allCodes());
        barCheck->setChecked(true);
        QCOMPARE(gridValues(*g, "Corp_code"), codes({2, 1}));

        // Clearing the filter in its bar.
        narrowSearch("kelvin");
        barClear->click();
        QCOMPARE(gridValues(*g, "Corp_code"), allCodes());

        // A column's filter is added to the search over all rows.
        narrowSearch("o");
        // Of the customers matching "o" (00008, 00007, 00004, 00003), only 00008 has a
        // Linkman_name, so picking blanks leaves 00007, 00004 and 00003, and the combined filter
        // reads all rows.
        g->chooseColumnFilter(g->columnIndex("Linkman_name"), "(空白)");
        QVERIFY(!list.ADOTable_customer->isNarrowed());
        QCOMPARE(gridValues(*g, "Corp_code"), codes({7, 4, 3}));

        // Another search, from the narrowed rows.
        narrowSearch("kelvin");
        // The second search finds 00004 and 00003, which the kelvin read did not hold, so a new
        // search is not confined to the rows already read.
        search(list, "boston");
        QCOMPARE(gridValues(*g, "Corp_code"), codes({4, 3}));
        search(list, "");
        // An empty search leaves no filter text in the grid and lists all ten.
        QVERIFY(g->filterText().isEmpty());
        QCOMPARE(gridValues(*g, "Corp_code"), allCodes());

        // "显示全部".
        narrowSearch("kelvin");
        // cxButton3 drops the search and leaves every row read.
        list.cxButton3->click();
        QVERIFY(!list.ADOTable_customer->isNarrowed());
        QCOMPARE(gridValues(*g, "Corp_code"), allCodes());

        // Another category, and the root again.
        narrowSearch("kelvin");
        list.cxDBTreeList2->focusId(t.B);
        // B has no customers, so the grid is empty whatever the filter.
        QCOMPARE(gridValues(*g, "Corp_code"), QStringList());
        list.cxDBTreeList2->focusId(t.root);
        // Back on the root the kelvin filter still applies, now over the whole root, giving 00002
        // and 00001 without narrowing.
        QCOMPARE(gridValues(*g, "Corp_code"), codes({2, 1}));
        QVERIFY(!list.ADOTable_customer->isNarrowed());
    }

    void editsAfterANarrowedSearchAreSaved_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void editsAfterANarrowedSearchAreSaved()
    {
        QFETCH(QString, engine);
        Book book(engine);
        const Tree t = makeCustomers(book.db());
        ScriptedPrompter prompter;
        TForm_Client_List list;
        list.show();
        DataGrid* g = list.cxGrid1DBTableView1;
        list.cxDBTreeList2->focusId(t.A);
        // "boston" reads only 00004 and 00003, shown in that order.
        search(list, "boston");
        QVERIFY(list.ADOTable_customer->isNarrowed());

        // The card edits the row in view.
        g->setCurrentSourceRow(g->sourceRow(1));
        QCOMPARE(g->sourceValue(g->currentSourceRow(), "Corp_code").toString(), QString("00003"));
        {
            // The card opens on the current row; the inner block destroys it before the database
            // is read.
            TForm_Client_Edit card;
            card.show();
            RowBinder::setEditorText(card.editorOf("Linkman_name"), "Boston Lee");
            // cxButton2 saves; no prompt may appear, so the save went through without asking
            // anything.
            card.cxButton2->click();
            QVERIFY(prompter.texts().isEmpty());
        }
        const auto value = [&](const char* field, const char* code) {
            return Database::scalar(book.db(), QString("select %1 from Client where Corp_code=?").arg(field), {code});
        };
        QCOMPARE(value("Linkman_name", "00003").toString(), QString("Boston Lee"));
        // The untouched Corp_name keeps its long s, so saving from a narrowed read writes the
        // other fields back unchanged.
        QCOMPARE(value("Corp_name", "00003").toString(), QString::fromUtf16(u"Hotel Bo\u017Fton"));

        // Deleting one row found deletes only it.
        prompter.answer(QMessageBox::Yes);
        // Row 0 shown is 00004.
        g->selectSourceRows({g->sourceRow(0)});
        list.SpeedButton2->click();
        QCOMPARE(prompter.texts(), QStringList({"确定要删除记录吗？"}));
        QCOMPARE(gridValues(*g, "Corp_code"), codes({3}));
        // Nine of the ten customers remain, so only the selected row was deleted.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client").toInt(), 9);
        QVERIFY(value("Corp_code", "00004").isNull());
        list.cxButton3->click();
        // Show all lists the other nine in descending order, without 00004.
        QCOMPARE(gridValues(*g, "Corp_code"), codes({10, 9, 8, 7, 6, 5, 3, 2, 1}));
    }

    void goodsSearch_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void goodsSearch()
    {
        QFETCH(QString, engine);
        Book book(engine);
        const goods::Tree t = goods::makeTree(book.db());
        // SP00000002 gets the Corp_Goods_Code K-7, so the "k-" case finds it through that column,
        // in lower case.
        Database::exec(book.db(), "update goods set Corp_Goods_Code=? where code='SP00000002'", {"K-7"});
        Tbase_goods_frm frm;
        frm.show();
        DataGrid* g = frm.cxGrid1DBTableView1;
        // "sp%4" holds a %, so it is not narrowed and must find SP00000004 alone.
        const struct {
            const char* text;
            QStringList codes;
            bool narrowed;
        } cases[] = {{"合页", {"SP00000003"}, true},
                     {"k-", {"SP00000002"}, true},
                     {"c-0", {"SP00000001", "SP00000003", "SP00000004", "SP00000005"}, true},
                     // The supplier is a look-up column and not searched.
                     {"张三", {}, true},
                     {"sp%4", {"SP00000004"}, false}};
        // Each case starts from category A and must end with focus on the root.
        for (const auto& c : cases) {
            frm.cxDBTreeList1->focusId(t.A);
            frm.cxTextEdit_Filter->setText(QString::fromUtf8(c.text));
            frm.cxButton2->click();
            QCOMPARE(frm.cxDBTreeList1->focusedId(), t.root);
            QCOMPARE(frm.ADOTable_Goods->isNarrowed(), c.narrowed);
            QCOMPARE(goods::gridCodes(*g), c.codes);
        }
        frm.cxDBTreeList1->focusId(t.A);
        frm.cxTextEdit_Filter->setText("k-");
        frm.cxButton2->click();
        frm.cxButton3->click();
        // After a narrowed search, show all lists all five goods the cases name.
        QCOMPARE(goods::gridCodes(*g).size(), 5);
    }
};

QTEST_MAIN(tst_ListSearch)
#include "tst_listsearch.moc"
