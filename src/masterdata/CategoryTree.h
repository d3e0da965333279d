#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The category tree of customers or suppliers: categories with a parent, and
// members (customers or suppliers) filed under a category by its id. The
// operations that change data, each in one transaction with bound values.
struct CategoryKind {
    QString groupTable;   // Client_group, Provider_group
    QString memberTable;  // Client, Provider
    QString memberGroupField = QStringLiteral("GroupClass");
    QString memberKey = QStringLiteral("ID");
    // The group table marks its root with CorpType 0 (goods_group has no
    // such column: a category without a parent is a root there).
    bool hasCorpType = true;

    static CategoryKind customers();
    static CategoryKind suppliers();
    static CategoryKind goods();
};

struct CategoryNode {
    int id = 0;
    int parentId = -1;
    QString name;
    int icoNo = 0;
    int corpType = 0;  // 0: the root
};

class CategoryTree {
public:
    explicit CategoryTree(const CategoryKind& kind);

    const CategoryKind& kind() const { return m_kind; }

    // Reads every category (ordered by id).
    void load();
    const QList<CategoryNode>& nodes() const { return m_nodes; }
    const CategoryNode* node(int id) const;
    QList<int> children(int id) const;
    bool hasChildren(int id) const { return !children(id).isEmpty(); }
    // A category without a parent in the tree.
    bool isTopLevel(int id) const;
    // The first top-level category, or 0.
    int firstTopLevel() const;
    // True when `id` is `ofId` or lies below it.
    bool isInSubtree(int id, int ofId) const;

    // Members filed directly under the category (database count).
    int memberCount(int id) const;

    // Adds a category under `parentId` (never a root: CorpType 1) and, when
    // `moveMembers`, files the parent's members under it; one transaction.
    // Returns the new id, taken from the insert itself.
    int addChild(int parentId, const QString& name, bool moveMembers);
    void rename(int id, const QString& name);
    // Deletes a category that has neither sub-categories nor members.
    void remove(int id);
    // Makes `id` a child of `newParentId`; refused for the category itself,
    // one of its sub-categories and a top-level category.
    void move(int id, int newParentId);
    // Files members (by their key) under `targetId`.
    void fileMembers(int targetId, const QVariantList& memberKeys);

private:
    QSqlDatabase db() const;
    // A name longer than the column holds is refused.
    void checkName(const QString& name) const;
    CategoryKind m_kind;
    QList<CategoryNode> m_nodes;
};
