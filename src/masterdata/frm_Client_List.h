#pragma once
#include "CorpListBase.h"

// The customer list ("客户档案管理"): maintenance, and the customer picker
// (SelectMode 1) that returns the picked code in ReturnValue and its row id
// in ReturnID.
class TForm_Client_List : public TCorpListBase {
    Q_OBJECT
public:
    explicit TForm_Client_List(QWidget* parent = nullptr);
    ~TForm_Client_List() override;

    QToolButton* SpeedButton9 = nullptr;              // 打印地址
    QToolButton* SpeedButton_CustomerPrice = nullptr;  // 单价表

    // The codes of the selected customers that the address labels print.
    QStringList labelCodes() const;

protected:
    void setupColumns() override;
    QStringList searchFields() const override;
    QString useCheckMessage(const QStringList& codes) const override;
    void afterAdd(bool resultFlag) override;

private:
    void Action1Execute();
    void Action_CustomerPriceExecute();
};

extern TForm_Client_List* Form_Client_List;
