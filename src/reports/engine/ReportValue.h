#pragma once
#include "AppError.h"
#include "Money.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// An error in a report: a broken or missing template, a field that the data
// does not supply, a file that cannot be read or written. The text is meant
// for the user.
class ReportError : public AppError {
public:
    using AppError::AppError;
};

// Report arithmetic is exact (Money); a number shows without trailing zeros
// of its fraction: "12.5", "-3".
QString ReportNumberText(const Money& value);

// A value in a report expression.
class ReportValue {
public:
    enum Kind { Null, Text, Number, Bool, Date };

    ReportValue() = default;
    static ReportValue text(const QString& s)
    {
        ReportValue v;
        v.m_kind = Text;
        v.m_text = s;
        return v;
    }
    static ReportValue number(const Money& d)
    {
        ReportValue v;
        v.m_kind = Number;
        v.m_number = d;
        return v;
    }
    static ReportValue boolean(bool b)
    {
        ReportValue v;
        v.m_kind = Bool;
        v.m_bool = b;
        return v;
    }
    static ReportValue date(const QDateTime& dt, bool dateOnly);
    // A local date and time given as its day and the milliseconds of that
    // day: the same value as date(QDateTime(day, time), time == 00:00), kept
    // as the two while the day has no change of the zone's offset (the
    // date-time is made only when it is asked for).
    static ReportValue localDate(const QDate& day, int msecs);
    // A value read from the database. `numericColumn` tells that the column
    // is numeric although the driver delivered text (exact decimals).
    static ReportValue fromVariant(const QVariant& v, bool numericColumn = false);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Null; }
    const QString& textValue() const { return m_text; }
    const Money& numberValue() const { return m_number; }
    bool boolValue() const { return m_bool; }
    QDateTime dateValue() const;
    bool dateOnly() const { return m_dateOnly; }

    // What a text item shows.
    QString display() const;
    // As a number: numbers, booleans (1/0), numeric text, null (0); other text gives 0 and ok=false.
    Money toNumber(bool* ok = nullptr) const;
    // As a date: dates and ISO text.
    bool toDate(QDateTime* out, bool* dateOnly = nullptr) const;
    // The day and the milliseconds of the day of a date kept as the two, or
    // of a text that toDate() reads as a day.
    bool localDayAndTime(QDate* day, int* msecs) const;
    bool truthy() const;

private:
    Kind m_kind = Null;
    QString m_text;
    Money m_number;
    bool m_bool = false;
    std::optional<QDateTime> m_date;  // a date not kept as day and time
    // A date kept as its local day and time: m_msecs >= 0.
    QDate m_day;
    int m_msecs = -1;
    bool m_dateOnly = false;
};

// Number and date formats of the templates.
namespace ReportFormat {
// Patterns like "#,##0.00", "0.##", "¥#,##0.00元": '0' a digit always shown,
// '#' a digit shown when needed, ',' thousands separators, '.' the decimal
// point; other characters are copied. Rounds half away from zero.
QString number(const Money& value, const QString& pattern);
// Qt's date-time patterns ("yyyy-MM-dd", "yyyy年M月d日").
QString date(const QDateTime& value, const QString& pattern);
// The same for the local date-time of a day and the milliseconds of the day.
QString date(const QDate& day, int msecs, const QString& pattern);
}
