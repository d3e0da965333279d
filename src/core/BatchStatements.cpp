/*
 * Writes a BatchTableModel's pending rows to the database through a Statements cache keyed by
 * statementKey, so each statement shape is built once and then reused. Inserts run one row at a
 * time, as chunked multi-row VALUES, or on PostgreSQL as a single JSON-bound statement; each uses
 * RETURNING * so the values the engine gives flow back into the rows. Updates write only changed,
 * writable columns and are conditioned on the originally read values. When fewer rows are touched
 * than were sent, refuseConflict tells a deleted row from one changed by another user. Deletes go
 * by key.
 */
#include "BatchStatements.h"

#include "AppError.h"
#include "PackedRows.h"
#include "SqlDialect.h"

#include <QHash>
#include <QSqlRecord>
#include <algorithm>

namespace {

// Builds n comma-separated markers: n=3 gives "?,?,?" and n=0 gives an empty string.
QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QLatin1Char(','));
}

} // namespace

// The key is the lower-cased table name, a NUL, the kind letter, the column count as raw int
// bytes, then the bit bytes. Including the count keeps equal bit bytes of different widths apart.
QByteArray statementKey(const QString& table, char kind, const QBitArray& columns)
{
    QByteArray k = table.toLower().toUtf8();
    k.append('\0');
    k.append(kind);
    const int n = int(columns.size());
    k.append(reinterpret_cast<const char*>(&n), sizeof n);
    // (size+7)/8 rounds up to whole bytes, so 10 columns take 2 bytes.
    k.append(columns.bits(), (columns.size() + 7) / 8);
    return k;
}

QBitArray BatchTableModel::writableColumns() const
{
    QBitArray w(m_record.count());
    // A model column is writable only when a field of the same name is in m_tableRecord.
    for (int i = 0; i < m_record.count(); ++i)
        w.setBit(i, m_tableRecord.indexOf(m_record.fieldName(i)) >= 0);
    return w;
}

QBitArray BatchTableModel::insertColumns(const QBitArray& writable, const Row& r) const
{
    const int keyCol = keyIndex();
    QBitArray cols(m_record.count());
    for (int i = 0; i < m_record.count(); ++i) {
        // The key column is left out when its edited value is null, so the table's default
        // supplies it and RETURNING brings it back.
        if (writable.testBit(i) && r.isChanged(i) && !(i == keyCol && r.edit->values[i].isNull()))
            cols.setBit(i);
    }
    return cols;
}

QBitArray BatchTableModel::updateColumns(const QBitArray& writable, const Row& r) const
{
    QBitArray cols(m_record.count());
    for (int i = 0; i < m_record.count(); ++i)
        if (r.isChanged(i) && writable.testBit(i))
            cols.setBit(i);
    return cols;
}

void BatchTableModel::insertRow(Statements& st, const QBitArray& writable, Row& r)
{
    const QBitArray cols = insertColumns(writable, r);
    QVariantList values;
    for (int i = 0; i < cols.size(); ++i)
        if (cols.testBit(i))
            values << r.edit->values[i];
    Statements::Entry& e = st.run(statementKey(m_table, 'I', cols), [&] {
        QStringList names;
        for (int i = 0; i < cols.size(); ++i)
            if (cols.testBit(i))
                names << quotedField(i);
        QString sql = QStringLiteral("INSERT INTO ") + quotedTable();
        // With no column to write, DEFAULT VALUES still inserts one row of defaults.
        if (names.isEmpty())
            sql += QStringLiteral(" DEFAULT VALUES");
        else
            sql += QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                   + placeholders(int(names.size())) + QLatin1Char(')');
        return sql + QStringLiteral(" RETURNING *");
    }, values);
    QSqlQuery& q = e.query;
    if (q.next()) {
        // resultColumns maps each returned column to its model column, or -1 when the model lacks
        // it. The map is built once per cached statement, because its shape never changes.
        if (!e.mapped) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                e.resultColumns << m_record.indexOf(rec.fieldName(i));
            e.mapped = true;
        }
        for (int i = 0; i < e.resultColumns.size(); ++i) {
            const int c = e.resultColumns[i];
            if (c >= 0)
                r.edit->values[c] = q.isNull(i) ? QVariant() : q.value(i);
        }
    }
    // finish releases the result so the cached query can run again.
    q.finish();
}

void BatchTableModel::insertRun(Statements& st, const QBitArray& cols, const QVector<Row*>& run)
{
    QStringList names;
    for (int i = 0; i < cols.size(); ++i)
        if (cols.testBit(i))
            names << quotedField(i);
    if (Database::isPostgres(st.db())) {
        // One statement for the whole run: the rows are one bound JSON text,
        // read as rows of the table's own type (each value through its
        // column's input, as a bound text is), in the order sent.
        QList<int> columns;
        QStringList keys;
        for (int i = 0; i < cols.size(); ++i) {
            if (cols.testBit(i)) {
                columns << i;
                keys << m_record.fieldName(i);
            }
        }
        const QString rows = SqlDialect::jsonRows(
            run.size(), int(columns.size()),
            [&](qsizetype r, int k) -> const QVariant& { return run[r]->edit->values[columns[k]]; }, keys);
        // An empty text from jsonRows falls through to the chunked VALUES inserts below.
        if (!rows.isEmpty()) {
            Statements::Entry& e = st.run(statementKey(m_table, 'J', cols), [&] {
                const QString list = names.join(QLatin1Char(','));
                return QStringLiteral("INSERT INTO ") + quotedTable() + QStringLiteral(" (") + list
                       + QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM json_populate_recordset(CAST(NULL AS ")
                       + quotedTable() + QStringLiteral("), CAST(? AS json)) WITH ORDINALITY AS v ORDER BY v.ordinality")
                       + QStringLiteral(" RETURNING *");
            }, {rows});
            takeReturned(e, run, 0, int(run.size()));
            return;
        }
    }
    // If rowsPerInsert gives 100 and the run has 250 rows, the statements carry 100, 100 and 50
    // rows.
    const int chunk = Database::rowsPerInsert(st.db(), int(names.size()));
    for (qsizetype at = 0; at < run.size(); at += chunk) {
        const int n = int(std::min<qsizetype>(chunk, run.size() - at));
        QVariantList values;
        values.reserve(n * names.size());
        for (qsizetype k = at; k < at + n; ++k)
            for (int i = 0; i < cols.size(); ++i)
                if (cols.testBit(i))
                    values << run[k]->edit->values[i];
        QByteArray key = statementKey(m_table, 'M', cols);
        // The row count joins the key because the number of placeholders differs, so a shorter
        // last chunk gets its own cached statement.
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        Statements::Entry& e = st.run(key, [&] {
            return QStringLiteral("INSERT INTO ") + quotedTable() + QStringLiteral(" (") + names.join(QLatin1Char(','))
                   + QLatin1Char(')') + Database::valuesPlaceholders(int(names.size()), n)
                   + QStringLiteral(" RETURNING *");
        }, values);
        takeReturned(e, run, at, n);
    }
}

void BatchTableModel::takeReturned(StatementEntry& e, const QVector<Row*>& run, qsizetype at, int n)
{
    QSqlQuery& q = e.query;
    if (!e.mapped) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            e.resultColumns << m_record.indexOf(rec.fieldName(i));
        e.mapped = true;
    }
    const int keyCol = keyIndex();
    // keyAt is the key's position among the returned columns, or -1 when the key is not returned.
    const int keyAt = int(e.resultColumns.indexOf(keyCol));
    const int width = int(e.resultColumns.size());
    auto refuse = [] { throw DbError(QStringLiteral("数据库返回的新记录与保存的记录数不符。")); };
    // whole holds only when the returned columns are exactly the model's columns in model order,
    // which also puts the key among them.
    bool whole = width == m_record.count() && keyAt >= 0;
    for (int i = 0; i < width && whole; ++i)
        whole = e.resultColumns[i] == i;
    if (whole) {
        // The returned rows hold every column in the model's order: they are
        // kept as read, and count as loaded once the save has committed.
        PackedRows reader(q);
        QVector<PackedCells> got;
        got.reserve(n);
        QVector<std::pair<qlonglong, int>> keys;
        keys.reserve(n);
        bool ascending = true;
        PackedCells row;
        while (reader.next(&row)) {
            const qlonglong k = row.value(keyCol).toLongLong();
            // ascending stays true while each key exceeds the one before it; in that case the sort
            // is skipped.
            ascending = ascending && (keys.isEmpty() || keys.last().first < k);
            keys.push_back({k, int(keys.size())});
            got.push_back(std::move(row));
        }
        q.finish();
        if (keys.size() != n)
            refuse();
        if (!ascending)
            std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int k = 0; k < n; ++k) {
            Row& r = *run[at + k];
            r.loaded = std::move(got[keys[k].second]);
            // The returned row becomes the loaded data and the pending edit is dropped.
            r.edit.reset();
        }
        return;
    }
    // Read into one block; the new keys grow in the order of the rows sent,
    // while the order in which the engine returns them is not promised.
    QVector<QVariant> returned;
    returned.reserve(qsizetype(n) * width);
    QVector<std::pair<qlonglong, int>> keys;
    keys.reserve(n);
    bool ascending = true;
    while (q.next()) {
        for (int i = 0; i < width; ++i)
            returned.push_back(q.isNull(i) ? QVariant() : q.value(i));
        // A missing key records 0; that case is refused just below.
        const qlonglong k = keyAt < 0 ? 0 : returned[returned.size() - width + keyAt].toLongLong();
        ascending = ascending && (keys.isEmpty() || keys.last().first < k);
        keys.push_back({k, int(keys.size())});
    }
    q.finish();
    // Without the right row count or a key, the returned rows cannot be paired with the sent rows.
    if (keys.size() != n || keyAt < 0)
        refuse();
    if (!ascending)
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int k = 0; k < n; ++k) {
        Row& r = *run[at + k];
        // The flat block holds width values per row, so row j starts at j*width.
        const QVariant* from = returned.constData() + qsizetype(keys[k].second) * width;
        for (int i = 0; i < width; ++i) {
            const int c = e.resultColumns[i];
            if (c >= 0)
                r.edit->values[c] = from[i];
        }
    }
}

// The compared columns are the written ones plus m_conflictNames that exist in both the model and
// the table. The key is dropped because the WHERE already tests it by equality.
QBitArray BatchTableModel::matchColumns(const QBitArray& cols) const
{
    QBitArray match = cols;
    for (const QString& name : m_conflictNames) {
        const int c = m_record.indexOf(name);
        if (c >= 0 && m_tableRecord.indexOf(name) >= 0)
            match.setBit(c);
    }
    const int keyCol = keyIndex();
    if (keyCol >= 0)
        match.clearBit(keyCol);
    return match;
}

QString BatchTableModel::matchCondition(const QSqlDatabase& db, int column, const QString& value) const
{
    const QString field = quotedTable() + QLatin1Char('.') + quotedField(column);
    if (Database::isPostgres(db))
        return field + QStringLiteral(" IS NOT DISTINCT FROM ") + value;
    // SQLite compares a number as the engine converts the bound value, or as
    // the text it gave when read (a REAL that 15 digits do not restore).
    return QStringLiteral("(%1 IS %2 OR CAST(%1 AS TEXT) IS CAST(%2 AS TEXT))").arg(field, value);
}

// Always throws. It counts how many of the keys still exist: fewer than were sent means a row was
// deleted, otherwise a compared value was changed.
void BatchTableModel::refuseConflict(Statements& st, const QVariantList& keys) const
{
    QByteArray key = statementKey(m_table, 'C', QBitArray());
    const int n = int(keys.size());
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    QSqlQuery& q = st.run(key, [&] {
        return QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable() + QStringLiteral(" WHERE ") + quotedField(keyIndex())
               + QStringLiteral(" IN (") + QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    }, keys).query;
    const qlonglong present = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    if (present < keys.size())
        throw DbError(QStringLiteral("要保存的记录已被其他用户删除，无法保存。"));
    throw DbError(changedByOtherText());
}

QString BatchTableModel::changedByOtherText()
{
    return QStringLiteral("数据已被其他用户修改，请关闭后重新打开再保存。");
}

void BatchTableModel::updateRow(Statements& st, const QBitArray& writable, const Row& r)
{
    const int keyCol = keyIndex();
    if (keyCol < 0)
        throw AppError(QStringLiteral("表“%1”没有关键字段“%2”。").arg(m_table, m_keyName));
    const QBitArray cols = updateColumns(writable, r);
    QVariantList values;
    for (int i = 0; i < cols.size(); ++i)
        if (cols.testBit(i))
            values << r.edit->values[i];
    // With no changed writable column, no statement is sent.
    if (values.isEmpty())
        return;
    // The row is written only where the columns it writes, and those its
    // values were computed from, still hold what was read.
    const QBitArray match = matchColumns(cols);
    const bool postgres = Database::isPostgres(st.db());
    // The bind order follows the SQL: the SET values, the key, then each compared value. On SQLite
    // each compared value is bound twice, because matchCondition uses the placeholder twice.
    values << original(r, keyCol);
    for (int i = 0; i < match.size(); ++i) {
        if (!match.testBit(i))
            continue;
        values << original(r, i);
        if (!postgres)
            values << original(r, i);
    }
    QByteArray key = statementKey(m_table, 'U', cols);
    // The match bits join the key, because the same written columns with different compared
    // columns give a different WHERE.
    key.append(match.bits(), (match.size() + 7) / 8);
    QSqlQuery& q = st.run(key, [&] {
        QStringList sets;
        for (int i = 0; i < cols.size(); ++i)
            if (cols.testBit(i))
                sets << quotedField(i) + QStringLiteral("=?");
        QString sql = QStringLiteral("UPDATE ") + quotedTable() + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                      + QStringLiteral(" WHERE ") + quotedField(keyCol) + QStringLiteral("=?");
        for (int i = 0; i < match.size(); ++i)
            if (match.testBit(i))
                sql += QStringLiteral(" AND ") + matchCondition(st.db(), i, QStringLiteral("?"));
        return sql;
    }, values).query;
    const int affected = q.numRowsAffected();
    q.finish();
    // Zero affected rows means the key is gone or a compared value no longer matches.
    if (affected == 0)
        refuseConflict(st, {original(r, keyCol)});
}

QStringList BatchTableModel::columnTypes(Statements& st) const
{
    // Type names without length or scale: the column's own rules (length,
    // rounding) apply when the value is assigned, as in a one-row update.
    QStringList types;
    QSqlQuery& q = st.run(QByteArrayLiteral("T"), [] {
        return QStringLiteral("SELECT a.attname, format_type(a.atttypid, NULL) FROM pg_attribute a "
                              "WHERE a.attrelid = CAST(? AS regclass) AND a.attnum > 0 AND NOT a.attisdropped");
    }, {quotedTable()}).query;
    QHash<QString, QString> byName;
    while (q.next())
        byName.insert(q.value(0).toString().toLower(), q.value(1).toString());
    q.finish();
    // A model column that the table lacks gets an empty type name.
    for (int i = 0; i < m_record.count(); ++i)
        types << byName.value(m_record.fieldName(i).toLower());
    return types;
}

void BatchTableModel::updateRun(Statements& st, const QBitArray& cols, const QVector<const Row*>& run,
                                QStringList& types)
{
    const int keyCol = keyIndex();
    // types is filled on first use and then reused across the caller's runs.
    if (types.isEmpty())
        types = columnTypes(st);
    QList<int> set, match;
    const QBitArray matched = matchColumns(cols);
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.testBit(i))
            set << i;
        if (matched.testBit(i))
            match << i;
    }
    // Every bound value is cast, so a column without a type name is not in the table.
    for (int c : set + match + QList<int>{keyCol})
        if (types.value(c).isEmpty())
            throw AppError(QStringLiteral("表“%1”没有字段“%2”。").arg(m_table, m_record.fieldName(c)));
    // Each row binds its key, its set values and its compared values.
    const int perRow = int(set.size() + match.size()) + 1;
    // Rows per statement as for the assignments alone: the compared values
    // cost the planner little, and fewer round trips save more.
    const int chunk = Database::rowsPerInsert(st.db(), int(set.size()) + 1);
    for (qsizetype at = 0; at < run.size(); at += chunk) {
        const int n = int(std::min<qsizetype>(chunk, run.size() - at));
        QVariantList values;
        values.reserve(n * perRow);
        for (qsizetype k = at; k < at + n; ++k) {
            values << original(*run[k], keyCol);
            for (int c : set)
                values << run[k]->edit->values[c];
            for (int c : match)
                values << original(*run[k], c);
        }
        QByteArray key = statementKey(m_table, 'V', cols);
        key.append(matched.bits(), (matched.size() + 7) / 8);
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        QSqlQuery& q = st.run(key, [&] {
            // For set {2} and match {2,5}, each row is "(CAST(? AS key type),CAST(? AS type
            // 2),CAST(? AS type 2),CAST(? AS type 5))", named kv_key, kv_2, ko_2 and ko_5.
            QString row = QStringLiteral("(CAST(? AS ") + types[keyCol] + QLatin1Char(')');
            QStringList sets, names{QStringLiteral("kv_key")};
            for (int c : set) {
                const QString alias = QStringLiteral("kv_%1").arg(c);
                row += QStringLiteral(",CAST(? AS ") + types[c] + QLatin1Char(')');
                sets << quotedField(c) + QStringLiteral("=v.") + alias;
                names << alias;
            }
            QString matches;
            for (int c : match) {
                const QString alias = QStringLiteral("ko_%1").arg(c);
                row += QStringLiteral(",CAST(? AS ") + types[c] + QLatin1Char(')');
                matches += QStringLiteral(" AND ") + matchCondition(st.db(), c, QStringLiteral("v.") + alias);
                names << alias;
            }
            row += QLatin1Char(')');
            QStringList rows;
            for (int k = 0; k < n; ++k)
                rows << row;
            // UPDATE ... FROM (VALUES ...) AS v joins each sent row to its table row by key, and
            // the compared conditions filter out rows that have changed since they were read.
            return QStringLiteral("UPDATE ") + quotedTable() + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                   + QStringLiteral(" FROM (VALUES ") + rows.join(QLatin1Char(',')) + QStringLiteral(") AS v(")
                   + names.join(QLatin1Char(',')) + QStringLiteral(") WHERE ") + quotedTable() + QLatin1Char('.')
                   + quotedField(keyCol) + QStringLiteral("=v.kv_key") + matches;
        }, values).query;
        const int affected = q.numRowsAffected();
        q.finish();
        // If any row of the chunk was not written, the whole chunk's keys are checked to choose
        // the message.
        if (affected < n) {
            QVariantList keys;
            for (qsizetype k = at; k < at + n; ++k)
                keys << original(*run[k], keyCol);
            refuseConflict(st, keys);
        }
    }
}

// True when the result's leading columns name the model's columns in order, ignoring case; extra
// trailing columns are allowed.
bool BatchTableModel::leadsResult(const QSqlRecord& result) const
{
    if (result.count() < m_record.count())
        return false;
    for (int i = 0; i < m_record.count(); ++i)
        if (result.fieldName(i).compare(m_record.fieldName(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

int BatchTableModel::appendStoredRows(QVector<PackedCells> rows)
{
    requireTable("增加记录");
    const int first = int(m_rows.size());
    // With no rows, the current row count is returned, which is where the rows would have gone.
    if (rows.isEmpty())
        return first;
    // A single begin/end pair gives views one insertion notice for the whole block.
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    for (PackedCells& cells : rows) {
        Row r;
        r.loaded = std::move(cells);
        markClean(r);  // numbered as rows saved from the cache are
        m_rows.push_back(std::move(r));
    }
    endInsertRows();
    return first;
}

void BatchTableModel::deleteKey(Statements& st, const QVariant& key)
{
    const int keyCol = keyIndex();
    // Without a key column there is nothing to delete by, so this fails before any statement is
    // sent.
    if (keyCol < 0)
        throw AppError(QStringLiteral("表“%1”没有关键字段“%2”。").arg(m_table, m_keyName));
    st.run(statementKey(m_table, 'D', QBitArray()), [&] {
        return QStringLiteral("DELETE FROM ") + quotedTable() + QStringLiteral(" WHERE ") + quotedField(keyCol)
               + QStringLiteral("=?");
    }, {key}).query.finish();
}
