#pragma once
#include "MasterdataUi.h"
#include <QDialog>
#include <QList>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class DataGrid;
class GridLookup;
class QLabel;
class QPushButton;
class QTreeView;

// The value lists ("参数表设置"): the entries of every list that is not a
// system list, edited in place and written row by row; also the picker of
// the list bound to one (table, column) pair (ShowAllLists 0), which returns
// the picked entry number in ReturnValue (empty when nothing was picked).
class TSys_TableFieldStatus_frm : public TCloseQueryDialog {
    Q_OBJECT
    Q_PROPERTY(int ShowAllLists MEMBER ShowAllLists)
    Q_PROPERTY(QString PickTableName MEMBER PickTableName)
    Q_PROPERTY(QString PickFieldName MEMBER PickFieldName)
    Q_PROPERTY(QString ReturnValue MEMBER ReturnValue)
public:
    explicit TSys_TableFieldStatus_frm(QWidget* parent = nullptr);
    ~TSys_TableFieldStatus_frm() override;

    int ShowAllLists = 1;
    QString PickTableName;
    QString PickFieldName;
    QString ReturnValue;

    ActionList* ActionManager1 = nullptr;
    BatchTableModel* ADOQuery_head = nullptr;
    BatchTableModel* ADOTable_detail = nullptr;
    GridLookup* ADOQuery_LK_Goods_Unit = nullptr;
    QTreeView* dxDBTreeView1 = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QLabel* Label_Title = nullptr;
    QPushButton* cxButton2 = nullptr;        // 添加
    QPushButton* cxButton3 = nullptr;        // 删除
    QPushButton* cxButton_Select = nullptr;  // 选择
    QPushButton* cxButton1 = nullptr;        // 关闭

    static QList<ActionInfo> actionInfos();

    // Opens the heads (by mode), the entries and the unit look-up.
    void OpenValueLists();
    // The current list changed: its entries, and the goods-name columns.
    void dxDBTreeView1Change();
    // Writes every entry that holds unsaved changes; throws on failure.
    void PostEntries();
    void cxButton_SelectClick();
    // Posts pending entries; false (error shown) keeps the screen open.
    bool FormCloseQuery() override;

    // The current list head's row, or -1; its fields.
    int currentHeadRow() const;
    QString headValue(const QString& field) const;
    // Makes the head named `name` (any letter case) current.
    bool locateHead(const QString& name);
    // The current entry's row in ADOTable_detail, or -1.
    int currentEntryRow() const;


protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Action_AddExecute();
    void Action_DeleteExecute();
    void detailChanged(int firstRow, int lastRow, int firstColumn, int lastColumn);
    void schedulePost();
    void pick(int entryRow);
    void setGoodsNameColumnsVisible(bool on);

    bool m_shown = false;
    bool m_loading = false;
    bool m_adding = false;
    bool m_postQueued = false;
    QString m_currentHead;
};

extern TSys_TableFieldStatus_frm* Sys_TableFieldStatus_frm;
