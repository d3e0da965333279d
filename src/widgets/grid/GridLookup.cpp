/*
 * Maps key values of a grid column to display texts from one source at a time. The source is
 * either two columns of a live model, the first two columns of a SQL statement, or a fixed list
 * with an optional loader for the rest. Each source fills m_items, and rebuildIndex turns that
 * list into a hash where the first text of a key wins, then emits changed. setModel and setQuery
 * each disconnect a previous model and drop any pending loader. The static helpers build lookups
 * against the main connection or the shared unit table.
 */
#include "GridLookup.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "Guard.h"
#include "Public_data_model.h"
#include "Public_unit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <utility>

GridLookup::GridLookup(QObject* parent) : QObject(parent) {}

void GridLookup::setModel(QAbstractItemModel* model, const QString& keyField, const QString& textField)
{
    // Connections from the previous model are cut so its later signals no longer reload this
    // lookup.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_keyField = keyField;
    m_textField = textField;
    // An empty statement makes refresh() follow the model branch instead of running a query.
    m_sql.clear();
    m_loadRest = {};
    // Any reset, layout, data or row change of the model rebuilds the whole list and hash.
    connect(model, &QAbstractItemModel::modelReset, this, &GridLookup::reloadFromModel);
    connect(model, &QAbstractItemModel::layoutChanged, this, &GridLookup::reloadFromModel);
    connect(model, &QAbstractItemModel::dataChanged, this, &GridLookup::reloadFromModel);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridLookup::reloadFromModel);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GridLookup::reloadFromModel);
    reloadFromModel();
}

void GridLookup::reloadFromModel()
{
    m_items.clear();
    if (!m_model)
        return;
    int kc = -1, tc = -1;
    // Key and text columns are found by header caption, compared without case. If either is
    // missing the list stays empty, and every key then shows as itself.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString h = m_model->headerData(c, Qt::Horizontal).toString();
        if (h.compare(m_keyField, Qt::CaseInsensitive) == 0)
            kc = c;
        if (h.compare(m_textField, Qt::CaseInsensitive) == 0)
            tc = c;
    }
    if (kc >= 0 && tc >= 0) {
        for (int r = 0; r < m_model->rowCount(); ++r)
            m_items.append({m_model->index(r, kc).data(Qt::EditRole).toString().trimmed(),
                            m_model->index(r, tc).data(Qt::EditRole).toString()});
    }
    rebuildIndex();
}

void GridLookup::setQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = nullptr;
    m_connection = db.connectionName();
    m_sql = sql;
    m_values = values;
    m_loadRest = {};
    refresh();
}

void GridLookup::setItems(const QList<QPair<QString, QString>>& items, std::function<void()> loadRest)
{
    m_items = items;
    m_loadRest = std::move(loadRest);
    rebuildIndex();
}

void GridLookup::addItems(const QList<QPair<QString, QString>>& items)
{
    if (items.isEmpty())
        return;
    m_items += items;
    // Every pair joins the list, but only keys not yet in the hash enter it, so a known key keeps
    // its first text.
    for (const auto& [key, text] : items)
        if (!m_map.contains(key))
            m_map.insert(key, text);
    emit changed();
}

void GridLookup::loadRest() const
{
    // The loader is taken out before it runs. It therefore cannot run twice, even if it throws or
    // calls text() or items() itself.
    const std::function<void()> load = std::exchange(m_loadRest, {});
    try {
        load();
    } catch (...) {
        // Often asked for while a grid paints: the error shows after that.
        QMetaObject::invokeMethod(
            qApp, [e = std::current_exception()] { Guard::report(e); }, Qt::QueuedConnection);
    }
}

const QList<QPair<QString, QString>>& GridLookup::items() const
{
    // A pending loader runs first, so the list returned includes the pairs it adds.
    if (m_loadRest)
        loadRest();
    return m_items;
}

void GridLookup::refresh()
{
    if (m_model) {
        reloadFromModel();
        return;
    }
    if (m_sql.isEmpty())
        return;
    // m_values are bound to the statement. The connection is looked up by name without being
    // opened.
    QSqlQuery q = Database::exec(QSqlDatabase::database(m_connection, false), m_sql, m_values);
    m_items.clear();
    while (q.next())
        m_items.append({q.value(0).toString().trimmed(), q.value(1).toString()});
    rebuildIndex();
}

void GridLookup::rebuildIndex()
{
    // The first text of a key counts: keys go in from the last item to the
    // first, each replacing what a later item gave.
    m_map.clear();
    m_map.reserve(m_items.size());
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it)
        m_map.insert(it->first, it->second);
    emit changed();
}

QString GridLookup::text(const QVariant& key) const
{
    // An invalid or null key gives an empty text. An unknown key runs a pending loader once, then
    // falls back to the trimmed key itself.
    if (!key.isValid() || key.isNull())
        return QString();
    const QString k = key.toString().trimmed();
    auto it = m_map.constFind(k);
    if (it == m_map.cend() && m_loadRest) {
        loadRest();
        it = m_map.constFind(k);
    }
    return it == m_map.cend() ? k : *it;
}

GridLookup* GridLookup::valueList(const QString& table, const QString& field, QObject* parent)
{
    auto* l = new GridLookup(parent);
    // The shared value-list statement gets the table and field as its two bound values.
    l->setQuery(TDataModule1::ADOConnection_Main(), ValueListLookupSql(), {table, field});
    return l;
}

GridLookup* GridLookup::table(const QString& table, const QString& keyField, const QString& textField,
                              QObject* parent)
{
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    // The table's schema record is read first, so a missing key or text field raises an AppError
    // naming both fields before any query runs.
    const QSqlRecord rec = db.record(ModelTableName(db, table));
    if (rec.isEmpty() || rec.indexOf(keyField) < 0 || rec.indexOf(textField) < 0)
        throw AppError(QStringLiteral("帐套数据库中没有字段“%1.%2”或“%1.%3”。").arg(table, keyField, textField));
    auto* l = new GridLookup(parent);
    // Field names are taken from the record, so the statement uses the schema's spelling of them.
    l->setQuery(db, QStringLiteral("select ") + rec.fieldName(rec.indexOf(keyField)) + QLatin1Char(',')
                        + rec.fieldName(rec.indexOf(textField)) + QStringLiteral(" from ") + table,
                {});
    return l;
}

GridLookup* GridLookup::units(QObject* parent)
{
    auto* l = new GridLookup(parent);
    // Without the data module or its unit table, the lookup stays empty and shows each key as
    // itself.
    if (DataModule1 && DataModule1->ADOTable_Unit())
        l->setModel(DataModule1->ADOTable_Unit(), QStringLiteral("unit_code"), QStringLiteral("unit_name"));
    return l;
}

GridLookup* GridLookup::goods(QObject* parent)
{
    return table(QStringLiteral("goods"), QStringLiteral("code"), QStringLiteral("Goods_name"), parent);
}
