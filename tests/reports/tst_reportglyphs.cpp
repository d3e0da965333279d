// Texts painted from cached glyphs must give the pixels of shaping them with
// QTextLayout, at the preview's zoom levels and at print resolutions; texts
// that only shaping can draw (marks, emoji, kerning, missing glyphs, wrapped
// lines) must take the shaping path.
#include "ReportPainter.h"
#include "ReportPreview.h"

#include <QApplication>
#include <QTest>

namespace {

// Builds a 120 x 60 page with one text item. The padding is fixed at 0.3, so only the text, font,
// box, alignment and wrapping differ between cases.
PreparedPage pageWith(const QString& text, const ReportFontSpec& font, const QRectF& rect, Qt::Alignment align,
                      bool wrap)
{
    PreparedPage page;
    page.size = QSizeF(120, 60);
    PreparedItem it;
    it.kind = PreparedItem::Text;
    it.rect = rect;
    it.text = text;
    it.font = font;
    it.align = align;
    it.wrap = wrap;
    it.padding = 0.3;
    page.items << it;
    return page;
}

// The page painted both ways; `glyphs` tells whether the cached glyphs were used.
bool samePixels(const PreparedPage& page, double dpi, bool* glyphs)
{
    // The shaped image is rendered first with glyph painting off, and glyph painting is then left
    // on. The counter is read between the two renders, so *glyphs tells only whether the second
    // render drew any text from cached glyphs. The result is an exact pixel comparison.
    ReportPainter::setGlyphPainting(false);
    const QImage shaped = ReportPainter::renderPage(page, dpi);
    ReportPainter::setGlyphPainting(true);
    const int before = ReportPainter::glyphTextsPainted();
    const QImage painted = ReportPainter::renderPage(page, dpi);
    *glyphs = ReportPainter::glyphTextsPainted() > before;
    return shaped == painted;
}

// Three families and one bold face, so each text is drawn with different metrics.
const ReportFontSpec kLabel{QStringLiteral("Microsoft Sans Serif"), 11};
const ReportFontSpec kSong{QStringLiteral("宋体"), 9};
const ReportFontSpec kBold{QStringLiteral("宋体"), 12, true};
const ReportFontSpec kArial{QStringLiteral("Arial"), 10};

} // namespace

class tst_ReportGlyphs : public QObject {
    Q_OBJECT

private slots:
    void samePixels_data()
    {
        QTest::addColumn<QString>("text");
        // 1: drawn from cached glyphs at preview sizes; 0: shaped; -1: either
        // (kerning depends on the font's pairs); 2: shaped where it wraps.
        QTest::addColumn<int>("plain");
        QTest::newRow("chinese") << QStringLiteral("上海市浦东新区张江路号") << 1;
        QTest::newRow("chinese digits") << QStringLiteral("上海市浦东新区张江路1288号") << 1;
        QTest::newRow("latin") << QStringLiteral("Kelvora Trading Company Limited") << -1;
        QTest::newRow("digits") << QStringLiteral("1234567.89") << 1;
        QTest::newRow("amount") << QStringLiteral("-12,345.60") << 1;
        QTest::newRow("punctuation") << QStringLiteral("，。：；（）【】《》、") << 1;
        QTest::newRow("mixed") << QStringLiteral("客户：王五 (Tel: 021-5555 1234) 地址") << -1;
        QTest::newRow("label address") << QStringLiteral("上海市张江路88号  中国 \r\n+86 21 5555 0000") << 1;
        QTest::newRow("empty lines") << QStringLiteral("第一行\n\n第三行\n") << 1;
        QTest::newRow("leading spaces") << QStringLiteral("  合计 12") << 1;
        QTest::newRow("kerning AV") << QStringLiteral("AVATAR") << 0;
        QTest::newRow("kerning To Wa") << QStringLiteral("To Wa") << 0;
        QTest::newRow("missing glyph") << QStringLiteral("ⱥ 中") << 0;
        QTest::newRow("combining mark") << QStringLiteral("café e\u0301") << 0;
        QTest::newRow("emoji") << QStringLiteral("好 \U0001F600") << 0;
        QTest::newRow("surrogate han") << QStringLiteral("\U00020BB7野家") << 0;
        QTest::newRow("private use") << QStringLiteral("A\uE000B") << 0;
        QTest::newRow("tab") << QStringLiteral("A\tB") << 0;
        QTest::newRow("arabic") << QStringLiteral("مرحبا") << 0;
        QTest::newRow("wraps") << QStringLiteral("上海市浦东新区张江路1288号上海市浦东新区张江路1288号上海市浦东新区") << 2;
    }
    void samePixels()
    {
        QFETCH(QString, text);
        QFETCH(int, plain);
        struct Box {
            QRectF rect;
            Qt::Alignment align;
            bool wrap;
        };
        // Fractional positions and sizes put the text off the pixel grid at every dpi. The three
        // boxes cover left/top, right/centre and centre/bottom placement, the last one without
        // wrapping.
        const Box boxes[] = {
            {QRectF(12.345, 7.891, 93.4, 20.1), Qt::AlignLeft | Qt::AlignTop, true},
            {QRectF(3.07, 30.13, 100.9, 11.7), Qt::AlignRight | Qt::AlignVCenter, true},
            {QRectF(5.5, 2.25, 104.3, 14.6), Qt::AlignHCenter | Qt::AlignBottom, false},
        };
        // Preview zoom levels at 96 dpi (50 % to 200 %), a screen at 110 dpi, printers.
        const double dpis[] = {48, 72, 96, 110, 144, 192, 300, 600};
        // Every font, box and resolution is tried, 4 x 3 x 8 = 96 renders for each text row.
        for (const ReportFontSpec& font : {kLabel, kSong, kBold, kArial}) {
            for (const Box& b : boxes) {
                for (const double dpi : dpis) {
                    bool glyphs = false;
                    const PreparedPage page = pageWith(text, font, b.rect, b.align, b.wrap);
                    // Pixels must match in every combination. Glyphs must stay unused at 600 dpi,
                    // for rows marked 0, and for the row marked 2 in wrapping boxes; rows marked 1
                    // or -1 only need equal pixels here.
                    QVERIFY2(::samePixels(page, dpi, &glyphs),
                             qPrintable(QStringLiteral("%1 %2pt at %3 dpi, align %4")
                                            .arg(font.family).arg(font.size).arg(dpi).arg(int(b.align))));
                    // Glyphs this large are drawn as paths, from shaping.
                    if (dpi >= 600 || plain == 0 || (plain == 2 && b.wrap))
                        QVERIFY2(!glyphs, qPrintable(QStringLiteral("%1 at %2 dpi").arg(font.family).arg(dpi)));
                }
            }
        }
        // Rows marked 1 must also really use the cached glyphs, or the comparison above could pass
        // with both renders shaped.
        if (plain == 1) {
            // The labels' font draws these from cached glyphs on screen.
            bool glyphs = false;
            QVERIFY(::samePixels(pageWith(text, kLabel, QRectF(10, 10, 100, 40), Qt::AlignLeft, true), 96, &glyphs));
            QVERIFY(glyphs);
        }
    }

    // The preview paints into a widget's backing store, at an offset.
    void previewSamePixels()
    {
        // Thirty items in two columns of fifteen cycle through the five texts. Every third item,
        // starting with the first, uses the Song face and the rest the label font; every fourth
        // item, starting with the fourth, is right-aligned. The lowest row starts at 10.7 + 14 *
        // 18.31 = 267.04 on the 297-high page.
        PreparedReport report;
        PreparedPage page;
        page.size = QSizeF(210, 297);
        const QStringList texts{QStringLiteral("王五"), QStringLiteral("凯沃拉贸易有限公司"),
                                QStringLiteral("上海市张江路88号  中国 \r\n+86 21 5555 0000"),
                                QStringLiteral("12,345.60"), QStringLiteral("AVATAR")};
        for (int i = 0; i < 30; ++i) {
            PreparedItem it;
            it.kind = PreparedItem::Text;
            it.rect = QRectF(10.13 + (i % 2) * 96.7, 10.7 + (i / 2) * 18.31, 93.4, 17.2);
            it.text = texts[i % texts.size()];
            it.font = i % 3 ? kLabel : kSong;
            it.align = i % 4 == 3 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignTop;
            it.wrap = true;
            page.items << it;
        }
        report.addPage(page);
        QWidget window;
        window.resize(900, 760);
        // The preview sits at an offset inside a larger window, so the grab checks painting at a
        // non-zero origin in the backing store.
        ReportPreview preview(&window);
        preview.setGeometry(17, 31, 860, 700);
        preview.setReport(report);
        window.show();
        // The grabs are taken only after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const int zoom : {50, 75, 100, 150, 200}) {
            preview.setZoomPercent(zoom);
            ReportPainter::setGlyphPainting(false);
            // Each zoom grabs the whole window twice, shaped and then from glyphs. The counter
            // must grow during the second grab, so that the comparison is not between two shaped
            // images.
            const QImage shaped = window.grab().toImage();
            ReportPainter::setGlyphPainting(true);
            const int before = ReportPainter::glyphTextsPainted();
            const QImage painted = window.grab().toImage();
            QVERIFY(ReportPainter::glyphTextsPainted() > before);
            QVERIFY2(shaped == painted, qPrintable(QStringLiteral("zoom %1").arg(zoom)));
        }
    }
};

QTEST_MAIN(tst_ReportGlyphs)
#include "tst_reportglyphs.moc"
