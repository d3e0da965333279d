/*
 * A fixed-point decimal amount, stored as an __int128 count of units and a decimal scale, with
 * value = units / 10^scale. Arithmetic first brings both sides to the larger scale with withScale,
 * then works on integers through checkedAdd and checkedMul, which throw AppError once a result
 * reaches 10^38 in size. make rounds half away from zero down to kMaxScale when a scale is finer
 * than that. Text, doubles and variants are parsed into make or the constructor. toString writes
 * the digits back, and the scale sets how many decimals are shown.
 */
#include "Money.h"

#include "AppError.h"

#include <cmath>
#include <limits>

namespace {

using i128 = __int128;

// |value| stays below 10^38, well inside the range of __int128.
constexpr int kMaxDigits = 38;

// Plain repeated multiplication. 10^38 is still below the __int128 limit of about 1.7x10^38.
i128 pow10(int n)
{
    i128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

[[noreturn]] void overflow()
{
    throw AppError(QStringLiteral("金额超出范围。"));
}

i128 checkedMul(i128 a, i128 b)
{
    i128 r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    // A product that fits in __int128 is still refused from 10^38 on, which keeps every amount
    // within 38 digits.
    static const i128 limit = pow10(kMaxDigits);
    if (r >= limit || r <= -limit)
        overflow();
    return r;
}

i128 checkedAdd(i128 a, i128 b)
{
    i128 r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    static const i128 limit = pow10(kMaxDigits);
    if (r >= limit || r <= -limit)
        overflow();
    return r;
}

// a / b rounded half away from zero (b != 0).
i128 divRound(i128 a, i128 b)
{
    // C++ division truncates toward zero, and the remainder's size decides the rounding. 25/10
    // gives 2 remainder 5, and 5*2 >= 10 makes it 3; -25/10 likewise becomes -3.
    i128 q = a / b;
    i128 r = a % b;
    if (r < 0)
        r = -r;
    const i128 absB = b < 0 ? -b : b;
    if (r * 2 >= absB)
        q += ((a < 0) != (b < 0)) ? -1 : 1;
    return q;
}

} // namespace

Money Money::make(i128 units, int scale)
{
    // Decimals beyond kMaxScale are rounded away. For example, units 12345 at a scale three above
    // kMaxScale become 12345/1000, rounded to 12.
    if (scale > kMaxScale) {
        units = divRound(units, pow10(scale - kMaxScale));
        scale = kMaxScale;
    }
    return Money(units, scale);
}

Money Money::withScale(int scale) const
{
    // Never lowers the scale: a smaller request returns the value unchanged, so only rounded drops
    // decimals.
    if (scale <= m_scale)
        return *this;
    return Money(checkedMul(m_units, pow10(scale - m_scale)), scale);
}

Money Money::fromString(const QString& text, bool* ok)
{
    if (ok)
        *ok = false;
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    i128 units = 0;
    int digits = 0, decimals = 0, significant = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            // Leading zeros are not counted, so "000123.45" has 5 significant digits. The limit
            // keeps units below 10^38 while they are built.
            if (units != 0 || c != '0')
                ++significant;
            if (significant > kMaxDigits)
                return Money();
            units = units * 10 + (c.unicode() - '0');
            if (point)
                ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // Any other character, including a second point, ends the digits. Unless an exponent
            // follows, the length check below then rejects the text.
            break;
        }
    }
    // A lone sign or point has no digits and fails; ".5" and "5." both pass.
    if (digits == 0)
        return Money();
    int exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            expNegative = t[i] == '-';
            ++i;
        }
        int expDigits = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            exponent = exponent * 10 + (t[i].unicode() - '0');
            // At most three exponent digits, so the exponent stays within plus or minus 999.
            if (++expDigits > 3)
                return Money();
        }
        if (expDigits == 0)
            return Money();
        if (expNegative)
            exponent = -exponent;
    }
    if (i != t.size())
        return Money();
    // "1.25e1" has decimals 2 and exponent 1, giving units 125 at scale 1, i.e. 12.5. "3e2" gives
    // scale -2, so units are multiplied by 100 and kept at scale 0.
    int scale = decimals - exponent;
    if (negative)
        units = -units;
    Money m;
    try {
        if (scale < 0) {
            if (-scale > kMaxDigits)
                return Money();
            m = Money(checkedMul(units, pow10(-scale)), 0);
        } else if (scale > kMaxScale + kMaxDigits) {
            m = Money();
        } else {
            m = make(units, scale);
        }
    } catch (const AppError&) {
        // Overflow from checkedMul becomes a failed parse, with ok still false.
        return Money();
    }
    if (ok)
        *ok = true;
    return m;
}

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        return Money();
    // The value read to 15 significant digits, as its text with 'g' and 15
    // digits would be read. A decimal of at most 15 digits whose nearest
    // double is this value is that text (every such decimal comes back from
    // its double); the division below is the correctly rounded double of
    // the decimal, both parts being exact.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Takes the first scale s whose rounded value*10^s maps back exactly to the double. 0.1 fails
    // at s=0 (0/1) and succeeds at s=1 with m=1. The loop stops once the scaled value reaches
    // 10^15; after that, the 15-digit text is parsed instead.
    for (int s = 0; s <= 22; ++s) {
        const double x = value * kPow10[s];
        if (!(std::fabs(x) < 1e15))
            break;
        long long m = std::llround(x);
        if (double(m) / kPow10[s] != value)
            continue;
        int scale = s;
        while (scale > 0 && m % 10 == 0) {
            m /= 10;
            --scale;
        }
        return make(i128(m), scale);
    }
    return fromString(QString::number(value, 'g', 15));
}

Money Money::fromVariant(const QVariant& value, bool* ok)
{
    // ok starts true, so invalid, null or blank input counts as a valid default amount. Only text
    // that fails to parse sets ok false.
    if (ok)
        *ok = true;
    if (!value.isValid() || value.isNull())
        return Money();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return Money(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        // Unsigned values above the signed 64-bit range still fit in __int128.
        return make(i128(value.toULongLong()), 0);
    case QMetaType::Bool:
        return Money(value.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    default:
        break;
    }
    // qMetaTypeId is not a constant expression, so Money cannot be a case label above.
    if (value.typeId() == qMetaTypeId<Money>())
        return value.value<Money>();
    const QString s = value.toString();
    if (s.trimmed().isEmpty())
        return Money();
    return fromString(s, ok);
}

Money Money::rounded(int decimals) const
{
    // decimals is clamped to 0..kMaxScale. More decimals than held only widen the scale; fewer
    // round half away from zero, so 2.345 to 2 decimals gives 2.35.
    if (decimals < 0)
        decimals = 0;
    if (decimals > kMaxScale)
        decimals = kMaxScale;
    if (decimals >= m_scale)
        return withScale(decimals);
    return Money(divRound(m_units, pow10(m_scale - decimals)), decimals);
}

int Money::significantDigits() const
{
    __int128 u = m_units < 0 ? -m_units : m_units;
    if (u == 0)
        return 0;
    // Trailing zeros are stripped first, so 1200 at scale 0 and 12.00 (1200 at scale 2) both count
    // 2.
    auto count = [](auto v) {
        while (v % 10 == 0)
            v /= 10;
        int digits = 0;
        for (; v != 0; v /= 10)
            ++digits;
        return digits;
    };
    // Most amounts fit 64 bits, where dividing by 10 is a multiplication.
    if (u <= __int128(UINT64_MAX))
        return count(quint64(u));
    return count(u);
}

QString Money::toString() const
{
    // Written backwards into a buffer: 38 digits, the point, a leading
    // zero and the sign at most.
    char16_t buf[48];
    int pos = 48;
    auto put = [&](auto u) {
        int digits = 0;
        do {
            // The point goes in once m_scale digits are written, and the loop runs until one digit
            // stands before it. Units 5 at scale 2 give "0.05".
            if (digits == m_scale && m_scale > 0)
                buf[--pos] = u'.';
            buf[--pos] = char16_t(u'0' + int(u % 10));
            u /= 10;
            ++digits;
        } while (u != 0 || digits <= m_scale);
    };
    // The magnitude is formatted and the sign is added afterwards. Values within 64 bits use the
    // cheaper 64-bit division.
    const i128 u = m_units < 0 ? -m_units : m_units;
    if (u <= i128(std::numeric_limits<quint64>::max()))
        put(quint64(u));
    else
        put(u);
    if (m_units < 0)
        buf[--pos] = u'-';
    return QString(reinterpret_cast<const QChar*>(buf + pos), 48 - pos);
}

double Money::toDouble() const
{
    // Both parts exact in a double: one division rounds correctly, as the
    // text would be read.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr i128 kExact = i128(1) << 53;
    // Units below 2^53 convert to double exactly. Larger or finer values go through the decimal
    // text.
    if (m_units < kExact && m_units > -kExact && m_scale >= 0 && m_scale <= 22)
        return double(qint64(m_units)) / kPow10[m_scale];
    return toString().toDouble();
}

Money Money::operator-() const
{
    return Money(-m_units, m_scale);
}

Money Money::operator+(const Money& o) const
{
    const int s = std::max(m_scale, o.m_scale);
    // For 1.5 + 0.25, 15 becomes 150 at scale 2, and adding 25 gives 175, i.e. 1.75.
    return Money(checkedAdd(withScale(s).m_units, o.withScale(s).m_units), s);
}

Money Money::operator-(const Money& o) const
{
    return *this + (-o);
}

Money Money::operator*(const Money& o) const
{
    // Scales add: 1.5 x 0.25 is 15x25 = 375 at scale 3. make rounds if the sum exceeds kMaxScale.
    return make(checkedMul(m_units, o.m_units), m_scale + o.m_scale);
}

Money Money::dividedBy(const Money& divisor, int decimals) const
{
    if (divisor.m_units == 0)
        throw AppError(QStringLiteral("除数不能为零。"));
    decimals = std::clamp(decimals, 0, kMaxScale);
    // result = (a / 10^sa) / (b / 10^sb) * 10^d = a * 10^(d + sb - sa) / b
    const int shift = decimals + divisor.m_scale - m_scale;
    i128 num = m_units, den = divisor.m_units;
    if (shift >= 0)
        num = checkedMul(num, pow10(shift));
    else
        den = checkedMul(den, pow10(-shift));
    return Money(divRound(num, den), decimals);
}

std::strong_ordering Money::operator<=>(const Money& o) const
{
    if (m_scale == o.m_scale)
        return m_units < o.m_units ? std::strong_ordering::less
                                   : (m_units > o.m_units ? std::strong_ordering::greater : std::strong_ordering::equal);
    // Different scales are compared after widening, so 1.50 equals 1.5.
    const int s = std::max(m_scale, o.m_scale);
    const i128 a = withScale(s).m_units, b = o.withScale(s).m_units;
    return a < b ? std::strong_ordering::less
                 : (a > b ? std::strong_ordering::greater : std::strong_ordering::equal);
}
