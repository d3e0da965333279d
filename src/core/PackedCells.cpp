/*
 * Packs one row of database values into a single malloc'd block that copies share by reference
 * count. A Builder gathers each cell's kind, its end offset and its bytes in a per-thread buffer,
 * and finish writes them into one block of exactly that size. The QVector constructor,
 * fromSqliteRow and fromPostgresRow each feed a Builder; fromPostgresRow reads raw PostgreSQL text
 * in the way postgresColumns chose once for the result. Reading goes through cellAt, which finds a
 * cell's kind and bytes from the block's layout, and value or textAt turn them back into a
 * QVariant or a view of text.
 */
#include "PackedCells.h"

#include "PostgresRows.h"
#include "SqliteRows.h"

#include <QSqlQuery>
#include <QVarLengthArray>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------
// A block: the Block header; the others' list when there are others; the end
// of each cell in the payload (16-bit, or 32-bit when the payload is larger);
// the kind of each cell; padding to an even size; the payload. A cell starts
// where the one before it ends, a UTF-16 text at the next even offset (the
// block is aligned by malloc, so texts are read in place).

namespace {

// KPgTimestamp: a PostgreSQL timestamp kept as the server's text, made a
// QDateTime only when read (most loaded cells are never shown). KLong8 and
// KLong32: a qlonglong that fits in fewer bytes. KAscii: a text of ASCII
// characters (a PostgreSQL number's text included), one byte each.
enum CellKind : quint8 {
    KNull, KInt, KLongLong, KDouble, KString, KNullString, KOther, KPgTimestamp, KLong8, KLong32, KAscii, KBool
};

// kWide: cell ends are 32-bit. kOthers: a pointer to the list of other values follows the header.
enum BlockFlag : quint8 { kWide = 1, kOthers = 2 };

// Types of PostgreSQL columns: exact numbers, small and plain integers, truth values.
constexpr Oid kNumericOid = 1700;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kBoolOid = 16;

// Tests eight bytes per step against the high bit of each byte, then the rest one at a time; an
// empty run counts as ASCII.
bool isAscii(const char* s, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, s + i, sizeof w);
        if (w & Q_UINT64_C(0x8080808080808080))
            return false;
    }
    for (; i < n; ++i)
        if (uchar(s[i]) & 0x80)
            return false;
    return true;
}

} // namespace

// The header at the start of every block: ref counts the PackedCells sharing it, and count is the
// number of cells.
struct PackedCells::Block {
    QAtomicInt ref;
    quint16 count;
    quint8 flags;
    quint8 spare;
};

// Where one cell lies in a block, as cellAt derives it; at points into the block and is usable
// only while the block lives.
struct PackedCells::Cell {
    CellKind kind = KNull;
    const char* at = nullptr;
    quint32 size = 0;
};

// Collects the cells of one row, then packs them into a block of exactly
// their size.
class PackedCells::Builder {
public:
    // The payload buffer belongs to the thread and is only cleared, so its memory serves row after
    // row; two Builders alive at once on one thread would write into the same bytes.
    explicit Builder(int count) : m_payload(buffer())
    {
        m_payload.clear();
        m_kinds.reserve(count);
        m_ends.reserve(count);
    }

    void null() { add(KNull, 0); }
    void integer(int v) { std::memcpy(add(KInt, sizeof v), &v, sizeof v); }
    void real(double v) { std::memcpy(add(KDouble, sizeof v), &v, sizeof v); }
    void boolean(bool v) { *add(KBool, 1) = v ? 1 : 0; }
    // Keeps the narrowest of 1, 4 or 8 bytes: 100 takes one byte, 70000 four and 5000000000 eight;
    // value() gives back a qlonglong for all three.
    void longLong(qlonglong v)
    {
        if (v >= std::numeric_limits<qint8>::min() && v <= std::numeric_limits<qint8>::max()) {
            *add(KLong8, 1) = char(qint8(v));
        } else if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            const qint32 small = qint32(v);
            std::memcpy(add(KLong32, sizeof small), &small, sizeof small);
        } else {
            std::memcpy(add(KLongLong, sizeof v), &v, sizeof v);
        }
    }
    void text(const QString& s)
    {
        if (s.isNull())
            add(KNullString, 0);
        else
            utf16(s.constData(), s.size());
    }
    // All-ASCII text is stored at one byte per character; an empty text is not flagged ASCII and
    // becomes an empty KString, still distinct from a null one.
    void utf16(const QChar* s, qsizetype n)
    {
        bool ascii = n > 0;
        for (qsizetype i = 0; i < n && ascii; ++i)
            ascii = s[i].unicode() < 0x80;
        if (ascii) {
            char* out = add(KAscii, n);
            for (qsizetype i = 0; i < n; ++i)
                out[i] = char(s[i].unicode());
            return;
        }
        if (n)
            std::memcpy(add(KString, n * qsizetype(sizeof(QChar))), s, n * sizeof(QChar));
        else
            add(KString, 0);
    }
    void ascii(const char* s, qsizetype n)
    {
        if (n)
            std::memcpy(add(KAscii, n), s, n);
        else
            add(KString, 0);
    }
    // False, with nothing added, when the text is not well-formed.
    bool utf8(const char* s, int bytes)
    {
        if (isAscii(s, bytes)) {
            ascii(s, bytes);
            return true;
        }
        const size_t before = m_payload.size();
        // Reserves two bytes per input byte, since no UTF-8 byte yields more than one UTF-16 unit,
        // then shrinks the payload to the units written and moves the cell's end to match.
        char* out = add(KString, qsizetype(bytes) * qsizetype(sizeof(QChar)));
        const qsizetype units = SqliteRows::fromUtf8(s, bytes, reinterpret_cast<QChar*>(out));
        // The payload, including any padding byte add inserted, and the cell's kind and end are
        // all taken back, so the caller can add the cell another way.
        if (units < 0) {
            m_payload.resize(before);
            m_kinds.pop_back();
            m_ends.pop_back();
            return false;
        }
        m_payload.resize(size_t(out - m_payload.data()) + size_t(units) * sizeof(QChar));
        m_ends.back() = quint32(m_payload.size());
        return true;
    }
    void pgTimestamp(const char* s, int bytes) { std::memcpy(add(KPgTimestamp, bytes), s, size_t(bytes)); }
    // The value goes into the others list; the payload holds only its index.
    void other(const QVariant& v)
    {
        const int index = int(m_others.size());
        m_others.push_back(v);
        std::memcpy(add(KOther, sizeof index), &index, sizeof index);
    }
    // Int, LongLong, Double, Bool and QString are packed in place; every other type, QByteArray
    // included, goes to the others list.
    void variant(const QVariant& v)
    {
        if (!v.isValid()) {
            null();
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
            integer(*static_cast<const int*>(v.constData()));
            break;
        case QMetaType::LongLong:
            longLong(*static_cast<const qlonglong*>(v.constData()));
            break;
        case QMetaType::Double:
            real(*static_cast<const double*>(v.constData()));
            break;
        case QMetaType::Bool:
            boolean(*static_cast<const bool*>(v.constData()));
            break;
        case QMetaType::QString:
            text(*static_cast<const QString*>(v.constData()));
            break;
        default:
            other(v);
            break;
        }
    }

    // Ends start after the header and the others' pointer, kinds follow the ends, and the payload
    // starts at the next even offset after the kinds. Example with no others, three cells and an
    // 8-byte header: ends at 8, kinds at 14, payload at 18.
    PackedCells finish()
    {
        const int n = int(m_kinds.size());
        const qsizetype payload = qsizetype(m_payload.size());
        // A 16-bit end holds at most 65535, so a larger payload needs 32-bit ends.
        const bool wide = payload > 0xFFFF;
        const bool others = !m_others.isEmpty();
        const qsizetype ends = qsizetype(sizeof(Block)) + (others ? qsizetype(sizeof(void*)) : 0);
        const qsizetype kinds = ends + n * (wide ? 4 : 2);
        const qsizetype start = (kinds + n + 1) & ~qsizetype(1);
        char* p = static_cast<char*>(std::malloc(size_t(start + payload)));
        if (!p)
            throw std::bad_alloc();
        auto* block = new (p) Block;
        block->ref.storeRelaxed(1);
        block->count = quint16(n);
        block->flags = quint8((wide ? kWide : 0) | (others ? kOthers : 0));
        block->spare = 0;
        if (others) {
            // The list moves to the heap; its pointer is copied into the block and deleted by the
            // last release.
            auto* list = new QVector<QVariant>(std::move(m_others));
            std::memcpy(p + sizeof(Block), &list, sizeof list);
        }
        for (int i = 0; i < n; ++i) {
            if (wide) {
                std::memcpy(p + ends + i * 4, &m_ends[i], 4);
            } else {
                const quint16 end = quint16(m_ends[i]);
                std::memcpy(p + ends + i * 2, &end, 2);
            }
        }
        std::memcpy(p + kinds, m_kinds.constData(), size_t(n));
        if (payload)
            std::memcpy(p + start, m_payload.data(), size_t(payload));
        PackedCells out;
        out.m_block = block;
        return out;
    }

private:
    // Room for `bytes` of a new cell of `kind`; UTF-16 texts start at an even offset.
    char* add(CellKind kind, qsizetype bytes)
    {
        // An odd offset first gets one padding byte that belongs to no cell; cellAt skips it by
        // rounding the start up.
        if (kind == KString && (m_payload.size() & 1))
            m_payload.push_back(0);
        const size_t at = m_payload.size();
        m_payload.resize(at + size_t(bytes));
        m_kinds.append(kind);
        m_ends.append(quint32(m_payload.size()));
        return m_payload.data() + at;
    }
    // Bytes that grow without being cleared first.
    class Bytes {
    public:
        ~Bytes() { std::free(m_data); }
        char* data() { return m_data; }
        size_t size() const { return m_size; }
        size_t capacity() const { return m_capacity; }
        void clear() { m_size = 0; }
        void resize(size_t n)
        {
            if (n > m_capacity) {
                // Capacity at least doubles, so repeated push_back calls stay cheap; new bytes are
                // left unset.
                const size_t capacity = std::max(n, m_capacity * 2);
                char* grown = static_cast<char*>(std::realloc(m_data, capacity));
                if (!grown)
                    throw std::bad_alloc();
                m_data = grown;
                m_capacity = capacity;
            }
            m_size = n;
        }
        void push_back(char c)
        {
            resize(m_size + 1);
            m_data[m_size - 1] = c;
        }
        void release()
        {
            std::free(std::exchange(m_data, nullptr));
            m_size = m_capacity = 0;
        }

    private:
        char* m_data = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };
    // The payload being built, kept for the next row.
    static Bytes& buffer()
    {
        // More than 1 MiB kept from an earlier row is freed when the next Builder starts, so one
        // large row does not hold its memory for good.
        thread_local Bytes b;
        if (b.capacity() > (1 << 20))
            b.release();
        return b;
    }

    Bytes& m_payload;
    QVarLengthArray<quint8, 64> m_kinds;
    QVarLengthArray<quint32, 64> m_ends;
    QVector<QVariant> m_others;
};

PackedCells::PackedCells(const PackedCells& other) noexcept : m_block(other.m_block)
{
    if (m_block)
        m_block->ref.ref();
}

// The new reference is taken before the old one is dropped, so assigning a value to itself leaves
// its block alive.
PackedCells& PackedCells::operator=(const PackedCells& other) noexcept
{
    if (other.m_block)
        other.m_block->ref.ref();
    release();
    m_block = other.m_block;
    return *this;
}

PackedCells& PackedCells::operator=(PackedCells&& other) noexcept
{
    if (this != &other) {
        release();
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

PackedCells::~PackedCells() { release(); }

void PackedCells::release() noexcept
{
    // deref is true while other holders remain, and then only this handle lets go; the last holder
    // deletes the others' list, then destroys and frees the block.
    if (!m_block || m_block->ref.deref()) {
        m_block = nullptr;
        return;
    }
    if (m_block->flags & kOthers) {
        QVector<QVariant>* list;
        std::memcpy(&list, reinterpret_cast<const char*>(m_block) + sizeof(Block), sizeof list);
        delete list;
    }
    m_block->~Block();
    std::free(m_block);
    m_block = nullptr;
}

// Out-of-range columns and an empty handle give a KNull cell, read as an invalid value. A cell
// runs from the end of the one before to its own end, and a KString start is rounded up to even: a
// previous end of 5 gives 6.
PackedCells::Cell PackedCells::cellAt(int column) const
{
    Cell c;
    if (!m_block || column < 0 || column >= m_block->count)
        return c;
    const char* p = reinterpret_cast<const char*>(m_block);
    const int n = m_block->count;
    const bool wide = m_block->flags & kWide;
    const qsizetype ends = qsizetype(sizeof(Block)) + ((m_block->flags & kOthers) ? qsizetype(sizeof(void*)) : 0);
    const qsizetype kinds = ends + n * (wide ? 4 : 2);
    const qsizetype start = (kinds + n + 1) & ~qsizetype(1);
    auto endOf = [&](int i) -> quint32 {
        if (wide) {
            quint32 e;
            std::memcpy(&e, p + ends + i * 4, 4);
            return e;
        }
        quint16 e;
        std::memcpy(&e, p + ends + i * 2, 2);
        return e;
    };
    c.kind = CellKind(quint8(p[kinds + column]));
    const quint32 end = endOf(column);
    quint32 from = column ? endOf(column - 1) : 0;
    if (c.kind == KString)
        from = (from + 1) & ~quint32(1);
    c.at = p + start + from;
    c.size = end - from;
    return c;
}

// A value of the current row; null as an invalid value. The drivers give a
// database NULL, and only that, as a null value.
QVariant PackedCells::loadedValue(const QSqlQuery& q, int column)
{
    QVariant v = q.value(column);
    return v.isNull() ? QVariant() : v;
}

PackedCells::PackedCells(const QVector<QVariant>& values)
{
    Builder b(int(values.size()));
    for (const QVariant& v : values)
        b.variant(v);
    *this = b.finish();
}

// Numbers come back as the type they were given, except that every size of longLong gives
// qlonglong; KAscii is read as Latin-1, which agrees with ASCII; a timestamp is parsed only now.
QVariant PackedCells::value(int column) const
{
    const Cell c = cellAt(column);
    switch (c.kind) {
    case KInt: {
        int i;
        std::memcpy(&i, c.at, sizeof i);
        return i;
    }
    case KLongLong: {
        qlonglong i;
        std::memcpy(&i, c.at, sizeof i);
        return i;
    }
    case KLong8:
        return qlonglong(qint8(*c.at));
    case KLong32: {
        qint32 i;
        std::memcpy(&i, c.at, sizeof i);
        return qlonglong(i);
    }
    case KDouble: {
        double d;
        std::memcpy(&d, c.at, sizeof d);
        return d;
    }
    case KBool:
        return bool(*c.at);
    case KString: {
        QString str(qsizetype(c.size / sizeof(QChar)), Qt::Uninitialized);
        if (c.size)
            std::memcpy(str.data(), c.at, c.size);
        return str;
    }
    case KAscii:
        return QString::fromLatin1(c.at, qsizetype(c.size));
    case KNullString:
        return QString();
    case KOther: {
        int index;
        std::memcpy(&index, c.at, sizeof index);
        const QVector<QVariant>* list;
        std::memcpy(&list, reinterpret_cast<const char*>(m_block) + sizeof(Block), sizeof list);
        return list->value(index);
    }
    case KPgTimestamp:
        return PostgresRows::timestamp(QString::fromLatin1(c.at, qsizetype(c.size)));
    default:
        return QVariant();
    }
}

PackedCells PackedCells::fromSqliteRow(void* statement, int n, bool floatAsText)
{
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    Builder b(n);
    for (int i = 0; i < n; ++i) {
        // With floatAsText a REAL column is asked for as text, so SQLite formats it and the cell
        // holds a string.
        int type = sqlite3_column_type(stmt, i);
        if (type == SQLITE_FLOAT && floatAsText)
            type = SQLITE_TEXT;
        switch (type) {
        case SQLITE_NULL:
            b.null();
            break;
        case SQLITE_INTEGER:
            b.longLong(sqlite3_column_int64(stmt, i));
            break;
        case SQLITE_FLOAT:
            b.real(sqlite3_column_double(stmt, i));
            break;
        case SQLITE_BLOB:
            b.other(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
            break;
        default: {
            // UTF-8 as stored, decoded here (SQLite's own UTF-16 copies every
            // value); text that is not valid UTF-8 is left to SQLite as before.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            // sqlite3_column_text is called before sqlite3_column_bytes, so the count is of the
            // UTF-8 form.
            if (!b.utf8(text, sqlite3_column_bytes(stmt, i)))
                b.utf16(static_cast<const QChar*>(sqlite3_column_text16(stmt, i)),
                        sqlite3_column_bytes16(stmt, i) / int(sizeof(QChar)));
            break;
        }
        }
    }
    return b.finish();
}

QVector<char> PackedCells::postgresColumns(void* result, const QSqlQuery& query, const QVector<char>& textColumns)
{
    auto* res = static_cast<PGresult*>(result);
    // The driver gives exact numbers at high precision as their text.
    const bool numbersAsText = query.numericalPrecisionPolicy() == QSql::HighPrecision;
    // Every column starts as Query, read through QSqlQuery's own conversion; the kinds chosen here
    // let fromPostgresRow read the raw result text instead. Worked out once per result and reused
    // for each row.
    QVector<char> out(textColumns.size(), Query);
    for (int i = 0; i < out.size(); ++i) {
        if (textColumns[i]) {
            out[i] = Utf8;
            continue;
        }
        switch (PQftype(res, i)) {
        case PostgresRows::kTimestampOid:
            out[i] = Timestamp;
            break;
        case kNumericOid:
            // Without high precision the driver converts exact numbers itself, so those are left
            // to it.
            out[i] = numbersAsText ? NumberText : Query;
            break;
        case kInt2Oid:
        case kInt4Oid:
            out[i] = Integer;
            break;
        case kBoolOid:
            out[i] = Boolean;
            break;
        default:
            break;
        }
    }
    return out;
}

PackedCells PackedCells::fromPostgresRow(void* result, int row, const QSqlQuery* query, const QVector<char>& columns)
{
    auto* res = static_cast<PGresult*>(result);
    const int n = int(columns.size());
    Builder b(n);
    for (int i = 0; i < n; ++i) {
        const char kind = columns[i];
        // Query columns go through the QSqlQuery, which must stand on the same row; query is
        // dereferenced only when such columns exist.
        if (kind == Query) {
            b.variant(loadedValue(*query, i));
            continue;
        }
        if (PQgetisnull(res, row, i)) {
            b.null();
            continue;
        }
        const char* text = PQgetvalue(res, row, i);
        int bytes = PQgetlength(res, row, i);
        switch (kind) {
        case Timestamp:
            b.pgTimestamp(text, bytes);
            continue;
        case NumberText:
            b.ascii(text, bytes);
            continue;
        case Integer:
            // As the driver reads them.
            b.integer(std::atoi(text));
            continue;
        case Boolean:
            // PostgreSQL's text for true starts with t.
            b.boolean(text[0] == 't');
            continue;
        default:
            break;
        }
        // The driver's QString::fromUtf8 drops a byte-order mark at the start.
        if (bytes >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
            text += 3;
            bytes -= 3;
        }
        // Text that is not well-formed UTF-8 is decoded by Qt instead.
        if (!b.utf8(text, bytes))
            b.text(QString::fromUtf8(text, bytes));
    }
    return b.finish();
}

// Sets a view into the block without copying, valid only while some PackedCells holds the block.
// Null gives an empty view and true; a kind that is not text gives false. PostgreSQL number text
// is stored as KAscii and so counts as text.
bool PackedCells::textAt(int column, QAnyStringView* text) const
{
    *text = QAnyStringView();
    const Cell c = cellAt(column);
    switch (c.kind) {
    case KNull:
    case KNullString:
        return true;
    case KString:
        // Offsets of texts are even and the block is aligned: read in place.
        *text = QStringView(reinterpret_cast<const QChar*>(c.at), qsizetype(c.size / sizeof(QChar)));
        return true;
    case KAscii:
        *text = QLatin1StringView(c.at, qsizetype(c.size));
        return true;
    default:
        return false;
    }
}

QVector<QVariant> PackedCells::unpack(int count) const
{
    // Columns beyond the row's cells come back as invalid values.
    QVector<QVariant> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = value(i);
    return out;
}
