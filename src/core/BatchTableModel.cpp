#include "BatchTableModel.h"

#include "AppError.h"
#include "BookSchema.h"
#include "Database.h"
#include "Public_data_model.h"
#include "SqlDialect.h"
#include "PostgresRows.h"
#include "SqliteRows.h"
#include "TextRules.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTimer>
#include <QVarLengthArray>
#include <libpq-fe.h>
#include <sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>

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

namespace {

// A value of the current row; null as an invalid value. The drivers give a
// database NULL, and only that, as a null value.
QVariant loadedValue(const QSqlQuery& q, int column)
{
    QVariant v = q.value(column);
    return v.isNull() ? QVariant() : v;
}



// Appends `bytes` of UTF-8 to `texts`; text that is not well-formed is
// appended as `fallback()` decodes it.
template <typename Fallback>
void appendUtf8(QVarLengthArray<QChar, 2048>& texts, const char* text, int bytes, Fallback fallback)
{
    const qsizetype start = texts.size();
    texts.resize(start + bytes);
    const qsizetype units = SqliteRows::fromUtf8(text, bytes, texts.data() + start);
    if (units >= 0) {
        texts.resize(start + units);
        return;
    }
    texts.resize(start);
    const QString decoded = fallback();
    texts.append(decoded.constData(), decoded.size());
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

namespace {

// Gives the pages of a large freed heap back to the system (glibc keeps
// them otherwise, so a closed list would stay in memory).
void releaseFreedMemory(qsizetype rows)
{
#ifdef __GLIBC__
    if (rows >= 10000)
        malloc_trim(0);
#else
    Q_UNUSED(rows);
#endif
}

} // namespace

BatchTableModel::~BatchTableModel()
{
    const qsizetype rows = m_rows.size() + m_deleted.size() + m_retired.size();
    m_rows = {};
    m_deleted = {};
    m_retired = {};
    releaseFreedMemory(rows);
}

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

// ---------------------------------------------------------------------------
// PackedCells: int32 count, uint32 offsets[count + 1] into the payload,
// uint8 kinds[count], padding to an even size, payload (texts start at even
// offsets of a block that malloc aligned, so they are read in place).

namespace {

// KPgTimestamp: a PostgreSQL timestamp kept as the server's text, made a
// QDateTime only when read (most loaded cells are never shown).
enum CellKind : quint8 { KNull, KInt, KLongLong, KDouble, KString, KNullString, KOther, KPgTimestamp };

constexpr qsizetype packedHeader(qsizetype n)
{
    return (qsizetype(sizeof(qint32)) + (n + 1) * qsizetype(sizeof(quint32)) + n + 1) & ~qsizetype(1);
}

// Sizes `block` for the header and `payload` bytes, writes the header (count,
// offsets, kinds) and returns where the payload starts.
char* startPacked(QByteArray& block, int n, const quint32* offsets, const CellKind* kinds, qsizetype payload)
{
    const qsizetype header = packedHeader(n);
    // Exactly this size: resize() would round the block up to a power of two.
    block = QByteArray(header + payload, Qt::Uninitialized);
    char* p = block.data();
    const qint32 count = n;
    std::memcpy(p, &count, sizeof count);
    std::memcpy(p + sizeof count, offsets, (n + 1) * sizeof(quint32));
    std::memcpy(p + sizeof count + (n + 1) * sizeof(quint32), kinds, n);
    return p + header;
}

qsizetype cellSize(const QVariant& v, CellKind& kind)
{
    if (!v.isValid()) {
        kind = KNull;
        return 0;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
        kind = KInt;
        return sizeof(int);
    case QMetaType::LongLong:
        kind = KLongLong;
        return sizeof(qlonglong);
    case QMetaType::Double:
        kind = KDouble;
        return sizeof(double);
    case QMetaType::QString: {
        const QString* str = static_cast<const QString*>(v.constData());
        kind = str->isNull() ? KNullString : KString;
        return str->size() * qsizetype(sizeof(QChar));
    }
    default:
        kind = KOther;
        return sizeof(int);
    }
}


} // namespace

BatchTableModel::PackedCells::PackedCells(const QVector<QVariant>& values)
{
    const int n = int(values.size());
    QVarLengthArray<CellKind, 64> kinds(n);
    QVarLengthArray<quint32, 65> offsets(n + 1);
    qsizetype payload = 0;
    for (int i = 0; i < n; ++i) {
        offsets[i] = quint32(payload);
        payload += cellSize(values[i], kinds[i]);
    }
    offsets[n] = quint32(payload);
    char* out = startPacked(m_data, n, offsets.constData(), kinds.constData(), payload);
    for (int i = 0; i < n; ++i) {
        const QVariant& v = values[i];
        char* at = out + offsets[i];
        switch (kinds[i]) {
        case KInt:
        case KLongLong:
        case KDouble:
            std::memcpy(at, v.constData(), offsets[i + 1] - offsets[i]);
            break;
        case KString: {
            const QString* str = static_cast<const QString*>(v.constData());
            std::memcpy(at, str->constData(), str->size() * sizeof(QChar));
            break;
        }
        case KOther: {
            const int index = int(m_others.size());
            m_others.push_back(v);
            std::memcpy(at, &index, sizeof index);
            break;
        }
        default:
            break;
        }
    }
}

QVariant BatchTableModel::PackedCells::value(int column) const
{
    if (m_data.isEmpty())
        return QVariant();
    const char* p = m_data.constData();
    qint32 n = 0;
    std::memcpy(&n, p, sizeof n);
    if (column < 0 || column >= n)
        return QVariant();
    quint32 range[2];
    std::memcpy(range, p + sizeof n + column * sizeof(quint32), sizeof range);
    const auto kind = CellKind(quint8(p[sizeof n + (n + 1) * sizeof(quint32) + column]));
    const char* at = p + packedHeader(n) + range[0];
    switch (kind) {
    case KInt: {
        int i;
        std::memcpy(&i, at, sizeof i);
        return i;
    }
    case KLongLong: {
        qlonglong i;
        std::memcpy(&i, at, sizeof i);
        return i;
    }
    case KDouble: {
        double d;
        std::memcpy(&d, at, sizeof d);
        return d;
    }
    case KString: {
        QString str(qsizetype((range[1] - range[0]) / sizeof(QChar)), Qt::Uninitialized);
        std::memcpy(str.data(), at, range[1] - range[0]);
        return str;
    }
    case KNullString:
        return QString();
    case KOther: {
        int index;
        std::memcpy(&index, at, sizeof index);
        return m_others.value(index);
    }
    case KPgTimestamp:
        return PostgresRows::timestamp(QStringView(reinterpret_cast<const QChar*>(at), qsizetype((range[1] - range[0]) / sizeof(QChar))));
    default:
        return QVariant();
    }
}

BatchTableModel::PackedCells BatchTableModel::PackedCells::fromSqliteRow(void* statement, int n, bool floatAsText)
{
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    PackedCells out;
    QVarLengthArray<CellKind, 64> kinds(n);
    QVarLengthArray<quint32, 65> offsets(n + 1);
    QVarLengthArray<qlonglong, 64> numbers(n);  // integers, doubles' bits, indexes of others
    // The texts of the row, one after the other, as UTF-16.
    QVarLengthArray<QChar, 2048> texts;
    qsizetype payload = 0;
    for (int i = 0; i < n; ++i) {
        offsets[i] = quint32(payload);
        int type = sqlite3_column_type(stmt, i);
        if (type == SQLITE_FLOAT && floatAsText)
            type = SQLITE_TEXT;
        switch (type) {
        case SQLITE_NULL:
            kinds[i] = KNull;
            break;
        case SQLITE_INTEGER:
            kinds[i] = KLongLong;
            numbers[i] = sqlite3_column_int64(stmt, i);
            payload += sizeof(qlonglong);
            break;
        case SQLITE_FLOAT: {
            kinds[i] = KDouble;
            const double d = sqlite3_column_double(stmt, i);
            std::memcpy(&numbers[i], &d, sizeof d);
            payload += sizeof(double);
            break;
        }
        case SQLITE_BLOB:
            kinds[i] = KOther;
            numbers[i] = out.m_others.size();
            out.m_others.push_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                              sqlite3_column_bytes(stmt, i)));
            payload += sizeof(int);
            break;
        default: {
            // UTF-8 as stored, decoded here (SQLite's own UTF-16 copies every
            // value); text that is not valid UTF-8 is left to SQLite as before.
            kinds[i] = KString;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            const int bytes = sqlite3_column_bytes(stmt, i);
            const qsizetype start = texts.size();
            appendUtf8(texts, text, bytes, [&] {
                return QString(static_cast<const QChar*>(sqlite3_column_text16(stmt, i)),
                               sqlite3_column_bytes16(stmt, i) / int(sizeof(QChar)));
            });
            payload += (texts.size() - start) * qsizetype(sizeof(QChar));
            break;
        }
        }
    }
    offsets[n] = quint32(payload);
    char* at = startPacked(out.m_data, n, offsets.constData(), kinds.constData(), payload);
    const QChar* text = texts.constData();
    for (int i = 0; i < n; ++i) {
        const quint32 size = offsets[i + 1] - offsets[i];
        switch (kinds[i]) {
        case KLongLong:
        case KDouble:
            std::memcpy(at + offsets[i], &numbers[i], size);
            break;
        case KOther: {
            const int index = int(numbers[i]);
            std::memcpy(at + offsets[i], &index, sizeof index);
            break;
        }
        case KString:
            if (size)
                std::memcpy(at + offsets[i], text, size);
            text += size / sizeof(QChar);
            break;
        default:
            break;
        }
    }
    return out;
}

BatchTableModel::PackedCells BatchTableModel::PackedCells::fromPostgresRow(void* result, int row, const QSqlQuery& query,
                                                                          const QVector<char>& textColumns)
{
    auto* res = static_cast<PGresult*>(result);
    const int n = int(textColumns.size());
    PackedCells out;
    QVarLengthArray<CellKind, 64> kinds(n);
    QVarLengthArray<quint32, 65> offsets(n + 1);
    QVarLengthArray<QVariant, 16> values;         // the columns read through the query
    QVarLengthArray<qsizetype, 64> at(n);         // a column's index in `values` or start in `texts`
    QVarLengthArray<QChar, 2048> texts;
    qsizetype payload = 0;
    for (int i = 0; i < n; ++i) {
        offsets[i] = quint32(payload);
        if (!textColumns[i] && PQftype(res, i) == PostgresRows::kTimestampOid) {
            if (PQgetisnull(res, row, i)) {
                kinds[i] = KNull;
                continue;
            }
            const char* text = PQgetvalue(res, row, i);
            const int bytes = PQgetlength(res, row, i);
            const qsizetype start = texts.size();
            texts.resize(start + bytes);
            for (int k = 0; k < bytes; ++k)
                texts[start + k] = QLatin1Char(text[k]);
            kinds[i] = KPgTimestamp;
            at[i] = start;
            payload += qsizetype(bytes) * qsizetype(sizeof(QChar));
            continue;
        }
        if (!textColumns[i]) {
            at[i] = values.size();
            values.append(loadedValue(query, i));
            payload += cellSize(values.back(), kinds[i]);
            continue;
        }
        if (PQgetisnull(res, row, i)) {
            kinds[i] = KNull;
            continue;
        }
        const char* text = PQgetvalue(res, row, i);
        int bytes = PQgetlength(res, row, i);
        // The driver's QString::fromUtf8 drops a byte-order mark at the start.
        if (bytes >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
            text += 3;
            bytes -= 3;
        }
        const qsizetype start = texts.size();
        appendUtf8(texts, text, bytes, [&] { return QString::fromUtf8(text, bytes); });
        kinds[i] = KString;
        at[i] = start;
        payload += (texts.size() - start) * qsizetype(sizeof(QChar));
    }
    offsets[n] = quint32(payload);
    char* block = startPacked(out.m_data, n, offsets.constData(), kinds.constData(), payload);
    for (int i = 0; i < n; ++i) {
        char* cell = block + offsets[i];
        const quint32 size = offsets[i + 1] - offsets[i];
        switch (kinds[i]) {
        case KInt:
        case KLongLong:
        case KDouble:
            std::memcpy(cell, values[at[i]].constData(), size);
            break;
        case KString:
            if (!textColumns[i]) {
                std::memcpy(cell, static_cast<const QString*>(values[at[i]].constData())->constData(), size);
            } else if (size) {
                std::memcpy(cell, texts.constData() + at[i], size);
            }
            break;
        case KPgTimestamp:
            std::memcpy(cell, texts.constData() + at[i], size);
            break;
        case KOther: {
            const int index = int(out.m_others.size());
            out.m_others.push_back(values[at[i]]);
            std::memcpy(cell, &index, sizeof index);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

bool BatchTableModel::PackedCells::textAt(int column, QStringView* text) const
{
    *text = QStringView();
    if (m_data.isEmpty())
        return true;
    const char* p = m_data.constData();
    qint32 n = 0;
    std::memcpy(&n, p, sizeof n);
    if (column < 0 || column >= n)
        return true;
    quint32 range[2];
    std::memcpy(range, p + sizeof n + column * sizeof(quint32), sizeof range);
    switch (CellKind(quint8(p[sizeof n + (n + 1) * sizeof(quint32) + column]))) {
    case KNull:
    case KNullString:
        return true;
    case KString: {
        // Offsets are even and the block is aligned: the text is read in place.
        const char* at = p + packedHeader(n) + range[0];
        *text = QStringView(reinterpret_cast<const QChar*>(at), qsizetype((range[1] - range[0]) / sizeof(QChar)));
        return true;
    }
    default:
        return false;
    }
}

QVector<QVariant> BatchTableModel::PackedCells::unpack(int count) const
{
    QVector<QVariant> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = value(i);
    return out;
}

QVector<QVariant>& BatchTableModel::editable(Row& r) const
{
    if (r.values.isEmpty())
        r.values = r.loaded.unpack(m_record.count());
    return r.values;
}

void BatchTableModel::setDatabase(const QSqlDatabase& db) { m_connection = db.connectionName(); }

QSqlDatabase BatchTableModel::database() const { return QSqlDatabase::database(m_connection, false); }

void BatchTableModel::setTable(const QString& table)
{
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
        const int session = PostgresRows::backendPid(db.driver());
        const QString key = session ? db.connectionName() + QLatin1Char('\n') + QString::number(session)
                                          + QLatin1Char('\n') + table.toLower()
                                    : QString();
        {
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
        for (const QString& t : db.tables(QSql::Tables) + db.tables(QSql::Views)) {
            if (t.compare(table, Qt::CaseInsensitive) == 0) {
                found = t;
                break;
            }
        }
        if (found.isEmpty())
            throw AppError(QStringLiteral("帐套数据库中没有表“%1”。").arg(table));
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

void BatchTableModel::select() { selectRows(QString(), {}); }

void BatchTableModel::selectNarrowed(const QString& where, const QVariantList& values) { selectRows(where, values); }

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

    std::deque<QSqlQuery> keep;
    QSqlQuery* running = nullptr;
    if (values.isEmpty()) {
        // Without values the statement runs unprepared: PostgreSQL then sends
        // the rows one by one instead of the whole result at once.
        running = &keep.emplace_back(db);
        running->setForwardOnly(true);
        running->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!running->exec(sql))
            Database::fail(*running);
    } else {
        running = &run(keep, db, sql, values);
    }
    QSqlQuery& q = *running;
    const bool before = isModified();
    beginResetModel();
    retireRows();
    m_deleted.clear();
    m_record = q.record();
    const int n = m_record.count();
    // Unchanged rows share one cleared bit array (copied on the first edit)
    // and keep their values packed, one block a row.
    const QBitArray unchanged(n);
    QVector<QVariant> buffer(n);
    int index = 0;
    auto add = [&](PackedCells cells) {
        // A large reload frees the rows it replaces before it grows further.
        if (index == 2000 && !m_retired.isEmpty())
            m_retired = {};
        Row r;
        r.loaded = std::move(cells);
        r.changed = unchanged;
        r.loadIndex = index++;
        m_rows.push_back(std::move(r));
    };
    QString failure;
    if (q.next()) {
        for (int i = 0; i < n; ++i)
            buffer[i] = loadedValue(q, i);
        add(PackedCells(buffer));
        // On SQLite the other rows are read straight from the statement,
        // without a value object per cell.
        sqlite3_stmt* stmt = SqliteRows::statement(q);
        const SqliteRows::Delivery how = stmt ? SqliteRows::delivery(q.driver()) : SqliteRows::Delivery{};
        if (how.known) {
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                add(PackedCells::fromSqliteRow(stmt, n, how.floatAsText));
            if (rc != SQLITE_DONE)
                failure = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
            q.finish();
        } else {
            // On PostgreSQL texts are read from the driver's result.
            const QVector<char> texts = PostgresRows::textColumns(q);
            while (q.next()) {
                int row = 0;
                PGresult* res = texts.isEmpty() ? nullptr : PostgresRows::result(q, n, &row);
                if (res) {
                    add(PackedCells::fromPostgresRow(res, row, q, texts));
                    continue;
                }
                for (int i = 0; i < n; ++i)
                    buffer[i] = loadedValue(q, i);
                add(PackedCells(buffer));
            }
        }
    }
    if (failure.isEmpty() && q.lastError().isValid())
        failure = q.lastError().text();
    if (!failure.isEmpty()) {
        // Rows cut short are not shown as the whole result.
        m_rows.clear();
        m_selected = false;
        m_narrowed = false;
        endResetModel();
        notifyModified(before);
        throw DbError(Database::errorMessage(failure));
    }
    m_selected = true;
    m_narrowed = !narrowing.isEmpty();
    endResetModel();
    notifyModified(before);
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

bool BatchTableModel::textAt(int row, int column, QStringView* text) const
{
    *text = QStringView();
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_record.count())
        return true;
    const Row& r = m_rows[row];
    if (r.values.isEmpty())
        return r.loaded.textAt(column, text);
    const QVariant& v = r.values[column];
    if (!v.isValid())
        return true;
    if (v.typeId() != QMetaType::QString)
        return false;
    *text = *static_cast<const QString*>(v.constData());
    return true;
}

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
    const QVariant old = cell(r, column);
    if (old.isNull() == value.isNull() && (value.isNull() || old == value)
        && old.typeId() == value.typeId())
        return;
    const bool before = isModified();
    editable(r)[column] = value;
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

// The prepared write statements of one save, each prepared once and run
// again with new values (insert and update per set of columns, delete). A
// run is finished as soon as its result is read. Declare it before the
// Transaction: PostgreSQL frees a prepared statement (DEALLOCATE) only outside
// a failed transaction, so the queries must outlive the rollback.
class BatchTableModel::Statements {
public:
    struct Entry {
        QSqlQuery query;
        QVector<int> resultColumns;  // model column of each result column (RETURNING)
        bool mapped = false;
    };

    explicit Statements(QSqlDatabase db) : m_db(std::move(db)) {}
    QSqlDatabase& db() { return m_db; }

    // Runs the statement known by `key` (built by `sql` on first use).
    Entry& run(const QByteArray& key, const std::function<QString()>& sql, const QVariantList& values)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            auto e = std::make_unique<Entry>(Entry{QSqlQuery(m_db), {}, false});
            e->query.setForwardOnly(true);
            e->query.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!e->query.prepare(sql()))
                Database::fail(e->query);
            it = m_entries.emplace(key, std::move(e)).first;
        }
        QSqlQuery& q = it->second->query;
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            Database::fail(q);
        return *it->second;
    }

private:
    QSqlDatabase m_db;
    std::map<QByteArray, std::unique_ptr<Entry>> m_entries;
};

namespace {

// The statements of one save serve every table saved in it: the key names
// the table as well as the kind and the columns written.
QByteArray statementKey(const QString& table, char kind, const QBitArray& columns)
{
    QByteArray k = table.toLower().toUtf8();
    k.append('\0');
    k.append(kind);
    const int n = int(columns.size());
    k.append(reinterpret_cast<const char*>(&n), sizeof n);
    k.append(columns.bits(), (columns.size() + 7) / 8);
    return k;
}

} // namespace

QBitArray BatchTableModel::writableColumns() const
{
    QBitArray w(m_record.count());
    for (int i = 0; i < m_record.count(); ++i)
        w.setBit(i, m_tableRecord.indexOf(m_record.fieldName(i)) >= 0);
    return w;
}

QBitArray BatchTableModel::insertColumns(const QBitArray& writable, const Row& r) const
{
    const int keyCol = keyIndex();
    QBitArray cols(m_record.count());
    for (int i = 0; i < m_record.count(); ++i) {
        if (writable.testBit(i) && r.changed.testBit(i) && !(i == keyCol && r.values[i].isNull()))
            cols.setBit(i);
    }
    return cols;
}

QBitArray BatchTableModel::updateColumns(const QBitArray& writable, const Row& r) const
{
    QBitArray cols(m_record.count());
    for (int i = 0; i < m_record.count(); ++i)
        if (r.changed.testBit(i) && writable.testBit(i))
            cols.setBit(i);
    return cols;
}

void BatchTableModel::insertRow(Statements& st, const QBitArray& writable, Row& r)
{
    const QBitArray cols = insertColumns(writable, r);
    QVariantList values;
    for (int i = 0; i < cols.size(); ++i)
        if (cols.testBit(i))
            values << r.values[i];
    Statements::Entry& e = st.run(statementKey(m_table, 'I', cols), [&] {
        QStringList names;
        for (int i = 0; i < cols.size(); ++i)
            if (cols.testBit(i))
                names << quotedField(i);
        QString sql = QStringLiteral("INSERT INTO ") + quotedTable();
        if (names.isEmpty())
            sql += QStringLiteral(" DEFAULT VALUES");
        else
            sql += QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                   + placeholders(int(names.size())) + QLatin1Char(')');
        return sql + QStringLiteral(" RETURNING *");
    }, values);
    QSqlQuery& q = e.query;
    if (q.next()) {
        if (!e.mapped) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                e.resultColumns << m_record.indexOf(rec.fieldName(i));
            e.mapped = true;
        }
        for (int i = 0; i < e.resultColumns.size(); ++i) {
            const int c = e.resultColumns[i];
            if (c >= 0)
                r.values[c] = q.isNull(i) ? QVariant() : q.value(i);
        }
    }
    q.finish();
}

void BatchTableModel::insertRun(Statements& st, const QBitArray& cols, const QVector<Row*>& run)
{
    const int keyCol = keyIndex();
    QStringList names;
    for (int i = 0; i < cols.size(); ++i)
        if (cols.testBit(i))
            names << quotedField(i);
    const int chunk = Database::rowsPerInsert(st.db(), int(names.size()));
    for (qsizetype at = 0; at < run.size(); at += chunk) {
        const int n = int(std::min<qsizetype>(chunk, run.size() - at));
        QVariantList values;
        values.reserve(n * names.size());
        for (qsizetype k = at; k < at + n; ++k)
            for (int i = 0; i < cols.size(); ++i)
                if (cols.testBit(i))
                    values << run[k]->values[i];
        QByteArray key = statementKey(m_table, 'M', cols);
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        Statements::Entry& e = st.run(key, [&] {
            return QStringLiteral("INSERT INTO ") + quotedTable() + QStringLiteral(" (") + names.join(QLatin1Char(','))
                   + QLatin1Char(')') + Database::valuesPlaceholders(int(names.size()), n)
                   + QStringLiteral(" RETURNING *");
        }, values);
        QSqlQuery& q = e.query;
        if (!e.mapped) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                e.resultColumns << m_record.indexOf(rec.fieldName(i));
            e.mapped = true;
        }
        const int keyAt = int(e.resultColumns.indexOf(keyCol));
        QVector<QVector<QVariant>> returned;
        returned.reserve(n);
        while (q.next()) {
            QVector<QVariant> v(e.resultColumns.size());
            for (int i = 0; i < v.size(); ++i)
                v[i] = q.isNull(i) ? QVariant() : q.value(i);
            returned.push_back(std::move(v));
        }
        q.finish();
        if (returned.size() != n || keyAt < 0)
            throw DbError(QStringLiteral("数据库返回的新记录与保存的记录数不符。"));
        // The new keys grow in the order of the rows sent; the order in
        // which the engine returns them is not promised.
        std::stable_sort(returned.begin(), returned.end(), [keyAt](const QVector<QVariant>& a, const QVector<QVariant>& b) {
            return a[keyAt].toLongLong() < b[keyAt].toLongLong();
        });
        for (int k = 0; k < n; ++k) {
            Row& r = *run[at + k];
            for (int i = 0; i < e.resultColumns.size(); ++i) {
                const int c = e.resultColumns[i];
                if (c >= 0)
                    r.values[c] = returned[k][i];
            }
        }
    }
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
            values << r.values[i];
    if (values.isEmpty())
        return;
    values << original(r, keyCol);
    QSqlQuery& q = st.run(statementKey(m_table, 'U', cols), [&] {
        QStringList sets;
        for (int i = 0; i < cols.size(); ++i)
            if (cols.testBit(i))
                sets << quotedField(i) + QStringLiteral("=?");
        return QStringLiteral("UPDATE ") + quotedTable() + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
               + QStringLiteral(" WHERE ") + quotedField(keyCol) + QStringLiteral("=?");
    }, values).query;
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected == 0)
        throw DbError(QStringLiteral("要保存的记录已被其他用户删除，无法保存。"));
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
    for (int i = 0; i < m_record.count(); ++i)
        types << byName.value(m_record.fieldName(i).toLower());
    return types;
}

void BatchTableModel::updateRun(Statements& st, const QBitArray& cols, const QVector<const Row*>& run,
                                QStringList& types)
{
    const int keyCol = keyIndex();
    if (types.isEmpty())
        types = columnTypes(st);
    QList<int> set;
    for (int i = 0; i < cols.size(); ++i)
        if (cols.testBit(i))
            set << i;
    for (int c : set + QList<int>{keyCol})
        if (types.value(c).isEmpty())
            throw AppError(QStringLiteral("表“%1”没有字段“%2”。").arg(m_table, m_record.fieldName(c)));
    const int perRow = int(set.size()) + 1;
    const int chunk = Database::rowsPerInsert(st.db(), perRow);
    for (qsizetype at = 0; at < run.size(); at += chunk) {
        const int n = int(std::min<qsizetype>(chunk, run.size() - at));
        QVariantList values;
        values.reserve(n * perRow);
        for (qsizetype k = at; k < at + n; ++k) {
            values << original(*run[k], keyCol);
            for (int c : set)
                values << run[k]->values[c];
        }
        QByteArray key = statementKey(m_table, 'V', cols);
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        QSqlQuery& q = st.run(key, [&] {
            QString row = QStringLiteral("(CAST(? AS ") + types[keyCol] + QLatin1Char(')');
            QStringList sets, names{QStringLiteral("kv_key")};
            for (int c : set) {
                const QString alias = QStringLiteral("kv_%1").arg(c);
                row += QStringLiteral(",CAST(? AS ") + types[c] + QLatin1Char(')');
                sets << quotedField(c) + QStringLiteral("=v.") + alias;
                names << alias;
            }
            row += QLatin1Char(')');
            QStringList rows;
            for (int k = 0; k < n; ++k)
                rows << row;
            return QStringLiteral("UPDATE ") + quotedTable() + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                   + QStringLiteral(" FROM (VALUES ") + rows.join(QLatin1Char(',')) + QStringLiteral(") AS v(")
                   + names.join(QLatin1Char(',')) + QStringLiteral(") WHERE ") + quotedTable() + QLatin1Char('.')
                   + quotedField(keyCol) + QStringLiteral("=v.kv_key");
        }, values).query;
        const int affected = q.numRowsAffected();
        q.finish();
        if (affected < n)
            throw DbError(QStringLiteral("要保存的记录已被其他用户删除，无法保存。"));
    }
}

void BatchTableModel::deleteKey(Statements& st, const QVariant& key)
{
    const int keyCol = keyIndex();
    if (keyCol < 0)
        throw AppError(QStringLiteral("表“%1”没有关键字段“%2”。").arg(m_table, m_keyName));
    st.run(statementKey(m_table, 'D', QBitArray()), [&] {
        return QStringLiteral("DELETE FROM ") + quotedTable() + QStringLiteral(" WHERE ") + quotedField(keyCol)
               + QStringLiteral("=?");
    }, {key}).query.finish();
}

void BatchTableModel::markClean(Row& r)
{
    static int nextLoad = 1 << 30;
    if (!r.values.isEmpty())
        r.loaded = PackedCells(r.values);
    r.values.clear();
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
    const qsizetype deleted = m_deleted.size();
    QPointer<BatchTableModel> self(this);
    Database::Transaction::onCommit(st.db(), [self, rows = std::move(rows), deleted]() mutable {
        if (self)
            self->applySent(std::move(rows), deleted);
    });
}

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
        for (int row = int(self->m_rows.size()) - 1; row >= 0; --row) {
            const Row& r = self->m_rows[row];
            if (r.state != RowState::Inserted && gone.contains(original(r, c).toString())) {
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
        r.values.clear();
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
        r.values.clear();
        r.changed.fill(false);
        r.state = RowState::Unchanged;
        kept.push_back(std::move(r));
    }
    for (Row& r : m_deleted) {
        r.values.clear();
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
