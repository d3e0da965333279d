#pragma once
#include <QDialog>

#include "ActionList.h"
#include "DataGrid.h"

class BatchTableModel;
class OptionalDateEdit;
class QLabel;
class QMenu;
class QToolButton;

// The order-form list, shown to the user as receipts ("收据记录表"): every
// order form with its total; adds and edits them in the order-form editor,
// deletes them with what was generated from them, prints the shipment form,
// generates work, ware-out and shipment forms, shows and prints them, and
// sets the archive mark.
class Tfrm_GainBill_list : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_GainBill_list(QWidget* parent = nullptr);
    ~Tfrm_GainBill_list() override;

    static QList<ActionInfo> actionInfos();

    ActionList* ActionManager1 = nullptr;
    BatchTableModel* ADOQuery_Head = nullptr;
    GridLookup* ADOQuery_LK_isPay = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QMenu* PopupMenu_Operate = nullptr;
    QLabel* Label_Title = nullptr;
    OptionalDateEdit* cxDateEdit1 = nullptr;
    OptionalDateEdit* cxDateEdit2 = nullptr;
    QToolButton* SpeedButton_Query = nullptr;   // 查询
    QToolButton* SpeedButton_Extra = nullptr;   // 显示附加信息 / 隐藏附加信息
    QToolButton* SpeedButton_Add = nullptr;
    QToolButton* SpeedButton_Edit = nullptr;
    QToolButton* SpeedButton_Delete = nullptr;
    QToolButton* SpeedButton_Print = nullptr;
    QToolButton* SpeedButton_Operate = nullptr; // 操作: the operations menu
    QToolButton* SpeedButton_Close = nullptr;   // 关闭窗口

    void InitForm();
    // The date filter of "查询".
    void SpeedButton_QueryClick();
    // Shows or hides 优惠金额.
    void SpeedButton_ExtraClick();
    // Colours of a row by its paid mark: 0 orange, 1 black, other the grid's.
    GridRowStyle rowStyle(int sourceRow) const;
    // Reads the list again; the first row becomes current.
    void reread();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Action_AddExecute();
    void Action_EditExecute();
    void Action1_deleteExecute();
    void Action_printExecute();
    void CreateForm(int kind);
    void SetPigeonhole(bool archive);
    // Shows the forms of the kind generated from the selected order form.
    void ViewForm(int kind);
    QStringList selectedCodes() const;

    bool m_shown = false;
};

extern Tfrm_GainBill_list* frm_GainBill_list;
