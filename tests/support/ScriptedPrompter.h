#pragma once
#include "Prompter.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// A Prompter for tests: records every prompt and answers from a script.
// Unscripted message boxes answer with their default button (or the first
// of Ok/Yes/...), inputs and file choosers with "cancelled".
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString kind;  // "message", "input", "open", "save", "folder"
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QString filter;  // file choosers: the filter offered
    };

    ScriptedPrompter() { Prompter::install(this); }
    ~ScriptedPrompter() override { Prompter::install(nullptr); }

    // Answers, used in order.
    void answer(QMessageBox::StandardButton b) { m_buttons.append(b); }
    void answerText(const QString& t) { m_texts.append(QVariant(t)); }
    void answerCancel() { m_texts.append(QVariant()); }
    void answerFile(const QString& path) { m_files.append(path); }
    // The print dialog: print to this PDF file (an empty path cancels).
    void answerPrint(const QString& pdfPath) { m_prints.append(pdfPath); }

    QList<Shown> shown;
    QStringList texts() const;  // the text of every prompt, in order
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }

    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    std::optional<QString> inputText(const QString& title, const QString& label, const QString& initial,
                                     bool password) override;
    QString openFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString existingDirectory(const QString& title, const QString& dir) override;
    bool printSetup(QPrinter& printer, int pageCount) override;

private:
    QString nextFile();
    QList<QMessageBox::StandardButton> m_buttons;
    QList<QVariant> m_texts;
    QStringList m_files;
    QStringList m_prints;
};
