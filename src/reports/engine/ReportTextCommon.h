#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>
#include <vector>

// Constants and helpers that the text block, the measurer and the glyph
// painter share, so that they lay texts out alike.
namespace ReportTextCommon {
constexpr double kLineFactor = 1.2;    // line height in em
constexpr double kBaselineFactor = 0.95;  // baseline below the line's top, in em

inline QString printable(QString text)
{
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Measuring fonts stay below the sizes whose glyph metrics the font engine
// no longer caches.
constexpr int kMeasurePixels = 40;

// The script of each UTF-16 unit, or kShaped for units that only shaping
// can measure (surrogates, marks, line separators, tabs): read per
// character while measuring, so taken from Qt once.
constexpr quint8 kShaped = 255;
static_assert(QChar::ScriptCount < kShaped);
inline const quint8* scriptTable()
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

} // namespace ReportTextCommon
