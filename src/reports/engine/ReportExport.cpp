/*
 * Writes a PreparedReport out as one HTML file, as one JPEG file per page, or as an Excel
 * workbook. toHtml places each text and picture as an absolutely positioned block sized in
 * millimetres, and draws lines, rectangles and frames into one SVG layer per page. toJpeg renders
 * each page through ReportPainter and hands the image to writeJpeg. toXlsx stacks the pages into
 * one sheet and snaps item positions to a half-millimetre grid whose distinct values become the
 * sheet's columns and rows. Each export calls the optional progress callback once per page and
 * throws ReportError when the file cannot be written.
 */
#include "ReportExport.h"

#include "ReportPainter.h"

#include "JpegFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <map>
#include <vector>
#include <set>

#include <xlsxwriter.h>

namespace {

// Strips quotes, angle brackets, semicolons, braces, backslashes and ampersands, so that a family
// name cannot close the single-quoted font-family value or the style attribute it is placed in.
QString cssFamily(const QString& family)
{
    QString f = family;
    for (QChar c : {QChar('"'), QChar('\''), QChar('<'), QChar('>'), QChar(';'), QChar('{'), QChar('}'),
                    QChar('\\'), QChar('&')})
        f.remove(c);
    return f;
}

// Two decimals and a unit, e.g. 25.4 gives "25.40mm"; every HTML position and size is written this
// way.
QString mm(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }

// Gives "#rrggbb"; any alpha in the colour is dropped.
QString cssColor(const QColor& c) { return c.name(QColor::HexRgb); }

} // namespace

// ---------------------------------------------------------------------------
// HTML

void ReportExport::toHtml(const PreparedReport& report, const QString& path, const Progress& progress)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
         + report.title.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n")
         + QStringLiteral("body { background: #808080; margin: 0; padding: 8px; }\n"
                          ".nav { margin: 8px 0; }\n"
                          ".nav a { color: blue; font-family: 'MS Sans Serif', 'Noto Sans CJK SC', sans-serif; "
                          "font-size: 24px; margin-right: 16px; }\n"
                          ".page { position: relative; background: white; overflow: hidden; margin-bottom: 8px; }\n"
                          ".t { position: absolute; overflow: hidden; box-sizing: border-box; line-height: 1.2; }\n"
                          ".page svg { position: absolute; left: 0; top: 0; }\n")
         + QStringLiteral("</style>\n</head>\n<body>\n");
    // Each page carries an anchor and four links to the first, next, previous and last page; next
    // and previous are clamped, so on page 1 of 3 "previous" points to page1 and on page 3 "next"
    // points to page3.
    const int n = report.pageCount();
    for (int i = 1; i <= n; ++i) {
        const PreparedPage page = report.page(i - 1);
        if (progress)
            progress(i, n);
        h += QStringLiteral("<a id=\"page%1\"></a>\n<div class=\"nav\">").arg(i);
        h += QStringLiteral("<a href=\"#page1\">第一页</a>");
        h += QStringLiteral("<a href=\"#page%1\">下一页</a>").arg(qMin(n, i + 1));
        h += QStringLiteral("<a href=\"#page%1\">上一页</a>").arg(qMax(1, i - 1));
        h += QStringLiteral("<a href=\"#page%1\">最后一页</a>").arg(n);
        h += QStringLiteral("</div>\n");
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                 .arg(mm(page.size.width()), mm(page.size.height()));
        QString svg;
        for (const PreparedItem& it : page.items) {
            const QRectF& r = it.rect;
            // Draws only the sides set in it.frame, each as a separate SVG line in the item's line
            // colour and width.
            auto frameSvg = [&] {
                auto line = [&](QPointF a, QPointF b) {
                    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" "
                                          "stroke-width=\"%6\"/>")
                               .arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())
                               .arg(cssColor(it.lineColor)).arg(it.lineWidth);
                };
                if (it.frame & FrameLeft) line(r.topLeft(), r.bottomLeft());
                if (it.frame & FrameTop) line(r.topLeft(), r.topRight());
                if (it.frame & FrameRight) line(r.topRight(), r.bottomRight());
                if (it.frame & FrameBottom) line(r.bottomLeft(), r.bottomRight());
            };
            // Lines, rectangles and frames go into the page's SVG layer; texts and pictures become
            // positioned elements written straight into the page div.
            switch (it.kind) {
            case PreparedItem::Text: {
                QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;font-family:'%5', "
                                               "'Noto Sans CJK SC', sans-serif;font-size:%6pt;color:%7;"
                                               "padding:%8;")
                                    .arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()),
                                         cssFamily(it.font.family))
                                    .arg(it.font.size)
                                    .arg(cssColor(it.font.color), mm(it.padding));
                if (it.font.bold) style += QStringLiteral("font-weight:bold;");
                if (it.font.italic) style += QStringLiteral("font-style:italic;");
                if (it.font.underline) style += QStringLiteral("text-decoration:underline;");
                // Vertical placement uses a flex column; when both AlignVCenter and AlignBottom
                // are set, centre wins.
                if (it.align & (Qt::AlignVCenter | Qt::AlignBottom))
                    style += QStringLiteral("display:flex;flex-direction:column;justify-content:%1;")
                                 .arg(it.align & Qt::AlignVCenter ? QStringLiteral("center") : QStringLiteral("flex-end"));
                if (it.align & Qt::AlignHCenter) style += QStringLiteral("text-align:center;");
                else if (it.align & Qt::AlignRight) style += QStringLiteral("text-align:right;");
                // Wrapping texts keep line breaks and may break inside a word; others stay on one
                // line and are clipped by the block's overflow: hidden.
                style += it.wrap ? QStringLiteral("white-space:pre-wrap;word-break:break-all;")
                                 : QStringLiteral("white-space:pre;");
                if (it.fill.isValid()) style += QStringLiteral("background:%1;").arg(cssColor(it.fill));
                QString text = it.text;
                // Every line-break form is turned into "\n" first, then the text is escaped, and
                // only then is "\n" replaced by <br>, so the inserted tags are not escaped
                // themselves.
                text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
                text = text.toHtmlEscaped();
                text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
                h += QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>\n").arg(style, text);
                frameSvg();
                break;
            }
            case PreparedItem::Line:
                // SVG numbers are in millimetres because the svg's viewBox below is the page size
                // in millimetres.
                svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>")
                           .arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom())
                           .arg(cssColor(it.lineColor)).arg(it.lineWidth);
                break;
            case PreparedItem::Rect:
                // A rectangle without a valid fill draws only its frame sides.
                if (it.fill.isValid())
                    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>")
                               .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(cssColor(it.fill));
                frameSvg();
                break;
            case PreparedItem::Image: {
                // A null picture writes nothing.
                if (it.image.isNull())
                    break;
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                it.image.save(&buf, "PNG");
                // The picture is embedded as a base64 PNG data URI; keepAspect maps to object-fit
                // contain, otherwise fill stretches it to the rectangle.
                h += QStringLiteral("<img class=\"t\" style=\"left:%1;top:%2;width:%3;height:%4;object-fit:%5\" "
                                    "src=\"data:image/png;base64,%6\">\n")
                         .arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()),
                              it.keepAspect ? QStringLiteral("contain") : QStringLiteral("fill"),
                              QString::fromLatin1(png.toBase64()));
                break;
            }
            }
        }
        // The viewBox equals the page size in millimetres, so one SVG unit is one millimetre on
        // the page.
        if (!svg.isEmpty())
            h += QStringLiteral("<svg width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">%5</svg>\n")
                     .arg(mm(page.size.width()), mm(page.size.height()))
                     .arg(page.size.width())
                     .arg(page.size.height())
                     .arg(svg);
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");

    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // open, write or commit leaves any existing file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(h.toUtf8()) < 0 || !f.commit())
        throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(path, f.errorString()));
}

// ---------------------------------------------------------------------------
// JPEG

void ReportExport::writeJpeg(const QImage& image, const QString& path, int quality)
{
    const QByteArray data = JpegFile::encode(image, quality, true);
    QFile out(path);
    // An empty encoding counts as a failure, as does a short write or failed flush.
    if (data.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.flush())
        throw ReportError(QStringLiteral("无法写入文件“%1”。").arg(path));
    out.close();
    // close() can still report an error after the flush; that also throws.
    if (out.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("无法写入文件“%1”。").arg(path));
}

QStringList ReportExport::toJpeg(const PreparedReport& report, const QString& path, double dpi, int quality,
                                 const Progress& progress)
{
    QStringList files;
    const int n = report.pageCount();
    const QFileInfo fi(path);
    // With more than one page, each file gets "_n" before the suffix: "out.jpg" for three pages
    // gives "out_1.jpg", "out_2.jpg", "out_3.jpg", and "out" gives "out_1" to "out_3"; a single
    // page uses the path unchanged.
    for (int i = 0; i < n; ++i) {
        QString file = path;
        if (n > 1) {
            const QString suffix = fi.suffix();
            const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
            file = base + QStringLiteral("_%1").arg(i + 1) + (suffix.isEmpty() ? QString() : '.' + suffix);
        }
        writeJpeg(ReportPainter::renderPage(report.page(i), dpi), file, quality);
        files << file;
        if (progress)
            progress(i + 1, n);
    }
    // Returns the file names in page order.
    return files;
}

// ---------------------------------------------------------------------------
// Excel

namespace {

// Positions are gathered on a grid of half millimetres.
long gridKey(double mmValue) { return std::lround(mmValue * 2); }

QByteArray utf8(const QString& s) { return s.toUtf8(); }

} // namespace

void ReportExport::toXlsx(const PreparedReport& report, const QString& path, const Progress& progress)
{
    // One text or picture to place, with its top on the sheet, where each page sits below the
    // previous one.
    struct Cell {
        const PreparedItem* item;
        double top;  // on the sheet: pages stacked
    };
    QList<Cell> cells;
    std::set<long> xs, ys;
    // Keyed by a column's grid key: the rightmost edge in millimetres of the items that start
    // there, used as the width of the last column.
    std::map<long, double> colRight;
    double offset = 0;
    // The cells point into the pages: all are kept whole while the sheet is written.
    std::vector<PreparedPage> pages;
    // Reserving up front keeps push_back from reallocating, so the PreparedPage elements the cell
    // pointers reach into stay in place.
    pages.reserve(size_t(report.pageCount()));
    for (int n = 0; n < report.pageCount(); ++n) {
        pages.push_back(report.page(n));
        const PreparedPage& page = pages.back();
        if (progress)
            progress(n + 1, report.pageCount());
        for (const PreparedItem& it : page.items) {
            // Lines and rectangles are not exported; a frame survives only as borders of its
            // text's cell.
            if (it.kind != PreparedItem::Text && it.kind != PreparedItem::Image)
                continue;
            if (it.kind == PreparedItem::Text && it.text.isEmpty())
                continue;
            // Example: with a 297 mm page 1, an item 10 mm from the top of page 2 gets top 307.
            cells.append({&it, offset + it.rect.top()});
            // Grid keys are millimetres times two, rounded: 12.3 and 12.6 mm both give 25, so they
            // fall into the same column.
            xs.insert(gridKey(it.rect.left()));
            ys.insert(gridKey(offset + it.rect.top()));
            double& right = colRight[gridKey(it.rect.left())];
            right = qMax(right, it.rect.right());
        }
        offset += page.size.height();
    }
    // The sets are sorted, so a key's index in these vectors is its column or row number.
    const std::vector<long> colKeys(xs.begin(), xs.end());
    const std::vector<long> rowKeys(ys.begin(), ys.end());
    auto indexOf = [](const std::vector<long>& v, long k) {
        // Every key searched here was inserted above, so lower_bound finds it exactly.
        return lxw_row_t(std::lower_bound(v.begin(), v.end(), k) - v.begin());
    };

    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    // Constant-memory mode would need the rows written in order; the cells here come in page item
    // order, not sorted by row.
    options.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        throw ReportError(QStringLiteral("无法写入文件“%1”。").arg(path));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);

    // Column widths from the distance to the next column (Excel's width unit
    // is about 1.9 mm at the default font), row heights in points.
    for (size_t c = 0; c < colKeys.size(); ++c) {
        const double left = colKeys[c] / 2.0;
        // Example: keys 20 and 60 (10 mm and 30 mm) give a width of 20 / 1.9, about 10.5; no
        // column is narrower than 1.
        const double right = c + 1 < colKeys.size() ? colKeys[c + 1] / 2.0 : colRight[colKeys[c]];
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMax(1.0, (right - left) / 1.9), nullptr);
    }
    // The gap to the next row in points: keys 20 and 30 are 5 mm apart, 5 × 72 / 25.4 ≈ 14.2 pt,
    // at least 6; the last row keeps the default height.
    for (size_t r = 0; r + 1 < rowKeys.size(); ++r)
        worksheet_set_row(ws, lxw_row_t(r), qMax(6.0, (rowKeys[r + 1] - rowKeys[r]) / 2.0 * 72 / 25.4), nullptr);

    QMap<QString, lxw_format*> formats;
    // Formats are cached by font family, size, bold, italic, underline, alignment, wrap, frame and
    // fill: an item whose key is already cached reuses that format.
    auto formatFor = [&](const PreparedItem& it) {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                .arg(it.font.family)
                                .arg(it.font.size)
                                .arg(it.font.bold)
                                .arg(it.font.italic)
                                .arg(it.font.underline)
                                .arg(int(it.align))
                                .arg(it.wrap)
                                .arg(it.frame)
                                .arg(it.fill.isValid() ? it.fill.rgb() : 0u);
        if (lxw_format* f = formats.value(key))
            return f;
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, utf8(it.font.family).constData());
        format_set_font_size(f, it.font.size);
        if (it.font.bold) format_set_bold(f);
        if (it.font.italic) format_set_italic(f);
        if (it.font.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        // QRgb carries alpha in the top byte; the mask leaves the 0xRRGGBB value libxlsxwriter
        // takes.
        format_set_font_color(f, it.font.color.rgb() & 0xFFFFFF);
        if (it.align & Qt::AlignHCenter) format_set_align(f, LXW_ALIGN_CENTER);
        else if (it.align & Qt::AlignRight) format_set_align(f, LXW_ALIGN_RIGHT);
        else format_set_align(f, LXW_ALIGN_LEFT);
        // Horizontal and vertical alignment are separate settings, so this second call keeps the
        // first.
        format_set_align(f, (it.align & Qt::AlignVCenter) ? LXW_ALIGN_VERTICAL_CENTER
                            : (it.align & Qt::AlignBottom) ? LXW_ALIGN_VERTICAL_BOTTOM
                                                            : LXW_ALIGN_VERTICAL_TOP);
        // A text with a line break is wrapped even when the item is not, so the break shows in
        // Excel.
        if (it.wrap || it.text.contains(QLatin1Char('\n'))) format_set_text_wrap(f);
        if (it.frame & FrameLeft) format_set_left(f, LXW_BORDER_THIN);
        if (it.frame & FrameTop) format_set_top(f, LXW_BORDER_THIN);
        if (it.frame & FrameRight) format_set_right(f, LXW_BORDER_THIN);
        if (it.frame & FrameBottom) format_set_bottom(f, LXW_BORDER_THIN);
        if (it.fill.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, it.fill.rgb() & 0xFFFFFF);
        }
        formats.insert(key, f);
        return f;
    };

    QMap<QPair<lxw_row_t, lxw_col_t>, QString> joined;  // texts that meet in one cell
    // The PNG buffers of the pictures are held here until the workbook is closed.
    QList<QByteArray> keepAlive;
    for (const Cell& c : cells) {
        const PreparedItem& it = *c.item;
        const lxw_row_t row = indexOf(rowKeys, gridKey(c.top));
        const lxw_col_t col = lxw_col_t(indexOf(colKeys, gridKey(it.rect.left())));
        if (it.kind == PreparedItem::Image) {
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            it.image.save(&buf, "PNG");
            keepAlive << png;
            lxw_image_options io{};
            // Pictures are placed at 96 dpi: scale them to their size on the page.
            io.x_scale = it.rect.width() / 25.4 * 96 / qMax(1, it.image.width());
            io.y_scale = it.rect.height() / 25.4 * 96 / qMax(1, it.image.height());
            worksheet_insert_image_buffer_opt(ws, row, col, reinterpret_cast<const unsigned char*>(png.constData()),
                                              size_t(png.size()), &io);
            continue;
        }
        QString text = it.text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const auto key = qMakePair(row, col);
        // A second text in the same cell overwrites it as a string, the earlier text, a space,
        // then this one: "Total" then "120" gives "Total 120", even when the first was written as
        // a number.
        if (joined.contains(key)) {
            text = joined.value(key) + QLatin1Char(' ') + text;
            worksheet_write_string(ws, row, col, utf8(text).constData(), formatFor(it));
        } else if (it.hasNumber) {
            worksheet_write_number(ws, row, col, it.number, formatFor(it));
        } else {
            worksheet_write_string(ws, row, col, utf8(text).constData(), formatFor(it));
        }
        // Stores the text as written, so a third text in the cell is appended after both.
        joined.insert(key, text);
    }
    // The file is written on close; a failure is reported with libxlsxwriter's error text.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(path, QString::fromUtf8(lxw_strerror(err))));
}
