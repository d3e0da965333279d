#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "系统设置": the custom-filter switch of the list screens and the goods
// picture folder, written to config.ini by "确定".
class TSYS_SystemSetting_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TSYS_SystemSetting_Frm(QWidget* parent = nullptr);
    ~TSYS_SystemSetting_Frm() override;

    QTabWidget* cxPageControl1 = nullptr;
    QCheckBox* cxCheckBox_ShowCustomFilter = nullptr;
    QLineEdit* Edit1 = nullptr;        // 图片保存路径
    QPushButton* cxButton3 = nullptr;  // 选择目录...
    QPushButton* cxButton1 = nullptr;  // 确定
    QPushButton* cxButton2 = nullptr;  // 取消

    // The folder as it is stored: under the program folder when relative,
    // ending with '/'. Empty for an empty text.
    static QString storedFolder(const QString& text);

    void FormShow();
    void cxButton1Click();
    void cxButton3Click();

protected:
    void showEvent(QShowEvent* e) override;
};
