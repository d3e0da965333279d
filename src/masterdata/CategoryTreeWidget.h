#pragma once
#include <QSet>
#include <QTreeWidget>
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
