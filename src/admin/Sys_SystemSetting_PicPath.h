#pragma once
#include <QDialog>
#include <memory>

class QAbstractFileIconProvider;

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// "选择图片存放目录": a folder tree of the file system and the chosen path,
// editable. Created once and reused, so its choice stays from one use to
// the next. Accepted only with a path.
class TForm_Sys_SystemSetting_picPath : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Sys_SystemSetting_picPath(QWidget* parent = nullptr);
    ~TForm_Sys_SystemSetting_picPath() override;

    QTreeView* ShellTreeView1 = nullptr;
    QFileSystemModel* folders() const { return m_model; }
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* cxButton1 = nullptr;  // 确定
    QPushButton* cxButton2 = nullptr;  // 取消

    // Selects `folder` in the tree (Edit1 follows).
    void selectFolder(const QString& folder);

    void ShellTreeView1Change();
    void cxButton1Click();

private:
    std::unique_ptr<QAbstractFileIconProvider> m_icons;  // outlives the model
    QFileSystemModel* m_model = nullptr;
};

extern TForm_Sys_SystemSetting_picPath* Form_Sys_SystemSetting_picPath;
