/*
 * Edits the entries of the parameter value lists. The tree holds the lists, the grid shows the
 * current list's entries from Sys_Status_Describe, and in pick mode a chosen entry's value is
 * handed back. Choosing a list first writes the pending entries of the list being left, then
 * filters the entry model by the new list's name. A price or quantity edit recomputes that row's
 * amount and queues one write per event-loop turn. m_loading silences both change handlers while
 * the code itself moves the selection, and m_adding keeps the queued write off a row being added.
 */
#include "Sys_TableFieldStatus.h"
#include "Guard.h"

#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "MasterdataUi.h"
#include "Money.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "ValueLists.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor only if it still points at this form, so
// destroying an older form never clears a newer one.
TSys_TableFieldStatus_frm* Sys_TableFieldStatus_frm = nullptr;

namespace {

// Registered during static initialization, so ScreenOpener can open the form by its class name.
const ScreenOpener::Registration registration(QStringLiteral("TSys_TableFieldStatus_frm"),
                                              [] { return new TSys_TableFieldStatus_frm(); });
const ActionCatalog::Entry catalog({QStringLiteral("Sys_TableFieldStatus_frm"),
                                    &TSys_TableFieldStatus_frm::actionInfos, QStringLiteral("main_frm"),
                                    QStringLiteral("Action13")});

// The prefix of the grid's column names. setGoodsNameColumnsVisible finds columns by this prefix
// plus the field name.
const QString kDetail = QStringLiteral("cxGrid1DBTableView1");

QPushButton* button(QWidget* parent, const QString& objectName, const QString& caption)
{
    return MasterdataUi::pushButton(parent, objectName, caption, QSize(64, 26));
}

bool sameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Marks a stretch of work during which the flag is set.
struct FlagGuard {
    bool& flag;
    bool old;
    // Keeps the previous value and restores it when the scope ends, even on an exception. Nested
    // guards on the same flag therefore leave it set until the outermost one ends.
    explicit FlagGuard(bool& f) : flag(f), old(f) { flag = true; }
    ~FlagGuard() { flag = old; }
};

} // namespace

QList<ActionInfo> TSys_TableFieldStatus_frm::actionInfos()
{
    return {{QStringLiteral("Action_Add"), QStringLiteral("添加")},
            {QStringLiteral("Action_Delete"), QStringLiteral("删除")}};
}

TSys_TableFieldStatus_frm::TSys_TableFieldStatus_frm(QWidget* parent) : TCloseQueryDialog(parent)
{
    Sys_TableFieldStatus_frm = this;
    setObjectName(QStringLiteral("Sys_TableFieldStatus_frm"));
    setWindowTitle(QStringLiteral("参数表设置"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
    ActionManager1->add(actionInfos());
    ActionManager1->setHandler(QStringLiteral("Action_Add"), [this] { Action_AddExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Delete"), [this] { Action_DeleteExecute(); });

    ADOQuery_head = new BatchTableModel(this);
    ADOQuery_head->setObjectName(QStringLiteral("ADOQuery_head"));
    ADOTable_detail = new BatchTableModel(this);
    ADOTable_detail->setObjectName(QStringLiteral("ADOTable_detail"));
    ADOTable_detail->setTable(QStringLiteral("Sys_Status_Describe"));
    ADOTable_detail->setKeyColumn(QStringLiteral("id"));
    ADOTable_detail->setWriteMode(BatchTableModel::WriteMode::RowByRow);
    // Sorting by length first puts numeric codes in number order: "2" comes before "10", where a
    // plain text sort would put "10" first.
    ADOTable_detail->setSort(QStringLiteral("LENGTH(StatusValue), StatusValue"));
    // The master value stays null until a list is chosen.
    ADOTable_detail->setMasterFilter(QStringLiteral("ParamentName"), QVariant());
    ADOQuery_LK_Goods_Unit = GridLookup::valueList(QStringLiteral("Pelmora_Order_Form_Detail"),
                                                   QStringLiteral("Goods_Unit"), this);
    ADOQuery_LK_Goods_Unit->setObjectName(QStringLiteral("ADOQuery_LK_Goods_Unit"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const MasterdataUi::TitlePanel tp =
        MasterdataUi::titlePanel(this, QStringLiteral("参数表"), {20, QMargins(10, 6, 8, 6), 4});
    QWidget* top = tp.panel;
    Label_Title = tp.title;
    cxButton2 = button(top, QStringLiteral("cxButton2"), QStringLiteral("添加"));
    cxButton3 = button(top, QStringLiteral("cxButton3"), QStringLiteral("删除"));
    cxButton_Select = button(top, QStringLiteral("cxButton_Select"), QStringLiteral("选择"));
    cxButton1 = button(top, QStringLiteral("cxButton1"), QStringLiteral("关闭"));
    tp.addRight({cxButton2, cxButton3, cxButton_Select, cxButton1});
    root->addWidget(top);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    dxDBTreeView1 = new QTreeView(split);
    dxDBTreeView1->setObjectName(QStringLiteral("dxDBTreeView1"));
    dxDBTreeView1->setModel(ADOQuery_head);
    dxDBTreeView1->setRootIsDecorated(false);
    dxDBTreeView1->setHeaderHidden(true);
    dxDBTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxDBTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxDBTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    dxDBTreeView1->setMinimumWidth(150);
    MasterdataUi::applyStyle(dxDBTreeView1, QStringLiteral("TreeListStyleSheet_ZQ"));

    cxGrid1DBTableView1 = new DataGrid(split);
    DataGrid* g = cxGrid1DBTableView1;
    g->setObjectName(kDetail);
    const int value = g->addColumn(kDetail + QStringLiteral("StatusValue"), QStringLiteral("StatusValue"),
                                   QStringLiteral("编号"));
    const int name = g->addColumn(kDetail + QStringLiteral("StatusName"), QStringLiteral("StatusName"),
                                  QStringLiteral("名称"));
    g->addColumn(kDetail + QStringLiteral("blank1_Str"), QStringLiteral("blank1_Str"), QStringLiteral("规格"));
    const int unit = g->addColumn(kDetail + QStringLiteral("blank2_Str"), QStringLiteral("blank2_Str"),
                                  QStringLiteral("单位"));
    const int price = g->addColumn(kDetail + QStringLiteral("blank3_Int"), QStringLiteral("blank3_Int"),
                                   QStringLiteral("单价"));
    g->addColumn(kDetail + QStringLiteral("blank5_Int"), QStringLiteral("blank5_Int"), QStringLiteral("数量"));
    g->addColumn(kDetail + QStringLiteral("blank6_Int"), QStringLiteral("blank6_Int"), QStringLiteral("金额"));
    g->setColumnReadOnly(value, true);
    g->setColumnLookup(unit, ADOQuery_LK_Goods_Unit);
    g->setColumnFormat(price, QStringLiteral("0.00"));
    g->setFooterSummary(name, GridSummary::Count, QStringLiteral("共0条"));
    g->setFooterVisible(true);
    g->setColumnFilterEnabled(false);
    g->setMultiSelect(true);
    g->setSourceModel(ADOTable_detail);
    g->setEditable(true);
    // One width for each of the seven columns added above, in the same order.
    const int widths[] = {4, 10, 8, 5, 6, 5, 6};  // in average characters
    for (int c = 0; c < 7; ++c)
        g->setColumnWidthChars(c, widths[c]);
    g->setStretchLastColumn(true);
    // The filter on the viewport lets eventFilter see double clicks before the grid handles them.
    g->view()->viewport()->installEventFilter(this);
    split->addWidget(dxDBTreeView1);
    split->addWidget(g);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({170, 650});
    root->addWidget(split, 1);
    // The spec, unit and price columns stay hidden until the goods-name list is chosen.
    setGoodsNameColumnsVisible(false);

    // The buttons go through the action list, so their errors are shown the same way as the
    // actions' own.
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { ActionManager1->trigger(QStringLiteral("Action_Add")); });
    Guard::connect(cxButton3, &QPushButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_Delete")); });
    Guard::connect(cxButton_Select, &QPushButton::clicked, this, [this] { cxButton_SelectClick(); });
    // close() passes through closeEvent and done(), so pending entries are written before the form
    // closes.
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { close(); });
    Guard::connect(dxDBTreeView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { dxDBTreeView1Change(); });
    Guard::connect(ADOTable_detail, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex& br) {
                detailChanged(tl.row(), br.row(), tl.column(), br.column());
            });
    resize(820, 480);
}

TSys_TableFieldStatus_frm::~TSys_TableFieldStatus_frm()
{
    if (Sys_TableFieldStatus_frm == this)
        Sys_TableFieldStatus_frm = nullptr;
}

void TSys_TableFieldStatus_frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Lists load only on the first show, not in the constructor, so values set after construction
    // are used. These include ShowAllLists and the pick table and field. Later shows reload
    // nothing.
    if (m_shown)
        return;
    m_shown = true;
    try {
        OpenValueLists();
    } catch (const AppError& err) {
        ActionList::showError(err.message());
    }
}

void TSys_TableFieldStatus_frm::OpenValueLists()
{
    // The select button exists only in pick mode, where ShowAllLists is 0.
    cxButton_Select->setVisible(ShowAllLists == 0);
    {
        // While this guard is set, the selection changes caused by setQuery, select and
        // setCurrentIndex do not reach dxDBTreeView1Change.
        FlagGuard loading(m_loading);
        if (ShowAllLists == 1)
            ADOQuery_head->setQuery(ValueLists::headsSql(true));
        else
            ADOQuery_head->setQuery(ValueLists::headsSql(false), {PickTableName, PickFieldName});
        ADOQuery_head->select();
        const int nameColumn = ADOQuery_head->fieldIndex(QStringLiteral("paramentname"));
        for (int c = 0; c < ADOQuery_head->columnCount(); ++c)
            dxDBTreeView1->setColumnHidden(c, c != nameColumn);
        if (ADOQuery_head->rowCount() > 0)
            dxDBTreeView1->setCurrentIndex(ADOQuery_head->index(0, nameColumn));
    }
    ADOQuery_LK_Goods_Unit->refresh();
    // Clearing the remembered list makes the next call load the entries even when the first list
    // has the same name as the one loaded before.
    m_currentHead.clear();
    dxDBTreeView1Change();
}

int TSys_TableFieldStatus_frm::currentHeadRow() const
{
    const QModelIndex i = dxDBTreeView1->currentIndex();
    // -1 when there is no current index or the list model holds no selected result.
    return i.isValid() && ADOQuery_head->isSelected() ? i.row() : -1;
}

QString TSys_TableFieldStatus_frm::headValue(const QString& field) const
{
    const int row = currentHeadRow();
    return row < 0 ? QString() : ADOQuery_head->value(row, field).toString();
}

bool TSys_TableFieldStatus_frm::locateHead(const QString& name)
{
    // The first list whose name matches, ignoring case, becomes current. When none matches, the
    // current index is left as it was.
    const int nameColumn = ADOQuery_head->fieldIndex(QStringLiteral("paramentname"));
    for (int r = 0; r < ADOQuery_head->rowCount(); ++r) {
        if (ADOQuery_head->value(r, nameColumn).toString().compare(name, Qt::CaseInsensitive) == 0) {
            dxDBTreeView1->setCurrentIndex(ADOQuery_head->index(r, nameColumn));
            return true;
        }
    }
    return false;
}

int TSys_TableFieldStatus_frm::currentEntryRow() const { return cxGrid1DBTableView1->currentSourceRow(); }

void TSys_TableFieldStatus_frm::setGoodsNameColumnsVisible(bool on)
{
    DataGrid* g = cxGrid1DBTableView1;
    for (const char* field : {"blank1_Str", "blank2_Str", "blank3_Int"})
        g->setColumnVisible(g->columnIndex(kDetail + QLatin1String(field)), on);
}

void TSys_TableFieldStatus_frm::dxDBTreeView1Change()
{
    if (m_loading)
        return;
    const QString name = headValue(QStringLiteral("paramentname"));
    // Nothing to do when this list's entries are already loaded.
    if (ADOTable_detail->isSelected() && name == m_currentHead && currentHeadRow() >= 0)
        return;
    // The entries of the list that is left are written first.
    try {
        cxGrid1DBTableView1->commitEditor();
        PostEntries();
    } catch (const AppError& e) {
        ActionList::showError(e.message());
        // Moving back to the old list under m_loading keeps this handler from running again. The
        // tree then shows the list whose entries are still in the grid.
        FlagGuard loading(m_loading);
        locateHead(m_currentHead);
        return;
    }
    m_currentHead = name;
    try {
        ADOTable_detail->setMasterFilter(QStringLiteral("ParamentName"),
                                         currentHeadRow() >= 0 ? QVariant(name) : QVariant());
        ADOTable_detail->select();
    } catch (const AppError& e) {
        ActionList::showError(e.message());
    }
    setGoodsNameColumnsVisible(currentHeadRow() >= 0 && name == ValueLists::kGoodsNameList);
}

void TSys_TableFieldStatus_frm::detailChanged(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (m_loading)
        return;
    bool pending = false;
    for (int row = firstRow; row <= lastRow; ++row) {
        // Rows that are already written are skipped.
        if (ADOTable_detail->rowState(row) == BatchTableModel::RowState::Unchanged)
            continue;
        pending = true;
        bool amountInput = false;
        // The amount is recomputed only when the changed columns include the price (blank3_Int) or
        // the quantity (blank5_Int).
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const QString field = ADOTable_detail->fieldName(c);
            amountInput = amountInput || sameName(field, "blank3_Int") || sameName(field, "blank5_Int");
        }
        if (!amountInput)
            continue;
        const auto amount = ValueLists::lineAmount(ADOTable_detail->value(row, QStringLiteral("blank3_Int")),
                                                   ADOTable_detail->value(row, QStringLiteral("blank5_Int")));
        // When lineAmount gives nothing, the stored amount stays. Writing blank6_Int raises
        // dataChanged again for that column alone, which is no amount input, so the recursion
        // stops after one step.
        if (amount)
            ADOTable_detail->setValue(row, QStringLiteral("blank6_Int"), amount->toDb(2));
    }
    // During Action_AddExecute the new row is written there, after the edit screen, so no write is
    // queued for it.
    if (pending && !m_adding)
        schedulePost();
}

void TSys_TableFieldStatus_frm::schedulePost()
{
    // The flag merges every change in one turn into a single queued write.
    if (m_postQueued)
        return;
    m_postQueued = true;
    // After the edit that changed the entry has finished.
    QTimer::singleShot(0, this, Guard::wrap([this] {
        m_postQueued = false;
        PostEntries();
    }));
}

void TSys_TableFieldStatus_frm::PostEntries()
{
    bool posted = false;
    // Every row that is not Unchanged is submitted in row order. If submitRow throws, the later
    // rows stay pending and the exception leaves this method.
    for (int row = 0; row < ADOTable_detail->rowCount(); ++row) {
        if (ADOTable_detail->rowState(row) == BatchTableModel::RowState::Unchanged)
            continue;
        ADOTable_detail->submitRow(row);
        posted = true;
    }
    // An added or renamed unit shows in the unit look-up at once.
    if (posted)
        ADOQuery_LK_Goods_Unit->refresh();
}

void TSys_TableFieldStatus_frm::Action_AddExecute()
{
    if (currentHeadRow() < 0)
        return;
    const QString name = headValue(QStringLiteral("paramentname"));
    const QString table = headValue(QStringLiteral("TableName"));
    const QString field = headValue(QStringLiteral("FieldName"));
    // Pending edits are written before the append, so a write failure stops the add before any row
    // exists.
    cxGrid1DBTableView1->commitEditor();
    PostEntries();

    int row = -1;
    {
        // m_adding stays set during the append and the edit screen, so detailChanged queues no
        // write of the half-filled row.
        FlagGuard adding(m_adding);
        row = ADOTable_detail->appendRow();
        try {
            ADOTable_detail->setValue(row, QStringLiteral("ParamentName"), name);
            ADOTable_detail->setValue(row, QStringLiteral("StatusValue"), GetAutoIncrementValue(table, field, true));
            cxGrid1DBTableView1->setCurrentSourceRow(row);
            // "取消" drops the row; any other way out keeps it.
            ScreenOpener::instance().open(QStringLiteral("TSys_TableFieldStatus_Edit_Frm"));
        } catch (...) {
            // The edit screen may already have dropped or written the row. It is reverted only
            // when that index still holds an inserted row.
            if (row < ADOTable_detail->rowCount() && ADOTable_detail->rowState(row) == BatchTableModel::RowState::Inserted)
                ADOTable_detail->revertRow(row);
            throw;
        }
    }
    // A row still in the Inserted state was kept by the edit screen and is written now. If the
    // write fails, the row is dropped so no unsaved row stays behind.
    if (row < ADOTable_detail->rowCount() && ADOTable_detail->rowState(row) == BatchTableModel::RowState::Inserted) {
        try {
            ADOTable_detail->submitRow(row);
        } catch (...) {
            ADOTable_detail->revertRow(row);
            throw;
        }
        ADOQuery_LK_Goods_Unit->refresh();
        cxGrid1DBTableView1->setCurrentSourceRow(row);
    }
    {
        // The list is reselected under m_loading so the entries are not reloaded and the new row
        // stays current.
        FlagGuard loading(m_loading);
        locateHead(name);
    }
    dxDBTreeView1->setFocus();
}

void TSys_TableFieldStatus_frm::Action_DeleteExecute()
{
    cxGrid1DBTableView1->commitEditor();
    // Pending entries are written first, so each selected row has a stored StatusValue to check.
    PostEntries();
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty() || ADOTable_detail->rowCount() == 0 || currentHeadRow() < 0)
        return;
    QStringList values;
    for (int row : rows)
        values << ADOTable_detail->value(row, QStringLiteral("StatusValue")).toString();
    // A single value in use blocks the whole deletion, and nothing is removed.
    const QStringList used = ValueLists::entriesInUse(ADOTable_detail->database(), headValue(QStringLiteral("TableName")),
                                                      headValue(QStringLiteral("FieldName")), values);
    if (!used.isEmpty()) {
        MasterdataUi::info(QStringLiteral("该") + headValue(QStringLiteral("paramentname"))
                           + QStringLiteral("已经被使用，不能删除！"));
        return;
    }
    ADOTable_detail->deleteRowsNow(rows);
    ADOQuery_LK_Goods_Unit->refresh();
}

void TSys_TableFieldStatus_frm::cxButton_SelectClick()
{
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择"));
        return;
    }
    if (rows.size() > 1) {
        MasterdataUi::info(QStringLiteral("只能选择一条记录"));
        return;
    }
    pick(rows.first());
}

void TSys_TableFieldStatus_frm::pick(int entryRow)
{
    if (entryRow < 0 || entryRow >= ADOTable_detail->rowCount())
        return;
    // Pending entries are written first. If that fails, the form stays open and nothing is
    // returned.
    if (!FormCloseQuery())
        return;
    ReturnValue = ADOTable_detail->value(entryRow, QStringLiteral("StatusValue")).toString().trimmed();
    // The base done() is skipped, so the close question does not run a second time; the picked
    // value travels in ReturnValue.
    QDialog::done(QDialog::Rejected);  // the close question has run already
}

bool TSys_TableFieldStatus_frm::eventFilter(QObject* watched, QEvent* event)
{
    // Works in pick mode only. Every double click on the viewport is consumed, so none starts an
    // edit; one on a row picks that row after mapping the view row to its source row.
    if (ShowAllLists == 0 && event->type() == QEvent::MouseButtonDblClick
        && watched == cxGrid1DBTableView1->view()->viewport()) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const QModelIndex i = cxGrid1DBTableView1->view()->indexAt(me->position().toPoint());
        if (i.isValid())
            pick(cxGrid1DBTableView1->sourceRow(i.row()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TSys_TableFieldStatus_frm::FormCloseQuery()
{
    // An AppError is shown and keeps the form open. Any other exception leaves this method.
    try {
        cxGrid1DBTableView1->commitEditor();
        PostEntries();
    } catch (const AppError& e) {
        ActionList::showError(e.message());
        return false;
    }
    return true;
}

