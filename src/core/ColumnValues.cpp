/*
 * Reads typed text and checks values set by code for number and date columns, using the type
 * typeOf derives from BookSchema::declaredType. fromText parses text, rounds it to the column's
 * scale and returns the stored form. check validates a value without changing it. Both finish with
 * checkRange, which tests the limit and the significant-digit cap. parseDateTime, built on
 * parseDay and parseTime, serves both paths, and numberText formats stored numbers for display.
 */
#include "ColumnValues.h"

#include "AppError.h"
#include "BookSchema.h"

#include <QRegularExpression>

namespace ColumnValues {

namespace {

Money power10(int n)
{
    // Computes 10^n by repeated multiplication; n = 0 gives 1.
    Money m(1);
    for (int i = 0; i < n; ++i)
        m = m * Money(10);
    return m;
}

QString rangeMessage(const QString& caption, const QString& text)
{
    return QStringLiteral("%1“%2”超出允许的范围").arg(caption, text);
}

QString notNumberMessage(const QString& caption, const QString& text)
{
    return QStringLiteral("%1“%2”不是有效的数字").arg(caption, text);
}

// Throws when `m` (already at the column's scale) does not fit.
template <typename Text>
void checkRange(const Type& type, const QString& caption, const Text& text, const Money& m)
{
    // A whole number beyond the column's range is no valid whole number for it.
    if (m >= type.limit || -m >= type.limit)
        throw AppError(type.isWhole() ? notWholeMessage(caption, text()) : rangeMessage(caption, text()));
    // Beyond kMaxSignificant digits the value could not be kept exactly, so it is refused even
    // when it fits the limit.
    if (m.significantDigits() > kMaxSignificant)
        throw AppError(QStringLiteral("%1“%2”的有效数字超过%3位，无法准确保存")
                           .arg(caption, text())
                           .arg(kMaxSignificant));
}

QVariant stored(const Type& type, const Money& m)
{
    // A whole-number column receives a qlonglong. Any other number column receives text with
    // exactly `scale` decimals, so the value carries no binary rounding.
    return type.isWhole() ? QVariant(m.toString(0).toLongLong()) : QVariant(m.toString(type.scale));
}

QDate parseDay(const QString& t)
{
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    // Either year, month and day split by '-', '/' or '.', or eight packed digits. Out-of-range
    // parts such as 2024-02-30 yield an invalid QDate.
    QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch())
        m = packed.match(t);
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QTime parseTime(const QString& t)
{
    // Hours and minutes, optionally seconds and up to three fractional digits. Any fraction is
    // dropped, and an out-of-range part such as 25:00 gives an invalid time.
    static const QRegularExpression time(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,3})?)?$"));
    const QRegularExpressionMatch m = time.match(t);
    if (!m.hasMatch())
        return QTime();
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

// Blanks, an optional sign, digits with at most one point (at least one
// digit), blanks: a number without exponent. Checked for every cell of a
// save, so without a regular expression.
bool isPlainNumber(QStringView t)
{
    qsizetype i = 0, n = t.size();
    while (i < n && t[i].isSpace())
        ++i;
    while (n > i && t[n - 1].isSpace())
        --n;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    // Text such as "1." or ".5" passes, but "." or "-" alone has no digit and fails.
    return digits > 0;
}

QString dateMessage(const QString& caption, const QString& text)
{
    return QStringLiteral("%1“%2”不是有效的日期").arg(caption, text);
}

} // namespace

Type typeOf(const QString& table, const QString& column)
{
    Type t;
    const QString declared = BookSchema::declaredType(table, column);
    static const QRegularExpression numeric(QStringLiteral("^(?:NUMERIC|DECIMAL)\\((\\d+)(?:,(\\d+))?\\)$"));
    // NUMERIC(10,2) gives scale 2 and limit 10^8, so values lie strictly between -10^8 and 10^8.
    // NUMERIC(5) has no scale part, so it gives scale 0 and limit 10^5.
    if (const auto m = numeric.match(declared); m.hasMatch()) {
        t.kind = Type::Number;
        t.scale = m.captured(2).toInt();
        t.limit = power10(m.captured(1).toInt() - t.scale);
    } else if (declared == QLatin1String("INTEGER")) {
        t.kind = Type::Number;
        // The limit is 2^31 and is exclusive, so the accepted range is -2147483647 to 2147483647.
        t.limit = Money(2147483648LL);
    } else if (declared == QLatin1String("DATETIME")) {
        t.kind = Type::Date;
    }
    return t;
}

QString notWholeMessage(const QString& caption, const QString& text)
{
    return QStringLiteral("%1“%2”不是有效的整数").arg(caption, text);
}

QVariant fromText(const Type& type, const QString& caption, const QString& text)
{
    const QString t = text.trimmed();
    // Other columns get the untrimmed text back.
    if (type.kind == Type::Other)
        return text;
    // A sign alone is a number begun and left empty.
    if (t.isEmpty() || (type.isNumber() && (t == QLatin1String("-") || t == QLatin1String("+"))))
        return QVariant();
    if (type.isDate()) {
        bool hasTime = false;
        const QDateTime dt = parseDateTime(t, &hasTime);
        if (!dt.isValid())
            throw AppError(dateMessage(caption, text));
        return hasTime ? QVariant(dt) : QVariant(dt.date());
    }
    // Digits with one point and a sign: no exponent, no NaN, no separators.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)$"));
    if (!plain.match(t).hasMatch())
        throw AppError(type.isWhole() ? notWholeMessage(caption, text) : notNumberMessage(caption, text));
    bool ok = false;
    const Money m = Money::fromString(t, &ok);
    // The whole-number column's message is used even for overflow, so the user reads it as no
    // valid integer.
    if (!ok)  // more digits than any column holds
        throw AppError(type.isWhole() ? notWholeMessage(caption, text) : rangeMessage(caption, text));
    // A whole-number column refuses a fraction outright rather than rounding it: "3.5" throws,
    // while "3.0" passes.
    if (type.isWhole() && m.rounded(0) != m)
        throw AppError(notWholeMessage(caption, text));
    const Money r = m.rounded(type.scale);
    // The text is passed as a callable, so checkRange only builds it when it throws.
    checkRange(type, caption, [&] { return text; }, r);
    return stored(type, r);
}

void check(const Type& type, const QString& caption, const QVariant& value)
{
    if (!value.isValid() || value.isNull() || type.kind == Type::Other)
        return;
    const bool isText = value.typeId() == QMetaType::QString;
    // Written out only for a message, unless the value is text already.
    const QString text = isText ? value.toString() : QString();
    auto shown = [&] { return isText ? text : value.toString(); };
    if (type.isDate()) {
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
            // A QDate or QDateTime passes when it is valid; any other value type is written out as
            // text and parsed.
            if (!(value.typeId() == QMetaType::QDate ? value.toDate().isValid() : value.toDateTime().isValid()))
                throw AppError(dateMessage(caption, shown()));
            return;
        }
        bool hasTime = false;
        if (!parseDateTime(shown(), &hasTime).isValid())
            throw AppError(dateMessage(caption, shown()));
        return;
    }
    bool ok = true;
    Money m;
    if (isText) {
        ok = isPlainNumber(text);
        if (ok)
            m = Money::fromString(text, &ok);
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // A non-finite double (NaN or infinity) is rejected before Money conversion is tried.
        ok = qIsFinite(value.toDouble());
        if (ok)
            m = Money::fromVariant(value, &ok);
    } else {
        m = Money::fromVariant(value, &ok);
    }
    if (!ok)
        throw AppError(type.isWhole() ? notWholeMessage(caption, shown()) : notNumberMessage(caption, shown()));
    // Extra decimals pass only when rounding to the column's scale leaves the value unchanged.
    // Otherwise a whole-number column reports no valid integer, and other columns report too many
    // decimals.
    if (m.scale() > type.scale && m.rounded(type.scale) != m) {
        if (type.isWhole())
            throw AppError(notWholeMessage(caption, shown()));
        throw AppError(QStringLiteral("%1“%2”的小数超过%3位").arg(caption, shown()).arg(type.scale));
    }
    checkRange(type, caption, shown, m);
}

QString numberText(const Type& type, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const Money m = Money::fromVariant(value, &ok);
    // A value that is not a number is shown as its own text.
    if (!ok)
        return value.toString();
    // In a scale-2 column, 12.5 is padded to "12.50", while 0.125 keeps all three decimals.
    return m.scale() >= type.scale ? m.toString() : m.toString(type.scale);
}

QDateTime parseDateTime(const QString& text, bool* hasTime)
{
    QString t = text.trimmed();
    *hasTime = false;
    static const QRegularExpression separator(QStringLiteral("[ T]"));
    // The time part starts after the first space or 'T'. A separator at index 0 is ignored, so the
    // whole text is then parsed as a day.
    const int sep = int(t.indexOf(separator));
    QString timePart;
    if (sep > 0) {
        timePart = t.mid(sep + 1).trimmed();
        t = t.left(sep);
    }
    const QDate day = parseDay(t);
    if (!day.isValid())
        return QDateTime();
    // A date without a time gives the start of that day, with hasTime left false.
    if (timePart.isEmpty())
        return day.startOfDay();
    const QTime time = parseTime(timePart);
    if (!time.isValid())
        return QDateTime();
    *hasTime = time != QTime(0, 0);
    return QDateTime(day, time);
}

} // namespace ColumnValues
