/*
 * Paints simple report texts by placing glyphs at stored advances, instead of having QTextLayout
 * shape them again at the printed size, and returns false whenever the result might differ so that
 * the caller can draw another way. font() keeps, per font spec, a full-size QFont and a
 * measuring-size QFont, the faces that the Latin, Han and digit probes fall into, and one ascent.
 * draw() screens the painter and the characters, shapes the text once at the measuring size to
 * confirm one glyph per character at plain advances, and then lays out each script run at
 * full-size advances, aligned within the box.
 */
#include "GlyphTexts.h"

#include "ReportFonts.h"
#include "ReportTextCommon.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

using namespace ReportTextCommon;

namespace {

// A length in 1/64 unit as the text engine takes it (cut, not rounded).
qint32 fixed(double v) { return qint32(v * 64); }

// The runs of a one-line layout of `text`, with the line's ascent.
QList<QGlyphRun> shapedRuns(const QString& text, const QFont& font, qreal* ascent = nullptr)
{
    // With no wrapping and a line width far beyond any text, the whole text lands on this single
    // line, so the runs cover all of it.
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

} // namespace

GlyphTexts::Font& GlyphTexts::font(const ReportFontSpec& spec)
{
    // Fonts are found by a linear search on the spec. Each Font is held by unique_ptr, so
    // references already handed out stay valid as the vector grows.
    for (const auto& f : m_fonts)
        if (f->spec == spec)
            return *f;
    auto f = std::make_unique<Font>();
    f->spec = spec;
    f->full = ReportFonts::font(spec);
    f->small = f->full;
    // The measuring size never exceeds the full size: it is the full pixel size capped at
    // kMeasurePixels.
    f->small.setPixelSize(qMin(f->full.pixelSize(), kMeasurePixels));
    // The faces that Latin, Chinese and common characters take, at both sizes.
    f->usable = !spec.underline;
    for (const QString& probe : {QStringLiteral("a"), QString(QChar(0x4E2D)), QStringLiteral("1")}) {
        qreal ascent = 0;
        const QList<QGlyphRun> full = shapedRuns(probe, f->full, &ascent);
        const QList<QGlyphRun> small = shapedRuns(probe, f->small);
        // A probe that splits into more than one run at either size makes the font unusable.
        if (full.size() != 1 || small.size() != 1) {
            f->usable = false;
            break;
        }
        // Every probe after the first must give the same ascent, in 1/64 units, because draw()
        // places every run of a line on one baseline.
        const qint32 a = qRound(ascent * 64);
        if (f->faces.empty())
            f->ascent = a;
        else if (a != f->ascent)
            f->usable = false;
        // Faces are keyed by their measuring-size raw font, so probes that fall in the same face
        // add it only once.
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
    // The text is drawn here only on the raster engine, without justified or absolute alignment,
    // with at most 1000 characters, and only on the application's thread.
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
    // The printed pixel size is the font's pixel size times the device scale, taken as the square
    // root of the transform's determinant. For example, a 10 px font under a 2x scale has
    // determinant 4 and gives 20 px. The cut-off is 0.95 × 64 = 60.8 px by default.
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
    // The box width is converted to units and then to 1/64, and a negative width clamps to zero.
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
            // Characters marked as needing shaping, control characters and the 0x7F–0x9F range
            // send the text back.
            const quint8 sc = scripts[c];
            if (sc == kShaped || c < 0x20 || (c >= 0x7F && c < 0xA0))
                return false;
            const QChar::Category cat = QChar::category(char32_t(c));
            // Format characters, private-use characters, unassigned characters and paragraph
            // separators are refused.
            if (cat == QChar::Other_Format || cat == QChar::Other_PrivateUse || cat == QChar::Other_NotAssigned
                || cat == QChar::Separator_Paragraph)
                return false;
            const QChar::Direction dir = QChar::direction(char32_t(c));
            // Right-to-left characters, Arabic numbers, non-spacing marks and embedding or isolate
            // controls are refused, since their places would not follow the advances.
            if (dir == QChar::DirR || dir == QChar::DirAL || dir == QChar::DirAN || dir == QChar::DirNSM
                || (dir >= QChar::DirLRE && dir <= QChar::DirPDF) || dir >= QChar::DirLRI)
                return false;
            // Beyond scripts at or below Common, only Latin and Han are accepted.
            if (sc > QChar::Script_Common && sc != QChar::Script_Latin && sc != QChar::Script_Han)
                return false;
            // The first Latin or Han character back-fills every earlier character with its script.
            // For example, "12ab" gives four Latin characters. A text with no letters stays all
            // Common.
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
        // The huge width never wraps, so each line separator starts a new QTextLine, and lines are
        // created until the layout reports an invalid one.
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
    // i runs one past the end, so the last paragraph, which has no separator after it, is handled
    // too.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && s[i] != QChar::LineSeparator)
            continue;
        const qsizetype len = i - from;
        // More paragraphs than shaped lines means that the layout broke the text differently.
        if (lines.size() >= shaped.lineCount())
            return false;
        const QTextLine shapedLine = shaped.lineAt(int(lines.size()));
        // The shaped line must start at the paragraph and cover it plus its separator, which the
        // last paragraph does not have.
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
            // A glyph run must match exactly one script run, one glyph per character. For example,
            // "ab" followed by a space and a Han character gives a Latin run of three glyphs and a
            // Han run of one.
            qsizetype end = at;
            while (end < len && script[from + end] == script[from + at])
                ++end;
            if (at >= len || idx.size() != end - at || pos.size() != idx.size())
                return false;
            // The run's face must be one of the faces that font() recorded.
            const int fi = f.faceOf(r.rawFont());
            if (fi < 0)
                return false;
            Face& face = f.faces[size_t(fi)];
            Run run{fi, glyphs.size(), glyphs.size(), 0};
            for (qsizetype g = 0; g < idx.size(); ++g) {
                const quint32 gi = idx[g];
                // Glyph 0, or a glyph other than the one in the character map, means substitution
                // or a ligature, which stored advances cannot reproduce.
                if (gi == 0 || face.glyph(t[at + g]) != gi)
                    return false;
                // smallX tracks where the next glyph should sit after the previous measuring-size
                // advances. Any kerning or offset moves a glyph off that spot or off the first
                // glyph's baseline, and the text is then refused.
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
                // x holds the glyph's offset within its run at full size, taken before its own
                // advance is added.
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
    // Every shaped line must have been matched to a paragraph.
    if (lines.size() != shaped.lineCount())
        return false;

    // Places as ReportTextBlock lays the lines out and QTextLine draws them.
    const double em = f.full.pixelSize();
    // Centred or bottom text moves the block down by the spare height, which is negative when the
    // lines are taller than the box.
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
        // A line's top is l line heights plus the baseline factor's drop minus the ascent, cut to
        // 1/64. The baseline adds the ascent back.
        const qint32 lineY = fixed(l * lineHeight + em * kBaselineFactor - f.ascent / 64.0);
        const qint32 baseline = topFixed + lineY + f.ascent;
        qint32 xAt = left;
        // Right and centre alignment shift the line by the spare width; the centre shift uses
        // integer halving in 1/64 units.
        if (h & Qt::AlignRight)
            xAt += lineWidth - line.width;
        else if (h & Qt::AlignHCenter)
            xAt += (lineWidth - line.width) / 2;
        // Each run is drawn in its face's full-size raw font, at positions relative to the run's
        // start, with the painter moved to the run's origin and then restored to the saved
        // transform.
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
