/*
 * Lays a text out once with QTextLayout for a given width, so that its height can be asked before
 * painting and the same lines drawn later. The constructor turns line breaks into line separators
 * and places every line at a fixed pitch. heightMm converts that height back to mm, and draw
 * shifts the block for vertical alignment.
 */
#include "ReportTextBlock.h"

#include "ReportFonts.h"
#include "ReportTextCommon.h"

#include <QPainter>
#include <QTextLayout>

using namespace ReportTextCommon;

ReportTextBlock::ReportTextBlock(const QString& text, const ReportFontSpec& spec, double widthMm, bool wrap,
                                 Qt::Alignment align)
{
    const QFont f = ReportFonts::font(spec);
    const double em = f.pixelSize();
    m_lineHeight = em * kLineFactor;
    m_layout = std::make_unique<QTextLayout>(printable(text), f);
    QTextOption opt(align & Qt::AlignHorizontal_Mask);
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout->setTextOption(opt);
    m_layout->setCacheEnabled(true);
    const double width = qMax(0.0, widthMm * ReportFonts::kUnitsPerMm);
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // A fixed pitch of kLineFactor em replaces the font's own leading, and subtracting the
        // ascent puts each baseline kBaselineFactor em below its line's top. Example: with em 100,
        // the third line's top is at 240 and its baseline at 335.
        line.setPosition(QPointF(0, m_lines * m_lineHeight + em * kBaselineFactor - line.ascent()));
        ++m_lines;
    }
    m_layout->endLayout();
}

ReportTextBlock::~ReportTextBlock() = default;

double ReportTextBlock::heightMm() const { return m_lines * m_lineHeight / ReportFonts::kUnitsPerMm; }

void ReportTextBlock::draw(QPainter& painter, const QRectF& boxMm, Qt::Alignment align) const
{
    const double k = ReportFonts::kUnitsPerMm;
    double top = boxMm.top() * k;
    const double h = m_lines * m_lineHeight;
    // Only the vertical flags are used here, because horizontal alignment was fixed in the layout.
    // A text taller than the box gets a negative offset, so it overflows evenly when centred.
    if (align & Qt::AlignVCenter)
        top += (boxMm.height() * k - h) / 2;
    else if (align & Qt::AlignBottom)
        top += boxMm.height() * k - h;
    m_layout->draw(&painter, QPointF(boxMm.left() * k, top));
}
