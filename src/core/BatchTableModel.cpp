#include "BatchTableModel.h"

#include "AppError.h"
#include "BookSchema.h"
#include "Database.h"
#include "Public_data_model.h"
#include "TextRules.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <algorithm>
#include <deque>

namespace {

bool isNumericType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isTextType(QMetaType t)
{
    return t.id() == QMetaType::QString || t.id() == QMetaType::QByteArray || !t.isValid();
}

QSqlQuery& run(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    keep.emplace_back(db);
    QSqlQuery& q = keep.back();
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        Database::fail(q);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        Database::fail(q);
    return q;
}

QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QLatin1Char(','));
}

} // namespace

QSqlQuery& runKept(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return run(keep, db, sql, values);
}

BatchTableModel::BatchTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_connection(QLatin1String(TDataModule1::kMainConnection))
{
}

BatchTableModel::~BatchTableModel() = default;

void BatchTableModel::setDatabase(const QSqlDatabase& db) { m_connection = db.connectionName(); }

QSqlDatabase BatchTableModel::database() const { return QSqlDatabase::database(m_connection, false); }

void BatchTableModel::setTable(const QString& table)
{
    const QSqlDatabase db = database();
    QString found;
    for (const QString& t : db.tables(QSql::Tables) + db.tables(QSql::Views)) {
        if (t.compare(table, Qt::CaseInsensitive) == 0) {
            found = t;
            break;
        }
    }
    if (found.isEmpty())
        throw AppError(QStringLiteral("帐套数据库中没有表“%1”。").arg(table));
    m_table = found;
    m_tableRecord = db.record(found);
    m_sql.clear();
    m_sqlValues.clear();
}

void BatchTableModel::setFilter(const QString& where, const QVariantList& values)
{
    m_where = where;
    m_whereValues = values;
}

void BatchTableModel::setQuery(const QString& sql, const QVariantList& values)
{
    m_table.clear();
    m_tableRecord = QSqlRecord();
    m_sql = sql;
    m_sqlValues = values;
}

void BatchTableModel::setMasterFilter(const QString& column, const QVariant& value)
{
    if (!m_table.isEmpty() && m_tableRecord.indexOf(column) < 0)
        throw AppError(QStringLiteral("表“%1”中没有字段“%2”。").arg(m_table, column));
    m_masterColumn = column;
    m_masterValue = value;
}

void BatchTableModel::clearMasterFilter()
{
    m_masterColumn.clear();
    m_masterValue = QVariant();
}

QString BatchTableModel::quotedTable() const
{
    const QSqlDatabase db = database();
    return db.driver()->escapeIdentifier(ModelTableName(db, m_table), QSqlDriver::TableName);
}

QString BatchTableModel::quotedField(int column) const
{
    return database().driver()->escapeIdentifier(m_record.fieldName(column), QSqlDriver::FieldName);
}

void BatchTableModel::select()
{
    const QSqlDatabase db = database();
    QString sql;
    QVariantList values;
    QStringList where;
    if (!m_table.isEmpty()) {
        sql = QStringLiteral("SELECT * FROM ") + quotedTable();
        if (!m_where.isEmpty()) {
            where << QLatin1Char('(') + m_where + QLatin1Char(')');
            values += m_whereValues;
        }
    } else {
        if (m_sql.isEmpty())
            throw AppError(QStringLiteral("数据集没有指定表或查询。"));
        sql = m_sql;
        values = m_sqlValues;
        if (!m_masterColumn.isEmpty() || !m_where.isEmpty() || !m_orderBy.isEmpty())
            sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") q");
        if (!m_where.isEmpty()) {
            where << QLatin1Char('(') + m_where + QLatin1Char(')');
            values += m_whereValues;
        }
    }
    if (!m_masterColumn.isEmpty()) {
        const QString col = m_table.isEmpty() ? m_masterColumn
                                              : m_tableRecord.fieldName(m_tableRecord.indexOf(m_masterColumn));
        where << db.driver()->escapeIdentifier(col, QSqlDriver::FieldName) + QStringLiteral("=?");
        values << m_masterValue;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!m_orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_orderBy;
    m_lastSelect = sql;

    std::deque<QSqlQuery> keep;
    QSqlQuery& q = run(keep, db, sql, values);
    const bool before = isModified();
    beginResetModel();
    m_rows.clear();
    m_deleted.clear();
    m_record = q.record();
    const int n = m_record.count();
    int index = 0;
    while (q.next()) {
        Row r;
        r.values.resize(n);
        for (int i = 0; i < n; ++i)
            r.values[i] = q.isNull(i) ? QVariant() : q.value(i);
        r.original = r.values;
        r.changed = QBitArray(n);
        r.loadIndex = index++;
        m_rows.push_back(std::move(r));
    }
    m_selected = true;
    endResetModel();
    notifyModified(before);
}

int BatchTableModel::fieldIndex(const QString& name) const { return m_record.indexOf(name); }

QString BatchTableModel::fieldName(int column) const { return m_record.fieldName(column); }

QVariant BatchTableModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_record.count())
        return QVariant();
    return m_rows[row].values[column];
}

QVariant BatchTableModel::value(int row, const QString& field) const { return value(row, fieldIndex(field)); }

QVariant BatchTableModel::toColumnType(int column, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int t = m_tableRecord.indexOf(m_record.fieldName(column));
    const QMetaType type = t >= 0 ? m_tableRecord.field(t).metaType() : m_record.field(column).metaType();
    if (v.typeId() == QMetaType::QString && !isTextType(type)) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return QVariant();
        if (isNumericType(type)) {
            bool ok = false;
            const qlonglong i = s.toLongLong(&ok);
            if (ok)
                return i;
        }
        return s;
    }
    return v;
}

void BatchTableModel::setValue(int row, int column, const QVariant& v)
{
    if (row < 0 || row >= m_rows.size())
        throw AppError(QStringLiteral("没有当前记录。"));
    if (column < 0 || column >= m_record.count())
        throw AppError(QStringLiteral("数据集中没有该字段。"));
    requireTable("修改");
    Row& r = m_rows[row];
    const QVariant value = toColumnType(column, v);
    const QVariant& old = r.values[column];
    if (old.isNull() == value.isNull() && (value.isNull() || old == value)
        && old.typeId() == value.typeId())
        return;
    const bool before = isModified();
    r.values[column] = value;
    r.changed.setBit(column);
    if (r.state == RowState::Unchanged)
        r.state = RowState::Modified;
    emit dataChanged(index(row, column), index(row, column));
    notifyModified(before);
}

void BatchTableModel::setValue(int row, const QString& field, const QVariant& v)
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw AppError(QStringLiteral("数据集中没有字段“%1”。").arg(field));
    setValue(row, c, v);
}

int BatchTableModel::keyIndex() const { return m_record.indexOf(m_keyName); }

QVariant BatchTableModel::key(int row) const { return value(row, keyIndex()); }

int BatchTableModel::rowOfKey(const QVariant& k) const
{
    const int c = keyIndex();
    if (c < 0 || !k.isValid())
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariant& v = m_rows[i].values[c];
        if (!v.isNull() && v.toString() == k.toString())
            return i;
    }
    return -1;
}

BatchTableModel::RowState BatchTableModel::rowState(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].state : RowState::Unchanged;
}

void BatchTableModel::requireTable(const char* what) const
{
    if (m_table.isEmpty())
        throw AppError(QStringLiteral("只读数据集不能%1。").arg(QString::fromUtf8(what)));
    if (!m_selected)
        throw AppError(QStringLiteral("数据集没有打开。"));
}

int BatchTableModel::appendRow()
{
    requireTable("增加记录");
    const bool before = isModified();
    Row r;
    const int n = m_record.count();
    r.values.resize(n);
    r.original.resize(n);
    r.changed = QBitArray(n);
    r.state = RowState::Inserted;
    if (!m_masterColumn.isEmpty()) {
        const int c = fieldIndex(m_masterColumn);
        if (c >= 0) {
            r.values[c] = toColumnType(c, m_masterValue);
            r.changed.setBit(c);
        }
    }
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back(std::move(r));
    endInsertRows();
    notifyModified(before);
    return row;
}

void BatchTableModel::removeRowList(QList<int> rows)
{
    requireTable("删除记录");
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const bool before = isModified();
    for (int row : rows) {
        if (row < 0 || row >= m_rows.size())
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        Row r = m_rows.takeAt(row);
        endRemoveRows();
        if (r.state != RowState::Inserted)
            m_deleted.push_back(std::move(r));
    }
    notifyModified(before);
}

bool BatchTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0)
        return false;
    QList<int> rows;
    for (int i = row; i < row + count; ++i)
        rows << i;
    removeRowList(rows);
    return true;
}

bool BatchTableModel::isModified() const
{
    if (!m_deleted.isEmpty())
        return true;
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row& r) { return r.state != RowState::Unchanged; });
}

int BatchTableModel::pendingInserts() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(),
                             [](const Row& r) { return r.state == RowState::Inserted; }));
}

int BatchTableModel::pendingUpdates() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(),
                             [](const Row& r) { return r.state == RowState::Modified; }));
}

void BatchTableModel::insertRow(std::deque<QSqlQuery>& keep, QSqlDatabase& db, Row& r)
{
    QStringList cols;
    QVariantList values;
    const int keyCol = keyIndex();
    for (int i = 0; i < m_record.count(); ++i) {
        if (m_tableRecord.indexOf(m_record.fieldName(i)) < 0)
            continue;
        if (i == keyCol && r.values[i].isNull())
            continue;
        if (!r.changed.testBit(i))
            continue;
        cols << quotedField(i);
        values << r.values[i];
    }
    QString sql = QStringLiteral("INSERT INTO ") + quotedTable();
    if (cols.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
               + placeholders(int(values.size())) + QLatin1Char(')');
    sql += QStringLiteral(" RETURNING *");
    QSqlQuery& q = run(keep, db, sql, values);
    if (q.next()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const int c = m_record.indexOf(rec.fieldName(i));
            if (c >= 0)
                r.values[c] = q.isNull(i) ? QVariant() : q.value(i);
        }
    }
}

void BatchTableModel::updateRow(std::deque<QSqlQuery>& keep, QSqlDatabase& db, const Row& r)
{
    const int keyCol = keyIndex();
    if (keyCol < 0)
        throw AppError(QStringLiteral("表“%1”没有关键字段“%2”。").arg(m_table, m_keyName));
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < m_record.count(); ++i) {
        if (!r.changed.testBit(i) || m_tableRecord.indexOf(m_record.fieldName(i)) < 0)
            continue;
        sets << quotedField(i) + QStringLiteral("=?");
        values << r.values[i];
    }
    if (sets.isEmpty())
        return;
    values << r.original[keyCol];
    QSqlQuery& q = run(keep, db,
                           QStringLiteral("UPDATE ") + quotedTable() + QStringLiteral(" SET ")
                               + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + quotedField(keyCol)
                               + QStringLiteral("=?"),
                           values);
    if (q.numRowsAffected() == 0)
        throw DbError(QStringLiteral("要保存的记录已被其他用户删除，无法保存。"));
}

void BatchTableModel::deleteKeys(std::deque<QSqlQuery>& keep, QSqlDatabase& db, const QVariantList& keys)
{
    if (keys.isEmpty())
        return;
    const int keyCol = keyIndex();
    if (keyCol < 0)
        throw AppError(QStringLiteral("表“%1”没有关键字段“%2”。").arg(m_table, m_keyName));
    run(keep, db,
             QStringLiteral("DELETE FROM ") + quotedTable() + QStringLiteral(" WHERE ") + quotedField(keyCol)
                 + QStringLiteral(" IN (") + placeholders(int(keys.size())) + QLatin1Char(')'),
             keys);
}

void BatchTableModel::markClean(Row& r)
{
    static int nextLoad = 1 << 30;
    r.original = r.values;
    r.changed.fill(false);
    r.state = RowState::Unchanged;
    if (r.loadIndex < 0)
        r.loadIndex = nextLoad++;
}

void BatchTableModel::notifyModified(bool before)
{
    const bool now = isModified();
    if (now != before)
        emit modifiedChanged(now);
}

int BatchTableModel::maxLength(int column) const
{
    if (isReadOnly() || column < 0 || column >= m_record.count())
        return -1;
    return BookSchema::maxLength(m_table, m_record.fieldName(column));
}

void BatchTableModel::setFieldCaption(const QString& field, const QString& caption)
{
    m_captions.insert(field.toLower(), caption);
}

void BatchTableModel::checkLengths(int row) const
{
    if (isReadOnly() || row < 0 || row >= m_rows.size())
        return;
    const Row& r = m_rows[row];
    if (r.state == RowState::Unchanged)
        return;
    for (int c = 0; c < r.values.size(); ++c) {
        if (!r.changed.testBit(c) && r.state != RowState::Inserted)
            continue;
        const QString field = m_record.fieldName(c);
        TextRules::checkLength(m_table, field, r.values[c], m_captions.value(field.toLower(), field));
    }
}

void BatchTableModel::checkLengths() const
{
    for (int row = 0; row < m_rows.size(); ++row)
        checkLengths(row);
}

void BatchTableModel::submitAll()
{
    requireTable("保存");
    if (!isModified())
        return;
    checkLengths();
    QSqlDatabase db = database();
    // Work on copies: the cache changes only after the commit.
    QVector<Row> rows = m_rows;
    {
        std::deque<QSqlQuery> keep;
        Database::Transaction tx(db);
        QVariantList keys;
        const int keyCol = keyIndex();
        for (const Row& r : m_deleted)
            keys << r.original[keyCol];
        deleteKeys(keep, db, keys);
        for (Row& r : rows) {
            if (r.state == RowState::Modified)
                updateRow(keep, db, r);
        }
        for (Row& r : rows) {
            if (r.state == RowState::Inserted)
                insertRow(keep, db, r);
        }
        for (QSqlQuery& q : keep)
            q.finish();
        tx.commit();
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].state != RowState::Unchanged) {
            m_rows[i] = rows[i];
            markClean(m_rows[i]);
        }
    }
    m_deleted.clear();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
    emit modifiedChanged(false);
    emit submitted();
}

void BatchTableModel::submitRow(int row)
{
    requireTable("保存");
    if (row < 0 || row >= m_rows.size())
        return;
    QSqlDatabase db = database();
    Row r = m_rows[row];
    if (r.state == RowState::Unchanged)
        return;
    checkLengths(row);
    const bool before = isModified();
    std::deque<QSqlQuery> keep;
    if (r.state == RowState::Inserted)
        insertRow(keep, db, r);
    else
        updateRow(keep, db, r);
    m_rows[row] = r;
    markClean(m_rows[row]);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    notifyModified(before);
    emit submitted();
}

void BatchTableModel::deleteRowsNow(QList<int> rows)
{
    requireTable("删除记录");
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QVariantList keys;
    const int keyCol = keyIndex();
    for (int row : rows) {
        if (row >= 0 && row < m_rows.size() && m_rows[row].state != RowState::Inserted)
            keys << m_rows[row].original[keyCol];
    }
    if (!keys.isEmpty()) {
        QSqlDatabase db = database();
        std::deque<QSqlQuery> keep;
        Database::Transaction tx(db);
        deleteKeys(keep, db, keys);
        for (QSqlQuery& q : keep)
            q.finish();
        tx.commit();
    }
    const bool before = isModified();
    for (int row : rows) {
        if (row < 0 || row >= m_rows.size())
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    notifyModified(before);
    emit submitted();
}

void BatchTableModel::revertRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const bool before = isModified();
    Row& r = m_rows[row];
    if (r.state == RowState::Inserted) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    } else if (r.state == RowState::Modified) {
        r.values = r.original;
        r.changed.fill(false);
        r.state = RowState::Unchanged;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    notifyModified(before);
}

void BatchTableModel::revertAll()
{
    const bool before = isModified();
    if (!before)
        return;
    beginResetModel();
    QVector<Row> kept;
    for (Row& r : m_rows) {
        if (r.state == RowState::Inserted)
            continue;
        r.values = r.original;
        r.changed.fill(false);
        r.state = RowState::Unchanged;
        kept.push_back(std::move(r));
    }
    for (Row& r : m_deleted) {
        r.values = r.original;
        r.changed.fill(false);
        r.state = RowState::Unchanged;
        kept.push_back(std::move(r));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) { return a.loadIndex < b.loadIndex; });
    m_rows = std::move(kept);
    m_deleted.clear();
    endResetModel();
    notifyModified(before);
}

int BatchTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BatchTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant BatchTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return value(index.row(), index.column());
}

bool BatchTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || isReadOnly())
        return false;
    setValue(index.row(), index.column(), value);
    return true;
}

Qt::ItemFlags BatchTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_record.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void BatchTableModel::submitGroup(const QList<BatchTableModel*>& models,
                                  const std::function<void(QSqlDatabase&)>& inside)
{
    if (models.isEmpty())
        return;
    QSqlDatabase db = models.first()->database();
    Database::Transaction tx(db);
    for (BatchTableModel* m : models)
        m->submitAll();
    if (inside)
        inside(db);
    tx.commit();
}
