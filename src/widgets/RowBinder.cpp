/*
 * Keeps a set of editor widgets in step with one row of a BatchTableModel. bind() records each
 * editor with its field, applies the column's limits, hooks the editor's textChanged signal to
 * propagate() and fills the editor from the row. load() refills every editor from the row,
 * isEditing() compares editor text with the row, and post() writes the differing text back with
 * setValue. m_loading is raised while the code itself sets editor text, so those changes are not
 * copied into the other editors.
 */
#include "RowBinder.h"
#include "Guard.h"

#include "BatchTableModel.h"
#include "EditLimits.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

RowBinder::RowBinder(BatchTableModel* model, int row, QObject* parent) : QObject(parent), m_model(model), m_row(row)
{
}

QString RowBinder::editorText(const QWidget* editor)
{
    if (auto* e = qobject_cast<const QLineEdit*>(editor))
        return e->text();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(editor))
        return e->toPlainText();
    if (auto* e = qobject_cast<const QTextEdit*>(editor))
        return e->toPlainText();
    return QString();
}

void RowBinder::setEditorText(QWidget* editor, const QString& text)
{
    // An editor that already shows the text is left untouched, so it emits no textChanged for it.
    if (editorText(editor) == text)
        return;
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(editor))
        e->setPlainText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(editor))
        e->setPlainText(text);
}

void RowBinder::bind(QWidget* editor, const QString& field)
{
    m_bindings.append({editor, field});
    EditLimits::applyColumn(editor, m_model ? m_model->tableName() : QString(), field);
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        Guard::connect(e, &QLineEdit::textChanged, this, [this, e] { propagate(e); });
    else if (auto* e = qobject_cast<QPlainTextEdit*>(editor))
        Guard::connect(e, &QPlainTextEdit::textChanged, this, [this, e] { propagate(e); });
    else if (auto* e = qobject_cast<QTextEdit*>(editor))
        Guard::connect(e, &QTextEdit::textChanged, this, [this, e] { propagate(e); });
    // The textChanged fired by filling the editor arrives while m_loading is set, so propagate()
    // ignores it instead of copying the row's value into other editors.
    m_loading = true;
    setEditorText(editor, rowText(field));
    m_loading = false;
}

void RowBinder::propagate(QWidget* from)
{
    if (m_loading)
        return;
    QString field;
    // If an editor was bound more than once, the field of its last binding is used.
    for (const Binding& b : m_bindings)
        if (b.editor == from)
            field = b.field;
    const QString text = editorText(from);
    m_loading = true;
    for (const Binding& b : m_bindings)
        if (b.editor && b.editor != from && b.field.compare(field, Qt::CaseInsensitive) == 0)
            setEditorText(b.editor, text);
    m_loading = false;
}

void RowBinder::setRow(int row)
{
    m_row = row;
    load();
}

QString RowBinder::rowText(const QString& field) const
{
    if (!m_model)
        return QString();
    const QVariant v = m_model->value(m_row, field);
    // A null value shows as empty text, so an empty editor on a null field does not count as
    // editing.
    return v.isNull() ? QString() : v.toString();
}

void RowBinder::load()
{
    m_loading = true;
    for (const Binding& b : m_bindings)
        if (b.editor)
            setEditorText(b.editor, rowText(b.field));
    m_loading = false;
}

bool RowBinder::isEditing() const
{
    for (const Binding& b : m_bindings)
        if (b.editor && editorText(b.editor) != rowText(b.field))
            return true;
    return false;
}

void RowBinder::post()
{
    if (!m_model)
        return;
    for (const Binding& b : m_bindings) {
        if (!b.editor)
            continue;
        const QString text = editorText(b.editor);
        // Only changed fields are written. For example, an editor holding "abc" over a row value
        // "abc" causes no setValue call.
        if (text != rowText(b.field))
            m_model->setValue(m_row, b.field, text);
    }
}
