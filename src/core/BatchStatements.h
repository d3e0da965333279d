#pragma once
#include "BatchTableModel.h"
#include "Database.h"

#include <QByteArray>
#include <QSqlQuery>
#include <functional>
#include <map>
#include <memory>

// The prepared write statements of one save, each prepared once and run
// again with new values (insert and update per set of columns, delete). A
// run is finished as soon as its result is read. Declare it before the
// Transaction: PostgreSQL frees a prepared statement (DEALLOCATE) only outside
// a failed transaction, so the queries must outlive the rollback.
struct BatchTableModel::StatementEntry {
    QSqlQuery query;
    QVector<int> resultColumns;  // model column of each result column (RETURNING)
    bool mapped = false;
};

class BatchTableModel::Statements {
public:
    using Entry = StatementEntry;

    explicit Statements(QSqlDatabase db) : m_db(std::move(db)) {}
    QSqlDatabase& db() { return m_db; }

    // Runs the statement known by `key` (built by `sql` on first use).
    Entry& run(const QByteArray& key, const std::function<QString()>& sql, const QVariantList& values)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            auto e = std::make_unique<Entry>(Entry{QSqlQuery(m_db), {}, false});
            // PostgreSQL sends a forward-only result row by row, each its own
            // result; what a save reads back (RETURNING) is wanted whole.
            e->query.setForwardOnly(!Database::isPostgres(m_db));
            e->query.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!e->query.prepare(Database::namedPlaceholders(sql())))
                Database::fail(e->query);
            it = m_entries.emplace(key, std::move(e)).first;
        }
        QSqlQuery& q = it->second->query;
        // By name: Qt formats a name for each value bound by position.
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(Database::placeholderName(i), values[i]);
        if (!q.exec())
            Database::fail(q);
        return *it->second;
    }

private:
    QSqlDatabase m_db;
    std::map<QByteArray, std::unique_ptr<Entry>> m_entries;
};

// The statements of one save serve every table saved in it: the key names
// the table as well as the kind and the columns written.
QByteArray statementKey(const QString& table, char kind, const QBitArray& columns);
