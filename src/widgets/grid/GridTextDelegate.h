#pragma once
#include <QStyledItemDelegate>

class DataGrid;

// The grid's cell delegate for plain columns: paints a cell itself, the way
// the style paints it, without asking the style for every cell; a text
// editor takes the length of its column and refuses control characters.
class GridTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridTextDelegate(DataGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Every cell painted by the style instead (the look the own painting
    // copies); for comparing the two.
    static void setStylePainting(bool on);

protected:
    DataGrid* grid() const { return m_grid; }

private:
    DataGrid* m_grid;
};
