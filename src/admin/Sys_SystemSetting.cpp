/*
 * Shows a one-page settings dialog with the custom-filter check box and the picture folder, and
 * refills both from the current settings every time it is shown. On "确定" it normalises the folder,
 * writes both values to the SYS_Setting section of the ini file, and updates PictureFolder before
 * accepting. "选择目录..." opens the shared folder picker and copies its path into the edit box only
 * when the picker is accepted. "取消" closes without writing anything.
 */
#include "EditLimits.h"
#include "Sys_SystemSetting.h"

#include "AppError.h"
#include "Guard.h"
#include "IniFile.h"
#include "Prompter.h"
#include "ProgramFolder.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "Sys_SystemSetting_PicPath.h"
#include "public_Style.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Registers a factory under the class name, so the screen opener can build this dialog from the
// name alone.
const ScreenOpener::Registration registration(QStringLiteral("TSYS_SystemSetting_Frm"),
                                              [] { return new TSYS_SystemSetting_Frm(); });

// Single-line text: no control characters.
void refuseControlChars(QLineEdit* e)
{
    e->setValidator(new NoControlCharsValidator(e));
}
} // namespace

TSYS_SystemSetting_Frm::TSYS_SystemSetting_Frm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SYS_SystemSetting_Frm"));
    setWindowTitle(QStringLiteral("系统设置"));
    setFont(TPublic_StyleControl::songFont(12));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet1"));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setVerticalSpacing(14);
    cxCheckBox_ShowCustomFilter = new QCheckBox(QStringLiteral("在列表界面显示\"自定义过滤条件\"按钮"), page);
    cxCheckBox_ShowCustomFilter->setObjectName(QStringLiteral("cxCheckBox_ShowCustomFilter"));
    grid->addWidget(cxCheckBox_ShowCustomFilter, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("图片保存路径"), page), 1, 0);
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    refuseControlChars(Edit1);
    grid->addWidget(Edit1, 1, 1);
    cxButton3 = new QPushButton(QStringLiteral("选择目录..."), page);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    // An auto-default button becomes the default when it has focus, so Enter could press it; with
    // auto-default off, Enter in the edit box presses nothing.
    cxButton3->setAutoDefault(false);
    grid->addWidget(cxButton3, 1, 2);
    // Row 2 stays empty and takes all spare height, which keeps the check box and folder row at
    // the top of the page.
    grid->setRowStretch(2, 1);
    cxPageControl1->addTab(page, QStringLiteral("界面设置"));
    root->addWidget(cxPageControl1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cxButton1 = new QPushButton(QStringLiteral("确定"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setAutoDefault(false);
    cxButton2 = new QPushButton(QStringLiteral("取消"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setAutoDefault(false);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    root->addLayout(buttons);

    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    // Cancel closes with Rejected and leaves the ini file and PictureFolder as they were.
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { reject(); });
    Guard::connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });

    // The size is fixed, so the single page never stretches.
    setFixedSize(486, 364);
}

TSYS_SystemSetting_Frm::~TSYS_SystemSetting_Frm() = default;

void TSYS_SystemSetting_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs on every show, not only the first, so the dialog always reopens with the stored values
    // and drops whatever a cancelled visit left in the boxes.
    Guard::run([this] { FormShow(); });
}

void TSYS_SystemSetting_Frm::FormShow()
{
    cxCheckBox_ShowCustomFilter->setChecked(IsShowCustomFilter());
    Edit1->setText(PictureFolder);
}

QString TSYS_SystemSetting_Frm::storedFolder(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // A relative text is joined to the program folder by plain concatenation, with no separator
    // added. For example, "pics" becomes ProgramFolder::path() + "pics", and then gains a trailing
    // '/'. An absolute "D:/img" becomes "D:/img/", and "D:/img/" is left unchanged.
    QString folder = QDir::isRelativePath(text) ? ProgramFolder::path() + text : text;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void TSYS_SystemSetting_Frm::cxButton1Click()
{
    // The result is empty only for an empty text, since every other path gains at least the
    // trailing '/'.
    const QString folder = storedFolder(Edit1->text());
    if (folder.isEmpty()) {
        // "/" alone would put the pictures at the root of the file system.
        Prompter::instance().message(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                                     QStringLiteral("请选择图片保存路径"), QMessageBox::Ok);
        return;
    }
    // Both keys are sent in one call. Without an open ini file the click ends in an AppError
    // before accept(), so the dialog stays open.
    if (!SysIniFile)
        throw AppError(QStringLiteral("没有打开配置文件 config.ini。"));
    SysIniFile->WriteStrings(QStringLiteral("SYS_Setting"),
                             {{QStringLiteral("ShowCustomFilter"),
                               cxCheckBox_ShowCustomFilter->isChecked() ? QStringLiteral("true")
                                                                        : QStringLiteral("false")},
                              {QStringLiteral("picPath"), folder}});
    // The box shows the normalised form, e.g. the absolute path with its '/', so the user sees
    // what was written.
    Edit1->setText(folder);
    // PictureFolder changes only after the write call returns, so the value in memory follows what
    // was sent to the file.
    PictureFolder = folder;
    accept();
}

void TSYS_SystemSetting_Frm::cxButton3Click()
{
    // Created on first use. Its constructor stores itself in the global pointer, and it is kept
    // afterwards, so the tree position and a typed path carry over to the next use.
    if (!Form_Sys_SystemSetting_picPath)
        new TForm_Sys_SystemSetting_picPath();
    // exec() blocks until the picker closes. A rejected picker leaves Edit1 unchanged.
    if (Form_Sys_SystemSetting_picPath->exec() == QDialog::Accepted)
        Edit1->setText(Form_Sys_SystemSetting_picPath->Edit1->text());
}
