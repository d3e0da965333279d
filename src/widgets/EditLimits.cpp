/*
 * Fits text editors to a column's length and keeps control characters out of them. A line edit
 * gets a maximum length and a validator that strips such characters as they are typed or pasted,
 * while a multi-line editor is corrected after each change by rewriting its text. applyColumn
 * looks the length up in the schema and hands it to apply.
 */
#include "EditLimits.h"

#include "BookSchema.h"
#include "Guard.h"
#include "TextRules.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

QValidator::State NoControlCharsValidator::validate(QString& input, int& pos) const
{
    const QString clean = TextRules::storedText(input, false);
    if (clean.size() != input.size()) {
        // The cursor moves back by the number of characters removed, never below 0: pos 5 in a
        // 6-character input that lost 2 characters becomes 3.
        pos = std::max(0, int(pos - (input.size() - clean.size())));
        input = clean;
    }
    // The input was cleaned in place, so every state is Acceptable.
    return Acceptable;
}

void NoControlCharsValidator::fixup(QString& input) const { input = TextRules::storedText(input, false); }

namespace {

// Keeps a multi-line editor's text within its limits after every change.
template <typename Edit>
void limitMemo(Edit* e, int maxLength)
{
    Guard::connect(e, &Edit::textChanged, e, [e, maxLength] {
        const QString text = e->toPlainText();
        const QString fixed = TextRules::truncated(TextRules::storedText(text, true), maxLength);
        // Returning on unchanged text ends the loop: setPlainText below emits textChanged again,
        // and that second call finds the text already fixed.
        if (fixed == text)
            return;
        // The cursor position is taken before setPlainText resets it, then clamped to the possibly
        // shorter text.
        const int pos = e->textCursor().position();
        e->setPlainText(fixed);
        QTextCursor c = e->textCursor();
        c.setPosition(std::min<int>(pos, fixed.size()));
        e->setTextCursor(c);
    });
}

} // namespace

namespace EditLimits {

void apply(QWidget* editor, int maxLength)
{
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        if (maxLength >= 0)
            e->setMaxLength(maxLength);
        // An edit with a validator of its own keeps it and then gets no control-character
        // filtering.
        if (!e->validator())
            e->setValidator(new NoControlCharsValidator(e));
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) {
        limitMemo(e, maxLength);
    } else if (auto* e = qobject_cast<QTextEdit*>(editor)) {
        e->setAcceptRichText(false);
        limitMemo(e, maxLength);
    }
}

void applyColumn(QWidget* editor, const QString& table, const QString& column)
{
    // An empty table name means no length limit (-1).
    apply(editor, table.isEmpty() ? -1 : BookSchema::maxLength(table, column));
}

} // namespace EditLimits
