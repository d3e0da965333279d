/*
 * Reads and changes goods categories and checks goods codes and picture references, each statement
 * running with bound values on the main connection. addCategory inserts the category and can move
 * the parent's goods into it inside one transaction. categoryPaths loads every category at once
 * and builds the dotted path of each in memory. removeUnusedPictures deletes a picture file only
 * after a query shows that no goods row still names it.
 */
#include "GoodsRecords.h"

#include "BatchTableModel.h"
#include "AppError.h"
#include "Database.h"
#include "PictureStore.h"
#include "Public_data_model.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <deque>

namespace GoodsRecords {

namespace {
QSqlDatabase db() { return TDataModule1::ADOConnection_Main(); }

// Blank size or unit text is stored as NULL, not as an empty string.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
} // namespace

Category category(int id)
{
    Category c;
    QSqlQuery q = Database::exec(db(),
                                 QStringLiteral("select id, Parent_id, Class_name, Class_Size, Class_Unit "
                                                "from goods_group where id=?"),
                                 {id});
    // When no row matches, c keeps its default id of 0, which is how callers learn the category
    // does not exist.
    if (q.next()) {
        c.id = q.value(0).toInt();
        // A NULL parent becomes -1.
        c.parentId = q.value(1).isNull() ? -1 : q.value(1).toInt();
        c.name = q.value(2).toString();
        c.size = q.value(3).toString();
        c.unit = q.value(4).toString();
    }
    return c;
}

int addCategory(int parentId, const QString& name, const QString& size, const QString& unit, bool moveGoods)
{
    QSqlDatabase d = db();
    int id = 0;
    // The kept queries are finished before commit, so none is still active when the transaction
    // ends.
    std::deque<QSqlQuery> keep;
    Database::Transaction tx(d);
    QSqlQuery& q = runKept(keep, d,
                           QStringLiteral("insert into goods_group (Class_name, Parent_id, ico_no, Class_Size, Class_Unit) "
                                          "values (?, ?, 0, ?, ?) returning id"),
                           {name, parentId, textOrNull(size), textOrNull(unit)});
    // The insert's returning clause must yield a row. Without one, a DbError is thrown before
    // anything is committed.
    if (!q.next())
        throw DbError(QStringLiteral("新类别没有得到编号。"));
    id = q.value(0).toInt();
    // Goods filed directly under the parent move to the new child. The parent then holds only
    // categories, never goods of its own.
    if (moveGoods)
        runKept(keep, d, QStringLiteral("update goods set Goods_class=? where Goods_class=?"), {id, parentId});
    for (QSqlQuery& k : keep)
        k.finish();
    tx.commit();
    return id;
}

void updateCategory(int id, const QString& name, const QString& size, const QString& unit)
{
    Database::exec(db(), QStringLiteral("update goods_group set Class_name=?, Class_Size=?, Class_Unit=? where id=?"),
                   {name, textOrNull(size), textOrNull(unit), id});
}

int childCount(int id)
{
    // This counts only direct children, not deeper descendants.
    return Database::scalar(db(), QStringLiteral("select count(*) as cn from goods_group where parent_id=?"), {id})
        .toInt();
}

QList<QPair<int, QString>> categoryPaths()
{
    QHash<int, QPair<int, QString>> nodes;  // id -> (parent, name)
    QList<int> order;
    QSqlQuery q = Database::exec(db(), QStringLiteral("select id, Parent_id, Class_name from goods_group order by id"));
    // All rows are loaded first, so each chain of parents can be walked in memory without more
    // queries.
    while (q.next()) {
        const int id = q.value(0).toInt();
        nodes.insert(id, {q.value(1).isNull() ? -1 : q.value(1).toInt(), q.value(2).toString()});
        order << id;
    }
    QList<QPair<int, QString>> out;
    for (int id : order) {
        QStringList names;
        int cur = id;
        // A broken chain (a loop) ends after every node was seen.
        for (int steps = 0; steps <= nodes.size() && nodes.contains(cur); ++steps) {
            names.prepend(nodes.value(cur).second);
            const int parent = nodes.value(cur).first;
            if (parent == cur)
                break;
            cur = parent;
        }
        out.append({id, names.join(QLatin1Char('.'))});
    }
    // A stable sort keeps id order for paths that compare as equal.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.second, b.second) < 0; });
    return out;
}

bool codeExists(const QString& code)
{
    return Database::scalar(db(), QStringLiteral("select count(*) from goods where code=?"), {code}).toInt() > 0;
}

QStringList removeUnusedPictures(const PictureStore& store, const QStringList& names)
{
    QStringList failed;
    for (const QString& name : names) {
        // Empty names are skipped and never passed to the store.
        if (name.isEmpty())
            continue;
        // A name that any goods row still uses is kept, and it is not reported as failed.
        if (Database::scalar(db(), QStringLiteral("select count(*) from goods where PicturePath=?"), {name}).toInt() > 0)
            continue;
        if (!store.remove(name))
            failed << name;
    }
    return failed;
}

} // namespace GoodsRecords
