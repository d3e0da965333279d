/*
 * Paints the narrow vertical header at the grid's left. Each row's section is filled in the
 * indicator colour with a darker line at its bottom and right, and the view's current row gets a
 * black arrow.
 */
#include "GridIndicator.h"

#include "GridActivation.h"

#include <QPainter>
#include <QTableView>

GridIndicator::GridIndicator(QTableView* view) : QHeaderView(Qt::Vertical, view), m_view(view)
{
    // Sections cannot be resized and the width is fixed at 14. sizeHint keeps that width and takes
    // its height from the base header.
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(14);
}

bool GridIndicator::viewportEvent(QEvent* e)
{
    if (activationChangesNothing(this, e))
        return QAbstractScrollArea::viewportEvent(e);
    return QHeaderView::viewportEvent(e);
}

void GridIndicator::paintSection(QPainter* p, const QRect& rect, int logical) const
{
    p->fillRect(rect, color);
    p->setPen(color.darker(130));
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->drawLine(rect.topRight(), rect.bottomRight());
    // The section is compared with the current index's grid row, so the arrow follows the view's
    // current row as shown, not a source row.
    if (m_view->currentIndex().isValid() && m_view->currentIndex().row() == logical) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::black);
        const QPoint c = rect.center();
        QPolygon tri;
        tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 3, c.y()) << QPoint(c.x() - 2, c.y() + 4);
        p->drawPolygon(tri);
        p->restore();
    }
}

QSize GridIndicator::sizeHint() const { return QSize(14, QHeaderView::sizeHint().height()); }
