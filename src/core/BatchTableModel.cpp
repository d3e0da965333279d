/*
 * Loads the rows of a table, or of a read-only query, into a Qt table model and keeps each user
 * edit until a save writes it. A select builds the SQL, reads the first rows, and leaves the rest
 * to a zero-interval timer that appends them a piece at a time. Unchanged rows hold packed cells;
 * an edited or new row also carries a RowEdit with its values and a changed-column mask, and its
 * RowState is Inserted or Modified. Saves open a Transaction over one Statements and write
 * deletes, then updates, then inserts. The cache takes the written rows only in an onCommit
 * callback, so a rollback leaves every pending edit in place. A table must be set and selected
 * before any edit or save.
 */
#include "BatchTableModel.h"
#include "ColumnValues.h"

#include "AppError.h"
#include "BatchStatements.h"
#include "BookSchema.h"
#include "ColumnTypes.h"
#include "Database.h"
#include "Public_data_model.h"
#include "SqlDialect.h"
#include "PostgresRows.h"
#include "RowStream.h"
#include "StreamedQuery.h"
#include "TextRules.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTimer>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <algorithm>
#include <deque>
#include <map>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>

namespace {

// Prepares and runs one statement with values bound by position, and returns the query so the
// caller can read its result. A prepare or exec failure goes to Database::fail.
QSqlQuery& run(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // The query lives in the caller's deque. emplace_back on a deque never moves existing
    // elements, so every reference handed out earlier stays valid while later statements run.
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

} // namespace

// Exposes the file-local run to other files; the caller owns the deque and so decides how long
// each result lives.
QSqlQuery& runKept(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return run(keep, db, sql, values);
}

// The model starts on the main connection; setDatabase can switch it. The timer is parented to the
// model and stops with it.
BatchTableModel::BatchTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_connection(QLatin1String(TDataModule1::kMainConnection)),
      m_pieceTimer(new QTimer(this))
{
    // The rest of a list is read a piece at a time between the user's events.
    m_pieceTimer->setInterval(0);
    // Each tick reads any number of rows within the kPieceMs budget. readPiece stops the timer
    // once the stream is done.
    connect(m_pieceTimer, &QTimer::timeout, this, [this] { readPiece(INT_MAX, kPieceMs); });
}

namespace {

// Gives the pages of a large freed heap back to the system (glibc keeps
// them otherwise, so a closed list would stay in memory).
void releaseFreedMemory(qsizetype rows)
{
#ifdef __GLIBC__
    // Small result sets are not worth a trim of the heap; from 10000 rows up, pages freed by the
    // cleared vectors are returned.
    if (rows >= 10000)
        malloc_trim(0);
#else
    Q_UNUSED(rows);
#endif
}

} // namespace

// The stream goes first so that no read is left open against the rows. The count is taken before
// the three vectors are emptied, because it decides whether to trim.
BatchTableModel::~BatchTableModel()
{
    m_stream.reset();
    const qsizetype rows = m_rows.size() + m_deleted.size() + m_retired.size();
    m_rows = {};
    m_deleted = {};
    m_retired = {};
    releaseFreedMemory(rows);
}

// Example: a reload of 5000 rows while m_retired is empty swaps them out and frees them 20 ms
// later. 1500 rows, or a second large reload inside those 20 ms, are cleared in place.
void BatchTableModel::retireRows()
{
    // Small sets, or while one set still waits, go at once.
    if (m_rows.size() < 2000 || !m_retired.isEmpty()) {
        m_rows.clear();
        return;
    }
    m_retired.swap(m_rows);
    // Later than the repaint the reset asks for (a low-priority event).
    QTimer::singleShot(20, this, [this] { m_retired = {}; });
}

// Creates the edit copy on a row's first change. All loaded values are unpacked into it and no
// column is marked changed. Later edits reuse the same copy.
BatchTableModel::RowEdit& BatchTableModel::editable(Row& r) const
{
    if (!r.edit) {
        r.edit = new RowEdit;
        r.edit->values = r.loaded.unpack(m_record.count());
        r.edit->changed = QBitArray(m_record.count());
    }
    return *r.edit;
}

// Used for new rows: every value starts invalid and no column is marked changed. Any existing edit
// is replaced.
BatchTableModel::RowEdit& BatchTableModel::newValues(Row& r) const
{
    r.edit = new RowEdit;
    r.edit->values.resize(m_record.count());
    r.edit->changed = QBitArray(m_record.count());
    return *r.edit;
}

void BatchTableModel::setDatabase(const QSqlDatabase& db) { m_connection = db.connectionName(); }

// Passing false means the connection is looked up but never opened here.
QSqlDatabase BatchTableModel::database() const { return QSqlDatabase::database(m_connection, false); }

// Resolves the table name to the server's spelling and its column record, then switches the model
// to table mode by clearing any custom query. On PostgreSQL a single record lookup on the
// lower-cased name is tried first. Otherwise, or when that finds nothing, every table and view is
// listed and compared without regard to case.
void BatchTableModel::setTable(const QString& table)
{
    Database::reopenIfLost(database());
    const QSqlDatabase db = database();
    QString found;
    QSqlRecord record;
    if (Database::isPostgres(db)) {
        // Names are never quoted, so the server keeps them in lower case:
        // one catalog query instead of the lists of tables and views, made
        // once per table on each server session (the program changes no
        // table's columns while a session is open).
        static QMutex lock;
        static QHash<QString, QSqlRecord> known;
        // A zero backend id leaves the key empty: the record is then read fresh each time and
        // never cached.
        const int session = PostgresRows::backendPid(db.driver());
        const QString key = session ? db.connectionName() + QLatin1Char('\n') + QString::number(session)
                                          + QLatin1Char('\n') + table.toLower()
                                    : QString();
        {
            // The lock covers only the hash lookup and the insert; the catalog query runs without
            // it, so two callers may both read the same record once.
            const QMutexLocker locked(&lock);
            record = key.isEmpty() ? QSqlRecord() : known.value(key);
        }
        if (record.isEmpty()) {
            record = db.record(table.toLower());
            if (!record.isEmpty() && !key.isEmpty()) {
                const QMutexLocker locked(&lock);
                known.insert(key, record);
            }
        }
        if (!record.isEmpty())
            found = table.toLower();
    }
    if (found.isEmpty()) {
        // The listed name is kept as the server spells it and is used later for quoting.
        for (const QString& t : db.tables(QSql::Tables) + db.tables(QSql::Views)) {
            if (t.compare(table, Qt::CaseInsensitive) == 0) {
                found = t;
                break;
            }
        }
        // A broken server connection lists no tables at all.
        if (found.isEmpty() && Database::connectionLost(db))
            throw DbError(Database::lostMessage(db.lastError().text()));
        if (found.isEmpty())
            throw AppError(QStringLiteral("帐套数据库中没有表“%1”。").arg(table));
        // On this path the record is read under the listed spelling, not the requested one.
        record = db.record(found);
    }
    m_table = found;
    m_tableRecord = record;
    m_sql.clear();
    m_sqlValues.clear();
}

void BatchTableModel::setFilter(const QString& where, const QVariantList& values)
{
    m_where = where;
    m_whereValues = values;
}

// Clearing the table makes the model read-only: requireTable refuses edits and saves until
// setTable is called again.
void BatchTableModel::setQuery(const QString& sql, const QVariantList& values)
{
    m_table.clear();
    m_tableRecord = QSqlRecord();
    m_sql = sql;
    m_sqlValues = values;
}

void BatchTableModel::setMasterFilter(const QString& column, const QVariant& value)
{
    // Only table mode can check the column now. In query mode a wrong name first shows when the
    // select runs.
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

void BatchTableModel::select() { selectRows(QString(), {}); }

void BatchTableModel::selectNarrowed(const QString& where, const QVariantList& values) { selectRows(where, values); }

// Gathers WHERE parts in a fixed order (filter, master column, narrowing) and appends their values
// in that same order to match the placeholders. Example: filter "a>?" with [1], master b=5 and
// narrowing "c=?" with [2] give WHERE (a>?) AND b=? AND (c=?), bound to [1, 5, 2].
void BatchTableModel::selectRows(const QString& narrowing, const QVariantList& narrowingValues)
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
        // Wrapping the query as the subquery q lets WHERE and ORDER BY refer to its result
        // columns, whatever clauses the query itself ends with.
        if (!m_masterColumn.isEmpty() || !m_where.isEmpty() || !m_orderBy.isEmpty())
            sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") q");
        if (!m_where.isEmpty()) {
            where << QLatin1Char('(') + m_where + QLatin1Char(')');
            values += m_whereValues;
        }
    }
    if (!m_masterColumn.isEmpty()) {
        // In table mode the master column takes the record's spelling, as checked by
        // setMasterFilter.
        const QString col = m_table.isEmpty() ? m_masterColumn
                                              : m_tableRecord.fieldName(m_tableRecord.indexOf(m_masterColumn));
        where << db.driver()->escapeIdentifier(col, QSqlDriver::FieldName) + QStringLiteral("=?");
        values << m_masterValue;
    }
    if (!narrowing.isEmpty()) {
        where << QLatin1Char('(') + narrowing + QLatin1Char(')');
        values += narrowingValues;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!m_orderBy.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + m_orderBy;
    } else if (!narrowing.isEmpty() && !m_table.isEmpty()) {
        // In the order of a read of all rows.
        const QString order = SqlDialect::tableOrder(db);
        if (!order.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + order;
    }
    m_lastSelect = sql;

    // Any earlier read still in progress is dropped, together with its waiting callbacks, before
    // the new stream opens.
    stopLoading();
    // Reading in pieces needs both the model's setting and a connection that RowStream can wait
    // on; otherwise every row is read in this call.
    const bool pieces = m_progressive && RowStream::canWait(db);
    auto stream = std::make_unique<RowStream>(db, sql, values, pieces);
    // Taken before the reset, because the reset discards every pending edit and delete.
    const bool before = isModified();
    beginResetModel();
    retireRows();
    m_deleted.clear();
    m_record = stream->record();
    // Unchanged rows keep their values packed, one block a row.
    m_loadCount = 0;
    bool done = false;
    try {
        // The first read takes kFirstRows with no time budget in piece mode. done is false while
        // more rows remain.
        done = stream->read(pieces ? kFirstRows : INT_MAX, 0, [this](PackedCells cells) {
            // A large reload frees the rows it replaces before it grows further.
            if (m_loadCount == 2000 && !m_retired.isEmpty())
                m_retired = {};
            m_rows.push_back(loadedRow(std::move(cells)));
        });
    } catch (...) {
        // Rows cut short are not shown as the whole result.
        m_rows.clear();
        m_selected = false;
        m_narrowed = false;
        endResetModel();
        notifyModified(before);
        throw;
    }
    m_selected = true;
    m_narrowed = !narrowing.isEmpty();
    // An unfinished stream is kept for the timer; a finished one is dropped when this function
    // returns.
    if (!done)
        m_stream = std::move(stream);
    endResetModel();
    notifyModified(before);
    if (m_stream) {
        emit loadingChanged(true);
        m_pieceTimer->start();
    }
}

// loadIndex numbers rows in read order; revertAll sorts by it to put restored rows back where they
// were loaded.
BatchTableModel::Row BatchTableModel::loadedRow(PackedCells cells)
{
    Row r;
    r.loaded = std::move(cells);
    r.loadIndex = m_loadCount++;
    return r;
}

// Appends up to maxRows rows read within budgetMs as one row insertion. When the stream reports
// done, it stops loading and runs the waiting callbacks. A zero budget, as fetchAll uses, reads
// until the limit or the end.
void BatchTableModel::readPiece(int maxRows, int budgetMs)
{
    if (!m_stream)
        return;
    QVector<Row> piece;
    bool done = false;
    try {
        // Rows are gathered first and inserted together, so views get one notice per piece instead
        // of one per row.
        done = m_stream->read(maxRows, budgetMs, [&](PackedCells cells) { piece.push_back(loadedRow(std::move(cells))); });
    } catch (...) {
        // A list cut short is not shown as if it were whole.
        m_pieceTimer->stop();
        m_stream.reset();
        m_whenLoaded.clear();
        beginResetModel();
        m_rows.clear();
        m_selected = false;
        m_narrowed = false;
        endResetModel();
        emit loadingChanged(false);
        throw;
    }
    if (!piece.isEmpty()) {
        const int first = int(m_rows.size());
        beginInsertRows(QModelIndex(), first, first + int(piece.size()) - 1);
        m_rows.append(std::move(piece));
        endInsertRows();
    }
    if (!done)
        return;
    m_pieceTimer->stop();
    m_stream.reset();
    emit loadingChanged(false);
    // The list is emptied before any callback runs, so a callback that selects again or registers
    // another callback does not change the list being walked.
    const auto callbacks = std::exchange(m_whenLoaded, {});
    // A callback whose context object has been destroyed is skipped.
    for (const auto& [context, fn] : callbacks)
        if (context)
            fn();
}

void BatchTableModel::stopLoading()
{
    // Waiting callbacks are dropped even when nothing is loading, so none can fire for a read that
    // was abandoned.
    m_whenLoaded.clear();
    if (!m_stream)
        return;
    m_pieceTimer->stop();
    m_stream.reset();
    emit loadingChanged(false);
}

void BatchTableModel::fetchAll() { readPiece(INT_MAX, 0); }

// Runs fn at once when no rows are pending. Otherwise it waits for the end of the read, is skipped
// if context is destroyed first, and is dropped if loading is stopped.
void BatchTableModel::whenLoaded(QObject* context, std::function<void()> fn)
{
    if (!m_stream) {
        fn();
        return;
    }
    m_whenLoaded.push_back({QPointer<QObject>(context), std::move(fn)});
}

int BatchTableModel::fieldIndex(const QString& name) const { return m_record.indexOf(name); }

QString BatchTableModel::fieldName(int column) const { return m_record.fieldName(column); }

QVariant BatchTableModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_record.count())
        return QVariant();
    return cell(m_rows[row], column);
}

QVariant BatchTableModel::value(int row, const QString& field) const { return value(row, fieldIndex(field)); }

// Returns true with text set, or with an empty view for a null or out-of-range cell; false means
// the value is not text and must be read with value(). For an edited row the view refers to the
// string held in the row's edit, so it stays valid only until that value changes.
bool BatchTableModel::textAt(int row, int column, QAnyStringView* text) const
{
    *text = QAnyStringView();
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_record.count())
        return true;
    const Row& r = m_rows[row];
    if (!r.edit)
        return r.loaded.textAt(column, text);
    const QVariant& v = r.edit->values[column];
    if (!v.isValid())
        return true;
    if (v.typeId() != QMetaType::QString)
        return false;
    *text = *static_cast<const QString*>(v.constData());
    return true;
}

// The table's own column type comes first, found by name, and the select's record is the fallback;
// in query mode the table record is empty.
QMetaType BatchTableModel::columnMetaType(int column) const
{
    const int t = m_tableRecord.indexOf(m_record.fieldName(column));
    return t >= 0 ? m_tableRecord.field(t).metaType() : m_record.field(column).metaType();
}

// Both invalid and null values become an invalid QVariant, so nulls compare alike whatever their
// source.
QVariant BatchTableModel::toColumnType(int column, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    return ColumnTypes::toColumnType(columnMetaType(column), v);
}

// Turns text into the column's value kind through ColumnValues. Columns of kind Other, non-text
// values, and text that fails to convert are returned as given.
QVariant BatchTableModel::typedValue(int column, const QVariant& v) const
{
    if (v.typeId() != QMetaType::QString)
        return v;
    const QString field = m_record.fieldName(column);
    const ColumnValues::Type type = ColumnValues::typeOf(m_table, field);
    if (type.kind == ColumnValues::Type::Other)
        return v;
    try {
        return ColumnValues::fromText(type, fieldCaption(field), v.toString());
    } catch (const AppError&) {
        return v;  // kept as given: the save refuses it before anything is written
    }
}

// A value equal to the current cell, in both nullness and type, changes nothing and emits nothing.
// Otherwise it goes into the row's edit copy and its column is marked. An Unchanged row becomes
// Modified, and an Inserted row stays Inserted.
void BatchTableModel::setValue(int row, int column, const QVariant& v)
{
    if (row < 0 || row >= m_rows.size())
        throw AppError(QStringLiteral("没有当前记录。"));
    if (column < 0 || column >= m_record.count())
        throw AppError(QStringLiteral("数据集中没有该字段。"));
    requireTable("修改");
    Row& r = m_rows[row];
    QVariant value = toColumnType(column, typedValue(column, v));
    // Text set by code obeys the editors' rule too: no NUL or other control
    // characters (line breaks and tabs stay).
    if (value.typeId() == QMetaType::QString) {
        const QString clean = TextRules::withoutControlChars(value.toString(), true);
        if (clean.size() != value.toString().size())
            value = clean;
    }
    const QVariant old = cell(r, column);
    // Same null-state, the same value when not null, and the same type id are all required; a null
    // cell of one type set to a null of another type still counts as a change.
    if (old.isNull() == value.isNull() && (value.isNull() || old == value)
        && old.typeId() == value.typeId())
        return;
    const bool before = isModified();
    RowEdit& e = editable(r);
    e.values[column] = value;
    e.changed.setBit(column);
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

// Scans rows in order and compares keys as strings, using current cell values, so an edited key is
// found by its new value. Null keys never match, and rows not yet loaded are not searched.
int BatchTableModel::rowOfKey(const QVariant& k) const
{
    const int c = keyIndex();
    if (c < 0 || !k.isValid())
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariant v = cell(m_rows[i], c);
        if (!v.isNull() && v.toString() == k.toString())
            return i;
    }
    return -1;
}

BatchTableModel::RowState BatchTableModel::rowState(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].state : RowState::Unchanged;
}

// Edits and saves need table mode and a successful select; what is the wording used in the
// message.
void BatchTableModel::requireTable(const char* what) const
{
    if (m_table.isEmpty())
        throw AppError(QStringLiteral("只读数据集不能%1。").arg(QString::fromUtf8(what)));
    if (!m_selected)
        throw AppError(QStringLiteral("数据集没有打开。"));
}

// Loads every remaining row first, so the new row's index follows all loaded rows. In a
// master-filtered model the master column is filled in and marked changed.
int BatchTableModel::appendRow()
{
    requireTable("增加记录");
    // New rows follow every loaded row.
    fetchAll();
    const bool before = isModified();
    Row r;
    RowEdit& e = newValues(r);
    r.state = RowState::Inserted;
    if (!m_masterColumn.isEmpty()) {
        const int c = fieldIndex(m_masterColumn);
        if (c >= 0) {
            e.values[c] = toColumnType(c, m_masterValue);
            e.changed.setBit(c);
        }
    }
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back(std::move(r));
    endInsertRows();
    notifyModified(before);
    return row;
}

// Highest index first, duplicates removed, so each removal leaves the lower indices valid: [2, 5,
// 2] becomes [5, 2]. Rows never saved are dropped; others wait in m_deleted for the next save.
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

// Called by Qt views; the range is expanded to single indices and sent through removeRowList.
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

// Deletes waiting to be sent count as a change even when every shown row is Unchanged.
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


// Turns a saved row back into a loaded one, with its edit values packed as the new cells. Rows
// that never had a loadIndex get numbers from 1<<30 upward, so revertAll keeps them after all read
// rows. The counter is shared by all models.
void BatchTableModel::markClean(Row& r)
{
    static int nextLoad = 1 << 30;
    if (const RowEdit* e = r.edit.constData())
        r.loaded = PackedCells(e->values);
    r.edit.reset();
    r.state = RowState::Unchanged;
    if (r.loadIndex < 0)
        r.loadIndex = nextLoad++;
}

// modifiedChanged is sent only when the state flips, so callers pass the value read before their
// change.
void BatchTableModel::notifyModified(bool before)
{
    const bool now = isModified();
    if (now != before)
        emit modifiedChanged(now);
}

// -1 means no length limit: a read-only model or an out-of-range column.
int BatchTableModel::maxLength(int column) const
{
    if (isReadOnly() || column < 0 || column >= m_record.count())
        return -1;
    return BookSchema::maxLength(m_table, m_record.fieldName(column));
}

// Captions are keyed in lower case, so lookups ignore the case of field names.
void BatchTableModel::setFieldCaption(const QString& field, const QString& caption)
{
    m_captions.insert(field.toLower(), caption);
}

QString BatchTableModel::fieldCaption(const QString& field) const
{
    return m_captions.value(field.toLower(), field);
}

namespace {
// What a column's values must fit, read from the schema once per check.
struct ColumnRule {
    // Column name and caption as used in error messages, the maximum length from the schema, and
    // the value kind from ColumnValues.
    QString field;
    QString caption;
    int maxLength;
    ColumnValues::Type type;
};
} // namespace

// Inserted rows check every column; modified rows check only the columns marked changed. rules and
// values are indexed by the same column.
static void checkRow(const QVector<ColumnRule>& rules, const QVector<QVariant>& values,
                     const QBitArray& changed, bool inserted)
{
    for (int c = 0; c < values.size(); ++c) {
        if (!changed.testBit(c) && !inserted)
            continue;
        const ColumnRule& rule = rules[c];
        TextRules::checkLength(rule.maxLength, rule.field, values[c], rule.caption);
        ColumnValues::check(rule.type, rule.caption, values[c]);
    }
}

// Reads the schema once per column for a whole check, not once per row.
static QVector<ColumnRule> columnRules(const QString& table, const QSqlRecord& record,
                                       const std::function<QString(const QString&)>& caption)
{
    QVector<ColumnRule> rules;
    rules.reserve(record.count());
    for (int c = 0; c < record.count(); ++c) {
        const QString field = record.fieldName(c);
        rules.append({field, caption(field), BookSchema::maxLength(table, field), ColumnValues::typeOf(table, field)});
    }
    return rules;
}

// Unchanged rows are skipped. Every other state carries an edit copy, from editable or newValues.
void BatchTableModel::checkLengths(int row) const
{
    if (isReadOnly() || row < 0 || row >= m_rows.size())
        return;
    const Row& r = m_rows[row];
    if (r.state == RowState::Unchanged)
        return;
    const auto rules = columnRules(m_table, m_record, [this](const QString& f) { return fieldCaption(f); });
    checkRow(rules, r.edit->values, r.edit->changed, r.state == RowState::Inserted);
}

// The rules are built on the first row that needs them, so a save with no pending rows reads no
// schema.
void BatchTableModel::checkLengths() const
{
    if (isReadOnly())
        return;
    QVector<ColumnRule> rules;
    for (const Row& r : m_rows) {
        if (r.state == RowState::Unchanged)
            continue;
        if (rules.isEmpty())
            rules = columnRules(m_table, m_record, [this](const QString& f) { return fieldCaption(f); });
        checkRow(rules, r.edit->values, r.edit->changed, r.state == RowState::Inserted);
    }
}

// Writes the pending changes through st inside the caller's transaction: deletes first, then
// updates, then inserts in their order. Example for inserts that write column sets A, A, B, A: the
// first two go together through insertRun, and B and the last A each go through insertRow. The
// cache is updated later, by applySent, once the transaction commits.
void BatchTableModel::sendPending(Statements& st)
{
    requireTable("保存");
    if (!isModified())
        return;
    checkLengths();
    const QBitArray writable = writableColumns();
    // Work on copies: the cache changes only after the commit.
    QVector<Row> rows = m_rows;
    for (const Row& r : std::as_const(m_deleted))
        deleteKey(st, original(r, keyIndex()));
    if (Database::isPostgres(st.db())) {
        // Edited rows that write the same columns go together: one round
        // trip per chunk instead of one per row.
        std::map<QByteArray, std::pair<QBitArray, QVector<const Row*>>> runs;
        const int keyCol = keyIndex();
        for (const Row& r : std::as_const(rows)) {
            if (r.state != RowState::Modified)
                continue;
            const QBitArray cols = updateColumns(writable, r);
            if (cols.count(true) == 0)
                continue;
            auto& entry = runs[statementKey(m_table, 'V', cols)];
            entry.first = cols;
            entry.second << &r;
        }
        QStringList types;
        for (auto& [key, entry] : runs) {
            // A group of one row, or a table without a key column, is written row by row. Larger
            // groups go through updateRun, which shares the types list across groups.
            if (entry.second.size() == 1 || keyCol < 0)
                for (const Row* r : std::as_const(entry.second))
                    updateRow(st, writable, *r);
            else
                updateRun(st, entry.first, entry.second, types);
        }
    } else {
        for (Row& r : rows) {
            if (r.state == RowState::Modified)
                updateRow(st, writable, r);
        }
    }
    // New rows in their order; a run of rows that write the same columns
    // and take a generated key goes in multi-row statements.
    const int keyCol = keyIndex();
    QVector<Row*> run;
    QBitArray runCols;
    auto flush = [&] {
        if (run.size() == 1)
            insertRow(st, writable, *run.first());
        else if (!run.isEmpty())
            insertRun(st, runCols, run);
        run.clear();
    };
    for (Row& r : rows) {
        if (r.state != RowState::Inserted)
            continue;
        const QBitArray cols = insertColumns(writable, r);
        // A multi-row insert needs a key column that the rows leave to the server and at least one
        // column to write; any other row first flushes the current run.
        const bool batchable = keyCol >= 0 && !cols.testBit(keyCol) && cols.count(true) > 0;
        if (!batchable) {
            flush();
            insertRow(st, writable, r);
            continue;
        }
        if (!run.isEmpty() && cols != runCols)
            flush();
        runCols = cols;
        run << &r;
    }
    flush();
    // Only the deletes sent now leave m_deleted on commit; rows deleted after this save stay
    // pending.
    const qsizetype deleted = m_deleted.size();
    QPointer<BatchTableModel> self(this);
    Database::Transaction::onCommit(st.db(), [self, rows = std::move(rows), deleted]() mutable {
        if (self)
            self->applySent(std::move(rows), deleted);
    });
}

// Matches saved copies to current rows by index. A row is replaced and marked clean only if both
// the copy and the current row are pending, so a row reverted or reloaded in the meantime keeps
// what it shows. The first deletedSent entries of m_deleted are dropped.
void BatchTableModel::applySent(QVector<Row> rows, qsizetype deletedSent)
{
    const bool before = isModified();
    for (int i = 0; i < rows.size() && i < m_rows.size(); ++i) {
        // A row reloaded or reverted meanwhile keeps what it shows now.
        if (rows[i].state != RowState::Unchanged && m_rows[i].state != RowState::Unchanged) {
            m_rows[i] = std::move(rows[i]);
            markClean(m_rows[i]);
        }
    }
    m_deleted.remove(0, std::min(deletedSent, m_deleted.size()));
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
    notifyModified(before);
    emit submitted();
}

// st is declared before tx, so the prepared statements outlive the transaction's end, as the
// header explains. The cache changes in the onCommit callback that sendPending registers.
void BatchTableModel::submitAll()
{
    requireTable("保存");
    if (!isModified())
        return;
    Statements st(database());
    Database::Transaction tx(st.db());
    sendPending(st);
    tx.commit();
}

// Saves one row in its own transaction from a copy. On commit the copy replaces the row at the
// same index, but only if that index still exists and its row is still pending.
void BatchTableModel::submitRow(int row)
{
    requireTable("保存");
    if (row < 0 || row >= m_rows.size())
        return;
    Row r = m_rows[row];
    if (r.state == RowState::Unchanged)
        return;
    checkLengths(row);
    Statements st(database());
    Database::Transaction tx(st.db());
    if (r.state == RowState::Inserted)
        insertRow(st, writableColumns(), r);
    else
        updateRow(st, writableColumns(), r);
    QPointer<BatchTableModel> self(this);
    Database::Transaction::onCommit(st.db(), [self, row, r = std::move(r)]() mutable {
        if (!self || row >= self->m_rows.size() || self->m_rows[row].state == RowState::Unchanged)
            return;
        const bool before = self->isModified();
        self->m_rows[row] = std::move(r);
        self->markClean(self->m_rows[row]);
        emit self->dataChanged(self->index(row, 0), self->index(row, self->columnCount() - 1));
        self->notifyModified(before);
        emit self->submitted();
    });
    tx.commit();
}

// Deletes the given rows in the database at once. Rows never saved leave the view right away;
// saved rows leave only on commit, matched by their loaded key as a string. When every row is
// unsaved, no transaction is opened.
void BatchTableModel::deleteRowsNow(QList<int> rows)
{
    requireTable("删除记录");
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QVariantList keys;
    QList<int> unsent;
    const int keyCol = keyIndex();
    for (int row : rows) {
        if (row < 0 || row >= m_rows.size())
            continue;
        if (m_rows[row].state == RowState::Inserted)
            unsent << row;
        else
            keys << original(m_rows[row], keyCol);
    }
    const bool before = isModified();
    // Indices are taken highest first, so each removal leaves the remaining ones valid.
    auto removeAt = [this](int row) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    };
    if (keys.isEmpty()) {
        for (int row : std::as_const(unsent))
            removeAt(row);
        notifyModified(before);
        emit submitted();
        return;
    }
    Statements st(database());
    Database::Transaction tx(st.db());
    for (const QVariant& k : std::as_const(keys))
        deleteKey(st, k);
    // Rows never sent are not in the book: they go at once (highest first).
    for (int row : std::as_const(unsent))
        removeAt(row);
    notifyModified(before);
    // The deleted rows leave the cache only once the outermost transaction
    // has committed; a rollback leaves them shown.
    QPointer<BatchTableModel> self(this);
    Database::Transaction::onCommit(st.db(), [self, keys = std::move(keys)] {
        if (!self)
            return;
        QSet<QString> gone;
        for (const QVariant& k : keys)
            gone.insert(k.toString());
        const bool was = self->isModified();
        const int c = self->keyIndex();
        // Walks backwards so that removing a row does not shift the indices still to be visited.
        for (int row = int(self->m_rows.size()) - 1; row >= 0; --row) {
            Row& r = self->m_rows[row];
            if (r.state != RowState::Inserted && gone.contains(original(r, c).toString())) {
                // A pending edit of a deleted row has nothing left to write
                // (the grid may post its rows while this one leaves it).
                r.state = RowState::Unchanged;
                self->beginRemoveRows(QModelIndex(), row, row);
                self->m_rows.removeAt(row);
                self->endRemoveRows();
            }
        }
        self->notifyModified(was);
        emit self->submitted();
    });
    tx.commit();
}

// A new row is removed; an edited row drops its edit copy and shows its loaded values again. A row
// that is Unchanged is left as it is.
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
        r.edit.reset();
        r.state = RowState::Unchanged;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    notifyModified(before);
}

// Drops every new row and every edit, and brings deleted rows back. Sorting by loadIndex puts them
// where they were read: with loadIndex 0, 1 and 2 and row 1 deleted, [0, 2, 1] becomes [0, 1, 2].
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
        r.edit.reset();
        r.state = RowState::Unchanged;
        kept.push_back(std::move(r));
    }
    for (Row& r : m_deleted) {
        r.edit.reset();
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

// Display and edit roles both return the current value; every other role is empty.
QVariant BatchTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return value(index.row(), index.column());
}

// Refused only when the index is invalid, the role is not EditRole, or the model is read-only;
// setValue itself may still throw.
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

// Column headers show field names rather than captions.
QVariant BatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_record.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Saves several models in one transaction on one connection, each model once, in the order given.
// inside then runs within the same transaction, after every send and before the commit. Each model
// updates its cache only if that commit succeeds.
void BatchTableModel::submitGroup(const QList<BatchTableModel*>& models,
                                  const std::function<void(QSqlDatabase&)>& inside)
{
    QList<BatchTableModel*> distinct;
    for (BatchTableModel* m : models) {
        if (m && !distinct.contains(m))
            distinct << m;
    }
    if (distinct.isEmpty())
        return;
    const QString connection = distinct.first()->m_connection;
    for (BatchTableModel* m : std::as_const(distinct)) {
        m->requireTable("保存");
        if (m->m_connection != connection)
            throw AppError(QStringLiteral("一起保存的数据集必须在同一个数据库上。"));
    }
    Statements st(distinct.first()->database());
    Database::Transaction tx(st.db());
    for (BatchTableModel* m : std::as_const(distinct))
        m->sendPending(st);
    if (inside)
        inside(st.db());
    tx.commit();
}

// Appends new rows in one insertion, with values given in the order of columns. A value list
// shorter than columns leaves the rest unset, and longer entries are ignored. Returns the index of
// the first new row, or the current row count when rows is empty.
int BatchTableModel::appendRows(const QList<int>& columns, const QList<QVariantList>& rows)
{
    requireTable("增加记录");
    const int n = m_record.count();
    for (int c : columns)
        if (c < 0 || c >= n)
            throw AppError(QStringLiteral("数据集中没有该字段。"));
    const int first = int(m_rows.size());
    if (rows.isEmpty())
        return first;
    const int masterCol = m_masterColumn.isEmpty() ? -1 : fieldIndex(m_masterColumn);
    const QVariant master = masterCol >= 0 ? toColumnType(masterCol, m_masterValue) : QVariant();
    // Each column's type looked up once, not for every cell.
    QList<QMetaType> types;
    types.reserve(columns.size());
    for (int c : columns)
        types << columnMetaType(c);
    QVector<Row> added(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Row& r = added[i];
        RowEdit& e = newValues(r);
        r.state = RowState::Inserted;
        if (masterCol >= 0) {
            e.values[masterCol] = master;
            e.changed.setBit(masterCol);
        }
        const QVariantList& values = rows[i];
        for (qsizetype k = 0; k < columns.size() && k < values.size(); ++k) {
            const QVariant v = ColumnTypes::toColumnType(types[k], values[k]);
            // The master column, already marked, may still be set to null here; any other null is
            // left unmarked.
            if (v.isNull() && !e.changed.testBit(columns[k]))
                continue;  // as setValue: null on a new cell is no change
            e.values[columns[k]] = v;
            e.changed.setBit(columns[k]);
        }
    }
    const bool before = isModified();
    beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    m_rows.reserve(m_rows.size() + added.size());
    for (Row& r : added)
        m_rows.push_back(std::move(r));
    endInsertRows();
    notifyModified(before);
    return first;
}
