#pragma once
#include "PreparedReport.h"
#include "ReportFonts.h"
#include "ReportTextBlock.h"
#include "ReportTextMeasurer.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;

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
