#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class RowBinder;

// Names a new value-list entry ("请输入参数名称"). It has no data of its own:
// its edits show the current entry of the value-list screen, which is open
// meanwhile. "确定" (or any close but "取消") keeps the entry, "取消" drops it.
class TSys_TableFieldStatus_Edit_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TSys_TableFieldStatus_Edit_Frm(QWidget* parent = nullptr);
    ~TSys_TableFieldStatus_Edit_Frm() override;

    QLineEdit* cxDBTextEdit1 = nullptr;  // 编号 (read-only)
    QLineEdit* cxDBTextEdit2 = nullptr;  // 名称
    QPushButton* cxButton1 = nullptr;    // 确定
    QPushButton* cxButton2 = nullptr;    // 取消

    void done(int r) override;

private:
    RowBinder* m_binder = nullptr;
    bool m_cancelled = false;
};

extern TSys_TableFieldStatus_Edit_Frm* Sys_TableFieldStatus_Edit_Frm;
