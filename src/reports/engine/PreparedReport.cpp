/*
 * Stores report rows as compact columns and prepared pages as deduplicated ids, and saves and
 * loads prepared reports. Each cell is kept as a one-byte tag and a 64-bit payload. Payloads are
 * packed per block as offsets from the block's minimum, while texts, date-times and other values
 * sit in per-column stores that the payload indexes. A Reader fills a Data from a query, reading
 * PostgreSQL and SQLite results directly where it can, across statement pieces, and hands out
 * finished batches through takeRows. PreparedReport keeps each item as a page-local number plus
 * ids into shared tables of looks, places and texts.
 */
#include "PreparedReport.h"

#include "PostgresRows.h"
#include "SqliteRows.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>

// ---------------------------------------------------------------------------
// Data set

namespace {

// Whether Money gives back exactly this text ("-12.50", "0.5", "3"): no
// sign but '-', no leading zeros, no exponent, no blanks, not minus zero.
// Gives the amount in units of its last decimal place.
bool canonicalDecimal(QStringView s, qint64* units, int* scale)
{
    // The text is parsed in one pass. For example, "-12.50" gives units -1250 and scale 2, while
    // "0.5" gives 5 and scale 1. "007", "1.", "+3" and "-0.00" are refused.
    const qsizetype n = s.size();
    qsizetype i = 0;
    const bool negative = i < n && s[i] == QLatin1Char('-');
    if (negative)
        ++i;
    const qsizetype intStart = i;
    qint64 u = 0;
    for (; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i)
        u = u * 10 + (s[i].unicode() - '0');
    const qsizetype intDigits = i - intStart;
    // At most 18 integer digits keeps u within qint64.
    if (intDigits == 0 || intDigits > 18 || (intDigits > 1 && s[intStart] == QLatin1Char('0')))
        return false;
    qsizetype digits = intDigits;
    int fraction = 0;
    if (i < n && s[i] == QLatin1Char('.')) {
        const qsizetype fracStart = ++i;
        // The fraction loop also stops after 18 digits in total; any digits left over leave i
        // short of n, so the text is refused.
        for (; i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9') && digits < 18; ++i, ++digits)
            u = u * 10 + (s[i].unicode() - '0');
        fraction = int(i - fracStart);
        if (fraction == 0)
            return false;
    }
    if (i != n || (negative && u == 0))
        return false;
    *units = negative ? -u : u;
    *scale = fraction;
    return true;
}

// The digits of a date text: where each part stands, how many digits it
// has, and where its bits go in the packed value.
struct DatePart {
    int at, digits, shift, bits;
};
// Each entry gives the position, the digit count, the shift and the bit width. The year takes bits
// 46–59, month 42–45, day 37–41, hour 32–36, minute 26–31 and second 20–25. The fraction uses the
// low kFractionBits, which holds six decimal digits because 999999 < 2^20.
constexpr DatePart kDateParts[] = {{0, 4, 46, 14}, {5, 2, 42, 4},  {8, 2, 37, 5},
                                   {11, 2, 32, 5}, {14, 2, 26, 6}, {17, 2, 20, 6}};
constexpr int kFractionBits = 20;

// A date or date-time text in its usual form ("2024-03-01",
// "2024-03-01 08:30:00", 'T' in place of the blank, up to six decimals of
// seconds) packed as its digits; `form` says which of these forms it is.
// False for any other text (or digits out of the packed ranges).
bool packDateText(QStringView s, qint64* packed, int* form)
{
    const qsizetype n = s.size();
    // The accepted lengths are 10 (a date), 19 (a date and time), and 21 to 26 (one to six
    // decimals after a dot at position 19). A length of 20, a dot with no digits, is refused.
    if (n != 10 && n != 19 && (n < 21 || n > 26))
        return false;
    auto digits = [&](qsizetype at, qsizetype count, qint64* out) {
        qint64 v = 0;
        for (qsizetype k = 0; k < count; ++k) {
            const char16_t ch = s[at + k].unicode();
            if (ch < u'0' || ch > u'9')
                return false;
            v = v * 10 + (ch - u'0');
        }
        *out = v;
        return true;
    };
    const bool time = n > 10;
    if (s[4] != u'-' || s[7] != u'-' || (time && ((s[10] != u' ' && s[10] != u'T') || s[13] != u':' || s[16] != u':')))
        return false;
    qint64 p = 0;
    for (const DatePart& part : kDateParts) {
        // A date-only text stops after the day part.
        if (!time && part.at > 10)
            break;
        qint64 v;
        // Values only have to fit their bit fields, not the calendar. A month of 13 is packed,
        // while 16 is refused.
        if (!digits(part.at, part.digits, &v) || v >= qint64(1) << part.bits)
            return false;
        p |= v << part.shift;
    }
    const qsizetype places = n > 19 ? n - 20 : 0;
    if (places) {
        qint64 fraction;
        if (s[19] != u'.' || !digits(20, places, &fraction))
            return false;
        // The fraction's digits go unshifted into the low bits. Their count is kept in the form,
        // so ".5" and ".50" unpack to their own texts.
        p |= fraction;
    }
    *packed = p;
    *form = time ? 1 + (s[10] == u'T' ? 7 : 0) + int(places) : 0;
    return true;
}

QString unpackDateText(qint64 p, int form)
{
    // This reverses the form: (11 − 1) % 7 = 3 decimals, and a form above 7 means 'T'.
    const int places = form ? (form - 1) % 7 : 0;
    // The length is 10, 19, or 20 plus the number of decimals, matching what packDateText
    // accepted.
    QString s(form ? 19 + (places ? places + 1 : 0) : 10, Qt::Uninitialized);
    QChar* o = s.data();
    // Digits are written right to left with leading zeros, so a year below 1000 or a fraction such
    // as ".05" comes back as it was written.
    auto put = [o](int at, qint64 value, int count) {
        for (int k = count - 1; k >= 0; --k, value /= 10)
            o[at + k] = QChar(u'0' + int(value % 10));
    };
    for (const DatePart& part : kDateParts)
        if (form || part.at < 10)
            put(part.at, p >> part.shift & ((qint64(1) << part.bits) - 1), part.digits);
    o[4] = o[7] = u'-';
    if (form) {
        o[10] = form > 7 ? u'T' : u' ';
        o[13] = o[16] = u':';
        if (places) {
            o[19] = u'.';
            put(20, p & ((qint64(1) << kFractionBits) - 1), places);
        }
    }
    return s;
}

// Part `k` of a packed date text (year, month, day, hour, minute, second).
int datePart(qint64 packed, int k)
{
    return int(packed >> kDateParts[k].shift & ((qint64(1) << kDateParts[k].bits) - 1));
}

// A PostgreSQL timestamp "2024-03-01 08:30:00" (a valid day and time of day,
// whole seconds) packed as its date text's digits (form 1).
bool packPgTimestamp(const char* t, int n, qint64* packed)
{
    // Only 19-byte texts are packed, so timestamps with a fraction or anything else fall back to
    // QDateTime in appendPgTimestamp. Bytes are widened one to one, and any non-ASCII byte fails
    // the digit and separator checks.
    if (n != 19)
        return false;
    char16_t wide[19];
    for (int i = 0; i < n; ++i)
        wide[i] = uchar(t[i]);
    int form = 0;
    if (!packDateText(QStringView(wide, n), packed, &form) || form != 1)
        return false;
    const auto part = [&](int k) { return datePart(*packed, k); };
    // Unlike packDateText, this checks a real calendar day, a year above zero and clock ranges, so
    // a LocalTime cell always unpacks to a valid day and time.
    return part(0) > 0 && QDate::isValid(part(0), part(1), part(2)) && part(3) < 24 && part(4) < 60 && part(5) < 60;
}

// The day and the milliseconds of the day of a packed timestamp.
QDate pgTimestampDay(qint64 p, int* msecs)
{
    *msecs = ((datePart(p, 3) * 60 + datePart(p, 4)) * 60 + datePart(p, 5)) * 1000;
    // Packed timestamps hold whole seconds, so the milliseconds are always a multiple of 1000. For
    // example, 08:30:00 gives 30600000.
    return QDate(datePart(p, 0), datePart(p, 1), datePart(p, 2));
}

// A cell's tag is its kind; a decimal's scale and a date text's form are
// added to a base of their own.
constexpr quint8 kDecimalTag = 32;
// cell() tests for 64 first and then 32. A decimal's scale is at most 18 and a date text's form at
// most 14, so both tag ranges stay apart.
constexpr quint8 kDateTextTag = 64;
// A text's payload: its place in the column's texts and its length.
constexpr int kTextLengthBits = 24;
// The place sits above 24 bits of length, so one text can have up to 16777215 characters; longer
// ones go to others in appendText.
constexpr qint64 kTextLengthMask = (qint64(1) << kTextLengthBits) - 1;

} // namespace

// A null cell keeps its metatype so that raw() can give back a null of the same type. A date keeps
// its Julian day, while a date-time and any other type keep an index into times or others.
void ReportDataSet::Column::append(const QVariant& v)
{
    Cell c{};
    if (!v.isValid()) {
        c.kind = Invalid;
    } else if (v.isNull()) {
        c.kind = Null;
        c.type = quint16(v.typeId());
    } else {
        switch (v.typeId()) {
        case QMetaType::Int:
            c.kind = Int;
            c.i = v.toInt();
            break;
        case QMetaType::LongLong:
            c.kind = LongLong;
            c.i = v.toLongLong();
            break;
        case QMetaType::Bool:
            c.kind = Bool;
            c.i = v.toBool();
            break;
        case QMetaType::Double:
            c.kind = Double;
            c.f = v.toDouble();
            break;
        case QMetaType::QDate:
            c.kind = Date;
            c.i = v.toDate().toJulianDay();
            break;
        case QMetaType::QDateTime:
            c.kind = DateTime;
            c.i = qint64(times.size());
            times.push_back(v.toDateTime());
            break;
        case QMetaType::QString:
            appendString(v.toString(), c);
            break;
        default:
            c.kind = Other;
            c.i = others.size();
            others << v;
            break;
        }
    }
    push(c);
}

void ReportDataSet::Column::appendPgTimestamp(const char* text, int bytes)
{
    Cell c{};
    if (packPgTimestamp(text, bytes, &c.i)) {
        c.kind = LocalTime;
        push(c);
        return;
    }
    c.kind = DateTime;
    // Text that cannot be packed goes to times. A text equal to the previous one reuses that
    // entry, so a run of equal timestamps costs one QDateTime.
    if (lastTimeAt < 0 || QByteArrayView(lastTime) != QByteArrayView(text, bytes)) {
        lastTime = QByteArray(text, bytes);
        lastTimeAt = qint64(times.size());
        times.push_back(PostgresRows::timestamp(QString::fromLatin1(text, bytes)));
    }
    c.i = lastTimeAt;
    push(c);
}

void ReportDataSet::Column::push(const Cell& c)
{
    // The cell becomes a tag and a payload. A null gives its type as the payload, a double its bit
    // pattern, and a text its place and length. Decimals and date texts fold their scale or form
    // into the tag.
    quint8 t = c.kind;
    qint64 v = c.i;
    switch (c.kind) {
    case Null:
        v = c.type;
        break;
    case Double:
        v = std::bit_cast<qint64>(c.f);
        break;
    case Text:
        v = c.i << kTextLengthBits | c.length;
        break;
    case Decimal:
        t = quint8(kDecimalTag + c.type);
        break;
    case DateText:
        t = quint8(kDateTextTag + c.type);
        break;
    default:
        break;
    }
    pushPayload(t, v);
}

void ReportDataSet::Column::pushPayload(quint8 t, qint64 v)
{
    // While every cell shares the column's first tag, tags stays empty and tag holds that tag. The
    // first different tag back-fills one tag vector per packed block, plus one for filling, all
    // with the old tag.
    constexpr size_t block = size_t(1) << kBlockBits;
    if (blocks.empty() && filling.empty()) {
        tag = t;
    } else if (tags.empty() && t != tag) {
        // The first cell of another tag: the cells so far get theirs.
        for (size_t b = 0; b < blocks.size(); ++b)
            tags.emplace_back(block, tag);
        if (!filling.empty()) {
            tags.emplace_back(filling.size(), tag);
            tags.back().reserve(block);
        }
    }
    // Once per-cell tags exist, a fresh filling starts a new tag vector, so tags[b] always lines
    // up with block b or with filling.
    if (!tags.empty()) {
        if (filling.empty()) {
            tags.emplace_back();
            tags.back().reserve(block);
        }
        tags.back().push_back(t);
    }
    if (filling.empty())
        filling.reserve(block);
    filling.push_back(v);
    if (filling.size() == block)
        pack();
}

// The block is stored as its minimum plus per-cell offsets of the narrowest width that holds max −
// min. For example, payloads 1000..1200 give base 1000 and one byte each. An all-equal block has
// width 0 and stores no bytes. The subtraction is unsigned, so even extreme payloads get a correct
// offset.
void ReportDataSet::Column::pack()
{
    if (filling.empty())
        return;
    Block b;
    const auto [lo, hi] = std::minmax_element(filling.begin(), filling.end());
    b.base = *lo;
    const quint64 range = quint64(*hi) - quint64(*lo);
    b.width = range == 0 ? 0 : range <= 0xFF ? 1 : range <= 0xFFFF ? 2 : range <= 0xFFFFFFFF ? 4 : 8;
    b.bytes.resize(filling.size() * b.width);
    uchar* out = b.bytes.data();
    for (const qint64 v : filling) {
        const quint64 d = quint64(v) - quint64(b.base);
        switch (b.width) {
        case 1:
            *out = uchar(d);
            break;
        case 2:
            qToLittleEndian(quint16(d), out);
            break;
        case 4:
            qToLittleEndian(quint32(d), out);
            break;
        case 8:
            qToLittleEndian(d, out);
            break;
        }
        out += b.width;
    }
    blocks.push_back(std::move(b));
    filling.clear();
}

// With width 0, d stays 0 and every cell reads as the base.
qint64 ReportDataSet::Block::at(size_t i) const
{
    const uchar* in = bytes.data() + i * width;
    quint64 d = 0;
    switch (width) {
    case 1:
        d = *in;
        break;
    case 2:
        d = qFromLittleEndian<quint16>(in);
        break;
    case 4:
        d = qFromLittleEndian<quint32>(in);
        break;
    case 8:
        d = qFromLittleEndian<quint64>(in);
        break;
    }
    return qint64(quint64(base) + d);
}

ReportDataSet::Cell ReportDataSet::Column::cell(int row) const
{
    // The row splits into a block index and an offset. A row beyond the packed blocks is read from
    // filling, so cells can be read while the column is still growing. Every block but the last
    // must be full for this division to find the row.
    const size_t b = size_t(row >> kBlockBits), at = size_t(row & ((1 << kBlockBits) - 1));
    const quint8 t = tags.empty() ? tag : tags[b][at];
    Cell c{};
    c.i = b < blocks.size() ? blocks[b].at(at) : filling[at];
    if (t >= kDateTextTag) {
        c.kind = DateText;
        c.type = quint16(t - kDateTextTag);
    } else if (t >= kDecimalTag) {
        c.kind = Decimal;
        c.type = quint16(t - kDecimalTag);
    } else {
        c.kind = CellKind(t);
        if (c.kind == Null) {
            c.type = quint16(c.i);
        } else if (c.kind == Double) {
            c.f = std::bit_cast<double>(c.i);
        } else if (c.kind == Text) {
            c.length = quint32(c.i & kTextLengthMask);
            c.i >>= kTextLengthBits;
        }
    }
    return c;
}

void ReportDataSet::Column::appendString(QStringView s, Cell& c)
{
    int scale = 0;
    // Only numeric columns try the decimal form, while any column packs date-like texts. scale
    // also receives the date text's form.
    if (numeric && canonicalDecimal(s, &c.i, &scale)) {
        c.kind = Decimal;
        c.type = quint16(scale);
    } else if (packDateText(s, &c.i, &scale)) {
        c.kind = DateText;
        c.type = quint16(scale);
    } else {
        appendText(s, c);
    }
}

void ReportDataSet::Column::appendText(QStringView s, Cell& c)
{
    if (s.size() > kTextLengthMask) {
        // Too long for a payload's length: kept as a value of its own.
        c.kind = Other;
        c.i = others.size();
        others << QVariant(s.toString());
        return;
    }
    c.kind = Text;
    c.length = quint32(s.size());
    // If the text last seen in its hash slot is equal, its place is reused, so runs of repeated
    // values are stored once. Repeats that a different text has pushed out of the slot are stored
    // again.
    Seen& seen = recent[qHash(s) & (recent.size() - 1)];
    if (seen.at >= 0 && seen.length == c.length && QStringView(texts).mid(seen.at, seen.length) == s) {
        c.i = seen.at;
        return;
    }
    c.i = texts.size();
    texts += s;
    seen = {c.i, c.length};
}

// The partial block is packed into a last, possibly short block. Swapping filling with an empty
// vector releases its capacity, which clear() would keep.
void ReportDataSet::Data::finish()
{
    for (Column& c : columns) {
        c.pack();
        std::vector<qint64>().swap(c.filling);
        if (!c.tags.empty())
            c.tags.back().shrink_to_fit();
        c.texts.squeeze();
        c.times.shrink_to_fit();
        c.others.squeeze();
    }
}

void ReportDataSet::Column::appendCells(const Column& other, int rows)
{
    // Every cell of the other column must lie in its first block or its filling.
    Q_ASSERT(rows <= (1 << kBlockBits) && other.blocks.size() <= 1);
    // Places in the other column's texts, times and values move by what
    // this column holds already.
    const qint64 textShift = qint64(texts.size()) << kTextLengthBits;
    const qint64 timeShift = qint64(times.size());
    const qint64 otherShift = others.size();
    texts += other.texts;
    times.insert(times.end(), other.times.begin(), other.times.end());
    others += other.others;
    const Block* packed = other.blocks.empty() ? nullptr : &other.blocks.front();
    const quint8* tagOf = other.tags.empty() ? nullptr : other.tags.front().data();
    for (int r = 0; r < rows; ++r) {
        const quint8 t = tagOf ? tagOf[r] : other.tag;
        qint64 v = packed ? packed->at(size_t(r)) : other.filling[size_t(r)];
        if (t == Text)
            v += textShift;
        else if (t == DateTime)
            v += timeShift;
        else if (t == Other)
            v += otherShift;
        pushPayload(t, v);
    }
}

ReportDataSet::ReportDataSet(QStringList fields, const QList<QVariantList>& rows)
{
    auto data = std::make_shared<Data>();
    data->fields = std::move(fields);
    data->columns.resize(size_t(data->fields.size()));
    for (const QVariantList& row : rows) {
        for (qsizetype c = 0; c < data->fields.size(); ++c)
            data->columns[size_t(c)].append(row.value(c));
        ++data->rows;
    }
    data->finish();
    d = std::move(data);
}

// The result has the same fields, numeric and kept flags and growing state, with no rows. takeRows
// uses it to continue reading.
std::shared_ptr<ReportDataSet::Data> ReportDataSet::Data::emptyLike() const
{
    auto out = std::make_shared<Data>();
    out->fields = fields;
    out->columns.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        out->columns[i].numeric = columns[i].numeric;
        out->columns[i].kept = columns[i].kept;
    }
    out->growing = growing;
    return out;
}

// Columns that are not kept copy nothing, yet the row count grows for all of them; raw() gives an
// empty value for those columns.
void ReportDataSet::Data::append(const Data& other)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].kept)
            columns[i].appendCells(other.columns[i], other.rows);
    rows += other.rows;
}

// The libpq result is used directly: columns marked in texts are decoded from their bytes, and
// other columns go through QVariant, except non-null timestamps, which are packed from their text.
// A false return, when there is no libpq result, lets the caller read the row through the driver.
bool ReportDataSet::readPostgresRow(QSqlQuery& query, Data& data, const QVector<char>& texts, QString& buffer)
{
    const int n = int(data.columns.size());
    int row = 0;
    PGresult* res = PostgresRows::result(query, n, &row);
    if (!res)
        return false;
    for (int i = 0; i < n; ++i) {
        Column& col = data.columns[size_t(i)];
        if (!col.kept)
            continue;
        if (!texts[i]) {
            if (PQftype(res, i) == PostgresRows::kTimestampOid && !PQgetisnull(res, row, i))
                col.appendPgTimestamp(PQgetvalue(res, row, i), PQgetlength(res, row, i));
            else
                col.append(query.value(i));
            continue;
        }
        Cell c{};
        if (PQgetisnull(res, row, i)) {
            c.kind = Null;
            // A null text column is typed QString, as the driver would report it.
            c.type = QMetaType::QString;
        } else {
            const char* text = PQgetvalue(res, row, i);
            int bytes = PQgetlength(res, row, i);
            // The driver's QString::fromUtf8 drops a byte-order mark at the start.
            if (bytes >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
                text += 3;
                bytes -= 3;
            }
            // UTF-8 never has fewer bytes than the UTF-16 units it decodes to, so bytes is enough
            // room. A negative count means the text did not decode, and QString::fromUtf8 handles
            // it instead.
            buffer.resize(bytes);
            const qsizetype units = SqliteRows::fromUtf8(text, bytes, buffer.data());
            if (units < 0)
                col.appendString(QString::fromUtf8(text, bytes), c);
            else
                col.appendString(QStringView(buffer.constData(), units), c);
        }
        col.push(c);
    }
    return true;
}

// The statement is stepped directly for up to limit rows. The function returns false before
// stepping when the statement, the column count or the driver's delivery rules do not match, so
// the caller can use the driver instead.
bool ReportDataSet::readSqliteRows(QSqlQuery& query, Data& data, QString* failure, int limit, bool* done)
{
    sqlite3_stmt* stmt = SqliteRows::statement(query);
    const int n = int(data.columns.size());
    if (!stmt || sqlite3_column_count(stmt) != n)
        return false;
    const SqliteRows::Delivery how = SqliteRows::delivery(query.driver());
    if (!how.known)
        return false;
    QString buffer;
    int rc = SQLITE_ROW;
    for (int read = 0; read < limit && (rc = sqlite3_step(stmt)) == SQLITE_ROW; ++read) {
        for (int i = 0; i < n; ++i) {
            Column& col = data.columns[size_t(i)];
            if (!col.kept)
                continue;
            Cell c{};
            int type = sqlite3_column_type(stmt, i);
            // When the driver delivers floats as text, they are read as text here too, so values
            // match the driver path.
            if (type == SQLITE_FLOAT && how.floatAsText)
                type = SQLITE_TEXT;
            switch (type) {
            case SQLITE_NULL:
                c.kind = Null;
                c.type = quint16(how.nullType);
                break;
            case SQLITE_INTEGER:
                c.kind = LongLong;
                c.i = sqlite3_column_int64(stmt, i);
                break;
            case SQLITE_FLOAT:
                c.kind = Double;
                c.f = sqlite3_column_double(stmt, i);
                break;
            case SQLITE_TEXT: {
                // UTF-8 as stored; text that does not decode cleanly is
                // converted by SQLite, as the driver has it converted.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                const int bytes = sqlite3_column_bytes(stmt, i);
                buffer.resize(bytes);
                const qsizetype units = SqliteRows::fromUtf8(text, bytes, buffer.data());
                if (units < 0) {
                    const auto* wide = static_cast<const QChar*>(sqlite3_column_text16(stmt, i));
                    col.appendString(QStringView(wide, sqlite3_column_bytes16(stmt, i) / 2), c);
                } else {
                    col.appendString(QStringView(buffer.constData(), units), c);
                }
                break;
            }
            // Blobs are kept as QByteArray values in others.
            default:
                c.kind = Other;
                c.i = col.others.size();
                col.others << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                                  sqlite3_column_bytes(stmt, i)));
                break;
            }
            col.push(c);
        }
        ++data.rows;
    }
    *done = rc != SQLITE_ROW;
    if (!*done)
        return true;
    // An end other than SQLITE_DONE records SQLite's error message. The query is finished either
    // way once the statement has ended.
    if (rc != SQLITE_DONE)
        *failure = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
    query.finish();
    return true;
}

ReportDataSet::Reader::Reader(QSqlQuery& query) : Reader(query, {}, false) {}

ReportDataSet::Reader::Reader(QSqlQuery& query, const QSet<QString>& keep) : Reader(query, keep, true) {}

// Field names are lowercased before the lookup in keep, so keep must hold lowercase names. A
// column is numeric when its field metatype is an integer or floating type.
ReportDataSet::Reader::Reader(QSqlQuery& query, const QSet<QString>& keep, bool only)
    : m_query(query), m_data(std::make_shared<Data>())
{
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    m_data->columns.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        m_data->fields << rec.fieldName(i);
        m_data->columns[size_t(i)].kept = !only || keep.contains(rec.fieldName(i).toLower());
        const int type = rec.field(i).metaType().id();
        m_data->columns[size_t(i)].numeric = type == QMetaType::Double || type == QMetaType::Float
                                             || type == QMetaType::Int || type == QMetaType::LongLong
                                             || type == QMetaType::UInt || type == QMetaType::ULongLong;
    }
    m_data->growing = true;
    m_set.d = m_data;
    // A query that is not an active SELECT finishes at once with no rows. One that has already
    // moved is rewound, so reading starts at its first row.
    if (!query.isActive() || !query.isSelect())
        finish();
    else if (query.at() != QSql::BeforeFirstRow)
        query.seek(QSql::BeforeFirstRow);
}

void ReportDataSet::Reader::readDriverRow()
{
    // PostgreSQL: every row's texts and timestamps read from the driver's result.
    if (!m_texts.isEmpty() && readPostgresRow(m_query, *m_data, m_texts, m_buffer)) {
        ++m_data->rows;
        return;
    }
    const int n = int(m_data->columns.size());
    for (int i = 0; i < n; ++i)
        if (m_data->columns[size_t(i)].kept)
            m_data->columns[size_t(i)].append(m_query.value(i));
    ++m_data->rows;
}

// Up to left rows are read from the current result, and left is decreased by each row read. The
// return is true once the result is exhausted. The first row always goes through the driver, which
// also reports PostgreSQL's text columns; the mode then stays fixed for the rest of the result.
bool ReportDataSet::Reader::readResult(int& left)
{
    if (m_mode == First) {
        if (!m_query.next())
            return true;
        m_texts = PostgresRows::textColumns(m_query);
        readDriverRow();
        --left;
        // On SQLite the rows after the first are read straight from the
        // statement, without a value object per cell.
        m_mode = SqliteRows::statement(m_query) ? Sqlite : Driver;
    }
    if (m_mode == Sqlite) {
        bool done = false;
        const int before = m_data->rows;
        if (readSqliteRows(m_query, *m_data, &m_failure, left, &done)) {
            left -= m_data->rows - before;
            return done;
        }
        // If SQLite refuses direct reading, the driver continues from the statement's current row.
        m_mode = Driver;
    }
    for (; left > 0; --left) {
        if (!m_query.next())
            return true;
        readDriverRow();
    }
    return false;
}

// Each call reads at least one row and returns true once everything is done. With m_nextPiece set,
// the end of a piece's result ends the call, and the next call asks m_nextPiece to start the next
// piece. A false from m_nextPiece, or any failure, finishes the reader instead.
bool ReportDataSet::Reader::read(int rows)
{
    int left = qMax(1, rows);
    while (!m_done && left > 0) {
        if (m_pieceEnded) {
            m_pieceEnded = false;
            if (!m_nextPiece(&m_failure)) {
                finish();
                break;
            }
            m_mode = First;
        }
        if (!readResult(left))
            break;
        if (m_failure.isEmpty() && m_query.lastError().type() != QSqlError::NoError)
            m_failure = m_query.lastError().text();
        if (m_failure.isEmpty() && m_nextPiece) {
            // The next piece runs at the next read.
            m_pieceEnded = true;
            break;
        }
        finish();
    }
    return m_done;
}

// The rows read so far are handed out as a finished Data, and reading continues into an empty Data
// with the same columns. m_set therefore shows only the rows read after this call.
std::shared_ptr<ReportDataSet::Data> ReportDataSet::Reader::takeRows()
{
    std::shared_ptr<Data> rows = m_data;
    rows->finish();
    m_data = rows->emptyLike();
    m_set.d = m_data;
    return rows;
}

void ReportDataSet::Reader::finish()
{
    if (m_failure.isEmpty() && m_query.lastError().type() != QSqlError::NoError)
        m_failure = m_query.lastError().text();
    m_data->finish();
    m_data->growing = false;
    m_done = true;
}

// Rows are read in batches of 1024, and the running row count is reported after each batch that
// did not end the reading.
ReportDataSet ReportDataSet::fromQuery(QSqlQuery& query, QString* failure, const std::function<void(int rows)>& rowsRead)
{
    Reader reader(query);
    while (!reader.read(1024))
        if (rowsRead)
            rowsRead(reader.data().rowCount());
    if (failure)
        *failure = reader.failure();
    return reader.data();
}

const QStringList& ReportDataSet::fields() const
{
    static const QStringList none;
    return d ? d->fields : none;
}

// The first field equal to name, ignoring case, wins; -1 means no field matches.
int ReportDataSet::fieldIndex(const QString& name) const
{
    const QStringList& f = fields();
    for (int i = 0; i < f.size(); ++i)
        if (f[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An out-of-range row or column, or a column that is not kept, gives an invalid QVariant. Decimals
// come back as Money's text, date texts as their original text, and LocalTime as the timestamp
// PostgresRows makes from its form-1 text.
QVariant ReportDataSet::raw(int row, int column) const
{
    if (!d || row < 0 || row >= d->rows || column < 0 || column >= int(d->columns.size()))
        return {};
    const Column& col = d->columns[size_t(column)];
    if (!col.kept)
        return {};
    const Cell c = col.cell(row);
    switch (c.kind) {
    case Invalid:
        break;
    case Null:
        return QVariant(QMetaType(c.type));
    case Int:
        return QVariant(int(c.i));
    case LongLong:
        return QVariant(qlonglong(c.i));
    case Bool:
        return QVariant(c.i != 0);
    case Double:
        return QVariant(c.f);
    case Text:
        return QVariant(QString(col.texts.constData() + c.i, c.length));
    case Decimal:
        return QVariant(Money::fromUnits(c.i, c.type).toString());
    case Date:
        return QVariant(QDate::fromJulianDay(c.i));
    case DateTime:
        return QVariant(col.times[size_t(c.i)]);
    case Other:
        return col.others.at(c.i);
    case DateText:
        return QVariant(unpackDateText(c.i, c.type));
    case LocalTime:
        return QVariant(PostgresRows::timestamp(unpackDateText(c.i, 1)));
    }
    return {};
}

// inPlace lets a text point into the column's characters without a copy, but only once the data
// has stopped growing, because appending may reallocate texts. In numeric columns, a text that
// Money parses becomes a number.
ReportValue ReportDataSet::valueOf(int row, int column, bool inPlace) const
{
    if (!d || row < 0 || row >= d->rows || column < 0 || column >= int(d->columns.size()))
        return {};
    const Column& col = d->columns[size_t(column)];
    if (!col.kept)
        return {};
    const Cell c = col.cell(row);
    switch (c.kind) {
    case Invalid:
    case Null:
        return {};
    case Decimal:
        return ReportValue::number(Money::fromUnits(c.i, c.type));
    case Text:
    case DateText: {
        const QString s = c.kind == DateText ? unpackDateText(c.i, c.type)
                          : !c.length        ? QString(QLatin1String(""))
                          : inPlace && !d->growing ? QString::fromRawData(col.texts.constData() + c.i, c.length)
                                             : QString(col.texts.constData() + c.i, c.length);
        if (col.numeric) {
            bool ok = false;
            const Money m = Money::fromString(s, &ok);
            if (ok)
                return ReportValue::number(m);
        }
        return ReportValue::text(s);
    }
    case Int:
    case LongLong:
        return ReportValue::number(Money(c.i));
    case Double:
        return ReportValue::number(Money::fromDouble(c.f));
    case LocalTime: {
        int msecs = 0;
        const QDate day = pgTimestampDay(c.i, &msecs);
        return ReportValue::localDate(day, msecs);
    }
    default:
        return ReportValue::fromVariant(raw(row, column), col.numeric);
    }
}

// ---------------------------------------------------------------------------
// Compact pages

namespace {

// A value in millimetres is rounded to whole micrometres; for example, 12.3456 mm gives 12346.
qint32 microns(double mm) { return qint32(qRound(mm * 1000)); }

// The key covers every look field except rect, text and number, so items that differ only in those
// share one look. Images are compared by cache key, so equal images with different keys count as
// different looks.
QByteArray lookKey(const PreparedItem& it)
{
    QByteArray key;
    QDataStream s(&key, QIODevice::WriteOnly);
    s << quint8(it.kind) << it.font.family << it.font.size << it.font.bold << it.font.italic << it.font.underline
      << it.font.color.rgba() << it.font.color.isValid() << int(it.align) << it.wrap << it.padding << it.frame
      << it.lineWidth << it.lineColor.rgba() << it.lineColor.isValid() << it.fill.rgba() << it.fill.isValid()
      << it.image.cacheKey() << it.keepAspect;
    return key;
}

} // namespace

// The stored look is stripped of rect, text and number, which page() fills back in from the place,
// the text id and the page's numbers.
int PreparedReport::addLook(const PreparedItem& look)
{
    const QByteArray key = lookKey(look);
    const auto found = m_lookIds.constFind(key);
    if (found != m_lookIds.constEnd())
        return found.value();
    PreparedItem bare = look;
    bare.rect = QRectF();
    bare.text.clear();
    bare.hasNumber = false;
    bare.number = 0;
    m_looks << bare;
    m_lookIds.insert(key, int(m_looks.size() - 1));
    return int(m_looks.size() - 1);
}

void PreparedReport::startPage(const QSizeF& size)
{
    finishPage();
    Page p;
    p.size = size;
    m_pages << p;
}

namespace {
// A text's entry: whether its characters are kept a byte each (Latin-1)
// rather than two (UTF-16), its chunk, its place in the chunk (in bytes) and
// its length (in characters).
constexpr int kEntryLengthBits = 24, kEntryAtBits = 20;
// An entry keeps the one-byte flag in bit 63, the chunk index from bit 44, the byte place in the
// chunk in bits 24–43 and the length in bits 0–23. A chunk holds 1 MiB, and a text has at most
// 16777215 characters.
constexpr quint64 kOneByte = quint64(1) << 63;
constexpr qsizetype kChunkBytes = qsizetype(1) << kEntryAtBits;
constexpr qsizetype kLongestText = (qsizetype(1) << kEntryLengthBits) - 1;
constexpr size_t kRecent = 1024;

// The flag bit is masked off before shifting, so it never adds to the chunk index.
qsizetype chunkOf(quint64 e) { return qsizetype((e & ~kOneByte) >> (kEntryLengthBits + kEntryAtBits)); }
qsizetype placeOf(quint64 e) { return qsizetype((e >> kEntryLengthBits) & quint64(kChunkBytes - 1)); }
qsizetype lengthOf(quint64 e) { return qsizetype(e & quint64(kLongestText)); }

bool oneByteEach(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}
} // namespace

// A slot cache sits in front of the hash map: each slot remembers the last id hashed there, and a
// hit skips the map lookup. Each distinct place gets the id of its index in m_places. An empty
// slot holds quint32(-1), which never passes the size check.
quint32 PreparedReport::placeId(const Place& p)
{
    if (m_recentPlaces.empty())
        m_recentPlaces = QList<quint32>(kRecent, quint32(-1));
    // A quick mix of the place's numbers picks its slot among the recent ones.
    const quint64 mix = (quint64(quint32(p.x)) << 32 | quint32(p.y)) * 0x9E3779B97F4A7C15ull
                        ^ (quint64(quint32(p.w)) << 32 | quint32(p.h)) * 0xC2B2AE3D27D4EB4Full
                        ^ quint64(p.look) * 0x165667B19E3779F9ull;
    // The top ten bits of the mix pick one of the 1024 slots.
    quint32& recent = m_recentPlaces[qsizetype((mix >> 54) & (kRecent - 1))];
    if (recent < quint32(m_places.size()) && m_places.at(recent) == p)
        return recent;
    auto it = m_placeIds.constFind(p);
    if (it == m_placeIds.constEnd()) {
        it = m_placeIds.insert(p, quint32(m_places.size()));
        m_places.append(p);
    }
    recent = it.value();
    return recent;
}

// An id outside m_texts, such as an empty slot's -1, matches nothing. One-byte entries are
// compared character by character as Latin-1; the others are compared by memcmp of their UTF-16.
bool PreparedReport::textIs(quint32 id, QStringView text) const
{
    if (id >= quint32(m_texts.size()))
        return false;
    const quint64 e = m_texts.at(id);
    if (lengthOf(e) != text.size())
        return false;
    const char* at = m_chunks.at(chunkOf(e)).constData() + placeOf(e);
    if (!(e & kOneByte))
        return std::memcmp(at, text.utf16(), size_t(text.size()) * sizeof(char16_t)) == 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (uchar(at[i]) != text[i].unicode())
            return false;
    return true;
}

// Texts have no map behind the slots: a miss appends the text again, so a text repeated far apart
// is stored more than once.
quint32 PreparedReport::textId(QStringView text)
{
    // A text longer than an entry holds is cut (no item shows so much).
    text = text.left(kLongestText);
    if (m_recentTexts.empty())
        m_recentTexts = QList<quint32>(kRecent, quint32(-1));
    // A quick hash of the characters (the texts are short) picks the slot.
    quint32 hash = 2166136261u;
    for (const QChar c : text)
        hash = (hash ^ c.unicode()) * 16777619u;
    // The hash is folded with its upper bits and masked to the 1024 slots.
    quint32& recent = m_recentTexts[qsizetype((hash ^ (hash >> 15)) & (kRecent - 1))];
    if (textIs(recent, text))
        return recent;
    // Most texts of a report (numbers, dates, codes) take a byte a character.
    const bool oneByte = oneByteEach(text);
    const qsizetype bytes = text.size() * (oneByte ? 1 : qsizetype(sizeof(char16_t)));
    // A text that does not fit in the chunk starts another (a long text
    // one of its own).
    if (m_chunks.empty() || m_chunks.last().size() + bytes > kChunkBytes) {
        if (!m_chunks.empty())
            m_chunks.last().squeeze();
        m_chunks.append(QByteArray());
    }
    QByteArray& chunk = m_chunks.last();
    const quint64 e = (oneByte ? kOneByte : 0)
                      | (quint64(m_chunks.size() - 1) << (kEntryLengthBits + kEntryAtBits))
                      | (quint64(chunk.size()) << kEntryLengthBits) | quint64(text.size());
    if (oneByte) {
        const qsizetype from = chunk.size();
        chunk.resize(from + bytes);
        char* out = chunk.data() + from;
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = char(text[i].unicode());
    } else {
        chunk.append(reinterpret_cast<const char*>(text.utf16()), bytes);
    }
    recent = quint32(m_texts.size());
    m_texts.append(e);
    return recent;
}

QString PreparedReport::textOf(quint32 id) const
{
    const quint64 e = m_texts.at(id);
    const char* at = m_chunks.at(chunkOf(e)).constData() + placeOf(e);
    if (e & kOneByte)
        return QString::fromLatin1(at, lengthOf(e));
    QString out(lengthOf(e), Qt::Uninitialized);
    std::memcpy(out.data(), at, size_t(out.size()) * sizeof(char16_t));
    return out;
}

int PreparedReport::addItem(int look, const QRectF& rect, const QString& text, bool hasNumber, double number)
{
    // Items always go to the last page, so startPage must come first. A number is appended to the
    // page's list in item order and flagged by the kHasNumber bit of the item's place.
    Page& p = m_pages.last();
    Item it{placeId({microns(rect.x()), microns(rect.y()), microns(rect.width()), microns(rect.height()),
                     quint32(look)}),
            textId(text)};
    if (hasNumber) {
        it.place |= kHasNumber;
        p.numbers << number;
    }
    p.items << it;
    return int(p.items.size() - 1);
}

void PreparedReport::setItemText(int page, int item, const QString& text, bool hasNumber, double number)
{
    Page& p = m_pages[page];
    Item& it = p.items[item];
    it.text = textId(text);
    // The item's number is the one after those of the items before it.
    qsizetype at = 0;
    for (int i = 0; i < item; ++i)
        at += (p.items[i].place & kHasNumber) ? 1 : 0;
    // The number is replaced, inserted or removed at its position, so the numbers stay in the
    // order of the flagged items.
    const bool had = it.place & kHasNumber;
    if (hasNumber && had) {
        p.numbers[at] = number;
    } else if (hasNumber) {
        p.numbers.insert(at, number);
        it.place |= kHasNumber;
    } else if (had) {
        p.numbers.remove(at);
        it.place &= ~kHasNumber;
    }
}

void PreparedReport::finishPage()
{
    if (m_pages.isEmpty())
        return;
    Page& p = m_pages.last();
    p.items.squeeze();
    p.numbers.squeeze();
}

void PreparedReport::addPage(const PreparedPage& page)
{
    startPage(page.size);
    for (const PreparedItem& it : page.items)
        addItem(addLook(it), it.rect, it.text, it.hasNumber, it.number);
    finishPage();
}

// Each item is rebuilt from a copy of its look, a rect converted back from micrometres to
// millimetres and its text. Numbers are taken in order from the page's list for the flagged items.
PreparedPage PreparedReport::page(int index) const
{
    const Page& p = m_pages.at(index);
    PreparedPage out;
    out.size = p.size;
    out.items.reserve(p.items.size());
    qsizetype number = 0;
    for (const Item& c : p.items) {
        const Place& at = m_places.at(c.place & ~kHasNumber);
        PreparedItem it = m_looks.at(at.look);
        it.rect = QRectF(at.x / 1000.0, at.y / 1000.0, at.w / 1000.0, at.h / 1000.0);
        it.text = textOf(c.text);
        if (c.place & kHasNumber) {
            it.hasNumber = true;
            it.number = p.numbers.at(number++);
        }
        out.items << it;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Prepared-report file

namespace {

// It is written raw before the stream, and load compares the file's first bytes with it.
const QByteArray kMagic("KELVORA-RMP\n");
constexpr quint16 kFileVersion = 1;
constexpr quint32 kEndMark = 0x454E4421;  // "END!"

// Any malformed read throws Corrupt, which load turns into a single damaged-file ReportError.
struct Corrupt {};

class Out {
public:
    // A fixed stream version keeps the encoding of numbers the same for save and load. Strings are
    // written as UTF-8 after a 32-bit byte count, and colours as a validity byte followed by RGBA.
    explicit Out(QIODevice* d) : s(d) { s.setVersion(QDataStream::Qt_6_4); }
    void str(const QString& v) { bytes(v.toUtf8()); }
    void bytes(const QByteArray& v)
    {
        s << quint32(v.size());
        s.writeRawData(v.constData(), int(v.size()));
    }
    void color(const QColor& c) { s << quint8(c.isValid()) << quint32(c.isValid() ? c.rgba() : 0); }
    QDataStream s;
};

class In {
public:
    explicit In(QIODevice* d) : dev(d), s(d) { s.setVersion(QDataStream::Qt_6_4); }
    // The status is checked after every read, so reading past the end throws instead of yielding
    // zeros.
    template <typename T> T get()
    {
        T v{};
        s >> v;
        check();
        return v;
    }
    QByteArray bytes()
    {
        const quint32 n = get<quint32>();
        // The length is checked against the bytes left before allocating, so a damaged length
        // throws rather than asking for a huge buffer.
        if (qint64(n) > dev->bytesAvailable())
            throw Corrupt{};
        QByteArray b(qsizetype(n), Qt::Uninitialized);
        if (n && s.readRawData(b.data(), int(n)) != int(n))
            throw Corrupt{};
        return b;
    }
    QString str() { return QString::fromUtf8(bytes()); }
    QColor color()
    {
        const bool valid = get<quint8>();
        const quint32 rgba = get<quint32>();
        return valid ? QColor::fromRgba(rgba) : QColor();
    }
    double real()
    {
        // Only finite values within ±1e6 are accepted; this applies to sizes, rects, font size,
        // padding and line width, while item numbers are read with get.
        const double d = get<double>();
        if (!qIsFinite(d) || d < -1e6 || d > 1e6)
            throw Corrupt{};
        return d;
    }
    void check()
    {
        if (s.status() != QDataStream::Ok)
            throw Corrupt{};
    }
    QIODevice* dev;
    QDataStream s;
};

} // namespace

// QSaveFile replaces path only on commit, so a failed save leaves any earlier file as it was. The
// field order here must match load exactly.
void PreparedReport::save(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("无法保存报表文件“%1”：%2").arg(path, f.errorString()));
    f.write(kMagic);
    Out o(&f);
    o.s << kFileVersion;
    o.str(title);
    o.s << quint32(pageCount());
    for (int n = 0; n < pageCount(); ++n) {
        const PreparedPage p = page(n);
        o.s << p.size.width() << p.size.height() << quint32(p.items.size());
        for (const PreparedItem& it : p.items) {
            o.s << quint8(it.kind) << it.rect.x() << it.rect.y() << it.rect.width() << it.rect.height();
            o.str(it.text);
            o.str(it.font.family);
            o.s << it.font.size
                << quint8((it.font.bold ? 1 : 0) | (it.font.italic ? 2 : 0) | (it.font.underline ? 4 : 0));
            o.color(it.font.color);
            o.s << quint32(it.align) << quint8(it.wrap) << it.padding << it.frame << it.lineWidth;
            o.color(it.lineColor);
            o.color(it.fill);
            // An item without an image writes an empty byte array, which load reads back as no
            // image.
            QByteArray png;
            if (!it.image.isNull()) {
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                it.image.save(&buf, "PNG");
            }
            o.bytes(png);
            o.s << quint8(it.keepAspect) << quint8(it.hasNumber) << it.number;
        }
    }
    o.s << kEndMark;
    if (o.s.status() != QDataStream::Ok || !f.commit())
        throw ReportError(QStringLiteral("无法保存报表文件“%1”：%2").arg(path, f.errorString()));
}

// The file is read in save's order, and each page is added through addPage, so looks, places and
// texts are deduplicated again as they load.
PreparedReport PreparedReport::load(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        throw ReportError(QStringLiteral("找不到报表文件“%1”。").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法读取报表文件“%1”：%2").arg(path, f.errorString()));
    if (f.read(kMagic.size()) != kMagic)
        throw ReportError(QStringLiteral("文件“%1”不是本系统保存的报表文件，无法打开。").arg(path));
    PreparedReport r;
    try {
        In in(&f);
        const quint16 version = in.get<quint16>();
        // A newer version gets its own message rather than the damaged-file one, because this
        // ReportError passes through the Corrupt handler.
        if (version > kFileVersion)
            throw ReportError(QStringLiteral("报表文件“%1”的格式版本（%2）比本程序新，无法打开。")
                                  .arg(path)
                                  .arg(version));
        if (version < 1)
            throw Corrupt{};
        r.title = in.str();
        const quint32 pageCount = in.get<quint32>();
        if (pageCount > 1000000)
            throw Corrupt{};
        for (quint32 p = 0; p < pageCount; ++p) {
            PreparedPage page;
            const double w = in.real(), h = in.real();
            if (w <= 0 || h <= 0)
                throw Corrupt{};
            page.size = QSizeF(w, h);
            const quint32 itemCount = in.get<quint32>();
            // Each item takes at least one byte, so a count larger than the remaining bytes cannot
            // be right.
            if (itemCount > quint64(f.bytesAvailable()))
                throw Corrupt{};
            for (quint32 i = 0; i < itemCount; ++i) {
                PreparedItem it;
                const quint8 kind = in.get<quint8>();
                if (kind > PreparedItem::Image)
                    throw Corrupt{};
                it.kind = PreparedItem::Kind(kind);
                const double x = in.real(), y = in.real(), iw = in.real(), ih = in.real();
                it.rect = QRectF(x, y, iw, ih);
                it.text = in.str();
                it.font.family = in.str();
                it.font.size = in.real();
                const quint8 flags = in.get<quint8>();
                it.font.bold = flags & 1;
                it.font.italic = flags & 2;
                it.font.underline = flags & 4;
                it.font.color = in.color();
                it.align = Qt::Alignment(int(in.get<quint32>()));
                it.wrap = in.get<quint8>();
                it.padding = in.real();
                it.frame = in.get<quint8>();
                it.lineWidth = in.real();
                it.lineColor = in.color();
                it.fill = in.color();
                const QByteArray png = in.bytes();
                if (!png.isEmpty() && !it.image.loadFromData(png, "PNG"))
                    throw Corrupt{};
                it.keepAspect = in.get<quint8>();
                it.hasNumber = in.get<quint8>();
                it.number = in.get<double>();
                page.items << it;
            }
            r.addPage(page);
        }
        // The file must end right after the end mark; any trailing bytes count as damage.
        if (in.get<quint32>() != kEndMark || !f.atEnd())
            throw Corrupt{};
    } catch (const Corrupt&) {
        throw ReportError(QStringLiteral("报表文件“%1”已损坏，无法打开。").arg(path));
    }
    return r;
}
