#include "MasterdataUi.h"

#include "Prompter.h"
#include "public_Style.h"

#include <QGuiApplication>
#include <QWidget>

namespace MasterdataUi {

void info(const QString& text)
{
    Prompter::instance().message(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}

bool confirm(const QString& text)
{
    return Prompter::instance().message(QMessageBox::Question, QStringLiteral("确认"), text,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void applyStyle(QWidget* widget, const QString& name)
{
    TPublic_StyleControl::apply(widget, name);
}

} // namespace MasterdataUi
