#pragma once
#include <QDialog>
#include <QList>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class QLineEdit;
class QPushButton;
class RowBinder;

// "使用单位信息": the first row of Sys_Corp, shown read-only until "修改";
// "保存" sends the row, "取消修改" restores it. Closing while editing saves
// without asking.
class TSYS_CurrCorpInfo_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TSYS_CurrCorpInfo_Frm(QWidget* parent = nullptr);
    ~TSYS_CurrCorpInfo_Frm() override;

    static QList<ActionInfo> actionInfos();

    ActionList* ActionManager1 = nullptr;
    BatchTableModel* ADOTable1 = nullptr;
    RowBinder* DataSource1 = nullptr;
    QPushButton* Button_Edit = nullptr;
    QPushButton* Button_Save = nullptr;
    QPushButton* Button_Cancel = nullptr;
    // In the order of the layout.
    QLineEdit* cxDBTextEdit_Corp_name = nullptr;
    QLineEdit* cxDBTextEdit_Corp_telephone = nullptr;
    QLineEdit* cxDBTextEdit_Corp_address = nullptr;
    QLineEdit* cxDBTextEdit_Tax_no = nullptr;
    QLineEdit* cxDBTextEdit_Bank_code = nullptr;
    QLineEdit* cxDBTextEdit_Linkman_name = nullptr;
    QLineEdit* cxDBTextEdit_Linkman_telephone = nullptr;
    QLineEdit* cxDBTextEdit_Linkman_email = nullptr;

    QList<QLineEdit*> editors() const { return m_editors; }
    // True between "修改" and "保存" / "取消修改".
    bool isEditMode() const { return m_editMode; }
    // Set by every change of the data since show, save or cancel.
    bool DataChanged = false;

    void FormShow();
    // The close check: saves in edit mode; false keeps the screen open.
    bool FormCloseQuery();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Action_EditExecute();
    void Action_SaveExecute();
    void Action_CancelExecute();
    void setEditMode(bool on);
    bool m_editMode = false;
    bool m_shown = false;
    bool m_closing = false;
    QList<QLineEdit*> m_editors;
};

extern TSYS_CurrCorpInfo_Frm* SYS_CurrCorpInfo_Frm;
