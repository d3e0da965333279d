#pragma once
#include "CategoryTree.h"

#include <QDialog>
#include <QStringList>
#include <QVariantList>
#include <memory>

class ActionList;
class BatchTableModel;
class CategoryDrag;
class CategoryTreeWidget;
class DataGrid;
class GridLookup;
class GoodsPictureBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;

// The goods screen ("基础商品管理"): goods filed in a tree of categories, the
// goods grid, the picture preview and, as the goods picker (SelectMode 1),
// the selection basket. Category and goods changes are written to the
// database at once. The goods card editor works on this screen's goods
// table, so the screen stays open while the editor runs.
//
// Picker contract: the opener sets SelectMode 1; after the screen closed
// with OK ("选择完毕") it reads SelectedGoods, the basket's "code=name" lines
// (possibly none). Any other way out ends with Cancel.
class Tbase_goods_frm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int SelectMode MEMBER SelectMode)
    Q_PROPERTY(QStringList SelectedGoods READ SelectedGoods)
public:
    explicit Tbase_goods_frm(QWidget* parent = nullptr);
    ~Tbase_goods_frm() override;

    int SelectMode = 0;
    // The basket lines, "code=name", sorted by code.
    QStringList SelectedGoods() const;

    ActionList* ActionManager1 = nullptr;
    BatchTableModel* ADOTable_Goods = nullptr;  // DataSource_Goods
    CategoryTree ADOTable_Goods_Group;
    GridLookup* ADOQuery_LK_Provider = nullptr;

    CategoryTreeWidget* cxDBTreeList1 = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    QLineEdit* cxTextEdit_Filter = nullptr;
    QPushButton* cxButton2 = nullptr;  // 查找
    QPushButton* cxButton3 = nullptr;  // 显示全部
    QCheckBox* cxCheckBox1 = nullptr;  // 显示商品备注
    QToolButton* SpeedButton_AddGoods = nullptr;
    QToolButton* SpeedButton_EditGoods = nullptr;
    QToolButton* SpeedButton_DeleteGoods = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // 关闭窗口
    QToolButton* SpeedButton_AddGroup = nullptr;     // 增加
    QToolButton* SpeedButton_EditGroup = nullptr;    // 编辑
    QToolButton* SpeedButton_DeleteGroup = nullptr;  // 删除
    GoodsPictureBox* cxImage_GoodsPriview = nullptr;
    QLabel* dxStatusBar1 = nullptr;
    QWidget* Panel_SelectGoods = nullptr;
    QTreeWidget* cxMCListBox_Select_goods = nullptr;
    QPushButton* cxButton_Select_in = nullptr;
    QPushButton* cxButton_Select_out = nullptr;
    QPushButton* cxButton_SelectGoodsFinish = nullptr;

    // The goods row of the grid's current line; -1 when none.
    int currentGoodsRow() const;
    QString statusText() const;

    // Showing (FormShow).
    void InitForm();
    // Appends a goods row (not yet saved) with a new code, the current user
    // and the time, filed in the focused category unless it is top-level;
    // returns its row.
    int AppendNewGoods();
    // Puts a saved goods row into edit mode: stamps the current user and the
    // time. Rows with unsaved changes are left as they are.
    void EditGoods(int row);

    // Category tree.
    void cxDBTreeList1SelectionChanged();
    void cxDBTreeList1StartDrag();
    void cxGrid1DBTableView1StartDrag(const QList<int>& sourceRows);
    bool cxDBTreeList1DragOver(int targetId, bool fromTree);
    void cxDBTreeList1DragDrop(int targetId, bool fromTree);
    void cxDBTreeList1EndDrag();
    void cxGrid1DBTableView1EndDrag();

    // Search, preview, basket clicks.
    void cxButton2Click();
    void cxButton3Click();
    void cxCheckBox1PropertiesChange();
    void cxImage_GoodsPriviewClick();
    void cxGrid1DBTableView1CellClick();
    void cxMCListBox_Select_goodsClick();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void setStatus(const QString& text);
    void reloadTree(int focusId);
    void requeryGoods();
    // After a search read only the goods it may show: all goods of the root
    // again, for what needs them (the grid's own filter, the category checks).
    void readWholeRows();
    void syncBasketButtons();
    void onGoodsChanged(int top, int bottom, int left, int right);

    void Action_AddGoodsExecute();
    void Action_EditGoodsExecute();
    void Action_DeleteGoodsExecute();
    void Action_AddGroupExecute();
    void Action_EditGroupExecute();
    void Action_DeleteGroupExecute();
    void Action_SelectGoodsInToListExecute();
    void Action_SelectGoodsOutToListExecute();
    void Action_SelectGoodsFinishExecute();

    QSplitter* m_basketSplitter = nullptr;
    bool m_shown = false;
    bool m_settingTotal = false;
    // While a search focuses the root: the condition of the goods it may show.
    QString m_narrowWhere;
    QVariantList m_narrowValues;
    std::unique_ptr<CategoryDrag> m_drag;
};

extern Tbase_goods_frm* base_goods_frm;
