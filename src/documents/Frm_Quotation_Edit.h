#pragma once
#include "MasterdataUi.h"
#include "QuotationRecords.h"

#include <QHash>
#include <QList>
#include <QString>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class DataGrid;
class GridLookup;
class OptionalDateEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

// The quotation editor ("订货单编辑"): one quotation's head and its goods
// lines. EditMode 2 writes a new quotation, 3 opens QuotationBillNo, 5 writes
// a new one with the customer data of CopySourceBillNo; a save sets it to 3.
// Head and lines are saved together in one transaction.
class TForm_Quotation_Edit : public TCloseQueryDialog {
    Q_OBJECT
    Q_PROPERTY(int EditMode MEMBER EditMode)
    Q_PROPERTY(QString QuotationBillNo MEMBER QuotationBillNo)
    Q_PROPERTY(QString CopySourceBillNo MEMBER CopySourceBillNo)
public:
    explicit TForm_Quotation_Edit(QWidget* parent = nullptr);
    ~TForm_Quotation_Edit() override;

    int EditMode = 2;
    QString QuotationBillNo;
    QString CopySourceBillNo;

    static QList<ActionInfo> actionInfos();
    // The goods look-up texts of a stored quotation's lines (its BillNo bound).
    static QString GoodsLookupSql();

    ActionList* ActionManager1 = nullptr;
    BatchTableModel* ADOQuery_Head = nullptr;
    BatchTableModel* ADOTable_Detail = nullptr;
    GridLookup* LK_GoodsName = nullptr;
    GridLookup* LK_GoodsSize = nullptr;
    GridLookup* LK_GoodsUnit = nullptr;
    GridLookup* ADOQuery_LK_Customer = nullptr;

    QLabel* Label_Title = nullptr;
    QToolButton* ToolButton_Save = nullptr;
    QToolButton* ToolButton_Receipt = nullptr;
    QToolButton* ToolButton_Print = nullptr;
    QToolButton* ToolButton_PrintCaiGou = nullptr;
    QToolButton* ToolButton_Close = nullptr;
    QMenu* PopupMenu_Operate = nullptr;

    QLineEdit* cxDBTextEdit_BillNo = nullptr;
    QLineEdit* cxDBTextEdit_ClientName = nullptr;
    QLineEdit* cxDBTextEdit_Rummery = nullptr;
    QLineEdit* cxDBTextEdit_Country = nullptr;
    QLineEdit* cxDBTextEdit_Freight = nullptr;
    QLineEdit* cxDBTextEdit_earnest = nullptr;
    QLineEdit* cxDBTextEdit_KeyinDate = nullptr;
    OptionalDateEdit* cxDBDateEdit_OrderDate = nullptr;
    OptionalDateEdit* cxDBDateEdit_SendDate = nullptr;
    QLineEdit* cxDBTextEdit_telephon = nullptr;
    QLineEdit* cxDBTextEdit_Remark = nullptr;
    QLineEdit* cxDBTextEdit_preferential = nullptr;
    QWidget* Item_preferential = nullptr;
    QPushButton* cxButton_Other = nullptr;
    QWidget* Group_Customer = nullptr;  // hidden customer look-up
    QLineEdit* cxDBLookup_ClientNo = nullptr;
    QLabel* Label_Warning = nullptr;

    DataGrid* cxGrid1DBTableView1 = nullptr;
    QPushButton* cxButton_AddGoods = nullptr;
    QPushButton* cxButton_DeleteGoods = nullptr;
    QPushButton* cxButton_Picture = nullptr;
    QPushButton* cxButton_Up = nullptr;
    QPushButton* cxButton_Down = nullptr;
    QCheckBox* cxCheckBox1 = nullptr;  // 附加信息

    // Show handler (Action_InitDataSource).
    void InitForm();
    bool isShownOnce() const { return m_initialised; }
    // The head row on the screen; -1 when there is none.
    int headRow() const;
    QString headBillNo() const;
    // True while head or lines hold changes that are not saved.
    bool isChanged() const;
    // Writes what is typed in the head's editors into the head row.
    void postHead();
    // Shows the head row in the editors.
    void loadHead();

    // The close question; false keeps the screen open.
    bool FormCloseQuery() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Action_SaveExecute();
    void Action_CheckChangeExecute();
    void Action_AddGoodsExecute();
    // Before a save of the head's row: an empty customer stored as "". The
    // message that stops the save (with `adding` lines about to join), or
    // empty.
    QString saveProblem(int adding);
    // After a save: the screen edits the stored quotation.
    void saved();
    // The goods `codes` stored as new lines together with the save; false
    // (nothing done) where that is not open, for 添加货品 to add and save
    // the usual way.
    bool addAndSave(const QStringList& codes, QuotationRecords::AddedGoods* added);
    void showAdded(const QuotationRecords::AddedGoods& added);
    void Action_DeleteGoodsExecute();
    void Action_GoodsEditExecute();
    void Action_PictureExecute();
    void moveLine(int step);
    void Action_SelectProviderExecute();
    void Action_BuildReceiptLinesExecute();
    void openAfterQuestion(const QString& screen, const QVariantMap& fields);
    void checkChange();
    void discardChanges();
    void onLineChanged(int row, int column);
    // Look-up texts of the head's customer and of the goods of the lines only.
    void loadCustomerLookup();
    // The lines as loaded: those shown first, or all.
    enum class GoodsTexts { FirstLines, AllLines };
    static constexpr int kFirstLines = 100;
    void loadGoodsLookups(GoodsTexts which);

    QHash<QString, QLineEdit*> m_headEdits;  // field -> editor (dates included)
    bool m_initialised = false;
    bool m_loading = false;
    bool m_failed = false;
    bool m_recomputing = false;
    int m_sortColumn = -1;
};

extern TForm_Quotation_Edit* Form_Quotation_Edit;
