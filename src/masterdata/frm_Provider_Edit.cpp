/*
 * Builds the supplier card on the shared corporate editor base. The constructor lays out three
 * groups of fields bound to supplier columns and adds a print button. That button first runs the
 * save action and then opens the supplier address report for the saved code. The card edits the
 * current row of the supplier list, which is handed to the base when the card is constructed.
 */
#include "frm_Provider_Edit.h"
#include "Guard.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "MasterdataUi.h"
#include "RowBinder.h"
#include "ActionList.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "frm_Provider_List.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

// Points to the most recently constructed card, and is cleared only by that same instance's
// destructor.
TForm_Provider_Edit* Form_Provider_Edit = nullptr;

namespace {
const ScreenOpener::Registration registration(QStringLiteral("TForm_Provider_Edit"),
                                              [] { return new TForm_Provider_Edit(); });
// Catalogues the card's actions under the supplier list's Action_EditCustomer.
const ActionCatalog::Entry catalog({QStringLiteral("Form_Provider_Edit"), &TCorpEditBase::actionInfos,
                                    QStringLiteral("Form_Provider_List"), QStringLiteral("Action_EditCustomer")});
}

// The base receives the supplier list global as it is at this moment, together with the table and
// code caption.
TForm_Provider_Edit::TForm_Provider_Edit(QWidget* parent)
    : TCorpEditBase(Form_Provider_List, QStringLiteral("Form_Provider_Edit"), QStringLiteral("供应商档案"),
                    QStringLiteral("Provider"), QStringLiteral("供应商编号"), parent)
{
    Form_Provider_Edit = this;
    // The two numbers in addLine are the row and column in the group's grid; each line is bound to
    // the column named last.
    QGroupBox* basic = addGroup(QStringLiteral("基本资料"));
    addLine(basic, 0, 0, QStringLiteral("供应商编号"), QStringLiteral("Corp_code"));
    addLine(basic, 0, 1, QStringLiteral("姓名"), QStringLiteral("provider_name"));
    addLine(basic, 1, 0, QStringLiteral("联系人(1)"), QStringLiteral("provider_Linkman1"));
    addLine(basic, 1, 1, QStringLiteral("联系人(2)"), QStringLiteral("provider_Linkman2"));
    addLine(basic, 2, 0, QStringLiteral("座机"), QStringLiteral("provider_Telephone"));
    addLine(basic, 2, 1, QStringLiteral("QQ"), QStringLiteral("provider_QQ"));
    addLine(basic, 3, 0, QStringLiteral("手机"), QStringLiteral("provider_mobile"));
    addLine(basic, 3, 1, QStringLiteral("电话(1)"), QStringLiteral("provider_Linkman1_Tel"));
    addLine(basic, 4, 0, QStringLiteral("电话(2)"), QStringLiteral("provider_Linkman2_Tel"));
    addLine(basic, 4, 1, QStringLiteral("传真"), QStringLiteral("provider_Fax"));
    QGroupBox* account = addGroup(QStringLiteral("帐户资料"));
    addLine(account, 0, 0, QStringLiteral("开户姓名"), QStringLiteral("provider_BankUserName"));
    addLine(account, 0, 1, QStringLiteral("帐号(1)"), QStringLiteral("provider_BankNo1"));
    addLine(account, 1, 0, QStringLiteral("帐号(2)"), QStringLiteral("provider_BankNo2"));
    addLine(account, 1, 1, QStringLiteral("始发电话"), QStringLiteral("provider_Send_Tel"));
    addLine(account, 2, 0, QStringLiteral("    到站电话"), QStringLiteral("provider_Receipt_Tel"));
    addLine(account, 2, 1, QStringLiteral("公司名称"), QStringLiteral("provider_Corp_Name"));
    addMemo(account, 3, QStringLiteral("公司地址"), QStringLiteral("provider_Corp_Address"), 44);
    QGroupBox* remark = addGroup(QStringLiteral("备注"));
    addMemo(remark, 0, QString(), QStringLiteral("remark"), 64);
    // finishLayout comes after every field is added and before the print button is placed.
    finishLayout();

    // Not a default button, so pressing Enter in a field does not start a save and print.
    cxButton4 = new QPushButton(QStringLiteral("打印"), this);
    cxButton4->setObjectName(QStringLiteral("cxButton4"));
    cxButton4->setAutoDefault(false);
    cxButton4->setMinimumWidth(72);
    // Placed just before cxButton1 in the button row.
    buttonRow()->insertWidget(buttonRow()->indexOf(cxButton1), cxButton4);
    // The click runs through MasterdataUi::guarded.
    Guard::connect(cxButton4, &QPushButton::clicked, this, [this] { MasterdataUi::guarded([this] { cxButton4Click(); }); });
    // Widens the card and keeps the height the layout gave it.
    resize(620, height());
}

TForm_Provider_Edit::~TForm_Provider_Edit()
{
    if (Form_Provider_Edit == this)
        Form_Provider_Edit = nullptr;
}

void TForm_Provider_Edit::cxButton4Click()
{
    // The save runs as the action, with its right; a refused or failed save
    // prints nothing.
    if (!ActionManager1->execute(QStringLiteral("Action_Save")) || m_model->isModified())
        return;
    // After a save the binder's row is the saved supplier, and its code selects the record to
    // print.
    const QString code = m_model->value(m_binder->row(), QStringLiteral("Corp_code")).toString();
    ScreenOpener::instance().open(QStringLiteral("TReport_Provider_Address"), {{QStringLiteral("CorpCode"), code}});
}
