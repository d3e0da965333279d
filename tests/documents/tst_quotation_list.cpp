/*
 * Qt Test suite for the quotation list screen TForm_Quotation_List and for QuotationRecords, run
 * against a book filled by the listfx fixture on each engine that TestBook offers. The data-rule
 * tests call QuotationRecords directly and compare sorted snapshots of the four document tables,
 * or of every "number=state" pair, taken before and after the call. The screen tests build an Env,
 * adjust the book or the form's query fields, then call show(). After that they drive the screen
 * through the date filter, actions, double clicks and the print menu. They read the results back
 * through the DataGrid, the form's ADOQuery_Head and the scripted prompter and opener.
 */
#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "DocumentsFixture.h"
#include "Frm_Quotation_List.h"
#include "GuiSupport.h"
#include "IniFile.h"
#include "OptionalDateEdit.h"
#include "QuotationListFixture.h"
#include "QuotationRecords.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace docs;

// The quotation list on a real book: its rows, figures and filters, and the
// commands through a scripted opener and prompter; the delete and state
// rules on both engines.
class tst_QuotationList : public QObject {
    Q_OBJECT

    // Every row of the four document tables, "table:key", sorted.
    static QStringList documentRows(const QSqlDatabase& db)
    {
        // Composite keys ("quotation/receipt", "head/class name") keep receipt and receipt-line
        // entries distinct, so one quotation's rows can be told apart from another's after a
        // delete.
        QStringList out;
        const struct {
            const char* table;
            const char* sql;
        } tables[] = {{"head", "select BillNo from Quotation_Head"},
                      {"line", "select HeadNo from Quotation_Detail"},
                      {"receipt", "select QuotationNo || '/' || BillNo from Receipt_Head"},
                      {"rline", "select HeadNo || '/' || GoodsClassName from Receipt_Detail"}};
        for (const auto& t : tables) {
            QSqlQuery q = Database::exec(db, t.sql);
            while (q.next())
                out << QString(t.table) + ":" + q.value(0).toString();
        }
        // Sorting makes the snapshot independent of the order each engine returns rows in, so it
        // can be compared with a fixed list.
        out.sort();
        return out;
    }
    // "number=state" of quotations and receipts, sorted.
    static QStringList states(const QSqlDatabase& db)
    {
        QStringList out;
        // union all keeps every row of both tables; quotation numbers (BJ…) and receipt numbers
        // (AA…) sort into separate groups.
        QSqlQuery q = Database::exec(db, "select BillNo, state from Quotation_Head union all "
                                         "select BillNo, state from Receipt_Head");
        while (q.next())
            out << q.value(0).toString() + "=" + (q.value(1).toBool() ? "1" : "0");
        out.sort();
        return out;
    }
    // Blocks deleting receipt lines, so that the last statement of a delete fails.
    static void blockReceiptLineDeletes(const TestBook& book)
    {
        // PostgreSQL needs a plpgsql function for the trigger to call, while SQLite raises inside
        // the trigger body. Both fire before each deleted Receipt_Detail row and carry the text
        // that deleteAnsweredNoOrFailing looks for.
        if (book.isPostgres()) {
            Database::exec(book.db(), "create function no_delete() returns trigger as $$ begin "
                                      "raise exception 'receipt lines are kept'; end $$ language plpgsql");
            Database::exec(book.db(), "create trigger tr_keep before delete on Receipt_Detail "
                                      "for each row execute function no_delete()");
        } else {
            Database::exec(book.db(), "create trigger tr_keep before delete on Receipt_Detail "
                                      "begin select raise(abort, 'receipt lines are kept'); end");
        }
    }

    // Adds the "engine" column and lets TestBook add one row per engine, so a test runs once on
    // each.
    static void engineRows()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    struct Env {
        // Members are built in declaration order, so the form exists before login() and the
        // fixture fill run in this body. Rows added after construction but before show() are still
        // seen, as the tests that add heads themselves rely on.
        explicit Env(const QString& engine = "sqlite", bool withRows = true) : book(engine)
        {
            login();
            if (withRows)
                listfx::fill(book.db());
        }
        void show()
        {
            f.show();
            QVERIFY(f.isShownOnce());
        }
        DataGrid* grid() const { return f.cxGrid1DBTableView1; }
        // Maps a field name to the grid column that displays it; every displayText and footerText
        // lookup below goes through this.
        int col(const char* field) const { return grid()->columnIndex(QLatin1String(field)); }
        // The numbers shown, in grid order.
        QStringList shown() const
        {
            QStringList out;
            // rowCountShown counts only rows that pass the grid's filter, in display order; the
            // tests compare this list against expected numbers sorted descending.
            for (int r = 0; r < grid()->rowCountShown(); ++r)
                out << grid()->displayText(r, col("BillNo"));
            return out;
        }
        // Returns the ActionManager's result, which callers wrap in QVERIFY where the action must
        // exist and run.
        bool run(const char* action) { return f.ActionManager1->trigger(QLatin1String(action)); }
        TestBook book;
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        TForm_Quotation_List f;
    };

private slots:
    void initTestCase()
    {
        // The screen must be known to the opener by class name and filed in the catalog under
        // main_frm's Action21 with ten actions. commands_data covers exactly ten actions.
        QVERIFY(ScreenOpener::isRegistered("TForm_Quotation_List"));
        bool filed = false;
        for (const ActionCatalog::Screen& s : ActionCatalog::all())
            if (s.formName == "Form_Quotation_List")
                filed = s.parentForm == "main_frm" && s.parentAction == "Action21" && s.actions().size() == 10;
        QVERIFY(filed);
    }

    // ---------------------------------------------------------------------
    // Data rules

    void removeDeletesOneQuotation_data() { engineRows(); }
    void removeDeletesOneQuotation()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        listfx::fill(book.db());
        // BJ2405100001 owns receipts AA2405200001 and AA2405200002 (see the state test); after the
        // call nothing of it remains, while the other quotations' heads, lines and receipts are
        // untouched.
        QuotationRecords::remove(book.db(), "BJ2405100001");
        QCOMPARE(documentRows(book.db()),
                 (QStringList{"head:BJ2405120001", "head:BJ2405130001", "line:BJ2405120001",
                              "receipt:BJ2405130001/AA2405200003", "rline:BJ2405130001/运费"}));
        // Without receipts: the later statements touch nothing.
        QuotationRecords::remove(book.db(), "BJ2405120001");
        // BJ2405120001 had a head and a line and nothing else, so only those two go.
        QCOMPARE(documentRows(book.db()),
                 (QStringList{"head:BJ2405130001", "receipt:BJ2405130001/AA2405200003", "rline:BJ2405130001/运费"}));
    }

    void failedRemoveKeepsEveryRow_data() { engineRows(); }
    void failedRemoveKeepsEveryRow()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        listfx::fill(book.db());
        const QStringList before = documentRows(book.db());
        // From here every receipt-line delete raises, so the remove of BJ2405100001 fails on its
        // receipt lines.
        blockReceiptLineDeletes(book);
        QVERIFY_THROWS_EXCEPTION(DbError, QuotationRecords::remove(book.db(), "BJ2405100001"));
        // Equal to the snapshot taken before the trigger: the statements that ran before the
        // failing one are undone as well.
        QCOMPARE(documentRows(book.db()), before);
        // The connection is usable afterwards.
        QuotationRecords::remove(book.db(), "BJ2405120001");
        QCOMPARE(documentRows(book.db()).size(), before.size() - 2);
    }

    void stateFlipsQuotationAndReceipts_data() { engineRows(); }
    void stateFlipsQuotationAndReceipts()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        listfx::fill(book.db());
        // Every quotation and receipt of the fixture starts valid.
        const QStringList valid{"AA2405200001=1", "AA2405200002=1", "AA2405200003=1",
                                "BJ2405100001=1", "BJ2405120001=1", "BJ2405130001=1"};
        QCOMPARE(states(book.db()), valid);
        // Flips the head and its two receipts AA2405200001 and AA2405200002; AA2405200003 belongs
        // to BJ2405130001 and keeps 1.
        QuotationRecords::setState(book.db(), "BJ2405100001", false);
        QCOMPARE(states(book.db()), (QStringList{"AA2405200001=0", "AA2405200002=0", "AA2405200003=1",
                                                 "BJ2405100001=0", "BJ2405120001=1", "BJ2405130001=1"}));
        // Without receipts only the head changes.
        QuotationRecords::setState(book.db(), "BJ2405120001", false);
        QCOMPARE(states(book.db()), (QStringList{"AA2405200001=0", "AA2405200002=0", "AA2405200003=1",
                                                 "BJ2405100001=0", "BJ2405120001=0", "BJ2405130001=1"}));
        // Setting both back to true restores exactly the starting list.
        QuotationRecords::setState(book.db(), "BJ2405100001", true);
        QuotationRecords::setState(book.db(), "BJ2405120001", true);
        QCOMPARE(states(book.db()), valid);
    }

    // ---------------------------------------------------------------------
    // The screen

    void columnsAndLoadOrder()
    {
        Env env;
        env.show();
        DataGrid* g = env.grid();
        // Each entry is "suffix|caption|visible", where the suffix is the column's object name
        // without the cxGrid1DBTableView1 prefix; ID has no caption and is hidden.
        const QStringList expected{
            "ID||0",           "Order_Form_Code|贵宾号|1", "DBColumn10|单据状态|1", "Contract_No|合同号|0",
            "Link_man|客户|1", "Customer_id|酒店名称|1",   "DBColumn4|国家|1",      "DBColumn6|联系人|1",
            "DBColumn5|电话|1", "Send_Date|交货日期|1",    "User_id|制单人|0",      "Keyin_Date|订货日期|1",
            "DBColumn3|商品总值|1", "DBColumn1|运费|1",    "_youhui|优惠金额|0",    "DBColumn7|总金额|1",
            "sum_Gain_Money|发发|0", "DBColumn2|订金|1",   "DBColumn9|已收款|1",    "DBColumn8|未收款|1",
            "DBColumn_ispay|收款情况|1", "isPigeonhole|归档情况|0", "Remark_ShipmentForm|备注|1", "IsDelete|状态|0"};
        QStringList columns;
        // columnCountAll includes hidden columns, so the hidden ones are checked too.
        for (int c = 0; c < g->gridModel()->columnCountAll(); ++c)
            columns << g->column(c).name.mid(QString("cxGrid1DBTableView1").size()) + "|" + g->column(c).caption + "|"
                           + (g->isColumnVisible(c) ? "1" : "0");
        QCOMPARE(columns, expected);
        QCOMPARE(env.f.windowTitle(), QString("订货单列表"));
        QCOMPARE(env.f.Label_Title->text(), QString("订货单"));
        QCOMPARE(g->gridStyle(), QString("GridTableViewStyleSheetDevExpress"));
        QVERIFY(!g->isEditable());
        QVERIFY(!g->isMultiSelect());
        QVERIFY(env.f.minimumWidth() >= 877);
        // Loaded in id order, shown by number descending; the last loaded is current.
        QCOMPARE(env.f.ADOQuery_Head->value(0, "BillNo").toString(), QString("BJ2405120001"));
        QCOMPARE(env.f.ADOQuery_Head->value(2, "BillNo").toString(), QString("BJ2405130001"));
        QCOMPARE(env.shown(), (QStringList{"BJ2405130001", "BJ2405120001", "BJ2405100001"}));
        // The current row is BJ2405130001, which is both the query's last row and the grid's
        // first.
        QCOMPARE(env.f.currentBillNo(), QString("BJ2405130001"));
        // Both date edits start on today, yet all three quotations are shown, so opening the
        // screen applies no date filter.
        QCOMPARE(env.f.cxDateEdit1->date(), QDate::currentDate());
        QCOMPARE(env.f.cxDateEdit2->date(), QDate::currentDate());
        QVERIFY(env.prompter.shown.isEmpty());
    }

    // The figures of the fixture, computed by hand, and the footers.
    void figuresAndDateFilter_data() { engineRows(); }
    void figuresAndDateFilter()
    {
        QFETCH(QString, engine);
        Env env(engine);
        env.show();
        DataGrid* g = env.grid();
        // Field names, not captions, so the same list reads hidden computed columns such as
        // state_desc.
        const char* fields[] = {"BillNo", "Keyin_Date", "sum_Goods_Price", "Freight", "preferential", "Total_Price",
                                "total_Gain_Money", "earnest", "sum_payed_money", "Leave_money", "isPayAll",
                                "state_desc"};
        QStringList rows;
        for (int r = 0; r < g->rowCountShown(); ++r) {
            QStringList cells;
            for (const char* f : fields)
                cells << g->displayText(r, env.col(f));
            rows << cells.join('|');
        }
        // Worked figures: BJ2405100001 is 99.50 + 20.00 freight − 9.50 off = 110.00, paid 110.00,
        // so 0.00 left and 已收清. BJ2405130001 is 8.00 with 10.00 paid, so −2.00 and 超额收款. Empty
        // cells are figures the quotation does not have.
        QCOMPARE(rows, (QStringList{
                           "BJ2405130001|2024-05-13|0.00|8.00||8.00|0.00||10.00|-2.00|超额收款|单据生效",
                           "BJ2405120001|2024-05-12|90.50|||90.50|30.50||0.00|90.50|未收款|单据生效",
                           "BJ2405100001|2024-05-10|99.50|20.00|9.50|110.00|15.00|50.00|110.00|0.00|已收清|单据生效"}));
        QCOMPARE(g->footerText(env.col("BillNo")), QString("共 3 份单据"));
        // The gain footer sums the shown rows: 15.00 + 30.50 + 0.00 = 45.50.
        QCOMPARE(g->footerText(env.col("total_Gain_Money")), QString("45.50"));

        // 查询 over whole days, both ends included.
        struct Case {
            QDate from, to;
            QStringList rows;
            QString footer, gain;
        };
        // An invalid QDate leaves that end open. 2024-05-11 has no quotation, giving 0 rows and a
        // 0.00 footer, and the footers follow the filtered rows (10th to 12th: 15.00 + 30.50 =
        // 45.50).
        const QList<Case> cases{
            {QDate(2024, 5, 10), QDate(2024, 5, 12), {"BJ2405120001", "BJ2405100001"}, "共 2 份单据", "45.50"},
            {QDate(2024, 5, 12), QDate(2024, 5, 12), {"BJ2405120001"}, "共 1 份单据", "30.50"},
            {QDate(2024, 5, 11), QDate(2024, 5, 11), {}, "共 0 份单据", "0.00"},
            {QDate(2024, 5, 13), QDate(), {"BJ2405130001"}, "共 1 份单据", "0.00"},
            {QDate(), QDate(2024, 5, 10), {"BJ2405100001"}, "共 1 份单据", "15.00"},
            {QDate(), QDate(), {"BJ2405130001", "BJ2405120001", "BJ2405100001"}, "共 3 份单据", "45.50"}};
        for (const Case& c : cases) {
            env.f.cxDateEdit1->setDate(c.from);
            env.f.cxDateEdit2->setDate(c.to);
            // SpeedButton4 is the 查询 button that applies the two dates.
            env.f.SpeedButton4->click();
            QCOMPARE(env.shown(), c.rows);
            QCOMPARE(g->footerText(env.col("BillNo")), c.footer);
            QCOMPARE(g->footerText(env.col("total_Gain_Money")), c.gain);
        }
        env.f.cxDateEdit1->setDate(QDate(2024, 5, 10));
        env.f.cxDateEdit2->setDate(QDate(2024, 5, 12));
        env.f.SpeedButton4->click();
        // The grid's filter text names the 订货日期 column and both dates of the last query.
        QCOMPARE(g->filterText(), QString("订货日期 介于 2024-05-10;2024-05-12"));
    }

    // Dates as SQLite holds them, in the forms a book may contain: the day
    // shown and the rows that 查询 keeps (24:00 is the next day's midnight; a
    // text the day cannot be read from is shown as it is and never kept).
    void dateTextsShownAndFiltered()
    {
        Env env("sqlite", false);
        const struct {
            const char* billNo;
            const char* stored;
            const char* shown;
        } heads[] = {{"Q1", "2024-05-12T09:30:00.000", "2024-05-12"}, {"Q2", "2024-05-12 23:59:59", "2024-05-12"},
                     {"Q3", "2024-05-13", "2024-05-13"},              {"Q4", "2024-05-11T24:00:00", "2024-05-12"},
                     {"Q5", "2024-05-12T9:30", "2024-05-12"},         {"Q6", " 2024-05-11 ", "2024-05-11"},
                     {"Q7", "2024-02-30T10:00", "2024-02-30T10:00"},  {"Q8", "2024-05-11T23:59", "2024-05-11"}};
        const QVariant none;
        for (const auto& h : heads) {
            // Each head is added dated 2024-05-01; the next statement overwrites Keyin_Date with
            // the raw text, so the screen meets the stored forms as they are.
            listfx::addHead(env.book.db(), h.billNo, QDateTime(QDate(2024, 5, 1), QTime(0, 0)), "", "", "", none,
                            none, none);
            Database::exec(env.book.db(), "update Quotation_Head set Keyin_Date = ? where BillNo = ?",
                           {QString::fromLatin1(h.stored), QString::fromLatin1(h.billNo)});
        }
        env.show();
        // Sorting by number ascending puts the rows in the order of the heads array, so shown and
        // expected line up.
        env.grid()->setSortColumn(env.col("BillNo"), Qt::AscendingOrder);
        QStringList shown;
        for (int r = 0; r < env.grid()->rowCountShown(); ++r)
            shown << env.grid()->displayText(r, env.col("Keyin_Date"));
        QStringList expected;
        for (const auto& h : heads)
            expected << QString::fromLatin1(h.shown);
        QCOMPARE(shown, expected);

        const struct {
            QDate from, to;
            QStringList rows;
        } cases[] = {{QDate(2024, 5, 12), QDate(2024, 5, 12), {"Q1", "Q2", "Q4", "Q5"}},
                     {QDate(2024, 5, 11), QDate(2024, 5, 11), {"Q6", "Q8"}},
                     {QDate(2024, 5, 12), QDate(), {"Q1", "Q2", "Q3", "Q4", "Q5"}},
                     {QDate(), QDate(2024, 5, 11), {"Q6", "Q8"}}};
        for (const auto& c : cases) {
            env.f.cxDateEdit1->setDate(c.from);
            env.f.cxDateEdit2->setDate(c.to);
            env.f.SpeedButton4->click();
            QCOMPARE(env.shown(), c.rows);
        }
    }

    // The query panel's texts are matched by the database before the grid
    // filters: the rows shown are those of a case-insensitive "contains" with
    // % and _ as wildcards, letters folded beyond ASCII (the Kelvin sign is a
    // K, capital sharp s is ß); a text without cased letters reads only the
    // rows it matches. The last quotation is current when it is shown, else
    // the grid's first row. Leaving the filter reads the whole list again.
    void queryFieldsMatchInTheDatabase_data()
    {
        // onlyMatchesRead marks the texts for which the query itself must return just the matching
        // rows. current is the number expected to be current, or empty when no row is shown.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("onlyMatchesRead");
        QTest::addColumn<QString>("current");
        for (const QString& e : TestBook::engines()) {
            auto row = [&](const char* tag) -> QTestData& { return QTest::newRow(qPrintable(e + "/" + tag)) << e; };
            // "kARL" finds Q01 "Karl张三" and Q02, whose first letter is the Kelvin sign, but no
            // other name.
            row("ascii any case") << "kARL" << QStringList{"Q02", "Q01"} << false << "Q02";
            // "STRASSE" finds nothing: ß is not matched by "SS", and no name holds "strasse".
            row("sharp s") << "STRASSE" << QStringList{} << false << "";
            // The capital sharp s of Q04 folds to ß, so "straße" finds both Q03 and Q04.
            row("capital sharp s") << QString::fromUtf16(u"straße") << QStringList{"Q04", "Q03"} << false << "Q04";
            row("umlaut") << QString::fromUtf16(u"äRGER") << QStringList{"Q05"} << false << "Q05";
            // _ matches any one character, so "a_b" finds "a_b", "axb" and "a\b".
            row("underscore is a wildcard") << "a_b" << QStringList{"Q08", "Q07", "Q06"} << false << "Q08";
            // % matches any run, so "1%0" finds "100%" through its "10".
            row("percent is a wildcard, the last row") << "1%0" << QStringList{"Q09"} << false << "Q09";
            // The backslash is no escape character: "a\b" finds only the name that contains it.
            row("backslash is literal") << "a\\b" << QStringList{"Q08"} << true << "Q08";
            row("chinese") << QString::fromUtf16(u"张三") << QStringList{"Q02", "Q01"} << true << "Q02";
            row("none") << QString::fromUtf16(u"李四") << QStringList{} << true << "";
        }
    }
    void queryFieldsMatchInTheDatabase()
    {
        QFETCH(QString, engine);
        QFETCH(QString, client);
        QFETCH(QStringList, rows);
        QFETCH(bool, onlyMatchesRead);
        QFETCH(QString, current);
        Env env(engine, false);
        // Zero-padded numbers Q01–Q09 follow the order of this list, so the grid's descending
        // number order is the reverse of it.
        const QStringList names{QString::fromUtf16(u"Karl张三"), QString::fromUtf16(u"\u212Aarl张三"),
                                QString::fromUtf16(u"Straße"), QString::fromUtf16(u"STRA\u1E9EE"),
                                QString::fromUtf16(u"Ärger"), "a_b", "axb", "a\\b", "100%"};
        const QVariant none;
        for (int i = 0; i < names.size(); ++i)
            listfx::addHead(env.book.db(), QString("Q%1").arg(i + 1, 2, 10, QChar('0')),
                            QDateTime(QDate(2024, 5, 10), QTime(0, 0)), names[i], "", "", none, none, none);
        // Set before show(), so the first read of the list already uses it.
        env.f.QueryClientName = client;
        env.show();
        QCOMPARE(env.shown(), rows);
        QCOMPARE(env.f.currentBillNo(), current);
        if (onlyMatchesRead)
            QCOMPARE(env.f.ADOQuery_Head->rowCount(), rows.size());
        // Clearing the grid's filter reads the whole list again, so both the grid and the query
        // hold all nine heads.
        env.grid()->clearFilter();
        QCOMPARE(env.shown().size(), names.size());
        QCOMPARE(env.f.ADOQuery_Head->rowCount(), names.size());
    }

    // A search by a part of the name reads exactly the heads whose current
    // name matches: a head renamed since is found by its new name only, a
    // deleted head and a head without a name are never read, a name shared by
    // two heads reads both, and %, _ and \\ keep their meaning.
    void clientNameReadsHeadsByCurrentName_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("rows");
        for (const QString& e : TestBook::engines()) {
            auto row = [&](const char* tag) -> QTestData& { return QTest::newRow(qPrintable(e + "/" + tag)) << e; };
            // Q01 and Q10 share the name "Karl张三"; both are read.
            row("shared name") << QString::fromUtf16(u"张三") << QStringList{"Q01", "Q10"};
            // Q03 matches only through its new name "王五Karl"; Q02 "karl" matches by case.
            row("ascii case, renamed head") << "KARL" << QStringList{"Q01", "Q02", "Q03", "Q10"};
            row("new name") << QString::fromUtf16(u"王五") << QStringList{"Q03"};
            row("old name") << QString::fromUtf16(u"旧名") << QStringList{};
            row("deleted head") << QString::fromUtf16(u"赵六") << QStringList{};
            row("percent") << QString::fromUtf16(u"0%折") << QStringList{"Q07"};
            // % alone matches every name including Q06's empty one. Only Q04 (deleted) and Q05
            // (NULL name) are missing.
            row("percent alone, empty name too") << "%"
                                                 << QStringList{"Q01", "Q02", "Q03", "Q06", "Q07", "Q08", "Q09", "Q10"};
            // "a_b" matches "a_b" (Q08) and "a\b" (Q09); "a\b" below matches Q09 alone.
            row("underscore") << "a_b" << QStringList{"Q08", "Q09"};
            row("backslash") << "a\\b" << QStringList{"Q09"};
        }
    }
    void clientNameReadsHeadsByCurrentName()
    {
        QFETCH(QString, engine);
        QFETCH(QString, client);
        QFETCH(QStringList, rows);
        Env env(engine, false);
        const QSqlDatabase db = env.book.db();
        const QVariant none;
        // Ten names for Q01–Q10. The null QVariant of Q05 becomes an empty string here and is set
        // to NULL afterwards.
        const QVariant names[] = {QString::fromUtf16(u"Karl张三"), "karl", QString::fromUtf16(u"旧名"),
                                  QString::fromUtf16(u"赵六"), none, QString(""), QString::fromUtf16(u"50%折"),
                                  "a_b", "a\\b", QString::fromUtf16(u"Karl张三")};
        for (int i = 0; i < 10; ++i) {
            const QString no = QString("Q%1").arg(i + 1, 2, 10, QChar('0'));
            listfx::addHead(db, no, QDateTime(QDate(2024, 5, 10), QTime(0, 0)), names[i].toString(), "", "", none,
                            none, none);
        }
        Database::exec(db, "update Quotation_Head set Add_ClientName = NULL where BillNo = 'Q05'");
        // Q03 is renamed after it was added, so its first name "旧名" no longer matches.
        Database::exec(db, "update Quotation_Head set Add_ClientName = ? where BillNo = 'Q03'",
                       {QString::fromUtf16(u"王五Karl")});
        Database::exec(db, "delete from Quotation_Head where BillNo = 'Q04'");
        env.f.QueryClientName = client;
        env.show();
        QStringList read;
        // Reads the query's rows, not the grid's, so the check covers only what the database
        // returned; sorting drops display order.
        for (int r = 0; r < env.f.ADOQuery_Head->rowCount(); ++r)
            read << env.f.ADOQuery_Head->value(r, "BillNo").toString();
        read.sort();
        QCOMPARE(read, rows);
    }

    // A customer's quotations read by a part of the name come with the same
    // figures as in the whole list; a deleted quotation of that name stays out.
    void clientNameReadsFigures_data() { engineRows(); }
    void clientNameReadsFigures()
    {
        QFETCH(QString, engine);
        Env env(engine);
        const QVariant none;
        listfx::addHead(env.book.db(), "BJ2405140001", QDateTime(QDate(2024, 5, 14), QTime(0, 0)), "王先生", "", "",
                        none, none, none);
        // The added 王先生 quotation is marked deleted, so it must not be read although its name
        // matches.
        Database::exec(env.book.db(), "update Quotation_Head set IsDelete = 1 where BillNo = 'BJ2405140001'");
        // "先生" matches 张先生 (BJ2405130001) and 王先生 (BJ2405100001) but not 李女士 (BJ2405120001).
        env.f.QueryClientName = "先生";
        env.show();
        const char* fields[] = {"BillNo", "Add_ClientName", "sum_Goods_Price", "Total_Price", "total_Gain_Money",
                                "sum_payed_money", "Leave_money", "isPayAll"};
        QStringList rows;
        for (int r = 0; r < env.grid()->rowCountShown(); ++r) {
            QStringList cells;
            for (const char* f : fields)
                cells << env.grid()->displayText(r, env.col(f));
            rows << cells.join('|');
        }
        // The figures equal those of the same quotations in figuresAndDateFilter, so reading by
        // name does not change how they are computed.
        QCOMPARE(rows, (QStringList{"BJ2405130001|张先生|0.00|8.00|0.00|10.00|-2.00|超额收款",
                                    "BJ2405100001|王先生|99.50|110.00|15.00|110.00|0.00|已收清"}));
        QCOMPARE(env.f.ADOQuery_Head->rowCount(), 2);
        // Footer 0.00 + 15.00 = 15.00 over the two matched rows.
        QCOMPARE(env.grid()->footerText(env.col("total_Gain_Money")), QString("15.00"));
    }

    // 查询 replaces a filter set by the opener; the filter and the extra
    // columns survive requeries.
    void filterAndExtrasSurviveRequery()
    {
        Env env;
        // 海景 matches 海景宾馆 (BJ2405130001) and 海景酒楼 (BJ2405100001).
        env.f.QueryRummery = "海景";
        env.show();
        QCOMPARE(env.shown(), (QStringList{"BJ2405130001", "BJ2405100001"}));
        // SpeedButton3 toggles the two extra columns, preferential and gain, and its caption shows
        // what the next click does.
        env.f.SpeedButton3->click();
        QCOMPARE(env.f.SpeedButton3->text(), QString("隐藏附加信息"));
        QVERIFY(env.grid()->isColumnVisible(env.f.columnPreferential()));
        QVERIFY(env.grid()->isColumnVisible(env.f.columnGain()));
        QVERIFY(env.f.setCurrentBillNo("BJ2405100001"));
        // Action6 (单据失效) on BJ2405100001 requeries; the opener's filter and the shown extras are
        // still in effect afterwards.
        QVERIFY(env.run("Action6"));
        QCOMPARE(env.shown(), (QStringList{"BJ2405130001", "BJ2405100001"}));
        QVERIFY(env.grid()->isColumnVisible(env.f.columnGain()));
        QCOMPARE(env.grid()->displayText(1, env.col("state_desc")), QString("单据失效"));
        env.f.SpeedButton3->click();
        QCOMPARE(env.f.SpeedButton3->text(), QString("显示附加信息"));
        QVERIFY(!env.grid()->isColumnVisible(env.f.columnPreferential()));
        QVERIFY(!env.grid()->isColumnVisible(env.f.columnGain()));
        env.f.cxDateEdit1->setDate(QDate(2024, 5, 12));
        env.f.cxDateEdit2->setDate(QDate(2024, 5, 12));
        // The date query replaces the 海景 filter: BJ2405120001 (山景饭店) is shown.
        env.f.SpeedButton4->click();
        QCOMPARE(env.shown(), QStringList{"BJ2405120001"});
    }

    // Each command over an empty list and over a selected row: its message
    // or the screen it opens, and the current row afterwards.
    void commands_data()
    {
        // emptyMessage is the message expected on an empty list; when it is empty the action must
        // open its screen without a message. screen and fields are what the opener receives for
        // the selected quotation.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("emptyMessage");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("currentAfter");
        const QString sel = "BJ2405100001";
        // 添加 needs no selection; the current row afterwards is the quotation the editor hook adds.
        QTest::newRow("添加") << "Action_Add" << "" << "TForm_Quotation_Edit" << QVariantMap{{"EditMode", 2}}
                            << "BJ2405140001";
        QTest::newRow("复制添加") << "Action3" << "请选择订货单" << "TForm_Quotation_Edit"
                              << QVariantMap{{"EditMode", 5}, {"CopySourceBillNo", sel}} << "BJ2405120001";
        QTest::newRow("编辑") << "Action_Edit" << "请选择一条记录" << "TForm_Quotation_Edit"
                            << QVariantMap{{"EditMode", 3}, {"QuotationBillNo", sel}} << sel;
        QTest::newRow("收据") << "Action1" << "请选择订货单" << "TForm_Receipt" << QVariantMap{{"QuotationBillNo", sel}}
                            << sel;
        QTest::newRow("订货单样式1") << "Action_print" << "请选择订货单" << "TReport_Corvendal_Quotation"
                                << QVariantMap{{"PrintBillNo", sel}, {"WarningStyle", false}} << sel;
        QTest::newRow("订货单样式2") << "Action4" << "请选择订货单" << "TReport_Corvendal_Quotation"
                                << QVariantMap{{"PrintBillNo", sel}, {"WarningStyle", true}} << sel;
        QTest::newRow("打印采购单") << "Action2" << "请选择订货单" << "TReport_CaiGou"
                               << QVariantMap{{"PrintBillNo", sel}} << sel;
        // The last three open no screen; their effect is checked through the current row
        // afterwards.
        QTest::newRow("删除") << "Action1_delete" << "请选择记录" << "" << QVariantMap{} << "BJ2405120001";
        QTest::newRow("单据生效") << "Action5" << "请选择记录" << "" << QVariantMap{} << "BJ2405120001";
        QTest::newRow("单据失效") << "Action6" << "请选择记录" << "" << QVariantMap{} << "BJ2405120001";
    }
    void commands()
    {
        QFETCH(QString, action);
        QFETCH(QString, emptyMessage);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, currentAfter);
        {
            // Scoped so the empty book and its form are gone before the second Env is built.
            Env env("sqlite", false);
            env.show();
            QVERIFY(env.f.ActionManager1->trigger(action));
            if (emptyMessage.isEmpty()) {
                QCOMPARE(env.prompter.texts(), QStringList{});
                QCOMPARE(env.opener.screens(), QStringList{screen});
            } else {
                QCOMPARE(env.prompter.texts(), QStringList{emptyMessage});
                QCOMPARE(env.opener.screens(), QStringList{});
            }
        }
        Env env;
        env.show();
        // The editor's new quotation, and another client's delete while editing.
        env.opener.onOpen("TForm_Quotation_Edit", [&] {
            // Runs when the opener is asked for the editor, as if the editor had saved
            // BJ2405140001.
            listfx::addHead(env.book.db(), "BJ2405140001", QDateTime(QDate(2024, 5, 14), QTime()), "赵", "", "", {},
                            {}, {});
        });
        // Adds receipt AA9 of 7 to BJ2405100001 when the receipt screen opens.
        env.opener.onOpen("TForm_Receipt", [&] { listfx::addReceipt(env.book.db(), "BJ2405100001", "AA9", 7); });
        QVERIFY(env.f.setCurrentBillNo("BJ2405100001"));
        // The answer is queued before the trigger because the prompter replies from its script.
        if (action == "Action1_delete")
            env.prompter.answer(QMessageBox::Yes);
        QVERIFY(env.f.ActionManager1->trigger(action));
        if (screen.isEmpty()) {
            QCOMPARE(env.opener.screens(), QStringList{});
        } else {
            QCOMPARE(env.opener.screens(), QStringList{screen});
            // The opener records the fields the form set on the screen it asked for; they must
            // equal the row's map exactly.
            QCOMPARE(env.opener.opened[0].fields, fields);
        }
        // Only the delete asks for confirmation.
        QCOMPARE(env.prompter.texts(), action == "Action1_delete" ? QStringList{"确定要删除吗？"} : QStringList{});
        QCOMPARE(env.f.currentBillNo(), currentAfter);
        // BJ2405100001 is row 2 in descending order; its paid sum was 110.00, and with the new 7
        // it is 117.00.
        if (action == "Action1") {
            // The paid sums are read again.
            QCOMPARE(env.grid()->displayText(2, env.col("sum_payed_money")), QString("117.00"));
        }
    }

    // 编辑 comes back to the same quotation even when rows before it went.
    void editKeepsQuotationAfterOthersDelete()
    {
        Env env;
        env.show();
        // The hook removes BJ2405120001, the row between BJ2405130001 and BJ2405100001, while the
        // editor is open.
        env.opener.onOpen("TForm_Quotation_Edit",
                          [&] { QuotationRecords::remove(env.book.db(), "BJ2405120001"); });
        QVERIFY(env.f.setCurrentBillNo("BJ2405130001"));
        QVERIFY(env.run("Action_Edit"));
        // The current row is found again by its number, not by its position.
        QCOMPARE(env.f.currentBillNo(), QString("BJ2405130001"));
        QCOMPARE(env.shown(), (QStringList{"BJ2405130001", "BJ2405100001"}));
    }

    void deleteAnsweredNoOrFailing_data() { engineRows(); }
    void deleteAnsweredNoOrFailing()
    {
        QFETCH(QString, engine);
        Env env(engine);
        env.show();
        const QStringList before = documentRows(env.book.db());
        QVERIFY(env.f.setCurrentBillNo("BJ2405100001"));
        // A No answer must leave every document row in place.
        env.prompter.answer(QMessageBox::No);
        QVERIFY(env.run("Action1_delete"));
        QCOMPARE(documentRows(env.book.db()), before);

        blockReceiptLineDeletes(env.book);
        // Clears both the recorded messages and the queued answers before the second attempt.
        env.prompter.clear();
        env.prompter.answer(QMessageBox::Yes);
        // The result is not checked: the failing delete is judged by its messages and the rows.
        env.run("Action1_delete");
        // Two messages: the confirmation, then the error carrying the trigger's text.
        QCOMPARE(env.prompter.shown.size(), 2);
        QVERIFY2(env.prompter.shown[1].text.contains("receipt lines are kept"), qPrintable(env.prompter.shown[1].text));
        // Nothing is deleted, the grid still holds three rows and BJ2405100001 stays current.
        QCOMPARE(documentRows(env.book.db()), before);
        QCOMPARE(env.shown().size(), 3);
        QCOMPARE(env.f.currentBillNo(), QString("BJ2405100001"));
    }

    // A refused double click opens nothing.
    void doubleClickRunsEditUnderRights()
    {
        Env env;
        env.show();
        QVERIFY(env.f.setCurrentBillNo("BJ2405120001"));
        QTableView* view = env.grid()->view();
        const QModelIndex cell = view->currentIndex();
        // The double click lands in the middle of the current row's cell, the row set just above.
        const QPoint pos = view->visualRect(cell).center();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pos);
        QCOMPARE(env.opener.screens(), QStringList{"TForm_Quotation_Edit"});
        QCOMPARE(env.opener.opened[0].fields.value("QuotationBillNo").toString(), QString("BJ2405120001"));

        env.opener.clear();
        // Switches to a user without the right to edit; the same double click must now show
        // kNoRightText and open nothing.
        CurrUser->SetValues("售货员", "销售组");
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pos);
        QCOMPARE(env.opener.screens(), QStringList{});
        QCOMPARE(env.prompter.texts(), QStringList{kNoRightText});
    }

    // The print button offers both quotation styles.
    void printMenu()
    {
        Env env;
        env.show();
        QVERIFY(env.f.setCurrentBillNo("BJ2405120001"));
        // The popup behind the print button holds exactly two entries, in this order.
        const QList<QAction*> items = env.f.PopupMenu_Operate->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QString("订货单样式1"));
        QCOMPARE(items[1]->text(), QString("订货单样式2"));
        // The second style is the one with WarningStyle true.
        items[1]->trigger();
        QCOMPARE(env.opener.screens(), QStringList{"TReport_Corvendal_Quotation"});
        QCOMPARE(env.opener.opened[0].fields.value("WarningStyle").toBool(), true);
    }

    void customFilterSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        // Only a case-insensitive "true" turns the custom filter on; "yes" or a missing key leave
        // it off.
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("missing") << QString() << false;
    }
    void customFilterSetting()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        Env env;
        const QString ini = env.book.folder() + "config.ini";
        // A null value means the key is absent: config.ini is rewritten without any line whose
        // trimmed, lower-cased text starts with showcustomfilter.
        if (value.isNull()) {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray text;
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.trimmed().toLower().startsWith("showcustomfilter"))
                    text += line + '\n';
            file.close();
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        } else {
            SysIniFile->WriteString("SYS_Setting", "ShowCustomFilter", value);
        }
        // Confirms the ini now reads back the intended value, empty for the missing case, before
        // the form reads it on show.
        QCOMPARE(SysIniFile->ReadString("SYS_Setting", "ShowCustomFilter"), value.isNull() ? QString() : value);
        env.show();
        QCOMPARE(env.grid()->isCustomFilterEnabled(), on);
    }

    void shot()
    {
        Env env;
        env.show();
        // Shows the extra columns first, so the picture and the checks below include them.
        env.f.SpeedButton3->click();
        env.f.resize(1900, 420);
        QVERIFY(GuiSupport::saveShot(&env.f, "quotation_list"));
        // What the picture shows: the caption, the header's buttons, every
        // column with the two extra ones, the rows and the footers.
        QCOMPARE(env.f.windowTitle(), QString("订货单列表"));
        QStringList buttons;
        for (const QToolButton* b : env.f.findChildren<QToolButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                buttons << b->text();
        // 隐藏附加信息 appears because SpeedButton3 was clicked above.
        for (const char* b : {"查询", "隐藏附加信息", "单据生效", "单据失效", "添加", "复制添加", "编辑", "收据",
                              "打印订货单", "打印采购单", "删除", "关闭窗口"})
            QVERIFY2(buttons.contains(QString(b)), b);
        DataGrid* g = env.grid();
        QStringList captions;
        for (int c = 0; c < g->gridModel()->columnCountAll(); ++c)
            if (g->isColumnVisible(c))
                captions << g->column(c).caption;
        // Compared with columnsAndLoadOrder, 优惠金额 and 发发 are now visible; the other hidden columns
        // stay hidden.
        QCOMPARE(captions, (QStringList{"贵宾号", "单据状态", "客户", "酒店名称", "国家", "联系人", "电话", "交货日期",
                                        "订货日期", "商品总值", "运费", "优惠金额", "总金额", "发发", "订金", "已收款",
                                        "未收款", "收款情况", "备注"}));
        QStringList rows;
        for (int r = 0; r < g->rowCountShown(); ++r)
            rows << QStringList{g->displayText(r, env.col("BillNo")), g->displayText(r, env.col("Add_ClientName")),
                                g->displayText(r, env.col("Rummery")), g->displayText(r, env.col("preferential")),
                                g->displayText(r, env.col("total_Gain_Money"))}
                        .join('|');
        // Only BJ2405100001 has a preferential amount; the others show an empty cell.
        QCOMPARE(rows, (QStringList{"BJ2405130001|张先生|海景宾馆||0.00", "BJ2405120001|李女士|山景饭店||30.50",
                                    "BJ2405100001|王先生|海景酒楼|9.50|15.00"}));
        QCOMPARE(g->footerText(env.col("BillNo")), QString("共 3 份单据"));
        QCOMPARE(g->footerText(env.col("total_Gain_Money")), QString("45.50"));
    }
};

// The class is declared in this .cpp, so the moc output included below must be compiled with it.
QTEST_MAIN(tst_QuotationList)
#include "tst_quotation_list.moc"
