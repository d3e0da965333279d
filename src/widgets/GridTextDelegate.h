#pragma once
#include <QStyledItemDelegate>

class DataGrid;

// The grid's cell editor for plain columns: a text editor takes the length
// of its column and refuses control characters.
class GridTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridTextDelegate(DataGrid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    DataGrid* m_grid;
};
