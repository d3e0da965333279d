#pragma once
#include <QDialog>

class BatchTableModel;
class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// "创建新帐册": a new account book copied from the one chosen in the grid.
// Accepted means that the book was made and CurrAccountBook holds it; the
// connections stay on the book connected before.
class Tsys_BuiltAccoutBook_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsys_BuiltAccoutBook_frm(QWidget* parent = nullptr);
    ~Tsys_BuiltAccoutBook_frm() override;

    QLineEdit* cxTextEdit1 = nullptr;  // 新帐册名称
    QLineEdit* cxTextEdit2 = nullptr;  // 新帐册描述
    QLabel* Label2 = nullptr;
    DataGrid* cxGrid1DBTableView1 = nullptr;
    BatchTableModel* ADOQuery1 = nullptr;
    QPushButton* cxButton1 = nullptr;  // 创建
    QPushButton* cxButton2 = nullptr;  // 取消

    void FormShow();
    void cxButton1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void openQuery();
};

extern Tsys_BuiltAccoutBook_frm* sys_BuiltAccoutBook_frm;
