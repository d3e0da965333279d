/*
 * Configures the shared corporate list base as the customer list and adds customer-only behaviour
 * on top of it. clientConfig supplies the captions, category kind and editor class the base uses,
 * and setupColumns, searchFields and useCheckMessage are the hooks the base calls for the grid,
 * the search and the delete check. Two extra actions print address labels for the selected
 * customers and open the price table of the current customer. In picker mode, afterAdd hands the
 * newly added customer back to the caller and closes the list.
 */
#include "frm_Client_List.h"

#include "BatchTableModel.h"
#include "CorpRecords.h"
#include "DataGrid.h"
#include "MasterdataUi.h"
#include "Report_Corvendal_ClientAddr_ext.h"
#include "ActionList.h"
#include "Public_unit.h"
#include "ScreenOpener.h"

#include <QToolButton>

// Points to the most recently constructed list, and is cleared only by that same instance's
// destructor.
TForm_Client_List* Form_Client_List = nullptr;

namespace {
// Lets ScreenOpener create the list from its class name.
const ScreenOpener::Registration registration(QStringLiteral("TForm_Client_List"),
                                              [] { return new TForm_Client_List(); });
const ActionCatalog::Entry catalog({QStringLiteral("Form_Client_List"), &TCorpListBase::actionInfos,
                                    QStringLiteral("main_frm"), QStringLiteral("Action12")});

// The base reads this configuration in its constructor, so it is built before any member of this
// class exists.
CorpListConfig clientConfig()
{
    CorpListConfig c;
    c.objectName = QStringLiteral("Form_Client_List");
    c.caption = QStringLiteral("客户档案管理");
    c.title = QStringLiteral("客户档案管理");
    c.kind = CategoryKind::customers();
    c.addBoxCaption = QStringLiteral("增加客户类别");
    c.addBoxPrompt = QStringLiteral("请输入客户类别名称：");
    c.editorClass = QStringLiteral("TForm_Client_Edit");
    c.codeCaption = QStringLiteral("客户编号");
    return c;
}
} // namespace

// The handlers are registered before the buttons are added, so each button is bound to an action
// that already has its code.
TForm_Client_List::TForm_Client_List(QWidget* parent) : TCorpListBase(clientConfig(), parent)
{
    Form_Client_List = this;
    ActionManager1->setHandler(QStringLiteral("Action1"), [this] { Action1Execute(); });
    ActionManager1->setHandler(QStringLiteral("Action_CustomerPrice"), [this] { Action_CustomerPriceExecute(); });
    SpeedButton9 = addToolButton(QStringLiteral("SpeedButton9"), QStringLiteral("打印地址"), QStringLiteral("Action1"));
    SpeedButton_CustomerPrice = addToolButton(QStringLiteral("SpeedButton_CustomerPrice"), QStringLiteral("单价表"),
                                              QStringLiteral("Action_CustomerPrice"));
}

// Clears the global only if it still points here, so destroying an older instance does not hide a
// newer one.
TForm_Client_List::~TForm_Client_List()
{
    if (Form_Client_List == this)
        Form_Client_List = nullptr;
}

void TForm_Client_List::setupColumns()
{
    // Every column's object name is this grid name followed by its own name.
    DataGrid* g = cxGrid1DBTableView1;
    const QString p = QStringLiteral("cxGrid1DBTableView1");
    // ID and GroupClass have no caption and are passed false, unlike the captioned columns.
    g->addColumn(p + QStringLiteral("ID"), QStringLiteral("ID"), QString(), false);
    const int code = g->addColumn(p + QStringLiteral("Corp_code"), QStringLiteral("Corp_code"), QStringLiteral("客户编号"));
    g->addColumn(p + QStringLiteral("Linkman_name"), QStringLiteral("Linkman_name"), QStringLiteral("客户姓名"));
    g->addColumn(p + QStringLiteral("Corp_name"), QStringLiteral("Corp_name"), QStringLiteral("酒店名称"));
    g->addColumn(p + QStringLiteral("China_Linkman_name"), QStringLiteral("China_Linkman_name"), QStringLiteral("国内联系人"));
    g->addColumn(p + QStringLiteral("LinkMan_Telephone"), QStringLiteral("LinkMan_Telephone"), QStringLiteral("国内电话"));
    g->addColumn(p + QStringLiteral("Linkman_foreign_telephone"), QStringLiteral("Linkman_foreign_telephone"),
                 QStringLiteral("国外电话"));
    g->addColumn(p + QStringLiteral("QQ"), QStringLiteral("QQ"), QStringLiteral("QQ"));
    g->addColumn(p + QStringLiteral("Linkman_Fax"), QStringLiteral("Linkman_Fax"), QStringLiteral("传真"));
    g->addColumn(p + QStringLiteral("Linkman_country"), QStringLiteral("Linkman_country"), QStringLiteral("国家"));
    g->addColumn(p + QStringLiteral("Linkman_Email"), QStringLiteral("Linkman_Email"), QStringLiteral("E-MAIL"));
    g->addColumn(p + QStringLiteral("DBColumn1"), QStringLiteral("Linkman_foreign_telephone"), QStringLiteral("酒店电话"));
    g->addColumn(p + QStringLiteral("remark"), QStringLiteral("remark"), QStringLiteral("备注"));
    g->addColumn(p + QStringLiteral("GroupClass"), QStringLiteral("GroupClass"), QString(), false);
    // The code column sorts descending and carries the record count in its footer.
    g->setSortColumn(code, Qt::DescendingOrder);
    g->setFooterSummary(code, GridSummary::Count, QStringLiteral("0 条记录"));
}

QStringList TForm_Client_List::searchFields() const
{
    // The fields the base's search matches against.
    return {QStringLiteral("Corp_code"), QStringLiteral("Linkman_name"), QStringLiteral("Corp_name"),
            QStringLiteral("China_Linkman_name")};
}

// An empty text lets the base delete the customers; any other text is the refusal, with one
// quotation per line.
QString TForm_Client_List::useCheckMessage(const QStringList& codes) const
{
    const QStringList bills = CorpRecords::quotationsOf(codes);
    if (bills.isEmpty())
        return QString();
    return QStringLiteral("该客户已经被报价单使用，不能删除。如果要删除该客户请先删除以下报价单：\n") + bills.join(QLatin1Char('\n'));
}

// Acts only when the list is a picker and the card was not cancelled; otherwise the list stays
// open.
void TForm_Client_List::afterAdd(bool resultFlag)
{
    if (SelectMode != 1 || !resultFlag)
        return;
    // Reads the customer the add left current. With no current row nothing is returned and the
    // picker stays open.
    const int row = currentMemberRow();
    if (row < 0)
        return;
    ReturnValue = ADOTable_customer->value(row, QStringLiteral("Corp_code")).toString();
    ReturnID = ADOTable_customer->value(row, QStringLiteral("ID")).toInt();
    // Accepting the dialog ends the picker, and the caller then reads ReturnValue and ReturnID.
    done(QDialog::Accepted);
}

// Collects the Corp_code of every selected grid row as text, in the order the grid returns them.
QStringList TForm_Client_List::labelCodes() const
{
    QStringList codes;
    for (const QVariant& v : cxGrid1DBTableView1->selectedValues(QStringLiteral("Corp_code")))
        codes << v.toString();
    return codes;
}

// Prints labels for the whole selection; with nothing selected it only shows a notice.
void TForm_Client_List::Action1Execute()
{
    const QStringList codes = labelCodes();
    if (codes.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择一条记录"));
        return;
    }
    PrintClientAddressLabels(codes);
}

// Needs both a current row and a non-empty selection. The price table is opened for the current
// row's code, not for the other selected rows.
void TForm_Client_List::Action_CustomerPriceExecute()
{
    const int row = currentMemberRow();
    if (row < 0 || cxGrid1DBTableView1->selectedCount() == 0) {
        MasterdataUi::info(QStringLiteral("请选择客户"));
        return;
    }
    ScreenOpener::instance().open(QStringLiteral("TBase_CustomerPrice_Frm"),
                                  {{QStringLiteral("CorpCode"), ADOTable_customer->value(row, QStringLiteral("Corp_code"))}});
}
