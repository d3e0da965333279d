#include "ReportPainter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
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
    m_layout->setCacheEnabled(true);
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

bool g_glyphPainting = true;
int g_glyphTexts = 0;

// Plain texts are painted from glyphs and advances kept per font instead of
// being shaped again at the layout's size, where the font engine keeps no
// glyph metrics. Only where the pixels are those of QTextLayout: on the
// raster engine at sizes it draws from its glyph cache, each paragraph on
// one line, every script run in one face with the glyphs of its character
// map and no kerning, ligatures or marks (checked by shaping the paragraph at
// the measuring size). Other texts go through ReportTextBlock. Used from the
// GUI thread only.
class GlyphTexts {
public:
    static GlyphTexts& instance()
    {
        static GlyphTexts texts;
        return texts;
    }
    bool draw(QPainter& p, const QString& printed, const ReportFontSpec& spec, const QRectF& boxMm, bool wrap,
              Qt::Alignment align);

private:
    struct Face {
        QRawFont full, small;
        QHash<char16_t, quint32> glyphs;  // character map, read once per character
        struct Metrics {
            qint32 full = 0, small = 0;  // advances, 1/64 unit
            qint32 overhang = -1;  // ink right of the advance at full size, -1: not yet known
            bool known = false;  // the font engine gave both advances
        };
        QHash<quint32, Metrics> metrics;
        quint32 glyph(char16_t c)
        {
            const auto it = glyphs.constFind(c);
            if (it != glyphs.constEnd())
                return it.value();
            const QChar ch(c);
            quint32 g = 0;
            int n = 1;
            if (!small.glyphIndexesForChars(&ch, 1, &g, &n) || n != 1)
                g = 0;
            glyphs.insert(c, g);
            return g;
        }
        const Metrics& metricsOf(quint32 g)
        {
            auto it = metrics.find(g);
            if (it == metrics.end()) {
                QPointF a, b;
                Metrics m;
                if (full.advancesForGlyphIndexes(&g, &a, 1) && small.advancesForGlyphIndexes(&g, &b, 1)) {
                    m.full = qRound(a.x() * 64);
                    m.small = qRound(b.x() * 64);
                    m.known = true;
                }
                it = metrics.insert(g, m);
            }
            return it.value();
        }
        qint32 overhang(quint32 g)
        {
            Metrics& m = metrics[g];
            if (m.overhang < 0) {
                const QRectF box = full.boundingRect(g);
                m.overhang = qMax(0, qCeil((box.right() - m.full / 64.0) * 64) + 1);
            }
            return m.overhang;
        }
    };
    struct Font {
        ReportFontSpec spec;
        QFont full, small;
        bool usable = false;
        qint32 ascent = 0;  // 1/64 unit, at full size
        std::vector<Face> faces;
        // The face of a run shaped at the measuring size, or -1.
        int faceOf(const QRawFont& small) const
        {
            for (size_t i = 0; i < faces.size(); ++i)
                if (faces[i].small.familyName() == small.familyName() && faces[i].small.styleName() == small.styleName()
                    && faces[i].small.pixelSize() == small.pixelSize() && faces[i].small.weight() == small.weight()
                    && faces[i].small.style() == small.style())
                    return int(i);
            return -1;
        }
    };
    Font& font(const ReportFontSpec& spec);
    std::vector<std::unique_ptr<Font>> m_fonts;
};

// A length in 1/64 unit as the text engine takes it (cut, not rounded).
qint32 fixed(double v) { return qint32(v * 64); }

// The runs of a one-line layout of `text`, with the line's ascent.
QList<QGlyphRun> shapedRuns(const QString& text, const QFont& font, qreal* ascent = nullptr)
{
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    if (ascent)
        *ascent = line.ascent();
    return line.glyphRuns();
}

GlyphTexts::Font& GlyphTexts::font(const ReportFontSpec& spec)
{
    for (const auto& f : m_fonts)
        if (f->spec == spec)
            return *f;
    auto f = std::make_unique<Font>();
    f->spec = spec;
    f->full = ReportFonts::font(spec);
    f->small = f->full;
    f->small.setPixelSize(qMin(f->full.pixelSize(), kMeasurePixels));
    // The faces that Latin, Chinese and common characters take, at both sizes.
    f->usable = !spec.underline;
    for (const QString& probe : {QStringLiteral("a"), QString(QChar(0x4E2D)), QStringLiteral("1")}) {
        qreal ascent = 0;
        const QList<QGlyphRun> full = shapedRuns(probe, f->full, &ascent);
        const QList<QGlyphRun> small = shapedRuns(probe, f->small);
        if (full.size() != 1 || small.size() != 1) {
            f->usable = false;
            break;
        }
        const qint32 a = qRound(ascent * 64);
        if (f->faces.empty())
            f->ascent = a;
        else if (a != f->ascent)
            f->usable = false;
        if (f->faceOf(small[0].rawFont()) < 0) {
            Face face;
            face.full = full[0].rawFont();
            face.small = small[0].rawFont();
            f->faces.push_back(std::move(face));
        }
    }
    m_fonts.push_back(std::move(f));
    return *m_fonts.back();
}

bool GlyphTexts::draw(QPainter& p, const QString& printed, const ReportFontSpec& spec, const QRectF& boxMm, bool wrap,
                      Qt::Alignment align)
{
    const Qt::Alignment h = align & Qt::AlignHorizontal_Mask;
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster || (h & Qt::AlignJustify)
        || (h & Qt::AlignAbsolute) || printed.size() > 1000 || !qApp || QThread::currentThread() != qApp->thread())
        return false;
    Font& f = font(spec);
    if (!f.usable)
        return false;
    // The raster engine draws glyphs from its cache below this size on the
    // device, and as paths above it.
    static const double maxCached = [] {
        const int env = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return double(env ? env : 64);
    }();
    const double px = f.full.pixelSize() * std::sqrt(qAbs(p.deviceTransform().determinant()));
    if (px >= maxCached * 0.95)
        return false;

    struct Run {
        int face;
        qsizetype from, to;  // glyphs
        qint32 width;  // 1/64 unit, at full size
    };
    struct Line {
        qsizetype runFrom, runTo;
        qint32 width;
    };
    const char16_t* s = reinterpret_cast<const char16_t*>(printed.utf16());
    const qsizetype n = printed.size();
    const double k = ReportFonts::kUnitsPerMm;
    const qint32 lineWidth = fixed(qMax(0.0, boxMm.width() * k));
    // Script runs as the text engine makes them: common characters (digits,
    // punctuation, spaces, line separators) join the run before them, or the
    // first run.
    const quint8* scripts = scriptTable();
    QVarLengthArray<quint8, 128> script(n);
    quint8 current = QChar::Script_Common;
    for (qsizetype j = 0; j < n; ++j) {
        const char16_t c = s[j];
        if (c != QChar::LineSeparator) {
            const quint8 sc = scripts[c];
            if (sc == kShaped || c < 0x20 || (c >= 0x7F && c < 0xA0))
                return false;
            const QChar::Category cat = QChar::category(char32_t(c));
            if (cat == QChar::Other_Format || cat == QChar::Other_PrivateUse || cat == QChar::Other_NotAssigned
                || cat == QChar::Separator_Paragraph)
                return false;
            const QChar::Direction dir = QChar::direction(char32_t(c));
            if (dir == QChar::DirR || dir == QChar::DirAL || dir == QChar::DirAN || dir == QChar::DirNSM
                || (dir >= QChar::DirLRE && dir <= QChar::DirPDF) || dir >= QChar::DirLRI)
                return false;
            if (sc > QChar::Script_Common && sc != QChar::Script_Latin && sc != QChar::Script_Han)
                return false;
            if (sc > QChar::Script_Common) {
                if (current <= QChar::Script_Common)
                    std::fill(script.begin(), script.begin() + j, sc);
                current = sc;
            }
        }
        script[j] = current;
    }

    // Shaped at the measuring size: lines, runs, faces, glyphs and places.
    QTextLayout shaped(printed, f.small);
    {
        QTextOption opt;
        opt.setWrapMode(QTextOption::NoWrap);
        shaped.setTextOption(opt);
        shaped.beginLayout();
        for (;;) {
            QTextLine line = shaped.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(1e6);
        }
        shaped.endLayout();
    }
    QVarLengthArray<quint32, 128> glyphs;
    QVarLengthArray<qint32, 128> x;  // in its run, 1/64 unit
    QVarLengthArray<Run, 8> runs;
    QVarLengthArray<Line, 4> lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && s[i] != QChar::LineSeparator)
            continue;
        const qsizetype len = i - from;
        if (lines.size() >= shaped.lineCount())
            return false;
        const QTextLine shapedLine = shaped.lineAt(int(lines.size()));
        if (shapedLine.textStart() != from || shapedLine.textLength() != len + (i < n ? 1 : 0))
            return false;
        Line line{runs.size(), runs.size(), 0};
        const QList<QGlyphRun> shapedRuns = len > 0 ? shapedLine.glyphRuns() : QList<QGlyphRun>();
        const char16_t* t = s + from;
        qsizetype at = 0;
        qint32 smallX = 0;
        qreal smallY = 0;
        bool first = true;
        for (const QGlyphRun& r : shapedRuns) {
            const QList<quint32> idx = r.glyphIndexes();
            const QList<QPointF> pos = r.positions();
            qsizetype end = at;
            while (end < len && script[from + end] == script[from + at])
                ++end;
            if (at >= len || idx.size() != end - at || pos.size() != idx.size())
                return false;
            const int fi = f.faceOf(r.rawFont());
            if (fi < 0)
                return false;
            Face& face = f.faces[size_t(fi)];
            Run run{fi, glyphs.size(), glyphs.size(), 0};
            for (qsizetype g = 0; g < idx.size(); ++g) {
                const quint32 gi = idx[g];
                if (gi == 0 || face.glyph(t[at + g]) != gi)
                    return false;
                if (first) {
                    smallX = qRound(pos[g].x() * 64);
                    smallY = pos[g].y();
                    first = false;
                }
                if (qRound(pos[g].x() * 64) != smallX || pos[g].y() != smallY)
                    return false;
                const Face::Metrics& m = face.metricsOf(gi);
                if (!m.known)
                    return false;
                smallX += m.small;
                glyphs.append(gi);
                x.append(run.width);
                run.width += m.full;
            }
            run.to = glyphs.size();
            line.width += run.width;
            runs.append(run);
            at = end;
        }
        if (at != len)
            return false;
        line.runTo = runs.size();
        if (len > 0) {
            // Fits on one line: the widest the line breaking can see is the
            // whole paragraph with the ink of its widest-reaching glyph.
            if (wrap && line.width + qRound(f.full.pixelSize() * 64.0) > lineWidth) {
                qint32 ink = 0;
                for (qsizetype r = line.runFrom; r < line.runTo; ++r)
                    for (qsizetype g = runs[r].from; g < runs[r].to; ++g)
                        ink = qMax(ink, f.faces[size_t(runs[r].face)].overhang(glyphs[g]));
                if (line.width + ink + 64 > lineWidth)
                    return false;
            }
            // Trailing spaces stand outside the width an aligned line centres.
            if ((h & (Qt::AlignRight | Qt::AlignHCenter)) && QChar(t[len - 1]).isSpace())
                return false;
        }
        lines.append(line);
        from = i + 1;
    }
    if (lines.size() != shaped.lineCount())
        return false;

    // Places as ReportTextBlock lays the lines out and QTextLine draws them.
    const double em = f.full.pixelSize();
    const double lineHeight = em * kLineFactor;
    double top = boxMm.top() * k;
    const double height = lines.size() * lineHeight;
    if (align & Qt::AlignVCenter)
        top += (boxMm.height() * k - height) / 2;
    else if (align & Qt::AlignBottom)
        top += boxMm.height() * k - height;
    const qint32 left = fixed(boxMm.left() * k);
    const qint32 topFixed = fixed(top);
    const QTransform saved = p.worldTransform();
    QList<quint32> runGlyphs;
    QList<QPointF> runPositions;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        if (line.runFrom == line.runTo)
            continue;
        const qint32 lineY = fixed(l * lineHeight + em * kBaselineFactor - f.ascent / 64.0);
        const qint32 baseline = topFixed + lineY + f.ascent;
        qint32 xAt = left;
        if (h & Qt::AlignRight)
            xAt += lineWidth - line.width;
        else if (h & Qt::AlignHCenter)
            xAt += (lineWidth - line.width) / 2;
        for (qsizetype r = line.runFrom; r < line.runTo; ++r) {
            const Run& run = runs[r];
            runGlyphs.resize(run.to - run.from);
            runPositions.resize(run.to - run.from);
            for (qsizetype g = run.from; g < run.to; ++g) {
                runGlyphs[g - run.from] = glyphs[g];
                runPositions[g - run.from] = QPointF(x[g] / 64.0, 0);
            }
            QGlyphRun glyphRun;
            glyphRun.setRawFont(f.faces[size_t(run.face)].full);
            glyphRun.setGlyphIndexes(runGlyphs);
            glyphRun.setPositions(runPositions);
            p.translate(xAt / 64.0, baseline / 64.0);
            p.drawGlyphRun(QPointF(0, 0), glyphRun);
            p.setWorldTransform(saved);
            xAt += run.width;
        }
    }
    return true;
}

} // namespace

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
            p.save();
            p.setClipRect(units(it.rect), Qt::IntersectClip);
            p.setPen(it.font.color);
            if (ReportPainter::glyphPainting()
                && GlyphTexts::instance().draw(p, printable(it.text), it.font, inner, it.wrap, it.align))
                ++g_glyphTexts;
            else
                ReportTextBlock(it.text, it.font, inner.width(), it.wrap, it.align).draw(p, inner, it.align);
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

int ReportPainter::glyphTextsPainted() { return g_glyphTexts; }

bool ReportPainter::glyphPainting() { return g_glyphPainting; }
void ReportPainter::setGlyphPainting(bool on) { g_glyphPainting = on; }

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
