#pragma once
#include <QTableView>

class DataGrid;

// The table part of the grid.
class GridView : public QTableView {
public:
    explicit GridView(DataGrid* grid);

    // Lays the rows out now instead of from a timer after the next paint,
    // which would paint the whole view a second time.
    void layoutRowsNow() { executeDelayedItemsLayout(); }

    // Writes the value of the view's open cell editor into the row and
    // closes it. Only an editor that the view opened for a cell counts. Text
    // that the cell cannot take throws AppError; the editor stays open.
    void commitOpenEditor();
    QWidget* openEditor() const;

protected:
    // Scroll bars and headers are placed once the view is shown, not again
    // for every column a screen adds while it is being built.
    void updateGeometries() override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // A cell's text that its column cannot take is refused with a message;
    // the cell stays in edit and nothing is written.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QString refusal(QWidget* editor) const;

    DataGrid* m_grid;
    bool m_geometriesPending = false;
    QWidget* m_refused = nullptr;
};
