#pragma once
#include <QDialog>

#include "ActionList.h"

class BatchTableModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class RowBinder;
class Tfrm_payout;

// The expense editor ("支出编辑"). It has no data of its own: it edits one
// row of the expense list's dataset (frm_payout), whose whole batch a save
// sends.
class Tfrm_payout_edit : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int EditMode MEMBER EditMode)
public:
    explicit Tfrm_payout_edit(QWidget* parent = nullptr);
    ~Tfrm_payout_edit() override;

    static QList<ActionInfo> actionInfos();

    // 2: the row is a new expense; 3: a stored one.
    int EditMode = 3;

    ActionList* ActionManager1 = nullptr;
    QLabel* Label1 = nullptr;  // the kind
    QLineEdit* cxDBTextEdit_paytime = nullptr;
    QLineEdit* cxDBTextEdit_totalprice = nullptr;
    QPlainTextEdit* cxDBMemo_remark = nullptr;
    QToolButton* SpeedButton_AddGoods = nullptr;
    QToolButton* SpeedButton_SaveAndExit = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // 关闭

    int row() const { return m_row; }
    // The row has unsaved changes, a box holds text the row does not, or
    // the row is new.
    bool IsDataModified() const;
    // Posts the typed text, then checks the row; a failure shows its
    // message and returns false.
    bool CheckInput();
    // The close question; false keeps the editor open.
    bool FormCloseQuery();

    void FormShow();
    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildUi();
    // Writes typed text into the row; text that is no valid value reaches
    // nothing and is refused with AppError.
    void postEdits();
    void showRow();
    bool dateEditing() const;
    // Drops the row's unsaved changes (a new row goes).
    void cancelEdits();

    void Action_SaveExecute();
    void Action_SaveAndExitExecute();
    void Action_AddGoodsExecute();
    void Action_CancleExecute();
    void Action_ExitExecute();

    Tfrm_payout* m_list;
    BatchTableModel* m_model;
    RowBinder* m_binder;
    int m_row;
    bool m_shown = false;
    int m_closeResult = QDialog::Rejected;
};

extern Tfrm_payout_edit* frm_payout_edit;
