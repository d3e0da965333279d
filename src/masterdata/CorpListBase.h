#pragma once
#include "CategoryTree.h"

#include <QDialog>
#include <QVariantList>
#include <memory>

class ActionList;
struct ActionInfo;
class BatchTableModel;
class CategoryDrag;
class CategoryTreeWidget;
class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// What the customer list and the supplier list do not share.
struct CorpListConfig {
    QString objectName;     // Form_Client_List
    QString caption;        // window caption
    QString title;          // title on the screen
    CategoryKind kind;
    QString addBoxCaption;  // "增加客户类别"
    QString addBoxPrompt;   // "请输入客户类别名称："
    QString editorClass;    // TForm_Client_Edit
    QString codeCaption;    // "客户编号"
};

// The list screen of customers or suppliers: the category tree on the left,
// the member grid on the right, the tool buttons and the search above. The
// same component, action and handler names on both screens.
class TCorpListBase : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int SelectMode MEMBER SelectMode)
    Q_PROPERTY(QString ReturnValue MEMBER ReturnValue)
    Q_PROPERTY(int ReturnID MEMBER ReturnID)
public:
    // Public fields of the picker.
    int SelectMode = 0;
    QString ReturnValue;
    int ReturnID = 0;

    ~TCorpListBase() override;

    // The actions of both lists (stored rights data), in list order.
    static QList<ActionInfo> actionInfos();

    // File the list's actions in the rights table (no control runs them).
    void Button1Click();
    void cxButton1Click();

    ActionList* ActionManager1 = nullptr;
    // The members, a batch table (the list's data source that the card
    // editor binds to), and the categories.
    BatchTableModel* ADOTable_customer = nullptr;
    CategoryTree ADOTable_customer_group;

    CategoryTreeWidget* cxDBTreeList2 = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QLineEdit* cxTextEdit_Filter = nullptr;
    QPushButton* cxButton2 = nullptr;  // 查找
    QPushButton* cxButton3 = nullptr;  // 显示全部
    QToolButton* SpeedButton_Select = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // 新建
    QToolButton* SpeedButton4 = nullptr;  // 修改
    QToolButton* SpeedButton2 = nullptr;  // 删除
    QToolButton* SpeedButton5 = nullptr;  // 关闭窗口
    QToolButton* SpeedButton3 = nullptr;  // 增加 (category)
    QToolButton* SpeedButton6 = nullptr;  // 编辑 (category)
    QToolButton* SpeedButton7 = nullptr;  // 删除 (category)
    QLabel* dxStatusBar1 = nullptr;

    // The member row the card editor works on (the grid's current row).
    int currentMemberRow() const;
    QString statusText() const;

    // Showing (FormShow).
    void InitForm();

    // Category tree handlers.
    void cxDBTreeList2SelectionChanged();
    void SpeedButton3Click();  // add a sub-category
    void SpeedButton6Click();  // rename
    void SpeedButton7Click();  // delete
    // The focused category when it may be renamed or deleted; else shows why and gives null.
    const CategoryNode* focusedEditableCategory();
    void cxDBTreeList2StartDrag();
    void cxGrid1DBTableView1StartDrag(const QList<int>& sourceRows);
    bool cxDBTreeList2DragOver(int targetId, bool fromTree);
    void cxDBTreeList2DragDrop(int targetId, bool fromTree);
    void cxDBTreeList2EndDrag();
    void cxGrid1DBTableView1EndDrag();

    // Search.
    void cxButton2Click();
    void cxButton3Click();

    void done(int r) override;

protected:
    explicit TCorpListBase(const CorpListConfig& config, QWidget* parent = nullptr);

    // Grid columns and the fields searched.
    virtual void setupColumns() = 0;
    virtual QStringList searchFields() const = 0;
    // The refusal text of the delete's use check, empty when not used.
    virtual QString useCheckMessage(const QStringList& codes) const = 0;
    // After the card editor of a new member closed.
    virtual void afterAdd(bool resultFlag);
    // The tool bar, to add the screen's own buttons before "删除".
    QWidget* toolBar() const { return m_toolBar; }
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QString& action);

    // Actions shared by both lists.
    void Action_SelectExecute();
    void Action_CheckReturnValueExecute();
    void Action_AddCustomerExecute();
    void Action_EditCustomerExecute();
    void Action_DeleteCustomerExecute();

    void showEvent(QShowEvent* e) override;

    CorpListConfig m_config;
    int m_closeResult = QDialog::Rejected;

private:
    void buildUi();
    void setStatus(const QString& text);
    void reloadTree(int focusId);
    QString normalStatus() const;
    // After a search read only the rows it may show: all rows of the root
    // again, for what needs them (the grid's own filter, the category checks).
    void readWholeRows();

    QWidget* m_toolBar = nullptr;
    // While a search focuses the root: the condition of the rows it may show.
    QString m_narrowWhere;
    QVariantList m_narrowValues;
    bool m_shown = false;
    std::unique_ptr<CategoryDrag> m_drag;
};
