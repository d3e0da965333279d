/*
 * Gives each editor made by the standard delegate the limits of its column: the length that the
 * grid reports for the column, and no control characters.
 */
#include "GridTextDelegate.h"

#include "DataGrid.h"
#include "EditLimits.h"

GridTextDelegate::GridTextDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget* GridTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        EditLimits::apply(editor, m_grid->columnMaxLength(index.column()));
    return editor;
}
