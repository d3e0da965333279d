// Pages of the statistics and the detail-list templates, item by item:
// texts, kinds and places must stay as recorded in tests/data/reports/layout/.
// KELVORA_RECORD_LAYOUT=1 writes the records anew (check them by hand).
#include "ReportEngine.h"
#include "ReportFunctions.h"
#include "ReportPainter.h"
#include "ReportTestData.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTest>

namespace {

// Both paths end in a slash, because file names are appended to them directly.
const QString kData = QStringLiteral(KELVORA_TEST_DATA "/reports/");
const QString kTemplates = QStringLiteral(KELVORA_SOURCE_DIR "/resources/Report/");

// Remarks of every length from empty to 70 characters, mixed Chinese and
// Latin, some with line breaks: rows of one, two and more lines.
QString remark(int i)
{
    // The length is (i * 7) % 71 characters, taken cyclically from pieces starting at offset i.
    // Since 7 and 71 share no factor, i from 0 to 70 gives every length from 0 to 70: i=1 gives 7
    // characters, and i=10 gives 70. Every multiple of 13 gets a second line, so i=0 is only the
    // line break and its text.
    static const QString pieces = QStringLiteral("门窗玻璃Glass安装费 ABC-1234 材料运输费用及其他杂项支出说明");
    QString s;
    for (int k = 0; k < (i * 7) % 71; ++k)
        s += pieces.at((i + k) % pieces.size());
    if (i % 13 == 0)
        s += QStringLiteral("\n第二行");
    return s;
}

ReportDataSet profitRows(int n)
{
    // Two rows fall on each date, and every third row is income. Income rows put the amount in
    // Income_price and 0 in PayoutPrice; the others do the reverse. An amount is 100 + (i * 37) %
    // 5000, a point and 10 + i % 90, so i=3 gives 211.13, and the fraction always has two digits.
    QList<QVariantList> rows;
    for (int i = 0; i < n; ++i) {
        const bool income = i % 3 == 0;
        const QString money = QString::number(100 + (i * 37) % 5000) + QStringLiteral(".") +
                              QString::number(10 + i % 90);
        rows << QVariantList{QDate(2023, 1, 1).addDays(i / 2), income ? QStringLiteral("收款收据") : QStringLiteral("运输费"),
                             income ? money : QStringLiteral("0"), income ? QStringLiteral("0") : money, remark(i)};
    }
    return ReportDataSet({"billdate", "subject_name", "Income_price", "PayoutPrice", "remark"}, rows);
}

ReportDataSet expenseRows(int n)
{
    // One row per day from 1 February. Rows with i % 4 == 0 take the second subject. Totals are 20
    // + (i * 53) % 900 followed by .5, so i=2 gives 126.5.
    QList<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows << QVariantList{QDate(2023, 2, 1).addDays(i), i % 4 ? QStringLiteral("办公费") : QStringLiteral("其他费用支出"),
                             remark(i + 5), QString::number(20 + (i * 53) % 900) + QStringLiteral(".5")};
    return ReportDataSet({"paytime", "statusname", "remark", "totalprice"}, rows);
}

ReportDataSet incomeRows(int n)
{
    // Three receipts share each bill (head = i / 3), so bill number, client, restaurant and total
    // repeat over three rows for the template to group them, while receipt number, date and amount
    // change per row. For i=7, head is 2, giving BJ202300002 and SJ000007. With 100 rows, the last
    // bill, head 33, has a single receipt.
    QList<QVariantList> rows;
    for (int i = 0; i < n; ++i) {
        const int head = i / 3;
        rows << QVariantList{QStringLiteral("BJ2023%1").arg(head, 5, 10, QChar('0')),
                             remark(head).left(12), QStringLiteral("酒楼%1").arg(head % 7),
                             QString::number(1000 + head * 11) + QStringLiteral(".00"),
                             QStringLiteral("SJ%1").arg(i, 6, 10, QChar('0')), QDate(2023, 3, 1).addDays(i),
                             QString::number(100 + i % 250) + QStringLiteral(".25")};
    }
    return ReportDataSet({"BillNo", "Add_ClientName", "Rummery", "Total_Price", "Receipt_BillNo", "Payday", "PayPrice"},
                         rows);
}

PreparedReport prepare(const QString& templatePath, const ReportDataSet& data, const QVariantMap& params)
{
    ReportEngine e;
    e.setTemplate(ReportTemplate::load(templatePath));
    e.setData(data);
    e.setParams(params);
    e.setFirmValues({{"corp_name", QStringLiteral("凯沃拉贸易有限公司")}});
    return e.prepare();
}

// One line per page and per item; places in hundredths of a millimetre;
// the print date and time masked.
QString dump(const PreparedReport& r)
{
    // The clock is read once, before the loop. Date and time are masked before the bare date,
    // which would otherwise cut the longer pattern apart. Zero-padded and unpadded Chinese dates
    // are both masked, and line breaks become \n so each item stays on one line.
    const QDateTime now = QDateTime::currentDateTime();
    QString out;
    for (int p = 0; p < r.pageCount(); ++p) {
        const PreparedPage page = r.page(p);
        out += QStringLiteral("page %1 %2x%3\n").arg(p + 1).arg(page.size.width()).arg(page.size.height());
        for (const PreparedItem& it : page.items) {
            QString text = it.text;
            text.replace(now.toString(QStringLiteral("yyyy-MM-dd hh:mm")), QStringLiteral("<now>"))
                .replace(now.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("<today>"))
                .replace(now.toString(QStringLiteral("yyyy年MM月dd日")), QStringLiteral("<today>"))
                .replace(now.toString(QStringLiteral("yyyy年M月d日")), QStringLiteral("<today>"))
                .replace(QLatin1Char('\n'), QLatin1String("\\n"));
            // Each item line gives the kind number, then x, y, width and height with two decimals,
            // then the text.
            out += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(int(it.kind))
                       .arg(it.rect.x(), 0, 'f', 2)
                       .arg(it.rect.y(), 0, 'f', 2)
                       .arg(it.rect.width(), 0, 'f', 2)
                       .arg(it.rect.height(), 0, 'f', 2)
                       .arg(text);
        }
    }
    return out;
}

} // namespace

// ReportDataSet serves as a test-data column, which needs this metatype declaration.
Q_DECLARE_METATYPE(ReportDataSet)

class tst_ReportLayout : public QObject {
    Q_OBJECT

private slots:
    // The report functions are registered once, before any slot prepares a report.
    void initTestCase() { RegisterReportFunctions(); }

    void samePagesAsRecorded_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("templatePath");
        QTest::addColumn<ReportDataSet>("data");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("pages");
        const QVariantMap period{{"Period", QStringLiteral("2023-01-01 至 2023-12-31")}};
        // The expense template takes Subject and an empty Remark as well as the shared Period.
        QVariantMap expense = period;
        expense.insert("Subject", QStringLiteral("全部"));
        expense.insert("Remark", QString());
        QTest::newRow("profit") << "profit" << kTemplates + "Corvendal_TongJi_LiRun.json" << profitRows(150) << period
                                << 7;
        QTest::newRow("expense") << "expense" << kTemplates + "Corvendal_TongJi_ZhiChu.json" << expenseRows(90)
                                 << expense << 4;
        QTest::newRow("income, groups") << "income" << kTemplates + "Corvendal_TongJi_ShouRu.json" << incomeRows(100)
                                        << period << 3;
        QTest::newRow("lines, columns and groups")
            << "lines" << kData + "lines.json" << ReportTestData::goodsLines()
            << QVariantMap{{"Customer", QStringLiteral("王五")}} << 3;
    }
    void samePagesAsRecorded()
    {
        QFETCH(QString, record);
        QFETCH(QString, templatePath);
        QFETCH(ReportDataSet, data);
        QFETCH(QVariantMap, params);
        QFETCH(int, pages);
        const PreparedReport r = prepare(templatePath, data, params);
        const QString got = dump(r);
        QFile f(kData + "layout/" + record + ".txt");
        // When the variable is set, the record is rewritten and the slot returns without checking,
        // so a recording run always passes.
        if (qEnvironmentVariableIsSet("KELVORA_RECORD_LAYOUT")) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(got.toUtf8());
            return;
        }
        // The page count is checked first. The lines are then compared one by one, so a failure
        // shows the first differing item, and the sizes are compared last so extra or missing
        // trailing lines still fail.
        QCOMPARE(r.pageCount(), pages);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QStringList want = QString::fromUtf8(f.readAll()).split('\n');
        const QStringList have = got.split('\n');
        for (int i = 0; i < qMin(want.size(), have.size()); ++i)
            QCOMPARE(have[i], want[i]);
        QCOMPARE(have.size(), want.size());
    }

    // Whole pages of the same reports paint the same pixels from cached
    // glyphs as from shaping, at preview zoom levels.
    void pagesPaintTheSameFromCachedGlyphs_data() { samePagesAsRecorded_data(); }
    void pagesPaintTheSameFromCachedGlyphs()
    {
        QFETCH(QString, templatePath);
        QFETCH(ReportDataSet, data);
        QFETCH(QVariantMap, params);
        const PreparedReport r = prepare(templatePath, data, params);
        const int before = ReportPainter::glyphTextsPainted();
        // Only the first two pages are painted, at 48, 96 and 144 dpi. The counter must grow over
        // the whole run, so at least one text went through cached glyphs.
        for (int p = 0; p < qMin(2, r.pageCount()); ++p) {
            const PreparedPage page = r.page(p);
            for (const double dpi : {48.0, 96.0, 144.0}) {
                ReportPainter::setGlyphPainting(false);
                const QImage shaped = ReportPainter::renderPage(page, dpi);
                ReportPainter::setGlyphPainting(true);
                const QImage painted = ReportPainter::renderPage(page, dpi);
                QVERIFY2(shaped == painted, qPrintable(QStringLiteral("page %1 at %2 dpi").arg(p + 1).arg(dpi)));
            }
        }
        QVERIFY(ReportPainter::glyphTextsPainted() > before);
    }

    // The page count is known after one pass wherever PAGES stands; where it
    // decides a growing row's height, the layout runs again with the count.
    void pageCountOnEveryPage_data()
    {
        // Rows choose whether the detail text has a fixed height or grows with its content.
        QTest::addColumn<QString>("detailStretch");
        QTest::newRow("page footer only") << "fixed";
        QTest::newRow("in a growing row too") << "grow";
    }
    void pageCountOnEveryPage()
    {
        QFETCH(QString, detailStretch);
        // %1 becomes fixed or grow. The detail line prints the row name, page and page count, and
        // the footer prints page, page count and COUNT().
        const QByteArray json = QStringLiteral(R"({"format": "kelvora-report", "version": 1,
            "page": {"size": [100, 60], "margins": [5, 5, 5, 5]},
            "bands": {
              "detail": {"height": 5, "canGrow": true, "items": [
                {"type": "text", "rect": [0, 0, 60, 5], "text": "[Name] [PAGE]/[PAGES]", "wrap": true, "stretch": "%1"}]},
              "pageFooter": {"height": 5, "items": [
                {"type": "text", "rect": [0, 0, 90, 5], "text": "[PAGE]/[PAGES] [COUNT()]"}]}}})")
                                    .arg(detailStretch)
                                    .toUtf8();
        QList<QVariantList> rows;
        for (int i = 1; i <= 25; ++i)
            rows << QVariantList{QStringLiteral("行%1").arg(i)};
        ReportEngine e;
        e.setTemplate(ReportTemplate::fromJson(json, "t.json"));
        e.setData(ReportDataSet({"Name"}, rows));
        const PreparedReport r = e.prepare();
        // 60 mm less margins and footer leave 45 mm: nine rows a page.
        QCOMPARE(r.pageCount(), 3);
        for (int p = 0; p < 3; ++p) {
            const QStringList t = ReportTestData::texts(r.page(p));
            // A page's texts are its detail rows and then the footer. Page 1 starts with 行1 1/3
            // and ends with 1/3 9; page 3 starts at 行19, holds 7 rows and ends with 3/3 7, so
            // COUNT() counts the rows of its own page.
            const int first = p * 9 + 1, count = p < 2 ? 9 : 7;
            QCOMPARE(t.size(), count + 1);
            QCOMPARE(t.first(), QStringLiteral("行%1 %2/3").arg(first).arg(p + 1));
            QCOMPARE(t.last(), QStringLiteral("%1/3 %2").arg(p + 1).arg(count));
        }
    }

    // The layout counts lines at a normal pixel size; the painter breaks them
    // at full size. Both must agree on texts of every length around the
    // width of their box, in the fonts of the templates.
    void measuredLinesMatchPaintedLines()
    {
        // For each font, width, start pattern and length from 1 to 60, with and without wrapping,
        // the measurer's line count must equal the painted block's height divided by the height of
        // one line of x, rounded.
        const QList<ReportFontSpec> fonts{{QStringLiteral("宋体"), 9},
                                          {QStringLiteral("黑体"), 9, true},
                                          {QStringLiteral("宋体"), 8},
                                          {QStringLiteral("宋体"), 17, true}};
        const QStringList starts{QStringLiteral("门窗玻璃安装费"), QStringLiteral("Glass ABC-1234 x"),
                                 QStringLiteral("1,234,567.89 "), QStringLiteral("海景酒楼(王五) "),
                                 // digits beside a letter take the letter's font
                                 QStringLiteral("1A111111111111"),
                                 // Chinese with digits and Latin letters in one text; digits
                                 // before the first letter; emoji, 𠮷 and combining marks
                                 QStringLiteral("海景1234酒楼56"), QStringLiteral("安装费Glass12门窗,3"),
                                 QStringLiteral("2024年3月15日 No.7 房"), QStringLiteral("98 7.5% ABC门"),
                                 QStringLiteral("王五😀12𠮷号"), QStringLiteral("Cafe\u0301 海景 e\u0300"),
                                 // digits and signs alone, as row numbers, dates and amounts
                                 QStringLiteral("1234567890"), QStringLiteral("9081726354"), QStringLiteral("2024-01-15"),
                                 QStringLiteral("1,234.567,8.9"), QStringLiteral("(12)-3.5/4%,"),
                                 QStringLiteral("１２３４５")};
        ReportTextMeasurer m;
        int checked = 0, multi = 0;
        for (const ReportFontSpec& f : fonts)
            for (double width : {7.6, 21.6, 27.6, 59.6}) {
                for (const QString& start : starts) {
                    QString text;
                    for (int n = 1; n <= 60; ++n) {
                        // The text grows by one character at a time, cycling through start from
                        // its second character (n=1 takes start[1]), so every length around the
                        // box width is tried.
                        text += start.at(n % start.size());
                        for (bool wrap : {true, false}) {
                            const ReportTextBlock block(text, f, width, wrap, Qt::AlignLeft);
                            const int painted = qRound(block.heightMm() / m.heightMm(QStringLiteral("x"), f, width, wrap));
                            QVERIFY2(m.lineCount(text, f, width, wrap) == painted,
                                     qPrintable(QStringLiteral("%1 %2 %3pt %4mm wrap %5: %6 lines")
                                                    .arg(text, f.family).arg(f.size).arg(width).arg(wrap).arg(painted)));
                            ++checked;
                            multi += painted > 1;
                        }
                    }
                }
                // For texts made of or ending in a line break, measurer and block must give the
                // same height, with and without wrapping.
                for (const QString& text : {QStringLiteral("甲\n乙"), QStringLiteral("甲\r\n"), QStringLiteral("\n")})
                    for (bool wrap : {true, false}) {
                        const ReportTextBlock block(text, f, width, wrap, Qt::AlignLeft);
                        QCOMPARE(m.heightMm(text, f, width, wrap), block.heightMm());
                    }
            }
        // More than a quarter of the cases must break into several lines, so single-line texts
        // alone cannot pass the check.
        QVERIFY(multi > checked / 4);
    }
};

QTEST_MAIN(tst_ReportLayout)
#include "tst_reportlayout.moc"
