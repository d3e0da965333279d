/*
 * Builds the report fonts. The first call registers fallback families for a fixed set of family
 * names. After that, each spec becomes a QFont whose pixel size is in layout units, with hinting
 * off and antialiasing preferred, so text metrics do not follow any device's pixel grid.
 */
#include "ReportFonts.h"

#include <QStringList>

namespace {
constexpr double kPtToMm = 25.4 / 72.0;
}

void ReportFonts::installSubstitutions()
{
    // The function-local flag makes the substitutions register on the first call only; later calls
    // return at once.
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
    // Points become layout units: 10 pt × 25.4/72 ≈ 3.528 mm, × 100 ≈ 353. The qMax turns a size
    // that would round to 0 into 1.
    f.setPixelSize(qMax(1, qRound(spec.size * kPtToMm * kUnitsPerMm)));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
