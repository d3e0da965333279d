#pragma once
#include "PreparedReport.h"

#include <QFont>

// Fonts of the report layer. Texts are drawn in layout units of 1/100 mm so
// that the preview, the printer, PDF and pictures break lines the same way.
namespace ReportFonts {
constexpr double kUnitsPerMm = 100;
// Maps the families of the original layouts (宋体, MS Sans Serif, ...) to
// the installed Noto CJK fonts. Runs once; safe to call again.
void installSubstitutions();
QFont font(const ReportFontSpec& spec);
}
