/*
 * Configures the shared corporate list base as the supplier list. providerConfig supplies the
 * captions, supplier category kind and editor class. setupColumns builds the grid from a table of
 * supplier fields, and searchFields and useCheckMessage are the base's search and delete-check
 * hooks. The base's customer price action is given a handler that only warns when no row is
 * selected.
 */
#include "frm_Provider_List.h"

#include "BatchTableModel.h"
#include "CorpRecords.h"
#include "DataGrid.h"
#include "MasterdataUi.h"
#include "ActionList.h"
#include "Public_unit.h"
#include "ScreenOpener.h"

// Points to the most recently constructed list, which the supplier card uses when it is
// constructed.
TForm_Provider_List* Form_Provider_List = nullptr;

namespace {
// Lets ScreenOpener create the list from its class name.
const ScreenOpener::Registration registration(QStringLiteral("TForm_Provider_List"),
                                              [] { return new TForm_Provider_List(); });
const ActionCatalog::Entry catalog({QStringLiteral("Form_Provider_List"), &TCorpListBase::actionInfos,
                                    QStringLiteral("main_frm"), QStringLiteral("Action23")});

CorpListConfig providerConfig()
{
    CorpListConfig c;
    c.objectName = QStringLiteral("Form_Provider_List");
    c.caption = QStringLiteral("供应商管理");
    c.title = QStringLiteral("供应商管理");
    c.kind = CategoryKind::suppliers();
    c.addBoxCaption = QStringLiteral("增加类别");
    c.addBoxPrompt = QStringLiteral("请输入类别名称：");
    c.editorClass = QStringLiteral("TForm_Provider_Edit");
    c.codeCaption = QStringLiteral("供应商编号");
    return c;
}
} // namespace

TForm_Provider_List::TForm_Provider_List(QWidget* parent) : TCorpListBase(providerConfig(), parent)
{
    // The handler replaces the base's default for Action_CustomerPrice. With a row selected it
    // does nothing; without one it shows a notice.
    Form_Provider_List = this;
    // "打印地址" and "单价表" have no supplier operation and no control.
    ActionManager1->setHandler(QStringLiteral("Action_CustomerPrice"), [this] {
        if (currentMemberRow() < 0 || cxGrid1DBTableView1->selectedCount() == 0)
            MasterdataUi::info(QStringLiteral("请选择客户"));
    });
}

TForm_Provider_List::~TForm_Provider_List()
{
    if (Form_Provider_List == this)
        Form_Provider_List = nullptr;
}

// ID is added on its own, without a caption and with false as the last argument.
void TForm_Provider_List::setupColumns()
{
    DataGrid* g = cxGrid1DBTableView1;
    const QString p = QStringLiteral("cxGrid1DBTableView1");
    g->addColumn(p + QStringLiteral("ID"), QStringLiteral("ID"), QString(), false);
    const int code = g->addColumn(p + QStringLiteral("Corp_code"), QStringLiteral("Corp_code"), QStringLiteral("供应商编号"));
    // One entry per visible column, in display order. The field is both the column's name suffix
    // and its bound field.
    const struct {
        const char* field;
        const char* caption;
    } cols[] = {{"provider_name", "姓名"},
                {"provider_Corp_Name", "公司名称"},
                {"provider_mobile", "手机"},
                {"provider_Fax", "传真"},
                {"provider_QQ", "QQ"},
                {"provider_Telephone", "座机"},
                {"provider_Linkman1", "联系人(1)"},
                {"provider_Linkman2", "联系人(2)"},
                {"provider_Linkman1_Tel", "电话(1)"},
                {"provider_Linkman2_Tel", "电话(2)"},
                {"provider_BankUserName", "开户姓名"},
                {"provider_BankNo1", "帐号(1)"},
                {"provider_BankNo2", "帐号(2)"},
                {"provider_Send_Tel", "始发电话"},
                {"provider_Receipt_Tel", "到站电话"},
                {"remark", "备注"}};
    // Field names are ASCII and go through QLatin1String; the captions hold Chinese and must be
    // decoded as UTF-8.
    for (const auto& c : cols)
        g->addColumn(p + QLatin1String(c.field), QLatin1String(c.field), QString::fromUtf8(c.caption));
    // The code column sorts descending.
    g->setSortColumn(code, Qt::DescendingOrder);
    g->setFooterVisible(true);  // an empty footer
}

// The six fields the base's search matches against.
QStringList TForm_Provider_List::searchFields() const
{
    return {QStringLiteral("Corp_code"),        QStringLiteral("provider_name"),     QStringLiteral("provider_Corp_Name"),
            QStringLiteral("provider_mobile"),  QStringLiteral("provider_Linkman1"), QStringLiteral("provider_Linkman2")};
}

// An empty text lets the base delete the suppliers; any other text is the refusal, with one goods
// record per line.
QString TForm_Provider_List::useCheckMessage(const QStringList& codes) const
{
    const QStringList goods = CorpRecords::goodsOf(codes);
    if (goods.isEmpty())
        return QString();
    return QStringLiteral("该供应商已经被商品使用，不能删除。如果要删除该客户请先删除以下商品：\n") + goods.join(QLatin1Char('\n'));
}
