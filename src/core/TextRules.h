#pragma once
#include <QString>
#include <QVariant>

// Rules for typed text that hold on every screen, without widgets.
namespace TextRules {

// Drops the invisible format characters (Unicode category Cf: U+FEFF,
// U+200B..U+200D, U+2060, ...) wherever they stand.
QString withoutFormatChars(const QString& text);

// The text without format characters and without blanks around it.
QString cleanKey(const QString& text);

// True for a control character (category Cc, NUL included). In multi-line
// text the line break and the tab are allowed.
bool isRefusedControl(char32_t c, bool multiLine);
// The text without refused control characters.
QString withoutControlChars(const QString& text, bool multiLine);

// Text as a screen stores it: without refused control characters (NUL
// included) and, in single-line text (every name and code), without format
// characters. Blanks stay.
QString storedText(const QString& text, bool multiLine);

// Length as the engines count it: in characters (code points).
int length(const QString& text);

// The text cut to `maxLength` characters (a negative limit keeps it whole);
// never splits a surrogate pair.
QString truncated(const QString& text, int maxLength);

// Throws AppError when `value` is longer than the column (table, column)
// allows; `caption` names the field in the message (the column's name when
// empty). Values of columns without a declared length always pass.
void checkLength(const QString& table, const QString& column, const QVariant& value,
                 const QString& caption = QString());
// The same with the column's length already known (negative: no limit).
void checkLength(int maxLength, const QString& column, const QVariant& value, const QString& caption);

// "“caption”最多只能输入n个字符，现在是m个。"
QString tooLongMessage(const QString& caption, int maxLength, int actual);

} // namespace TextRules
