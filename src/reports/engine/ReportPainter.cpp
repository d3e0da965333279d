#include "ReportPainter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <vector>

namespace {
constexpr double kPtToMm = 25.4 / 72.0;
constexpr double kLineFactor = 1.2;    // line height in em
constexpr double kBaselineFactor = 0.95;  // baseline below the line's top, in em

QString printable(QString text)
{
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}
}

void ReportFonts::installSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QStringList serif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    const QStringList sans{QStringLiteral("Noto Sans CJK SC")};
    for (const char* f : {"宋体", "新宋体", "SimSun", "NSimSun", "仿宋", "仿宋_GB2312", "FangSong"})
        QFont::insertSubstitutions(QString::fromUtf8(f), serif);
    for (const char* f : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "MS Sans Serif", "Microsoft Sans Serif",
                          "楷体", "楷体_GB2312", "KaiTi"})
        QFont::insertSubstitutions(QString::fromUtf8(f), sans);
}

QFont ReportFonts::font(const ReportFontSpec& spec)
{
    installSubstitutions();
    QFont f(spec.family);
    f.setPixelSize(qMax(1, qRound(spec.size * kPtToMm * kUnitsPerMm)));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// ---------------------------------------------------------------------------

ReportTextBlock::ReportTextBlock(const QString& text, const ReportFontSpec& spec, double widthMm, bool wrap,
                                 Qt::Alignment align)
{
    const QFont f = ReportFonts::font(spec);
    const double em = f.pixelSize();
    m_lineHeight = em * kLineFactor;
    m_layout = std::make_unique<QTextLayout>(printable(text), f);
    QTextOption opt(align & Qt::AlignHorizontal_Mask);
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout->setTextOption(opt);
    const double width = qMax(0.0, widthMm * ReportFonts::kUnitsPerMm);
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, m_lines * m_lineHeight + em * kBaselineFactor - line.ascent()));
        ++m_lines;
    }
    m_layout->endLayout();
}

ReportTextBlock::~ReportTextBlock() = default;

double ReportTextBlock::heightMm() const { return m_lines * m_lineHeight / ReportFonts::kUnitsPerMm; }

void ReportTextBlock::draw(QPainter& painter, const QRectF& boxMm, Qt::Alignment align) const
{
    const double k = ReportFonts::kUnitsPerMm;
    double top = boxMm.top() * k;
    const double h = m_lines * m_lineHeight;
    if (align & Qt::AlignVCenter)
        top += (boxMm.height() * k - h) / 2;
    else if (align & Qt::AlignBottom)
        top += boxMm.height() * k - h;
    m_layout->draw(&painter, QPointF(boxMm.left() * k, top));
}

// ---------------------------------------------------------------------------

namespace {
// Measuring fonts stay below the sizes whose glyph metrics the font engine
// no longer caches.
constexpr int kMeasurePixels = 40;
constexpr int kMaxCachedTexts = 200000;

// The script of each UTF-16 unit, or kShaped for units that only shaping
// can measure (surrogates, marks, line separators, tabs): read per
// character while measuring, so taken from Qt once.
constexpr quint8 kShaped = 255;
static_assert(QChar::ScriptCount < kShaped);
const quint8* scriptTable()
{
    static const std::vector<quint8> table = [] {
        std::vector<quint8> t(0x10000);
        for (int u = 0; u < 0x10000; ++u) {
            const QChar c{char16_t(u)};
            t[size_t(u)] = c.isSurrogate() || c.isMark() || c == QChar::LineSeparator || c == QLatin1Char('\t')
                               ? kShaped
                               : quint8(c.script());
        }
        return t;
    }();
    return table.data();
}

// Characters whose line breaks the layout works out from their own
// advances: Chinese characters, which shape one glyph each in the font of
// their script (other characters take their advance from the script of
// their neighbours).
bool simpleChar(char16_t c) { return c >= 0x3400 && scriptTable()[c] == QChar::Script_Han; }

// Digits with decimal points and thousands separators (row numbers,
// amounts): a text of only these is one run of one font with no break
// opportunity inside.
bool digitChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u','; }

bool digitsOnly(const QString& text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

} // namespace

struct ReportTextMeasurer::Font {
    ReportFontSpec spec;
    QFont font;  // at the measuring size
    QFontMetricsF metrics;
    QFontMetricsF full;  // at the painted size
    double scale = 1;  // layout units per measuring pixel
    double lineHeightMm = 0;
    std::vector<float> advances;  // by UTF-16 unit, -1: not yet known
    std::vector<float> fullAdvances;  // at the painted size, -1: not yet known
    std::vector<float> overhang;  // ink right of the advance at the painted size
    QHash<quint32, float> kerning;  // pair -> change of the pair's width
    Font(const ReportFontSpec& s, const QFont& f, const QFont& fullFont, double sc, double lh)
        : spec(s), font(f), metrics(f), full(fullFont), scale(sc), lineHeightMm(lh), advances(0x10000, -1.0f),
          fullAdvances(0x10000, -1.0f), overhang(0x10000, 0.0f)
    {
    }
    // Advances of characters of the Common script (digits, punctuation,
    // spaces) in a run of another script: the text is shaped in that
    // script's font. Key: script << 16 | character.
    QHash<quint32, float> runAdvances;
    float runAdvance(QChar::Script script, QChar letter, QChar c)
    {
        const quint32 key = (quint32(script) << 16) | c.unicode();
        const auto it = runAdvances.constFind(key);
        if (it != runAdvances.constEnd())
            return it.value();
        const QChar pair[2] = {letter, c};
        const float a = float(metrics.horizontalAdvance(QString(pair, 2)) - metrics.horizontalAdvance(QString(letter)));
        runAdvances.insert(key, a);
        return a;
    }
    // The sum of the characters' advances in the fonts that shaping takes
    // for them, or -1 when the text needs shaping to be measured. Digits,
    // punctuation and spaces take the font of the script of the run they
    // stand in (those before the first letter: the first letter's script),
    // as the text engine itemizes.
    double plainWidth(const QString& text)
    {
        const quint8* scripts = scriptTable();
        QChar::Script first = QChar::Script_Common;
        QChar firstLetter;
        for (const QChar c : text) {
            const quint8 script = scripts[c.unicode()];
            if (script == kShaped)
                return -1;
            if (first <= QChar::Script_Common && script > QChar::Script_Common) {
                first = QChar::Script(script);
                firstLetter = c;
            }
        }
        QChar::Script run = first;
        QChar letter = firstLetter;
        double w = 0;
        for (const QChar c : text) {
            const QChar::Script script = QChar::Script(scripts[c.unicode()]);
            if (script > QChar::Script_Common) {
                run = script;
                letter = c;
            }
            if (script > QChar::Script_Common || run <= QChar::Script_Common) {
                float& a = advances[c.unicode()];
                if (a < 0)
                    a = float(metrics.horizontalAdvance(c));
                w += a;
            } else {
                w += runAdvance(run, letter, c);
            }
        }
        return w;
    }
    float fullAdvance(char16_t c)
    {
        float& a = fullAdvances[c];
        if (a < 0) {
            a = float(full.horizontalAdvance(QChar(c)));
            overhang[c] = float(qMax(0.0, -full.rightBearing(QChar(c))));
        }
        return a;
    }
    float pairKerning(char16_t a, char16_t b)
    {
        const quint32 key = (quint32(a) << 16) | b;
        const auto it = kerning.constFind(key);
        if (it != kerning.constEnd())
            return it.value();
        const QChar pair[2] = {QChar(a), QChar(b)};
        const float k = float(full.horizontalAdvance(QString(pair, 2)) - fullAdvance(a) - fullAdvance(b));
        kerning.insert(key, k);
        return k;
    }
    // Whether the digits 0-9 all have one advance and overhang and no two of
    // them kern: a text of digits then breaks by its length alone.
    int digitsUniform = -1;  // -1: not yet known
    bool uniformDigits()
    {
        if (digitsUniform < 0) {
            digitsUniform = 1;
            const float a = fullAdvance(u'0'), o = overhang[u'0'];
            for (char16_t d = u'0'; d <= u'9'; ++d)
                if (fullAdvance(d) != a || overhang[d] != o)
                    digitsUniform = 0;
            for (char16_t d = u'0'; d <= u'9' && digitsUniform; ++d)
                for (char16_t e = u'0'; e <= u'9'; ++e)
                    if (pairKerning(d, e) != 0)
                        digitsUniform = 0;
        }
        return digitsUniform == 1;
    }
    // breakLines() of texts of digits (row numbers) by length and width.
    QHash<std::pair<qsizetype, double>, int> digitLines;
    // Lines of a wrapped text as QTextLayout breaks it at the painted size,
    // worked out from the characters' advances and break opportunities; -1
    // when a break falls so near the box's edge that only shaping can tell.
    int breakLines(const QString& text, double width);
    int digitBreaks(const QString& text, double width)
    {
        const std::pair<qsizetype, double> key(text.size(), width);
        const auto it = digitLines.constFind(key);
        if (it != digitLines.constEnd())
            return it.value();
        const int n = breakLines(text, width);
        if (digitLines.size() < 4096)
            digitLines.insert(key, n);
        return n;
    }
    int breakParagraph(const QString& text, qsizetype from, qsizetype to, double width);
};

int ReportTextMeasurer::Font::breakLines(const QString& text, double width)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    if (n == 0)
        return -1;
    // All Chinese, or all digits.
    bool han = true, digits = true;
    for (qsizetype i = 0; i < n && (han || digits); ++i) {
        if (s[i] == QChar::LineSeparator)
            continue;
        han = han && simpleChar(s[i]);
        digits = digits && digitChar(s[i]);
    }
    if (!han && !digits)
        return -1;
    int lines = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && s[i] != QChar::LineSeparator)
            continue;
        const int k = from == i ? 1 : breakParagraph(text, from, i, width);
        if (k < 0)
            return -1;
        lines += k;
        from = i + 1;
    }
    return lines;
}

int ReportTextMeasurer::Font::breakParagraph(const QString& text, qsizetype from, qsizetype to, double width)
{
    // Within this of the edge a break is left to shaping (1/100 of a layout unit).
    constexpr double kEdge = 0.01;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16()) + from;
    const qsizetype len = to - from;
    // Width of t[a, b) with the kerning of its pairs, and of the pair before
    // it when it joins a line: the low bound with the tightening pairs only,
    // the high bound with the widening ones only.
    auto span = [&](qsizetype a, qsizetype b, bool joins, double* low, double* high) {
        double w = 0, lo = 0, hi = 0;
        for (qsizetype i = joins ? a : a + 1; i < b; ++i) {
            const float k = pairKerning(t[i - 1], t[i]);
            (k < 0 ? lo : hi) += k;
        }
        for (qsizetype i = a; i < b; ++i)
            w += fullAdvance(t[i]);
        *low = w + lo;
        *high = w + hi;
    };
    double low = 0, high = 0;
    span(0, len, false, &low, &high);
    double ink = 0;
    for (qsizetype i = 0; i < len; ++i)
        ink = qMax(ink, double(overhang[t[i]]));
    if (high + ink + kEdge <= width)
        return 1;

    // Greedy breaks at the opportunities QTextLayout takes; a word wider than
    // the line is broken between any two characters.
    QVarLengthArray<bool, 256> canBreak(len + 1);
    std::fill(canBreak.begin(), canBreak.end(), false);
    // Between digits there is no break opportunity.
    if (std::all_of(t, t + len, [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        canBreak[size_t(len)] = true;
    } else {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, QString::fromRawData(reinterpret_cast<const QChar*>(t), len));
        for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
            canBreak[size_t(p)] = true;
    }
    int lines = 0;
    qsizetype pos = 0;
    while (pos < len) {
        ++lines;
        const qsizetype lineStart = pos;
        double lineLow = 0, lineHigh = 0;
        bool overflow = false;
        while (pos < len) {
            const qsizetype start = pos;
            do
                ++pos;
            while (pos < len && !canBreak[size_t(pos)]);
            double lo = 0, hi = 0;
            span(start, pos, start > lineStart, &lo, &hi);
            const double newLow = lineLow + lo, newHigh = lineHigh + hi + overhang[t[pos - 1]];
            if (newLow > width + kEdge) {
                if (start > lineStart) {
                    pos = start;
                    break;
                }
                overflow = true;
                break;
            }
            if (newHigh + kEdge > width)
                return -1;
            lineLow = newLow;
            lineHigh = lineHigh + hi;
        }
        if (!overflow)
            continue;
        pos = lineStart;
        double w = 0;
        while (pos < len) {
            if (pos > lineStart && pairKerning(t[pos - 1], t[pos]) != 0)
                return -1;
            const double nw = w + fullAdvance(t[pos]);
            if (pos > lineStart) {
                if (nw > width + kEdge)
                    break;
                if (nw + overhang[t[pos]] + kEdge > width)
                    return -1;
            }
            w = nw;
            ++pos;
        }
    }
    return lines;
}

ReportTextMeasurer::ReportTextMeasurer() = default;
ReportTextMeasurer::~ReportTextMeasurer() = default;

int ReportTextMeasurer::fontIndex(const ReportFontSpec& spec)
{
    for (int i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i]->spec == spec)
            return i;
    QFont f = ReportFonts::font(spec);
    const int full = f.pixelSize();
    const int small = qMin(full, kMeasurePixels);
    const QFont fullFont = f;
    f.setPixelSize(small);
    m_fonts << std::make_shared<Font>(spec, f, fullFont, double(full) / small,
                                      full * kLineFactor / ReportFonts::kUnitsPerMm);
    return int(m_fonts.size() - 1);
}

namespace {

// Lines of a text laid out at two widths; the text is shaped once.
std::pair<int, int> layoutLines(const QString& text, const QFont& font, double narrow, double wide)
{
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.setCacheEnabled(true);
    auto count = [&](double width) {
        int lines = 0;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(qMax(0.0, width));
            ++lines;
        }
        layout.endLayout();
        return lines;
    };
    const int a = count(narrow);
    return {a, count(wide)};
}

} // namespace

int ReportTextMeasurer::measure(const QString& text, Font& f, double widthMm, bool wrap) const
{
    const QString printed = printable(text);
    if (!wrap)
        return int(printed.count(QChar::LineSeparator)) + 1;
    // Advances at the measuring size, scaled, differ from those at full size
    // by far less than this margin; a text whose breaks move within it is
    // measured at full size.
    const double units = qMax(0.0, widthMm * ReportFonts::kUnitsPerMm);
    const int broken = f.breakLines(printed, units);
    if (broken > 0)
        return broken;
    const double width = units / f.scale;
    const double margin = (units * 0.002 + 2) / f.scale;
    // Kerning and shaping move a text's width by a few per cent at most.
    const double plain = f.plainWidth(printed);
    if (plain >= 0 && plain * 1.05 <= width - margin)
        return 1;
    // A text without a sum of advances is shaped once, by the line count.
    if (plain >= 0 && !printed.contains(QChar::LineSeparator) && plain * 0.95 <= width + margin) {
        const double advance = f.metrics.horizontalAdvance(printed);
        if (advance <= width - margin)
            return 1;
        if (advance <= width + margin)
            return ReportTextBlock(text, f.spec, widthMm, true, Qt::AlignLeft).lineCount();
    }
    const auto [narrow, wide] = layoutLines(printed, f.font, width - margin, width + margin);
    if (narrow == wide)
        return narrow;
    return ReportTextBlock(text, f.spec, widthMm, true, Qt::AlignLeft).lineCount();
}

int ReportTextMeasurer::lineCount(const QString& text, const ReportFontSpec& font, double widthMm, bool wrap)
{
    return lineCount(text, fontIndex(font), widthMm, wrap);
}

int ReportTextMeasurer::lineCount(const QString& text, int fi, double widthMm, bool wrap)
{
    // Texts that need no shaping are measured again rather than kept.
    if (!wrap)
        return measure(text, *m_fonts[fi], widthMm, wrap);
    Font& f = *m_fonts[fi];
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        const double units = qMax(0.0, widthMm * ReportFonts::kUnitsPerMm);
        const double plain = f.plainWidth(text);
        if (plain >= 0 && plain * 1.05 <= (units - units * 0.002 - 2) / f.scale)
            return 1;
        const int broken = digitsOnly(text) && f.uniformDigits() ? f.digitBreaks(text, units) : f.breakLines(text, units);
        if (broken > 0)
            return broken;
    }
    Key key{text, fi, qint32(qRound(widthMm * 1000)), wrap};
    const auto it = m_lines.constFind(key);
    if (it != m_lines.constEnd())
        return it.value();
    const int n = measure(text, *m_fonts[fi], widthMm, wrap);
    if (m_lines.size() >= kMaxCachedTexts)
        m_lines.clear();
    m_lines.insert(std::move(key), n);
    return n;
}

double ReportTextMeasurer::heightMm(const QString& text, const ReportFontSpec& font, double widthMm, bool wrap)
{
    const int fi = fontIndex(font);
    return lineCount(text, fi, widthMm, wrap) * m_fonts[fi]->lineHeightMm;
}

// ---------------------------------------------------------------------------

namespace {

QRectF units(const QRectF& mm)
{
    const double k = ReportFonts::kUnitsPerMm;
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

QPen penFor(const PreparedItem& it)
{
    QPen pen(it.lineColor, qMax(1.0, it.lineWidth * ReportFonts::kUnitsPerMm));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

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
            const QRectF inner = it.rect.adjusted(it.padding, it.padding, -it.padding, -it.padding);
            ReportTextBlock block(it.text, it.font, inner.width(), it.wrap, it.align);
            p.save();
            p.setClipRect(units(it.rect), Qt::IntersectClip);
            p.setPen(it.font.color);
            block.draw(p, inner, it.align);
            p.restore();
        }
        drawFrame(p, it);
        break;
    }
    case PreparedItem::Line:
        p.setPen(penFor(it));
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
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

void ReportPainter::paintPage(QPainter& painter, const PreparedPage& page, double pixelsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(pixelsPerMm / ReportFonts::kUnitsPerMm, pixelsPerMm / ReportFonts::kUnitsPerMm);
    painter.setClipRect(QRectF(0, 0, page.size.width() * ReportFonts::kUnitsPerMm,
                               page.size.height() * ReportFonts::kUnitsPerMm));
    for (const PreparedItem& it : page.items)
        paintItem(painter, it);
    painter.restore();
}

QImage ReportPainter::renderPage(const PreparedPage& page, double dpi)
{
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
    if (p.isActive())
        p.end();
}

void ReportPainter::print(const PreparedReport& report, QPrinter& printer, const Progress& progress)
{
    if (report.isEmpty())
        return;
    int from = 1, to = report.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(report.pageCount(), printer.toPage() > 0 ? printer.toPage() : report.pageCount());
    }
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
        if (progress)
            progress(n - from + 1, to - from + 1);
    }
    p.end();
}
