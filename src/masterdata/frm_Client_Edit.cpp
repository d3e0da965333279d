/*
 * The client record editor. The constructor hands the list screen, form name, title, table Client
 * and key caption 客户编号 to TCorpEditBase. It then fills three groups with captioned editors for
 * that table's columns through the base's addGroup, addLine and addMemo, and calls finishLayout at
 * the end. The screen is registered by class name for opening, and an ActionCatalog entry pairs it
 * and TCorpEditBase::actionInfos with Form_Client_List and Action_EditCustomer.
 */
#include "frm_Client_Edit.h"

#include "ActionList.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "frm_Client_List.h"

#include <QGroupBox>

TForm_Client_Edit* Form_Client_Edit = nullptr;

namespace {
const ScreenOpener::Registration registration(QStringLiteral("TForm_Client_Edit"),
                                              [] { return new TForm_Client_Edit(); });
const ActionCatalog::Entry catalog({QStringLiteral("Form_Client_Edit"), &TCorpEditBase::actionInfos,
                                    QStringLiteral("Form_Client_List"), QStringLiteral("Action_EditCustomer")});
}

TForm_Client_Edit::TForm_Client_Edit(QWidget* parent)
    : TCorpEditBase(Form_Client_List, QStringLiteral("Form_Client_Edit"), QStringLiteral("客户档案管理"),
                    QStringLiteral("Client"), QStringLiteral("客户编号"), parent)
{
    Form_Client_Edit = this;
    QGroupBox* basic = addGroup(QStringLiteral("基本资料"));
    // addLine takes the group, row, column, caption and field name; each row holds two editors, in
    // columns 0 and 1.
    addLine(basic, 0, 0, QStringLiteral("客户编号"), QStringLiteral("Corp_code"));
    addLine(basic, 0, 1, QStringLiteral("酒店名称"), QStringLiteral("Corp_name"));
    addLine(basic, 1, 0, QStringLiteral("客户姓名"), QStringLiteral("Linkman_name"));
    addLine(basic, 1, 1, QStringLiteral("国内联系人"), QStringLiteral("China_Linkman_name"));
    addLine(basic, 2, 0, QStringLiteral("QQ"), QStringLiteral("QQ"));
    addLine(basic, 2, 1, QStringLiteral("国家"), QStringLiteral("Linkman_country"));
    addLine(basic, 3, 0, QStringLiteral("E-MAIL"), QStringLiteral("Linkman_Email"));
    addLine(basic, 3, 1, QStringLiteral("国内电话"), QStringLiteral("LinkMan_Telephone"));
    addLine(basic, 4, 0, QStringLiteral("国外电话"), QStringLiteral("Linkman_foreign_telephone"));
    addLine(basic, 4, 1, QStringLiteral("传真"), QStringLiteral("Linkman_Fax"));
    addLine(basic, 5, 0, QStringLiteral("邮编"), QStringLiteral("Linkman_postalcode"));
    QGroupBox* hotel = addGroup(QStringLiteral("酒店资料"));
    addLine(hotel, 0, 0, QStringLiteral("收件人名称"), QStringLiteral("recipients"));
    // Corp_name and Linkman_foreign_telephone also appear in the basic group, so this group shows
    // the same two columns under other captions.
    addLine(hotel, 0, 1, QStringLiteral("酒店名称"), QStringLiteral("Corp_name"));
    addLine(hotel, 1, 0, QStringLiteral("酒店电话"), QStringLiteral("Linkman_foreign_telephone"));
    addMemo(hotel, 2, QStringLiteral("酒店地址"), QStringLiteral("Corp_address"), 56);
    QGroupBox* remark = addGroup(QStringLiteral("备注"));
    addMemo(remark, 0, QString(), QStringLiteral("remark"), 64);
    finishLayout();
    // Only the width is set; the height produced by finishLayout is kept.
    resize(620, height());
}

TForm_Client_Edit::~TForm_Client_Edit()
{
    if (Form_Client_Edit == this)
        Form_Client_Edit = nullptr;
}

void TForm_Client_Edit::FormShow() { ResultFlag = true; }

void TForm_Client_Edit::showEvent(QShowEvent* e)
{
    TCorpEditBase::showEvent(e);
    // Unlike a once-only first-show hook, this runs on every show, so ResultFlag is set true each
    // time the editor appears.
    FormShow();
}
