#pragma once
#include "CorpListBase.h"

// The supplier list ("供应商管理"): maintenance, and the supplier picker
// (SelectMode 1) of the goods card.
class TForm_Provider_List : public TCorpListBase {
    Q_OBJECT
public:
    explicit TForm_Provider_List(QWidget* parent = nullptr);
    ~TForm_Provider_List() override;

protected:
    void setupColumns() override;
    QStringList searchFields() const override;
    QString useCheckMessage(const QStringList& codes) const override;
};

extern TForm_Provider_List* Form_Provider_List;
