#pragma once
#include "ColumnValues.h"

#include <QValidator>

class QLineEdit;

// Editors of number and date columns: only the characters a number or a
// date is written with can be typed or pasted.
namespace ValueEdits {

// Gives `edit` the validator of its column's type; true when the column is
// a number or a date column (others are left as they are).
bool apply(QLineEdit* edit, const ColumnValues::Type& type);

} // namespace ValueEdits

// Digits, one decimal point, a leading sign and blanks around them. A
// whole-number column takes the point too, so that it can refuse a fraction
// by name instead of dropping the point unseen.
class NumberTextValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Digits, date separators (- / .), a blank and a time's colons.
class DateTextValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
