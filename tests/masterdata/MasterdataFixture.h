#pragma once
// Fixtures of the master-data screen tests: a book with a category tree and
// members, and a screen opener that runs the real card editors by script.
#include "ActionList.h"
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "CategoryTreeWidget.h"
#include "Database.h"
#include "DataGrid.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "TestBook.h"

#include <QDialog>
#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <functional>

namespace fixture {

// A book with the built-in super user logged in.
struct Book : TestBook {
    explicit Book(const QString& engine = QStringLiteral("sqlite")) : TestBook(engine)
    {
        CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), QString::fromUtf16(BookSchema::kAdminGroup));
    }
};

// Categories under the root (id 1):
//   A      leaf, members 00001 00002
//   B      with B1 (member 00003) and B2 (empty)
//   E      empty leaf
// and 00004, 00005 in A too (so A holds four members).
struct Tree {
    int root = 1, A = 0, B = 0, B1 = 0, B2 = 0, E = 0;
};

inline int addCategory(const QSqlDatabase& db, const QString& table, const QString& name, int parent)
{
    QSqlQuery q = Database::exec(db,
                                 "insert into " + table
                                     + " (Class_name, Parent_id, ico_no, CorpType) values (?, ?, 0, 1) returning id",
                                 {name, parent});
    q.next();
    return q.value(0).toInt();
}

// members: table Client or Provider; names go to Linkman_name / provider_name.
inline Tree makeTree(const QSqlDatabase& db, const QString& groupTable, const QString& memberTable)
{
    Tree t;
    t.A = addCategory(db, groupTable, "A", t.root);
    t.B = addCategory(db, groupTable, "B", t.root);
    t.B1 = addCategory(db, groupTable, "B1", t.B);
    t.B2 = addCategory(db, groupTable, "B2", t.B);
    t.E = addCategory(db, groupTable, "E", t.root);
    const QString nameField = memberTable == "Client" ? "Linkman_name" : "provider_name";
    const QList<std::pair<QString, int>> members{{"00001", t.A}, {"00002", t.A}, {"00003", t.B1}, {"00004", t.A},
                                                 {"00005", t.A}};
    for (const auto& [code, group] : members)
        Database::exec(db, "insert into " + memberTable + " (Corp_code, " + nameField + ", GroupClass) values (?,?,?)",
                       {code, "name" + code, group});
    Database::exec(db, "update Sys_ID_Autoincrement set CurrID='00005' where tablename='customer_provider'");
    return t;
}

// "name<parent" per category, by name (the root's parent shows as -1).
inline QStringList treeShape(const QSqlDatabase& db, const QString& groupTable)
{
    QHash<int, QString> names;
    QList<std::pair<QString, int>> rows;
    QSqlQuery q = Database::exec(db, "select id, Class_name, Parent_id from " + groupTable + " order by id");
    while (q.next()) {
        names.insert(q.value(0).toInt(), q.value(1).toString());
        rows.append({q.value(1).toString(), q.value(2).toInt()});
    }
    QStringList out;
    for (const auto& [name, parent] : rows)
        out << name + "<" + names.value(parent, QString::number(parent));
    out.sort();
    return out;
}

// "code@category" per member.
inline QStringList memberPlaces(const QSqlDatabase& db, const QString& groupTable, const QString& memberTable)
{
    QStringList out;
    QSqlQuery q = Database::exec(db, "select m.Corp_code, g.Class_name from " + memberTable + " m left join "
                                         + groupTable + " g on g.id = m.GroupClass order by m.Corp_code");
    while (q.next())
        out << q.value(0).toString() + "@" + q.value(1).toString();
    return out;
}

// Opens screens by script: a handler per class decides what the screen does
// and what it returns; other screens are only recorded.
class ScriptOpener : public ScreenOpener {
public:
    using Handler = std::function<Result(const QVariantMap& fields)>;
    ScriptOpener() { ScreenOpener::install(this); }
    ~ScriptOpener() override { ScreenOpener::install(nullptr); }

    void on(const QString& className, Handler h) { m_handlers.insert(className, std::move(h)); }

    struct Opened {
        QString screen;
        QVariantMap fields;
    };
    QList<Opened> opened;
    QStringList screens() const
    {
        QStringList out;
        for (const auto& o : opened)
            out << o.screen;
        return out;
    }

    Result open(const QString& className, const QVariantMap& fields, const QStringList& readBack) override
    {
        opened.append({className, fields});
        Result r;
        if (m_handlers.contains(className))
            r = m_handlers.value(className)(fields);
        for (const QString& name : readBack)
            if (!r.values.contains(name))
                r.values.insert(name, QVariant());
        return r;
    }

private:
    QHash<QString, Handler> m_handlers;
};

// Runs `script` on a real editor of type E (created as its opener would),
// then returns what the opener would read back.
template <typename E>
ScreenOpener::Result runEditor(const std::function<void(E&)>& script)
{
    E editor;
    editor.show();
    script(editor);
    ScreenOpener::Result r;
    r.opened = true;
    r.modalResult = editor.result();
    const QVariant flag = editor.property("ResultFlag");
    if (flag.isValid())
        r.values.insert("ResultFlag", flag);
    return r;
}

// Shows the source rows of a grid in the order shown, as values of `field`.
inline QStringList gridValues(const DataGrid& grid, const QString& field)
{
    QStringList out;
    for (int r = 0; r < grid.rowCountShown(); ++r)
        out << grid.sourceValue(grid.sourceRow(r), field).toString();
    return out;
}

} // namespace fixture
