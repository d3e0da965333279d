/*
 * Shows a CategoryTree as a one-column QTreeWidget whose items carry the category id in
 * Qt::UserRole, and decides what a drag between that tree and a member grid may do. The widget
 * tracks the focused category, rebuilds itself from the tree, and turns Qt drag events into calls
 * of the screen's four handlers (onStartDrag, onDragOver, onDrop, onEndDrag). CategoryDrag is the
 * logic those handlers reach: a drag begins with startTreeDrag or startRowsDrag, which record the
 * focused category as the source. dragOver then runs on every move and sets the status hint, drop
 * repeats its checks before changing data, and endTreeDrag or endRowsDrag restore the status line
 * and focus. While rebuild refills the items, focusedChanged is held back and emitted at most once
 * at the end.
 */
#include "CategoryTreeWidget.h"
#include "Guard.h"

#include "CategoryTree.h"
#include "DataGrid.h"
#include "MasterdataUi.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QStyle>

namespace {

// The style's folder picture, read from its files once per style.
QIcon folderIcon(QStyle* style)
{
    // The icon is stored as a dynamic property on the QStyle object, so every tree drawn with the
    // same style shares one QIcon, and a different style gets its own.
    static const char* const kName = "kelvoraFolderIcon";
    QVariant kept = style->property(kName);
    if (!kept.isValid()) {
        kept = QVariant::fromValue(style->standardIcon(QStyle::SP_DirIcon));
        style->setProperty(kName, kept);
    }
    return kept.value<QIcon>();
}

} // namespace

CategoryTreeWidget::CategoryTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    m_folder = folderIcon(style());
    // While m_rebuilding is set, clear() and the refill move the current item through passing
    // values; the signal is dropped then, and rebuild decides on its own whether to emit. With no
    // current item the id sent is 0.
    Guard::connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        if (!m_rebuilding)
            emit focusedChanged(cur ? cur->data(0, Qt::UserRole).toInt() : 0);
    });
}

// A depth-first walk over every item, comparing the id stored in Qt::UserRole; returns the first
// match, or nullptr when no item has that id.
QTreeWidgetItem* CategoryTreeWidget::item(int id) const
{
    QTreeWidgetItemIterator it(const_cast<CategoryTreeWidget*>(this));
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    return nullptr;
}

void CategoryTreeWidget::rebuild(const CategoryTree& tree, int focus)
{
    // The expanded ids are collected before clear(), because clear() deletes the items that hold
    // this state.
    QSet<int> expanded;
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert((*it)->data(0, Qt::UserRole).toInt());
    const int before = focusedId();
    m_rebuilding = true;
    clear();
    QHash<int, QTreeWidgetItem*> items;
    // The lambda is held in a std::function so it can call itself. Each call adds the children of
    // parentId under parent, then recurses into each child.
    std::function<void(int, QTreeWidgetItem*)> addChildren = [&](int parentId, QTreeWidgetItem* parent) {
        for (int id : tree.children(parentId)) {
            if (items.contains(id))
                continue;  // a broken chain is shown once
            const CategoryNode* n = tree.node(id);
            auto* i = new QTreeWidgetItem(QStringList{n->name});
            i->setData(0, Qt::UserRole, n->id);
            i->setIcon(0, m_folder);
            items.insert(id, i);
            parent->addChild(i);
            addChildren(id, i);
        }
    };
    // Top-level items follow the order of tree.nodes(). Each one is filled depth first through
    // addChildren.
    for (const CategoryNode& n : tree.nodes()) {
        if (!tree.isTopLevel(n.id))
            continue;
        auto* i = new QTreeWidgetItem(QStringList{n.name});
        i->setData(0, Qt::UserRole, n.id);
        i->setIcon(0, m_folder);
        items.insert(n.id, i);
        addTopLevelItem(i);
        addChildren(n.id, i);
    }
    for (auto i = items.cbegin(); i != items.cend(); ++i)
        if (expanded.contains(i.key()))
            i.value()->setExpanded(true);
    // After clear() there is no current item. When the focus id is not in the tree, the widget
    // stays without focus and focusedId() returns 0.
    QTreeWidgetItem* f = item(focus);
    if (f) {
        for (QTreeWidgetItem* p = f->parent(); p; p = p->parent())
            p->setExpanded(true);
        setCurrentItem(f);
    }
    m_rebuilding = false;
    // Emits once for the rebuild: when the focused id differs from the one before, or when the
    // focus id was not found. Example: before 5, focus 9 → emits 9; before 5, focus 5 → no signal;
    // focus missing → emits 0.
    if (focusedId() != before || !f)
        emit focusedChanged(focusedId());
}

int CategoryTreeWidget::focusedId() const
{
    QTreeWidgetItem* cur = currentItem();
    return cur ? cur->data(0, Qt::UserRole).toInt() : 0;
}

void CategoryTreeWidget::focusId(int id)
{
    // Opens every ancestor so the item is visible. setCurrentItem does not signal when the item is
    // already current, so the signal is emitted by hand, and listeners reload either way. An
    // unknown id changes nothing.
    if (QTreeWidgetItem* i = item(id)) {
        for (QTreeWidgetItem* p = i->parent(); p; p = p->parent())
            p->setExpanded(true);
        if (currentItem() == i)
            emit focusedChanged(id);
        else
            setCurrentItem(i);
    }
}

void CategoryTreeWidget::expandId(int id)
{
    if (QTreeWidgetItem* i = item(id))
        i->setExpanded(true);
}

// Counts ancestors: 0 for a top-level item, 2 for a grandchild of one, and -1 when the id is not
// shown.
int CategoryTreeWidget::level(int id) const
{
    int l = 0;
    QTreeWidgetItem* i = item(id);
    if (!i)
        return -1;
    for (QTreeWidgetItem* p = i->parent(); p; p = p->parent())
        ++l;
    return l;
}

// Drags only the focused category. The payload is its id as decimal text. When Guard::run reports
// false for onStartDrag, no drag starts. exec blocks until the drag ends, and onEndDrag runs
// afterwards, whether the drop happened or was cancelled.
void CategoryTreeWidget::startDrag(Qt::DropActions)
{
    const int id = focusedId();
    if (!id)
        return;
    if (onStartDrag && !Guard::run(onStartDrag))
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kCategoryMimeType), QByteArray::number(id));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    if (onEndDrag)
        Guard::run(onEndDrag);
}

void CategoryTreeWidget::dragEnterEvent(QDragEnterEvent* e)
{
    // Only category drags and grid row drags are taken. Anything else is refused at entry, so
    // moves and drops of it never reach the handlers.
    if (e->mimeData()->hasFormat(QString::fromLatin1(kCategoryMimeType))
        || e->mimeData()->hasFormat(QString::fromLatin1(DataGrid::kRowsMimeType)))
        e->acceptProposedAction();
    else
        e->ignore();
}

bool CategoryTreeWidget::handleOver(QDropEvent* e)
{
    const bool fromTree = e->mimeData()->hasFormat(QString::fromLatin1(kCategoryMimeType));
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    // Making the hovered item current emits focusedChanged, so the member list follows the
    // category under the mouse during a drag.
    if (target && target != currentItem())
        setCurrentItem(target);
    const int id = target ? target->data(0, Qt::UserRole).toInt() : 0;
    bool ok = false;
    // Without an onDragOver handler, ok stays false and every position is refused.
    if (onDragOver)
        Guard::run([&] { ok = onDragOver(id, fromTree); });
    return ok;
}

void CategoryTreeWidget::dragMoveEvent(QDragMoveEvent* e)
{
    if (handleOver(e)) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
    } else {
        e->ignore();
    }
}

// The event is accepted here and not passed to QTreeWidget. Status and focus are reset by the
// end-of-drag handlers instead.
void CategoryTreeWidget::dragLeaveEvent(QDragLeaveEvent* e) { e->accept(); }

void CategoryTreeWidget::dropEvent(QDropEvent* e)
{
    const bool fromTree = e->mimeData()->hasFormat(QString::fromLatin1(kCategoryMimeType));
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    // A drop on empty space is ignored, and no handler runs.
    if (!target) {
        e->ignore();
        return;
    }
    // The drop is accepted before onDrop runs, so Qt treats it as done even when the handler
    // refuses it or throws.
    e->setDropAction(Qt::MoveAction);
    e->accept();
    if (onDrop)
        Guard::run([&] { onDrop(target->data(0, Qt::UserRole).toInt(), fromTree); });
}

CategoryDrag::CategoryDrag(CategoryTreeWidget* tree, CategoryTree& categories, const CategoryDragTexts& texts)
    : m_tree(tree), m_categories(categories), m_texts(texts)
{
}

void CategoryDrag::startTreeDrag()
{
    // The dragged category is the focused one, because CategoryTreeWidget::startDrag takes
    // focusedId(). The keys are cleared so that a tree drop never files keys left over from an
    // earlier row drag.
    m_source = m_tree->focusedId();
    m_memberKeys.clear();
}

void CategoryDrag::startRowsDrag(const QVariantList& memberKeys)
{
    // The source here is the category the grid was showing. endRowsDrag brings the focus back to
    // it after hovering has moved the focus.
    m_source = m_tree->focusedId();
    m_memberKeys = memberKeys;
}

bool CategoryDrag::dragOver(int targetId, bool fromTree)
{
    // With no category under the mouse, the hint goes back to the normal text and the drop is
    // refused.
    if (!targetId) {
        setStatus(m_texts.normal);
        return false;
    }
    if (fromTree) {
        // A top-level source (level 0), or one not in the tree (-1), is refused without a hint.
        if (m_tree->level(m_source) <= 0)
            return false;
        // Example: dragging category 7 onto 7 itself, or onto any category below 7, is refused.
        if (m_categories.isInSubtree(targetId, m_source)) {
            setStatus(m_texts.notIntoItself);
            return false;
        }
        // Hovering has made the target current, and the list follows the focused category, so
        // listHasRows tells whether the target shows members. A category goes onto a target below
        // the top level only when that list is empty; top-level targets are taken either way.
        if (listHasRows() && m_tree->level(targetId) != 0) {
            setStatus(m_texts.onlyEmptyCategory);
            return false;
        }
    } else if (m_categories.hasChildren(targetId)) {
        setStatus(m_texts.onlyLeaf);
        return false;
    }
    setStatus(m_texts.canDrop);
    return true;
}

void CategoryDrag::drop(int targetId, bool fromTree)
{
    if (fromTree) {
        // The rules of the drag-over hold for the drop too.
        if (!dragOver(targetId, true))
            return;
        // The move is followed by a rebuild focused on the target, so the moved category shows up
        // under it.
        m_categories.move(m_source, targetId);
        m_tree->rebuild(m_categories, targetId);
        return;
    }
    // The row path repeats the leaf check and answers with a message box rather than a status
    // hint.
    if (m_categories.hasChildren(targetId)) {
        MasterdataUi::info(m_texts.leafOnDrop);
        return;
    }
    m_categories.fileMembers(targetId, m_memberKeys);
    // membersFiled lets the screen reload the list, which now lacks the filed rows.
    membersFiled();
}

void CategoryDrag::endTreeDrag() { setStatus(m_texts.normal); }

void CategoryDrag::endRowsDrag()
{
    // Focus returns to the source only when the category still exists. focusId emits even when it
    // is already current, so the list reloads.
    if (m_categories.node(m_source))
        m_tree->focusId(m_source);
    setStatus(m_texts.normal);
}
