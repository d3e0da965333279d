/*
 * Builds the main window: a centred label, the window title and the application display name all
 * show SoftwareInfo->FullTitle.
 */
#include "frm_main.h"

#include "Public_unit.h"

#include <QApplication>
#include <QLabel>

Tmain_frm* main_frm = nullptr;

Tmain_frm::Tmain_frm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main_frm"));
    QApplication::setApplicationDisplayName(SoftwareInfo->FullTitle);
    setWindowTitle(SoftwareInfo->FullTitle);
    auto* label = new QLabel(SoftwareInfo->FullTitle, this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(800, 600);
}
