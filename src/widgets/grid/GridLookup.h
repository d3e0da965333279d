#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QVariant>
#include <functional>

class QAbstractItemModel;

// Look-up columns: a column holds a key, the grid shows the key's text.

class GridLookup : public QObject {
    Q_OBJECT
public:
    explicit GridLookup(QObject* parent = nullptr);

    // Keys and texts from two columns of a model (kept in step with it).
    void setModel(QAbstractItemModel* model, const QString& keyField, const QString& textField);
    // Keys and texts from a statement's first two columns (values bound).
    void setQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    // Fixed pairs. With loadRest, only a part of them: the first text or
    // list asked for that is not known yet runs loadRest, which sets them all.
    void setItems(const QList<QPair<QString, QString>>& items, std::function<void()> loadRest = {});
    // More pairs after those known; a key known already keeps its text. A
    // part still to load stays to load.
    void addItems(const QList<QPair<QString, QString>>& items);
    // Reads the statement again (setQuery only).
    void refresh();

    QString text(const QVariant& key) const;  // the key itself when unknown; empty for null
    const QList<QPair<QString, QString>>& items() const;

    // The entries of a value list bound to (table, field).
    static GridLookup* valueList(const QString& table, const QString& field, QObject* parent = nullptr);
    // Key and text columns of a table of the book (checked against the schema).
    static GridLookup* table(const QString& table, const QString& keyField, const QString& textField,
                             QObject* parent = nullptr);
    // The units of measure of the data module's shared unit table.
    static GridLookup* units(QObject* parent = nullptr);
    // Goods: code shown as name.
    static GridLookup* goods(QObject* parent = nullptr);

signals:
    void changed();

private:
    void reloadFromModel();
    void rebuildIndex();
    void loadRest() const;
    QPointer<QAbstractItemModel> m_model;
    QString m_keyField, m_textField;
    QString m_connection, m_sql;
    QVariantList m_values;
    QList<QPair<QString, QString>> m_items;
    QHash<QString, QString> m_map;
    mutable std::function<void()> m_loadRest;
};
