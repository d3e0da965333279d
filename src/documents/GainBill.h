#pragma once
#include "MasterdataUi.h"

#include <QString>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class DataGrid;
class GainBillDocument;
class GridLookup;
class OptionalDateEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class RowBinder;

// The order-form editor, shown to the user as a receipt ("收款收据"): the
// head of one order form and its goods lines, saved together.
class Tfrm_GainBill : public TCloseQueryDialog {
    Q_OBJECT
    Q_PROPERTY(int EditMode MEMBER EditMode)
    Q_PROPERTY(QString OrderFormCode MEMBER OrderFormCode)
public:
    explicit Tfrm_GainBill(QWidget* parent = nullptr);
    ~Tfrm_GainBill() override;

    // 2: a new order form; 3: the order form OrderFormCode. 3 after a save.
    int EditMode = 2;
    QString OrderFormCode;

    static QList<ActionInfo> actionInfos();

    ActionList* ActionManager1 = nullptr;
    GainBillDocument* document() const { return m_doc; }
    BatchTableModel* ADOQuery_Head = nullptr;
    BatchTableModel* ADOTable_Detail = nullptr;
    GridLookup* ADOQuery_LK_Goods_name = nullptr;
    GridLookup* ADOQuery_LK_Goods_Unit = nullptr;

    QToolButton* SpeedButton_Save = nullptr;
    QToolButton* SpeedButton_Print = nullptr;
    QToolButton* SpeedButton_Close = nullptr;
    QLineEdit* cxDBTextEdit_Code = nullptr;            // 贵宾号
    QLineEdit* cxDBTextEdit_GainCustomerName = nullptr; // 酒楼名称
    QLineEdit* cxDBTextEdit_LinkMan = nullptr;          // 客户名称
    OptionalDateEdit* cxDBDateEdit_SendDate = nullptr;  // 交货日期
    QLineEdit* cxDBTextEdit_Earnest = nullptr;          // 已收订金
    QCheckBox* cxDBCheckBox_isPay = nullptr;            // 已经付清余额
    OptionalDateEdit* cxDBDateEdit_PayOverDate = nullptr; // 付清日期
    OptionalDateEdit* cxDBTextEdit_KeyinDate = nullptr; // 订货日期
    QLineEdit* cxDBTextEdit_Telephon = nullptr;         // 电话
    QPlainTextEdit* cxDBMemo_Remark = nullptr;          // 备注
    QPushButton* cxButton_Other = nullptr;              // 其他
    QWidget* dxLayoutItem_Preferential = nullptr;       // 优惠 (label and box)
    QLineEdit* cxDBTextEdit_Preferential = nullptr;
    QPushButton* cxButton_AddGoods = nullptr;
    QPushButton* cxButton_GoodsEdit = nullptr;
    QPushButton* cxButton_DeleteGoods = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;

    // Success of the last 保存 / 退出检查是否已修改 (close and print read it).
    bool saveSucceeded() const { return m_saved; }
    bool checkChangeSucceeded() const { return m_checkOk; }

    // Writes text still being typed into the head.
    void postEdits();
    // Unsaved edits, typed text included.
    bool isChanged();
    // Runs 退出检查是否已修改; false keeps the screen open.
    bool FormCloseQuery() override;
    // Plain handlers.
    void cxDBCheckBox_isPayClick();
    void cxButton_OtherClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // A head box, its field and the caption that names it in messages.
    struct HeadBox {
        QWidget* editor;
        QString field;
        QString caption;
        bool text;  // limited to its column's length
    };
    QList<HeadBox> headBoxes() const;
    void buildUi();
    void InitForm();
    void showHead();
    void refreshLookups();
    // Opens the goods-line editor on `row`.
    void openLineEditor(int mode, int row);
    bool runSaveFromCode();

    void Action_SaveExecute();
    void Action_PrintExecute();
    void Action_AddGoodsExecute();
    void Action_GoodsEditExecute();
    void Action_DeleteGoodsExecute();
    void Action_CheckChangeExecute();

    GainBillDocument* m_doc;
    RowBinder* m_binder;
    bool m_shown = false;
    bool m_saved = false;
    bool m_checkOk = true;
};

extern Tfrm_GainBill* frm_GainBill;
