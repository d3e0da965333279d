#pragma once
#include "PreparedReport.h"

#include <memory>

class QPainter;
class QTextLayout;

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
