#pragma once
#include "DataGrid.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class DataGrid;
class OptionalDateEdit;
class QLabel;
class QMenu;
class QToolButton;

// The quotation list ("订货单列表"): every quotation head with its totals,
// paid sums and state, read-only; starts every operation on a quotation.
// The Query* fields, set by the query panel, become the grid's filter before
// the list is shown.
class TForm_Quotation_List : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString QueryTelephone MEMBER QueryTelephone)
    Q_PROPERTY(QString QueryRummery MEMBER QueryRummery)
    Q_PROPERTY(QString QueryClientName MEMBER QueryClientName)
    Q_PROPERTY(QDate QueryKeyInFrom MEMBER QueryKeyInFrom)
    Q_PROPERTY(QDate QueryKeyInTo MEMBER QueryKeyInTo)
public:
    explicit TForm_Quotation_List(QWidget* parent = nullptr);
    ~TForm_Quotation_List() override;

    QString QueryTelephone;
    QString QueryRummery;
    QString QueryClientName;
    QDate QueryKeyInFrom;
    QDate QueryKeyInTo;

    static QList<ActionInfo> actionInfos();

    ActionList* ActionManager1 = nullptr;
    BatchTableModel* ADOQuery_Head = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QMenu* PopupMenu_Operate = nullptr;

    QLabel* Label_Title = nullptr;
    OptionalDateEdit* cxDateEdit1 = nullptr;
    OptionalDateEdit* cxDateEdit2 = nullptr;
    QToolButton* SpeedButton4 = nullptr;  // 查询
    QToolButton* SpeedButton3 = nullptr;  // 显示附加信息
    QToolButton* cxButton1 = nullptr;     // 单据生效
    QToolButton* cxButton2 = nullptr;     // 单据失效
    QToolButton* SpeedButton1 = nullptr;  // 添加
    QToolButton* SpeedButton2 = nullptr;  // 复制添加
    QToolButton* SpeedButton6 = nullptr;  // 编辑
    QToolButton* SpeedButton8 = nullptr;  // 收据
    QToolButton* SpeedButton5 = nullptr;  // 打印订货单
    QToolButton* SpeedButton9 = nullptr;  // 打印采购单
    QToolButton* SpeedButton10 = nullptr; // 删除
    QToolButton* SpeedButton7 = nullptr;  // 关闭窗口

    // Grid columns of the extra information.
    int columnPreferential() const { return m_colPreferential; }
    int columnGain() const { return m_colGain; }

    // Show handler: loads the list, last record current, both dates today.
    void InitForm();
    bool isShownOnce() const { return m_initialised; }
    // Re-reads the list; the filter and the extra columns stay.
    void requery();
    // The statement and order of the rows to read, by m_restricted.
    void readSource();
    // The query panel's fields as the grid's filter (AND-ed conditions).
    void applyQueryFields();

    // 查询: one key-in date condition from cxDateEdit1 to cxDateEdit2.
    void SpeedButton4Click();
    // 显示附加信息 / 隐藏附加信息.
    void SpeedButton3Click();

    // The selected quotation's row and number; -1 / empty without one.
    int selectedRow() const;
    QString selectedBillNo() const;
    // The current row's number; empty without one.
    QString currentBillNo() const;
    // Makes the row of `billNo` current; false when it is not listed.
    bool setCurrentBillNo(const QString& billNo);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Action_AddExecute();
    void Action3Execute();
    void Action_EditExecute();
    void Action1Execute();
    void printQuotation(bool warningStyle);
    void Action2Execute();
    void Action1_deleteExecute();
    void setState(bool valid);
    void makeFirstCurrent();
    void makeLastCurrent();
    // Makes the quotation current once every row is in.
    void placeBillNo(const QString& billNo);
    void makeEndCurrent(bool last);
    void makeEndCurrentNow(bool last);
    // True while the grid's filter still holds every condition of the Query* fields.
    bool filterKeepsQuery() const;
    void onFilterChanged();

    int m_colBillNo = -1;
    int m_colKeyinDate = -1;
    int m_colPreferential = -1;
    int m_colGain = -1;
    bool m_initialised = false;
    // Only the rows that the Query* fields can match are read.
    bool m_restricted = false;
    QList<GridCondition> m_queryConditions;
};

extern TForm_Quotation_List* Form_Quotation_List;
