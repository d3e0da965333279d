#include "ReportTextMeasurer.h"

#include "ReportFonts.h"
#include "ReportTextBlock.h"
#include "ReportTextCommon.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace ReportTextCommon;

namespace {
constexpr int kMaxCachedTexts = 200000;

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
    // The same for pairs of ASCII characters (digits, amounts), NaN: not yet known.
    std::vector<float> asciiKerning;
    Font(const ReportFontSpec& s, const QFont& f, const QFont& fullFont, double sc, double lh)
        : spec(s), font(f), metrics(f), full(fullFont), scale(sc), lineHeightMm(lh), advances(0x10000, -1.0f),
          fullAdvances(0x10000, -1.0f), overhang(0x10000, 0.0f),
          asciiKerning(0x4000, std::numeric_limits<float>::quiet_NaN())
    {
    }
    // Advances of characters of the Common script (digits, punctuation,
    // spaces) in a run of another script: the text is shaped in that
    // script's font. Key: script << 16 | character.
    QHash<quint32, float> runAdvances;
    // The same for ASCII characters, by script, NaN: not yet known.
    std::vector<std::vector<float>> asciiRunAdvances;
    float runAdvance(QChar::Script script, QChar letter, QChar c)
    {
        if (c.unicode() < 0x80) {
            if (asciiRunAdvances.size() <= size_t(script))
                asciiRunAdvances.resize(size_t(script) + 1);
            std::vector<float>& byChar = asciiRunAdvances[size_t(script)];
            if (byChar.empty())
                byChar.assign(0x80, std::numeric_limits<float>::quiet_NaN());
            float& a = byChar[c.unicode()];
            if (std::isnan(a))
                a = pairAdvance(letter, c);
            return a;
        }
        const quint32 key = (quint32(script) << 16) | c.unicode();
        const auto it = runAdvances.constFind(key);
        if (it != runAdvances.constEnd())
            return it.value();
        const float a = pairAdvance(letter, c);
        runAdvances.insert(key, a);
        return a;
    }
    float pairAdvance(QChar letter, QChar c)
    {
        const QChar pair[2] = {letter, c};
        return float(metrics.horizontalAdvance(QString(pair, 2)) - metrics.horizontalAdvance(QString(letter)));
    }
    // The sum of the characters' advances in the fonts that shaping takes
    // for them, or -1 when the text needs shaping to be measured or breaks
    // its lines (a line feed or a carriage return). Digits,
    // punctuation and spaces take the font of the script of the run they
    // stand in (those before the first letter: the first letter's script),
    // as the text engine itemizes.
    double plainWidth(const QString& text)
    {
        // One pass; a text with common characters before its first letter
        // is summed again once that letter's script is known.
        const quint8* scripts = scriptTable();
        QChar::Script run = QChar::Script_Common;
        QChar letter;
        qsizetype firstLetter = -1;
        double w = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const quint8 script = scripts[c.unicode()];
            if (script == kShaped || c == u'\n' || c == u'\r')
                return -1;
            if (script > QChar::Script_Common) {
                run = QChar::Script(script);
                letter = c;
                if (firstLetter < 0)
                    firstLetter = i;
            }
            w += script > QChar::Script_Common || run <= QChar::Script_Common ? advance(c)
                                                                               : runAdvance(run, letter, c);
        }
        if (firstLetter <= 0)
            return w;
        run = QChar::Script(scripts[text[firstLetter].unicode()]);
        letter = text[firstLetter];
        w = 0;
        for (const QChar c : text) {
            const QChar::Script script = QChar::Script(scripts[c.unicode()]);
            if (script > QChar::Script_Common) {
                run = script;
                letter = c;
            }
            w += script > QChar::Script_Common || run <= QChar::Script_Common ? advance(c)
                                                                               : runAdvance(run, letter, c);
        }
        return w;
    }
    float advance(QChar c)
    {
        float& a = advances[c.unicode()];
        if (a < 0)
            a = float(metrics.horizontalAdvance(c));
        return a;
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
        if (a < 0x80 && b < 0x80) {
            float& k = asciiKerning[(size_t(a) << 7) | b];
            if (std::isnan(k))
                k = shapedKerning(a, b);
            return k;
        }
        const quint32 key = (quint32(a) << 16) | b;
        const auto it = kerning.constFind(key);
        if (it != kerning.constEnd())
            return it.value();
        const float k = shapedKerning(a, b);
        kerning.insert(key, k);
        return k;
    }
    float shapedKerning(char16_t a, char16_t b)
    {
        const QChar pair[2] = {QChar(a), QChar(b)};
        return float(full.horizontalAdvance(QString(pair, 2)) - fullAdvance(a) - fullAdvance(b));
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
    const double plain = f.plainWidth(text);
    if (plain >= 0 || (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))) {
        const double units = qMax(0.0, widthMm * ReportFonts::kUnitsPerMm);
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
    return heightMm(text, fontIndex(font), widthMm, wrap);
}

double ReportTextMeasurer::heightMm(const QString& text, int font, double widthMm, bool wrap)
{
    return lineCount(text, font, widthMm, wrap) * m_fonts[font]->lineHeightMm;
}
