/*
 * Adapts QTableView for the grid. It defers layout while hidden, refreshes the grid's CellStyle
 * before painting, turns double clicks and drags into DataGrid signals carrying source rows, and
 * reports the current source row. Edits pass a refusal step: commitData asks the cell's
 * GridTextDelegate for a refusal, reports it through Guard and marks the editor in m_refused, and
 * the closeEditor that follows keeps that editor open on its cell. commitOpenEditor runs the same
 * check first and throws AppError instead.
 */
#include "GridView.h"

#include "DataGrid.h"
#include "GridActivation.h"
#include "GridTextDelegate.h"
#include "AppError.h"
#include "Guard.h"

#include <QDrag>
#include <QHeaderView>
#include <QMouseEvent>

GridView::GridView(DataGrid* grid) : QTableView(grid), m_grid(grid) {}

void GridView::commitOpenEditor()
{
    // Outside EditingState no editor is open, so nothing is written.
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = openEditor()) {
        // The check runs before commitData, so the caller gets the error as an exception rather
        // than through Guard::report, and the editor keeps the focus.
        if (const QString why = refusal(editor); !why.isEmpty()) {
            editor->setFocus();
            throw AppError(why);
        }
        commitData(editor);
        // NoHint closes the editor without moving to another cell.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QWidget* GridView::openEditor() const
{
    // The grid opens no persistent editors and sets no index widgets.
    auto isCellEditor = [this](QWidget* w, const QModelIndex& i) { return w && i.isValid() && indexWidget(i) == w; };
    const QModelIndex current = currentIndex();
    // The current cell's editor is the usual case; scanning the viewport finds an editor whose
    // cell is no longer current.
    if (QWidget* w = indexWidget(current); isCellEditor(w, current))
        return w;
    // Editors are children of the viewport, over their cell.
    for (QObject* o : viewport()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Hidden widgets are skipped. A child counts only when the view reports it as the widget
        // of the cell under its centre.
        if (w && !w->isHidden() && isCellEditor(w, indexAt(w->geometry().center())))
            return w;
    }
    return nullptr;
}

void GridView::updateGeometries()
{
    // While the view is hidden, the request is only remembered; showEvent runs it once.
    if (!isVisible()) {
        m_geometriesPending = true;
        return;
    }
    m_geometriesPending = false;
    QTableView::updateGeometries();
}

void GridView::showEvent(QShowEvent* e)
{
    if (m_geometriesPending)
        updateGeometries();
    QTableView::showEvent(e);
}

void GridView::paintEvent(QPaintEvent* e)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    DataGrid::CellStyle& look = m_grid->m_cellStyle;
    // Written into DataGrid's CellStyle before each paint, so GridTextDelegate::paint reads the
    // current style's values. The margin is the focus-frame margin plus one pixel.
    look.textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    look.highlightWholeCell = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &option, this);
    QTableView::paintEvent(e);
}

bool GridView::viewportEvent(QEvent* e)
{
    // Events accepted by activationChangesNothing skip QTableView's handling and get the scroll
    // area's default.
    if (activationChangesNothing(this, e))
        return QAbstractScrollArea::viewportEvent(e);
    return QTableView::viewportEvent(e);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    GridModel* m = m_grid->m_model;
    // The base class starts editing only for an editable model and an editable cell. Otherwise a
    // hit cell emits cellDoubleClicked with its source row, and the event is accepted either way.
    if (i.isValid() && m->isEditable() && (m->flags(i) & Qt::ItemIsEditable)) {
        QTableView::mouseDoubleClickEvent(e);
        return;
    }
    if (i.isValid())
        emit m_grid->cellDoubleClicked(m->sourceRow(i.row()));
    e->accept();
}

void GridView::startDrag(Qt::DropActions supportedActions)
{
    const QList<int> rows = m_grid->selectedSourceRows();
    // With no source rows selected there is no drag, and neither signal is emitted.
    if (rows.isEmpty())
        return;
    emit m_grid->dragRowsStarted(rows);
    auto* drag = new QDrag(this);
    drag->setMimeData(m_grid->m_model->mimeData(selectedIndexes()));
    // exec blocks until the drop ends, so dragRowsEnded follows the drop; MoveAction is the
    // default action.
    drag->exec(supportedActions, Qt::MoveAction);
    emit m_grid->dragRowsEnded();
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The vertical header is repainted so that it follows the new current row.
    if (verticalHeader()->isVisible())
        verticalHeader()->viewport()->update();
    // Emitted only when the row changes or there was no previous cell; -1 when no cell is current.
    if (current.row() != previous.row() || !previous.isValid())
        emit m_grid->currentSourceRowChanged(current.isValid() ? m_grid->m_model->sourceRow(current.row()) : -1);
}

QString GridView::refusal(QWidget* editor) const
{
    const QModelIndex index = indexAt(editor->geometry().center());
    // Only GridTextDelegate and its subclasses can refuse text; other delegates never do.
    auto* delegate = qobject_cast<GridTextDelegate*>(itemDelegateForIndex(index));
    return delegate && index.isValid() ? delegate->refusal(editor, index) : QString();
}

void GridView::commitData(QWidget* editor)
{
    if (const QString why = refusal(editor); !why.isEmpty()) {
        // The editor is remembered so that the closeEditor sent next keeps it open.
        m_refused = editor;
        Guard::report(std::make_exception_ptr(AppError(why)));
        return;
    }
    QTableView::commitData(editor);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // m_refused is cleared first, so only this one close is skipped.
    if (editor && editor == m_refused) {
        m_refused = nullptr;
        // Back to the refused cell, still in edit.
        const QModelIndex index = indexAt(editor->geometry().center());
        // The current index moves back to the refused cell if it had moved elsewhere.
        if (index.isValid() && index != currentIndex())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        editor->setFocus();
        return;
    }
    QTableView::closeEditor(editor, hint);
}
