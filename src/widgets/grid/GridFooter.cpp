/*
 * Paints the strip under the grid: a filled and bordered band, with each visible column's summary
 * text drawn beneath that column.
 */
#include "GridFooter.h"

#include "DataGrid.h"

#include <QHeaderView>
#include <QPainter>

GridFooter::GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) {}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color);
    p.setPen(color.darker(140));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QTableView* v = m_grid->view();
    const QHeaderView* h = v->horizontalHeader();
    // Cells line up with the columns above, scrolled with them.
    const int offset = v->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
    // Clipping at the viewport's left edge keeps cells scrolled off to the left from drawing
    // outside the viewport's span.
    p.setClipRect(QRect(offset, 0, width() - offset, height()));
    p.setPen(m_grid->palette().color(QPalette::Text));
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const QString text = m_grid->footerText(c);
        if (text.isEmpty())
            continue;
        const QRect cell(offset + h->sectionViewportPosition(c) + 3, 1, h->sectionSize(c) - 6, height() - 2);
        // Sums are right-aligned and counts left-aligned. A text wider than its column is elided
        // at the right.
        const bool sum = m_grid->column(c).summary == GridSummary::Sum;
        p.drawText(cell, Qt::AlignVCenter | (sum ? Qt::AlignRight : Qt::AlignLeft),
                   p.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
    }
}
