#pragma once
#include <QColor>
#include <QHeaderView>

class QTableView;

// The row indicator at the left of the grid: an arrow at the current row.
class GridIndicator : public QHeaderView {
public:
    explicit GridIndicator(QTableView* view);
    QColor color = QColor(0xA4C4EB);

protected:
    bool viewportEvent(QEvent* e) override;
    void paintSection(QPainter* p, const QRect& rect, int logical) const override;
    QSize sizeHint() const override;

private:
    QTableView* m_view;
};
