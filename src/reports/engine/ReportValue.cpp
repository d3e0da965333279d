#include "ReportValue.h"

#include <QLocale>

namespace {

using i128 = __int128;

i128 pow10(int n)
{
    i128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

[[noreturn]] void overflow()
{
    throw ReportError(QStringLiteral("报表中的数值超出了可以计算的范围。"));
}

i128 mulChecked(i128 a, i128 b)
{
    i128 r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

i128 addChecked(i128 a, i128 b)
{
    i128 r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

// Divides rounding half away from zero.
i128 divRound(i128 num, i128 den)
{
    i128 q = num / den;
    i128 r = num % den;
    if (r < 0)
        r = -r;
    const i128 d = den < 0 ? -den : den;
    if (r * 2 >= d)
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    return q;
}

QString digitsOf(i128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    bool neg = v < 0;
    while (v != 0) {
        int d = int(v % 10);
        if (d < 0)
            d = -d;
        s.prepend(QChar('0' + d));
        v /= 10;
    }
    if (neg)
        s.prepend(QLatin1Char('-'));
    return s;
}

} // namespace

ReportDecimal ReportDecimal::fromInt(qint64 v)
{
    ReportDecimal d;
    d.m_mantissa = v;
    return d;
}

bool ReportDecimal::parse(const QString& input, ReportDecimal* out)
{
    const QString t = input.trimmed();
    int i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        neg = t[i] == QLatin1Char('-');
        ++i;
    }
    i128 m = 0;
    int scale = 0, digits = 0;
    bool point = false, sawDigit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            sawDigit = true;
            if (digits > 0 || c != QLatin1Char('0'))
                ++digits;
            if (digits > 36)
                return false;
            m = m * 10 + (c.unicode() - '0');
            if (point)
                ++scale;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!sawDigit)
        return false;
    int exponent = 0;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        bool ok = false;
        exponent = t.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 30 || exponent < -30)
            return false;
        i = int(t.size());
    }
    if (i != t.size())
        return false;
    scale -= exponent;
    if (scale < 0) {
        if (digits - scale > 36)
            return false;
        m *= pow10(-scale);
        scale = 0;
    }
    ReportDecimal d;
    d.m_mantissa = neg ? -m : m;
    d.m_scale = scale;
    d.normalize();
    if (out)
        *out = d;
    return true;
}

ReportDecimal ReportDecimal::fromDouble(double v)
{
    ReportDecimal d;
    if (!qIsFinite(v))
        return d;
    parse(QString::number(v, 'g', 15), &d);
    return d;
}

void ReportDecimal::normalize()
{
    while (m_scale > 0 && m_mantissa % 10 == 0) {
        m_mantissa /= 10;
        --m_scale;
    }
    if (m_scale > kMaxScale) {
        m_mantissa = divRound(m_mantissa, pow10(m_scale - kMaxScale));
        m_scale = kMaxScale;
    }
}

void ReportDecimal::align(ReportDecimal& a, ReportDecimal& b)
{
    if (a.m_scale < b.m_scale) {
        a.m_mantissa = mulChecked(a.m_mantissa, pow10(b.m_scale - a.m_scale));
        a.m_scale = b.m_scale;
    } else if (b.m_scale < a.m_scale) {
        b.m_mantissa = mulChecked(b.m_mantissa, pow10(a.m_scale - b.m_scale));
        b.m_scale = a.m_scale;
    }
}

ReportDecimal ReportDecimal::operator+(const ReportDecimal& o) const
{
    ReportDecimal a = *this, b = o;
    align(a, b);
    a.m_mantissa = addChecked(a.m_mantissa, b.m_mantissa);
    a.normalize();
    return a;
}

ReportDecimal ReportDecimal::operator-(const ReportDecimal& o) const { return *this + (-o); }

ReportDecimal ReportDecimal::operator-() const
{
    ReportDecimal d = *this;
    d.m_mantissa = -d.m_mantissa;
    return d;
}

ReportDecimal ReportDecimal::operator*(const ReportDecimal& o) const
{
    ReportDecimal d;
    d.m_mantissa = mulChecked(m_mantissa, o.m_mantissa);
    d.m_scale = m_scale + o.m_scale;
    d.normalize();
    return d;
}

ReportDecimal ReportDecimal::operator/(const ReportDecimal& o) const
{
    if (o.m_mantissa == 0)
        throw ReportError(QStringLiteral("报表表达式中出现了除以零。"));
    // quotient scale S: num * 10^(S + o.scale - scale) / o.mantissa
    const int S = qMax(12, m_scale - o.m_scale);
    const i128 num = mulChecked(m_mantissa, pow10(S + o.m_scale - m_scale));
    ReportDecimal d;
    d.m_mantissa = divRound(num, o.m_mantissa);
    d.m_scale = S;
    d.normalize();
    return d;
}

int ReportDecimal::compare(const ReportDecimal& o) const
{
    ReportDecimal a = *this, b = o;
    align(a, b);
    return a.m_mantissa < b.m_mantissa ? -1 : (a.m_mantissa > b.m_mantissa ? 1 : 0);
}

ReportDecimal ReportDecimal::rounded(int decimals) const
{
    ReportDecimal d = *this;
    if (decimals < 0)
        decimals = 0;
    if (d.m_scale > decimals) {
        d.m_mantissa = divRound(d.m_mantissa, pow10(d.m_scale - decimals));
        d.m_scale = decimals;
    }
    d.normalize();
    return d;
}

QString ReportDecimal::toString() const
{
    ReportDecimal d = *this;
    d.normalize();
    return d.toFixed(d.m_scale);
}

QString ReportDecimal::toFixed(int decimals) const
{
    ReportDecimal d = rounded(decimals);
    i128 m = d.m_mantissa;
    if (d.m_scale < decimals)
        m = mulChecked(m, pow10(decimals - d.m_scale));
    const bool neg = m < 0;
    QString s = digitsOf(neg ? -m : m);
    if (decimals > 0) {
        if (s.size() <= decimals)
            s = QString(decimals - s.size() + 1, QLatin1Char('0')) + s;
        s.insert(s.size() - decimals, QLatin1Char('.'));
    }
    return neg ? QLatin1Char('-') + s : s;
}

double ReportDecimal::toDouble() const { return toString().toDouble(); }

// ---------------------------------------------------------------------------

ReportValue ReportValue::text(const QString& s)
{
    ReportValue v;
    v.m_kind = Text;
    v.m_text = s;
    return v;
}

ReportValue ReportValue::number(const ReportDecimal& d)
{
    ReportValue v;
    v.m_kind = Number;
    v.m_number = d;
    return v;
}

ReportValue ReportValue::boolean(bool b)
{
    ReportValue v;
    v.m_kind = Bool;
    v.m_bool = b;
    return v;
}

ReportValue ReportValue::date(const QDateTime& dt, bool dateOnly)
{
    ReportValue v;
    v.m_kind = Date;
    v.m_date = dt;
    v.m_dateOnly = dateOnly;
    return v;
}

ReportValue ReportValue::fromVariant(const QVariant& v, bool numericColumn)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return number(ReportDecimal::fromInt(v.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return number(ReportDecimal::fromInt(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        ReportDecimal d;
        ReportDecimal::parse(QString::number(v.toULongLong()), &d);
        return number(d);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return number(ReportDecimal::fromDouble(v.toDouble()));
    case QMetaType::QDate:
        return date(QDateTime(v.toDate(), QTime(0, 0)), true);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return date(dt, dt.time() == QTime(0, 0));
    }
    case QMetaType::QTime:
        return text(v.toTime().toString(QStringLiteral("hh:mm:ss")));
    case QMetaType::QByteArray:
        return text(QString::fromUtf8(v.toByteArray()));
    case QMetaType::QString: {
        const QString s = v.toString();
        ReportDecimal d;
        if (numericColumn && ReportDecimal::parse(s, &d))
            return number(d);
        return text(s);
    }
    default:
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
        return m_number.toString();
    case Bool:
        return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Date:
        return m_date.toString(m_dateOnly ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return QString();
}

ReportDecimal ReportValue::toNumber(bool* ok) const
{
    if (ok)
        *ok = true;
    switch (m_kind) {
    case Number:
        return m_number;
    case Bool:
        return ReportDecimal::fromInt(m_bool ? 1 : 0);
    case Text: {
        ReportDecimal d;
        if (ReportDecimal::parse(m_text, &d))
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
        *out = m_date;
        if (dateOnly)
            *dateOnly = m_dateOnly;
        return true;
    }
    if (m_kind != Text)
        return false;
    QString t = m_text.trimmed();
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) {
        *out = QDateTime(d, QTime(0, 0));
        if (dateOnly)
            *dateOnly = true;
        return true;
    }
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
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
        return !m_text.isEmpty();
    case Date:
        return m_date.isValid();
    }
    return false;
}

// ---------------------------------------------------------------------------

QString ReportFormat::number(const ReportDecimal& value, const QString& pattern)
{
    auto isNumChar = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return value.toString();
    while (first > 0 && isNumChar(pattern[first - 1]))
        --first;
    while (last + 1 < pattern.size() && isNumChar(pattern[last + 1]))
        ++last;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPart.count(QLatin1Char('#')));

    const ReportDecimal r = value.rounded(maxFrac);
    QString s = (r.isNegative() ? -r : r).toFixed(maxFrac);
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
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    return (r.isNegative() ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

QString ReportFormat::date(const QDateTime& value, const QString& pattern)
{
    return value.toString(pattern);
}
