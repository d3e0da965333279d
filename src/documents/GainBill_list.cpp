/*
 * Builds and runs the order-form list dialog: a grid over the heads read by
 * OrderFormRecords::headSql, with a date filter, a toggle for the discount column, and tool
 * buttons and a pop-up menu that trigger named actions of ActionManager1. The constructor lays out
 * the widgets, registers a handler for each action, and wires buttons, double-clicks and the
 * context menu to those actions. The first showEvent then runs InitForm, which sets the query and
 * loads the rows. Adding and editing open the order-form editor through ScreenOpener and reread
 * the list afterwards. Deleting, generating forms and archiving call OrderFormRecords inside
 * write, which puts a message for the user in front of database errors.
 */
#include "GainBill_list.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "GeneratedForms.h"
#include "Guard.h"
#include "MasterdataUi.h"
#include "OptionalDateEdit.h"
#include "OrderFormRecords.h"
#include "Prompter.h"
#include "Public_unit.h"
#include "ScreenOpener.h"

#include <QAction>
#include <functional>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the most recently constructed list; the destructor clears it only while it still
// points at that same instance.
Tfrm_GainBill_list* frm_GainBill_list = nullptr;

namespace {

// Lets ScreenOpener build the list from the class name Tfrm_GainBill_list. The catalog entry hands
// actionInfos to the main window under Action1.
const ScreenOpener::Registration registration(QStringLiteral("Tfrm_GainBill_list"),
                                              [] { return new Tfrm_GainBill_list(); });
// Opened by the main window's "收据记录表".
const ActionCatalog::Entry catalog({QStringLiteral("frm_GainBill_list"), &Tfrm_GainBill_list::actionInfos,
                                    QStringLiteral("main_frm"), QStringLiteral("Action1")});

using MasterdataUi::info;
using OrderFormRecords::FormKind;

// These are the captions of SpeedButton_Extra, and each names what the next click will do. So the
// hide caption goes with a visible 优惠金额 column.
const QString kShowExtra = QStringLiteral("显示附加信息");
const QString kHideExtra = QStringLiteral("隐藏附加信息");

// Runs a change; a database error is reported with `lead` before the
// engine's text.
template <typename Fn>
void write(const QString& lead, Fn&& fn)
{
    // Only DbError is wrapped again, with lead, e.g. "删除收据出错…" followed by the engine text. Any
    // other exception passes through unchanged. Either way the caller's later steps, such as
    // reread, are skipped.
    try {
        fn();
    } catch (const DbError& e) {
        throw DbError(lead + e.message());
    }
}

QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    // Every button of this list gets the same 48×28 size.
    return MasterdataUi::toolButton(parent, objectName, caption, QSize(48, 28));
}

} // namespace

// These names are the keys used by setHandler, trigger, action() and the menus in the constructor,
// so renaming one means changing it in all of those places.
QList<ActionInfo> Tfrm_GainBill_list::actionInfos()
{
    return {{QStringLiteral("Action_Add"), QStringLiteral("添加")},
            {QStringLiteral("Action_Edit"), QStringLiteral("编辑")},
            {QStringLiteral("Action1_delete"), QStringLiteral("删除")},
            {QStringLiteral("Action_print"), QStringLiteral("打印")},
            {QStringLiteral("Action_CreateWorkForm"), QStringLiteral("生成工作单")},
            {QStringLiteral("Action_CreateWareOutForm"), QStringLiteral("生成出仓单")},
            {QStringLiteral("Action_CreateShipmentForm"), QStringLiteral("生成出货单")},
            {QStringLiteral("Action_Pigeonhole"), QStringLiteral("归档")},
            {QStringLiteral("Action_Pigeonhole_Cancle"), QStringLiteral("取消归档")},
            {QStringLiteral("Action_ViewWorkForm"), QStringLiteral("查看工作单")},
            {QStringLiteral("Action_ViewWareOutForm"), QStringLiteral("查看出仓单")},
            {QStringLiteral("Action_ViewShipmentForm"), QStringLiteral("查看出货单")}};
}

Tfrm_GainBill_list::Tfrm_GainBill_list(QWidget* parent) : QDialog(parent)
{
    // The global refers to this dialog as soon as construction starts.
    frm_GainBill_list = this;
    setObjectName(QStringLiteral("frm_GainBill_list"));
    setWindowTitle(QStringLiteral("收据记录表"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumWidth(760);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    ActionManager1 = new ActionList(this);
    ADOQuery_Head = new BatchTableModel(this);
    ADOQuery_Head->setObjectName(QStringLiteral("ADOQuery_Head"));
    ADOQuery_Head->setProgressive(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    MasterdataUi::TitlePanelLook look;
    look.spacing = 4;
    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("收据"), look);
    QWidget* top = tp.panel;
    Label_Title = tp.title;
    // The date edits are created in the title panel and then moved to the filter row below.
    cxDateEdit1 = new OptionalDateEdit(top);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit2 = new OptionalDateEdit(top);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    for (OptionalDateEdit* d : {cxDateEdit1, cxDateEdit2}) {
        d->setButtons(OptionalDateEdit::ClearButton | OptionalDateEdit::NowButton | OptionalDateEdit::TodayButton);
        d->setMinimumWidth(170);
    }
    SpeedButton_Add = toolButton(top, QStringLiteral("SpeedButton_Add"), QStringLiteral("添加"));
    SpeedButton_Edit = toolButton(top, QStringLiteral("SpeedButton_Edit"), QStringLiteral("编辑"));
    SpeedButton_Delete = toolButton(top, QStringLiteral("SpeedButton_Delete"), QStringLiteral("删除"));
    SpeedButton_Print = toolButton(top, QStringLiteral("SpeedButton_Print"), QStringLiteral("打印"));
    SpeedButton_Operate = toolButton(top, QStringLiteral("SpeedButton_Operate"), QStringLiteral("操作"));
    SpeedButton_Close = toolButton(top, QStringLiteral("SpeedButton_Close"), QStringLiteral("关闭窗口"));
    tp.addRight({SpeedButton_Add, SpeedButton_Edit, SpeedButton_Delete, SpeedButton_Print, SpeedButton_Operate,
                 SpeedButton_Close});
    root->addWidget(top);

    // The date filter on a second row, so that the header fits the narrowest window.
    auto* filterRow = new QWidget(this);
    filterRow->setObjectName(QStringLiteral("Panel_Filter"));
    filterRow->setAutoFillBackground(true);
    filterRow->setPalette(top->palette());
    auto* fl = new QHBoxLayout(filterRow);
    fl->setContentsMargins(10, 0, 6, 4);
    fl->setSpacing(4);
    // They are reparented from the title panel so that the filter sits on a row of its own.
    cxDateEdit1->setParent(filterRow);
    cxDateEdit2->setParent(filterRow);
    SpeedButton_Query = toolButton(filterRow, QStringLiteral("SpeedButton_Query"), QStringLiteral("查询"));
    // The button starts with the hide caption because the 优惠金额 column is created visible.
    SpeedButton_Extra = toolButton(filterRow, QStringLiteral("SpeedButton_Extra"), kHideExtra);
    SpeedButton_Extra->setMinimumWidth(96);
    fl->addWidget(new QLabel(QStringLiteral("制单日期:"), filterRow));
    fl->addWidget(new QLabel(QStringLiteral("从"), filterRow));
    fl->addWidget(cxDateEdit1);
    fl->addWidget(new QLabel(QStringLiteral("到"), filterRow));
    fl->addWidget(cxDateEdit2);
    fl->addWidget(SpeedButton_Query);
    fl->addWidget(SpeedButton_Extra);
    fl->addStretch(1);
    root->addWidget(filterRow);

    DataGrid* g = cxGrid1DBTableView1 = new DataGrid(this, QStringLiteral("GridTableViewStyleSheetDevExpress"));
    g->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Adds a column and returns its index. The indexes kept below are used for formats, widths,
    // lookups, the footer count and the sort.
    auto col = [g](const char* name, const char* field, const QString& caption, bool visible = true) {
        return g->addColumn(QLatin1String(name), QLatin1String(field), caption, visible);
    };
    col("cxGrid1DBTableView1ID", "ID", QString(), false);
    const int code = col("cxGrid1DBTableView1Order_Form_Code", "Order_Form_Code", QStringLiteral("贵宾号"));
    col("cxGrid1DBTableView1Contract_No", "Contract_No", QStringLiteral("合同号"), false);
    const int hotel = col("cxGrid1DBTableView1Gain_Customer_Name", "Gain_Customer_Name", QStringLiteral("酒店名称"));
    const int linkMan = col("cxGrid1DBTableView1Link_man", "Link_man", QStringLiteral("客户名称"));
    const int sendDate = col("cxGrid1DBTableView1Send_Date", "Send_Date", QStringLiteral("交货日期"));
    col("cxGrid1DBTableView1User_name", "User_name", QStringLiteral("制单人"), false);
    const int keyinDate = col("cxGrid1DBTableView1Keyin_Date", "Keyin_Date", QStringLiteral("订货日期"));
    const int sum = col("cxGrid1DBTableView1sum_price", "sum_price", QStringLiteral("总金额"));
    const int earnest = col("cxGrid1DBTableView1earnest", "earnest", QStringLiteral("已收订金"));
    const int pref = col("cxGrid1DBTableView1preferential", "preferential", QStringLiteral("优惠金额"));
    const int isPay = col("cxGrid1DBTableView1DBColumn_ispay", "isPay", QStringLiteral("收款情况"));
    // The archive mark is shown, by name, as the confirmation of 归档 and 取消归档.
    const int archived = col("cxGrid1DBTableView1isPigeonhole", "isPigeonhole", QStringLiteral("归档情况"));
    col("cxGrid1DBTableView1Remark_ShipmentForm", "Remark_ShipmentForm", QStringLiteral("备注"));
    col("cxGrid1DBTableView1IsDelete", "IsDelete", QStringLiteral("状态"), false);
    for (int c : {sendDate, keyinDate})
        g->setColumnFormat(c, QStringLiteral("yyyy-MM-dd"));
    for (int c : {sum, earnest, pref})
        g->setColumnFormat(c, QStringLiteral("0.00"));
    // Widths are given in characters, e.g. 7 for the 贵宾号 column.
    const struct {
        int column, chars;
    } widths[] = {{code, 7}, {hotel, 6}, {linkMan, 5}, {sendDate, 6}, {keyinDate, 6},
                  {sum, 5},  {earnest, 5}, {pref, 5},   {isPay, 5}, {archived, 5}};
    for (const auto& w : widths)
        g->setColumnWidthChars(w.column, w.chars);
    g->setStretchLastColumn(true);
    // The 收款情况 column shows names from the value list of isPay in Pelmora_Order_Form_head.
    // InitForm refreshes that list.
    ADOQuery_LK_isPay = GridLookup::valueList(QStringLiteral("Pelmora_Order_Form_head"), QStringLiteral("isPay"), this);
    ADOQuery_LK_isPay->setObjectName(QStringLiteral("ADOQuery_LK_isPay"));
    g->setColumnLookup(isPay, ADOQuery_LK_isPay);
    auto* archiveNames = new GridLookup(this);
    archiveNames->setItems({{QStringLiteral("1"), QStringLiteral("归档")}, {QStringLiteral("0"), QStringLiteral("未归档")}});
    g->setColumnLookup(archived, archiveNames);
    // The footer counts rows over the code column. The text given here is what shows before any
    // rows are read.
    g->setFooterSummary(code, GridSummary::Count, QStringLiteral("共 0 份收据"));
    g->setFooterVisible(true);
    g->setEditable(false);
    g->setMultiSelect(true);
    g->setRowIndicatorVisible(true);
    // Newest codes come first, the same order as headSql's ORDER BY.
    g->setSortColumn(code, Qt::DescendingOrder);
    // Colours are asked for by source row, so they stay with the row through sorting and
    // filtering.
    g->setRowStyleHook([this](int sourceRow) { return rowStyle(sourceRow); });
    g->setSourceModel(ADOQuery_Head);
    root->addWidget(g, 1);

    // The actions must exist before their handlers are set and before the buttons and menu below
    // refer to them.
    ActionManager1->add(actionInfos());
    // Maps each action name to its handler. Form kinds are passed as ints and turned back into
    // FormKind in CreateForm and ViewForm.
    const struct {
        const char* name;
        std::function<void()> fn;
    } handlers[] = {
        {"Action_Add", [this] { Action_AddExecute(); }},
        {"Action_Edit", [this] { Action_EditExecute(); }},
        {"Action1_delete", [this] { Action1_deleteExecute(); }},
        {"Action_print", [this] { Action_printExecute(); }},
        {"Action_CreateWorkForm", [this] { CreateForm(int(FormKind::Work)); }},
        {"Action_CreateWareOutForm", [this] { CreateForm(int(FormKind::WareOut)); }},
        {"Action_CreateShipmentForm", [this] { CreateForm(int(FormKind::Shipment)); }},
        {"Action_Pigeonhole", [this] { SetPigeonhole(true); }},
        {"Action_Pigeonhole_Cancle", [this] { SetPigeonhole(false); }},
        {"Action_ViewWorkForm", [this] { ViewForm(int(FormKind::Work)); }},
        {"Action_ViewWareOutForm", [this] { ViewForm(int(FormKind::WareOut)); }},
        {"Action_ViewShipmentForm", [this] { ViewForm(int(FormKind::Shipment)); }},
    };
    for (const auto& h : handlers)
        ActionManager1->setHandler(QLatin1String(h.name), h.fn);
    const struct {
        QToolButton* button;
        const char* action;
    } wiring[] = {{SpeedButton_Add, "Action_Add"},
                  {SpeedButton_Edit, "Action_Edit"},
                  {SpeedButton_Delete, "Action1_delete"},
                  {SpeedButton_Print, "Action_print"}};
    // The four buttons trigger the actions instead of calling the handlers, so a button and its
    // action run the same path.
    for (const auto& w : wiring) {
        const QString name = QLatin1String(w.action);
        Guard::connect(w.button, &QToolButton::clicked, this, [this, name] { ActionManager1->trigger(name); });
    }
    Guard::connect(SpeedButton_Query, &QToolButton::clicked, this, [this] { SpeedButton_QueryClick(); });
    Guard::connect(SpeedButton_Extra, &QToolButton::clicked, this, [this] { SpeedButton_ExtraClick(); });
    Guard::connect(SpeedButton_Close, &QToolButton::clicked, this, [this] { close(); });
    // A double click on a cell runs 编辑, which works on the current selection.
    Guard::connect(g, &DataGrid::cellDoubleClicked, this,
                   [this] { ActionManager1->trigger(QStringLiteral("Action_Edit")); });

    // The operations menu on the grid.
    PopupMenu_Operate = new QMenu(this);
    PopupMenu_Operate->setObjectName(QStringLiteral("PopupMenu_Operate"));
    for (const char* name : {"Action_CreateWorkForm", "Action_CreateWareOutForm", "Action_CreateShipmentForm"})
        PopupMenu_Operate->addAction(ActionManager1->action(QLatin1String(name)));
    PopupMenu_Operate->addSeparator();
    for (const char* name : {"Action_Pigeonhole", "Action_Pigeonhole_Cancle"})
        PopupMenu_Operate->addAction(ActionManager1->action(QLatin1String(name)));
    PopupMenu_Operate->addSeparator();
    for (const char* name : {"Action_ViewWorkForm", "Action_ViewWareOutForm", "Action_ViewShipmentForm"})
        PopupMenu_Operate->addAction(ActionManager1->action(QLatin1String(name)));
    // The same menu from the tool bar.
    SpeedButton_Operate->setMenu(PopupMenu_Operate);
    SpeedButton_Operate->setPopupMode(QToolButton::InstantPopup);
    // The custom policy makes the view emit customContextMenuRequested. The point is mapped from
    // the viewport to global coordinates before the popup opens.
    g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    Guard::connect(g->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu_Operate->popup(cxGrid1DBTableView1->view()->viewport()->mapToGlobal(pos));
    });

    resize(960, 560);
    // Centres the dialog on the primary screen's available area; this is skipped when there is no
    // primary screen.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

Tfrm_GainBill_list::~Tfrm_GainBill_list()
{
    // Clears the global only if no later instance has replaced it.
    if (frm_GainBill_list == this)
        frm_GainBill_list = nullptr;
}

void Tfrm_GainBill_list::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // m_shown makes InitForm run on the first show only, so later shows keep the loaded rows and
    // the filter.
    if (!m_shown) {
        m_shown = true;
        Guard::run([this] { InitForm(); });
    }
}

void Tfrm_GainBill_list::InitForm()
{
    ADOQuery_Head->setQuery(OrderFormRecords::headSql());
    ADOQuery_LK_isPay->refresh();
    // Both ends default to today, but no filter is applied until 查询 is clicked.
    cxDateEdit1->setDate(QDate::currentDate());
    cxDateEdit2->setDate(QDate::currentDate());
    cxGrid1DBTableView1->setCustomFilterEnabled(IsShowCustomFilter());
    reread();
}

void Tfrm_GainBill_list::reread()
{
    ADOQuery_Head->select();
    DataGrid* g = cxGrid1DBTableView1;
    // sourceRow(0) maps the first shown row, after sorting and filtering, to its model row. An
    // empty list leaves the current row unchanged.
    if (g->rowCountShown() > 0) {
        g->setCurrentSourceRow(g->sourceRow(0));
        g->selectSourceRows({g->sourceRow(0)});
    }
}

GridRowStyle Tfrm_GainBill_list::rowStyle(int sourceRow) const
{
    GridRowStyle s;
    // isPay is read as trimmed text, so "1", " 1" and the number 1 all count as paid. A value that
    // is not an integer keeps the grid's own colours.
    const QVariant v = ADOQuery_Head->value(sourceRow, QStringLiteral("isPay"));
    if (v.isNull() || !v.isValid())
        return s;
    bool ok = false;
    const int paid = v.toString().trimmed().toInt(&ok);
    if (!ok)
        return s;
    if (paid == 0)
        s.text = QColor(255, 128, 0);
    else if (paid == 1)
        s.text = QColor(Qt::black);
    return s;
}

void Tfrm_GainBill_list::SpeedButton_QueryClick()
{
    DataGrid* g = cxGrid1DBTableView1;
    GridFilter f;
    // Filters 订货日期 (Keyin_Date) by whole days, from the first date to the second. The filter stays
    // active until it is replaced.
    f.addDayRange(g->columnIndex(QStringLiteral("cxGrid1DBTableView1Keyin_Date")), cxDateEdit1->date(), cxDateEdit2->date());
    g->setFilter(f);
    g->setFilterActive(true);
}

void Tfrm_GainBill_list::SpeedButton_ExtraClick()
{
    DataGrid* g = cxGrid1DBTableView1;
    const int c = g->columnIndex(QStringLiteral("cxGrid1DBTableView1preferential"));
    // The toggle starts from the column's actual visibility, so the caption always matches what is
    // shown.
    const bool show = !g->isColumnVisible(c);
    g->setColumnVisible(c, show);
    SpeedButton_Extra->setText(show ? kHideExtra : kShowExtra);
}

QStringList Tfrm_GainBill_list::selectedCodes() const
{
    QStringList codes;
    // Collects one code per selected row.
    for (const QVariant& v : cxGrid1DBTableView1->selectedValues(QStringLiteral("Order_Form_Code")))
        codes << v.toString();
    return codes;
}

void Tfrm_GainBill_list::Action_AddExecute()
{
    // Its destructor rereads the list when open returns, or when open leaves by an exception, so
    // the list shows what the editor saved.
    struct Reread {
        Tfrm_GainBill_list* l;
        ~Reread() { Guard::run([this] { l->reread(); }); }
    } reread{this};
    // EditMode 2 makes the editor start with a new order form.
    ScreenOpener::instance().open(QStringLiteral("Tfrm_GainBill"), {{QStringLiteral("EditMode"), 2}});
}

void Tfrm_GainBill_list::Action_EditExecute()
{
    const QStringList codes = selectedCodes();
    if (codes.isEmpty()) {
        info(QStringLiteral("请选择一份收据"));
        return;
    }
    // Only a single selected order form is opened, in EditMode 3 with its code.
    if (codes.size() > 1) {
        info(QStringLiteral("一次只能编辑一份收据"));
        return;
    }
    // Same reread-on-exit guard as in Action_AddExecute.
    struct Reread {
        Tfrm_GainBill_list* l;
        ~Reread() { Guard::run([this] { l->reread(); }); }
    } reread{this};
    ScreenOpener::instance().open(QStringLiteral("Tfrm_GainBill"),
                                  {{QStringLiteral("EditMode"), 3}, {QStringLiteral("OrderFormCode"), codes.first()}});
}

void Tfrm_GainBill_list::Action1_deleteExecute()
{
    const QStringList codes = selectedCodes();
    if (codes.isEmpty()) {
        info(QStringLiteral("请选择收据"));
        return;
    }
    // Nothing is deleted unless the user confirms.
    if (!MasterdataUi::confirm(QStringLiteral("确定要删除吗？")))
        return;
    // Deletes the order forms together with their lines and every form generated from them. On a
    // database error the message is passed up and reread does not run.
    write(QStringLiteral("删除收据出错，没有删除任何收据，数据库提示：\n"),
          [&] { OrderFormRecords::deleteOrderForms(codes); });
    reread();
}

void Tfrm_GainBill_list::Action_printExecute()
{
    DataGrid* g = cxGrid1DBTableView1;
    const QList<int> rows = g->selectedSourceRows();
    if (rows.isEmpty()) {
        info(QStringLiteral("请选择订货单,可多选"));
        return;
    }
    // Prints the current row if there is one, otherwise the first selected row. Only that one code
    // is passed to the report, even when several rows are selected.
    int row = g->currentSourceRow();
    if (row < 0)
        row = rows.first();
    ScreenOpener::instance().open(QStringLiteral("TReport_Pelmora_Shipment_Form_Frm"),
                                  {{QStringLiteral("HeadCode"), g->sourceValue(row, QStringLiteral("Order_Form_Code"))}});
}

void Tfrm_GainBill_list::CreateForm(int kindNumber)
{
    const auto kind = FormKind(kindNumber);
    const QStringList codes = selectedCodes();
    // checkCreate refuses an empty selection, more than one order form, and an order form without
    // lines.
    const QString refusal = OrderFormRecords::checkCreate(kind, codes);
    if (!refusal.isEmpty()) {
        info(refusal);
        return;
    }
    const QString code = codes.first();
    // Asked before the transaction opens: no lock is held while the box is up.
    const bool overwrite = OrderFormRecords::formExists(kind, code);
    // When no earlier form exists, no question is asked and overwrite stays false.
    if (overwrite && !MasterdataUi::confirm(OrderFormRecords::overwriteQuestion(kind)))
        return;
    write(QStringLiteral("生成") + OrderFormRecords::kindName(kind) + QStringLiteral("出错，所有修改已撤销，数据库提示：\n"),
          [&] {
              // createForm counts earlier forms again under its lock and refuses if some appeared
              // after the user answered without overwriting. A missing CurrUser gives an empty
              // user name.
              OrderFormRecords::createForm(kind, code, CurrUser ? CurrUser->user_name : QString(),
                                           QDateTime::currentDateTime(), overwrite);
          });
    // Reached only when createForm returned without throwing.
    info(OrderFormRecords::doneText(kind));
}

void Tfrm_GainBill_list::ViewForm(int kindNumber)
{
    const auto kind = FormKind(kindNumber);
    const QStringList codes = selectedCodes();
    // checkView refuses unless exactly one order form is selected and it already has forms of this
    // kind.
    const QString refusal = GeneratedForms::checkView(kind, codes);
    if (!refusal.isEmpty()) {
        info(refusal);
        return;
    }
    // The report gets the order code and the kind as its int value.
    ScreenOpener::instance().open(QStringLiteral("TReport_Pelmora_Generated_Form_Frm"),
                                  {{QStringLiteral("HeadCode"), codes.first()}, {QStringLiteral("FormKind"), kindNumber}});
}

void Tfrm_GainBill_list::SetPigeonhole(bool archive)
{
    DataGrid* g = cxGrid1DBTableView1;
    QList<OrderFormRecords::MarkedRow> rows;
    // Collects each selected row's code, archive mark and paid mark, which checkPigeonhole needs.
    for (int r : g->selectedSourceRows())
        rows.append({g->sourceValue(r, QStringLiteral("Order_Form_Code")).toString(),
                     g->sourceValue(r, QStringLiteral("isPigeonhole")), g->sourceValue(r, QStringLiteral("isPay"))});
    // Example: archiving rows marked 1 and 0 passes, since not all are already archived. Both
    // codes are then set to 1.
    const QString refusal = OrderFormRecords::checkPigeonhole(archive, rows);
    if (!refusal.isEmpty()) {
        info(refusal);
        return;
    }
    if (!MasterdataUi::confirm(OrderFormRecords::pigeonholeQuestion(archive)))
        return;
    // Only the codes go to the update; the marks served the check alone.
    QStringList codes;
    for (const auto& r : rows)
        codes << r.code;
    // Sets the new mark on all collected codes in one transaction, then reloads the list.
    write(QStringLiteral("设置归档状态出错，数据库提示：\n"), [&] { OrderFormRecords::setPigeonhole(codes, archive); });
    reread();
}
