#pragma once
#include "PreparedReport.h"

#include <QHash>
#include <QList>
#include <memory>

// How high texts stand in their boxes, for the layout: lines are counted
// at a normal pixel size and scaled to layout units (the same breaks as
// ReportTextBlock within rounding); results are kept by text, font, width
// and wrapping.
class ReportTextMeasurer {
public:
    ReportTextMeasurer();
    ~ReportTextMeasurer();
    // The height in mm of `text` broken for a box `widthMm` wide.
    double heightMm(const QString& text, const ReportFontSpec& font, double widthMm, bool wrap);
    int lineCount(const QString& text, const ReportFontSpec& font, double widthMm, bool wrap);
    // The same by the number that fontIndex() gives a font (found once for
    // texts measured again and again in one font).
    int fontIndex(const ReportFontSpec& spec);
    double heightMm(const QString& text, int font, double widthMm, bool wrap);

private:
    struct Font;
    struct Key {
        QString text;
        int font;
        qint32 width;  // 1/1000 mm
        bool wrap;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.text, k.font, k.width, k.wrap); }
    int lineCount(const QString& text, int font, double widthMm, bool wrap);
    int measure(const QString& text, Font& f, double widthMm, bool wrap) const;
    QList<std::shared_ptr<Font>> m_fonts;
    QHash<Key, int> m_lines;
};
