#pragma once
#include "PreparedReport.h"

#include <QStringList>
#include <functional>

// Exports of prepared reports. Each throws ReportError when a file cannot be
// written.
namespace ReportExport {
// Told the pages done and the pages to do while an export runs.
using Progress = std::function<void(int done, int total)>;
// Excel workbook (.xlsx): every page on one sheet, texts placed in cells by
// their position, numbers as numbers, pictures as pictures.
void toXlsx(const PreparedReport& report, const QString& path, const Progress& progress = {});
// One HTML file: every page with the links "第一页", "下一页", "上一页",
// "最后一页"; every text escaped.
void toHtml(const PreparedReport& report, const QString& path, const Progress& progress = {});
// One JPEG picture per page at screen resolution (96 dpi). A one-page report
// is written to `path`; more pages go to "name_1.jpg", "name_2.jpg", ...
// Returns the files written.
QStringList toJpeg(const PreparedReport& report, const QString& path, double dpi = 96, int quality = 90,
                   const Progress& progress = {});
// Encodes a picture as a colour JPEG file (libjpeg).
void writeJpeg(const QImage& image, const QString& path, int quality);
}
