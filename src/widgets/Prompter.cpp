/*
 * Routes each dialog through one replaceable Prompter. instance() returns the installed prompter
 * or a standard DialogPrompter, which opens Qt's modal dialogs over the active modal widget, else
 * the active window. printSetup is a base-class default that any prompter inherits unless it
 * overrides it. ShowInfoBox, ShowConfirmBox and the CoreNotice sink all go through instance(), so
 * an installed prompter sees each of them.
 */
#include "Prompter.h"

#include "CoreNotice.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// Not owned; the installer keeps it alive while it is installed.
Prompter* g_installed = nullptr;

QWidget* parentWindow()
{
    // A modal dialog that is open takes precedence, so a new box stacks over it rather than the
    // window beneath.
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}
}

Prompter& Prompter::instance()
{
    static DialogPrompter standard;
    // The standard prompter is built on first call; install() affects every later call.
    return g_installed ? *g_installed : standard;
}

void Prompter::install(Prompter* p) { g_installed = p; }

QMessageBox::StandardButton DialogPrompter::message(QMessageBox::Icon icon, const QString& title,
                                                    const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parentWindow());
    // With NoButton, QMessageBox picks its own default.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const int r = box.exec();
    // exec() returns the value of the clicked standard button, which is cast back here.
    return QMessageBox::StandardButton(r);
}

std::optional<QString> DialogPrompter::inputText(const QString& title, const QString& label,
                                                 const QString& initial, bool password)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), title, label,
                                               password ? QLineEdit::Password : QLineEdit::Normal,
                                               initial, &ok);
    // Cancel gives nullopt, so an empty but accepted text stays distinguishable.
    if (!ok)
        return std::nullopt;
    return text;
}

QString DialogPrompter::openFileName(const QString& title, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), title, dir, filter);
}

QString DialogPrompter::saveFileName(const QString& title, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parentWindow(), title, dir, filter);
}

QString DialogPrompter::existingDirectory(const QString& title, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parentWindow(), title, dir);
}

bool Prompter::printSetup(QPrinter& printer, int pageCount)
{
    QPrintDialog dialog(&printer, parentWindow());
    // qMax keeps the range valid when pageCount is 0 or negative: 1 to 1.
    dialog.setMinMax(1, qMax(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

void ShowInfoBox(const QString& message)
{
    Prompter::instance().message(QMessageBox::Information, QStringLiteral("系统提示"), message, QMessageBox::Ok);
}

bool ShowConfirmBox(const QString& message)
{
    // OK is the default button, so Enter confirms.
    return Prompter::instance().message(QMessageBox::Question, QStringLiteral("系统提示"), message,
                                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

namespace {
// Widget-free code reports through the prompter as a plain box.
const bool g_noticeSink = [] {
    // Set while this file's statics are initialized; each notice then becomes a plain OK box of
    // the current prompter.
    CoreNotice::setSink([](const QString& title, const QString& text) {
        Prompter::instance().message(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    });
    return true;
}();
}
