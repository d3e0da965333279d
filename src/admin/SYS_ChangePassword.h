#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "修改密码": a new password for the logged-in user, typed twice; stored as
// an Argon2id hash.
class TSYS_ChangePassword_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TSYS_ChangePassword_Frm(QWidget* parent = nullptr);
    ~TSYS_ChangePassword_Frm() override;

    QLineEdit* cxTextEdit_newpsw = nullptr;
    QLineEdit* cxTextEdit_comfirm = nullptr;
    QCheckBox* cxCheckBox1 = nullptr;  // 显示密码
    QPushButton* cxButton1 = nullptr;  // 确定
    QPushButton* cxButton2 = nullptr;  // 取消

    void cxButton1Click();
    void cxCheckBox1Click();

protected:
    void showEvent(QShowEvent* e) override;
};

extern TSYS_ChangePassword_Frm* SYS_ChangePassword_Frm;
