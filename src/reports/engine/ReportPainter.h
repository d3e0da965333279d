#pragma once
#include "PreparedReport.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QTextLayout;

// Fonts of the report layer. Texts are drawn in layout units of 1/100 mm so
// that the preview, the printer, PDF and pictures break lines the same way.
namespace ReportFonts {
constexpr double kUnitsPerMm = 100;
// Maps the families of the original layouts (宋体, MS Sans Serif, ...) to
// the installed Noto CJK fonts. Runs once; safe to call again.
void installSubstitutions();
QFont font(const ReportFontSpec& spec);
}

// A text broken into lines for a box of the given width.
class ReportTextBlock {
public:
    ReportTextBlock(const QString& text, const ReportFontSpec& font, double widthMm, bool wrap,
                    Qt::Alignment align);
    ~ReportTextBlock();
    double heightMm() const;
    int lineCount() const { return m_lines; }
    // Draws into `boxMm` (mm) on a painter whose unit is 1/100 mm.
    void draw(QPainter& painter, const QRectF& boxMm, Qt::Alignment align) const;

private:
    std::unique_ptr<QTextLayout> m_layout;
    double m_lineHeight = 0;  // layout units
    int m_lines = 0;
};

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
    int fontIndex(const ReportFontSpec& spec);
    int lineCount(const QString& text, int font, double widthMm, bool wrap);
    int measure(const QString& text, Font& f, double widthMm, bool wrap) const;
    QList<std::shared_ptr<Font>> m_fonts;
    QHash<Key, int> m_lines;
};

// The one painter of prepared pages: preview, printer, PDF, pictures.
namespace ReportPainter {
// Paints `page` with its top-left corner at the painter's origin, at
// `pixelsPerMm` device pixels per millimetre.
void paintPage(QPainter& painter, const PreparedPage& page, double pixelsPerMm);
// Plain texts are painted from cached glyphs where that gives the pixels of
// shaping them (on by default; off: every text is shaped, for comparison).
bool glyphPainting();
void setGlyphPainting(bool on);
// How many texts have been painted from cached glyphs so far.
int glyphTextsPainted();
// Told the pages done and the pages to do while a long output runs.
using Progress = std::function<void(int done, int total)>;
// The page as a picture on white paper.
QImage renderPage(const PreparedPage& page, double dpi);
// Writes every page to a PDF file; throws ReportError when it cannot.
void writePdf(const PreparedReport& report, const QString& path, const Progress& progress = {});
// Prints the pages in the printer's page range (all when none is set).
void print(const PreparedReport& report, QPrinter& printer, const Progress& progress = {});
}
