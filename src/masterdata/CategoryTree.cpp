/*
 * Keeps an in-memory copy of one category table (customer, supplier or goods groups) as a flat
 * list of nodes, and makes the database changes to it. CategoryKind names the group table, the
 * member table with its group field and key, and whether the group table has a CorpType column.
 * Each change to the group table is written to the database and then followed by a full reload, so
 * node pointers and lists read before a change must be looked up again. move reloads first and
 * refuses moves that would break the tree.
 */
#include "CategoryTree.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "Public_data_model.h"
#include "TextRules.h"

#include <QSqlQuery>

CategoryKind CategoryKind::customers() { return {QStringLiteral("Client_group"), QStringLiteral("Client")}; }

CategoryKind CategoryKind::suppliers() { return {QStringLiteral("Provider_group"), QStringLiteral("Provider")}; }

// Goods categories name goods_group and goods, with members filed by Goods_class and keyed by id,
// and are read without a CorpType column.
CategoryKind CategoryKind::goods()
{
    return {QStringLiteral("goods_group"), QStringLiteral("goods"), QStringLiteral("Goods_class"), QStringLiteral("id"),
            false};
}

CategoryTree::CategoryTree(const CategoryKind& kind) : m_kind(kind) {}

QSqlDatabase CategoryTree::db() const { return TDataModule1::ADOConnection_Main(); }

void CategoryTree::checkName(const QString& name) const
{
    TextRules::checkLength(m_kind.groupTable, QStringLiteral("Class_name"), name, QStringLiteral("类别名称"));
}

void CategoryTree::load()
{
    // Without CorpType a constant 0 is selected, so column 4 exists in either case.
    QSqlQuery q = Database::exec(db(), QStringLiteral("select id, Class_name, Parent_id, ico_no, ")
                                           + (m_kind.hasCorpType ? QStringLiteral("CorpType") : QStringLiteral("0"))
                                           + QStringLiteral(" from ") + m_kind.groupTable + QStringLiteral(" order by id"));
    m_nodes.clear();
    while (q.next()) {
        CategoryNode n;
        n.id = q.value(0).toInt();
        n.name = q.value(1).toString();
        // A NULL Parent_id becomes -1, the root marker used throughout.
        n.parentId = q.value(2).isNull() ? -1 : q.value(2).toInt();
        n.icoNo = q.value(3).toInt();
        // Without the column, roots get 0 and every other node 1, matching the CorpType that
        // addChild inserts for tables that have it.
        n.corpType = m_kind.hasCorpType ? q.value(4).toInt() : (n.parentId == -1 ? 0 : 1);
        m_nodes << n;
    }
}

// Linear search; the returned pointer is valid only until the next load clears m_nodes.
const CategoryNode* CategoryTree::node(int id) const
{
    for (const CategoryNode& n : m_nodes)
        if (n.id == id)
            return &n;
    return nullptr;
}

QList<int> CategoryTree::children(int id) const
{
    QList<int> out;
    for (const CategoryNode& n : m_nodes)
        if (n.parentId == id && n.id != id)
            out << n.id;
    return out;
}

bool CategoryTree::isTopLevel(int id) const
{
    const CategoryNode* n = node(id);
    // A node whose parent is missing from the list also counts as top-level.
    return n && (n->parentId == -1 || !node(n->parentId));
}

int CategoryTree::firstTopLevel() const
{
    for (const CategoryNode& n : m_nodes)
        if (isTopLevel(n.id))
            return n.id;
    // 0 means no top-level node was found, as with an empty table.
    return 0;
}

bool CategoryTree::isInSubtree(int id, int ofId) const
{
    // Walk up from `id`; a broken chain (a loop) ends after every node was seen.
    int cur = id;
    // At most size+1 steps: with nodes 1 and 2 naming each other as parent, a search for 9 from 1
    // stops after three steps with false.
    for (int steps = 0; steps <= m_nodes.size(); ++steps) {
        if (cur == ofId)
            return true;
        const CategoryNode* n = node(cur);
        if (!n)
            return false;
        cur = n->parentId;
    }
    return false;
}

int CategoryTree::memberCount(int id) const
{
    // Counts member rows filed under this category id.
    return Database::scalar(db(), QStringLiteral("select count(*) from ") + m_kind.memberTable + QStringLiteral(" where ")
                                      + m_kind.memberGroupField + QStringLiteral("=?"),
                            {id})
        .toInt();
}

int CategoryTree::addChild(int parentId, const QString& name, bool moveMembers)
{
    checkName(name);
    QSqlDatabase d = db();
    int id = 0;
    {
        // runKept returns a reference into this deque, and adding to a deque's end never moves its
        // elements, so q stays valid after later queries.
        std::deque<QSqlQuery> keep;
        Database::Transaction tx(d);
        // The new category's id comes back from the insert's returning clause.
        QSqlQuery& q = runKept(keep, d,
                               QStringLiteral("insert into ") + m_kind.groupTable
                                   + (m_kind.hasCorpType ? QStringLiteral(" (Class_name, Parent_id, ico_no, CorpType) "
                                                                          "values (?, ?, 0, 1) returning id")
                                                         : QStringLiteral(" (Class_name, Parent_id, ico_no) "
                                                                          "values (?, ?, 0) returning id")),
                               {name, parentId});
        if (!q.next())
            throw DbError(QStringLiteral("新类别没有得到编号。"));
        id = q.value(0).toInt();
        // With moveMembers, members filed under the parent are refiled under the new child, before
        // the single commit.
        if (moveMembers)
            runKept(keep, d,
                    QStringLiteral("update ") + m_kind.memberTable + QStringLiteral(" set ") + m_kind.memberGroupField
                        + QStringLiteral("=? where ") + m_kind.memberGroupField + QStringLiteral("=?"),
                    {id, parentId});
        // Every kept query is finished before the commit.
        for (QSqlQuery& k : keep)
            k.finish();
        tx.commit();
    }
    // The reload runs after the transaction's scope has ended.
    load();
    return id;
}

void CategoryTree::rename(int id, const QString& name)
{
    checkName(name);
    Database::exec(db(), QStringLiteral("update ") + m_kind.groupTable + QStringLiteral(" set Class_name=? where id=?"),
                   {name, id});
    load();
}

void CategoryTree::remove(int id)
{
    // Only this one row is deleted; child categories and members are left as they are.
    Database::exec(db(), QStringLiteral("delete from ") + m_kind.groupTable + QStringLiteral(" where id=?"), {id});
    load();
}

void CategoryTree::move(int id, int newParentId)
{
    // Reloading first makes the checks use the current database contents.
    load();
    if (!node(id) || !node(newParentId))
        throw AppError(QStringLiteral("类别已不存在，请刷新后再试。"));
    if (isTopLevel(id))
        throw AppError(QStringLiteral("不能移动根目录。"));
    // Moving 5 under its child 8 is refused: the walk up from 8 reaches 5; moving a node under
    // itself is refused the same way.
    if (isInSubtree(newParentId, id))
        throw AppError(QStringLiteral("不能把类别拖放到它自己或它的下级类别中！"));
    Database::exec(db(), QStringLiteral("update ") + m_kind.groupTable + QStringLiteral(" set Parent_id=? where id=?"),
                   {newParentId, id});
    load();
}

void CategoryTree::fileMembers(int targetId, const QVariantList& memberKeys)
{
    // An empty list returns early, since "in ()" would be an invalid statement.
    if (memberKeys.isEmpty())
        return;
    QStringList marks;
    // The target id comes first, then the keys, matching the placeholders: keys {7, 9} give "in
    // (?,?)" with values {target, 7, 9}. No reload follows, because the group table is unchanged.
    QVariantList values{targetId};
    for (const QVariant& k : memberKeys) {
        marks << QStringLiteral("?");
        values << k;
    }
    Database::exec(db(),
                   QStringLiteral("update ") + m_kind.memberTable + QStringLiteral(" set ") + m_kind.memberGroupField
                       + QStringLiteral("=? where ") + m_kind.memberKey + QStringLiteral(" in (")
                       + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                   values);
}
