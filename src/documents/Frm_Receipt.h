#pragma once
#include "MasterdataUi.h"

#include <QHash>
#include <QList>
#include <QString>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// The receipts of one quotation ("收据列表"): its payment state, its
// receipts and the receipt lines that every receipt prints. Receipts and
// lines are written row by row as they are posted; the lines are generated
// from the quotation's goods lines on the first showing and by 重置明细.
class TForm_Receipt : public TCloseQueryDialog {
    Q_OBJECT
    Q_PROPERTY(QString QuotationBillNo MEMBER QuotationBillNo)
public:
    explicit TForm_Receipt(QWidget* parent = nullptr);
    ~TForm_Receipt() override;

    QString QuotationBillNo;

    static QList<ActionInfo> actionInfos();
    // Generates the quotation's receipt lines; on failure everything is
    // rolled back and the roll-back message is shown. True on success.
    static bool BuildReceiptDetail(const QString& billNo);
    // 重置明细: asks, then generates the lines again. True when regenerated.
    static bool ResetReceiptLines(const QString& billNo);

    ActionList* ActionManager1 = nullptr;
    BatchTableModel* ADOQuery_Quotation_Head = nullptr;
    BatchTableModel* ADOTable_Receipt_head = nullptr;
    BatchTableModel* ADOTable_Receipt_Detail = nullptr;

    QLabel* Label_Title = nullptr;
    QToolButton* ToolButton_Close = nullptr;
    QPushButton* cxButton_Other = nullptr;  // 其它
    QWidget* Item_preferential = nullptr;
    DataGrid* cxGrid_Receipt = nullptr;
    DataGrid* cxGrid_Detail = nullptr;
    QPushButton* cxButton_Print = nullptr;
    QPushButton* cxButton_AddReceipt = nullptr;
    QPushButton* cxButton_DeleteReceipt = nullptr;
    QPushButton* cxButton_Deposit = nullptr;
    QPushButton* cxButton_AddGoods = nullptr;
    QPushButton* cxButton_DeleteGoods = nullptr;
    QPushButton* cxButton_Reset = nullptr;

    // Show handler (Action_InitDataSource).
    void InitForm();
    bool isOpened() const { return m_opened; }
    // The text that the head panel shows for a field of the quotation.
    QString headText(const QString& field) const;
    // Writes every unposted receipt and line.
    void postAll();

    bool FormCloseQuery() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadHead();
    // The quotation's row as read last, in the head boxes.
    void showHead();
    void reloadReceipts();
    void reloadLines();
    void onLineChanged(int row, int column);
    void Action_PrintExecute();
    void Action_AddReceiptExecute();
    void Action_DeleteReceiptExecute();
    void Action_DepositExecute();
    void Action_AddGoodsExecute();
    void Action_DeleteGoodsExecute();
    void Action_ResetExecute();
    void Action_GoodsEditExecute();

    QHash<QString, QLineEdit*> m_headEdits;
    bool m_opened = false;
    bool m_failed = false;
    bool m_recomputing = false;
};

extern TForm_Receipt* Form_Receipt;
