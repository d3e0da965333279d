#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "Money.h"

// Values of number and date columns as the schema declares them: typed text
// read exactly, and values set by code checked, before anything is written.
namespace ColumnValues {

// SQLite keeps no more significant digits of a NUMERIC value exactly.
inline constexpr int kMaxSignificant = 15;

struct Type {
    enum Kind { Other, Number, Date };
    Kind kind = Other;
    int scale = 0;  // digits after the point
    Money limit;    // every value lies strictly between -limit and +limit
    bool isNumber() const { return kind == Number; }
    bool isDate() const { return kind == Date; }
    bool isWhole() const { return kind == Number && scale == 0; }
};

// NUMERIC(p,s) and INTEGER columns are numbers, DATETIME columns dates; any
// other column, or one the schema does not know, is Other.
Type typeOf(const QString& table, const QString& column);

// Typed text as the value to store: null for blank text (and for a sign
// alone in a number column); text of other columns as it is; a number rounded
// half away from zero to the column's scale (a whole number as an integer,
// else its text with `scale` decimals); a QDate, or a QDateTime when a time
// other than midnight is given. Throws AppError naming `caption` for text
// that is no number or date, a fraction in a whole-number column, or a
// number that does not fit.
QVariant fromText(const Type& type, const QString& caption, const QString& text);

// A value set by code: throws AppError, as fromText does, when it is no
// number or date, has more decimals than the column, or does not fit.
void check(const Type& type, const QString& caption, const QVariant& value);

// How a number box shows a stored value: every stored decimal, and at least
// the column's scale ("12.50", "0.125" in a scale-2 column).
QString numberText(const Type& type, const QVariant& value);

// "caption“text”不是有效的整数"
QString notWholeMessage(const QString& caption, const QString& text);

// A date, or a date and time, from text ("2024-03-01", "2024/3/1",
// "20240301", "2024-03-01 08:30[:00]"); invalid when it is neither.
// *hasTime tells whether a time other than midnight was given.
QDateTime parseDateTime(const QString& text, bool* hasTime);

} // namespace ColumnValues
