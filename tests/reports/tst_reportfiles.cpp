/*
 * Saves a prepared report and reads it back or checks the output, in four forms: the program's own
 * report file through save and load, HTML, one JPEG per page, and an XLSX workbook. Every test
 * starts from linesReport, which lays out the lines template with goods data, a customer parameter
 * full of HTML-special characters and a Chinese firm name, so escaping and non-Latin text reach
 * every writer. sheetCells unpacks a saved workbook with readZip, resolves the shared strings
 * first and then maps cell references to values. column and row split those references so the
 * tests can compare positions. A last test checks that every writer throws ReportError when its
 * target cannot be written.
 */
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportTestData.h"
#include "ZipReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace ReportTestData;

namespace {

// The KELVORA_TEST_DATA macro must expand to a string literal, because it is joined to the
// relative path at compile time.
const QString kLines = QStringLiteral(KELVORA_TEST_DATA "/reports/lines.json");

// Lays out the lines template with the given data, goods lines by default. The Customer value
// mixes a script tag, an ampersand and quotes so the HTML escaping can be checked, and corp_name
// is Chinese so non-Latin text goes through every writer.
PreparedReport linesReport(const ReportDataSet& data = goodsLines())
{
    ReportEngine e;
    e.setTemplate(ReportTemplate::load(kLines));
    e.setData(data);
    e.setParams({{"Customer", QStringLiteral("<script>alert(1)</script> & \"Co\"")}});
    e.setFirmValues({{"corp_name", QStringLiteral("凯沃拉贸易")}});
    return e.prepare();
}

// Cells of the first sheet of a workbook: "B3" -> value; numbers as "n:<value>".
QMap<QString, QString> sheetCells(const QString& path)
{
    // The whole archive is read into memory, keyed by entry name; a missing entry gives an empty
    // array, from which the readers below get no elements.
    const QMap<QString, QByteArray> zip = readZip(path);
    QStringList shared;
    // Shared strings are read first because sheet cells of type s refer to them by index. The t
    // runs inside one si are joined into one string, and inSi keeps t elements outside an si from
    // being added.
    QXmlStreamReader ss(zip.value("xl/sharedStrings.xml"));
    QString current;
    bool inSi = false;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == QLatin1String("si")) {
            inSi = true;
            current.clear();
        } else if (ss.isStartElement() && ss.name() == QLatin1String("t") && inSi) {
            current += ss.readElementText();
        } else if (ss.isEndElement() && ss.name() == QLatin1String("si")) {
            shared << current;
            inSi = false;
        }
    }
    QMap<QString, QString> cells;
    // Each c start element records its reference and type, and its v child then stores the value.
    // For t="s" the value is an index into shared, so v=3 gives shared[3]; any other value keeps
    // its raw text behind n:, so a quantity of 2 becomes n:2. Cells without a v child never enter
    // the map.
    QXmlStreamReader sh(zip.value("xl/worksheets/sheet1.xml"));
    QString ref, type;
    while (!sh.atEnd()) {
        sh.readNext();
        if (sh.isStartElement() && sh.name() == QLatin1String("c")) {
            ref = sh.attributes().value("r").toString();
            type = sh.attributes().value("t").toString();
        } else if (sh.isStartElement() && sh.name() == QLatin1String("v")) {
            const QString v = sh.readElementText();
            cells.insert(ref, type == QLatin1String("s") ? shared.value(v.toInt()) : QStringLiteral("n:") + v);
        }
    }
    return cells;
}

// section with a digit pattern as separator keeps the text before the first digit, so "AB12" gives
// "AB"; row then converts what follows that prefix, giving 12.
QString column(const QString& ref) { return ref.section(QRegularExpression("[0-9]"), 0, 0); }
int row(const QString& ref) { return ref.mid(column(ref).size()).toInt(); }

} // namespace

// Each private slot runs as one test, and a slot ending in _data supplies the rows for the slot of
// the same name.
class tst_ReportFiles : public QObject {
    Q_OBJECT

private slots:
    // A prepared report comes back page for page, item for item, picture included.
    void preparedReportRoundTrip()
    {
        // The lines template has no picture, so a 40 x 20 red image is added to the second page to
        // check that image items survive the round trip.
        const PreparedReport lines = linesReport();
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        PreparedItem pic;
        pic.kind = PreparedItem::Image;
        pic.rect = QRectF(5, 5, 20, 10);
        pic.image = logo;
        // page is a local copy, so lines is left as prepared, and r gets the same pages with the
        // picture added.
        PreparedReport r;
        r.title = lines.title;
        for (int p = 0; p < lines.pageCount(); ++p) {
            PreparedPage page = lines.page(p);
            if (p == 1)
                page.items << pic;
            r.addPage(page);
        }

        QTemporaryDir dir;
        // The Chinese file name checks that save and load handle non-ASCII paths.
        const QString file = dir.filePath("报表.rmp");
        r.save(file);
        const PreparedReport back = PreparedReport::load(file);
        QCOMPARE(back.title, r.title);
        // The lines template with goodsLines lays out three pages, so a load that drops or adds
        // pages fails here.
        QCOMPARE(back.pageCount(), 3);
        for (int p = 0; p < r.pageCount(); ++p) {
            const PreparedPage& a = r.page(p);
            const PreparedPage& b = back.page(p);
            QCOMPARE(b.size, a.size);
            QCOMPARE(b.items.size(), a.items.size());
            for (int i = 0; i < a.items.size(); ++i) {
                const PreparedItem &x = a.items[i], &y = b.items[i];
                QCOMPARE(y.kind, x.kind);
                QCOMPARE(y.rect, x.rect);
                QCOMPARE(y.text, x.text);
                QVERIFY(y.font == x.font);
                QCOMPARE(y.align, x.align);
                QCOMPARE(y.wrap, x.wrap);
                QCOMPARE(y.padding, x.padding);
                QCOMPARE(y.frame, x.frame);
                QCOMPARE(y.lineWidth, x.lineWidth);
                QCOMPARE(y.fill, x.fill);
                QCOMPARE(y.hasNumber, x.hasNumber);
                QCOMPARE(y.number, x.number);
                // Both images are converted to one pixel format before comparing, because the
                // loaded image may come back in another format. Items without a picture compare as
                // two null images.
                QCOMPARE(y.image.convertToFormat(QImage::Format_RGB32), x.image.convertToFormat(QImage::Format_RGB32));
            }
        }
    }

    // Each row names a way to damage a valid saved file and the ending the error message must
    // have. Foreign data, an empty file included, gets the not-a-report message; cut or lengthened
    // data gets the damaged message; a newer version number gets a message that quotes that
    // number.
    void foreignFilesAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << "text" << "不是本系统保存的报表文件，无法打开。";
        QTest::newRow("empty file") << "empty" << "不是本系统保存的报表文件，无法打开。";
        QTest::newRow("cut short") << "truncate" << "已损坏，无法打开。";
        QTest::newRow("trailing bytes") << "append" << "已损坏，无法打开。";
        QTest::newRow("newer format") << "version" << "的格式版本（7）比本程序新，无法打开。";
    }
    void foreignFilesAreRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath("x.rmp");
        // A real file is saved first, so the truncate, append and version cases all start from
        // valid bytes.
        linesReport().save(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        // Cutting the file to half its size leaves the start intact and drops the rest. One byte
        // added after the end must also count as damage.
        if (damage == "text")
            bytes = "这不是报表\n";
        else if (damage == "empty")
            bytes.clear();
        else if (damage == "truncate")
            bytes.truncate(bytes.size() / 2);
        else if (damage == "append")
            bytes += "x";
        else if (damage == "version")
            bytes[13] = 7;  // the version follows the 12-byte mark
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // load must throw ReportError, and returning at all fails the row. The message must
        // contain the file path and end with the row's text, so whatever comes before that ending
        // may vary.
        try {
            PreparedReport::load(file);
            QFAIL("loaded");
        } catch (const ReportError& e) {
            // The message itself is printed when the check fails.
            QVERIFY2(e.message().contains(file) && e.message().endsWith(message), qPrintable(e.message()));
        }
    }

    // Every text is escaped; each page has the four links to the right pages.
    void htmlExport()
    {
        // The upper-case .HTM extension checks that toHtml writes under exactly the given name,
        // since the file is read back under that name.
        QTemporaryDir dir;
        const QString file = dir.filePath("r.HTM");
        ReportExport::toHtml(linesReport(), file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        QVERIFY(!html.contains("<script>"));
        // The customer text comes out as entities after the template's label, and the raw tag
        // appears nowhere in the file.
        QVERIFY(html.contains("客户：&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Co&quot;"));
        QCOMPARE(html.count("<div class=\"page\""), 3);
        // Each page has an anchor and a bar of first, next, previous and last links, with next and
        // previous clamped to the page range. For page 1, next is 2 and previous stays 1; for page
        // 3, next stays 3 and previous is 2.
        for (int p = 1; p <= 3; ++p) {
            QVERIFY(html.contains(QStringLiteral("<a id=\"page%1\"></a>").arg(p)));
            const QString nav = QStringLiteral("<a href=\"#page1\">第一页</a><a href=\"#page%1\">下一页</a>"
                                               "<a href=\"#page%2\">上一页</a><a href=\"#page3\">最后一页</a>")
                                    .arg(qMin(3, p + 1))
                                    .arg(qMax(1, p - 1));
            QVERIFY2(html.contains(nav), qPrintable(nav));
        }
        // The navigation style and a 24 px font size must appear in the page's CSS.
        QVERIFY(html.contains(".nav a { color: blue; font-family: 'MS Sans Serif'"));
        QVERIFY(html.contains("font-size: 24px"));
        // A line break in a data text becomes a break, and nothing else is raw.
        PreparedReport one;
        // A second report with one item checks line breaks and font names. CR LF becomes a single
        // br, the other special characters become entities, and a family name that would close the
        // CSS rule must not reach the output in any form.
        PreparedPage page;
        PreparedItem t;
        t.text = QStringLiteral("a<b\r\nc&d");
        t.font.family = QStringLiteral("x'; } body { color: red");
        t.rect = QRectF(0, 0, 50, 10);
        page.items << t;
        one.addPage(page);
        // f is closed before the second export, so the next open reads the rewritten file from its
        // start.
        f.close();
        ReportExport::toHtml(one, file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html2 = QString::fromUtf8(f.readAll());
        QVERIFY(html2.contains(">a&lt;b<br>c&amp;d</div>"));
        QVERIFY(!html2.contains("x';"));
    }

    // One picture per page, numbered when there are several.
    void jpegExport()
    {
        QTemporaryDir dir;
        // With several pages, each file gets _n before the extension, counting from 1, and the
        // extension keeps its case.
        const QStringList files = ReportExport::toJpeg(linesReport(), dir.filePath("报表.JPG"));
        QCOMPARE(files, QStringList({dir.filePath("报表_1.JPG"), dir.filePath("报表_2.JPG"), dir.filePath("报表_3.JPG")}));
        for (const QString& f : files) {
            QImageReader reader(f);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            const QImage img = reader.read();
            // At 96 dpi, 210 mm / 25.4 * 96 rounds to 794 px and 148 mm rounds to 559 px.
            QCOMPARE(img.size(), QSize(794, 559));  // A5 landscape at 96 dpi
            // Paper is white, and there is print on it.
            QVERIFY(qGray(img.pixel(2, 2)) > 240);
            // Every second pixel in both directions is sampled, a quarter of the image; more than
            // 500 dark samples means that text and lines were drawn.
            int dark = 0;
            for (int y = 0; y < img.height(); y += 2)
                for (int x = 0; x < img.width(); x += 2)
                    dark += qGray(img.pixel(x, y)) < 100;
            QVERIFY(dark > 500);
        }
        // Only the three pictures are left in the directory.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);

        // With no rows the report has a single page, and the given name is then used unchanged,
        // without a number.
        const PreparedReport single = linesReport(ReportDataSet({"Category", "Goods_name", "Amount", "Price"}, {}));
        QCOMPARE(ReportExport::toJpeg(single, dir.filePath("one.JPG")), QStringList{dir.filePath("one.JPG")});
    }

    // Texts land in cells by position, pages one under the other; plain
    // numbers are numbers.
    void xlsxExport()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("r.xlsx");
        const PreparedReport r = linesReport();
        ReportExport::toXlsx(r, file);
        const QMap<QString, QString> cells = sheetCells(file);
        QVERIFY(!cells.isEmpty());
        // The topmost cell holding `value`.
        auto refOf = [&](const QString& value) {
            QString best;
            for (auto it = cells.begin(); it != cells.end(); ++it)
                if (it.value() == value && (best.isEmpty() || row(it.key()) < row(best)))
                    best = it.key();
            return best;
        };
        // The title joins the firm name given through setFirmValues with the report's name.
        QVERIFY(!refOf("凯沃拉贸易 明细表").isEmpty());
        const QString nameHeader = refOf("品名");
        QVERIFY(!nameHeader.isEmpty());
        const QString first = refOf("不锈钢门锁 型号 A-1");
        const QString last = refOf("不锈钢门锁 型号 A-40");
        // The first and last names sit in the header's column, below it, with A-40 below A-1, so
        // the pages are stacked down the sheet.
        QCOMPARE(column(first), column(nameHeader));
        QCOMPARE(column(last), column(nameHeader));
        QVERIFY(row(first) > row(nameHeader));
        QVERIFY(row(last) > row(first));
        // The quantity of A-1 (1 % 5 + 1 = 2) is a number in the quantity column.
        const QString qtyHeader = refOf("数量");
        // The cell in the quantity column on A-1's row must hold a number; n:2 is how sheetCells
        // marks a value that is not a shared string.
        QCOMPARE(cells.value(column(qtyHeader) + QString::number(row(first))), QString("n:2"));
        // Formatted amounts stay texts; the total is there.
        QVERIFY(!refOf("3,960.00").isEmpty());
        // A formatted amount such as 3,960.00 must be found as text, and the total line must be
        // present.
        QVERIFY(!refOf("合计（40 项）").isEmpty());
        // Every name of the three pages is in the sheet once.
        int names = 0;
        // Each of the 40 names appears in exactly one cell, so no page's rows are lost or doubled.
        // The sequence-number header appears three times, once per page.
        for (const QString& v : cells)
            names += v.startsWith(QStringLiteral("不锈钢门锁"));
        QCOMPARE(names, 40);
        QCOMPARE(cells.values().count(QStringLiteral("序号")), 3);
    }

    void exportToUnwritablePlaceFails()
    {
        const PreparedReport r = linesReport();
        // The directory does not exist, so each writer, and save, must throw ReportError instead
        // of failing quietly.
        const QString bad = QStringLiteral("/nonexistent-dir/x");
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportExport::toXlsx(r, bad + ".xlsx"));
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportExport::toHtml(r, bad + ".HTM"));
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportExport::toJpeg(r, bad + ".JPG"));
        QVERIFY_THROWS_EXCEPTION(ReportError, r.save(bad + ".rmp"));
        // A full disk is reported, not fatal.
        if (QFile::exists("/dev/full")) {
            // /dev/full opens, but every write to it fails for lack of space, so writeJpeg must
            // notice failed writes and not just failed opens. This check runs only where the
            // device exists.
            QVERIFY_THROWS_EXCEPTION(ReportError, ReportExport::writeJpeg(QImage(800, 600, QImage::Format_RGB32), "/dev/full", 90));
        }
    }
};

QTEST_MAIN(tst_ReportFiles)
#include "tst_reportfiles.moc"
