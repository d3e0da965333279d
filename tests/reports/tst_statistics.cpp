// Income, expense and profit statistics on a small book, both engines.
#include "GuiSupport.h"
#include "OptionalDateEdit.h"
#include "PrintFixture.h"
#include "ReportFunctions.h"
#include "ReportPainter.h"
#include "ReportTestData.h"
#include "Report_Pelmora_CustomerPriceDetail_income.h"
#include "Report_Pelmora_gain.h"
#include "Report_Pelmora_payout.h"
#include "ScreenOpener.h"
#include "ScriptedPrompter.h"
#include "StreamedQuery.h"
#include "zqDialog_RunTimeInfo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QSplitter>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

namespace {

// Joins the text of every prepared page of the preview's report into one newline-separated string,
// so a check with contains() finds a heading or a total on whichever page it landed.
QString pageText(const TReportScreen& s)
{
    QStringList out;
    for (const PreparedPage& p : ReportTestData::pages(s.Report_Previwe_Frame1->RMPreview1->report()))
        out += ReportTestData::texts(p);
    return out.join('\n');
}

// The data set behind the screen's report; the checks read rows from here rather than from the
// printed pages.
const ReportDataSet& rows(const TReportScreen& s) { return s.Report_Previwe_Frame1->RMReport1.data(); }

// Declared here so the screen overload just below can forward to it before its definition further
// down.
QStringList column(const ReportDataSet& ds, const QString& field);
QStringList column(const TReportScreen& s, const QString& field) { return column(rows(s), field); }

// Adds the raw values of one field over all rows with Money arithmetic, so display formatting
// plays no part; on an empty data set the loop never runs and a default-constructed Money comes
// back.
Money sum(const TReportScreen& s, const QString& field)
{
    Money total;
    const int c = rows(s).fieldIndex(field);
    for (int r = 0; r < rows(s).rowCount(); ++r)
        total += Money::fromVariant(rows(s).raw(r, c));
    return total;
}

// Every column of a statement's rows, as the statement delivers them.
ReportDataSet statementRows(const ReportStatement& st)
{
    // Runs against the cached book's database directly, outside any screen, so every column the
    // statement selects is kept.
    QSqlQuery q(PrintFixture::cachedBook()->db());
    q.setForwardOnly(true);
    // High precision keeps numeric columns from being turned into doubles, so money values compare
    // exactly with what the screen read.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // On failure an empty data set comes back, so the caller's comparisons fail on the contents
    // instead of crashing.
    if (!execStreamed(q, st.sql, st.values))
        return {};
    return ReportDataSet::fromQuery(q, nullptr);
}

QStringList column(const ReportDataSet& ds, const QString& field)
{
    // Collects display() text, so expected values are written as formatted text such as "4747"
    // rather than raw numbers.
    QStringList out;
    const int c = ds.fieldIndex(field);
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.value(r, c).display();
    return out;
}

// Types the dates and presses "开始统计".
void run(TStatisticsScreen& s, const QString& from, const QString& to)
{
    // Empty or blank text leaves that end of the range open, as the test rows with "" and "  "
    // show; the click runs the statistics before returning, which the checks right after each call
    // rely on.
    s.cxDateEdit_ShipDate_From->setText(from);
    s.cxDateEdit_ShipDate_To->setText(to);
    QTest::mouseClick(s.cxButton1, Qt::LeftButton);
}

// The screen as the user sees it, and the report's pages in $KELVORA_SHOTS.
void saveScreen(TStatisticsScreen& s, const QString& name)
{
    // A fixed, un-maximized size makes shots comparable from run to run.
    s.setWindowState(Qt::WindowNoState);
    s.resize(1100, 760);
    s.show();
    // In this void helper a failing QVERIFY marks the test failed and returns from saveScreen
    // only.
    QVERIFY(GuiSupport::saveShot(&s, "statistics-" + name));
    const QString dir = qEnvironmentVariable("KELVORA_SHOTS");
    // Without the variable only the window shot is taken; the report pages are rendered only when
    // a folder is given.
    if (dir.isEmpty())
        return;
    const PreparedReport& r = s.Report_Previwe_Frame1->RMPreview1->report();
    for (int i = 0; i < r.pageCount(); ++i)
        ReportPainter::renderPage(r.page(i), 110).save(dir + '/' + name + QStringLiteral("-%1.png").arg(i + 1));
}

} // namespace

// Each slot with a matching _data slot runs once per row, and the row tags are "engine/name", so
// every case runs on each engine TestBook lists.
class tst_Statistics : public QObject {
    Q_OBJECT

private slots:
    // Report functions are registered once, before any screen builds a report that may call them.
    void initTestCase() { RegisterReportFunctions(); }
    // Runs after the last slot and frees what the fixture keeps between tests.
    void cleanupTestCase() { PrintFixture::release(); }

    void income_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("receipts");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("period");
        for (const QString& e : TestBook::engines()) {
            // The lambda starts a row tagged "engine/name" with the engine already in the first
            // column and returns a reference wrapper, so the remaining columns are streamed into
            // the same row.
            auto row = [&](const char* name) { return std::ref(QTest::newRow(qPrintable(e + '/' + name)) << e); };
            // The receipt of 03-31 18:45 counts, that of 04-01 00:00 does not;
            // the void quotation's receipt never does.
            row("march") << "2024-03-01" << "2024-03-31"
                         << QStringList{"AA2403150001", "AA2403310001", "AA2403200001"} << "4500"
                         << "2024-03-01 至 2024-03-31";
            // With no dates the April receipt joins: 4500 + 500 = 5000, and the period reads as
            // all dates.
            row("open range") << "" << ""
                              << QStringList{"AA2403150001", "AA2403310001", "AA2404010001", "AA2403200001"}
                              << "5000" << "全部日期";
            // The slash form "2024/3/31" is parsed and shown back in the ISO form in the period
            // text.
            row("to-date only") << "" << "2024/3/31"
                                << QStringList{"AA2403150001", "AA2403310001", "AA2403200001"} << "4500"
                                << "截至 2024-03-31";
            // A to-box holding only spaces counts as open, as an empty one does.
            row("from-date only") << "2024-04-01" << "  " << QStringList{"AA2404010001"} << "500"
                                  << "2024-04-01 起";
            row("one day") << "2024-03-31" << "2024-03-31" << QStringList{"AA2403310001"} << "2000"
                           << "2024-03-31 至 2024-03-31";
        }
    }

    void income()
    {
        QFETCH(QString, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, receipts);
        QFETCH(QString, total);
        QFETCH(QString, period);
        // Selects the book for this engine before the screen is built, so the screen reads that
        // book.
        PrintFixture::book(engine);
        // Collects every message box raised while it lives; an empty texts() list means the run
        // raised no prompt.
        ScriptedPrompter prompter;
        TReport_Pelmora_IncomePriceDetail_Frm s;
        QCOMPARE(s.windowTitle(), QStringLiteral("收入统计"));
        // A new screen shows no report until the first run.
        QVERIFY(!s.Report_Previwe_Frame1->isShowingReport());
        run(s, from, to);
        QCOMPARE(prompter.texts(), QStringList());
        QVERIFY(s.Report_Previwe_Frame1->isShowingReport());
        QCOMPARE(column(s, "Receipt_BillNo"), receipts);
        // The void quotation's bill number never shows up, whatever the range.
        QVERIFY(!column(s, "BillNo").contains("BJ2403160001"));
        QCOMPARE(sum(s, "PayPrice"), Money::fromString(total));
        const QString text = pageText(s);
        QVERIFY(text.contains(QStringLiteral("统计期间：") + period));
        // The footer's count must equal the number of receipt rows, for example 3 for March.
        QVERIFY(text.contains(QStringLiteral("合计（共 %1 笔收款）").arg(receipts.size())));
        // The total in words is built from the same Money as the expected sum, so figures and
        // words agree.
        QVERIFY(text.contains(QStringLiteral("收入合计大写：人民币") + ChineseMoneyText(Money::fromString(total))));
        // Only the March and to-date rows give exactly these three receipts, so the per-row values
        // below are fixed for them.
        if (receipts.size() == 3) {
            // The quotation's receipts in the range, counted beside each.
            const ReportDataSet all = statementRows(TReport_Pelmora_IncomePriceDetail_Frm::Statement(s.Range()));
            QCOMPARE(column(all, "Receipt_BillNo"), receipts);
            // The first two receipts each carry a count of 2, the third a count of 1.
            QCOMPARE(column(all, "ReceiptBillCount"), QStringList({"2", "2", "1"}));
            QCOMPARE(column(s, "Total_Price"), QStringList({"4747", "4747", "0"}));
            // Only the date part is compared, so a time of day in the value does not matter.
            QCOMPARE(column(s, "Payday").first().left(10), QStringLiteral("2024-03-15"));
            // The screen keeps only the columns its template reads; the
            // others are still named.
            QCOMPARE(column(s, "ReceiptBillCount"), QStringList(3, QString()));
            // These columns come back empty from the screen while the statement fills them, which
            // shows the screen drops columns its template does not read.
            QCOMPARE(column(s, "Link_man"), QStringList(3, QString()));
            QVERIFY(column(all, "Link_man").first() != QString());
        }
        // Only one row saves shots, so each run writes a single set of income images.
        if (engine == "sqlite" && QTest::currentDataTag() == QLatin1String("sqlite/march"))
            saveScreen(s, "income");
    }

    void expense_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QStringList>("amounts");
        for (const QString& e : TestBook::engines()) {
            auto row = [&](const char* name) { return std::ref(QTest::newRow(qPrintable(e + '/' + name)) << e); };
            // By day: 03-02 300, 03-05 4500, 03-10 120, 03-11 30, 03-12 80,
            // 03-13 60, 03-20 100, 03-31 23:30 2000; 04-01 150 is after
            // March; the payout of subject "9" has no name and never counts.
            row("march, all") << "2024-03-01" << "2024-03-31" << "全部" << "全部"
                              << QStringList{"300", "4500", "120", "30", "80", "60", "100", "2000"};
            row("open, all") << "" << "" << "全部" << "全部"
                             << QStringList{"300", "4500", "120", "30", "80", "60", "100", "2000", "150"};
            row("sundries") << "2024-03-01" << "2024-03-31" << "日杂费" << "全部"
                            << QStringList{"120", "30", "80", "60"};
            row("wages, ok") << "" << "" << "工资" << "ok" << QStringList{"100"};
            // Remarks include both "50%" and "500元", yet only the 80 is found, so the percent sign
            // is matched as itself and not as a wildcard.
            row("remark 50%") << "" << "" << "全部" << "50%" << QStringList{"80"};
            // A remark with a quote runs without any prompt and finds two payouts.
            row("remark o'k") << "" << "" << "全部" << "o'k" << QStringList{"120", "30"};
            // An underscore finds nothing, so it does not stand for any single character.
            row("remark _") << "" << "" << "全部" << "_" << QStringList{};
            // An empty remark selects the payouts without a remark, 2000 and 150, instead of
            // meaning all.
            row("no remark, open") << "" << "" << "全部" << "" << QStringList{"2000", "150"};
            row("no remark, march") << "2024-03-01" << "2024-03-31" << "全部" << "" << QStringList{"2000"};
            row("remittance to 03-31") << "" << "2024-03-31" << "汇款" << "全部" << QStringList{"2000"};
            row("from 04-01") << "2024-04-01" << "" << "全部" << "全部" << QStringList{"150"};
        }
    }

    void expense()
    {
        QFETCH(QString, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, remark);
        QFETCH(QStringList, amounts);
        PrintFixture::book(engine);
        ScriptedPrompter prompter;
        TReport_Pelmora_payout_Frm s;
        // Before any choice both boxes show the all entry, while the remark list itself is still
        // empty, so its text is only the edit text.
        QCOMPARE(s.cxComboBox_payout_type->currentText(), QStringLiteral("全部"));
        QCOMPARE(s.cxComboBox_Remark->currentText(), QStringLiteral("全部"));
        QCOMPARE(s.cxComboBox_Remark->count(), 0);
        // The subject is picked from the list and the remark is typed into the editable box, as a
        // user would do.
        s.cxComboBox_payout_type->setCurrentText(subject);
        s.cxComboBox_Remark->setEditText(remark);
        run(s, from, to);
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(column(s, "totalprice"), amounts);
        // No row has an empty subject name, so the nameless payout of subject "9" is never listed.
        QVERIFY(!column(s, "statusname").contains(QString()));
        // The expected total is rebuilt from the row amounts, so each data row carries only its
        // amounts.
        Money total;
        for (const QString& a : amounts)
            total += Money::fromString(a);
        QCOMPARE(sum(s, "totalprice"), total);
        const QString text = pageText(s);
        QVERIFY(text.contains(QStringLiteral("合计（共 %1 笔支出）").arg(amounts.size())));
        QVERIFY(text.contains(QStringLiteral("支出合计大写：人民币") + ChineseMoneyText(total)));
        // The chosen subject appears in the page heading, for example the all entry when nothing
        // was filtered.
        QVERIFY(text.contains(QStringLiteral("支出类型：") + subject));
        if (QTest::currentDataTag() == QLatin1String("sqlite/march, all"))
            saveScreen(s, "expense");
    }

    // Closing the subject's drop-down refills the remark list with "全部"
    // and the subject's remarks, and sets the remark back to "全部".
    void remarkList_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    void remarkList()
    {
        QFETCH(QString, engine);
        PrintFixture::book(engine);
        ScriptedPrompter prompter;
        TReport_Pelmora_payout_Frm s;
        auto items = [&] {
            QStringList out;
            for (int i = 0; i < s.cxComboBox_Remark->count(); ++i)
                out << s.cxComboBox_Remark->itemText(i);
            return out;
        };
        // A typed remark that the refill must replace with the all entry.
        s.cxComboBox_Remark->setEditText("50%");
        s.cxComboBox_payout_type->setCurrentText(QStringLiteral("日杂费"));
        // Showing and then hiding the popup stands for opening and closing the drop-down, which is
        // what refills the remark list.
        s.cxComboBox_payout_type->showPopup();
        s.cxComboBox_payout_type->hidePopup();
        QCOMPARE(s.cxComboBox_Remark->currentText(), QStringLiteral("全部"));
        QStringList got = items();
        QCOMPARE(got.takeFirst(), QStringLiteral("全部"));
        // Compared as sets, since only the all entry's first place is fixed and the order of the
        // four remarks is not checked.
        QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>({"o'k", "O'K箱", "50%", "500元"}));

        s.cxComboBox_payout_type->setCurrentText(QStringLiteral("工资"));
        s.cxComboBox_payout_type->hidePopup();  // no drop-down shown: nothing happens
        // Still five: the all entry and the four sundries remarks from the earlier refill.
        QCOMPARE(items().size(), 5);
        s.cxComboBox_payout_type->showPopup();
        s.cxComboBox_payout_type->hidePopup();
        // Here the order is checked: the all entry, then the wages remarks.
        QCOMPARE(items(), QStringList({"全部", "ok", "三月工资"}));

        // All subjects: a payout without remark gives one empty entry.
        s.cxComboBox_payout_type->setCurrentText(QStringLiteral("全部"));
        s.cxComboBox_payout_type->showPopup();
        s.cxComboBox_payout_type->hidePopup();
        got = items();
        QCOMPARE(got.count(QString()), 1);
        // Counting 10 with one empty entry shows that remarks shared by several payouts are listed
        // once.
        QCOMPARE(got.size(), 10);  // 全部, empty and eight remarks
        QCOMPARE(prompter.texts(), QStringList());
    }

    void profit_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("subjects");
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("payout");
        for (const QString& e : TestBook::engines()) {
            auto row = [&](const char* name) { return std::ref(QTest::newRow(qPrintable(e + '/' + name)) << e); };
            // Eleven March rows: eight payouts and three receipts, in time order.
            row("march") << "2024-03-01" << "2024-03-31"
                         << QStringList{"运输费", "工资", "日杂费", "日杂费", "日杂费", "日杂费", "收款收据", "工资",
                                        "收款收据", "收款收据", "汇款"}
                         << "4500" << "7190";
            row("open") << "" << ""
                        << QStringList{"运输费", "工资", "日杂费", "日杂费", "日杂费", "日杂费", "收款收据", "工资",
                                       "收款收据", "收款收据", "汇款", "运输费", "收款收据"}
                        << "5000" << "7340";
            // At the same moment, payouts come before receipts.
            row("april") << "2024-04-01" << "2024-04-30" << QStringList{"运输费", "收款收据"} << "500" << "150";
        }
    }

    void profit()
    {
        QFETCH(QString, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, subjects);
        QFETCH(QString, income);
        QFETCH(QString, payout);
        // Each row runs on a fresh screen over the chosen engine's book.
        PrintFixture::book(engine);
        ScriptedPrompter prompter;
        TReport_Pelmora_gain_frm s;
        run(s, from, to);
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(column(s, "subject_name"), subjects);
        QCOMPARE(sum(s, "Income_price"), Money::fromString(income));
        QCOMPARE(sum(s, "PayoutPrice"), Money::fromString(payout));
        // A receipt row's remark carries the customer's text.
        QVERIFY(column(s, "remark").contains(QStringLiteral("金福酒楼(陈志明)")));
        // 800 is the void quotation's receipt, which never enters the profit.
        QVERIFY(!column(s, "Income_price").contains("800"));  // the void quotation's receipt
        // Worked number for March: 4500 − 7190 = −2690, printed as "-2,690.00" and written out in
        // words.
        const Money gain = Money::fromString(income) - Money::fromString(payout);
        const QString text = pageText(s);
        QVERIFY(text.contains(QStringLiteral("利润大写：人民币") + ChineseMoneyText(gain)));
        if (QTest::currentDataTag() == QLatin1String("sqlite/march")) {
            QVERIFY(text.contains(QStringLiteral("-2,690.00")));
            saveScreen(s, "profit");
        }
    }

    // Rows at the same moment come by income, then by payout (a receipt of
    // 0 before the payouts), as the payouts and receipts are merged.
    void profitOrder_data()
    {
        QTest::addColumn<QString>("engine");
        for (const QString& e : TestBook::engines())
            QTest::newRow(qPrintable(e)) << e;
    }
    void profitOrder()
    {
        QFETCH(QString, engine);
        // The rows below are added to the shared book, so they must be removed again before the
        // next test.
        const QSqlDatabase db = PrintFixture::book(engine).db();
        // The guard runs on every exit, including an early return from a failed check, and deletes
        // the added payouts by date and the added receipts by their ZZ prefix.
        const auto cleanup = qScopeGuard([&] {
            Database::exec(db, "DELETE FROM payout WHERE paytime >= ?", {PrintFixture::at("2030-01-01T00:00:00")});
            Database::exec(db, "DELETE FROM Receipt_Head WHERE BillNo LIKE 'ZZ%'");
        });
        using PrintFixture::payout;
        using PrintFixture::receipt;
        // Rows are inserted out of time order, so the order checked below comes from the report's
        // sorting and not from insertion.
        payout(db, "2030-01-01T10:00:00", "0", 300, "p300");
        receipt(db, "BJ2403150001", "ZZ1", 50, 1, "2030-01-01T10:00:00", true);
        payout(db, "2030-01-01T11:00:00", "2", 5, "p5");
        receipt(db, "BJ2403150001", "ZZ2", 20, 1, "2030-01-01T10:00:00", true);
        payout(db, "2030-01-01T10:00:00", "1", 100, "p100");
        receipt(db, "BJ2403150001", "ZZ3", 70, 1, "2030-01-01T09:00:00", true);
        receipt(db, "BJ2403200001", "ZZ4", 0, 1, "2030-01-01T10:00:00", true);
        // Neither the nameless payout nor the void quotation's ZZ5 appear among the seven rows
        // below.
        payout(db, "2030-01-01T10:00:00", "9", 1, "nameless");
        receipt(db, "BJ2403160001", "ZZ5", 10, 1, "2030-01-01T10:00:00", true);  // void quotation
        ScriptedPrompter prompter;
        TReport_Pelmora_gain_frm s;
        // A single-day range holding only the rows added above.
        run(s, "2030-01-01", "2030-01-01");
        QCOMPARE(prompter.texts(), QStringList());
        QStringList got;
        const int when = rows(s).fieldIndex("billdate");
        for (int r = 0; r < rows(s).rowCount(); ++r)
            got << rows(s).raw(r, when).toDateTime().toString("hh:mm") + ' ' + column(s, "Income_price")[r] + ' '
                       + column(s, "PayoutPrice")[r];
        // At 10:00 the receipt of 0 comes first, with payout 0, then payouts 100 and 300, then
        // receipts 20 and 50: ascending by income, then by payout.
        QCOMPARE(got, QStringList({"09:00 70 0", "10:00 0 0", "10:00 0 100", "10:00 0 300", "10:00 20 0",
                                   "10:00 50 0", "11:00 0 5"}));
    }

    // A range cut into date pieces: one day first, each next piece twice the
    // days; the outer pieces keep the range's ends, open or not.
    void datePieces_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("pieces");
        // Open range over data from 03-02 to 04-01: pieces of 1, 2, 4 and 8 days, then the rest;
        // the first keeps the open start and the last the open end.
        QTest::newRow("open") << "" << "" << "2024-03-02" << "2024-04-01"
                              << QStringList{"-/2024-03-02", "2024-03-03/2024-03-04", "2024-03-05/2024-03-08",
                                             "2024-03-09/2024-03-16", "2024-03-17/-"};
        // Traced: 01-01 (1 day), 01-02..01-03 (2), 01-04..01-07 (4), 01-08..01-15 (8),
        // 01-16..01-31 (16), 02-01..03-04 (32, as February has 28 days), and the rest up to the
        // range's end.
        QTest::newRow("closed, within the data")
            << "2031-01-01" << "2031-03-31" << "2024-03-02" << "2031-04-01"
            << QStringList{"2031-01-01/2031-01-01", "2031-01-02/2031-01-03", "2031-01-04/2031-01-07",
                           "2031-01-08/2031-01-15", "2031-01-16/2031-01-31", "2031-02-01/2031-03-04",
                           "2031-03-05/2031-03-31"};
        // Cuts start at the data's first day and end at its last.
        QTest::newRow("wider than the data") << "2024-01-01" << "2024-12-31" << "2024-03-02" << "2024-03-05"
                                             << QStringList{"2024-01-01/2024-03-02", "2024-03-03/2024-03-04",
                                                            "2024-03-05/2024-12-31"};
        // The two-day piece ends exactly on the range's last day, so no empty piece follows it.
        QTest::newRow("a cut on the last day") << "" << "2024-03-03" << "2024-03-01" << "2024-03-09"
                                               << QStringList{"-/2024-03-01", "2024-03-02/2024-03-03"};
        QTest::newRow("one day") << "2024-03-05" << "2024-03-05" << "2024-03-01" << "2024-03-31"
                                 << QStringList{"2024-03-05/2024-03-05"};
        // Without data days the range is not cut at all and stays one piece.
        QTest::newRow("no rows") << "" << "2024-03-31" << "" << "" << QStringList{"-/2024-03-31"};
        // A range starting after the last data day is one piece, and its open end stays open.
        QTest::newRow("after the data") << "2040-01-01" << "" << "2024-03-01" << "2031-04-01"
                                        << QStringList{"2040-01-01/-"};
    }
    void datePieces()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, pieces);
        // Empty text parses to an invalid QDate, which stands for an open end of the range.
        const auto day = [](const QString& d) { return QDate::fromString(d, Qt::ISODate); };
        // An open end is shown as "-", so pieces compare as plain text.
        const auto text = [](const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("-"); };
        QStringList got;
        // The 1 and 2 give the one-day first piece and the doubling these rows expect.
        for (const DateRange& r :
             TStatisticsScreen::DatePieces(DateRange(day(from), day(to)), day(first), day(last), 1, 2))
            got << text(r.from()) + '/' + text(r.to());
        QCOMPARE(got, pieces);
    }

    // The profit statistics read in date pieces of a day, two, four...: the
    // same rows in the same order, and the same pages, as the one statement,
    // with rows at the first and last moments, at a cut (a payout and a
    // receipt at the same moment), and pieces without rows.
    void profitInPieces_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("payout");
        for (const QString& e : TestBook::engines()) {
            auto row = [&](const char* name) { return std::ref(QTest::newRow(qPrintable(e + '/' + name)) << e); };
            // Closed: 44 rows; income 12 + 15 = 27; payouts 11 + 13 + 14 + 16 + (1 + … + 38 = 741)
            // = 795.
            row("closed") << "2031-01-01" << "2031-03-31" << 44 << "27" << "795";
            // Open start: the book's 13 rows plus six added rows up to 01-05; 5000 + 27 income,
            // 7340 + 18 + 11 + 13 + 14 = 7396 payout.
            row("open start") << "" << "2031-01-05" << 19 << "5027" << "7396";
            // Open end: p14, ZZ2, the 38 daily payouts, p16 and ZZ3; income 15 + 17 = 32, payout
            // 14 + 741 + 16 = 771.
            row("open end") << "2031-01-04" << "" << 42 << "32" << "771";
            // Open: 13 + 1 + 44 + 1 = 59 rows, income 5044, payout 7340 + 18 + 795 = 8153.
            row("open") << "" << "" << 59 << "5044" << "8153";
        }
    }
    void profitInPieces()
    {
        QFETCH(QString, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, count);
        QFETCH(QString, income);
        QFETCH(QString, payout);
        const QSqlDatabase db = PrintFixture::book(engine).db();
        const auto cleanup = qScopeGuard([&] {
            Database::exec(db, "DELETE FROM payout WHERE paytime >= ?", {PrintFixture::at("2030-01-01T00:00:00")});
            Database::exec(db, "DELETE FROM Receipt_Head WHERE BillNo LIKE 'ZZ%'");
        });
        using PrintFixture::receipt;
        // One second before the closed range starts, so it counts only when the start is open.
        PrintFixture::payout(db, "2030-12-31T23:59:59", "0", 18, "p18");
        PrintFixture::payout(db, "2031-01-01T00:00:00", "0", 11, "p11");
        receipt(db, "BJ2403150001", "ZZ1", 12, 1, "2031-01-01T00:00:00", true);
        // p13 is the last moment of the 01-02..01-03 piece and p14 with ZZ2 the first moment of
        // the next, so a payout and a receipt sit right at a cut.
        PrintFixture::payout(db, "2031-01-03T23:59:59", "1", 13, "p13");
        PrintFixture::payout(db, "2031-01-04T00:00:00", "2", 14, "p14");
        receipt(db, "BJ2403150001", "ZZ2", 15, 1, "2031-01-04T00:00:00", true);
        // Nothing from 01-16 to 01-31; 02-01 to 03-10 a payout a day of 1 to 38.
        for (int i = 1; i <= 38; ++i)
            PrintFixture::payout(db, QDate(2031, 1, 31).addDays(i).toString("yyyy-MM-ddT12:00:00").toLatin1(), "0", i,
                                 "d" + QString::number(i));
        // The last moment of the closed range, and ZZ3 the first moment after it, counted only
        // with an open end.
        PrintFixture::payout(db, "2031-03-31T23:59:59", "3", 16, "p16");
        receipt(db, "BJ2403150001", "ZZ3", 17, 1, "2031-04-01T00:00:00", true);

        ScriptedPrompter prompter;
        // Marks the wait box's text, to see what a later piece shows in it.
        ShowRunInfo("-");
        HideRunInfo();
        TReport_Pelmora_gain_frm s;
        // A one-day first piece doubling each time, as in datePieces, so the closed row is cut
        // like its "closed, within the data" row over this same data.
        s.firstPieceDays = 1;
        s.pieceGrowth = 2;
        s.piecesOnSqlite = true;
        run(s, from, to);
        // All pages are laid out before counting, since the later pieces are read while the first
        // page is already shown.
        QVERIFY(s.Report_Previwe_Frame1->completeLayout());
        // The pieces are read beside the page shown: nothing waits under the
        // wait box while the server sorts a later piece.
        QCOMPARE(zqDialog_RuntimeInfo_Frm->message(), QString("-"));
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(rows(s).rowCount(), count);
        QCOMPARE(sum(s, "Income_price"), Money::fromString(income));
        QCOMPARE(sum(s, "PayoutPrice"), Money::fromString(payout));
        // Only the closed row starts exactly at these five rows, which cross the cut between
        // pieces.
        if (from == "2031-01-01") {
            QStringList firstRows;
            const int when = rows(s).fieldIndex("billdate");
            for (int r = 0; r < 5; ++r)
                firstRows << rows(s).raw(r, when).toDateTime().toString("MM-dd hh:mm") + ' '
                                 + column(s, "Income_price")[r] + ' ' + column(s, "PayoutPrice")[r];
            QCOMPARE(firstRows, QStringList({"01-01 00:00 0 11", "01-01 00:00 12 0", "01-03 23:59 0 13",
                                             "01-04 00:00 0 14", "01-04 00:00 15 0"}));
        }

        // The range is parsed as the screen parses its boxes, so empty text gives the same open
        // ends.
        const DateRange range(OptionalDateEdit::parse(from), OptionalDateEdit::parse(to));
        const ReportStatement whole = TReport_Pelmora_gain_frm::Statement(range);
        // The one statement over the whole range is the reference the pieced result must match.
        const ReportDataSet expected = statementRows(whole);
        // Raw values are compared field by field, so both the order of the rows and their values
        // must agree.
        for (const QString& field : {"billdate", "subject_name", "Income_price", "PayoutPrice", "remark"}) {
            QStringList got;
            const int c = rows(s).fieldIndex(field);
            for (int r = 0; r < rows(s).rowCount(); ++r)
                got << rows(s).raw(r, c).toString();
            QStringList want;
            const int e = expected.fieldIndex(field);
            for (int r = 0; r < expected.rowCount(); ++r)
                want << expected.raw(r, e).toString();
            QCOMPARE(got, want);
        }
        // A separate preview loads the one statement with the same template, column policy and
        // period text, so its pages are what the screen should have printed.
        TReport_Previwe_Frame once;
        once.keepsReadColumnsOnly = true;
        QVERIFY(once.LoadReport(whole.sql, whole.values, TReport_Pelmora_gain_frm::kTemplate,
                                {{QStringLiteral("Period"), TStatisticsScreen::PeriodText(range)}}));
        QVERIFY(once.completeLayout());
        const QList<PreparedPage> want = ReportTestData::pages(once.RMPreview1->report());
        const QList<PreparedPage> got = ReportTestData::pages(s.Report_Previwe_Frame1->RMPreview1->report());
        // Page counts are compared first, so the loop below never indexes past either list.
        QCOMPARE(got.size(), want.size());
        for (int p = 0; p < want.size(); ++p)
            QCOMPARE(ReportTestData::texts(got[p]), ReportTestData::texts(want[p]));
    }

    // Each press runs the statement again and replaces the report; a
    // database error is shown and the preview keeps what it showed.
    void rerunAndError()
    {
        TestBook& book = PrintFixture::book("sqlite");
        ScriptedPrompter prompter;
        TReport_Pelmora_gain_frm s;
        run(s, "2024-03-01", "2024-03-31");
        // Eleven rows in March, matching the profit test's March subjects.
        QCOMPARE(rows(s).rowCount(), 11);
        // A second run with an open end replaces the first run's rows with April's two.
        run(s, "2024-04-01", "");
        QCOMPARE(rows(s).rowCount(), 2);
        // Renaming the table makes the next run's statement fail on the database.
        Database::exec(book.db(), "ALTER TABLE payout RENAME TO payout_x");
        run(s, "", "");
        // Renamed back at once, before any check, so a failing check cannot leave the book broken
        // for later tests.
        Database::exec(book.db(), "ALTER TABLE payout_x RENAME TO payout");
        // Exactly one prompt, with the critical icon, reports the database error.
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].icon, QMessageBox::Critical);
        // The April rows from the run before stay in the preview.
        QCOMPARE(rows(s).rowCount(), 2);
        QVERIFY(s.Report_Previwe_Frame1->isShowingReport());
    }

    // The date boxes: empty, typed in several forms, text that is not a date.
    void dateBox()
    {
        OptionalDateEdit e;
        // A new box holds no date: an invalid QDate.
        QCOMPARE(e.date(), QDate());
        for (const QString& typed : {"2024-03-05", "2024-3-5", "2024/3/5", "2024.03.05", "20240305", "2024年3月5日"})
            QCOMPARE(OptionalDateEdit::parse(typed), QDate(2024, 3, 5));
        // An impossible day gives no date instead of rolling over into March.
        QCOMPARE(OptionalDateEdit::parse("2024-02-30"), QDate());
        e.setText("2024-3-5");
        // Return rewrites a valid date in the ISO form.
        QTest::keyClick(&e, Qt::Key_Return);
        QCOMPARE(e.text(), QStringLiteral("2024-03-05"));
        e.setText("abc");
        // Text that is not a date is replaced by the last valid text on Return.
        QTest::keyClick(&e, Qt::Key_Return);
        QCOMPARE(e.text(), QStringLiteral("2024-03-05"));
        // Blank text means no date, and Return clears the box.
        e.setText("   ");
        QCOMPARE(e.date(), QDate());
        QTest::keyClick(&e, Qt::Key_Return);
        QCOMPARE(e.text(), QString());
        e.showCalendar();
        // With the box empty, the calendar opens on today's date.
        QCOMPARE(e.calendar()->selectedDate(), QDate::currentDate());
        // Picking a day in the calendar sets both the date and the ISO text; 2024-02-29 is a leap
        // day.
        emit e.calendar()->clicked(QDate(2024, 2, 29));
        QCOMPARE(e.date(), QDate(2024, 2, 29));
        QCOMPARE(e.text(), QStringLiteral("2024-02-29"));
    }

    // The main window opens the three screens by their class names; they
    // show an empty preview until the first run.
    void openedThroughTheScreenOpener()
    {
        PrintFixture::book("sqlite");
        for (const QString name : {"TReport_Pelmora_IncomePriceDetail_Frm", "TReport_Pelmora_payout_Frm",
                                   "TReport_Pelmora_gain_frm"}) {
            QString seen;
            bool showing = true;
            // The zero timer fires once open() is running the screen modally; the lambda records
            // the modal screen's class name and preview state, then rejects it so open() returns.
            QTimer::singleShot(0, [&] {
                auto* s = qobject_cast<TStatisticsScreen*>(QApplication::activeModalWidget());
                if (!s)
                    return;
                seen = QString::fromLatin1(s->metaObject()->className());
                showing = s->Report_Previwe_Frame1->isShowingReport();
                s->reject();
            });
            // opened reports whether the class name led to a screen.
            QVERIFY(ScreenOpener::instance().open(name).opened);
            // The class name seen on the modal screen must be the one asked for.
            QCOMPARE(seen, name);
            QVERIFY(!showing);
        }
    }

    // The panel: the controls in their order, the splitter beside the frame.
    void layout()
    {
        TReport_Pelmora_payout_Frm s;
        // The object name is the class name without its leading T.
        QCOMPARE(s.objectName(), QStringLiteral("Report_Pelmora_payout_Frm"));
        QCOMPARE(s.windowTitle(), QStringLiteral("支出统计"));
        // The global pointer refers to the screen just built.
        QCOMPARE(Report_Pelmora_payout_Frm, &s);
        QCOMPARE(s.Splitter1->widget(0), s.Panel1);
        QCOMPARE(s.Splitter1->widget(1), s.Report_Previwe_Frame1);
        QCOMPARE(s.cxButton1->text(), QStringLiteral("开始统计"));
        QStringList subjects;
        for (int i = 0; i < s.cxComboBox_payout_type->count(); ++i)
            subjects << s.cxComboBox_payout_type->itemText(i);
        // The subject list is the all entry followed by the four named subjects, in this order.
        QCOMPARE(subjects, QStringList({"全部", "运输费", "工资", "日杂费", "汇款"}));
        // Editable, so a remark not in the list can still be typed.
        QVERIFY(s.cxComboBox_Remark->isEditable());
        TReport_Pelmora_IncomePriceDetail_Frm income;
        QCOMPARE(income.objectName(), QStringLiteral("Report_Pelmora_IncomePriceDetail_Frm"));
        TReport_Pelmora_gain_frm gain;
        QCOMPARE(gain.objectName(), QStringLiteral("Report_Pelmora_gain_frm"));
        QCOMPARE(gain.windowTitle(), QStringLiteral("利润统计"));
    }
};

// Creates the application object the screens and shots need and runs every slot of the class.
QTEST_MAIN(tst_Statistics)
#include "tst_statistics.moc"
