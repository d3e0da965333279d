#pragma once
#include <QString>
#include <QValidator>

class QWidget;

// Limits of typed text: the column's length and no control characters.
namespace EditLimits {

// A QLineEdit gets `maxLength` (none when negative) and refuses control and
// format characters, typed or pasted (a validator; an edit that has a validator of
// its own keeps it). A QPlainTextEdit or QTextEdit is cut to `maxLength`
// and drops control characters other than line breaks and tabs.
void apply(QWidget* editor, int maxLength);

// The limit of the column (table, column) from the schema.
void applyColumn(QWidget* editor, const QString& table, const QString& column);

} // namespace EditLimits

// Drops control characters (NUL included) and format characters from
// single-line input.
class NoControlCharsValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
