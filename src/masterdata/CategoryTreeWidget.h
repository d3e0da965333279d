#pragma once
#include <QSet>
#include <QTreeWidget>
#include <QVariantList>
#include <functional>

class CategoryTree;

// The tree of categories of a list screen. Categories are dragged within the
// tree; grid rows are dropped onto it. While something is dragged over it,
// the category under the mouse becomes the focused one.
class CategoryTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr const char* kCategoryMimeType = "application/x-kelvora-category";

    explicit CategoryTreeWidget(QWidget* parent = nullptr);

    // Rebuilds the nodes; keeps the expanded ones and focuses `focusId`.
    void rebuild(const CategoryTree& tree, int focusId);
    int focusedId() const;  // 0 when none
    void focusId(int id);
    void expandId(int id);
    int level(int id) const;

    // Drag handlers of the screen. targetId 0: no category under the mouse.
    std::function<void()> onStartDrag;
    std::function<bool(int targetId, bool fromTree)> onDragOver;
    std::function<void(int targetId, bool fromTree)> onDrop;
    std::function<void()> onEndDrag;

signals:
    void focusedChanged(int id);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QTreeWidgetItem* item(int id) const;
    bool handleOver(QDropEvent* e);
    bool m_rebuilding = false;
    QIcon m_folder;
};

// The texts of a list screen's category drags, in the screen's own words.
struct CategoryDragTexts {
    QString normal;             // the status line when nothing is dragged
    QString canDrop;
    QString notIntoItself;      // a category onto itself or one of its sub-categories
    QString onlyEmptyCategory;  // a category below the top level while the list shows members
    QString onlyLeaf;           // members onto a category with sub-categories
    QString leafOnDrop;         // the message when members are dropped there all the same
};

// The drag rules of a category tree and the member grid beside it: a
// category is moved within the tree (never a top-level one), members are
// filed under a category without sub-categories. The hints go to the
// screen's status line.
class CategoryDrag {
public:
    CategoryDrag(CategoryTreeWidget* tree, CategoryTree& categories, const CategoryDragTexts& texts);

    std::function<void(const QString&)> setStatus;
    // Whether the member list shows rows (it follows the focused category).
    std::function<bool()> listHasRows;
    // After members were filed under another category.
    std::function<void()> membersFiled;

    void startTreeDrag();
    void startRowsDrag(const QVariantList& memberKeys);
    // Whether the drop is allowed; shows the hint.
    bool dragOver(int targetId, bool fromTree);
    void drop(int targetId, bool fromTree);
    void endTreeDrag();
    void endRowsDrag();

private:
    CategoryTreeWidget* m_tree;
    CategoryTree& m_categories;
    CategoryDragTexts m_texts;
    int m_source = 0;
    QVariantList m_memberKeys;
};
