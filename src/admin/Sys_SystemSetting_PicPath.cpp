/*
 * Builds a folder-picker dialog: a tree over a file-system model that lists only directories and
 * drives, with one visible column and no header, and an edit box that follows the current tree
 * item. The constructor records the first instance in a global pointer, and the destructor clears
 * it only if it still points at this instance. The model draws its icons through a private
 * provider that looks only at the entry kind. "确定" accepts only when the edit box holds text,
 * whether that text was picked in the tree or typed.
 */
#include "EditLimits.h"
#include "Sys_SystemSetting_PicPath.h"

#include "Guard.h"
#include "public_Style.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

// Set by the first instance's constructor and cleared by that instance's destructor. Callers
// create the dialog when this is null.
TForm_Sys_SystemSetting_picPath* Form_Sys_SystemSetting_picPath = nullptr;

namespace {
// Plain folder and file icons from the entry's kind alone: nothing is opened
// or read to draw an entry (a special file can block a read for ever).
class PlainIcons : public QAbstractFileIconProvider {
public:
    // Made on the interface thread; the model asks from its reading thread.
    PlainIcons()
        : m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
          m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
    {
    }
    // For the kind-based overload, File gets the file icon and every other kind, such as folder,
    // drive or network, gets the folder icon.
    QIcon icon(IconType type) const override { return type == File ? m_file : m_folder; }
    QIcon icon(const QFileInfo& info) const override { return info.isDir() ? m_folder : m_file; }
    QString type(const QFileInfo& info) const override
    {
        // Feeds the model's type column, which the tree hides. Only these two texts are ever
        // returned.
        return info.isDir() ? QStringLiteral("文件夹") : QStringLiteral("文件");
    }

private:
    // Both icons are built once, on the interface thread, and handed out as copies on each
    // request.
    QIcon m_folder, m_file;
};

// Single-line text: no control characters.
void refuseControlChars(QLineEdit* e)
{
    e->setValidator(new NoControlCharsValidator(e));
}
} // namespace

TForm_Sys_SystemSetting_picPath::TForm_Sys_SystemSetting_picPath(QWidget* parent) : QDialog(parent)
{
    // Only the first instance becomes the shared one; a later instance leaves the pointer as it
    // is.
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
    // The provider is owned by m_icons and not by the model, because setIconProvider does not take
    // ownership. That is why the unique_ptr and the order of deletion in the destructor matter.
    m_icons = std::make_unique<PlainIcons>();
    m_model->setIconProvider(m_icons.get());
    // With no file watcher the tree does not refresh by itself when folders change elsewhere.
    // Custom directory icons are off, so the provider is the only source of icons.
    m_model->setOptions(QFileSystemModel::DontWatchForChanges | QFileSystemModel::DontUseCustomDirectoryIcons);
    // Only directories and drive roots are listed; "." and ".." are left out.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // setRootPath starts the model's background loading from the file-system root.
    m_model->setRootPath(QDir::rootPath());
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(m_model);
    // Column 0 holds the name. The size, type and date columns are hidden.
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

    // Every change of the current item, whether by mouse, keyboard or selectFolder, rewrites
    // Edit1, so a typed path is replaced as soon as the tree moves.
    Guard::connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this] { ShellTreeView1Change(); });
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { reject(); });

    resize(351, 372);
    // Opens on the home folder. If the model gives no valid index for it, nothing is selected and
    // Edit1 stays empty.
    selectFolder(QDir::homePath());
}

TForm_Sys_SystemSetting_picPath::~TForm_Sys_SystemSetting_picPath()
{
    // The model is a child, and children are deleted in ~QObject, which runs after m_icons is
    // destroyed. Deleting the model by hand keeps it from outliving the provider it points at.
    delete m_model;  // before its icon provider
    if (Form_Sys_SystemSetting_picPath == this)
        Form_Sys_SystemSetting_picPath = nullptr;
}

void TForm_Sys_SystemSetting_picPath::selectFolder(const QString& folder)
{
    const QModelIndex i = m_model->index(folder);
    // For a path the model has no index for, the current item and Edit1 stay as they were.
    if (!i.isValid())
        return;
    ShellTreeView1->setCurrentIndex(i);
    ShellTreeView1->scrollTo(i);
}

void TForm_Sys_SystemSetting_picPath::ShellTreeView1Change()
{
    const QModelIndex i = ShellTreeView1->currentIndex();
    // An invalid index clears the box; otherwise the box shows the model's absolute path of the
    // item.
    Edit1->setText(i.isValid() ? m_model->filePath(i) : QString());
}

void TForm_Sys_SystemSetting_picPath::cxButton1Click()
{
    // An empty box keeps the dialog open without a message; any other text is accepted as typed.
    if (Edit1->text().isEmpty())
        return;
    accept();
}
