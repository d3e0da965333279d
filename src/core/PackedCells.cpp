#include "PackedCells.h"

#include "PostgresRows.h"
#include "SqliteRows.h"

#include <QSqlQuery>
#include <QVarLengthArray>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstring>

// ---------------------------------------------------------------------------
// PackedCells: int32 count, uint32 offsets[count + 1] into the payload,
// uint8 kinds[count], padding to an even size, payload (texts start at even
// offsets of a block that malloc aligned, so they are read in place).

namespace {

// KPgTimestamp: a PostgreSQL timestamp kept as the server's text, made a
// QDateTime only when read (most loaded cells are never shown).
enum CellKind : quint8 { KNull, KInt, KLongLong, KDouble, KString, KNullString, KOther, KPgTimestamp };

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

// A value of the current row; null as an invalid value. The drivers give a
// database NULL, and only that, as a null value.
QVariant PackedCells::loadedValue(const QSqlQuery& q, int column)
{
    QVariant v = q.value(column);
    return v.isNull() ? QVariant() : v;
}

PackedCells::PackedCells(const QVector<QVariant>& values)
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

QVariant PackedCells::value(int column) const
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

PackedCells PackedCells::fromSqliteRow(void* statement, int n, bool floatAsText)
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

PackedCells PackedCells::fromPostgresRow(void* result, int row, const QSqlQuery& query,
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

bool PackedCells::textAt(int column, QStringView* text) const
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

QVector<QVariant> PackedCells::unpack(int count) const
{
    QVector<QVariant> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = value(i);
    return out;
}
