#pragma once
#include "PreparedReport.h"

#include <QFont>
#include <QImage>
#include <memory>

class QPainter;
class QPrinter;
class QTextLayout;

// Fonts of the report layer. Texts are measured and drawn in layout units
// of 1/100 mm so that the preview, the printer, PDF and pictures break lines
// the same way.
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
    // Draws into `boxMm` (mm) on a painter whose unit is 1/100 mm.
    void draw(QPainter& painter, const QRectF& boxMm, Qt::Alignment align) const;

private:
    std::unique_ptr<QTextLayout> m_layout;
    double m_lineHeight = 0;  // layout units
    int m_lines = 0;
};

// The one painter of prepared pages: preview, printer, PDF, pictures.
namespace ReportPainter {
// Paints `page` with its top-left corner at the painter's origin, at
// `pixelsPerMm` device pixels per millimetre.
void paintPage(QPainter& painter, const PreparedPage& page, double pixelsPerMm);
// The page as a picture on white paper.
QImage renderPage(const PreparedPage& page, double dpi);
// Writes every page to a PDF file; throws ReportError when it cannot.
void writePdf(const PreparedReport& report, const QString& path);
// Prints the pages in the printer's page range (all when none is set).
void print(const PreparedReport& report, QPrinter& printer);
}
