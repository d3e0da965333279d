/*
 * Shows one quotation's payment state together with its receipts and receipt lines, and keeps the
 * three in step. InitForm opens the quotation's receipts through ReceiptRecords. It then points
 * the receipt and line models at the rows keyed by QuotationBillNo and reads the quotation's row
 * into the read-only head boxes. Receipts and lines are edited in two grids. A row is written when
 * the user moves to another row, before any action that reads the database, and on closing.
 * Writing a receipt re-reads the quotation, and changing a line's quantity or price recomputes its
 * amount.
 */
#include "Frm_Receipt.h"

#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "Guard.h"
#include "Money.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ReceiptRecords.h"
#include "ScreenOpener.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Points to the most recently constructed receipt screen; the destructor clears it only while it
// still points to that instance.
TForm_Receipt* Form_Receipt = nullptr;

namespace {

// Lets ScreenOpener build this screen from the class name TForm_Receipt.
const ScreenOpener::Registration registration(QStringLiteral("TForm_Receipt"), [] { return new TForm_Receipt(); });
// Registers this screen's action list under the name Form_Receipt, filed in the catalog with the
// quotation list's action Action1.
const ActionCatalog::Entry catalog({QStringLiteral("Form_Receipt"), &TForm_Receipt::actionInfos,
                                    QStringLiteral("Form_Quotation_List"), QStringLiteral("Action1")});


// The lines could not be generated: everything of the generation is rolled back.
void showGenerationFailure(const AppError& e)
{
    // The error's own message follows the fixed roll-back text on a new line.
    ShowInfoBox(QStringLiteral("执行SQL命令出错,所有事务将被回滚!\n") + e.message());
}

// Unposted rows of a row-by-row table are written; a database refusal is
// shown with its own text.
void postRows(BatchTableModel* m, int except = -1)
{
    // Walks every row of the model in order. A refusal ends the walk, so rows after the refused
    // one stay unposted until the next call.
    for (int r = 0; r < m->rowCount(); ++r) {
        // The excepted row is the one that has just become current. When the grid's current row
        // moves, the row left behind is written while the row being entered keeps its pending
        // edits. Rows with no pending change are not sent.
        if (r == except || m->rowState(r) == BatchTableModel::RowState::Unchanged)
            continue;
        try {
            m->submitRow(r);
        } catch (const DbError& e) {
            // Only database refusals get the receipt prefix; any other exception passes out
            // unchanged.
            throw DbError(QStringLiteral("保存收据出错，数据库提示：") + e.message());
        }
    }
}

} // namespace

QList<ActionInfo> TForm_Receipt::actionInfos()
{
    // The names are the keys that the constructor's handler table and the buttons' triggers use;
    // the captions are what the action list shows.
    return {{QStringLiteral("Action3"), QStringLiteral("打印收据")},
            {QStringLiteral("Action1"), QStringLiteral("增加收据")},
            {QStringLiteral("Action2"), QStringLiteral("删除收据 ")},
            {QStringLiteral("Action5"), QStringLiteral("定金收据")},
            {QStringLiteral("Action_AddGoods"), QStringLiteral("添加货品")},
            {QStringLiteral("Action_DeleteGoods"), QStringLiteral("删除货品")},
            {QStringLiteral("Action4"), QStringLiteral("重置明细")},
            {QStringLiteral("Action_InitDataSource"), QStringLiteral("初始化数据源")},
            {QStringLiteral("Action_GoodsEdit"), QStringLiteral("修改货品")}};
}

bool TForm_Receipt::BuildReceiptDetail(const QString& billNo)
{
    try {
        // Runs on the main connection. An AppError is shown and turned into false, while any other
        // exception reaches the caller.
        ReceiptRecords::buildReceiptDetail(TDataModule1::ADOConnection_Main(), billNo);
        return true;
    } catch (const AppError& e) {
        showGenerationFailure(e);
        return false;
    }
}

bool TForm_Receipt::ResetReceiptLines(const QString& billNo)
{
    // Declining the question returns false without touching the lines.
    if (!MasterdataUi::confirm(QStringLiteral("重置明细将会把现有的收据明细删除掉，然后根据报价单重新生成，确定要重置吗？")))
        return false;
    return BuildReceiptDetail(billNo);
}

TForm_Receipt::TForm_Receipt(QWidget* parent) : TCloseQueryDialog(parent)
{
    // The newest instance becomes the global one.
    Form_Receipt = this;
    setObjectName(QStringLiteral("Form_Receipt"));
    setWindowTitle(QStringLiteral("收据列表"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumWidth(540);

    ActionManager1 = new ActionList(this);
    ActionManager1->add(actionInfos());
    // Maps each action name to a member function; every entry becomes a handler that calls that
    // member on this dialog.
    const struct {
        const char* name;
        void (TForm_Receipt::*fn)();
    } handlers[] = {{"Action3", &TForm_Receipt::Action_PrintExecute},
                    {"Action1", &TForm_Receipt::Action_AddReceiptExecute},
                    {"Action2", &TForm_Receipt::Action_DeleteReceiptExecute},
                    {"Action5", &TForm_Receipt::Action_DepositExecute},
                    {"Action_AddGoods", &TForm_Receipt::Action_AddGoodsExecute},
                    {"Action_DeleteGoods", &TForm_Receipt::Action_DeleteGoodsExecute},
                    {"Action4", &TForm_Receipt::Action_ResetExecute},
                    {"Action_InitDataSource", &TForm_Receipt::InitForm},
                    {"Action_GoodsEdit", &TForm_Receipt::Action_GoodsEditExecute}};
    for (const auto& h : handlers) {
        // The member pointer is copied into the lambda because the handlers table is gone once the
        // constructor returns.
        auto fn = h.fn;
        ActionManager1->setHandler(QLatin1String(h.name), [this, fn] { (this->*fn)(); });
    }

    // The quotation's row is read through a query. Receipts and lines are tables whose edits are
    // written row by row rather than in one batch.
    ADOQuery_Quotation_Head = new BatchTableModel(this);
    ADOTable_Receipt_head = new BatchTableModel(this);
    ADOTable_Receipt_head->setWriteMode(BatchTableModel::WriteMode::RowByRow);
    ADOTable_Receipt_Detail = new BatchTableModel(this);
    ADOTable_Receipt_Detail->setWriteMode(BatchTableModel::WriteMode::RowByRow);
    // Each time a receipt row is written, the quotation's row is re-read, so the received and
    // outstanding sums in the head boxes follow.
    Guard::connect(ADOTable_Receipt_head, &BatchTableModel::submitted, this, [this] { reloadHead(); });
    // Only single-cell changes reach onLineChanged; a change reported over a larger range is
    // ignored.
    Guard::connect(ADOTable_Receipt_Detail, &QAbstractItemModel::dataChanged, this,
                   [this](const QModelIndex& tl, const QModelIndex& br) {
                       if (tl.row() == br.row() && tl.column() == br.column())
                           onLineChanged(tl.row(), tl.column());
                   });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("收据列表"));
    Label_Title = tp.title;
    ToolButton_Close = MasterdataUi::toolButton(tp.panel, QStringLiteral("ToolButton_Close"), QStringLiteral("关闭"));
    tp.addRight({ToolButton_Close});
    root->addWidget(tp.panel);
    Guard::connect(ToolButton_Close, &QToolButton::clicked, this, [this] { close(); });

    // The quotation's data, read-only.
    auto* headPanel = new QFrame(this);
    headPanel->setObjectName(QStringLiteral("dxLayoutGroup_Quotation"));
    MasterdataUi::applyStyle(headPanel, QStringLiteral("dxLayoutWeb_ReadOnly"));
    auto* hl = new QVBoxLayout(headPanel);
    hl->setContentsMargins(10, 6, 10, 6);
    auto* groupTitle = new QLabel(QStringLiteral("订货单资料"), headPanel);
    QFont gf = groupTitle->font();
    gf.setBold(true);
    groupTitle->setFont(gf);
    hl->addWidget(groupTitle);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Adds a caption and a read-only box for one field of the quotation row. The box is registered
    // in m_headEdits under the field name so that showHead fills it. Both widgets go side by side
    // in the grid at columns col and col + 1, or, when into is given, into that layout.
    auto field = [&](const QString& caption, const QString& name, int row, int col, QWidget* parent = nullptr,
                     QLayout* into = nullptr) {
        auto* l = new QLabel(caption, parent ? parent : headPanel);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* e = new QLineEdit(parent ? parent : headPanel);
        e->setObjectName(QStringLiteral("cxDBTextEdit_") + name);
        e->setReadOnly(true);
        m_headEdits.insert(name, e);
        if (into) {
            into->addWidget(l);
            into->addWidget(e);
        } else {
            grid->addWidget(l, row, col);
            grid->addWidget(e, row, col + 1);
        }
    };
    field(QStringLiteral("客户姓名:"), QStringLiteral("Add_ClientName"), 0, 0);
    field(QStringLiteral("订货单编号:"), QStringLiteral("BillNo"), 0, 2);
    field(QStringLiteral("制单日期:"), QStringLiteral("Keyin_Date"), 0, 4);
    field(QStringLiteral("总金额"), QStringLiteral("sum_Goods_Price"), 1, 0);
    field(QStringLiteral("应收款:"), QStringLiteral("Total_Price"), 1, 2);
    field(QStringLiteral("已收款:"), QStringLiteral("sum_payed_money"), 1, 4);
    field(QStringLiteral("未收款:"), QStringLiteral("Leave_money"), 2, 4);
    auto* otherRow = new QHBoxLayout();
    cxButton_Other = MasterdataUi::pushButton(headPanel, QStringLiteral("cxButton_Other"), QStringLiteral("其它"),
                                              QSize(56, 24));
    otherRow->addWidget(cxButton_Other);
    // The discount sits in its own widget so that 其它 can show or hide its caption and box
    // together; it starts hidden.
    Item_preferential = new QWidget(headPanel);
    Item_preferential->setObjectName(QStringLiteral("dxLayoutItem_preferential"));
    auto* pl = new QHBoxLayout(Item_preferential);
    pl->setContentsMargins(0, 0, 0, 0);
    field(QStringLiteral("优惠"), QStringLiteral("preferential"), 0, 0, Item_preferential, pl);
    Item_preferential->setVisible(false);
    otherRow->addWidget(Item_preferential);
    otherRow->addStretch();
    grid->addLayout(otherRow, 2, 0, 1, 4);
    // Only the box columns stretch; the caption columns 0, 2 and 4 keep their natural width.
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);
    hl->addLayout(grid);
    root->addWidget(headPanel);
    Guard::connect(cxButton_Other, &QPushButton::clicked, this,
            [this] { Item_preferential->setVisible(!Item_preferential->isVisible()); });

    // Creates a button and stores it through the member reference b. Its click triggers the named
    // action through ActionManager1 rather than calling the handler directly.
    auto makeButton = [this](QWidget* parent, QLayout* into, QPushButton*& b, const QString& name,
                             const QString& caption, const QString& action) {
        b = MasterdataUi::pushButton(parent, name, caption, QSize(80, 26));
        into->addWidget(b);
        Guard::connect(b, &QPushButton::clicked, this, [this, action] { ActionManager1->trigger(action); });
    };
    auto* splitter = new QSplitter(Qt::Vertical, this);

    // Receipts.
    auto* receipts = new QWidget(splitter);
    auto* rl = new QVBoxLayout(receipts);
    rl->setContentsMargins(6, 4, 6, 4);
    auto* rbar = new QHBoxLayout();
    auto* rlabel = new QLabel(QStringLiteral("收据列表"), receipts);
    rlabel->setFont(gf);
    rbar->addWidget(rlabel);
    rbar->addStretch();
    makeButton(receipts, rbar, cxButton_Print, QStringLiteral("cxButton_Print"), QStringLiteral("打印"),
               QStringLiteral("Action3"));
    makeButton(receipts, rbar, cxButton_AddReceipt, QStringLiteral("cxButton_AddReceipt"), QStringLiteral("增加收据"),
               QStringLiteral("Action1"));
    makeButton(receipts, rbar, cxButton_DeleteReceipt, QStringLiteral("cxButton_DeleteReceipt"),
               QStringLiteral("删除收据 "), QStringLiteral("Action2"));
    makeButton(receipts, rbar, cxButton_Deposit, QStringLiteral("cxButton_Deposit"), QStringLiteral("刷新定金收据"),
               QStringLiteral("Action5"));
    rl->addLayout(rbar);
    cxGrid_Receipt = new DataGrid(receipts);
    cxGrid_Receipt->setObjectName(QStringLiteral("cxGrid_Receipt"));
    cxGrid_Receipt->setGridStyle(QStringLiteral("cxGridTableViewStyleSheet_ZQ"));
    {
        DataGrid* g = cxGrid_Receipt;
        const int cNo = g->addColumn(QStringLiteral("cxGridReceiptBillNo"), QStringLiteral("BillNo"), QStringLiteral("收据编号"));
        const int cAmount = g->addColumn(QStringLiteral("cxGridReceiptTotalPrice"), QStringLiteral("TotalPrice"),
                                         QStringLiteral("收款金额"));
        const int cType = g->addColumn(QStringLiteral("cxGridReceiptBillType"), QStringLiteral("BillType"),
                                       QStringLiteral("收据类型"));
        g->addColumn(QStringLiteral("cxGridReceiptRemark"), QStringLiteral("Remark"), QStringLiteral("备注"));
        const int cDate = g->addColumn(QStringLiteral("cxGridReceiptkeyin_Date"), QStringLiteral("keyin_Date"),
                                       QStringLiteral("制单日期"));
        const int cUser = g->addColumn(QStringLiteral("cxGridReceiptkeyin_User"), QStringLiteral("keyin_User"),
                                       QStringLiteral("制单人"));
        // The receipt number and the creating user cannot be edited in the grid; the other columns
        // can.
        g->setColumnReadOnly(cNo, true);
        g->setColumnReadOnly(cUser, true);
        g->setColumnFormat(cDate, QStringLiteral("yyyy-MM-dd"));
        // The receipt type is chosen from a value list built on Receipt_Head's BillType column.
        g->setColumnLookup(cType, GridLookup::valueList(QStringLiteral("Receipt_Head"), QStringLiteral("BillType"), this));
        // The footers show the number of receipts and the sum of their amounts.
        g->setFooterSummary(cNo, GridSummary::Count, QStringLiteral("0 份收据"));
        g->setFooterSummary(cAmount, GridSummary::Sum, QStringLiteral("合计0 元"));
        for (const auto& w : {std::pair{cNo, 16}, {cAmount, 9}, {cType, 9}, {cDate, 10}, {cUser, 9}})
            g->setColumnWidthChars(w.first, w.second);
        g->setColumnFilterEnabled(false);
        g->setMultiSelect(true);
        g->setEditable(true);
        g->setStretchLastColumn(true);
        g->setSourceModel(ADOTable_Receipt_head);
        // The view's key presses pass through eventFilter, where Escape reverts the current
        // receipt's pending edits.
        g->view()->installEventFilter(this);
        // Moving to another receipt writes every changed receipt except the newly current one.
        Guard::connect(g, &DataGrid::currentSourceRowChanged, this, [this, g] { postRows(ADOTable_Receipt_head, g->currentSourceRow()); });
    }
    rl->addWidget(cxGrid_Receipt, 1);

    // Receipt lines.
    auto* lines = new QWidget(splitter);
    auto* ll = new QVBoxLayout(lines);
    ll->setContentsMargins(6, 4, 6, 4);
    auto* lbar = new QHBoxLayout();
    auto* llabel = new QLabel(QStringLiteral("收据商品明细"), lines);
    llabel->setFont(gf);
    lbar->addWidget(llabel);
    lbar->addStretch();
    makeButton(lines, lbar, cxButton_AddGoods, QStringLiteral("cxButton_AddGoods"), QStringLiteral("添加货品"),
               QStringLiteral("Action_AddGoods"));
    makeButton(lines, lbar, cxButton_DeleteGoods, QStringLiteral("cxButton_DeleteGoods"), QStringLiteral("删除货品"),
               QStringLiteral("Action_DeleteGoods"));
    makeButton(lines, lbar, cxButton_Reset, QStringLiteral("cxButton_Reset"), QStringLiteral("重置明细"),
               QStringLiteral("Action4"));
    ll->addLayout(lbar);
    cxGrid_Detail = new DataGrid(lines);
    cxGrid_Detail->setObjectName(QStringLiteral("cxGrid_Detail"));
    cxGrid_Detail->setGridStyle(QStringLiteral("cxGridTableViewStyleSheet_ZQ"));
    {
        DataGrid* g = cxGrid_Detail;
        const int cName = g->addColumn(QStringLiteral("cxGridDetailGoodsClassName"), QStringLiteral("GoodsClassName"),
                                       QStringLiteral("货品名称"));
        const int cSize = g->addColumn(QStringLiteral("cxGridDetailGoodsClassSize"), QStringLiteral("GoodsClassSize"),
                                       QStringLiteral("规格"));
        const int cUnit = g->addColumn(QStringLiteral("cxGridDetailGoodsClassUnit"), QStringLiteral("GoodsClassUnit"),
                                       QStringLiteral("计量单位"));
        const int cQty = g->addColumn(QStringLiteral("cxGridDetailQTY"), QStringLiteral("QTY"), QStringLiteral("数量"));
        const int cPrice = g->addColumn(QStringLiteral("cxGridDetailPrice"), QStringLiteral("Price"), QStringLiteral("单价"));
        const int cTotal = g->addColumn(QStringLiteral("cxGridDetailTotal_Price"), QStringLiteral("Total_Price"),
                                        QStringLiteral("金额"));
        // The unit column takes its choices from the units lookup.
        g->setColumnLookup(cUnit, GridLookup::units(this));
        g->setFooterSummary(cName, GridSummary::Count, QStringLiteral("共 0 个货品"));
        g->setFooterSummary(cTotal, GridSummary::Sum, QStringLiteral("合计:0.00"));
        for (const auto& w : {std::pair{cName, 16}, {cSize, 12}, {cUnit, 8}, {cQty, 8}, {cPrice, 8}, {cTotal, 9}})
            g->setColumnWidthChars(w.first, w.second);
        g->setColumnFilterEnabled(false);
        g->setMultiSelect(true);
        g->setEditable(true);
        g->setStretchLastColumn(true);
        g->setSourceModel(ADOTable_Receipt_Detail);
        g->view()->installEventFilter(this);
        // Lines follow the same rule as receipts: leaving a line writes it, and the line just
        // entered keeps its edits.
        Guard::connect(g, &DataGrid::currentSourceRowChanged, this, [this, g] { postRows(ADOTable_Receipt_Detail, g->currentSourceRow()); });
    }
    ll->addWidget(cxGrid_Detail, 1);
    splitter->addWidget(receipts);
    splitter->addWidget(lines);
    root->addWidget(splitter, 1);
    resize(900, 640);
}

TForm_Receipt::~TForm_Receipt()
{
    // Another instance may have replaced the global since this one was made, and that pointer is
    // left alone.
    if (Form_Receipt == this)
        Form_Receipt = nullptr;
}

void TForm_Receipt::showEvent(QShowEvent* e)
{
    TCloseQueryDialog::showEvent(e);
    // The data source is set up on the first show only. After a failed attempt, later shows do not
    // try again.
    if (m_opened || m_failed)
        return;
    // Success needs both that the action ran and that InitForm got as far as setting m_opened. A
    // quotation that cannot be found leaves m_opened false, so m_failed is set.
    m_failed = !openOrLeave(
        [this] { return ActionManager1->execute(QStringLiteral("Action_InitDataSource")) && m_opened; });
}

void TForm_Receipt::InitForm()
{
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    // The head query is bound to QuotationBillNo, but it is first read further down, after the
    // deposit receipt has been written.
    ADOQuery_Quotation_Head->setQuery(QStringLiteral("SELECT * FROM Query_Quotation_Head_list WHERE BillNo = ?"),
                                      {QuotationBillNo});
    // The deposit receipt and the first lines are written in one transaction,
    // which refuses a quotation that is not listed.
    const ReceiptRecords::Opening done =
        ReceiptRecords::openReceipts(db, QuotationBillNo, CurrUser ? CurrUser->user_name : QString());
    // Loading goes on when the quotation is listed, or when the deposit step failed but the
    // quotation exists in the database. Otherwise the not-found text is shown and the dialog stays
    // unopened.
    if (!(done.listed || (done.depositError && ReceiptRecords::quotationExists(db, QuotationBillNo)))) {
        MasterdataUi::info(ReceiptRecords::kNoQuotationText);
        return;
    }
    // Receipts and lines are both narrowed to the quotation's number, the lines through HeadNo.
    // Both are kept in id order, which AddReceipt relies on to find a new receipt at the end.
    ADOTable_Receipt_head->setTable(QStringLiteral("Receipt_Head"));
    ADOTable_Receipt_head->setMasterFilter(QStringLiteral("QuotationNo"), QuotationBillNo);
    ADOTable_Receipt_head->setSort(QStringLiteral("id"));
    ADOTable_Receipt_Detail->setTable(QStringLiteral("Receipt_Detail"));
    // QTY and Price are named as the line table's conflict columns.
    ADOTable_Receipt_Detail->setConflictColumns({QStringLiteral("QTY"), QStringLiteral("Price")});
    ADOTable_Receipt_Detail->setMasterFilter(QStringLiteral("HeadNo"), QuotationBillNo);
    ADOTable_Receipt_Detail->setSort(QStringLiteral("id"));
    // m_opened is set before any error is reported. The dialog therefore counts as opened even
    // when the deposit or the lines failed, and closing will post its rows.
    m_opened = true;
    // A deposit error is reported through Guard but does not stop the loading.
    if (done.depositError)
        Guard::report(done.depositError);
    ADOTable_Receipt_head->select();
    // The quotation's row (with its sums) is read once, after the deposit.
    reloadHead();
    reloadLines();
    // A failed line generation is shown with the roll-back text once everything else has been
    // loaded. An exception that is not an AppError leaves InitForm from here.
    if (done.linesError) {
        try {
            std::rethrow_exception(done.linesError);
        } catch (const AppError& e) {
            showGenerationFailure(e);
        }
    }
}

void TForm_Receipt::reloadHead()
{
    ADOQuery_Quotation_Head->select();
    showHead();
}

void TForm_Receipt::showHead()
{
    // Without a quotation row, every head box is emptied.
    const bool has = ADOQuery_Quotation_Head->rowCount() > 0;
    for (auto it = m_headEdits.cbegin(); it != m_headEdits.cend(); ++it)
        it.value()->setText(has ? headText(it.key()) : QString());
}

QString TForm_Receipt::headText(const QString& field) const
{
    // An unread query, an empty result, or a null or invalid value gives empty text.
    if (!ADOQuery_Quotation_Head->isSelected() || ADOQuery_Quotation_Head->rowCount() == 0)
        return QString();
    const QVariant v = ADOQuery_Quotation_Head->value(0, field);
    if (v.isNull() || !v.isValid())
        return QString();
    // Field names are compared in lower case, so Keyin_Date and keyin_date take the same path.
    const QString f = field.toLower();
    if (f == QLatin1String("keyin_date")) {
        // A date-time shows only its date as yyyy-MM-dd. Any other value is cut to its first ten
        // characters, which keeps the date part of a text of the form yyyy-MM-dd hh:mm.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        return v.toString().left(10);
    }
    static const QStringList money{"sum_goods_price", "total_price", "sum_payed_money", "leave_money", "preferential"};
    // The five amount fields, the discount among them, are formatted by Money with 2 decimals;
    // every other field shows its plain text.
    if (money.contains(f))
        return Money::fromVariant(v).toString(2);
    return v.toString();
}

void TForm_Receipt::reloadReceipts()
{
    // Receipts are read first, then the quotation's row, whose sums the head boxes show.
    ADOTable_Receipt_head->select();
    reloadHead();
}

void TForm_Receipt::reloadLines() { ADOTable_Receipt_Detail->select(); }

void TForm_Receipt::postAll()
{
    // Open cell editors are committed first, so a value still being typed is part of what gets
    // written; receipts are written before lines.
    cxGrid_Receipt->commitEditor();
    cxGrid_Detail->commitEditor();
    postRows(ADOTable_Receipt_head);
    postRows(ADOTable_Receipt_Detail);
}

bool TForm_Receipt::FormCloseQuery()
{
    // Before the data source is opened there is nothing to write, so closing is allowed.
    if (!m_opened)
        return true;
    // Closing is refused when writing throws; the result of Guard::run decides.
    return Guard::run([this] { postAll(); });
}

bool TForm_Receipt::eventFilter(QObject* watched, QEvent* event)
{
    // Only Escape pressed on one of the two grid views is handled here; every other event goes to
    // the base class.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        for (DataGrid* g : {cxGrid_Receipt, cxGrid_Detail}) {
            if (watched != g->view())
                continue;
            auto* m = static_cast<BatchTableModel*>(g->sourceModel());
            const int row = g->currentSourceRow();
            // keys reach the view only while no cell editor is open
            if (row >= 0 && m->rowState(row) != BatchTableModel::RowState::Unchanged) {
                // Escape on a row with pending edits reverts that row and is consumed. On an
                // unchanged row it passes on to the base class.
                m->revertRow(row);
                return true;
            }
        }
    }
    return TCloseQueryDialog::eventFilter(watched, event);
}

void TForm_Receipt::onLineChanged(int row, int column)
{
    // Setting Total_Price below emits a single-cell change of its own that comes back here; the
    // flag stops that round.
    if (m_recomputing)
        return;
    const QString f = ADOTable_Receipt_Detail->fieldName(column).toLower();
    // Only a change to QTY or Price recomputes the amount.
    if (f != QLatin1String("qty") && f != QLatin1String("price"))
        return;
    // For example, QTY 3 and Price 12.5 give a Total_Price of 37.5.
    const Money qty = Money::fromVariant(ADOTable_Receipt_Detail->value(row, QStringLiteral("QTY")));
    const Money price = Money::fromVariant(ADOTable_Receipt_Detail->value(row, QStringLiteral("Price")));
    m_recomputing = true;
    try {
        ADOTable_Receipt_Detail->setValue(row, QStringLiteral("Total_Price"), (qty * price).toDb(0));
    } catch (...) {
        m_recomputing = false;
        throw;
    }
    m_recomputing = false;
}

void TForm_Receipt::Action_PrintExecute()
{
    // Only the first selected receipt is printed.
    const QVariantList numbers = cxGrid_Receipt->selectedValues(QStringLiteral("BillNo"));
    if (numbers.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择一条收据"));
        return;
    }
    // Rows are written first so that the report reads what the grids show.
    postAll();
    ScreenOpener::instance().open(QStringLiteral("TReport_Corvendal_ShouJu"),
                                  {{QStringLiteral("PrintBillNo"), numbers.first().toString()}});
}

void TForm_Receipt::Action_AddReceiptExecute()
{
    postAll();
    // ReceiptRecords writes the new receipt with the current user's name, or with an empty name
    // when no user is set.
    ReceiptRecords::addHandReceipt(TDataModule1::ADOConnection_Main(), QuotationBillNo,
                                   CurrUser ? CurrUser->user_name : QString());
    reloadReceipts();
    // With receipts sorted by id, the last row is taken to be the new receipt and made current.
    cxGrid_Receipt->setCurrentSourceRow(ADOTable_Receipt_head->rowCount() - 1);
}

void TForm_Receipt::Action_DeleteReceiptExecute()
{
    const QList<int> rows = cxGrid_Receipt->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择要删除的收据"));
        return;
    }
    // The selected receipts are deleted at once, without asking.
    ADOTable_Receipt_head->deleteRowsNow(rows);
}

void TForm_Receipt::Action_DepositExecute()
{
    postAll();
    // Pending rows are written before the deposit receipt is refreshed; afterwards the receipts
    // and the quotation's sums are read again.
    ReceiptRecords::refreshDepositReceipt(TDataModule1::ADOConnection_Main(), QuotationBillNo,
                                          CurrUser ? CurrUser->user_name : QString());
    reloadReceipts();
}

void TForm_Receipt::Action_AddGoodsExecute()
{
    cxGrid_Detail->commitEditor();
    // Pending lines are written before the append, so the new line is the only unposted one.
    postRows(ADOTable_Receipt_Detail);
    const int row = ADOTable_Receipt_Detail->appendRow();
    // The new line starts with a goods name already set and then becomes current for editing.
    ADOTable_Receipt_Detail->setValue(row, QStringLiteral("GoodsClassName"), QStringLiteral("aa"));
    cxGrid_Detail->setCurrentSourceRow(row);
}

void TForm_Receipt::Action_DeleteGoodsExecute()
{
    const QList<int> rows = cxGrid_Detail->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择要删除的货品"));
        return;
    }
    ADOTable_Receipt_Detail->deleteRowsNow(rows);
}

void TForm_Receipt::Action_ResetExecute()
{
    if (!MasterdataUi::confirm(QStringLiteral("重置明细将会把现有的收据明细删除掉，然后根据报价单重新生成，确定要重置吗？")))
        return;
    // The lines are reloaded whether or not the generation succeeded; BuildReceiptDetail has
    // already shown any failure.
    BuildReceiptDetail(QuotationBillNo);
    reloadLines();
}

void TForm_Receipt::Action_GoodsEditExecute()
{
    if (cxGrid_Detail->selectedSourceRows().isEmpty())
        MasterdataUi::info(QStringLiteral("请选择货品"));
}
