#pragma once
#include "PreparedReport.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <memory>
#include <vector>

class QPainter;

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
