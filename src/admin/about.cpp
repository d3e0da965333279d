/*
 * Builds the 关于 dialog: a fixed-size white window with a two-row grid of product name and version.
 * The product name is set once in the constructor, and the version text is filled in each time the
 * dialog is shown.
 */
#include "about.h"

#include "Guard.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "public_Style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Hands ScreenOpener the name "TAbout_Frm" and a factory that creates a new parentless dialog on
// each call.
const ScreenOpener::Registration registration(QStringLiteral("TAbout_Frm"), [] { return new TAbout_Frm(); });
}

TAbout_Frm::TAbout_Frm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("About_Frm"));
    setWindowTitle(QStringLiteral("关于"));
    setFont(TPublic_StyleControl::songFont(12));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(40, 40, 40, 24);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(12);
    grid->addWidget(new QLabel(QStringLiteral("产品名称："), this), 0, 0);
    Label_ProductName = new QLabel(QStringLiteral("Kelvora单机版"), this);
    Label_ProductName->setObjectName(QStringLiteral("Label_ProductName"));
    grid->addWidget(Label_ProductName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("软件版本："), this), 1, 0);
    Label_Version = new QLabel(this);
    Label_Version->setObjectName(QStringLiteral("Label_Version"));
    grid->addWidget(Label_Version, 1, 1);
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);
    root->addStretch();

    // The bottom stretch added to root keeps the grid at the top of the fixed window.
    setFixedSize(564, 265);
}

void TAbout_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs through Guard::run after the base class has handled the show.
    Guard::run([this] { FormShow(); });
}

// When SoftwareInfo is null the label is set to empty text, so it never keeps a version from an
// earlier show.
void TAbout_Frm::FormShow() { Label_Version->setText(SoftwareInfo ? SoftwareInfo->VersionText : QString()); }
