#pragma once
#include "PictureStore.h"

#include <QDialog>
#include <QStringList>

class ActionList;
class BatchTableModel;
class GoodsPictureBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class RowBinder;
class Tbase_goods_frm;

// The goods card editor ("商品编辑界面"). It has no goods data of its own:
// its controls show and change the current row of the goods screen's goods
// table (base_goods_frm), and a save writes that row at once.
//
// The picture: choosing one keeps it in the editor; the file
// PictureFolder + PicturePath (the goods code + ".jpg") is written only when
// the record is saved (a temporary file, renamed once the row is written).
// Clearing a picture deletes its file only when the record is saved; a
// cancel keeps the file.
class Tfrm_Goods_edit : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int EditMode MEMBER EditMode)
public:
    explicit Tfrm_Goods_edit(QWidget* parent = nullptr);
    ~Tfrm_Goods_edit() override;

    // 2: a new record (its code may be edited and must be unique); 3: an
    // existing one. Becomes 3 with the first save.
    int EditMode = 3;

    ActionList* ActionManager1 = nullptr;

    QLineEdit* cxDBTextEdit_GoodsCode = nullptr;
    QLineEdit* cxDBTextEdit_CorpGoodsCode = nullptr;
    QLineEdit* cxDBTextEdit_GoodsName = nullptr;
    QLineEdit* cxDBTextEdit_GoodsSize = nullptr;
    QComboBox* cxDBLookupComboBox_Unit = nullptr;
    QToolButton* cxButton1 = nullptr;  // unit picker
    QLineEdit* cxDBTextEdit_DefaultPrice = nullptr;
    QLineEdit* cxDBTextEdit_DefaultQty = nullptr;
    QLineEdit* cxDBTextEdit_DefaultTotalPrice = nullptr;
    QLineEdit* cxDBTextEdit_PurchasePrice = nullptr;
    QWidget* dxLayoutControl1Item_PurchasePrice = nullptr;  // the purchase-price item
    QPushButton* cxButton6 = nullptr;  // 其他
    QComboBox* dxDBLookupTreeView_GoodsType = nullptr;
    QComboBox* dxDBLookupTreeView_Customer = nullptr;  // the supplier
    QToolButton* cxButton2 = nullptr;  // supplier picker
    QPlainTextEdit* cxDBMemo_Remark = nullptr;
    GoodsPictureBox* cxImage_GoodsPic = nullptr;
    QPushButton* cxButton4 = nullptr;  // 选择图片
    QPushButton* cxButton5 = nullptr;  // 清除图片
    QPushButton* cxButton3 = nullptr;  // 放大图片
    QLineEdit* cxDBTextEdit_KeyinPerson = nullptr;
    QLineEdit* cxDBTextEdit_UpdateTime = nullptr;
    QLineEdit* cxDBTextEdit_KeyinTime = nullptr;
    QToolButton* SpeedButton_Save = nullptr;
    QToolButton* SpeedButton_SaveAndExit = nullptr;
    QToolButton* SpeedButton_AddGoods = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // 关闭

    // The goods row the editor shows.
    int row() const { return m_row; }
    // Unsaved changes of the row, or text typed and not yet in it.
    bool IsDataModified() const;
    // The input checks; a failure shows its message and returns false.
    bool CheckInput();
    // The close question; false keeps the editor open.
    bool FormCloseQuery();

    void InitForm();
    void ShowGoodsPicture();

    // Controls that are no actions.
    void cxButton1Click();  // pick the unit
    void cxButton4Click();  // choose a picture
    void cxButton5Click();  // clear the picture
    void cxButton3Click();  // enlarge the picture
    void cxButton6Click();  // show or hide the purchase price
    void SpeedButton2Click();
    // The category look-up: a choice of a category with sub-categories is
    // refused and the previous category stays.
    void chooseCategory(int id);
    void chooseUnit(const QString& unitCode);
    void chooseProvider(const QString& corpCode);

    // The picture that a save would write; pictures whose files a save would
    // delete.
    bool hasNewPicture() const { return m_newPicture; }
    QStringList picturesToDelete() const { return m_clearedFiles; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildUi();
    QLineEdit* addLine(QGroupBox* g, int row, int col, const QString& caption, int span = 1);
    // Writes typed text into the row (the row enters edit mode first).
    void postEdits();
    void setField(const QString& field, const QVariant& value);
    void loadLookups();
    void showRow();
    // Saves when the row has changes: checks, writes the row and the picture.
    // False when nothing was saved.
    bool save();

    void Action_SaveExecute();
    void Action_SaveAndExitExecute();
    void Action_AddGoodsExecute();
    void Action_CancleExecute();
    void Action_SelectProviderExecute();
    void Action_ExitExecute();

    Tbase_goods_frm* m_list;
    BatchTableModel* m_model;
    RowBinder* m_binder;
    int m_row;
    bool m_shown = false;
    bool m_newPicture = false;
    QStringList m_clearedFiles;
    int m_closeResult = QDialog::Rejected;
};

extern Tfrm_Goods_edit* frm_Goods_edit;
