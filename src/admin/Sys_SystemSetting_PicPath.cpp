#include "EditLimits.h"
#include "Sys_SystemSetting_PicPath.h"

#include "Guard.h"
#include "public_Style.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TForm_Sys_SystemSetting_picPath* Form_Sys_SystemSetting_picPath = nullptr;

namespace {
// Single-line text: no control characters.
void refuseControlChars(QLineEdit* e)
{
    e->setValidator(new NoControlCharsValidator(e));
}
} // namespace

TForm_Sys_SystemSetting_picPath::TForm_Sys_SystemSetting_picPath(QWidget* parent) : QDialog(parent)
{
    if (!Form_Sys_SystemSetting_picPath)
        Form_Sys_SystemSetting_picPath = this;
    setObjectName(QStringLiteral("Form_Sys_SystemSetting_picPath"));
    setWindowTitle(QStringLiteral("选择图片存放目录"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c)
        ShellTreeView1->hideColumn(c);
    ShellTreeView1->header()->hide();
    ShellTreeView1->setRootIndex(m_model->index(QDir::rootPath()));
    root->addWidget(ShellTreeView1, 1);

    Label1 = new QLabel(QStringLiteral("当前路径"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    root->addWidget(Label1);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    refuseControlChars(Edit1);
    root->addWidget(Edit1);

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

    Guard::connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this] { ShellTreeView1Change(); });
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { reject(); });

    resize(351, 372);
    selectFolder(QDir::homePath());
}

TForm_Sys_SystemSetting_picPath::~TForm_Sys_SystemSetting_picPath()
{
    if (Form_Sys_SystemSetting_picPath == this)
        Form_Sys_SystemSetting_picPath = nullptr;
}

void TForm_Sys_SystemSetting_picPath::selectFolder(const QString& folder)
{
    const QModelIndex i = m_model->index(folder);
    if (!i.isValid())
        return;
    ShellTreeView1->setCurrentIndex(i);
    ShellTreeView1->scrollTo(i);
}

void TForm_Sys_SystemSetting_picPath::ShellTreeView1Change()
{
    const QModelIndex i = ShellTreeView1->currentIndex();
    Edit1->setText(i.isValid() ? m_model->filePath(i) : QString());
}

void TForm_Sys_SystemSetting_picPath::cxButton1Click()
{
    if (Edit1->text().isEmpty())
        return;
    accept();
}
