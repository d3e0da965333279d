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
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Why the text of a number or date cell's editor cannot be stored (a
    // message naming the column's caption); empty when it can.
    QString refusal(QWidget* editor, const QModelIndex& index) const;

    // Every cell painted by the style instead (the look the own painting
    // copies); for comparing the two.
    static void setStylePainting(bool on);

protected:
    DataGrid* grid() const { return m_grid; }
    // A cell editor that loses the focus keeps text that cannot be stored
    // (the view refuses it when the cell is left or the screen saves).
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    DataGrid* m_grid;
};
