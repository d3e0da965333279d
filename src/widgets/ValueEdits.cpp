/*
 * Gives line edits of number and date columns a validator that refuses any character outside how a
 * number or date is written.
 */
#include "ValueEdits.h"

#include <QLineEdit>
#include <QRegularExpression>

QValidator::State NumberTextValidator::validate(QString& input, int&) const
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d*\\.?\\d*\\s*$"));
    // Partial entries such as "", "-" or "." match, so typing is never blocked midway. Anything
    // else is Invalid, never Intermediate.
    return number.match(input).hasMatch() ? Acceptable : Invalid;
}

QValidator::State DateTextValidator::validate(QString& input, int&) const
{
    static const QRegularExpression date(QStringLiteral("^[0-9\\-/. :T]*$"));
    return date.match(input).hasMatch() ? Acceptable : Invalid;
}

namespace ValueEdits {

bool apply(QLineEdit* edit, const ColumnValues::Type& type)
{
    if (type.isNumber())
        edit->setValidator(new NumberTextValidator(edit));
    else if (type.isDate())
        edit->setValidator(new DateTextValidator(edit));
    else
        return false;
    return true;
}

} // namespace ValueEdits
