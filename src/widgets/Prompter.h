#pragma once
#include <QMessageBox>
#include <QString>
#include <optional>

class QPrinter;
class QWidget;

// Every message box, question, input box and file or folder chooser of the
// program goes through the current Prompter. Tests install a scripted one.
class Prompter {
public:
    virtual ~Prompter() = default;

    virtual QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
        = 0;
    // nullopt when the user cancelled.
    virtual std::optional<QString> inputText(const QString& title, const QString& label,
                                             const QString& initial = QString(), bool password = false)
        = 0;
    // Empty when the user cancelled.
    virtual QString openFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString existingDirectory(const QString& title, const QString& dir) = 0;
    // The print dialog: false when the user cancelled; otherwise `printer`
    // holds the chosen printer, page range and copies.
    virtual bool printSetup(QPrinter& printer, int pageCount);

    static Prompter& instance();
    // Installs `p` (not owned); nullptr restores the standard one.
    static void install(Prompter* p);
};

// The standard prompter: Qt's modal dialogs, parented to the active window.
class DialogPrompter : public Prompter {
public:
    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    std::optional<QString> inputText(const QString& title, const QString& label, const QString& initial,
                                     bool password) override;
    QString openFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString existingDirectory(const QString& title, const QString& dir) override;
};

// Message boxes with the system's title "系统提示", through the Prompter.
void ShowInfoBox(const QString& message);
// True only when the user chose OK (closing the box counts as Cancel).
bool ShowConfirmBox(const QString& message);
