#pragma once
#include <QHeaderView>
#include <functional>

class DataGrid;

// The grid's column header, with a filter drop-down button on each column.
class GridHeader : public QHeaderView {
public:
    GridHeader(DataGrid* grid, QWidget* parent);
    std::function<void(int)> onFilterButton;

    // The grid's style fixes the height: the view then needs no measuring of
    // every caption each time a column comes or changes.
    QSize sizeHint() const override;
    bool viewportEvent(QEvent* e) override;
    QRect buttonRect(int logical) const;

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    DataGrid* m_grid;
};
