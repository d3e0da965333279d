/*
 * Records each prompt in shown and answers from separate queues: m_buttons for message boxes,
 * m_texts for text inputs, m_files shared by the open, save and folder choosers, and m_prints for
 * print setup.
 */
#include "ScriptedPrompter.h"

#include <QPrinter>

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

QMessageBox::StandardButton ScriptedPrompter::message(QMessageBox::Icon icon, const QString& title,
                                                      const QString& text, QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    shown.append({QStringLiteral("message"), icon, title, text, buttons});
    // A scripted button wins even when it is not among `buttons`. Failing that, the default button
    // is used, then the first of Ok, Yes, No, Cancel that is offered. For example, Yes|No with no
    // default answers Yes.
    if (!m_buttons.isEmpty())
        return m_buttons.takeFirst();
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::Ok;
}

std::optional<QString> ScriptedPrompter::inputText(const QString& title, const QString& label,
                                                   const QString&, bool)
{
    shown.append({QStringLiteral("input"), QMessageBox::NoIcon, title, label, {}});
    if (m_texts.isEmpty())
        return std::nullopt;
    const QVariant v = m_texts.takeFirst();
    // answerCancel queues an invalid QVariant, which reads as cancelled. The initial text and the
    // password flag are ignored.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

// The open, save and folder choosers take turns on this one queue, so answers must be queued in
// the order the code asks for them. An empty string reads as cancelled.
QString ScriptedPrompter::nextFile() { return m_files.isEmpty() ? QString() : m_files.takeFirst(); }

QString ScriptedPrompter::openFileName(const QString& title, const QString&, const QString& filter)
{
    shown.append({QStringLiteral("open"), QMessageBox::NoIcon, title, QString(), {}, filter});
    return nextFile();
}

QString ScriptedPrompter::saveFileName(const QString& title, const QString&, const QString& filter)
{
    shown.append({QStringLiteral("save"), QMessageBox::NoIcon, title, QString(), {}, filter});
    return nextFile();
}

QString ScriptedPrompter::existingDirectory(const QString& title, const QString&)
{
    shown.append({QStringLiteral("folder"), QMessageBox::NoIcon, title, QString(), {}});
    return nextFile();
}

bool ScriptedPrompter::printSetup(QPrinter& printer, int)
{
    shown.append({QStringLiteral("print"), QMessageBox::NoIcon, QString(), QString(), {}});
    const QString pdf = m_prints.isEmpty() ? QString() : m_prints.takeFirst();
    // An empty or missing answer cancels. Otherwise the printer writes a PDF to that path, and the
    // page count is ignored.
    if (pdf.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
}
