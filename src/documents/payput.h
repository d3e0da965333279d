#pragma once
#include <QDialog>

#include "ActionList.h"

class BatchTableModel;
class DataGrid;
class GridLookup;
class OptionalDateEdit;
class QLabel;
class QToolButton;

// The expense list ("支出管理"): the expenses of one subject, chosen by
// PayoutKind (0 运输费, 1 工资, 2 日杂费, 4 汇款; any other: every subject).
// The expense editor works on this screen's rows (ADOQuery_Head).
class Tfrm_payout : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int PayoutKind MEMBER PayoutKind)
public:
    explicit Tfrm_payout(QWidget* parent = nullptr);
    ~Tfrm_payout() override;

    static QList<ActionInfo> actionInfos();

    int PayoutKind = 0;

    ActionList* ActionManager1 = nullptr;
    BatchTableModel* ADOQuery_Head = nullptr;
    GridLookup* ADOQuery_LK_subjec_name = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QLabel* Label_Title = nullptr;
    OptionalDateEdit* cxDateEdit1 = nullptr;
    OptionalDateEdit* cxDateEdit2 = nullptr;
    QToolButton* SpeedButton4 = nullptr;  // 查询
    QToolButton* SpeedButton_Add = nullptr;
    QToolButton* SpeedButton_Edit = nullptr;
    QToolButton* SpeedButton6 = nullptr;  // 删除
    QToolButton* SpeedButton7 = nullptr;  // 关闭窗口

    // The row that the editor works on (set before it opens).
    int EditRow() const { return m_editRow; }

    void InitForm();
    // The date filter of "查询".
    void SpeedButton4Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Action_AddExecute();
    void Action_EditExecute();
    void Action_DeleteExecute();
    void openEditor(int row, int editMode);

    int m_editRow = -1;
    bool m_shown = false;
};

extern Tfrm_payout* frm_payout;
