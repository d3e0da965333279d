/*
 * Cleans and measures typed text. Format characters are dropped code point by code point, control
 * characters unit by unit, and storedText chains the two for single-line fields. length and
 * truncated count code points by pairing surrogates, and checkLength takes a column's limit from
 * BookSchema and throws AppError carrying tooLongMessage's text.
 */
#include "TextRules.h"

#include "AppError.h"
#include "BookSchema.h"

#include <QStringView>

namespace TextRules {

QString withoutFormatChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Walking code points keeps a surrogate pair together, so a format character outside the BMP
    // is dropped whole and every other pair is written back as its two units.
    for (char32_t c : QStringView(text).toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format)
            continue;
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

QString cleanKey(const QString& text) { return withoutFormatChars(text).trimmed(); }

bool isRefusedControl(char32_t c, bool multiLine)
{
    if (QChar::category(c) != QChar::Other_Control)
        return false;
    return !(multiLine && (c == U'\n' || c == U'\t'));
}

QString withoutControlChars(const QString& text, bool multiLine)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        // Surrogate units pass through unchanged; every other unit is tested on its own.
        if (!ch.isSurrogate() && isRefusedControl(ch.unicode(), multiLine))
            continue;
        out += ch;
    }
    return out;
}

QString storedText(const QString& text, bool multiLine)
{
    const QString clean = withoutControlChars(text, multiLine);
    // Multi-line text keeps its format characters; single-line text loses both kinds.
    return multiLine ? clean : withoutFormatChars(clean);
}

int length(const QString& text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A well-formed pair counts once and a lone surrogate counts as one character: "a😀" is
        // three units but two characters.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString truncated(const QString& text, int maxLength)
{
    if (maxLength < 0)
        return text;
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The check comes before each step, so a limit of 0 gives an empty text and a pair is cut
        // only before its start: "a😀b" cut to 2 gives "a😀".
        if (n == maxLength)
            return text.left(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return text;
}

QString tooLongMessage(const QString& caption, int maxLength, int actual)
{
    return QStringLiteral("“%1”最多只能输入%2个字符，现在是%3个。").arg(caption).arg(maxLength).arg(actual);
}

void checkLength(const QString& table, const QString& column, const QVariant& value, const QString& caption)
{
    // Null and invalid values have no length, so the schema is not looked up for them.
    if (value.isNull() || !value.isValid())
        return;
    checkLength(BookSchema::maxLength(table, column), column, value, caption);
}

void checkLength(int max, const QString& column, const QVariant& value, const QString& caption)
{
    if (max < 0 || value.isNull() || !value.isValid())
        return;
    const int n = length(value.toString());
    // The message names the caption, or the column when no caption was given.
    if (n > max)
        throw AppError(tooLongMessage(caption.isEmpty() ? column : caption, max, n));
}

} // namespace TextRules
