#pragma once
#include "CorpEditBase.h"

// The supplier card ("供应商档案"), bound to the current row of the supplier
// list (Form_Provider_List); prints the supplier card.
class TForm_Provider_Edit : public TCorpEditBase {
    Q_OBJECT
public:
    explicit TForm_Provider_Edit(QWidget* parent = nullptr);
    ~TForm_Provider_Edit() override;

    QPushButton* cxButton4 = nullptr;  // 打印

    // "打印": save, then print the card of the saved supplier.
    void cxButton4Click();
};

extern TForm_Provider_Edit* Form_Provider_Edit;
