#pragma once
#include <QColor>
#include <QWidget>

class DataGrid;

// The footer under the grid: a column's count or sum, lined up with it.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid* grid);
    QColor color = QColor(0xFFFFE1);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DataGrid* m_grid;
};
