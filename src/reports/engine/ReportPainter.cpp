/*
 * Paints prepared pages in layout units of 1/100 mm. paintPage scales the painter from units to
 * device pixels, clips to the page and draws the items in list order, so later items cover earlier
 * ones. renderPage, writePdf and print all pass through paintPage, each with its device's pixels
 * per millimetre. Texts go to the glyph cache when glyph painting is on and the cache accepts
 * them; otherwise ReportTextBlock shapes them. A file-scope flag switches glyph painting and a
 * counter tallies the texts it painted.
 */
#include "ReportPainter.h"

#include "GlyphTexts.h"
#include "ReportTextCommon.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

using ReportTextCommon::printable;

namespace {

bool g_glyphPainting = true;
// Grows only when the glyph cache draws a text; nothing here resets it.
int g_glyphTexts = 0;

// Millimetres to units: a rect at 10, 20 mm sized 50 × 8 mm becomes 1000, 2000 sized 5000 × 800.
QRectF units(const QRectF& mm)
{
    const double k = ReportFonts::kUnitsPerMm;
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

QPen penFor(const PreparedItem& it)
{
    // The width is in millimetres. Widths under 0.01 mm are raised to one unit so that hairlines
    // still show.
    QPen pen(it.lineColor, qMax(1.0, it.lineWidth * ReportFonts::kUnitsPerMm));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Only the sides whose bits are set in the frame mask are drawn.
void drawFrame(QPainter& p, const PreparedItem& it)
{
    if (!it.frame)
        return;
    p.setPen(penFor(it));
    const QRectF r = units(it.rect);
    if (it.frame & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (it.frame & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (it.frame & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (it.frame & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void paintItem(QPainter& p, const PreparedItem& it)
{
    switch (it.kind) {
    case PreparedItem::Text: {
        if (it.fill.isValid())
            p.fillRect(units(it.rect), it.fill);
        if (!it.text.isEmpty()) {
            // Padding is removed from each side in millimetres. The clip below uses the full rect,
            // so text may reach into the padding but never past the item.
            const QRectF inner = it.rect.adjusted(it.padding, it.padding, -it.padding, -it.padding);
            p.save();
            p.setClipRect(units(it.rect), Qt::IntersectClip);
            p.setPen(it.font.color);
            // The cache gets the printable form of the text. When the cache declines (returns
            // false), the raw text is laid out and drawn by ReportTextBlock.
            if (ReportPainter::glyphPainting()
                && GlyphTexts::instance().draw(p, printable(it.text), it.font, inner, it.wrap, it.align))
                ++g_glyphTexts;
            else
                ReportTextBlock(it.text, it.font, inner.width(), it.wrap, it.align).draw(p, inner, it.align);
            p.restore();
        }
        // The frame comes after the fill and the text so that the border lies on top of them.
        drawFrame(p, it);
        break;
    }
    case PreparedItem::Line:
        p.setPen(penFor(it));
        // A line runs from the rect's top-left corner to its bottom-right corner, so the rect
        // holds the two end points rather than a box.
        p.drawLine(it.rect.topLeft() * ReportFonts::kUnitsPerMm, it.rect.bottomRight() * ReportFonts::kUnitsPerMm);
        break;
    case PreparedItem::Rect:
        if (it.fill.isValid())
            p.fillRect(units(it.rect), it.fill);
        drawFrame(p, it);
        break;
    case PreparedItem::Image: {
        if (it.image.isNull())
            break;
        QRectF target = units(it.rect);
        // Example: a 200 × 100 image in a 1000 × 1000 target scales to 1000 × 500 and is centred
        // at y 250 to 750.
        if (it.keepAspect) {
            QSizeF s = it.image.size();
            s.scale(target.size(), Qt::KeepAspectRatio);
            target = QRectF(target.center() - QPointF(s.width() / 2, s.height() / 2), s);
        }
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, it.image);
        p.restore();
        break;
    }
    }
}

QPageLayout pageLayout(const PreparedPage& page)
{
    // QPageSize always gets the portrait size, and the orientation is set apart: a 297 × 210 mm
    // page becomes a 210 × 297 size turned Landscape. Zero margins keep the paper corner at the
    // origin.
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

int ReportPainter::glyphTextsPainted() { return g_glyphTexts; }

bool ReportPainter::glyphPainting() { return g_glyphPainting; }
void ReportPainter::setGlyphPainting(bool on) { g_glyphPainting = on; }

void ReportPainter::paintPage(QPainter& painter, const PreparedPage& page, double pixelsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // After this, one unit is pixelsPerMm/100 device pixels; at 600 dpi (23.62 px/mm) that is
    // about 0.236 pixels.
    painter.scale(pixelsPerMm / ReportFonts::kUnitsPerMm, pixelsPerMm / ReportFonts::kUnitsPerMm);
    // Items that overhang the page edge are cut off at the page rather than drawn beyond it.
    painter.setClipRect(QRectF(0, 0, page.size.width() * ReportFonts::kUnitsPerMm,
                               page.size.height() * ReportFonts::kUnitsPerMm));
    for (const PreparedItem& it : page.items)
        paintItem(painter, it);
    painter.restore();
}

QImage ReportPainter::renderPage(const PreparedPage& page, double dpi)
{
    // Example: 150 dpi is 5.906 px/mm, so a 210 × 297 mm page gives a 1240 × 1754 image at 5906
    // dots per metre.
    const double ppm = dpi / 25.4;
    QImage img(qMax(1, qRound(page.size.width() * ppm)), qMax(1, qRound(page.size.height() * ppm)),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(ppm * 1000));
    img.setDotsPerMeterY(qRound(ppm * 1000));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, ppm);
    p.end();
    return img;
}

void ReportPainter::writePdf(const PreparedReport& report, const QString& path, const Progress& progress)
{
    // Opening the file for writing creates or truncates it. It also turns an unwritable path into
    // a ReportError that carries the system's reason.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(path, probe.errorString()));
    probe.close();
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setTitle(report.title);
    pdf.setCreator(QStringLiteral("Kelvora"));
    QPainter p;
    const int n = report.pageCount();
    for (int i = 0; i < n; ++i) {
        const PreparedPage page = report.page(i);
        // The layout is set before begin() for the first page and before newPage() for each later
        // one, so every page keeps its own size and orientation.
        pdf.setPageLayout(pageLayout(page));
        if (i == 0) {
            if (!p.begin(&pdf))
                throw ReportError(QStringLiteral("无法写入文件“%1”。").arg(path));
        } else {
            pdf.newPage();
        }
        paintPage(p, page, pdf.resolution() / 25.4);
        if (progress)
            progress(i + 1, n);
    }
    // With zero pages begin() was never called, so the painter is ended only when it is active.
    if (p.isActive())
        p.end();
}

void ReportPainter::print(const PreparedReport& report, QPrinter& printer, const Progress& progress)
{
    if (report.isEmpty())
        return;
    int from = 1, to = report.pageCount();
    // Only an explicit range with a positive start narrows the pages. Both ends are 1-based and
    // clamped: a range of 3 to 0 on a 10-page report prints pages 3 to 10.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(report.pageCount(), printer.toPage() > 0 ? printer.toPage() : report.pageCount());
    }
    // Full-page mode puts the painter's origin at the paper corner, which matches the zero margins
    // of pageLayout.
    printer.setFullPage(true);
    QPainter p;
    for (int n = from; n <= to; ++n) {
        const PreparedPage page = report.page(n - 1);
        printer.setPageLayout(pageLayout(page));
        if (n == from) {
            if (!p.begin(&printer))
                throw ReportError(QStringLiteral("无法开始打印。"));
        } else {
            printer.newPage();
        }
        paintPage(p, page, printer.resolution() / 25.4);
        // Counts within the range: printing pages 3 to 5 reports 1/3, 2/3 and 3/3.
        if (progress)
            progress(n - from + 1, to - from + 1);
    }
    p.end();
}
