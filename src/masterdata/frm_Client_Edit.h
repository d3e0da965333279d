#pragma once
#include "CorpEditBase.h"

// The customer card ("客户档案管理"), bound to the current row of the
// customer list (Form_Client_List).
class TForm_Client_Edit : public TCorpEditBase {
    Q_OBJECT
    Q_PROPERTY(bool ResultFlag MEMBER ResultFlag)
public:
    explicit TForm_Client_Edit(QWidget* parent = nullptr);
    ~TForm_Client_Edit() override;

    // True unless the user cancelled; read by the list after an add.
    bool ResultFlag = false;

    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
    void setResultFlag(bool on) override { ResultFlag = on; }
};

extern TForm_Client_Edit* Form_Client_Edit;
