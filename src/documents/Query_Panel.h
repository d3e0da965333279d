#pragma once
#include <QDialog>

class OptionalDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The document query panel ("单据查询"): search values for quotations that
// open the quotation list filtered by them. QueryKind names the kind of
// document: 5 runs the quotation query, 1 to 4 only retitle the panel and 0
// closes it with a message.
class TQuery_Panel_Frm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int QueryKind MEMBER QueryKind)
public:
    explicit TQuery_Panel_Frm(QWidget* parent = nullptr);
    ~TQuery_Panel_Frm() override;

    int QueryKind = 0;

    QLabel* Label_Title = nullptr;
    QLineEdit* cxTextEdit_jiudian = nullptr;
    QLineEdit* cxTextEdit_GainCustomer = nullptr;
    QLineEdit* cxTextEdit_HeadCode = nullptr;
    QWidget* dxLayoutControl1Group_OrderDate = nullptr;
    OptionalDateEdit* cxDateEdit_OrderDate_From = nullptr;
    OptionalDateEdit* cxDateEdit_OrderDate_To = nullptr;
    QWidget* dxLayoutControl1Group_ShipDate = nullptr;
    OptionalDateEdit* cxDateEdit_ShipDate_From = nullptr;
    OptionalDateEdit* cxDateEdit_ShipDate_To = nullptr;
    OptionalDateEdit* cxDateEdit_KeyInDate_From = nullptr;
    OptionalDateEdit* cxDateEdit_KeyInDate_To = nullptr;
    QPushButton* cxButton1 = nullptr;  // 查询
    QPushButton* cxButton2 = nullptr;  // 取消

    // Show handler.
    void InitForm();
    // 查询, by QueryKind.
    void cxButton1Click();
    // Opens the quotation list with the typed values as its filter.
    void ApplyQueryFilter();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_initialised = false;
};

extern TQuery_Panel_Frm* Query_Panel_Frm;
