/*
 * Paints the grid's horizontal header and, while the grid's column filter is enabled, a small
 * triangle on each section. The triangle is blue for a column the grid's filter names and grey
 * otherwise. A left click near the triangle calls onFilterButton with that section instead of
 * reaching the base header. Activation events that change nothing bypass the header's repaint.
 */
#include "GridHeader.h"

#include "DataGrid.h"
#include "GridActivation.h"

#include <QMouseEvent>
#include <QPainter>

GridHeader::GridHeader(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize GridHeader::sizeHint() const
{
    // When the minimum height equals the maximum, the hint is the header's length at that height,
    // so no caption has to be measured. Otherwise the base header computes the hint.
    if (minimumHeight() == maximumHeight())
        return QSize(length(), maximumHeight());
    return QHeaderView::sizeHint();
}

bool GridHeader::viewportEvent(QEvent* e)
{
    // Window (de)activation that leaves the palette unchanged goes straight to the scroll area's
    // handler, skipping the header's repaint of every section.
    if (activationChangesNothing(this, e))
        return QAbstractScrollArea::viewportEvent(e);
    return QHeaderView::viewportEvent(e);
}

QRect GridHeader::buttonRect(int logical) const
{
    const int x = sectionViewportPosition(logical);
    const int w = sectionSize(logical);
    const int bw = 14;
    // A 14-pixel square 2 pixels in from the section's right edge, centred vertically. For
    // example, a section at x 100 that is 80 wide gives a square at x 164.
    return QRect(x + w - bw - 2, (height() - bw) / 2, bw, bw);
}

void GridHeader::paintSection(QPainter* p, const QRect& rect, int logical) const
{
    p->save();
    // save/restore keeps pen and brush changes made by the base painting out of the triangle
    // drawing.
    QHeaderView::paintSection(p, rect, logical);
    p->restore();
    if (!m_grid->isColumnFilterEnabled())
        return;
    const bool filtered = m_grid->filter().columns().contains(logical);
    // The triangle's 12-pixel box sits 15 pixels in from the section's right edge, inside the
    // section rect passed in.
    const QRect b(rect.right() - 15, rect.center().y() - 6, 12, 12);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPolygon tri;
    tri << QPoint(b.left() + 2, b.top() + 4) << QPoint(b.right() - 2, b.top() + 4) << QPoint(b.center().x(), b.bottom() - 2);
    p->setPen(Qt::NoPen);
    p->setBrush(filtered ? QColor(0x0000C0) : QColor(0x606060));
    p->drawPolygon(tri);
    p->restore();
}

void GridHeader::mousePressEvent(QMouseEvent* e)
{
    if (m_grid->isColumnFilterEnabled() && e->button() == Qt::LeftButton) {
        const int logical = logicalIndexAt(e->position().toPoint());
        // The hit area is buttonRect grown by 2 pixels on each side and 4 above and below. A press
        // there is accepted and returned early, so the base header never sees it.
        if (logical >= 0 && buttonRect(logical).adjusted(-2, -4, 2, 4).contains(e->position().toPoint())) {
            if (onFilterButton)
                onFilterButton(logical);
            e->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(e);
}
