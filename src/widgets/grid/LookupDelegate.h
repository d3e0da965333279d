/*
 * Edits a look-up column through a QComboBox filled from its GridLookup. Each entry shows its text
 * and carries its key as item data, after a blank entry that clears the cell.
 */
#pragma once
#include "GridLookup.h"
#include "GridTextDelegate.h"

#include <QComboBox>
#include <QPointer>
#include <algorithm>

class DataGrid;

// Editing a look-up cell offers the look-up's entries.
class LookupDelegate : public GridTextDelegate {
public:
    LookupDelegate(GridLookup* l, DataGrid* grid) : GridTextDelegate(grid), m_l(l) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* cb = new QComboBox(parent);
        // The blank first item carries a null QVariant, so choosing it writes null. It is also the
        // fallback when the cell's key is not found.
        cb->addItem(QString(), QVariant());
        // m_l is a QPointer, so if the look-up is gone the box holds only the blank item.
        if (m_l)
            for (const auto& it : m_l->items())
                cb->addItem(it.second, it.first);
        return cb;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* cb = static_cast<QComboBox*>(editor);
        // The key is compared after trimming, and findData's -1 becomes 0, the blank item.
        const int i = cb->findData(index.data(Qt::EditRole).toString().trimmed());
        cb->setCurrentIndex(std::max(0, i));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* cb = static_cast<QComboBox*>(editor);
        // Because the editor is a combo box, the inherited refusal finds no QLineEdit and never
        // refuses it.
        model->setData(index, cb->currentData(), Qt::EditRole);
    }

private:
    QPointer<GridLookup> m_l;
};
