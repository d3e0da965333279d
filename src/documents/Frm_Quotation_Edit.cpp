/*
 * Edit screen for one quotation. Its head is a row of ADOQuery_Head shown through unbound edits
 * collected in m_headEdits, and its lines are ADOTable_Detail shown in a DataGrid whose goods
 * look-ups turn codes into texts. InitForm, run once through Action_InitDataSource when the screen
 * is first shown, opens the stored bill or appends a new head, then loads the lines and the
 * look-ups. Typed head values reach the model only through postHead, and isChanged compares the
 * edits with the model. Commands that leave the screen run Action_CheckChange first and read its
 * checked state; saves go through QuotationRecords, and saved() then switches the screen to the
 * saved bill.
 */
#include "Frm_Quotation_Edit.h"
#include "DateRange.h"

#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "ColumnValues.h"
#include "DataGrid.h"
#include "Database.h"
#include "EditLimits.h"
#include "Guard.h"
#include "Money.h"
#include "OptionalDateEdit.h"
#include "PictureStore.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "QueryTexts.h"
#include "QuotationRecords.h"
#include "ReceiptRecords.h"
#include "ScreenOpener.h"
#include "SqlDialect.h"
#include "TextRules.h"
#include "ValueEdits.h"
#include "Frm_Receipt.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <memory>
#include <utility>
#include <QSqlQuery>
#include <QTableView>
#include <QHeaderView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TForm_Quotation_Edit* Form_Quotation_Edit = nullptr;

namespace {

// Lets ScreenOpener build this screen from its class name.
const ScreenOpener::Registration registration(QStringLiteral("TForm_Quotation_Edit"),
                                              [] { return new TForm_Quotation_Edit(); });
// Lists this screen's actions in ActionCatalog through actionInfos; the entry's other texts are
// passed as they stand.
const ActionCatalog::Entry catalog({QStringLiteral("Form_Quotation_Edit"), &TForm_Quotation_Edit::actionInfos,
                                    QStringLiteral("Form_Quotation_List"), QStringLiteral("Action_Edit")});

enum class Kind { Text, Money, Date };

// The comparison uses the lower-cased name, so "Freight" and "Send_Date" match; any field not
// listed is Text.
Kind kindOf(const QString& field)
{
    static const QStringList money{"freight", "earnest", "preferential"};
    static const QStringList dates{"keyin_date", "order_date", "send_date"};
    const QString f = field.toLower();
    if (money.contains(f))
        return Kind::Money;
    if (dates.contains(f))
        return Kind::Date;
    return Kind::Text;
}


// The column's type in Quotation_Head, which decides how the money edits validate, format and
// parse their text.
ColumnValues::Type headType(const QString& field)
{
    return ColumnValues::typeOf(QStringLiteral("Quotation_Head"), field);
}

QString moneyText(const QString& field, const QVariant& v)
{
    // Null, invalid or blank values show as an empty edit rather than a formatted number.
    if (v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty())
        return QString();
    return ColumnValues::numberText(headType(field), v);
}

// A label in the head panel.
QLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// Names and captions of all the actions; the constructor adds them to ActionManager1, and
// ActionCatalog reads them through this function.
QList<ActionInfo> TForm_Quotation_Edit::actionInfos()
{
    return {{QStringLiteral("Action_Save"), QStringLiteral("保存订单")},
            {QStringLiteral("Action1"), QStringLiteral("收据")},
            {QStringLiteral("Action_Print"), QStringLiteral("打印订货单1")},
            {QStringLiteral("Action5"), QStringLiteral("打印订货单2")},
            {QStringLiteral("Action4"), QStringLiteral("打印采购单")},
            {QStringLiteral("Action_AddGoods"), QStringLiteral("添加货品")},
            {QStringLiteral("Action_DeleteGoods"), QStringLiteral("删除货品")},
            {QStringLiteral("Action3"), QStringLiteral("商品图片")},
            {QStringLiteral("Action6"), QStringLiteral("上移")},
            {QStringLiteral("Action7"), QStringLiteral("下移")},
            {QStringLiteral("Action_GoodsEdit"), QStringLiteral("修改货品")},
            {QStringLiteral("Action_InitDataSource"), QStringLiteral("初始化数据源")},
            {QStringLiteral("Action_CheckChange"), QStringLiteral("退出检查是否已修改")},
            {QStringLiteral("Action_SelectProvider"), QStringLiteral("选择客户")},
            {QStringLiteral("Action2"), QStringLiteral("生成收据明细")}};
}

TForm_Quotation_Edit::TForm_Quotation_Edit(QWidget* parent) : TCloseQueryDialog(parent)
{
    Form_Quotation_Edit = this;
    setObjectName(QStringLiteral("Form_Quotation_Edit"));
    setWindowTitle(QStringLiteral("订货单编辑"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumWidth(540);

    ActionManager1 = new ActionList(this);
    ActionManager1->add(actionInfos());
    // Save and CheckChange are checkable because their checked state is how a run reports success
    // to checkChange, openAfterQuestion and FormCloseQuery.
    ActionManager1->action(QStringLiteral("Action_Save"))->setCheckable(true);
    ActionManager1->action(QStringLiteral("Action_CheckChange"))->setCheckable(true);
    const struct {
        const char* name;
        void (TForm_Quotation_Edit::*fn)();
    } handlers[] = {{"Action_Save", &TForm_Quotation_Edit::Action_SaveExecute},
                    {"Action_CheckChange", &TForm_Quotation_Edit::Action_CheckChangeExecute},
                    {"Action_AddGoods", &TForm_Quotation_Edit::Action_AddGoodsExecute},
                    {"Action_DeleteGoods", &TForm_Quotation_Edit::Action_DeleteGoodsExecute},
                    {"Action_GoodsEdit", &TForm_Quotation_Edit::Action_GoodsEditExecute},
                    {"Action3", &TForm_Quotation_Edit::Action_PictureExecute},
                    {"Action_SelectProvider", &TForm_Quotation_Edit::Action_SelectProviderExecute},
                    {"Action_InitDataSource", &TForm_Quotation_Edit::InitForm},
                    {"Action2", &TForm_Quotation_Edit::Action_BuildReceiptLinesExecute}};
    for (const auto& h : handlers) {
        // The member pointer is copied into the lambda because h lives only for this loop.
        auto fn = h.fn;
        ActionManager1->setHandler(QLatin1String(h.name), [this, fn] { (this->*fn)(); });
    }
    ActionManager1->setHandler(QStringLiteral("Action6"), [this] { moveLine(-1); });
    ActionManager1->setHandler(QStringLiteral("Action7"), [this] { moveLine(1); });
    // The empty QuotationBillNo here, like the empty PrintBillNo of the print handlers, is filled
    // with the head's bill number by openAfterQuestion.
    ActionManager1->setHandler(QStringLiteral("Action1"), [this] {
        openAfterQuestion(QStringLiteral("TForm_Receipt"), {{QStringLiteral("QuotationBillNo"), QString()}});
    });
    ActionManager1->setHandler(QStringLiteral("Action_Print"), [this] {
        // Both print actions open the same report; WarningStyle alone tells them apart.
        openAfterQuestion(QStringLiteral("TReport_Corvendal_Quotation"),
                          {{QStringLiteral("PrintBillNo"), QString()}, {QStringLiteral("WarningStyle"), false}});
    });
    ActionManager1->setHandler(QStringLiteral("Action5"), [this] {
        openAfterQuestion(QStringLiteral("TReport_Corvendal_Quotation"),
                          {{QStringLiteral("PrintBillNo"), QString()}, {QStringLiteral("WarningStyle"), true}});
    });
    ActionManager1->setHandler(QStringLiteral("Action4"), [this] {
        openAfterQuestion(QStringLiteral("TReport_CaiGou"), {{QStringLiteral("PrintBillNo"), QString()}});
    });

    ADOQuery_Head = new BatchTableModel(this);
    ADOQuery_Head->setObjectName(QStringLiteral("ADOQuery_Head"));
    ADOTable_Detail = new BatchTableModel(this);
    ADOTable_Detail->setObjectName(QStringLiteral("ADOTable_Detail"));
    Guard::connect(ADOTable_Detail, &QAbstractItemModel::dataChanged, this,
                   [this](const QModelIndex& tl, const QModelIndex& br) {
                       // Only a change of a single cell leads to a recompute; a change spanning
                       // several cells is not passed on.
                       if (tl.row() == br.row() && tl.column() == br.column())
                           onLineChanged(tl.row(), tl.column());
                   });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("订货单编辑"));
    Label_Title = tp.title;
    ToolButton_Save = MasterdataUi::toolButton(tp.panel, QStringLiteral("ToolButton_Save"), QStringLiteral("保存"));
    ToolButton_Receipt = MasterdataUi::toolButton(tp.panel, QStringLiteral("ToolButton_Receipt"), QStringLiteral("收据"));
    ToolButton_Print = MasterdataUi::toolButton(tp.panel, QStringLiteral("ToolButton_Print"), QStringLiteral("打印订货单"),
                                                QSize(84, 28));
    ToolButton_PrintCaiGou = MasterdataUi::toolButton(tp.panel, QStringLiteral("ToolButton_PrintCaiGou"),
                                                      QStringLiteral("打印采购单"), QSize(84, 28));
    ToolButton_Close = MasterdataUi::toolButton(tp.panel, QStringLiteral("ToolButton_Close"), QStringLiteral("关闭"));
    tp.addRight({ToolButton_Save, ToolButton_Receipt, ToolButton_Print, ToolButton_PrintCaiGou, ToolButton_Close});
    root->addWidget(tp.panel);

    PopupMenu_Operate = new QMenu(this);
    PopupMenu_Operate->setObjectName(QStringLiteral("PopupMenu_Operate"));
    PopupMenu_Operate->addAction(ActionManager1->action(QStringLiteral("Action_Print")));
    PopupMenu_Operate->addAction(ActionManager1->action(QStringLiteral("Action5")));
    ToolButton_Print->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click and a plain click both pop up the two print choices; the button itself
    // triggers no action.
    Guard::connect(ToolButton_Print, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu_Operate->popup(ToolButton_Print->mapToGlobal(p)); });
    Guard::connect(ToolButton_Print, &QToolButton::clicked, this, [this] { PopupMenu_Operate->popup(QCursor::pos()); });

    // Head panel.
    auto* headPanel = new QFrame(this);
    headPanel->setObjectName(QStringLiteral("dxLayoutControl1"));
    MasterdataUi::applyStyle(headPanel, QStringLiteral("dxLayoutWebLookAndFeel2"));
    auto* hl = new QVBoxLayout(headPanel);
    hl->setContentsMargins(10, 6, 10, 6);
    hl->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("订 货 单"), headPanel);
    title->setObjectName(QStringLiteral("cxLabel_BillTitle"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setUnderline(true);
    tf.setPixelSize(20);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    hl->addWidget(title);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Builds a head edit and records it in m_headEdits under its field, which loadHead, postHead
    // and isChanged walk. A limit of 0 means no length cap, and money fields take ValueEdits'
    // rules for their column type in place of the text limit.
    auto text = [&](const QString& name, const QString& field, int maxLength) {
        auto* e = new QLineEdit(headPanel);
        e->setObjectName(name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        if (kindOf(field) == Kind::Money) {
            ValueEdits::apply(e, headType(field));
            e->setAlignment(Qt::AlignRight);
        } else {
            EditLimits::apply(e, maxLength > 0 ? maxLength : -1);
        }
        m_headEdits.insert(field, e);
        return e;
    };
    // Date edits are recorded in m_headEdits as well; the Date kind of their field makes loadHead,
    // postHead and isChanged handle them as dates.
    auto date = [&](const QString& name, const QString& field) {
        auto* e = new OptionalDateEdit(headPanel);
        e->setObjectName(name);
        m_headEdits.insert(field, e);
        return e;
    };
    cxDBTextEdit_BillNo = text(QStringLiteral("cxDBTextEdit_BillNo"), QStringLiteral("BillNo"), 20);
    // Bill number and entry date are read-only, so postHead and isChanged skip them and they only
    // show what the model holds.
    cxDBTextEdit_BillNo->setReadOnly(true);
    cxDBTextEdit_BillNo->setEnabled(false);
    cxDBTextEdit_KeyinDate = text(QStringLiteral("cxDBTextEdit_KeyinDate"), QStringLiteral("Keyin_Date"), 0);
    cxDBTextEdit_KeyinDate->setReadOnly(true);
    cxDBTextEdit_KeyinDate->setEnabled(false);
    cxDBDateEdit_OrderDate = date(QStringLiteral("cxDBTextEdit_OrderDate"), QStringLiteral("Order_Date"));
    cxDBDateEdit_OrderDate->setFrame(false);
    cxDBTextEdit_ClientName = text(QStringLiteral("cxDBTextEdit_ClientName"), QStringLiteral("Add_ClientName"), 50);
    cxDBTextEdit_Rummery = text(QStringLiteral("cxDBTextEdit_Rummery"), QStringLiteral("Rummery"), 100);
    cxDBTextEdit_Country = text(QStringLiteral("cxDBTextEdit_Country"), QStringLiteral("Country"), 20);
    cxDBTextEdit_Freight = text(QStringLiteral("cxDBTextEdit_Freight"), QStringLiteral("Freight"), 0);
    cxDBTextEdit_earnest = text(QStringLiteral("cxDBTextEdit_earnest"), QStringLiteral("earnest"), 0);
    cxDBDateEdit_SendDate = date(QStringLiteral("cxDBDateEdit_SendDate"), QStringLiteral("Send_Date"));
    cxDBDateEdit_SendDate->setButtons(OptionalDateEdit::ClearButton | OptionalDateEdit::TodayButton);
    cxDBTextEdit_telephon = text(QStringLiteral("cxDBTextEdit_telephon"), QStringLiteral("telephon"), 50);
    cxDBTextEdit_Remark = text(QStringLiteral("cxDBTextEdit_Remark"), QStringLiteral("Remark"), 255);
    cxDBTextEdit_preferential = text(QStringLiteral("cxDBTextEdit_preferential"), QStringLiteral("preferential"), 0);

    grid->addWidget(caption(headPanel, QStringLiteral("报价单编号")), 0, 0);
    grid->addWidget(cxDBTextEdit_BillNo, 0, 1);
    grid->addWidget(caption(headPanel, QStringLiteral("制单日期")), 0, 2);
    grid->addWidget(cxDBTextEdit_KeyinDate, 0, 3);
    grid->addWidget(caption(headPanel, QStringLiteral("订货日期")), 0, 4);
    grid->addWidget(cxDBDateEdit_OrderDate, 0, 5);
    grid->addWidget(caption(headPanel, QStringLiteral("客户名称")), 1, 0);
    grid->addWidget(cxDBTextEdit_ClientName, 1, 1);
    grid->addWidget(caption(headPanel, QStringLiteral("酒楼名称")), 1, 2);
    grid->addWidget(cxDBTextEdit_Rummery, 1, 3);
    grid->addWidget(caption(headPanel, QStringLiteral("国家")), 1, 4);
    grid->addWidget(cxDBTextEdit_Country, 1, 5);
    grid->addWidget(caption(headPanel, QStringLiteral("运费")), 2, 0);
    grid->addWidget(cxDBTextEdit_Freight, 2, 1);
    grid->addWidget(caption(headPanel, QStringLiteral("订金")), 2, 2);
    grid->addWidget(cxDBTextEdit_earnest, 2, 3);
    grid->addWidget(caption(headPanel, QStringLiteral("交货日期")), 2, 4);
    grid->addWidget(cxDBDateEdit_SendDate, 2, 5);
    grid->addWidget(caption(headPanel, QStringLiteral("客户电话")), 3, 0);
    grid->addWidget(cxDBTextEdit_telephon, 3, 1);
    grid->addWidget(caption(headPanel, QStringLiteral("备注")), 3, 2);
    // The remark spans the three remaining columns of its row.
    grid->addWidget(cxDBTextEdit_Remark, 3, 3, 1, 3);
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);

    auto* otherRow = new QHBoxLayout();
    cxButton_Other = MasterdataUi::pushButton(headPanel, QStringLiteral("cxButton_Other"), QStringLiteral("其他"),
                                              QSize(56, 24));
    otherRow->addWidget(cxButton_Other);
    // The preferential edit sits in a row that starts hidden and that cxButton_Other toggles;
    // hidden or not, it stays in m_headEdits and is posted like the other edits.
    Item_preferential = new QWidget(headPanel);
    Item_preferential->setObjectName(QStringLiteral("dxLayoutItem_preferential"));
    auto* pl = new QHBoxLayout(Item_preferential);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new QLabel(QStringLiteral("优惠"), Item_preferential));
    pl->addWidget(cxDBTextEdit_preferential);
    Item_preferential->setVisible(false);
    otherRow->addWidget(Item_preferential);
    otherRow->addStretch();
    grid->addLayout(otherRow, 4, 0, 1, 6);
    hl->addLayout(grid);

    // The customer look-up, kept hidden.
    Group_Customer = new QWidget(headPanel);
    Group_Customer->setObjectName(QStringLiteral("dxLayoutGroup_Customer"));
    auto* cl = new QHBoxLayout(Group_Customer);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new QLabel(QStringLiteral("客户名称"), Group_Customer));
    cxDBLookup_ClientNo = new QLineEdit(Group_Customer);
    cxDBLookup_ClientNo->setObjectName(QStringLiteral("cxDBLookupComboBox_ClientNo"));
    cxDBLookup_ClientNo->setReadOnly(true);
    cl->addWidget(cxDBLookup_ClientNo);
    auto* pick = MasterdataUi::pushButton(Group_Customer, QStringLiteral("cxButton_SelectProvider"),
                                          QStringLiteral("..."), QSize(28, 24));
    cl->addWidget(pick);
    Group_Customer->setVisible(false);
    hl->addWidget(Group_Customer);
    Guard::connect(pick, &QPushButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_SelectProvider")); });

    Label_Warning = new QLabel(QStringLiteral("客户未订购此单，请勿打印，一经打印，计入总帐"), headPanel);
    Label_Warning->setObjectName(QStringLiteral("cxLabel_Warning"));
    QFont wf = Label_Warning->font();
    wf.setBold(true);
    wf.setUnderline(true);
    Label_Warning->setFont(wf);
    Label_Warning->setAlignment(Qt::AlignCenter);
    hl->addWidget(Label_Warning);
    root->addWidget(headPanel);

    // Line commands.
    auto* bar = new QWidget(this);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(8, 4, 8, 4);
    // Each line button triggers its action through ActionManager1 by name, as the tool buttons and
    // menu do.
    auto lineButton = [&](QPushButton*& b, const QString& name, const QString& caption, const QString& action) {
        b = MasterdataUi::pushButton(bar, name, caption, QSize(72, 26));
        bl->addWidget(b);
        Guard::connect(b, &QPushButton::clicked, this, [this, action] { ActionManager1->trigger(action); });
    };
    lineButton(cxButton_AddGoods, QStringLiteral("cxButton_AddGoods"), QStringLiteral("添加货品"),
               QStringLiteral("Action_AddGoods"));
    lineButton(cxButton_DeleteGoods, QStringLiteral("cxButton_DeleteGoods"), QStringLiteral("删除货品"),
               QStringLiteral("Action_DeleteGoods"));
    lineButton(cxButton_Picture, QStringLiteral("cxButton_Picture"), QStringLiteral("商品图片"),
               QStringLiteral("Action3"));
    lineButton(cxButton_Up, QStringLiteral("cxButton_Up"), QStringLiteral("上移"), QStringLiteral("Action6"));
    lineButton(cxButton_Down, QStringLiteral("cxButton_Down"), QStringLiteral("下移"), QStringLiteral("Action7"));
    bl->addStretch();
    cxCheckBox1 = new QCheckBox(QStringLiteral("附加信息"), bar);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    bl->addWidget(cxCheckBox1);
    root->addWidget(bar);

    // Lines grid.
    cxGrid1DBTableView1 = new DataGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setGridStyle(QStringLiteral("cxGridTableViewStyleSheet_ZQ"));
    DataGrid* g = cxGrid1DBTableView1;
    auto col = [g](const QString& name, const QString& field, const QString& caption) {
        return g->addColumn(QStringLiteral("cxGrid1DBTableView1") + name, field, caption);
    };
    const int cCode = col(QStringLiteral("GoodsNo"), QStringLiteral("GoodsNo"), QStringLiteral("货品编号"));
    // The name, size and unit columns all show GoodsNo; the look-ups attached below turn the code
    // into the goods' texts.
    const int cName = col(QStringLiteral("goods_name"), QStringLiteral("GoodsNo"), QStringLiteral("货品名称"));
    const int cSize = col(QStringLiteral("goods_size"), QStringLiteral("GoodsNo"), QStringLiteral("规格"));
    const int cUnit = col(QStringLiteral("unit_name"), QStringLiteral("GoodsNo"), QStringLiteral("计量单位"));
    const int cQty = col(QStringLiteral("QTY"), QStringLiteral("QTY"), QStringLiteral("数量"));
    const int cPrice = col(QStringLiteral("Price"), QStringLiteral("Price"), QStringLiteral("单价"));
    const int cTotal = col(QStringLiteral("Total_Price"), QStringLiteral("Total_Price"), QStringLiteral("总金额"));
    const int cPurchase = col(QStringLiteral("purchase_Price"), QStringLiteral("purchase_Price"), QStringLiteral("发发1"));
    const int cGain = col(QStringLiteral("Gain_Money"), QStringLiteral("Gain_Money"), QStringLiteral("发发"));
    col(QStringLiteral("Remark"), QStringLiteral("Remark"), QStringLiteral("备注"));
    // SortNo is hidden and read-only; the grid sorts on it ascending with header sorting switched
    // off, so the line order is what moveLine writes into SortNo.
    m_sortColumn = col(QStringLiteral("SortNo"), QStringLiteral("SortNo"), QStringLiteral("排序"));
    g->setColumnVisible(m_sortColumn, false);
    for (int c : {cCode, cName, cSize, cUnit, m_sortColumn})
        g->setColumnReadOnly(c, true);
    for (int c : {cPrice, cTotal, cPurchase, cGain})
        g->setColumnFormat(c, QStringLiteral("0.00"));
    g->setColumnVisible(cPurchase, false);
    g->setColumnVisible(cGain, false);
    // Footer texts shown before any line is counted: the number of lines, the total amount and the
    // total gain.
    g->setFooterSummary(cCode, GridSummary::Count, QStringLiteral("共 0 个货品"));
    g->setFooterSummary(cTotal, GridSummary::Sum, QStringLiteral("合计:0.00"));
    g->setFooterSummary(cGain, GridSummary::Sum, QStringLiteral("0.00"));
    g->setColumnFilterEnabled(false);
    g->setMultiSelect(true);
    g->setEditable(true);
    g->setStretchLastColumn(true);
    g->setSourceModel(ADOTable_Detail);
    g->setSortColumn(m_sortColumn, Qt::AscendingOrder);
    g->view()->setSortingEnabled(false);
    g->view()->horizontalHeader()->setSortIndicatorShown(false);
    // Widths are given in characters, as column and width pairs.
    const int widths[][2] = {{cCode, 8}, {cName, 9}, {cSize, 8}, {cUnit, 5}, {cQty, 6},
                             {cPrice, 7}, {cTotal, 8}, {cPurchase, 7}, {cGain, 7}};
    for (const auto& w : widths)
        g->setColumnWidthChars(w[0], w[1]);
    root->addWidget(g, 1);

    // Goods look-ups (read when shown).
    auto lookup = [&](GridLookup*& l, int c, const QString& field) {
        l = new GridLookup(this);
        l->setObjectName(QStringLiteral("ADOTable_LK_Goods_") + field);
        g->setColumnLookup(c, l);
    };
    lookup(LK_GoodsName, cName, QStringLiteral("goods_name"));
    lookup(LK_GoodsSize, cSize, QStringLiteral("goods_size"));
    lookup(LK_GoodsUnit, cUnit, QStringLiteral("unit_name"));
    // The customer look-up belongs to no column; loadCustomerLookup gives it its query.
    ADOQuery_LK_Customer = new GridLookup(this);

    Guard::connect(g, &DataGrid::cellDoubleClicked, this,
                   [this] { ActionManager1->trigger(QStringLiteral("Action_GoodsEdit")); });
    // The check box shows or hides the purchase price and gain columns together.
    Guard::connect(cxCheckBox1, &QCheckBox::toggled, this, [g, cPurchase, cGain](bool on) {
        g->setColumnVisible(cPurchase, on);
        g->setColumnVisible(cGain, on);
    });
    Guard::connect(cxButton_Other, &QPushButton::clicked, this,
            [this] { Item_preferential->setVisible(!Item_preferential->isVisible()); });

    auto toolAction = [this](QToolButton* b, const QString& action) {
        Guard::connect(b, &QToolButton::clicked, this, [this, action] { ActionManager1->trigger(action); });
    };
    toolAction(ToolButton_Save, QStringLiteral("Action_Save"));
    toolAction(ToolButton_Receipt, QStringLiteral("Action1"));
    toolAction(ToolButton_PrintCaiGou, QStringLiteral("Action4"));
    // Closing goes through close() rather than through the action list.
    Guard::connect(ToolButton_Close, &QToolButton::clicked, this, [this] { close(); });
    resize(960, 640);
}

TForm_Quotation_Edit::~TForm_Quotation_Edit()
{
    // The global is cleared only while it still points to this screen, so a newer screen stays
    // registered.
    if (Form_Quotation_Edit == this)
        Form_Quotation_Edit = nullptr;
}

void TForm_Quotation_Edit::showEvent(QShowEvent* e)
{
    TCloseQueryDialog::showEvent(e);
    // Initialisation runs on the first show only, and a failed one is not tried again.
    if (m_initialised || m_failed)
        return;
    // Nothing to work on: the screen goes.
    m_failed = !openOrLeave([this] { return ActionManager1->execute(QStringLiteral("Action_InitDataSource")); });
}

// The head model holds at most the one bill, so the head is row 0; -1 before a select or when the
// model is empty, which every head method treats as no bill.
int TForm_Quotation_Edit::headRow() const { return ADOQuery_Head->isSelected() && ADOQuery_Head->rowCount() > 0 ? 0 : -1; }

QString TForm_Quotation_Edit::headBillNo() const
{
    const int r = headRow();
    // Empty when there is no head.
    return r < 0 ? QString() : ADOQuery_Head->value(r, QStringLiteral("BillNo")).toString();
}

void TForm_Quotation_Edit::InitForm()
{
    ADOQuery_Head->setTable(QStringLiteral("Quotation_Head"));
    // The captions are what ColumnValues::fromText receives in postHead for these money fields.
    for (const auto& [field, caption] : {std::pair{"Freight", "运费"}, {"earnest", "订金"}, {"preferential", "优惠"}})
        ADOQuery_Head->setFieldCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    // EditMode 3 opens the stored bill by its number; any other mode selects with an always-false
    // filter, which gives an empty model of the table's columns for appendNewHead to add to.
    if (EditMode == 3)
        ADOQuery_Head->setFilter(QStringLiteral("BillNo = ?"), {QuotationBillNo});
    else
        ADOQuery_Head->setFilter(QStringLiteral("1 = 2"));
    ADOQuery_Head->select();
    if (EditMode == 3) {
        // A bill number that matches nothing throws, leaving the screen without a head.
        if (ADOQuery_Head->rowCount() == 0)
            throw AppError(ReceiptRecords::kNoQuotationText);
    } else {
        const int row = QuotationRecords::appendNewHead(ADOQuery_Head, CurrUser ? CurrUser->user_name : QString(),
                                                        QDate::currentDate());
        // EditMode 5 copies the bill CopySourceBillNo into the new head, key by key, over the
        // values appendNewHead set.
        if (EditMode == 5) {
            const QVariantMap src =
                QuotationRecords::copySource(TDataModule1::ADOConnection_Main(), CopySourceBillNo);
            for (auto it = src.cbegin(); it != src.cend(); ++it)
                ADOQuery_Head->setValue(row, it.key(), it.value());
        }
    }
    // Set as soon as the head exists, so a failure in the steps below still leaves the screen
    // treated as initialised by checkChange and FormCloseQuery.
    m_initialised = true;
    ADOTable_Detail->setTable(QStringLiteral("Quotation_Detail"));
    // The line amounts are computed from these.
    ADOTable_Detail->setConflictColumns({QStringLiteral("QTY"), QStringLiteral("Price"), QStringLiteral("purchase_Price")});
    // The lines are those whose HeadNo is the head's bill number; for a new head that is the
    // number as appendNewHead left it.
    ADOTable_Detail->setMasterFilter(QStringLiteral("HeadNo"), headBillNo());
    // id breaks ties between lines with the same SortNo.
    ADOTable_Detail->setSort(QStringLiteral("SortNo, id"));
    ADOTable_Detail->select();
    loadCustomerLookup();
    // Only the texts of the lines shown first are read now; loadGoodsLookups reads the rest when
    // needed.
    loadGoodsLookups(GoodsTexts::FirstLines);
    // The edits are filled last, once the head row is final.
    loadHead();
}

void TForm_Quotation_Edit::loadCustomerLookup()
{
    const int r = headRow();
    ADOQuery_LK_Customer->setQuery(TDataModule1::ADOConnection_Main(),
                                   QStringLiteral("SELECT corp_code, Linkman_name FROM client WHERE corp_code = ?"),
                                   {r < 0 ? QString() : ADOQuery_Head->value(r, QStringLiteral("ClientNo")).toString()});
}

// Bound with the head's bill number; used when all stored lines are read in one statement.
QString TForm_Quotation_Edit::GoodsLookupSql()
{
    // The columns of Query_Goods_With_Corp_Unit that the grid shows, without
    // its supplier join (codes and unit codes are unique: the same rows).
    return QStringLiteral("SELECT g.code, g.Goods_name, g.Goods_size, u.Unit_name FROM goods g "
                          "LEFT JOIN unit u ON u.unit_code = g.Goods_unit "
                          "WHERE g.code IN (SELECT TRIM(GoodsNo) FROM Quotation_Detail WHERE HeadNo = ?)");
}

// Fills the three goods look-ups with code and text pairs. For FirstLines with more than
// kFirstLines lines, it reads only the codes of the lines shown first and gives the look-ups a
// callback that reloads once with AllLines. Otherwise it reads the goods of all stored lines in
// one statement and, for AllLines, keeps the texts already known after them.
void TForm_Quotation_Edit::loadGoodsLookups(GoodsTexts which)
{
    QList<QPair<QString, QString>> names, sizes, units;
    auto read = [&](QSqlQuery& q) {
        QueryTexts::forEachRow(q, [&](const QString* cells, int) {
            // Codes are trimmed so that they match the trimmed codes of the lines.
            const QString code = cells[0].trimmed();
            names.append({code, cells[1]});
            sizes.append({code, cells[2]});
            units.append({code, cells[3]});
        });
    };
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    // All the codes go into one bound JSON value, so the statement has a single mark whatever
    // their number.
    auto readCodes = [&](const QStringList& codes) {
        QSqlQuery q = Database::exec(db, QStringLiteral("SELECT g.code, g.Goods_name, g.Goods_size, u.Unit_name "
                                                        "FROM goods g LEFT JOIN unit u ON u.unit_code = g.Goods_unit "
                                                        "WHERE g.code IN (")
                                             + SqlDialect::textListRows(db) + QLatin1Char(')'),
                                     {SqlDialect::textListValue(codes)});
        read(q);
    };
    // Codes not in seen of the first lines of the grid.
    const int col = ADOTable_Detail->fieldIndex(QStringLiteral("GoodsNo"));
    // Walks the grid in display order up to rows, mapping each shown row to its model row, and
    // stops at the first row the grid does not have. With no GoodsNo column nothing is read. seen
    // keeps a code from being asked twice: 30 lines of one goods give one code.
    auto newCodes = [&](int rows, QSet<QString>& seen) {
        QStringList codes;
        for (int r = 0; col >= 0 && r < rows; ++r) {
            const int src = cxGrid1DBTableView1->sourceRow(r);
            if (src < 0)
                break;
            const QVariant v = ADOTable_Detail->value(src, col);
            const QString code = v.isNull() ? QString() : v.toString().trimmed();
            if (!code.isEmpty() && !seen.contains(code)) {
                seen.insert(code);
                codes << code;
            }
        }
        return codes;
    };
    const int lines = ADOTable_Detail->rowCount();
    std::function<void()> rest;
    if (which == GoodsTexts::FirstLines && lines > kFirstLines) {
        // The lines shown first now; the rest when a line further down is
        // shown or the texts are wanted otherwise (one statement, once).
        QSet<QString> seen;
        readCodes(newCodes(kFirstLines, seen));
        // The shared flag is copied into the callbacks of all three look-ups, so whichever fires
        // first reloads and the others find it set; std::exchange sets it and returns the old
        // value.
        rest = [this, done = std::make_shared<bool>(false)] {
            if (!std::exchange(*done, true))
                loadGoodsLookups(GoodsTexts::AllLines);
        };
    } else {
        // The lines as stored: one statement.
        if (lines > 0) {
            // With no stored lines nothing is read, and an AllLines call keeps only the texts
            // already known.
            QSqlQuery q = Database::exec(db, GoodsLookupSql(), {headBillNo()});
            read(q);
        }
        // Texts known before stay for lines not stored yet (added goods);
        // those just read count first.
        if (which == GoodsTexts::AllLines) {
            names += LK_GoodsName->items();
            sizes += LK_GoodsSize->items();
            units += LK_GoodsUnit->items();
        }
    }
    // rest is empty unless the first-lines branch ran, so after a full read the look-ups get no
    // callback.
    LK_GoodsName->setItems(names, rest);
    LK_GoodsSize->setItems(sizes, rest);
    LK_GoodsUnit->setItems(units, rest);
}

void TForm_Quotation_Edit::loadHead()
{
    const int r = headRow();
    // m_loading is true only while the edits are filled from the model.
    m_loading = true;
    for (auto it = m_headEdits.cbegin(); it != m_headEdits.cend(); ++it) {
        // With no head every edit is emptied.
        const QVariant v = r < 0 ? QVariant() : ADOQuery_Head->value(r, it.key());
        switch (kindOf(it.key())) {
        case Kind::Money:
            it.value()->setText(moneyText(it.key(), v));
            break;
        case Kind::Date:
            // A date edit gets a QDate; any other edit of a Date field gets the day as yyyy-MM-dd
            // text.
            if (auto* d = qobject_cast<OptionalDateEdit*>(it.value()))
                d->setDate(dayOf(v));
            else
                it.value()->setText(dayOf(v).toString(QStringLiteral("yyyy-MM-dd")));
            break;
        case Kind::Text:
            it.value()->setText(v.isNull() ? QString() : v.toString());
            break;
        }
    }
    // The head's ClientNo is shown as it is stored.
    cxDBLookup_ClientNo->setText(r < 0 ? QString()
                                       : ADOQuery_Head->value(r, QStringLiteral("ClientNo")).toString());
    m_loading = false;
}

// Writes typed head values into the model only where they differ from what the model holds, so an
// untouched edit never modifies the head.
void TForm_Quotation_Edit::postHead()
{
    const int r = headRow();
    if (r < 0)
        return;
    for (auto it = m_headEdits.cbegin(); it != m_headEdits.cend(); ++it) {
        QLineEdit* e = it.value();
        if (e->isReadOnly())
            continue;
        const QVariant stored = ADOQuery_Head->value(r, it.key());
        switch (kindOf(it.key())) {
        case Kind::Money: {
            const QString t = e->text().trimmed();
            // Comparing with the formatted stored value means an edit still showing what loadHead
            // put there writes nothing.
            if (t == moneyText(it.key(), stored))
                break;
            const QVariant value =
                ColumnValues::fromText(headType(it.key()), ADOQuery_Head->fieldCaption(it.key()), t);
            ADOQuery_Head->setValue(r, it.key(), value);
            e->setText(moneyText(it.key(), value));
            break;
        }
        case Kind::Date: {
            auto* d = qobject_cast<OptionalDateEdit*>(e);
            const QDate typed = d ? d->date() : QDate();
            if (typed != dayOf(stored))
                ADOQuery_Head->setValue(r, it.key(), typed.isValid() ? QVariant(typed) : QVariant());
            break;
        }
        case Kind::Text: {
            // Single-line rules apply first, so text differing from the stored value only by
            // control or format characters writes nothing.
            const QString t = TextRules::storedText(e->text(), false);
            if (t != (stored.isNull() ? QString() : stored.toString()))
                ADOQuery_Head->setValue(r, it.key(), t);
            break;
        }
        }
    }
}

bool TForm_Quotation_Edit::isChanged() const
{
    // Pending model changes count first; then each editable edit is compared with the model as
    // postHead would compare it.
    if (ADOQuery_Head->isModified() || ADOTable_Detail->isModified())
        return true;
    const int r = headRow();
    if (r < 0)
        return false;
    for (auto it = m_headEdits.cbegin(); it != m_headEdits.cend(); ++it) {
        QLineEdit* e = it.value();
        if (e->isReadOnly())
            continue;
        const QVariant stored = ADOQuery_Head->value(r, it.key());
        switch (kindOf(it.key())) {
        case Kind::Money:
            if (e->text().trimmed() != moneyText(it.key(), stored))
                return true;
            break;
        case Kind::Date:
            if (auto* d = qobject_cast<OptionalDateEdit*>(e); d && d->date() != dayOf(stored))
                return true;
            break;
        case Kind::Text:
            if (e->text() != (stored.isNull() ? QString() : stored.toString()))
                return true;
            break;
        }
    }
    return false;
}

void TForm_Quotation_Edit::onLineChanged(int row, int column)
{
    // recomputeLine changes the same line, which raises dataChanged again; the flag keeps that
    // from recomputing in turn.
    if (m_recomputing)
        return;
    const QString f = ADOTable_Detail->fieldName(column).toLower();
    // Only quantity, price and purchase price feed the amounts, and the names are compared in
    // lower case.
    if (f != QLatin1String("qty") && f != QLatin1String("price") && f != QLatin1String("purchase_price"))
        return;
    m_recomputing = true;
    try {
        QuotationRecords::recomputeLine(ADOTable_Detail, row);
    } catch (...) {
        // The flag is cleared on both paths, so an exception cannot leave recomputing switched off
        // for good.
        m_recomputing = false;
        throw;
    }
    m_recomputing = false;
}

QString TForm_Quotation_Edit::saveProblem(int adding)
{
    const int r = headRow();
    // A null or empty ClientNo is stored as an empty, non-null text before the checks run.
    if (ADOQuery_Head->value(r, QStringLiteral("ClientNo")).toString().isEmpty())
        ADOQuery_Head->setValue(r, QStringLiteral("ClientNo"), QString(""));
    // adding is the number of goods about to be added, 0 for a plain save.
    return QuotationRecords::checkInput(ADOQuery_Head, r, ADOTable_Detail, adding);
}

void TForm_Quotation_Edit::saved()
{
    // After a save the screen works on the saved bill: its number is kept, the filter selects it
    // on later selects, EditMode becomes 3 and Action_Save is checked to report success.
    QuotationBillNo = headBillNo();
    ADOQuery_Head->setFilter(QStringLiteral("BillNo = ?"), {QuotationBillNo});
    ActionManager1->action(QStringLiteral("Action_Save"))->setChecked(true);
    EditMode = 3;
    loadHead();
}

void TForm_Quotation_Edit::Action_SaveExecute()
{
    // Unchecked first; only saved() checks it again, so any return on a failure leaves it
    // unchecked for checkChange to read.
    ActionManager1->action(QStringLiteral("Action_Save"))->setChecked(false);
    // Commits an open cell editor so its value is in the model before the checks.
    cxGrid1DBTableView1->commitEditor();
    postHead();
    if (headRow() < 0)
        return;
    const QString problem = saveProblem(0);
    if (!problem.isEmpty()) {
        MasterdataUi::info(problem);
        return;
    }
    try {
        QuotationRecords::save(ADOQuery_Head, ADOTable_Detail);
    } catch (const DbError& e) {
        ActionList::showError(QStringLiteral("保存订货单出错，数据库提示：") + e.message());
        return;
    }
    saved();
}

void TForm_Quotation_Edit::discardChanges()
{
    // Drops all unsaved head and line changes, then refills the edits from the model.
    ADOQuery_Head->revertAll();
    ADOTable_Detail->revertAll();
    loadHead();
}

void TForm_Quotation_Edit::checkChange()
{
    QAction* c = ActionManager1->action(QStringLiteral("Action_CheckChange"));
    // Checked means the caller may go on; it is unchecked only when a wanted save did not succeed.
    c->setChecked(true);
    if (!m_initialised)
        return;
    cxGrid1DBTableView1->commitEditor();
    if (!isChanged())
        return;
    // Yes saves through the action; No drops all unsaved changes and leaves the action checked, so
    // the caller goes on.
    if (MasterdataUi::confirm(QStringLiteral("该收据已修改但还未保存，是否要保存？"))) {
        bool saved = false;
        try {
            // The save counts only when execute returns true and the save checked Action_Save.
            saved = ActionManager1->execute(QStringLiteral("Action_Save"))
                    && ActionManager1->action(QStringLiteral("Action_Save"))->isChecked();
        } catch (...) {
            // An exception also unchecks the action before it is passed on.
            c->setChecked(false);
            throw;
        }
        if (!saved)
            c->setChecked(false);
        return;
    }
    discardChanges();
}

void TForm_Quotation_Edit::Action_CheckChangeExecute() { checkChange(); }

bool TForm_Quotation_Edit::FormCloseQuery()
{
    // Nothing can be lost when the screen never opened a head.
    if (!m_initialised || m_failed)
        return true;
    // Closing does not pass the rights check of 退出检查是否已修改.
    if (!Guard::run([this] { checkChange(); }))
        return false;
    // The screen closes only when checkChange left the action checked: nothing changed, the save
    // succeeded, or the changes were dropped.
    return ActionManager1->action(QStringLiteral("Action_CheckChange"))->isChecked();
}

void TForm_Quotation_Edit::openAfterQuestion(const QString& screen, const QVariantMap& fields)
{
    ActionManager1->execute(QStringLiteral("Action_CheckChange"));
    // A wanted save that failed stops the opening here.
    if (!ActionManager1->action(QStringLiteral("Action_CheckChange"))->isChecked())
        return;
    const QString billNo = headBillNo();
    if (billNo.isEmpty()) {
        // A new quotation dropped at the question has no receipts.
        if (screen == QLatin1String("TForm_Receipt"))
            MasterdataUi::info(ReceiptRecords::kNoQuotationText);
        return;
    }
    QVariantMap f = fields;
    // The handlers leave PrintBillNo and QuotationBillNo empty; the head's bill number is written
    // into whichever of them the screen gets.
    for (auto it = f.begin(); it != f.end(); ++it)
        if (it.key() == QLatin1String("PrintBillNo") || it.key() == QLatin1String("QuotationBillNo"))
            it.value() = billNo;
    ScreenOpener::instance().open(screen, f);
}

void TForm_Quotation_Edit::Action_AddGoodsExecute()
{
    cxGrid1DBTableView1->commitEditor();
    postHead();
    if (headRow() < 0)
        return;
    // The goods screen in select mode hands back the chosen codes as SelectedGoods.
    const ScreenOpener::Result r = ScreenOpener::instance().open(
        QStringLiteral("Tbase_goods_frm"), {{QStringLiteral("SelectMode"), 1}}, {QStringLiteral("SelectedGoods")});
    if (!r.ok())
        return;
    const QStringList basket = r.values.value(QStringLiteral("SelectedGoods")).toStringList();
    QuotationRecords::AddedGoods added;
    // On PostgreSQL the lines are added and saved in one step; when that step declines, the lines
    // are added here and saved through Action_Save, whose own checks and messages then apply.
    if (addAndSave(QuotationRecords::newGoodsCodes(ADOTable_Detail, basket), &added)) {
        showAdded(added);
        // The save already happened inside addAndSave, so only saved() is left.
        saved();
        return;
    }
    added = QuotationRecords::addGoods(TDataModule1::ADOConnection_Main(), ADOTable_Detail, basket);
    showAdded(added);
    ActionManager1->execute(QStringLiteral("Action_Save"));
}

bool TForm_Quotation_Edit::addAndSave(const QStringList& codes, QuotationRecords::AddedGoods* added)
{
    // On PostgreSQL the server makes the lines from the goods inside the
    // save's transaction: one statement instead of reading the defaults,
    // then sending the lines back. Whatever stops it (a right, a check, the
    // database) leaves the usual add and save to go on, and to say why.
    QAction* save = ActionManager1->action(QStringLiteral("Action_Save"));
    // Not tried for an empty list, another engine or a disabled save action.
    if (codes.isEmpty() || !Database::isPostgres(TDataModule1::ADOConnection_Main()) || !save->isEnabled())
        return false;
    try {
        // A missing right sends the caller to the usual path, where Action_Save reports it.
        CheckActionRight(save);
    } catch (const AppError&) {
        return false;
    }
    // The checks count the lines about to be added.
    if (!saveProblem(int(codes.size())).isEmpty())
        return false;
    // Unchecked as in Action_SaveExecute; the caller's saved() checks it again.
    save->setChecked(false);
    try {
        *added = QuotationRecords::saveWithGoods(ADOQuery_Head, ADOTable_Detail, headBillNo(), codes);
    } catch (const AppError&) {
        // An AppError from the combined save sends the caller to the usual add and save.
        return false;
    }
    return true;
}

void TForm_Quotation_Edit::showAdded(const QuotationRecords::AddedGoods& added)
{
    // The new goods' texts came with their lines.
    QList<QPair<QString, QString>> names, sizes, units;
    for (const QuotationRecords::GoodsText& t : added.texts) {
        names.append({t.code, t.name});
        sizes.append({t.code, t.size});
        units.append({t.code, t.unit});
    }
    LK_GoodsName->addItems(names);
    LK_GoodsSize->addItems(sizes);
    LK_GoodsUnit->addItems(units);
    // The last added line becomes the current one.
    if (!added.rows.isEmpty())
        cxGrid1DBTableView1->setCurrentSourceRow(added.rows.last());
}

void TForm_Quotation_Edit::Action_DeleteGoodsExecute()
{
    cxGrid1DBTableView1->commitEditor();
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择要删除的商品"));
        return;
    }
    // Removes all selected lines from the lines model.
    ADOTable_Detail->removeRowList(rows);
}

void TForm_Quotation_Edit::Action_GoodsEditExecute()
{
    // Only a message when nothing is selected; with a selection nothing happens.
    if (cxGrid1DBTableView1->selectedSourceRows().isEmpty())
        MasterdataUi::info(QStringLiteral("请选择货品"));
}

// Moves the first selected line one place up (-1) or down (1) in display order by renumbering
// SortNo 0, 1, 2, ... for every shown line. For shown rows [7, 3, 5], moving 3 up gives [3, 7, 5]
// and SortNo 0, 1, 2 for rows 3, 7 and 5. At the first or last place nothing moves.
void TForm_Quotation_Edit::moveLine(int step)
{
    cxGrid1DBTableView1->commitEditor();
    DataGrid* g = cxGrid1DBTableView1;
    const QList<int> selected = g->selectedSourceRows();
    if (selected.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择商品"));
        return;
    }
    QList<int> order;
    for (int i = 0; i < g->rowCountShown(); ++i)
        order << g->sourceRow(i);
    const int moved = selected.first();
    const int i = int(order.indexOf(moved));
    const int j = i + step;
    if (i < 0 || j < 0 || j >= order.size())
        return;
    order.swapItemsAt(i, j);
    for (int pos = 0; pos < order.size(); ++pos) {
        const QVariant v = ADOTable_Detail->value(order[pos], QStringLiteral("SortNo"));
        // Only values that differ are written, so lines already in place are not modified.
        if (v.isNull() || v.toInt() != pos)
            ADOTable_Detail->setValue(order[pos], QStringLiteral("SortNo"), pos);
    }
    // Sorting again makes the grid show the new order; the moved line is then selected and made
    // current.
    g->setSortColumn(m_sortColumn, Qt::AscendingOrder);
    g->view()->horizontalHeader()->setSortIndicatorShown(false);
    g->selectSourceRows({moved});
    g->setCurrentSourceRow(moved);
}

void TForm_Quotation_Edit::Action_PictureExecute()
{
    DataGrid* g = cxGrid1DBTableView1;
    const QList<int> selected = g->selectedSourceRows();
    if (selected.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择一个商品"));
        return;
    }
    // The current row is used when it is among the selected ones, otherwise the first selected
    // row.
    const int current = selected.contains(g->currentSourceRow()) ? g->currentSourceRow() : selected.first();
    const QString code = ADOTable_Detail->value(current, QStringLiteral("GoodsNo")).toString();
    QSqlQuery q = Database::exec(TDataModule1::ADOConnection_Main(),
                                 QStringLiteral("SELECT code, Corp_Goods_Code, Goods_name, Goods_size, PicturePath "
                                                "FROM goods WHERE code = ?"),
                                 {code});
    // A code with no goods row gets the "no picture" message.
    if (!q.next()) {
        MasterdataUi::info(QStringLiteral("该商品还没有图片"));
        return;
    }
    // Null columns become empty text.
    auto s = [&q](int i) { return q.isNull(i) ? QString() : q.value(i).toString(); };
    const QString caption = QStringLiteral("编码:") + s(0) + QStringLiteral(" | 厂家商品编码:") + s(1)
                            + QStringLiteral(" | 名称:") + s(2) + QStringLiteral(" | 规格:") + s(3);
    // PictureStore resolves the stored PicturePath to a file; the save-as name joins code and name
    // with an underscore.
    ScreenOpener::instance().open(QStringLiteral("TSys_ViewPicture_Frm"),
                                  {{QStringLiteral("PictureFile"), PictureStore().filePath(s(4))},
                                   {QStringLiteral("PictureCaption"), caption},
                                   {QStringLiteral("SaveAsName"), s(0) + QStringLiteral("_") + s(2)}});
}

void TForm_Quotation_Edit::Action_SelectProviderExecute()
{
    // Typed head values are posted first so that loadHead after the pick does not lose them.
    postHead();
    const ScreenOpener::Result r = ScreenOpener::instance().open(
        QStringLiteral("TForm_Client_List"), {{QStringLiteral("SelectMode"), 1}}, {QStringLiteral("ReturnValue")});
    // A cancelled pick or a missing head leaves ClientNo as it is; the customer look-up is
    // reloaded either way.
    if (r.ok() && headRow() >= 0) {
        ADOQuery_Head->setValue(headRow(), QStringLiteral("ClientNo"), r.values.value(QStringLiteral("ReturnValue")));
        loadHead();
    }
    loadCustomerLookup();
}

void TForm_Quotation_Edit::Action_BuildReceiptLinesExecute()
{
    ActionManager1->execute(QStringLiteral("Action_CheckChange"));
    // The same gate as openAfterQuestion: a wanted save that failed stops here.
    if (!ActionManager1->action(QStringLiteral("Action_CheckChange"))->isChecked())
        return;
    const QString billNo = headBillNo();
    // The bill must exist in the database, so a new quotation whose changes were dropped gets the
    // message.
    if (!ReceiptRecords::quotationExists(TDataModule1::ADOConnection_Main(), billNo)) {
        MasterdataUi::info(ReceiptRecords::kNoQuotationText);
        return;
    }
    TForm_Receipt::ResetReceiptLines(billNo);
}
