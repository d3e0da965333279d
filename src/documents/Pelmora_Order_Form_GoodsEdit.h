#pragma once
#include "MasterdataUi.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <QVariant>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class GridLookup;
class QComboBox;
class QLineEdit;
class QToolButton;
class RowBinder;

// The goods-line editor of an order form ("商品编辑界面"). It has no data of
// its own: it edits one row of the order form's line table, and the line
// waits in that table's cache until the order form is saved.
class TPelmora_Order_Form_GoodsEdit_Frm : public TCloseQueryDialog {
    Q_OBJECT
    Q_PROPERTY(int EditMode MEMBER EditMode)
    Q_PROPERTY(QObject* DetailDataSet MEMBER DetailDataSet)
    Q_PROPERTY(int DetailRow MEMBER DetailRow)
    Q_PROPERTY(QString HeadCode MEMBER HeadCode)
public:
    explicit TPelmora_Order_Form_GoodsEdit_Frm(QWidget* parent = nullptr);
    ~TPelmora_Order_Form_GoodsEdit_Frm() override;

    // 2: the row is a new line; 3: an existing one.
    int EditMode = 3;
    // The order form's line table (a BatchTableModel) and the row to edit.
    QObject* DetailDataSet = nullptr;
    int DetailRow = -1;
    // Head_Code of the lines that 增加下个商品 appends.
    QString HeadCode;

    static QList<ActionInfo> actionInfos();

    ActionList* ActionManager1 = nullptr;
    GridLookup* ADOQuery_LK_Goods_name = nullptr;
    GridLookup* ADOQuery_LK_Goods_Unit = nullptr;

    QToolButton* SpeedButton_AddGoods = nullptr;     // 增加下个商品
    QToolButton* SpeedButton_SaveAndExit = nullptr;  // 保存并关闭
    QToolButton* SpeedButton_Close = nullptr;        // 关闭
    QToolButton* SpeedButton_CustomerPrice = nullptr; // 客户单价表 (hidden)
    QLineEdit* cxDBTextEdit_GoodsCode = nullptr;
    QComboBox* cxDBLookupComboBox_GoodsName = nullptr;
    QToolButton* cxButton_GoodsName = nullptr;
    QLineEdit* cxDBTextEdit_ModelSize = nullptr;
    QComboBox* cxDBLookupComboBox_Unit = nullptr;
    QToolButton* cxButton_Unit = nullptr;
    QLineEdit* cxDBTextEdit_Price = nullptr;
    QLineEdit* cxDBTextEdit_Qty = nullptr;
    QLineEdit* cxDBTextEdit_TotalPrice = nullptr;

    BatchTableModel* model() const { return m_model; }
    int row() const { return m_row; }

    // Writes typed text into the line.
    void postEdits();
    // The line needs saving or cancelling.
    bool IsDataModified();
    // The checks; a failure shows its message.
    bool CheckInput();
    bool FormCloseQuery() override;

    // A choice in a look-up (a goods name brings its defaults).
    void chooseGoodsName(const QString& statusValue);
    void chooseUnit(const QString& statusValue);
    // The pickers beside the look-ups.
    void cxButton_GoodsNameClick();
    void cxButton_UnitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void InitForm();
    void loadLookups();
    void showRow();
    void takeSnapshot();
    void setField(const QString& field, const QVariant& value);
    void pick(const QString& field);
    bool closeQuery();
    void modelChanged(const QModelIndex& from, const QModelIndex& to);

    void Action_SaveExecute();
    void Action_CancleExecute();
    void Action_SaveAndExitExecute();
    void Action_AddGoodsExecute();

    QPointer<BatchTableModel> m_model;
    RowBinder* m_binder = nullptr;
    int m_row = -1;
    bool m_shown = false;
    // The line as shown or last saved here.
    QVector<QVariant> m_snapshot;
    bool m_snapshotUnchanged = false;
    bool m_restoring = false;
};

extern TPelmora_Order_Form_GoodsEdit_Frm* Pelmora_Order_Form_GoodsEdit_Frm;
