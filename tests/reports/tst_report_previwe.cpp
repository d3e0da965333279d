/*
 * Tests the report preview frame: its toolbar and zoom group, the naming rule for saved prepared
 * reports, loading a statement and template into pages, and keeping the shown report when a load
 * fails. It also covers the file, export and print commands, and the progressive mode in which
 * rows are read and pages laid out between events. Each test builds a TestBook, fills a 40-line
 * goods table with prepareBook and loads it through loadLines with the lines.json template. A
 * ScriptedPrompter stands in for every dialog, answering queued file or print choices and
 * recording each message. Progressive tests first load the same statement all at once as a
 * reference, then compare the progressive pages with it.
 */
#include "Database.h"
#include "Report_Previwe.h"
#include "ReportTestData.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace ReportTestData;

namespace {

// The one bound parameter is the category left out ("无" in loadLines); rows come in id order so
// the pages are reproducible.
const QString kLinesSql =
    QStringLiteral("SELECT category, goods_name, amount, price FROM t_lines WHERE category <> ? ORDER BY id");

// A book with 40 goods lines (prices as NUMERIC) and the line template in its
// Report folder.
void prepareBook(TestBook& book)
{
    // price is NUMERIC(12,2) on both engines so sums stay exact, such as the 3,960.00 total on the
    // last page.
    Database::exec(book.db(), "CREATE TABLE t_lines (id INTEGER PRIMARY KEY, category VARCHAR(20), "
                              "goods_name VARCHAR(200), amount INTEGER, price NUMERIC(12,2))");
    const ReportDataSet lines = goodsLines();
    // All inserts run in one transaction, committed together.
    Database::Transaction tx(book.db());
    // ids are 1-based row positions, which the piece and overflow statements rely on (id 30, id <
    // 28 and so on).
    for (int r = 0; r < lines.rowCount(); ++r)
        Database::exec(book.db(), "INSERT INTO t_lines VALUES (?, ?, ?, ?, ?)",
                       {r + 1, lines.raw(r, 0), lines.raw(r, 1), lines.raw(r, 2),
                        QString::number(lines.raw(r, 3).toDouble(), 'f', 2)});
    tx.commit();
    // The template's title begins with the firm's name, so the first text of page 1 is that name
    // followed by the title.
    Database::exec(book.db(), "UPDATE Sys_Corp SET Corp_name = ?", {QStringLiteral("凯沃拉贸易")});
    QDir().mkpath(book.folder() + "Report");
    QVERIFY(QFile::copy(KELVORA_TEST_DATA "/reports/lines.json", book.folder() + "Report/lines.json"));
}

bool loadLines(TReport_Previwe_Frame& f, const QString& templ = QStringLiteral("lines.json"),
               const QString& sql = kLinesSql)
{
    // One SQL parameter and one report parameter, Customer; with the frame's defaults the 40 lines
    // lay out as three finished pages before this returns.
    return f.LoadReport(sql, {QStringLiteral("无")}, templ, {{"Customer", QStringLiteral("王五")}});
}

// Rows for each engine, the statement read on the book connection and beside.
void addEngineAndReadingRows()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("beside");
    // Two rows per engine: rows read on the book connection, and read beside it (readsBeside).
    for (const QString& e : TestBook::engines())
        for (const bool beside : {false, true})
            QTest::newRow(qPrintable(e + (beside ? "/beside" : "/book"))) << e << beside;
}

QStringList toolbarLayout(QToolBar* bar)
{
    QStringList out;
    // Separators appear as "|", other actions as objectName=toolTip, and "?" for an action without
    // a widget, so one list comparison checks order, grouping and tooltips.
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) {
            out << "|";
            continue;
        }
        QWidget* w = bar->widgetForAction(a);
        out << (w ? w->objectName() + "=" + w->toolTip() : QStringLiteral("?"));
    }
    return out;
}

int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Counts page objects in the raw PDF: "/Type /Page" followed by anything but "s", which leaves
    // out the "/Pages" tree nodes. Returns -1 when the file cannot be opened.
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

} // namespace

class tst_Report_Previwe : public QObject {
    Q_OBJECT

private slots:
    void toolbarAndZoomGroup()
    {
        TReport_Previwe_Frame f;
        f.resize(900, 700);
        f.show();
        QCOMPARE(toolbarLayout(f.ToolBar1),
                 QStringList({"ToolButton1=100%", "ToolButton2=显示整页", "ToolButton3=适应窗口大小", "|",
                              "ToolButton5=最前一页", "ToolButton6=前一页", "ToolButton7=后一页", "ToolButton8=最末一页",
                              "|", "ToolButton10=打开报表文件", "ToolButton11=保存报表", "ToolButton12=打印", "|",
                              "ToolButton16=输出为Excel文档", "ToolButton14=输出为HTML文档", "ToolButton17=输出为图片"}));
        QCOMPARE(f.ToolButton1->size(), QSize(25, 23));

        PreparedReport r;
        r.addPage(PreparedPage{});
        // Showing a report selects the 100% zoom.
        f.ShowPrepared(r);
        auto checked = [&] {
            return QList<bool>{f.ToolButton1->isChecked(), f.ToolButton2->isChecked(), f.ToolButton3->isChecked()};
        };
        QCOMPARE(checked(), QList<bool>({true, false, false}));
        QCOMPARE(qRound(f.RMPreview1->effectiveZoom()), 100);

        QTest::mouseClick(f.ToolButton2, Qt::LeftButton);
        QCOMPARE(checked(), QList<bool>({false, true, false}));
        // The whole page fits: nothing to scroll.
        QCOMPARE(f.RMPreview1->verticalScrollBar()->maximum(), 0);
        QCOMPARE(f.RMPreview1->horizontalScrollBar()->maximum(), 0);

        QTest::mouseClick(f.ToolButton3, Qt::LeftButton);
        QCOMPARE(checked(), QList<bool>({false, false, true}));
        QCOMPARE(f.RMPreview1->horizontalScrollBar()->maximum(), 0);
        QVERIFY(f.RMPreview1->verticalScrollBar()->maximum() > 0);  // an A4 page is taller than it is wide

        QTest::mouseClick(f.ToolButton1, Qt::LeftButton);
        QCOMPARE(checked(), QList<bool>({true, false, false}));
        // A checked zoom button stays down when pressed again.
        QTest::mouseClick(f.ToolButton1, Qt::LeftButton);
        QCOMPARE(checked(), QList<bool>({true, false, false}));
    }

    void savedNameRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        // Only the file's last suffix is replaced by .rmp; a name without one gets .rmp appended;
        // a dot in a folder name is not a suffix; a name already ending in .rmp stays as it is.
        QTest::newRow("other extension") << "/tmp/a/报表.HTM" << "/tmp/a/报表.rmp";
        QTest::newRow("no extension") << "/tmp/a/报表" << "/tmp/a/报表.rmp";
        QTest::newRow("last extension only") << "/tmp/a/b.2024.xlsx" << "/tmp/a/b.2024.rmp";
        QTest::newRow("dot in the folder") << "/tmp/a.b/c" << "/tmp/a.b/c.rmp";
        QTest::newRow("already rmp") << "/tmp/c.rmp" << "/tmp/c.rmp";
    }
    void savedNameRule()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(TReport_Previwe_Frame::PreparedFileName(chosen), saved);
    }

    void loadReportShowsAndPages_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void loadReportShowsAndPages()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        prepareBook(book);
        ScriptedPrompter prompter;
        TReport_Previwe_Frame f;
        f.resize(1000, 700);
        f.show();
        QVERIFY(loadLines(f));
        QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.texts().join("\n")));
        // The 40 lines fill three pages with this template.
        QCOMPARE(f.RMPreview1->pageCount(), 3);
        // The firm's name from Sys_Corp; NUMERIC prices sum exactly on both back ends.
        QCOMPARE(texts(f.RMPreview1->report().page(0)).value(0), QStringLiteral("凯沃拉贸易 明细表"));
        QVERIFY(texts(f.RMPreview1->report().page(2)).contains(QStringLiteral("3,960.00")));
        QCOMPARE(f.RMPreview1->pageIndex(), 0);
        QTest::mouseClick(f.ToolButton8, Qt::LeftButton);
        QCOMPARE(f.RMPreview1->pageIndex(), 2);
        // Next on the last page stays at index 2, and previous on the first stays at 0: navigation
        // clamps at both ends.
        QTest::mouseClick(f.ToolButton7, Qt::LeftButton);
        QCOMPARE(f.RMPreview1->pageIndex(), 2);
        QTest::mouseClick(f.ToolButton6, Qt::LeftButton);
        QCOMPARE(f.RMPreview1->pageIndex(), 1);
        QTest::mouseClick(f.ToolButton5, Qt::LeftButton);
        QCOMPARE(f.RMPreview1->pageIndex(), 0);
        QTest::mouseClick(f.ToolButton6, Qt::LeftButton);
        QCOMPARE(f.RMPreview1->pageIndex(), 0);

        // The screenshot is taken once, for sqlite, in fit-width zoom and scrolled down.
        if (engine == "sqlite") {
            QTest::mouseClick(f.ToolButton3, Qt::LeftButton);
            f.RMPreview1->verticalScrollBar()->setValue(200);
            QVERIFY(f.grab().save(QDir::tempPath() + "/kelvora-report-preview.png"));
        }
    }

    // A failure is shown and the preview keeps the report it showed.
    void loadReportFailuresKeepWhatIsShown_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");  // a part of the message; "@" stands for the Report folder
        QTest::newRow("database error") << "lines.json" << "SELECT * FROM no_such_table WHERE 1 <> ?"
                                        << "no_such_table";
        QTest::newRow("missing template") << "nope.json" << kLinesSql << "找不到报表模板文件“@nope.json”。";
        QTest::newRow("broken template") << "broken.json" << kLinesSql << "报表模板“@broken.json”有误：";
        // The template refers to Price, which this statement does not select, so the check of
        // template fields against result columns fails.
        QTest::newRow("field not delivered")
            << "lines.json" << "SELECT category, goods_name, amount FROM t_lines WHERE category <> ?"
            << "报表模板“@lines.json”中的字段 [Price] 在查询结果中不存在。";
        // Rows read before the failure are not shown as the whole report.
        QTest::newRow("fails on a later row")
            << "lines.json"
            << "SELECT category, goods_name, amount, price + CASE WHEN id = 30 THEN abs(-9223372036854775807 - 1) "
               "ELSE 0 END AS price FROM t_lines WHERE category <> ? ORDER BY id"
            << "overflow";
    }
    void loadReportFailuresKeepWhatIsShown()
    {
        QFETCH(QString, templ);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        TestBook book;
        prepareBook(book);
        // broken.json stops in the middle of an object, so it cannot be parsed as a template.
        QFile broken(book.folder() + "Report/broken.json");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"format\":\"kelvora-report\",\"version\":1,\"bands\":{\"detail\":{\"height\":");
        broken.close();
        // "@" in the expected message becomes the book's Report folder path.
        message.replace("@", book.folder() + "Report/");

        ScriptedPrompter prompter;
        TReport_Previwe_Frame f;
        // Before any report the preview stays empty (no empty report is shown).
        QVERIFY(!loadLines(f, templ, sql));
        QVERIFY(!f.isShowingReport());
        QCOMPARE(prompter.shown.size(), 1);
        // Each failure raises exactly one critical message.
        QCOMPARE(prompter.shown[0].icon, QMessageBox::Critical);
        QVERIFY2(prompter.lastText().contains(message), qPrintable(prompter.lastText()));

        QVERIFY(loadLines(f));
        // Moving to the last page first lets the check below show that the page index also
        // survives the failure.
        f.RMPreview1->lastPage();
        // In the overflow row, abs of the smallest 64-bit integer overflows only at id 30, so
        // earlier rows are read before the statement fails; the three earlier pages must stay
        // shown.
        QVERIFY(!loadLines(f, templ, sql));
        QCOMPARE(prompter.shown.size(), 2);
        QVERIFY(prompter.lastText().contains(message));
        QCOMPARE(f.RMPreview1->pageCount(), 3);
        QCOMPARE(f.RMPreview1->pageIndex(), 2);
    }

    void fileCommands()
    {
        TestBook book;
        prepareBook(book);
        QTemporaryDir out;
        ScriptedPrompter prompter;
        TReport_Previwe_Frame f;
        QStringList opened;
        // Replaces the step that opens an exported workbook, recording its path instead of
        // launching anything.
        f.openExportedWorkbook = [&](const QString& p) { opened << p; };

        // Nothing is offered before a report is shown.
        for (QToolButton* b : {f.ToolButton10, f.ToolButton11, f.ToolButton12, f.ToolButton16, f.ToolButton14,
                               f.ToolButton17})
            QTest::mouseClick(b, Qt::LeftButton);
        // Before a report is shown, each command returns without any dialog.
        QVERIFY(prompter.shown.isEmpty());

        QVERIFY(loadLines(f));
        // Exports: the filter of each, the default extension, Excel opened afterwards.
        prompter.answerFile(out.filePath("表"));
        QTest::mouseClick(f.ToolButton16, Qt::LeftButton);
        prompter.answerFile(out.filePath("表"));
        QTest::mouseClick(f.ToolButton14, Qt::LeftButton);
        // The image export writes one file per page, adding _1, _2, _3 before the extension of the
        // chosen .jpg name.
        prompter.answerFile(out.filePath("表.jpg"));
        QTest::mouseClick(f.ToolButton17, Qt::LeftButton);
        QCOMPARE(prompter.shown.size(), 3);
        QCOMPARE(prompter.shown[0].title, QStringLiteral("输出为Excel文档"));
        QCOMPARE(prompter.shown[0].filter, QStringLiteral("(*.xlsx)"));
        QCOMPARE(prompter.shown[1].filter, QStringLiteral("(*.HTM)"));
        QCOMPARE(prompter.shown[2].filter, QStringLiteral("(*.JPG)"));
        // The name given without an extension gets .xlsx and .HTM respectively.
        QVERIFY(QFile::exists(out.filePath("表.xlsx")));
        QCOMPARE(opened, QStringList{out.filePath("表.xlsx")});
        QVERIFY(QFile::exists(out.filePath("表.HTM")));
        for (int p = 1; p <= 3; ++p)
            QVERIFY(QFile::exists(out.filePath(QStringLiteral("表_%1.jpg").arg(p))));

        // Saving after an export offers the prepared-report filter and writes ".rmp".
        prompter.answerFile(out.filePath("存档.HTM"));
        QTest::mouseClick(f.ToolButton11, Qt::LeftButton);
        QCOMPARE(prompter.shown.last().kind, QStringLiteral("save"));
        QCOMPARE(prompter.shown.last().filter, QStringLiteral("Report 文件 (*.rmp)"));
        QVERIFY(QFile::exists(out.filePath("存档.rmp")));
        QVERIFY(!QFile::exists(out.filePath("存档.HTM")));

        // A cancelled chooser changes nothing.
        const int files = QDir(out.path()).entryList(QDir::Files).size();
        for (QToolButton* b : {f.ToolButton11, f.ToolButton16, f.ToolButton14, f.ToolButton17, f.ToolButton10})
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), files);
        QCOMPARE(f.RMPreview1->pageCount(), 3);

        // Opening: a foreign file is refused and the pages stay; a prepared report replaces them.
        prompter.answerFile(out.filePath("表.HTM"));
        QTest::mouseClick(f.ToolButton10, Qt::LeftButton);
        QCOMPARE(prompter.shown.last().kind, QStringLiteral("message"));
        QCOMPARE(prompter.lastText(),
                 QStringLiteral("文件“%1”不是本系统保存的报表文件，无法打开。").arg(out.filePath("表.HTM")));
        QCOMPARE(f.RMPreview1->pageCount(), 3);

        // A one-page prepared report replaces the three pages; reopening the earlier save brings
        // back three pages and the title.
        PreparedReport one;
        one.addPage(PreparedPage{});
        one.save(out.filePath("一页.rmp"));
        prompter.answerFile(out.filePath("一页.rmp"));
        QTest::mouseClick(f.ToolButton10, Qt::LeftButton);
        QCOMPARE(prompter.shown.last().filter, QStringLiteral("Report 文件 (*.rmp)"));
        QCOMPARE(f.RMPreview1->pageCount(), 1);
        prompter.answerFile(out.filePath("存档.rmp"));
        QTest::mouseClick(f.ToolButton10, Qt::LeftButton);
        QCOMPARE(f.RMPreview1->pageCount(), 3);
        QCOMPARE(texts(f.RMPreview1->report().page(0)).value(0), QStringLiteral("凯沃拉贸易 明细表"));
    }

    void printsThroughThePrintDialog()
    {
        TestBook book;
        prepareBook(book);
        QTemporaryDir out;
        ScriptedPrompter prompter;
        TReport_Previwe_Frame f;
        QVERIFY(loadLines(f));
        // No print answer is queued yet, so the print dialog is cancelled and nothing is written.
        QTest::mouseClick(f.ToolButton12, Qt::LeftButton);  // cancelled
        QCOMPARE(prompter.shown.last().kind, QStringLiteral("print"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 0);
        prompter.answerPrint(out.filePath("p.pdf"));
        QTest::mouseClick(f.ToolButton12, Qt::LeftButton);
        // With the print answered to a PDF path, the file holds one page per report page.
        QCOMPARE(pdfPages(out.filePath("p.pdf")), 3);
    }

    // A long layout shows its first page at once and lays out the rest
    // between events: here one row at a time.
    static void stepByRow(TReport_Previwe_Frame& f)
    {
        // With no time slice and steps of a row or two, the layout does a little per event, so a
        // test can watch it midway.
        f.layoutSliceMs = 0;
        // The layout catches up with the rows read at each part.
        f.layoutStepRows = 2;
        f.readStepRows = 1;
    }
    // One list of texts per page, for comparing whole reports page by page.
    static QList<QStringList> allTexts(const PreparedReport& r)
    {
        QList<QStringList> out;
        for (int p = 0; p < r.pageCount(); ++p)
            out << texts(r.page(p));
        return out;
    }

    // The rows are read one by one while the layout goes on: page 1 shows
    // while rows still come, and the pages end as from all rows at once.
    void progressiveLayoutEndsWithTheSamePages_data() { addEngineAndReadingRows(); }
    void progressiveLayoutEndsWithTheSamePages()
    {
        QFETCH(QString, engine);
        QFETCH(bool, beside);
        TestBook book(engine);
        prepareBook(book);
        ScriptedPrompter prompter;
        // whole keeps the frame's defaults, under which LoadReport returns with the layout
        // finished; its pages are the reference.
        TReport_Previwe_Frame whole;
        QVERIFY(loadLines(whole));
        QVERIFY(!whole.isLayingOut());
        const QList<QStringList> expected = allTexts(whole.RMPreview1->report());
        QCOMPARE(expected.size(), 3);

        TReport_Previwe_Frame f;
        f.resize(1000, 700);
        f.show();
        stepByRow(f);
        f.readsBeside = beside;
        QSignalSpy finished(&f, &TReport_Previwe_Frame::layoutFinished);
        // Returns once page 1 is laid out, with rows still being read.
        QVERIFY(loadLines(f));
        QVERIFY(f.isLayingOut());
        QVERIFY(f.isReadingRows());
        QCOMPARE(f.RMPreview1->pageCount(), 1);
        // Page 1 as it ends, but for its page count.
        QStringList live = texts(f.RMPreview1->report().page(0)), want = expected.first();
        live.removeLast();
        want.removeLast();
        QCOMPARE(live, want);
        // The whole report's commands wait for every page.
        for (QToolButton* b : {f.ToolButton8, f.ToolButton11, f.ToolButton12, f.ToolButton16, f.ToolButton14, f.ToolButton17})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // Next page stays usable while last page, save, print and exports wait for every page.
        QVERIFY(f.ToolButton7->isEnabled());
        QStringList first = texts(f.RMPreview1->report().page(0));
        QCOMPARE(first.value(0), QStringLiteral("凯沃拉贸易 明细表"));
        QVERIFY2(first.last().startsWith(QStringLiteral("第 1 页 / 共 ? 页")), qPrintable(first.last()));
        QVERIFY(f.findChild<QLabel*>("LayoutProgress")->isVisible());
        if (!qEnvironmentVariableIsEmpty("KELVORA_SHOTS"))
            f.grab().save(qEnvironmentVariable("KELVORA_SHOTS") + "/progressive_mid.png");
        // Pages browse as they come; the page shown stays when the layout ends.
        while (f.isLayingOut() && f.RMPreview1->pageCount() < 2)
            QCoreApplication::processEvents();
        // The loop stops as soon as a second page exists, and the layout must still be running
        // then, so the page switch below happens mid-layout.
        QVERIFY(f.isLayingOut());
        f.RMPreview1->setPageIndex(1);
        QCOMPARE(f.RMPreview1->pageIndex(), 1);
        // QTRY_VERIFY keeps processing events until the layout ends or the wait times out.
        QTRY_VERIFY(!f.isLayingOut());
        // layoutFinished fires exactly once.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!f.isLayingOut());
        QVERIFY(!f.findChild<QLabel*>("LayoutProgress")->isVisible());
        QVERIFY(!f.isReadingRows());
        for (QToolButton* b : {f.ToolButton8, f.ToolButton11, f.ToolButton12, f.ToolButton16, f.ToolButton14, f.ToolButton17})
            QVERIFY(b->isEnabled());
        // The page chosen mid-layout is kept when the layout ends.
        QCOMPARE(f.RMPreview1->pageIndex(), 1);
        QCOMPARE(f.RMPreview1->pageCount(), 3);
        QCOMPARE(allTexts(f.RMPreview1->report()), expected);
        // Page 1's footer now holds the final count.
        QVERIFY(texts(f.RMPreview1->report().page(0)).last().startsWith(QStringLiteral("第 1 页 / 共 3 页")));
        if (!qEnvironmentVariableIsEmpty("KELVORA_SHOTS"))
            f.grab().save(qEnvironmentVariable("KELVORA_SHOTS") + "/progressive_done.png");
        QVERIFY(prompter.shown.isEmpty());
    }

    // A statement read in pieces one after another (an empty one first and
    // one in the middle) while the layout goes on: the whole report's
    // commands wait for the last piece, and the pages end as the whole
    // statement's. A piece that fails fails the report.
    void piecesEndWithTheSamePages_data() { addEngineAndReadingRows(); }
    void piecesEndWithTheSamePages()
    {
        QFETCH(QString, engine);
        QFETCH(bool, beside);
        TestBook book(engine);
        prepareBook(book);
        ScriptedPrompter prompter;
        TReport_Previwe_Frame whole;
        QVERIFY(loadLines(whole));
        const QList<QStringList> expected = allTexts(whole.RMPreview1->report());
        QCOMPARE(expected.size(), 3);
        // Each piece runs the lines statement with an extra condition and the same bound category.
        const auto pieces = [](const QStringList& conditions) {
            QList<StatementPiece> out;
            for (const QString& c : conditions)
                out << StatementPiece{"SELECT category, goods_name, amount, price FROM t_lines WHERE category <> ? AND "
                                          + c + " ORDER BY id",
                                      {QStringLiteral("无")}};
            return out;
        };
        const QVariantMap params{{"Customer", QStringLiteral("王五")}};

        TReport_Previwe_Frame f;
        f.show();
        stepByRow(f);
        f.readsBeside = beside;
        // "id < 1" and "id >= 14 AND id < 14" match nothing; the others give ids 1–13, 14–27 and
        // 28–40, so in order they make up all 40 rows.
        QVERIFY(f.LoadReport(pieces({"id < 1", "id >= 1 AND id < 14", "id >= 14 AND id < 14", "id >= 14 AND id < 28",
                                     "id >= 28"}),
                             "lines.json", params));
        // Events run until 20 rows are in, inside the 14–27 piece, so reading is still going on
        // for the checks below.
        while (f.isLayingOut() && f.RMReport1.data().rowCount() < 20)
            QCoreApplication::processEvents();
        QVERIFY(f.isReadingRows());
        QVERIFY(!f.ToolButton8->isEnabled());
        QVERIFY(!f.ToolButton12->isEnabled());
        QTRY_VERIFY(!f.isLayingOut());
        QVERIFY(f.ToolButton8->isEnabled());
        QCOMPARE(f.RMReport1.data().rowCount(), 40);
        QCOMPARE(allTexts(f.RMPreview1->report()), expected);
        QVERIFY(prompter.shown.isEmpty());

        whole.readsBeside = beside;
        // The second piece names a column that does not exist: the load fails with one critical
        // message and whole keeps the pages it showed before.
        QVERIFY(!whole.LoadReport(pieces({"id < 14", "no_such_column > 0", "id >= 14"}), "lines.json", params));
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].icon, QMessageBox::Critical);
        QVERIFY2(prompter.lastText().contains("no_such_column"), qPrintable(prompter.lastText()));
        QCOMPARE(allTexts(whole.RMPreview1->report()), expected);
    }

    void closingMidLayout_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::newRow("book") << false;
        QTest::newRow("beside") << true;
    }
    void closingMidLayout()
    {
        QFETCH(bool, beside);
        TestBook book;
        prepareBook(book);
        ScriptedPrompter prompter;
        // Created on the heap so it can be deleted while its layout runs.
        auto* f = new TReport_Previwe_Frame;
        f->show();
        stepByRow(*f);
        f->readsBeside = beside;
        QVERIFY(loadLines(*f));
        QVERIFY(f->isLayingOut());
        QCoreApplication::processEvents();
        delete f;
        // Nothing of the layout runs on after the frame is gone.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // After the frame is deleted, extra event rounds give any queued layout step a chance to
        // run; none may raise a message.
        QVERIFY(prompter.shown.isEmpty());
    }

    // Print, save and the exports are offered once every page is known:
    // a click before does nothing; after, they write the whole report.
    void outputsWaitForTheWholeLayout()
    {
        TestBook book;
        prepareBook(book);
        QTemporaryDir out;
        ScriptedPrompter prompter;
        TReport_Previwe_Frame f;
        // A no-op workbook opener, so an export launches nothing.
        f.openExportedWorkbook = [](const QString&) {};
        f.show();
        stepByRow(f);
        QVERIFY(loadLines(f));
        QVERIFY(f.isLayingOut());
        // The print answer is queued while the layout runs; clicks during layout must not consume
        // it, as the empty shown list confirms.
        prompter.answerPrint(out.filePath("p.pdf"));
        QTest::mouseClick(f.ToolButton12, Qt::LeftButton);
        QTest::mouseClick(f.ToolButton8, Qt::LeftButton);
        QVERIFY(prompter.shown.isEmpty());
        // Last page was clicked during layout and did nothing, so page 1 is still shown.
        QCOMPARE(f.RMPreview1->pageIndex(), 0);
        QTRY_VERIFY(!f.isLayingOut());
        // After the layout the queued answer is used, and the PDF has all three pages.
        QTest::mouseClick(f.ToolButton12, Qt::LeftButton);
        QCOMPARE(pdfPages(out.filePath("p.pdf")), 3);

        prompter.answerFile(out.filePath("存档.rmp"));
        QTest::mouseClick(f.ToolButton11, Qt::LeftButton);
        const PreparedReport saved = PreparedReport::load(out.filePath("存档.rmp"));
        QCOMPARE(saved.pageCount(), 3);
        // The saved file holds the final footers, not "共 ? 页".
        QVERIFY(texts(saved.page(2)).last().startsWith(QStringLiteral("第 3 页 / 共 3 页")));
        // Only two dialogs were shown: print and save.
        QCOMPARE(prompter.shown.size(), 2);
    }

    // Another statement on the book connection while rows still come: the
    // rest is read first, and the report ends whole.
    void readingFinishesBeforeAnotherStatement_data() { addEngineAndReadingRows(); }
    void readingFinishesBeforeAnotherStatement()
    {
        QFETCH(QString, engine);
        QFETCH(bool, beside);
        TestBook book(engine);
        prepareBook(book);
        ScriptedPrompter prompter;
        TReport_Previwe_Frame f;
        stepByRow(f);
        f.readsBeside = beside;
        QVERIFY(loadLines(f));
        QVERIFY(f.isReadingRows());
        // finishReading reads the remaining rows at once, leaving the book connection free for the
        // COUNT below.
        QVERIFY(f.finishReading());
        QVERIFY(!f.isReadingRows());
        QCOMPARE(Database::scalar(book.db(), "SELECT COUNT(*) FROM t_lines").toInt(), 40);
        // completeLayout lays out the rest without returning to the event loop.
        QVERIFY(f.completeLayout());
        QCOMPARE(f.RMPreview1->pageCount(), 3);
        QVERIFY(texts(f.RMPreview1->report().page(2)).contains(QStringLiteral("3,960.00")));
        QVERIFY(prompter.shown.isEmpty());
    }

    // Rows read beside: a later piece that waits on the server leaves the
    // page shown answering, and the report ends whole once it runs.
    void laterPieceWaitsBeside()
    {
        if (!TestBook::engines().contains("postgres"))
            QSKIP("needs the test server");
        TestBook book("postgres");
        prepareBook(book);
        ScriptedPrompter prompter;
        TReport_Previwe_Frame whole;
        QVERIFY(loadLines(whole));
        const QList<QStringList> expected = allTexts(whole.RMPreview1->report());
        // Held by the book session (no transaction open): the later piece
        // waits for it on its own session.
        Database::exec(book.db(), "SELECT pg_advisory_lock(4711)");
        TReport_Previwe_Frame f;
        f.show();
        f.readsBeside = true;
        const QString select = "SELECT category, goods_name, amount, price FROM t_lines WHERE category <> ? AND ";
        // The second piece takes a shared lock on the same key inside its own transaction, so it
        // blocks until the book session unlocks; its condition only serves to make it wait.
        QVERIFY(f.LoadReport({{select + "id < 28 ORDER BY id", {QStringLiteral("无")}},
                              {select + "id >= 28 AND (SELECT pg_advisory_xact_lock_shared(4711)::text) = '' ORDER BY id",
                               {QStringLiteral("无")}}},
                             "lines.json", {{"Customer", QStringLiteral("王五")}}));
        // After 300 ms the first piece's 27 rows (ids 1–27) are in and page 1 is shown, while the
        // second piece still waits.
        QTest::qWait(300);
        QVERIFY(f.isReadingRows());
        QVERIFY(f.isLayingOut());
        QCOMPARE(f.RMReport1.data().rowCount(), 27);
        QCOMPARE(texts(f.RMPreview1->report().page(0)).value(0), QStringLiteral("凯沃拉贸易 明细表"));
        // Releasing the lock lets the second piece run, and the layout ends with all 40 rows.
        Database::exec(book.db(), "SELECT pg_advisory_unlock(4711)");
        QTRY_VERIFY(!f.isLayingOut());
        QCOMPARE(f.RMReport1.data().rowCount(), 40);
        QCOMPARE(allTexts(f.RMPreview1->report()), expected);
        QVERIFY(prompter.shown.isEmpty());
    }

    // While a transaction is open on the book connection, its rows not yet
    // committed are in the report: they are read there, not beside.
    void openTransactionReadsOnTheBook_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void openTransactionReadsOnTheBook()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        prepareBook(book);
        ScriptedPrompter prompter;
        // With a transaction open on the book connection, the frame reads there even though
        // readsBeside is set, so the uncommitted row is seen.
        QVERIFY(book.db().transaction());
        // Row 41 adds 2.50 to the 3,960.00 total, giving 3,962.50 over 41 rows.
        Database::exec(book.db(), "INSERT INTO t_lines VALUES (41, 'A', ?, 1, 2.50)", {QStringLiteral("未提交的货品")});
        TReport_Previwe_Frame f;
        f.readsBeside = true;
        QVERIFY(loadLines(f));
        QVERIFY(f.completeLayout());
        // Rolled back only after the layout is complete, so the report keeps a row that was never
        // committed.
        QVERIFY(book.db().rollback());
        QCOMPARE(f.RMReport1.data().rowCount(), 41);
        QStringList all;
        for (const QStringList& page : allTexts(f.RMPreview1->report()))
            all << page;
        QVERIFY(all.contains(QStringLiteral("未提交的货品")));
        QVERIFY(all.contains(QStringLiteral("3,962.50")));
        QVERIFY(prompter.shown.isEmpty());
    }
};

QTEST_MAIN(tst_Report_Previwe)
#include "tst_report_previwe.moc"
