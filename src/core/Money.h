#pragma once
#include <QString>
#include <QVariant>
#include <compare>

// An exact decimal amount: an integer count of 10^-scale units. Sums and
// products are exact; rounding is always half away from zero. Values are
// bound to statements as text, so neither engine sees a binary float.
class Money {
public:
    static constexpr int kMaxScale = 18;

    Money() = default;
    // A whole amount.
    Money(long long whole) : m_units(whole) {}

    // "12", "-0.5", "+3.25", "1e3", " 7.10 " (blanks around are ignored).
    // Invalid text gives 0 and *ok false.
    static Money fromString(const QString& text, bool* ok = nullptr);
    // A value read from the database: null or empty gives 0; numbers, text and
    // floating values (SQLite's REAL, read to 15 significant digits) convert.
    static Money fromVariant(const QVariant& value, bool* ok = nullptr);
    static Money fromDouble(double value);
    // `units` of 10^-scale (0 <= scale <= kMaxScale): fromUnits(1250, 2) is 12.50.
    static Money fromUnits(long long units, int scale) { return Money(units, scale); }

    // Rounded half away from zero to `decimals` places.
    Money rounded(int decimals) const;
    int scale() const { return m_scale; }
    int sign() const { return m_units < 0 ? -1 : (m_units > 0 ? 1 : 0); }
    bool isZero() const { return m_units == 0; }
    // Digits from the first to the last that is not zero (0 for zero):
    // 120.50 has 4.
    int significantDigits() const;

    // Every stored decimal of the value ("12.50" stays "12.50").
    QString toString() const;
    // Rounded to exactly `decimals` places ("0.00" display).
    QString toString(int decimals) const { return rounded(decimals).toString(); }
    double toDouble() const;
    // The value to bind: its text.
    QVariant toVariant() const { return toString(); }
    // The value to bind into a column of scale `decimals`: rounded first.
    QVariant toDb(int decimals) const { return rounded(decimals).toVariant(); }

    Money operator-() const;
    Money operator+(const Money& o) const;
    Money operator-(const Money& o) const;
    Money operator*(const Money& o) const;
    Money& operator+=(const Money& o) { return *this = *this + o; }
    Money& operator-=(const Money& o) { return *this = *this - o; }
    // This divided by `divisor`, rounded half away from zero to `decimals`
    // places. Division by zero throws AppError.
    Money dividedBy(const Money& divisor, int decimals) const;

    std::strong_ordering operator<=>(const Money& o) const;
    bool operator==(const Money& o) const { return (*this <=> o) == 0; }

private:
    Money(__int128 units, int scale) : m_units(units), m_scale(scale) {}
    static Money make(__int128 units, int scale);
    Money withScale(int scale) const; // scale >= m_scale, exact

    __int128 m_units = 0;
    int m_scale = 0;
};

Q_DECLARE_METATYPE(Money)
