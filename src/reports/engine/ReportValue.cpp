/*
 * Builds report expression values, converts them, and writes numbers and dates as text. Values
 * come from the database through fromVariant() or from a local day and time through localDate().
 * They are read back as numbers, dates, display text or truth values. On a day with no offset
 * change, a local date is kept as its Julian day and milliseconds, so dateValue() builds the
 * QDateTime only when asked and ReportFormat::date(day, msecs, pattern) can format it without one.
 * Parsed number patterns and formatted dates sit in per-thread caches; the hash-based ones are
 * emptied outright once they reach their limit.
 */
#include "ReportValue.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Midnight of a day in local time. Placing a time in the local zone asks
// the C library for the zone on every call; a report's rows share few days.
QDateTime localMidnight(const QDate& d)
{
    // Per thread, so no locking is needed; keyed by the Julian day number.
    thread_local QHash<qint64, QDateTime> days;
    const auto it = days.constFind(d.toJulianDay());
    if (it != days.constEnd())
        return it.value();
    const QDateTime dt(d, QTime(0, 0));
    // At 100000 entries the whole table is dropped rather than single entries evicted, which
    // bounds the memory of one thread.
    if (days.size() >= 100000)
        days.clear();
    days.insert(d.toJulianDay(), dt);
    return dt;
}

// Whether a day's local times are its wall-clock times: the day starts at
// midnight, lasts 24 hours and keeps one offset from UTC (no change to or
// from summer time within it), so QDateTime(day, t) has date() == day and
// time() == t for every t.
bool plainLocalDay(const QDate& d)
{
    // Cached per thread by Julian day, like localMidnight().
    thread_local QHash<qint64, bool> days;
    const auto it = days.constFind(d.toJulianDay());
    if (it != days.constEnd())
        return it.value();
    const QDate next = d.addDays(1);
    const QDateTime a = localMidnight(d), b = localMidnight(next);
    // A day is plain only if both midnights are valid, fall exactly at 00:00 of the right dates,
    // share one UTC offset and lie 86400 seconds apart; a day on which clocks jump forward an hour
    // gives secsTo 82800 and is not plain.
    const bool plain = a.isValid() && b.isValid() && a.date() == d && a.time() == QTime(0, 0) && b.date() == next
                       && b.time() == QTime(0, 0) && a.offsetFromUtc() == b.offsetFromUtc() && a.secsTo(b) == 86400;
    if (days.size() >= 100000)
        days.clear();
    days.insert(d.toJulianDay(), plain);
    return plain;
}

// Always goes through Qt's local-time conversion; used for days that are not plain and whenever a
// kept day and time must become a date-time.
QDateTime localDateTime(const QDate& day, int msecs)
{
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(msecs));
}

// The day of an ISO text as QDate::fromString(text, Qt::ISODate) reads it;
// "2024-03-01", "2024-03-01T08:00:00" and "2024-03-01 08:00" are read here
// without the general parser (a long report reads one per row).
QDate isoDate(QStringView t)
{
    // Reads n decimal digits from index at into *value and returns false at the first non-digit,
    // leaving *value untouched; the caller checks the length first, so every index is inside t.
    auto digits = [&](qsizetype at, qsizetype n, int* value) {
        int v = 0;
        for (qsizetype i = at; i < at + n; ++i) {
            if (t[i] < u'0' || t[i] > u'9')
                return false;
            v = v * 10 + (t[i].unicode() - u'0');
        }
        *value = v;
        return true;
    };
    int y = 0, m = 0, d = 0;
    // The fast path needs dashes at 4 and 7 and either exactly 10 characters or 'T' or space at
    // 10; "2024-03-01 08:00" gives y=2024, m=3, d=1 and the time is ignored. Year 0 gives an
    // invalid date, as does an impossible month or day.
    if (t.size() >= 10 && t[4] == u'-' && t[7] == u'-'
        && (t.size() == 10 || t[10] == u'T' || t[10] == u' ') && digits(0, 4, &y) && digits(5, 2, &m)
        && digits(8, 2, &d))
        return y > 0 ? QDate(y, m, d) : QDate();
    // Every other shape, such as text without dashes at those places, goes to Qt's parser.
    return QDate::fromString(t, Qt::ISODate);
}

} // namespace

QString ReportNumberText(const Money& value)
{
    QString s = value.toString();
    // Zeros are stripped only when a point is present, so "100" stays "100" while "12.500" becomes
    // "12.5" and "3.000" becomes "3".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // Stripping "-0.00" leaves "-0", which is shown as "0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// ---------------------------------------------------------------------------

ReportValue ReportValue::date(const QDateTime& dt, bool dateOnly)
{
    ReportValue v;
    v.m_kind = Date;
    v.m_date = dt;
    v.m_dateOnly = dateOnly;
    return v;
}

ReportValue ReportValue::localDate(const QDate& day, int msecs)
{
    // Invalid days and times outside 0 to 86399999 ms give a Null value.
    if (!day.isValid() || msecs < 0 || msecs >= 86400000)
        return {};
    // On a day with an offset change, the local QDateTime is built at once and kept in m_date;
    // dateOnly then follows the time that Qt produced.
    if (!plainLocalDay(day)) {
        const QDateTime dt = localDateTime(day, msecs);
        return date(dt, dt.time() == QTime(0, 0));
    }
    // Otherwise the pair is kept; m_msecs >= 0 is what marks this form in dateValue(), display(),
    // localDayAndTime() and truthy().
    ReportValue v;
    v.m_kind = Date;
    v.m_day = day;
    v.m_msecs = msecs;
    v.m_dateOnly = msecs == 0;
    return v;
}

QDateTime ReportValue::dateValue() const
{
    // A kept pair is turned into a local QDateTime on each call; a non-Date has neither form and
    // gives an invalid QDateTime.
    return m_msecs >= 0 ? localDateTime(m_day, m_msecs) : m_date.value_or(QDateTime());
}

bool ReportValue::localDayAndTime(QDate* day, int* msecs) const
{
    if (m_kind == Text) {
        // As toDate() reads the text: its day at midnight.
        const QDate d = isoDate(QStringView(m_text).trimmed());
        if (!d.isValid())
            return false;
        *day = d;
        *msecs = 0;
        return true;
    }
    // A Date made by date() has m_msecs < 0 and gives false here, although toDate() accepts it.
    if (m_kind != Date || m_msecs < 0)
        return false;
    *day = m_day;
    *msecs = m_msecs;
    return true;
}

ReportValue ReportValue::fromVariant(const QVariant& v, bool numericColumn)
{
    // Invalid and SQL-null variants both become Null.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // Booleans become the numbers 1 and 0, not Bool values.
        return number(Money(v.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return number(Money::fromVariant(v));
    case QMetaType::QDate:
        // A QDate becomes its local midnight, marked date-only.
        return date(localMidnight(v.toDate()), true);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time counts as date-only exactly when its time is 00:00, so a timestamp at
        // midnight also shows without a time.
        return date(dt, dt.time() == QTime(0, 0));
    }
    case QMetaType::QTime:
        // Times of day stay text in hh:mm:ss form, without milliseconds.
        return text(v.toTime().toString(QStringLiteral("hh:mm:ss")));
    case QMetaType::QByteArray:
        return text(QString::fromUtf8(v.toByteArray()));
    case QMetaType::QString: {
        const QString s = v.toString();
        bool ok = false;
        const Money d = Money::fromString(s, &ok);
        // Numeric text becomes a number only for numeric columns; elsewhere "00123" stays text
        // with its leading zeros.
        if (numericColumn && ok)
            return number(d);
        return text(s);
    }
    default:
        // Any other type is kept as the text that QVariant gives for it.
        return text(v.toString());
    }
}

QString ReportValue::display() const
{
    switch (m_kind) {
    case Null:
        return QString();
    case Text:
        return m_text;
    case Number:
        return ReportNumberText(m_number);
    case Bool:
        return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Date: {
        const QString pattern = m_dateOnly ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss");
        // The pattern follows m_dateOnly; kept pairs use the day-and-time formatter, which on
        // plain days needs no QDateTime.
        return m_msecs >= 0 ? ReportFormat::date(m_day, m_msecs, pattern) : dateValue().toString(pattern);
    }
    }
    return QString();
}

Money ReportValue::toNumber(bool* ok) const
{
    // ok starts true, so numbers, booleans and parsed text report success; only the fall-through
    // below can clear it.
    if (ok)
        *ok = true;
    switch (m_kind) {
    case Number:
        return m_number;
    case Bool:
        return Money(m_bool ? 1 : 0);
    case Text: {
        bool parsed = false;
        const Money d = Money::fromString(m_text, &parsed);
        if (parsed)
            return d;
        break;
    }
    default:
        break;
    }
    if (ok)
        *ok = m_kind == Null;
    return {};
}

bool ReportValue::toDate(QDateTime* out, bool* dateOnly) const
{
    if (m_kind == Date) {
        *out = dateValue();
        if (dateOnly)
            *dateOnly = m_dateOnly;
        return true;
    }
    if (m_kind != Text)
        return false;
    QString t = m_text.trimmed();
    // Text that starts with a day is taken as that day's local midnight, date-only, even when a
    // time follows: "2024-03-01T08:00:00" gives midnight of that day.
    const QDate d = isoDate(t);
    if (d.isValid()) {
        *out = localMidnight(d);
        if (dateOnly)
            *dateOnly = true;
        return true;
    }
    // A space at position 10 becomes 'T' so that Qt's ISO parser accepts the text.
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    // Tried with milliseconds first, then plain ISO; a result from here is never date-only.
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        return false;
    *out = dt;
    if (dateOnly)
        *dateOnly = false;
    return true;
}

bool ReportValue::truthy() const
{
    switch (m_kind) {
    case Null:
        return false;
    case Bool:
        return m_bool;
    case Number:
        return !m_number.isZero();
    case Text:
        // Any non-empty text is true, "0" and "false" included.
        return !m_text.isEmpty();
    case Date:
        // A kept pair is true; a value from date() is true when its QDateTime is valid.
        return m_msecs >= 0 || (m_date && m_date->isValid());
    }
    return false;
}

// ---------------------------------------------------------------------------

namespace {

// A number pattern taken apart; a report uses few, each over many rows.
struct NumberPattern {
    // The text this entry was parsed from, compared on lookup.
    QString source;
    // Whether the pattern holds any '0' or '#'; without one, ReportFormat::number() writes the
    // bare value.
    bool digits = false;
    // Text before and after the numeric run, copied as it is.
    QString prefix, suffix;
    bool thousands = false;
    // minInt counts '0' before the point; minFrac counts '0' after it and maxFrac counts '0' and
    // '#' after it. "#,##0.0#" gives minInt 1, minFrac 1 and maxFrac 2.
    int minInt = 0, minFrac = 0, maxFrac = 0;
};

const NumberPattern& numberPattern(const QString& pattern)
{
    // Four slots per thread, used as a ring; the returned reference holds only until four other
    // patterns are parsed on the same thread.
    thread_local NumberPattern cached[4];
    thread_local int next = 0;
    for (const NumberPattern& p : cached)
        if (p.source == pattern && (p.digits || !p.source.isNull()))
            return p;
    NumberPattern& p = cached[next];
    // next advances before parsing, so the slot after this one is overwritten next.
    next = (next + 1) % 4;
    p = NumberPattern();
    p.source = pattern;
    auto isNumChar = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    int first = -1, last = -1;
    // first and last bracket the '0' and '#' placeholders; the loops below widen the range over
    // adjacent ',' and '.'.
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // With no placeholder, digits stays false and prefix and suffix stay empty.
    if (first < 0)
        return p;
    p.digits = true;
    // For "¥#,##0.00元" the run is "#,##0.00", with prefix "¥" and suffix "元".
    while (first > 0 && isNumChar(pattern[first - 1]))
        --first;
    while (last + 1 < pattern.size() && isNumChar(pattern[last + 1]))
        ++last;
    p.prefix = pattern.left(first);
    p.suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    p.thousands = intPart.contains(QLatin1Char(','));
    p.minInt = int(intPart.count(QLatin1Char('0')));
    p.minFrac = int(fracPart.count(QLatin1Char('0')));
    p.maxFrac = p.minFrac + int(fracPart.count(QLatin1Char('#')));
    return p;
}

} // namespace

QString ReportFormat::number(const Money& value, const QString& pattern)
{
    const NumberPattern& p = numberPattern(pattern);
    // Without placeholders the value's own text is returned.
    if (!p.digits)
        return value.toString();
    const QString& prefix = p.prefix;
    const QString& suffix = p.suffix;
    const bool thousands = p.thousands;
    const int minInt = p.minInt, minFrac = p.minFrac, maxFrac = p.maxFrac;

    // Rounding first means every shown digit comes from r; the magnitude is written and the sign
    // is added apart.
    const Money r = value.rounded(maxFrac);
    QString s = (r.sign() < 0 ? -r : r).toString();
    if (maxFrac <= Money::kMaxScale) {
        // The digits have exactly maxFrac decimals: written in one pass.
        const qsizetype point = maxFrac > 0 ? s.size() - maxFrac - 1 : s.size();
        const QStringView ipDigits = QStringView(s).left(point);
        qsizetype fracLen = maxFrac;
        // Trailing zeros are dropped down to minFrac; 12.5 with "0.0#" gives "12.50", fracLen
        // falls from 2 to 1, and the result is "12.5".
        while (fracLen > minFrac && s[point + fracLen] == QLatin1Char('0'))
            --fracLen;
        // A lone "0" before the point is dropped when the pattern has no '0' there, so 0.5 with
        // "#.##" gives ".5".
        const qsizetype ipLen = (minInt == 0 && ipDigits == QLatin1String("0")) ? 0 : ipDigits.size();
        const qsizetype zeros = qMax<qsizetype>(0, minInt - ipLen);
        const qsizetype digits = ipLen + zeros;
        const bool minus = r.sign() < 0;
        // The exact length is summed first so the text can be written into an uninitialised
        // buffer; each full group of three after the first digit adds one comma, so 7 digits give
        // (7-1)/3 = 2 commas.
        const qsizetype size = qsizetype(minus) + prefix.size() + digits
                               + (thousands && digits > 0 ? (digits - 1) / 3 : 0) + (fracLen > 0 ? 1 + fracLen : 0)
                               + suffix.size();
        QString out(size, Qt::Uninitialized);
        QChar* o = out.data();
        if (minus)
            *o++ = QLatin1Char('-');
        o = std::copy(prefix.cbegin(), prefix.cend(), o);
        for (qsizetype k = 0; k < digits; ++k) {
            // A comma goes before digit k when a multiple of three digits remains; for 1234567
            // that is before k=1 and k=4, giving 1,234,567.
            if (thousands && k > 0 && (digits - k) % 3 == 0)
                *o++ = QLatin1Char(',');
            *o++ = k < zeros ? QChar(u'0') : ipDigits[k - zeros];
        }
        if (fracLen > 0) {
            *o++ = QLatin1Char('.');
            const QStringView frac = QStringView(s).mid(point + 1, fracLen);
            o = std::copy(frac.begin(), frac.end(), o);
        }
        o = std::copy(suffix.cbegin(), suffix.cend(), o);
        // Any change to the writing steps above must change the size sum with it.
        Q_ASSERT(o == out.constData() + out.size());
        return out;
    }
    // The same rules, done in general string steps, for maxFrac beyond Money::kMaxScale.
    QString ip = s, fp;
    if (maxFrac > 0) {
        ip = s.left(s.size() - maxFrac - 1);
        fp = s.right(maxFrac);
        while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
            fp.chop(1);
    }
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands) {
        // Commas go in from the right every three digits: "1234567" gets one at 4, then one at 1.
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    // The minus goes before the prefix, so -5 with "¥0" gives "-¥5".
    return (r.sign() < 0 ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

namespace {

// Formatted dates by day, time of day, zone kind and pattern: a report's rows
// share few days, each is formatted once.
template <typename Format>
QString cachedDate(const QDate& day, int msecs, Qt::TimeSpec spec, const QString& pattern, const Format& format)
{
    struct Key {
        qint64 day;
        int msecs;
        int spec;
        QString pattern;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return qHashMulti(0, k.day, k.msecs, k.spec, k.pattern); }
    };
    thread_local std::unordered_map<Key, QString, KeyHash> texts;
    // The spec is part of the key because the same day and time format differently in UTC and in
    // local time.
    Key key{day.toJulianDay(), msecs, int(spec), pattern};
    const auto it = texts.find(key);
    if (it != texts.end())
        return it->second;
    // format is called only on a miss.
    const QString text = format();
    if (texts.size() >= 20000)
        texts.clear();
    texts.emplace(std::move(key), text);
    return text;
}

} // namespace

QString ReportFormat::date(const QDateTime& value, const QString& pattern)
{
    // Only local and UTC values are cached; other specs are not told apart by day, time and spec
    // alone.
    if (value.timeSpec() != Qt::LocalTime && value.timeSpec() != Qt::UTC)
        return value.toString(pattern);
    return cachedDate(value.date(), value.time().msecsSinceStartOfDay(), value.timeSpec(), pattern,
                      [&] { return value.toString(pattern); });
}

namespace {

QString formatDate(const QDate& day, int msecs, const QString& pattern);

// A date pattern of numbers only ("yyyy-MM-dd hh:mm", "yyyy年M月d日") written
// from the day and time as QDateTime::toString writes them: yy, yyyy, M, MM,
// d, dd, h, hh, H, HH, m, mm, s, ss; every character but an ASCII letter or
// a quote is copied. False for any other pattern (names of days and months,
// fractions of seconds, AM/PM, zones, quoted text).
bool formatNumericDate(const QDate& day, int msecs, QStringView pattern, QString* out)
{
    const int year = day.year();
    // put writes at most four digits, so years outside 1 to 9999 are left to Qt.
    if (year < 1 || year > 9999)
        return false;
    // Milliseconds are cut to whole seconds; patterns with fractions are refused below.
    const int secs = msecs / 1000;
    out->clear();
    out->reserve(pattern.size() + 4);
    // Writes value in decimal, left-padded with zeros to width: put(7, 2) gives "07" and put(12,
    // 1) gives "12".
    auto put = [&](int value, int width) {
        char16_t digits[4];
        int n = 0;
        do {
            digits[n++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int k = n; k < width; ++k)
            out->append(QLatin1Char('0'));
        while (n > 0)
            out->append(QChar(digits[--n]));
    };
    // The pattern is walked in runs of one repeated character; "yyyy-MM-dd" is yyyy, -, MM, -, dd.
    for (qsizetype i = 0; i < pattern.size();) {
        const char16_t c = pattern[i].unicode();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && c != u'\'') {
            out->append(pattern.mid(i, run));
            i += run;
            continue;
        }
        // Runs longer than two are refused, except yyyy, since Qt reads them as names (MMM, dddd).
        if (run > 2 && !(c == u'y' && run == 4))
            return false;
        switch (c) {
        case u'y':
            if (run == 1)
                return false;
            // yy writes the last two digits of the year, so 2024 gives "24"; a lone y is refused.
            put(run == 4 ? year : year % 100, run);
            break;
        case u'M':
            put(day.month(), int(run));
            break;
        case u'd':
            put(day.day(), int(run));
            break;
        case u'h':
        case u'H':
            // h and H both give the hour from 0 to 23; a pattern with AM/PM reaches the default
            // case and is refused.
            put(secs / 3600, int(run));
            break;
        case u'm':
            put(secs / 60 % 60, int(run));
            break;
        case u's':
            put(secs % 60, int(run));
            break;
        default:
            // Other letters and the quote refuse the pattern; *out then holds a partial text that
            // the caller drops.
            return false;
        }
        i += run;
    }
    return true;
}

} // namespace

QString ReportFormat::date(const QDate& day, int msecs, const QString& pattern)
{
    // The last texts by day and time: a report's rows repeat their dates.
    struct Recent {
        qint64 day = 0;
        int msecs = -1;
        QString pattern, text;
    };
    // 512 slots per thread with one entry each; a different day, time or pattern on the same slot
    // overwrites it.
    thread_local std::vector<Recent> recent(512);
    const qint64 julian = day.toJulianDay();
    // The slot is julian*31 + msecs modulo 512; Julian day 2460371 at msecs 0 gives 76271501,
    // which is slot 397.
    Recent& r = recent[size_t((quint64(julian) * 31 + quint64(msecs)) & 511)];
    if (r.day == julian && r.msecs == msecs && r.pattern == pattern)
        return r.text;
    QString text = formatDate(day, msecs, pattern);
    r.day = julian;
    r.msecs = msecs;
    r.pattern = pattern;
    r.text = text;
    return text;
}

namespace {

QString formatDate(const QDate& day, int msecs, const QString& pattern)
{
    // On a day whose local times are its wall-clock times the text is
    // written from the day and time themselves (or looked up by the key the
    // local date-time itself would have).
    if (!plainLocalDay(day))
        return localDateTime(day, msecs).toString(pattern);
    QString text;
    if (formatNumericDate(day, msecs, pattern, &text))
        return text;
    return cachedDate(day, msecs, Qt::LocalTime, pattern,
                      [&] { return localDateTime(day, msecs).toString(pattern); });
}

} // namespace
