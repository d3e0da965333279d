/*
 * Builds the expense list screen: a title panel with a date range, a query button and add, edit,
 * delete and close buttons above a grid over the BatchTableModel ADOQuery_Head. On first show
 * InitForm sets the model up for PayoutKind and selects it, and the query button narrows the grid
 * to the paytime day range. Add appends a row through PayoutRecords and opens the editor in mode
 * 2, while Edit opens it on the one selected row in mode 3. Both go through openEditor, which
 * records the row, points frm_payout at this screen and reverts any unsaved model changes when it
 * returns. Delete asks first and then hands every selected row to PayoutRecords.
 */
#include "payput.h"

#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "Guard.h"
#include "MasterdataUi.h"
#include "OptionalDateEdit.h"
#include "PayoutRecords.h"
#include "Public_unit.h"
#include "ScreenOpener.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// Each constructed list takes this pointer; the editor reaches its rows through it.
Tfrm_payout* frm_payout = nullptr;

namespace {
// Lets ScreenOpener create this screen from the name "Tfrm_payout".
const ScreenOpener::Registration registration(QStringLiteral("Tfrm_payout"), [] { return new Tfrm_payout(); });
// Lists this screen's actions in the ActionCatalog together with the names main_frm and Action16.
const ActionCatalog::Entry catalog({QStringLiteral("frm_payout"), &Tfrm_payout::actionInfos, QStringLiteral("main_frm"),
                                    QStringLiteral("Action16")});

// Every tool button on the panel gets the same 56×28 size.
QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    return MasterdataUi::toolButton(parent, objectName, caption, QSize(56, 28));
}
} // namespace

Tfrm_payout::Tfrm_payout(QWidget* parent) : QDialog(parent)
{
    frm_payout = this;
    setObjectName(QStringLiteral("frm_payout"));
    setWindowTitle(QStringLiteral("支出管理"));
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
    ADOQuery_Head = new BatchTableModel(this);
    ADOQuery_Head->setObjectName(QStringLiteral("ADOQuery_Head"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("支出管理"));
    QWidget* top = tp.panel;
    Label_Title = tp.title;
    Label_Title->setMinimumWidth(90);
    auto* dateLabel = new QLabel(QStringLiteral("制单日期:"), top);
    cxDateEdit1 = new OptionalDateEdit(top);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit2 = new OptionalDateEdit(top);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    // Both ends of the range get clear, now and today buttons.
    for (OptionalDateEdit* d : {cxDateEdit1, cxDateEdit2}) {
        d->setButtons(OptionalDateEdit::ClearButton | OptionalDateEdit::NowButton | OptionalDateEdit::TodayButton);
    }
    SpeedButton4 = toolButton(top, QStringLiteral("SpeedButton4"), QStringLiteral("查询"));
    tp.layout->addSpacing(16);
    tp.layout->addWidget(dateLabel);
    tp.layout->addWidget(new QLabel(QStringLiteral("从"), top));
    tp.layout->addWidget(cxDateEdit1);
    tp.layout->addWidget(new QLabel(QStringLiteral("到"), top));
    tp.layout->addWidget(cxDateEdit2);
    tp.layout->addWidget(SpeedButton4);
    SpeedButton_Add = toolButton(top, QStringLiteral("SpeedButton_Add"), QStringLiteral("添加"));
    SpeedButton_Edit = toolButton(top, QStringLiteral("SpeedButton_Edit"), QStringLiteral("编辑"));
    SpeedButton6 = toolButton(top, QStringLiteral("SpeedButton6"), QStringLiteral("删除"));
    SpeedButton7 = toolButton(top, QStringLiteral("SpeedButton7"), QStringLiteral("关闭窗口"));
    tp.addRight({SpeedButton_Add, SpeedButton_Edit, SpeedButton6, SpeedButton7});
    root->addWidget(top);

    DataGrid* g = cxGrid1DBTableView1 = new DataGrid(this, QStringLiteral("GridTableViewStyleSheetDevExpress"));
    g->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // The id column is added with no caption and false as its last argument; its index is not used
    // further.
    const int id = g->addColumn(QStringLiteral("cxGrid1DBTableView1id"), QStringLiteral("id"), QString(), false);
    Q_UNUSED(id);
    const int paytime =
        g->addColumn(QStringLiteral("cxGrid1DBTableView1paytime"), QStringLiteral("paytime"), QStringLiteral("发生日期"));
    const int subject =
        g->addColumn(QStringLiteral("cxGrid1DBTableView1subject"), QStringLiteral("subject"), QStringLiteral("支出类型"));
    const int total = g->addColumn(QStringLiteral("cxGrid1DBTableView1totalprice"), QStringLiteral("totalprice"),
                                   QStringLiteral("支出金额"));
    g->addColumn(QStringLiteral("cxGrid1DBTableView1remark"), QStringLiteral("remark"), QStringLiteral("支出备注"));
    g->setColumnFormat(paytime, QStringLiteral("yyyy-MM-dd"));
    g->setColumnWidthChars(paytime, 14);
    g->setColumnWidthChars(subject, 12);
    g->setColumnWidthChars(total, 14);
    g->setStretchLastColumn(true);
    // The subject column shows its values through a lookup over payout.subject, which InitForm
    // refreshes.
    ADOQuery_LK_subjec_name = GridLookup::valueList(QStringLiteral("payout"), QStringLiteral("subject"), this);
    g->setColumnLookup(subject, ADOQuery_LK_subjec_name);
    // The footer counts rows under paytime and sums totalprice.
    g->setFooterSummary(paytime, GridSummary::Count, QStringLiteral("共 0 条记录"));
    g->setFooterSummary(total, GridSummary::Sum, QStringLiteral("合计：0.00"));
    g->setFooterVisible(true);
    // The grid is read-only, so all changes go through the editor. Multi-select lets Delete take
    // several rows, while Edit refuses more than one.
    g->setEditable(false);
    g->setMultiSelect(true);
    g->setRowIndicatorVisible(true);
    g->setSourceModel(ADOQuery_Head);
    root->addWidget(g, 1);

    ActionManager1->add(actionInfos());
    // Each entry ties an action name to its handler and button. Clicks go through
    // ActionManager1->trigger, so a button, a double-click or any other trigger runs the same
    // handler.
    const struct {
        const char* name;
        void (Tfrm_payout::*fn)();
        QToolButton* button;
    } actions[] = {{"Action_Add", &Tfrm_payout::Action_AddExecute, SpeedButton_Add},
                   {"Action_Edit", &Tfrm_payout::Action_EditExecute, SpeedButton_Edit},
                   {"Action_Delete", &Tfrm_payout::Action_DeleteExecute, SpeedButton6}};
    for (const auto& a : actions) {
        const QString name = QLatin1String(a.name);
        // fn is copied into the handler because the actions array ends with the constructor.
        auto fn = a.fn;
        ActionManager1->setHandler(name, [this, fn] { (this->*fn)(); });
        Guard::connect(a.button, &QToolButton::clicked, this, [this, name] { ActionManager1->trigger(name); });
    }
    Guard::connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    Guard::connect(SpeedButton7, &QToolButton::clicked, this, [this] { close(); });
    // A double-click runs Action_Edit, so it passes through the same selection checks as the
    // button.
    Guard::connect(g, &DataGrid::cellDoubleClicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_Edit")); });
    resize(860, 520);
}

Tfrm_payout::~Tfrm_payout()
{
    // The pointer is cleared only if no later list has taken it over.
    if (frm_payout == this)
        frm_payout = nullptr;
}

QList<ActionInfo> Tfrm_payout::actionInfos()
{
    return {{QStringLiteral("Action_Add"), QStringLiteral("添加")},
            {QStringLiteral("Action_Edit"), QStringLiteral("编辑")},
            {QStringLiteral("Action_Delete"), QStringLiteral("订单作废")}};
}

void Tfrm_payout::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // m_shown runs InitForm on the first show only; later shows keep the current rows and filter.
    if (!m_shown) {
        m_shown = true;
        Guard::run([this] { InitForm(); });
    }
}

void Tfrm_payout::InitForm()
{
    // PayoutKind picks the title and the model setup, so it must be set before the first show.
    Label_Title->setText(PayoutRecords::kind(PayoutKind).title);
    PayoutRecords::setupModel(ADOQuery_Head, PayoutKind);
    ADOQuery_Head->select();
    ADOQuery_LK_subjec_name->refresh();
    // Both dates start at today, but no filter is applied until 查询 is pressed, so every selected
    // row shows at first.
    cxDateEdit1->setDate(QDate::currentDate());
    cxDateEdit2->setDate(QDate::currentDate());
    cxGrid1DBTableView1->setCustomFilterEnabled(IsShowCustomFilter());
    // If any row is shown, the first shown row becomes current, mapped to its source row.
    if (cxGrid1DBTableView1->rowCountShown() > 0)
        cxGrid1DBTableView1->setCurrentSourceRow(cxGrid1DBTableView1->sourceRow(0));
}

void Tfrm_payout::SpeedButton4Click()
{
    DataGrid* g = cxGrid1DBTableView1;
    GridFilter f;
    // The paytime column is found by name, and its day range runs from the first date to the
    // second.
    f.addDayRange(g->columnIndex(QStringLiteral("cxGrid1DBTableView1paytime")), cxDateEdit1->date(), cxDateEdit2->date());
    g->setFilter(f);
    // The new filter replaces any earlier one and is switched on.
    g->setFilterActive(true);
}

void Tfrm_payout::openEditor(int row, int editMode)
{
    // EditRow returns this value, so it is set before the editor opens.
    m_editRow = row;
    // The editor works on the list that opens it.
    frm_payout = this;
    // Whatever the editor leaves unsaved is dropped, so no cached row lingers.
    struct Drop {
        // The destructor runs when openEditor returns or when open throws, and in either case it
        // reverts leftover changes on the model.
        BatchTableModel* m;
        ~Drop()
        {
            if (m->isModified())
                m->revertAll();
        }
    } drop{ADOQuery_Head};
    // EditMode reaches the editor through its EditMode property: 2 for a new row, 3 for a stored
    // one.
    ScreenOpener::instance().open(QStringLiteral("Tfrm_payout_edit"), {{QStringLiteral("EditMode"), editMode}});
}

void Tfrm_payout::Action_AddExecute()
{
    // A new row needs a selected model; otherwise AppError carries the message.
    if (!ADOQuery_Head->isSelected())
        throw AppError(QStringLiteral("支出记录没有打开。"));
    // appendNew returns the new row's index, which is made current before the editor opens.
    const int row = PayoutRecords::appendNew(ADOQuery_Head, PayoutKind);
    cxGrid1DBTableView1->setCurrentSourceRow(row);
    openEditor(row, 2);
}

void Tfrm_payout::Action_EditExecute()
{
    // Selected rows come back as source rows, so an active filter does not shift them.
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择一条记录"));
        return;
    }
    if (rows.size() > 1) {
        MasterdataUi::info(QStringLiteral("一次只能编辑一条记录"));
        return;
    }
    openEditor(rows.first(), 3);
}

void Tfrm_payout::Action_DeleteExecute()
{
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择要删除的记录"));
        return;
    }
    if (!MasterdataUi::confirm(QStringLiteral("确定要删除吗？")))
        return;
    // Every selected row is passed on at once.
    PayoutRecords::deleteRows(ADOQuery_Head, rows);
}
