#pragma once
#include "AppError.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// An error in a report: a broken or missing template, a field that the data
// does not supply, a file that cannot be read or written. The text is meant
// for the user.
class ReportError : public AppError {
public:
    using AppError::AppError;
};

// An exact decimal number for report arithmetic (sums of money columns must
// not drift): a 128-bit mantissa with a decimal scale.
class ReportDecimal {
public:
    static constexpr int kMaxScale = 18;

    ReportDecimal() = default;
    static ReportDecimal fromInt(qint64 v);
    // Plain decimal text ("-12.50", "3", "1e3"); false when it is not a number.
    static bool parse(const QString& text, ReportDecimal* out);
    // A double as its shortest text of 15 significant digits.
    static ReportDecimal fromDouble(double v);

    ReportDecimal operator+(const ReportDecimal& o) const;
    ReportDecimal operator-(const ReportDecimal& o) const;
    ReportDecimal operator*(const ReportDecimal& o) const;
    // Throws ReportError on division by zero; the quotient keeps 12 decimals.
    ReportDecimal operator/(const ReportDecimal& o) const;
    ReportDecimal operator-() const;
    int compare(const ReportDecimal& o) const;

    // Rounded half away from zero to `decimals` places.
    ReportDecimal rounded(int decimals) const;
    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }
    // The digits with trailing zeros of the fraction dropped: "12.5", "-3".
    QString toString() const;
    // Exactly `decimals` places, rounded half away from zero: "12.50".
    QString toFixed(int decimals) const;
    double toDouble() const;

private:
    void normalize();
    static void align(ReportDecimal& a, ReportDecimal& b);
    __int128 m_mantissa = 0;
    int m_scale = 0;
};

// A value in a report expression.
class ReportValue {
public:
    enum Kind { Null, Text, Number, Bool, Date };

    ReportValue() = default;
    static ReportValue text(const QString& s);
    static ReportValue number(const ReportDecimal& d);
    static ReportValue boolean(bool b);
    static ReportValue date(const QDateTime& dt, bool dateOnly);
    // A value read from the database. `numericColumn` tells that the column
    // is numeric although the driver delivered text (exact decimals).
    static ReportValue fromVariant(const QVariant& v, bool numericColumn = false);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Null; }
    QString textValue() const { return m_text; }
    const ReportDecimal& numberValue() const { return m_number; }
    bool boolValue() const { return m_bool; }
    QDateTime dateValue() const { return m_date; }
    bool dateOnly() const { return m_dateOnly; }

    // What a text item shows.
    QString display() const;
    // As a number: numbers, booleans (1/0), numeric text; null and other text give 0 and ok=false.
    ReportDecimal toNumber(bool* ok = nullptr) const;
    // As a date: dates and ISO text.
    bool toDate(QDateTime* out, bool* dateOnly = nullptr) const;
    bool truthy() const;

private:
    Kind m_kind = Null;
    QString m_text;
    ReportDecimal m_number;
    bool m_bool = false;
    QDateTime m_date;
    bool m_dateOnly = false;
};

// Number and date formats of the templates.
namespace ReportFormat {
// Patterns like "#,##0.00", "0.##", "¥#,##0.00元": '0' a digit always shown,
// '#' a digit shown when needed, ',' thousands separators, '.' the decimal
// point; other characters are copied. Rounds half away from zero.
QString number(const ReportDecimal& value, const QString& pattern);
// Qt's date-time patterns ("yyyy-MM-dd", "yyyy年M月d日").
QString date(const QDateTime& value, const QString& pattern);
}
