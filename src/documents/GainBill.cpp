/*
 * Edits one receipt, a head with its goods lines, held by a GainBillDocument that owns both models
 * and does the reading, saving and change tracking. A RowBinder ties the head's text boxes to row
 * 0 of the head model. The three date boxes and the paid check box are moved to and from the head
 * by hand in showHead and postEdits. Buttons and the grid trigger named actions through
 * ActionList. Lines are changed in a separate goods editor screen, after which the name and unit
 * lookups are re-read. InitForm runs on the first show, and closing or printing first asks whether
 * unsaved changes should be saved.
 */
#include "GainBill.h"
#include "DateRange.h"

#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "EditLimits.h"
#include "GainBillDocument.h"
#include "Guard.h"
#include "OptionalDateEdit.h"
#include "Prompter.h"
#include "RowBinder.h"
#include "ScreenOpener.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

// Points to the most recently constructed instance; the destructor clears it only while it still
// points to that instance.
Tfrm_GainBill* frm_GainBill = nullptr;

namespace {

// Lets ScreenOpener build this screen from the class name Tfrm_GainBill.
const ScreenOpener::Registration registration(QStringLiteral("Tfrm_GainBill"), [] { return new Tfrm_GainBill(); });

// Opened by the main window's "收款收据".
const ActionCatalog::Entry catalogEntry({QStringLiteral("frm_GainBill"), &Tfrm_GainBill::actionInfos,
                                         QStringLiteral("main_frm"), QStringLiteral("Action4")});

// Asked by Action_CheckChangeExecute when the receipt has unsaved changes.
const QString kChanged = QStringLiteral("该收据已修改但还未保存，是否要保存？");

using MasterdataUi::info;

// A decimal number with up to `decimals` places, or nothing.
QValidator* decimalValidator(QObject* parent, int decimals)
{
    // Accepts an optional minus sign, up to 16 digits, and up to `decimals` places after a point.
    // With decimals 2, the inputs -12.34, 12. and an empty box pass, while 1.234 does not.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,16}(\\.\\d{0,%1})?").arg(decimals)), parent);
}

} // namespace

QList<ActionInfo> Tfrm_GainBill::actionInfos()
{
    // Each name is the key for a handler set in the constructor and for the buttons wired to it;
    // the captions are what the action list shows.
    return {{QStringLiteral("Action_Save"), QStringLiteral("保存订单")},
            {QStringLiteral("Action_Print"), QStringLiteral("打印")},
            {QStringLiteral("Action_AddGoods"), QStringLiteral("添加货品")},
            {QStringLiteral("Action_GoodsEdit"), QStringLiteral("修改货品")},
            {QStringLiteral("Action_DeleteGoods"), QStringLiteral("删除货品")},
            {QStringLiteral("Action_InitDataSource"), QStringLiteral("初始化数据源")},
            {QStringLiteral("Action_CheckChange"), QStringLiteral("退出检查是否已修改")},
            {QStringLiteral("Action_SelectProvider"), QStringLiteral("选择客户")}};
}

// The document is created in the initialiser list, so its head and line models exist before the
// binder and the widgets are made.
Tfrm_GainBill::Tfrm_GainBill(QWidget* parent) : TCloseQueryDialog(parent), m_doc(new GainBillDocument(this))
{
    frm_GainBill = this;
    setObjectName(QStringLiteral("frm_GainBill"));
    setWindowTitle(QStringLiteral("收据"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumWidth(540);
    ADOQuery_Head = m_doc->head();
    ADOTable_Detail = m_doc->lines();
    // Head boxes bind to row 0 of the head model: the receipt has a single head row.
    m_binder = new RowBinder(ADOQuery_Head, 0, this);

    ActionManager1 = new ActionList(this);
    ActionManager1->add(actionInfos());
    ActionManager1->setHandler(QStringLiteral("Action_Save"), [this] { Action_SaveExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Print"), [this] { Action_PrintExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_AddGoods"), [this] { Action_AddGoodsExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_GoodsEdit"), [this] { Action_GoodsEditExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_DeleteGoods"), [this] { Action_DeleteGoodsExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_InitDataSource"), [this] { InitForm(); });
    ActionManager1->setHandler(QStringLiteral("Action_CheckChange"), [this] { Action_CheckChangeExecute(); });

    // buildUi needs the line model for the grid and the binder for the head boxes, so it must run
    // after both are set.
    buildUi();

    const struct {
        QAbstractButton* button;
        const char* action;
    } wiring[] = {{SpeedButton_Save, "Action_Save"},
                  {SpeedButton_Print, "Action_Print"},
                  {cxButton_AddGoods, "Action_AddGoods"},
                  {cxButton_GoodsEdit, "Action_GoodsEdit"},
                  {cxButton_DeleteGoods, "Action_DeleteGoods"}};
    // Each button triggers its action by name through ActionManager1 instead of calling the
    // handler itself.
    for (const auto& w : wiring) {
        const QString name = QLatin1String(w.action);
        Guard::connect(w.button, &QAbstractButton::clicked, this, [this, name] { ActionManager1->trigger(name); });
    }
    Guard::connect(SpeedButton_Close, &QToolButton::clicked, this, [this] { close(); });
    // Double-clicking a line opens it for editing, as 修改货品 does.
    Guard::connect(cxGrid1DBTableView1, &DataGrid::cellDoubleClicked, this,
                   [this] { ActionManager1->trigger(QStringLiteral("Action_GoodsEdit")); });
    Guard::connect(cxDBCheckBox_isPay, &QCheckBox::clicked, this, [this] { cxDBCheckBox_isPayClick(); });
    Guard::connect(cxButton_Other, &QPushButton::clicked, this, [this] { cxButton_OtherClick(); });
    // A changed date is written to the head at once through postEdits, together with any pending
    // box edits.
    for (OptionalDateEdit* e : {cxDBDateEdit_SendDate, cxDBDateEdit_PayOverDate, cxDBTextEdit_KeyinDate})
        Guard::connect(e, &OptionalDateEdit::dateChanged, this, [this] { postEdits(); });
}

Tfrm_GainBill::~Tfrm_GainBill()
{
    // Another instance may have replaced the global since this one was made, and that pointer is
    // left alone.
    if (frm_GainBill == this)
        frm_GainBill = nullptr;
}

void Tfrm_GainBill::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    root->setSpacing(4);

    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("收款收据"));
    SpeedButton_Save = MasterdataUi::toolButton(tp.panel, QStringLiteral("SpeedButton_Save"), QStringLiteral("保存"));
    SpeedButton_Print = MasterdataUi::toolButton(tp.panel, QStringLiteral("SpeedButton_Print"), QStringLiteral("打印"));
    SpeedButton_Close = MasterdataUi::toolButton(tp.panel, QStringLiteral("SpeedButton_Close"), QStringLiteral("关闭"));
    tp.addRight({SpeedButton_Save, SpeedButton_Print, SpeedButton_Close});
    root->addWidget(tp.panel);

    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("dxLayoutControl1"));
    MasterdataUi::applyStyle(head, QStringLiteral("dxLayoutWebLookAndFeel2"));
    auto* grid = new QGridLayout(head);
    grid->setContentsMargins(10, 4, 10, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    root->addWidget(head);

    // Puts a caption and its widget in one logical column. Column 0 takes grid columns 0 and 1 and
    // column 1 takes 2 and 3, which is why only grid columns 1 and 3 stretch.
    auto place = [&](int row, int col, const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, head);
        label->setBuddy(w);
        grid->addWidget(label, row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
        return label;
    };
    auto line = [&](const QString& name) {
        auto* e = new QLineEdit(head);
        e->setObjectName(name);
        return e;
    };
    // These date boxes get clear and today buttons; the key-in date box further down is built
    // without them.
    auto dateEdit = [&](const QString& name) {
        auto* e = new OptionalDateEdit(head);
        e->setObjectName(name);
        e->setButtons(OptionalDateEdit::ClearButton | OptionalDateEdit::TodayButton);
        return e;
    };

    // Left column.
    cxDBTextEdit_Code = line(QStringLiteral("cxDBTextEdit_Code"));
    // The 贵宾号 box can be neither edited nor focused, and showHead never enables it.
    cxDBTextEdit_Code->setReadOnly(true);
    cxDBTextEdit_Code->setEnabled(false);
    place(0, 0, QStringLiteral("贵宾号"), cxDBTextEdit_Code);
    cxDBTextEdit_GainCustomerName = line(QStringLiteral("cxDBTextEdit_GainCustomerName"));
    place(1, 0, QStringLiteral("酒楼名称"), cxDBTextEdit_GainCustomerName);
    cxDBTextEdit_LinkMan = line(QStringLiteral("cxDBTextEdit_LinkMan"));
    place(2, 0, QStringLiteral("客户名称"), cxDBTextEdit_LinkMan);
    cxDBDateEdit_SendDate = dateEdit(QStringLiteral("cxDBDateEdit_SendDate"));
    place(3, 0, QStringLiteral("交货日期"), cxDBDateEdit_SendDate);
    cxDBTextEdit_Earnest = line(QStringLiteral("cxDBTextEdit_Earnest"));
    // The deposit takes at most two decimal places.
    cxDBTextEdit_Earnest->setValidator(decimalValidator(this, 2));
    place(4, 0, QStringLiteral("已收订金"), cxDBTextEdit_Earnest);
    cxDBCheckBox_isPay = new QCheckBox(QStringLiteral("已经付清余额"), head);
    cxDBCheckBox_isPay->setObjectName(QStringLiteral("cxDBCheckBox_isPay"));
    grid->addWidget(cxDBCheckBox_isPay, 5, 1);

    // Right column.
    cxDBDateEdit_PayOverDate = dateEdit(QStringLiteral("cxDBDateEdit_PayOverDate"));
    place(0, 1, QStringLiteral("付清日期"), cxDBDateEdit_PayOverDate);
    // The key-in date box is drawn without a frame and in its own colour. Even so, showHead
    // enables it with the others, and its changes are written like those of the other dates.
    cxDBTextEdit_KeyinDate = new OptionalDateEdit(head);
    cxDBTextEdit_KeyinDate->setObjectName(QStringLiteral("cxDBTextEdit_KeyinDate"));
    cxDBTextEdit_KeyinDate->setFrame(false);
    cxDBTextEdit_KeyinDate->setStyleSheet(QStringLiteral("color: #FF8000; background: transparent;"));
    place(1, 1, QStringLiteral("订货日期"), cxDBTextEdit_KeyinDate);
    cxDBTextEdit_Telephon = line(QStringLiteral("cxDBTextEdit_Telephon"));
    place(2, 1, QStringLiteral("电话"), cxDBTextEdit_Telephon);
    cxDBMemo_Remark = new QPlainTextEdit(head);
    cxDBMemo_Remark->setObjectName(QStringLiteral("cxDBMemo_Remark"));
    cxDBMemo_Remark->setTabChangesFocus(true);
    cxDBMemo_Remark->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxDBMemo_Remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxDBMemo_Remark->setLineWrapMode(QPlainTextEdit::NoWrap);
    cxDBMemo_Remark->setFixedHeight(58);
    auto* remarkLabel = new QLabel(QStringLiteral("备注"), head);
    remarkLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(remarkLabel, 3, 2);
    // The remark spans rows 3 and 4 of the right column.
    grid->addWidget(cxDBMemo_Remark, 3, 3, 2, 1);
    {
        auto* row = new QHBoxLayout;
        cxButton_Other = MasterdataUi::pushButton(head, QStringLiteral("cxButton_Other"), QStringLiteral("其他"),
                                                  QSize(56, 24));
        row->addWidget(cxButton_Other);
        dxLayoutItem_Preferential = new QWidget(head);
        dxLayoutItem_Preferential->setObjectName(QStringLiteral("dxLayoutItem_Preferential"));
        auto* item = new QHBoxLayout(dxLayoutItem_Preferential);
        item->setContentsMargins(0, 0, 0, 0);
        item->addWidget(new QLabel(QStringLiteral("优惠"), dxLayoutItem_Preferential));
        cxDBTextEdit_Preferential = new QLineEdit(dxLayoutItem_Preferential);
        cxDBTextEdit_Preferential->setObjectName(QStringLiteral("cxDBTextEdit_Preferential"));
        cxDBTextEdit_Preferential->setValidator(decimalValidator(this, 2));
        item->addWidget(cxDBTextEdit_Preferential, 1);
        row->addWidget(dxLayoutItem_Preferential, 1);
        row->addStretch();
        // The discount row starts hidden; 其他 toggles it.
        dxLayoutItem_Preferential->setVisible(false);
        grid->addLayout(row, 5, 3);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    cxButton_AddGoods = MasterdataUi::pushButton(this, QStringLiteral("cxButton_AddGoods"), QStringLiteral("添加货品"),
                                                 QSize(80, 26));
    cxButton_GoodsEdit = MasterdataUi::pushButton(this, QStringLiteral("cxButton_GoodsEdit"),
                                                  QStringLiteral("修改货品"), QSize(80, 26));
    cxButton_DeleteGoods = MasterdataUi::pushButton(this, QStringLiteral("cxButton_DeleteGoods"),
                                                    QStringLiteral("删除货品"), QSize(80, 26));
    buttons->addWidget(cxButton_AddGoods);
    buttons->addWidget(cxButton_GoodsEdit);
    buttons->addWidget(cxButton_DeleteGoods);
    buttons->addStretch();
    root->addLayout(buttons);

    DataGrid* g = cxGrid1DBTableView1 = new DataGrid(this);
    g->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    g->setGridStyle(QStringLiteral("cxGridTableViewStyleSheet_ZQ"));
    g->setSourceModel(ADOTable_Detail);
    // Lines are read-only in the grid; they are changed through the goods editor screen.
    g->setEditable(false);
    g->setMultiSelect(true);
    g->setColumnFilterEnabled(false);
    struct Col {
        const char* name;
        const char* field;
        const char* caption;
        bool visible;
    };
    const Col cols[] = {
        {"cxGrid1DBTableView1Goods_Code", "Goods_Code", "货品编号", true},
        {"cxGrid1DBTableView1Goods_name", "Goods_name", "货品名称", true},
        {"cxGrid1DBTableView1Model_Size", "Model_Size", "规格", true},
        {"cxGrid1DBTableView1Goods_Unit", "Goods_Unit", "计量单位", true},
        {"cxGrid1DBTableView1QTY", "QTY", "数量", true},
        {"cxGrid1DBTableView1Price", "Price", "单价", true},
        {"cxGrid1DBTableView1Total_Price", "Total_Price", "金额", true},
        {"cxGrid1DBTableView1Remark_ShipmentForm", "Remark_ShipmentForm", "备注", true},
        {"cxGrid1DBTableView1ID", "ID", "ID", false},
        {"cxGrid1DBTableView1Head_Code", "Head_Code", "Head_Code", false},
        {"cxGrid1DBTableView1Goods_Status", "Goods_Status", "产品跟踪", false},
        {"cxGrid1DBTableView1Goods_Type", "Goods_Type", "货品系列", false},
        {"cxGrid1DBTableView1Colour", "Colour", "型材颜色", false},
        {"cxGrid1DBTableView1Model_DiJiao", "Model_DiJiao", "货品规格-地脚", false},
        {"cxGrid1DBTableView1Model_Lock_Position", "Model_Lock_Position", "货品规格-锁位", false},
        {"cxGrid1DBTableView1Glass_Technics", "Glass_Technics", "玻璃-工艺", false},
        {"cxGrid1DBTableView1Glass_Type", "Glass_Type", "玻璃-品种1", false},
        {"cxGrid1DBTableView1Glass_Type2", "Glass_Type2", "玻璃-品种2", false},
        {"cxGrid1DBTableView1Lock_Size", "Lock_Size", "锁具-型号", false},
        {"cxGrid1DBTableView1Lock_Install_Condition", "Lock_Install_Condition", "锁具-安装情况", false},
        {"cxGrid1DBTableView1Lock_Fittings", "Lock_Fittings", "出货配套五金", false},
        {"cxGrid1DBTableView1Remark_WorkForm", "Remark_WorkForm", "备注-作业单", false},
    };
    // Columns flagged false are added as not visible.
    for (const Col& c : cols)
        g->addColumn(QLatin1String(c.name), QLatin1String(c.field), QString::fromUtf8(c.caption), c.visible);
    const struct {
        const char* field;
        int pixels;
    } widths[] = {{"Goods_Code", 70}, {"Goods_name", 100}, {"Model_Size", 100}, {"Goods_Unit", 76},
                  {"QTY", 64},        {"Price", 84},       {"Total_Price", 96}, {"Remark_ShipmentForm", 120}};
    // Widths are set in pixels and looked up by field name, so the order of cols does not matter
    // here.
    for (const auto& w : widths)
        g->view()->setColumnWidth(g->columnIndex(QLatin1String(w.field)), w.pixels);
    g->setColumnFormat(g->columnIndex(QStringLiteral("Price")), QStringLiteral("0.00"));
    g->setColumnFormat(g->columnIndex(QStringLiteral("Total_Price")), QStringLiteral("0.00"));
    g->setFooterSummary(g->columnIndex(QStringLiteral("Total_Price")), GridSummary::Sum, QStringLiteral("合计:0.00"));
    // The goods count footer sits on the Goods_Status column.
    g->setFooterSummary(g->columnIndex(QStringLiteral("Goods_Status")), GridSummary::Count,
                        QStringLiteral("共 0 个货品"));
    g->setFooterVisible(true);
    g->setStretchLastColumn(true);
    root->addWidget(g, 1);

    // Messages about a head field name the caption the user sees.
    for (const HeadBox& b : headBoxes()) {
        m_binder->bind(b.editor, b.field, b.caption);
        ADOQuery_Head->setFieldCaption(b.field, b.caption);
    }

    resize(820, 560);
}

// ---------------------------------------------------------------------------

void Tfrm_GainBill::showEvent(QShowEvent* e)
{
    TCloseQueryDialog::showEvent(e);
    // InitForm is triggered on the first show only. m_shown is set before the trigger, so a show
    // during initialisation does not start it again.
    if (m_shown)
        return;
    m_shown = true;
    ActionManager1->trigger(QStringLiteral("Action_InitDataSource"));
}

QList<Tfrm_GainBill::HeadBox> Tfrm_GainBill::headBoxes() const
{
    // The last flag marks plain text boxes, whose length InitForm limits to their columns. The
    // deposit and discount are numeric boxes with validators and get no limit.
    return {{cxDBTextEdit_Code, QStringLiteral("Order_Form_Code"), QStringLiteral("贵宾号"), true},
            {cxDBTextEdit_GainCustomerName, QStringLiteral("Gain_Customer_Name"), QStringLiteral("酒楼名称"), true},
            {cxDBTextEdit_LinkMan, QStringLiteral("Link_man"), QStringLiteral("客户名称"), true},
            {cxDBTextEdit_Earnest, QStringLiteral("earnest"), QStringLiteral("已收订金"), false},
            {cxDBTextEdit_Telephon, QStringLiteral("telephon"), QStringLiteral("电话"), true},
            {cxDBMemo_Remark, QStringLiteral("Remark_ShipmentForm"), QStringLiteral("备注"), true},
            {cxDBTextEdit_Preferential, QStringLiteral("preferential"), QStringLiteral("优惠"), false}};
}

void Tfrm_GainBill::InitForm()
{
    // EditMode and OrderFormCode must be set before the first show, since the document is opened
    // with them.
    m_doc->open(EditMode, OrderFormCode);
    // The lookups also mark the first run: they stay null until this branch creates them.
    if (!ADOQuery_LK_Goods_name) {
        // The head's table is known from here on: its text boxes take the
        // lengths of their columns.
        for (const HeadBox& b : headBoxes())
            if (b.text)
                EditLimits::applyColumn(b.editor, ADOQuery_Head->tableName(), b.field);
        ADOQuery_LK_Goods_name = GridLookup::valueList(QStringLiteral("Pelmora_Order_Form_Detail"),
                                                       QStringLiteral("Goods_name"), this);
        ADOQuery_LK_Goods_Unit = GridLookup::valueList(QStringLiteral("Pelmora_Order_Form_Detail"),
                                                       QStringLiteral("Goods_Unit"), this);
        cxGrid1DBTableView1->setColumnLookup(cxGrid1DBTableView1->columnIndex(QStringLiteral("Goods_name")),
                                             ADOQuery_LK_Goods_name);
        cxGrid1DBTableView1->setColumnLookup(cxGrid1DBTableView1->columnIndex(QStringLiteral("Goods_Unit")),
                                             ADOQuery_LK_Goods_Unit);
        // Repaints the grid so its cells are drawn with the lookups attached.
        cxGrid1DBTableView1->view()->viewport()->update();
    } else {
        // Made just now they are fresh; on a later run read them again.
        refreshLookups();
    }
    showHead();
}

void Tfrm_GainBill::refreshLookups()
{
    // Before InitForm has made the lookups, only the repaint happens.
    if (ADOQuery_LK_Goods_name) {
        ADOQuery_LK_Goods_name->refresh();
        ADOQuery_LK_Goods_Unit->refresh();
    }
    cxGrid1DBTableView1->view()->viewport()->update();
}

void Tfrm_GainBill::showHead()
{
    const bool has = m_doc->hasHead();
    // Row 0 is loaded into the bound boxes first. Without a head row, the text boxes are then
    // cleared by hand.
    m_binder->setRow(0);
    if (!has)
        for (QWidget* w : std::initializer_list<QWidget*>{cxDBTextEdit_Code, cxDBTextEdit_GainCustomerName,
                                                          cxDBTextEdit_LinkMan, cxDBTextEdit_Earnest,
                                                          cxDBTextEdit_Telephon, cxDBMemo_Remark,
                                                          cxDBTextEdit_Preferential})
            RowBinder::setEditorText(w, QString());
    // The date boxes are filled with their signals blocked. Their dateChanged would otherwise call
    // postEdits and write the shown values back into the head.
    const QSignalBlocker b1(cxDBDateEdit_SendDate), b2(cxDBDateEdit_PayOverDate), b3(cxDBTextEdit_KeyinDate);
    cxDBDateEdit_SendDate->setDate(dayOf(m_doc->headValue(QStringLiteral("Send_Date"))));
    cxDBDateEdit_PayOverDate->setDate(dayOf(m_doc->headValue(QStringLiteral("PayOver_Date"))));
    cxDBTextEdit_KeyinDate->setDate(dayOf(m_doc->headValue(QStringLiteral("Keyin_Date"))));
    // The box is checked only when isPay's trimmed text is exactly 1.
    cxDBCheckBox_isPay->setChecked(m_doc->headValue(QStringLiteral("isPay")).toString().trimmed()
                                   == QLatin1String("1"));
    // Every editable box except 贵宾号 is enabled only while there is a head row.
    for (QWidget* w : std::initializer_list<QWidget*>{cxDBTextEdit_GainCustomerName, cxDBTextEdit_LinkMan,
                                                      cxDBDateEdit_SendDate, cxDBTextEdit_Earnest,
                                                      cxDBCheckBox_isPay, cxDBDateEdit_PayOverDate,
                                                      cxDBTextEdit_KeyinDate, cxDBTextEdit_Telephon, cxDBMemo_Remark,
                                                      cxDBTextEdit_Preferential})
        w->setEnabled(has);
}

void Tfrm_GainBill::postEdits()
{
    // Without a head row, nothing is written.
    if (!m_doc->hasHead())
        return;
    // Pending box edits are posted and the document normalises the amounts. The boxes are then
    // reloaded so they show the normalised values.
    if (m_binder->isEditing()) {
        m_binder->post();
        m_doc->normaliseHeadAmounts();
        m_binder->load();
    }
    const struct {
        OptionalDateEdit* edit;
        const char* field;
    } dates[] = {{cxDBDateEdit_SendDate, "Send_Date"},
                 {cxDBDateEdit_PayOverDate, "PayOver_Date"},
                 {cxDBTextEdit_KeyinDate, "Keyin_Date"}};
    for (const auto& d : dates) {
        const QString field = QLatin1String(d.field);
        // An empty date box means a null date. The head is written only when the day differs, so
        // showing a receipt and leaving its dates alone does not change it. For example, clearing
        // 交货日期 makes typed invalid, and Send_Date is set to a null value.
        const QDate typed = d.edit->text().trimmed().isEmpty() ? QDate() : d.edit->date();
        if (typed != dayOf(m_doc->headValue(field)))
            m_doc->setHeadValue(field, typed.isValid() ? QVariant(typed) : QVariant());
    }
}

bool Tfrm_GainBill::isChanged()
{
    // Pending edits are posted first so that they count as changes.
    postEdits();
    return m_doc->isChanged();
}

// ---------------------------------------------------------------------------
// Actions

void Tfrm_GainBill::Action_SaveExecute()
{
    postEdits();
    // m_saved stays false unless the save below completes; runSaveFromCode reads it.
    m_saved = false;
    if (!m_doc->hasHead())
        return;
    QString message;
    try {
        // save() returns an empty string on success and a message to show otherwise. A database
        // error is rethrown with the not-saved text in front.
        message = m_doc->save();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("保存收据出错，收据没有保存：\n") + e.message());
    }
    // A message means the receipt was not saved; it is shown and the dialog is left as it is.
    if (!message.isEmpty()) {
        info(message);
        return;
    }
    m_saved = true;
    // After a save, EditMode is 3, the mode in which the next InitForm opens the document.
    EditMode = 3;
    showHead();
}

bool Tfrm_GainBill::runSaveFromCode()
{
    m_saved = false;
    // Whatever stops the save before its end, an exception caught by Guard::run included, leaves
    // m_saved false, and the caller sees that as a failed save.
    Guard::run([this] { ActionManager1->execute(QStringLiteral("Action_Save")); });
    return m_saved;
}

void Tfrm_GainBill::Action_CheckChangeExecute()
{
    // m_checkOk reports the outcome. It is true when there is nothing to save, when the user saves
    // successfully, or when the user discards the changes.
    m_checkOk = true;
    if (!isChanged())
        return;
    const QMessageBox::StandardButton answer = Prompter::instance().message(
        QMessageBox::Question, QStringLiteral("确认"), kChanged, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        if (!runSaveFromCode())
            m_checkOk = false;
        return;
    }
    // Answering No throws the edits away by reloading the document and showing it again.
    m_doc->reload();
    showHead();
}

bool Tfrm_GainBill::FormCloseQuery()
{
    // Closing does not pass the rights check of 退出检查是否已修改: a user
    // without that right is still asked, and can always close.
    m_checkOk = false;
    // An exception in the check, or a failed save, keeps the dialog open.
    if (!Guard::run([this] { Action_CheckChangeExecute(); }))
        return false;
    return m_checkOk;
}

void Tfrm_GainBill::Action_PrintExecute()
{
    m_checkOk = false;
    // The check runs through ActionManager1. If it does not run, m_checkOk stays false from the
    // line above and nothing is printed.
    ActionManager1->execute(QStringLiteral("Action_CheckChange"));
    if (!m_checkOk)
        return;
    // The report gets the receipt's code as HeadCode.
    ScreenOpener::instance().open(QStringLiteral("TReport_Pelmora_Shipment_Form_Frm"),
                                  {{QStringLiteral("HeadCode"), m_doc->code()}});
}

void Tfrm_GainBill::openLineEditor(int mode, int row)
{
    // The goods editor gets the mode, the line model itself as a QObject, and the row to edit. The
    // head's code is added only when adding a line, which is mode 2.
    QVariantMap fields{{QStringLiteral("EditMode"), mode},
                       {QStringLiteral("DetailDataSet"), QVariant::fromValue(static_cast<QObject*>(ADOTable_Detail))},
                       {QStringLiteral("DetailRow"), row}};
    if (mode == 2)
        fields.insert(QStringLiteral("HeadCode"), m_doc->code());
    // The lookups are re-read when this function returns, even when open throws, so names and
    // units entered in the editor can be picked at once.
    struct Refresh {
        Tfrm_GainBill* self;
        ~Refresh() { self->refreshLookups(); }
    } refresh{this};
    ScreenOpener::instance().open(QStringLiteral("TPelmora_Order_Form_GoodsEdit_Frm"), fields);
}

void Tfrm_GainBill::Action_AddGoodsExecute()
{
    postEdits();
    const int row = m_doc->appendLine();
    // A negative row means the document added no line, so no editor opens.
    if (row < 0)
        return;
    // The new line becomes current before the editor opens on it.
    cxGrid1DBTableView1->setCurrentSourceRow(row);
    openLineEditor(2, row);
}

void Tfrm_GainBill::Action_GoodsEditExecute()
{
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        info(QStringLiteral("请选择货品"));
        return;
    }
    // The current line is edited when it is selected, otherwise the first selected one. For
    // example, with rows 2 and 5 selected and row 7 current, row 2 opens.
    int row = cxGrid1DBTableView1->currentSourceRow();
    if (!rows.contains(row))
        row = rows.first();
    openLineEditor(3, row);
}

void Tfrm_GainBill::Action_DeleteGoodsExecute()
{
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        info(QStringLiteral("请选择要删除的货品"));
        return;
    }
    m_doc->deleteLines(rows);
}

void Tfrm_GainBill::cxDBCheckBox_isPayClick()
{
    if (!m_doc->hasHead())
        return;
    // Pending box and date edits are posted before setPaid. showHead then shows every field as
    // setPaid left it.
    postEdits();
    m_doc->setPaid(cxDBCheckBox_isPay->isChecked());
    showHead();
}

void Tfrm_GainBill::cxButton_OtherClick()
{
    dxLayoutItem_Preferential->setVisible(!dxLayoutItem_Preferential->isVisible());
}
