#include "MasterdataUi.h"

#include "Prompter.h"

#include <QGuiApplication>
#include <QWidget>

#if __has_include("public_Style.h")
#include "public_Style.h"
#define KELVORA_HAS_PUBLIC_STYLE 1
#endif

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
#ifdef KELVORA_HAS_PUBLIC_STYLE
    TPublic_StyleControl::apply(widget, name);
#else
    QString qss;
    if (name == QLatin1String("TreeListStyleSheet_ZQ"))
        qss = QStringLiteral("QTreeView { font-family: \"宋体\", \"Noto Sans CJK SC\"; font-size: 12px; background: navy;"
                             " color: #DAEFEF; selection-background-color: yellow; selection-color: black; }"
                             "QTreeView::item:hover { background: yellow; color: black; }"
                             "QTreeView::item:selected { background: yellow; color: black; }");
    else if (name == QLatin1String("dxLayoutWebLookAndFeel2"))
        qss = QStringLiteral("QGroupBox { border: 0px; margin-top: 18px; padding: 3px 3px 0px 3px; }"
                             "QGroupBox::title { subcontrol-origin: margin; left: 3px; color: #8080FF; }");
    widget->setStyleSheet(widget->styleSheet() + qss);
#endif
}

} // namespace MasterdataUi
