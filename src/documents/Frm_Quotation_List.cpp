/*
 * Lists the quotation heads in a filterable grid and runs the commands on them. Each command opens
 * the edit, receipt or report screen by name, or deletes a quotation or sets its state, then
 * rereads the list and places the current row. A set of Query* fields can narrow the first read:
 * each text becomes an SQL LIKE condition that finds at least the rows the grid's own filter
 * matches, so the grid still decides. The read stays narrow only while the grid filter keeps those
 * same conditions; once it drops one, every row is read again. The constructor sets the source
 * query, and the first show calls InitForm, which applies the query fields before the first
 * select.
 */
#include "Frm_Quotation_List.h"

#include "ActionList.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "DateRange.h"
#include "Guard.h"
#include "MasterdataUi.h"
#include "OptionalDateEdit.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "QuotationRecords.h"
#include "ScreenOpener.h"
#include "SqlDialect.h"
#include "zqDialog_RunTimeInfo.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSqlQuery>

#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor, and cleared by the destructor only while it still points to that
// instance.
TForm_Quotation_List* Form_Quotation_List = nullptr;

namespace {

// Lets ScreenOpener build this screen from the class name, as the commands below open other
// screens.
const ScreenOpener::Registration registration(QStringLiteral("TForm_Quotation_List"),
                                              [] { return new TForm_Quotation_List(); });
const ActionCatalog::Entry catalog({QStringLiteral("Form_Quotation_List"), &TForm_Quotation_List::actionInfos,
                                    QStringLiteral("main_frm"), QStringLiteral("Action21")});

// Display format of the two date columns.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Characters that the grid's case-insensitive match finds only as
// themselves and their ASCII other case (its fold class holds no other
// character): by fold target, how many characters of the BMP fold to it.
const QVector<quint8>& foldClassSizes()
{
    // Filled once, on the first call. For each BMP character, its fold target's count goes up by
    // one. For example, 'A' and 'a' both fold to 'a', so the entry for 'a' is 2. The Kelvin sign
    // also folds to 'k', so the entry for 'k' is 3.
    static const QVector<quint8> sizes = [] {
        QVector<quint8> n(0x10000, 0);
        for (char32_t c = 0; c < 0x10000; ++c) {
            // Lone surrogate code units are not characters and fold to nothing.
            if (QChar::isSurrogate(c))
                continue;
            const char32_t f = QChar::toCaseFolded(c);
            // The check keeps the index inside the table. The 255 cap keeps a count within quint8
            // instead of wrapping to 0.
            if (f < 0x10000 && n[int(f)] < 255)
                ++n[int(f)];
        }
        return n;
    }();
    return sizes;
}

// The LIKE pattern (escape '\\') that finds at least every row whose text
// contains `text` the way the grid's filter matches it: % and _ stay
// wildcards, a backslash is literal, and a character that the grid would
// match with other characters than its ASCII cases matches any one
// character. Run with ASCII-only case folding (see likeCondition).
QString containsPattern(const QString& text)
{
    const QVector<quint8>& sizes = foldClassSizes();
    // Leading and trailing % make it a contains match.
    QString p = QStringLiteral("%");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Left unescaped: the grid's Like value is built from the raw text, so these act as
        // wildcards there too.
        if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            p += c;
        } else if (c == QLatin1Char('\\')) {
            // Backslash is the ESCAPE character, so it is doubled to stand for itself.
            p += QLatin1String("\\\\");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // A surrogate pair is one character to SQL, so a single '_' stands for both code
            // units.
            p += QLatin1Char('_');
            ++i;
        } else {
            const int n = c.isSurrogate() ? 0 : sizes[int(QChar::toCaseFolded(c.unicode()))];
            // Kept only when ASCII-only folding reproduces the grid's match exactly. That means
            // the character has no other case (n == 1), or it is ASCII with just its other case (n
            // == 2). Trace "5k": '5' has n == 1 and stays; 'k' has n == 3 and becomes '_', giving
            // "%5_%". 'é' has n == 2 but is not ASCII, so it also becomes '_'.
            const bool exact = n == 1 || (n == 2 && c.unicode() < 0x80);
            p += exact ? c : QLatin1Char('_');
        }
    }
    return p + QLatin1Char('%');
}

// `column` LIKE `pattern` (bound), letter case folded for ASCII only on both
// engines (SQLite's LIKE; ILIKE under the C collation on the server, plain
// LIKE there when the pattern holds no ASCII letter).
QString likeCondition(const QString& column, const QString& pattern)
{
    // Only ASCII letters need case folding on the server. A pattern without them keeps plain LIKE.
    const bool letters = std::any_of(pattern.begin(), pattern.end(), [](QChar c) {
        return c.unicode() < 0x80 && c.isLetter();
    });
    // pick takes the SQLite text first and the server text second. Either way the result holds one
    // placeholder, bound to the pattern.
    return column + SqlDialect::pick(QStringLiteral(" LIKE ? ESCAPE '\\'"),
                                     letters ? QStringLiteral(" COLLATE \"C\" ILIKE ? ESCAPE '\\'")
                                             : QStringLiteral(" LIKE ? ESCAPE '\\'"));
}

// `condition` on the customer names of the heads: it is matched against
// each distinct name once (Quotation_Head_ClientName, a superset of the names
// in use), and the heads are found by the whole name through their name index.
// SQLite then reads them by id, in id order (no sort of wide rows when many
// match); on the server the names are an array computed once, so the planner
// probes the index for each instead of joining.
QString byClientName(const QString& condition)
{
    // Only one of the two texts is used, so the condition's single placeholder appears once and
    // one bound value still serves it.
    return SqlDialect::pick(
        QStringLiteral("id IN (SELECT id FROM Quotation_Head WHERE Add_ClientName IN "
                       "(SELECT Add_ClientName FROM Quotation_Head_ClientName WHERE ")
            + condition + QStringLiteral("))"),
        QStringLiteral("Add_ClientName = ANY(ARRAY(SELECT Add_ClientName FROM Quotation_Head_ClientName WHERE ")
            + condition + QStringLiteral("))"));
}

// displayText is not compared, so the same condition shown with another label still counts as
// unchanged.
bool sameCondition(const GridCondition& a, const GridCondition& b)
{
    return a.column == b.column && a.op == b.op && a.value == b.value && a.value2 == b.value2;
}

} // namespace

// The names here are the keys the constructor's setHandler calls and the buttons' trigger calls
// use.
QList<ActionInfo> TForm_Quotation_List::actionInfos()
{
    return {{QStringLiteral("Action_Add"), QStringLiteral("添加")},
            {QStringLiteral("Action3"), QStringLiteral("复制添加")},
            {QStringLiteral("Action_Edit"), QStringLiteral("编辑")},
            {QStringLiteral("Action1"), QStringLiteral("收据")},
            {QStringLiteral("Action_print"), QStringLiteral("打印报价单1")},
            {QStringLiteral("Action4"), QStringLiteral("打印报价单2")},
            {QStringLiteral("Action2"), QStringLiteral("打印采购单")},
            {QStringLiteral("Action1_delete"), QStringLiteral("删除")},
            {QStringLiteral("Action5"), QStringLiteral("单据生效")},
            {QStringLiteral("Action6"), QStringLiteral("单据失效")}};
}

// Builds actions, model, title bar, date bar, print menu and grid, then wires them. Nothing is
// read here: the first select happens in InitForm.
TForm_Quotation_List::TForm_Quotation_List(QWidget* parent) : QDialog(parent)
{
    Form_Quotation_List = this;
    setObjectName(QStringLiteral("Form_Quotation_List"));
    setWindowTitle(QStringLiteral("订货单列表"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumWidth(877);

    ActionManager1 = new ActionList(this);
    ActionManager1->add(actionInfos());
    const struct {
        const char* name;
        void (TForm_Quotation_List::*fn)();
    } handlers[] = {{"Action_Add", &TForm_Quotation_List::Action_AddExecute},
                    {"Action3", &TForm_Quotation_List::Action3Execute},
                    {"Action_Edit", &TForm_Quotation_List::Action_EditExecute},
                    {"Action1", &TForm_Quotation_List::Action1Execute},
                    {"Action2", &TForm_Quotation_List::Action2Execute},
                    {"Action1_delete", &TForm_Quotation_List::Action1_deleteExecute}};
    // fn is copied into the lambda, because the handlers array is local and is gone once the
    // constructor returns.
    for (const auto& h : handlers) {
        auto fn = h.fn;
        ActionManager1->setHandler(QLatin1String(h.name), [this, fn] { (this->*fn)(); });
    }
    // The two print styles and the two state commands each share one method and differ only in its
    // flag.
    ActionManager1->setHandler(QStringLiteral("Action_print"), [this] { printQuotation(false); });
    ActionManager1->setHandler(QStringLiteral("Action4"), [this] { printQuotation(true); });
    ActionManager1->setHandler(QStringLiteral("Action5"), [this] { setState(true); });
    ActionManager1->setHandler(QStringLiteral("Action6"), [this] { setState(false); });

    ADOQuery_Head = new BatchTableModel(this);
    ADOQuery_Head->setObjectName(QStringLiteral("ADOQuery_Head"));
    ADOQuery_Head->setProgressive(true);
    // Sets the unrestricted query before anything can select.
    readSource();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title and commands.
    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("订货单"));
    Label_Title = tp.title;
    // Tool buttons are 28 high and 56 wide unless a wider caption needs more.
    auto tool = [&](QWidget* parent, const char* name, const QString& caption, int width = 56) {
        return MasterdataUi::toolButton(parent, QLatin1String(name), caption, QSize(width, 28));
    };
    SpeedButton1 = tool(tp.panel, "SpeedButton1", QStringLiteral("添加"));
    SpeedButton2 = tool(tp.panel, "SpeedButton2", QStringLiteral("复制添加"), 70);
    SpeedButton6 = tool(tp.panel, "SpeedButton6", QStringLiteral("编辑"));
    SpeedButton8 = tool(tp.panel, "SpeedButton8", QStringLiteral("收据"));
    SpeedButton5 = tool(tp.panel, "SpeedButton5", QStringLiteral("打印订货单"), 84);
    SpeedButton9 = tool(tp.panel, "SpeedButton9", QStringLiteral("打印采购单"), 84);
    SpeedButton10 = tool(tp.panel, "SpeedButton10", QStringLiteral("删除"));
    SpeedButton7 = tool(tp.panel, "SpeedButton7", QStringLiteral("关闭窗口"), 70);
    tp.addRight({SpeedButton1, SpeedButton2, SpeedButton6, SpeedButton8, SpeedButton5, SpeedButton9, SpeedButton10,
                 SpeedButton7});
    root->addWidget(tp.panel);

    // Date filter, extra columns, state.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel_Filter"));
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(10, 4, 6, 4);
    bl->setSpacing(6);
    const auto buttons = OptionalDateEdit::ClearButton | OptionalDateEdit::NowButton | OptionalDateEdit::TodayButton;
    auto dateEdit = [&](const char* name) {
        auto* e = new OptionalDateEdit(bar);
        e->setObjectName(QLatin1String(name));
        e->setButtons(buttons);
        return e;
    };
    cxDateEdit1 = dateEdit("cxDateEdit1");
    cxDateEdit2 = dateEdit("cxDateEdit2");
    SpeedButton4 = tool(bar, "SpeedButton4", QStringLiteral("查询"));
    SpeedButton3 = tool(bar, "SpeedButton3", QStringLiteral("显示附加信息"), 96);
    cxButton1 = tool(bar, "cxButton1", QStringLiteral("单据生效"), 70);
    cxButton2 = tool(bar, "cxButton2", QStringLiteral("单据失效"), 70);
    bl->addWidget(new QLabel(QStringLiteral("订货日期:"), bar));
    bl->addWidget(new QLabel(QStringLiteral("从"), bar));
    bl->addWidget(cxDateEdit1);
    bl->addWidget(new QLabel(QStringLiteral("到"), bar));
    bl->addWidget(cxDateEdit2);
    bl->addWidget(SpeedButton4);
    bl->addSpacing(12);
    bl->addWidget(SpeedButton3);
    bl->addStretch(1);
    bl->addWidget(cxButton1);
    bl->addWidget(cxButton2);
    root->addWidget(bar);

    // The print button opens this menu instead of printing: style 1 prints without the warning
    // style, style 2 with it.
    PopupMenu_Operate = new QMenu(this);
    PopupMenu_Operate->setObjectName(QStringLiteral("PopupMenu_Operate"));
    QAction* style1 = PopupMenu_Operate->addAction(QStringLiteral("订货单样式1"));
    style1->setObjectName(QStringLiteral("N1"));
    QAction* style2 = PopupMenu_Operate->addAction(QStringLiteral("订货单样式2"));
    style2->setObjectName(QStringLiteral("N2"));
    Guard::connect(style1, &QAction::triggered, this, [this] { ActionManager1->trigger(QStringLiteral("Action_print")); });
    Guard::connect(style2, &QAction::triggered, this, [this] { ActionManager1->trigger(QStringLiteral("Action4")); });

    // Grid.
    cxGrid1DBTableView1 = new DataGrid(this, QStringLiteral("GridTableViewStyleSheetDevExpress"));
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    DataGrid* g = cxGrid1DBTableView1;
    const QString p = QStringLiteral("cxGrid1DBTableView1");
    // Column object names get the grid's name as prefix. The returned column index is what the
    // format, width and summary calls below take.
    auto col = [&](const char* name, const char* field, const QString& caption, bool visible = true) {
        return g->addColumn(p + QLatin1String(name), QLatin1String(field), caption, visible);
    };
    const QString money = QStringLiteral("0.00");
    // Hidden ID column.
    col("ID", "ID", QString(), false);
    m_colBillNo = col("Order_Form_Code", "BillNo", QStringLiteral("贵宾号"));
    col("DBColumn10", "state_desc", QStringLiteral("单据状态"));
    col("Contract_No", "Contract_No", QStringLiteral("合同号"), false);
    const int cClient = col("Link_man", "Add_ClientName", QStringLiteral("客户"));
    const int cRummery = col("Customer_id", "Rummery", QStringLiteral("酒店名称"));
    col("DBColumn4", "Country", QStringLiteral("国家"));
    col("DBColumn6", "Link_man", QStringLiteral("联系人"));
    const int cPhone = col("DBColumn5", "telephon", QStringLiteral("电话"));
    const int cSend = col("Send_Date", "Send_Date", QStringLiteral("交货日期"));
    col("User_id", "User_name", QStringLiteral("制单人"), false);
    m_colKeyinDate = col("Keyin_Date", "Keyin_Date", QStringLiteral("订货日期"));
    const int cGoods = col("DBColumn3", "sum_Goods_Price", QStringLiteral("商品总值"));
    const int cFreight = col("DBColumn1", "Freight", QStringLiteral("运费"));
    m_colPreferential = col("_youhui", "preferential", QStringLiteral("优惠金额"), false);
    const int cTotal = col("DBColumn7", "Total_Price", QStringLiteral("总金额"));
    m_colGain = col("sum_Gain_Money", "total_Gain_Money", QStringLiteral("发发"), false);
    const int cEarnest = col("DBColumn2", "earnest", QStringLiteral("订金"));
    const int cPayed = col("DBColumn9", "sum_payed_money", QStringLiteral("已收款"));
    const int cLeave = col("DBColumn8", "Leave_money", QStringLiteral("未收款"));
    col("DBColumn_ispay", "isPayAll", QStringLiteral("收款情况"));
    col("isPigeonhole", "isPigeonhole", QStringLiteral("归档情况"), false);
    const int cRemark = col("Remark_ShipmentForm", "Remark", QStringLiteral("备注"));
    col("IsDelete", "IsDelete", QStringLiteral("状态"), false);
    // Date format for the delivery and order date columns.
    for (int c : {cSend, m_colKeyinDate})
        g->setColumnFormat(c, kDateFormat);
    // Two-decimal format for every money column.
    for (int c : {cGoods, cFreight, m_colPreferential, cTotal, m_colGain, cEarnest, cPayed, cLeave})
        g->setColumnFormat(c, money);
    for (int c : {m_colPreferential, cTotal, m_colGain})
        g->setColumnContentStyle(c, QStringLiteral("cxStyle11"));
    // Widths are counted in characters. Columns whose index was not kept are looked up by their
    // prefixed object name.
    const QList<QPair<int, int>> widths{{m_colBillNo, 12}, {g->columnIndex(p + "DBColumn10"), 7}, {cClient, 7},
                                        {cRummery, 10}, {g->columnIndex(p + "DBColumn4"), 5},
                                        {g->columnIndex(p + "DBColumn6"), 6}, {cPhone, 10}, {cSend, 9},
                                        {m_colKeyinDate, 9}, {cGoods, 8}, {cFreight, 6}, {m_colPreferential, 7},
                                        {cTotal, 8}, {m_colGain, 7}, {cEarnest, 7}, {cPayed, 8}, {cLeave, 8},
                                        {g->columnIndex(p + "DBColumn_ispay"), 7}, {cRemark, 14}};
    for (const auto& w : widths)
        g->setColumnWidthChars(w.first, w.second);
    // Counts the shown bills under the bill number column. The text is what shows before any row
    // is counted.
    g->setFooterSummary(m_colBillNo, GridSummary::Count, QStringLiteral("共 0 份单据"));
    g->setFooterSummary(m_colGain, GridSummary::Sum, money);
    g->setFooterVisible(true);
    // Newest bill numbers first by default.
    g->setSortColumn(m_colBillNo, Qt::DescendingOrder);
    g->setRowIndicatorVisible(true);
    g->setMultiSelect(false);
    g->setEditable(false);
    // Set after the columns, which already name the model's fields.
    g->setSourceModel(ADOQuery_Head);
    root->addWidget(g, 1);

    // Wiring.
    auto runs = [this](QToolButton* b, const char* action) {
        const QString name = QLatin1String(action);
        Guard::connect(b, &QToolButton::clicked, this, [this, name] { ActionManager1->trigger(name); });
    };
    runs(SpeedButton1, "Action_Add");
    runs(SpeedButton2, "Action3");
    runs(SpeedButton6, "Action_Edit");
    runs(SpeedButton8, "Action1");
    runs(SpeedButton9, "Action2");
    runs(SpeedButton10, "Action1_delete");
    runs(cxButton1, "Action5");
    runs(cxButton2, "Action6");
    Guard::connect(SpeedButton5, &QToolButton::clicked, this, [this] { PopupMenu_Operate->popup(QCursor::pos()); });
    Guard::connect(SpeedButton4, &QToolButton::clicked, this, &TForm_Quotation_List::SpeedButton4Click);
    Guard::connect(SpeedButton3, &QToolButton::clicked, this, &TForm_Quotation_List::SpeedButton3Click);
    Guard::connect(SpeedButton7, &QToolButton::clicked, this, [this] { close(); });
    // A double-click edits, with the same one-row checks as the button.
    Guard::connect(g, &DataGrid::cellDoubleClicked, this,
                   [this] { ActionManager1->trigger(QStringLiteral("Action_Edit")); });
    // A filter change can reach rows that a restricted read left out; onFilterChanged handles
    // that.
    Guard::connect(g, &DataGrid::filterChanged, this, &TForm_Quotation_List::onFilterChanged);

    // Default size, reduced in the first show to fit the screen.
    resize(1100, 620);
}

TForm_Quotation_List::~TForm_Quotation_List()
{
    if (Form_Quotation_List == this)
        Form_Quotation_List = nullptr;
}

// Runs only on the first show. It shrinks the window to the screen's free area, centres it, and
// then loads the data.
void TForm_Quotation_List::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_initialised)
        return;
    m_initialised = true;
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        resize(std::min(width(), avail.width()), std::min(height(), avail.height()));
        move(avail.center() - rect().center());
    }
    Guard::run([this] { InitForm(); });
}

// Also sets the flag, so a direct call counts as the first show. The query fields are applied
// before select, so that a restricted first read already uses them.
void TForm_Quotation_List::InitForm()
{
    m_initialised = true;
    applyQueryFields();
    {
        RunInfoScope wait(QStringLiteral("正在读取订货单"));
        ADOQuery_Head->select();
    }
    // Deferred until the grid has loaded. With a restricted read it only takes effect when the
    // last row is also the newest quotation.
    makeLastCurrent();
    // The date editors start at today. They feed only the 查询 button, not the first read.
    cxDateEdit1->setDate(QDate::currentDate());
    cxDateEdit2->setDate(QDate::currentDate());
    cxGrid1DBTableView1->setCustomFilterEnabled(IsShowCustomFilter());
}

// With no query field set, this returns at once and the unrestricted setup stays. A text of spaces
// passes this check but adds no condition, leaving the read unrestricted and the grid filter
// empty.
void TForm_Quotation_List::applyQueryFields()
{
    const bool any = !QueryTelephone.isEmpty() || !QueryRummery.isEmpty() || !QueryClientName.isEmpty()
                     || QueryKeyInFrom.isValid() || QueryKeyInTo.isValid();
    if (!any)
        return;
    GridFilter f;
    QStringList where;
    QVariantList values;
    const struct {
        const QString& text;
        const char* field;
    } texts[] = {{QueryTelephone, "telephon"}, {QueryRummery, "Rummery"}, {QueryClientName, "Add_ClientName"}};
    for (const auto& t : texts) {
        if (t.text.trimmed().isEmpty())
            continue;
        GridCondition c;
        c.column = cxGrid1DBTableView1->columnIndex(QLatin1String(t.field));
        c.op = GridOp::Like;
        // The grid gets the raw text wrapped in %, while the SQL side gets the pattern from
        // containsPattern. The SQL pattern finds every row the grid keeps, and possibly more.
        c.value = QLatin1Char('%') + t.text + QLatin1Char('%');
        c.displayText = t.text;
        f.conditions << c;
        const QString pattern = containsPattern(t.text);
        const QString like = likeCondition(QLatin1String(t.field), pattern);
        where << (&t.text == &QueryClientName ? byClientName(like) : like);
        values << pattern;
    }
    // When the day range is added to the grid filter, the same range is read in SQL through
    // DateRange with its own bound values.
    if (f.addDayRange(m_colKeyinDate, QueryKeyInFrom, QueryKeyInTo)) {
        const DateRange days(QueryKeyInFrom, QueryKeyInTo);
        where << days.condition(QStringLiteral("Keyin_Date"));
        values += days.values();
    }
    m_restricted = false;
    cxGrid1DBTableView1->setFilter(f);
    // Only the rows that can match are read; the grid's filter decides.
    if (!where.isEmpty()) {
        ADOQuery_Head->setFilter(where.join(QStringLiteral(" AND ")), values);
        m_queryConditions = f.conditions;
        m_restricted = true;
    }
    readSource();
}

// The restricted read still holds all the grid can show only when the filter is active, is not an
// OR group, and still has each remembered condition unchanged. Extra AND conditions only narrow
// it. For example, adding a 国家 condition keeps the restriction, while removing the telephone
// condition ends it.
bool TForm_Quotation_List::filterKeepsQuery() const
{
    const DataGrid* g = cxGrid1DBTableView1;
    if (!g->isFilterActive() || g->filter().orGroup)
        return false;
    for (const GridCondition& q : m_queryConditions) {
        const auto& now = g->filter().conditions;
        if (std::none_of(now.begin(), now.end(), [&](const GridCondition& c) { return sameCondition(c, q); }))
            return false;
    }
    return true;
}

// With the restriction already gone, or still covering the filter, there is nothing to reread.
void TForm_Quotation_List::onFilterChanged()
{
    if (!m_restricted || filterKeepsQuery())
        return;
    // The filter now reaches rows that were not read: read them all.
    m_restricted = false;
    m_queryConditions.clear();
    ADOQuery_Head->setFilter(QString());
    readSource();
    // Taken before the reread, so that the same quotation can be placed once the new rows load.
    const QString current = currentBillNo();
    requery();
    if (!current.isEmpty())
        placeBillNo(current);
}

// setQuery and setSort only prepare the model; select in requery or InitForm does the read.
void TForm_Quotation_List::readSource()
{
    // Every quotation through the view shaped for reading them all (SQLite
    // gives its rows in id order); a restricted read through the view that
    // the restriction reaches.
    ADOQuery_Head->setQuery(m_restricted ? QStringLiteral("SELECT * FROM Query_Quotation_Head_list")
                                         : QStringLiteral("SELECT * FROM Query_Quotation_Head_all"));
    ADOQuery_Head->setSort(m_restricted ? QStringLiteral("id") : SqlDialect::pick(QString(), QStringLiteral("id")));
}

void TForm_Quotation_List::requery()
{
    RunInfoScope wait(QStringLiteral("正在读取订货单"));
    ADOQuery_Head->select();
}

// Replaces the whole grid filter with just the order date range. The query conditions are no
// longer part of it, so filterKeepsQuery is false for it.
void TForm_Quotation_List::SpeedButton4Click()
{
    GridFilter f;
    f.addDayRange(m_colKeyinDate, cxDateEdit1->date(), cxDateEdit2->date());
    RunInfoScope wait(QStringLiteral("正在查询订货单"));
    cxGrid1DBTableView1->setFilter(f);
}

// The discount and gain columns are shown and hidden together. The caption follows the discount
// column.
void TForm_Quotation_List::SpeedButton3Click()
{
    DataGrid* g = cxGrid1DBTableView1;
    g->setColumnVisible(m_colPreferential, !g->isColumnVisible(m_colPreferential));
    g->setColumnVisible(m_colGain, !g->isColumnVisible(m_colGain));
    SpeedButton3->setText(g->isColumnVisible(m_colPreferential) ? QStringLiteral("隐藏附加信息")
                                                               : QStringLiteral("显示附加信息"));
}

// Gives -1 for no selection and for several selected rows. The single-row commands depend on that.
int TForm_Quotation_List::selectedRow() const
{
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    return rows.size() == 1 ? rows.first() : -1;
}

QString TForm_Quotation_List::selectedBillNo() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : ADOQuery_Head->value(row, QStringLiteral("BillNo")).toString();
}

// Uses the current row, not the selection. This is what the receipt command and onFilterChanged
// use.
QString TForm_Quotation_List::currentBillNo() const
{
    const int row = cxGrid1DBTableView1->currentSourceRow();
    return row < 0 ? QString() : ADOQuery_Head->value(row, QStringLiteral("BillNo")).toString();
}

// Scans the loaded rows and stops at the first equal bill number. It gives false when the bill is
// not among them.
bool TForm_Quotation_List::setCurrentBillNo(const QString& billNo)
{
    const int billCol = ADOQuery_Head->fieldIndex(QStringLiteral("BillNo"));
    for (int r = 0; r < ADOQuery_Head->rowCount(); ++r) {
        if (ADOQuery_Head->value(r, billCol).toString() == billNo) {
            cxGrid1DBTableView1->setCurrentSourceRow(r);
            return true;
        }
    }
    return false;
}

void TForm_Quotation_List::makeFirstCurrent()
{
    makeEndCurrent(false);
}

void TForm_Quotation_List::makeLastCurrent()
{
    makeEndCurrent(true);
}

// The bill is placed once the grid reports its rows loaded, since the model reads them
// progressively.
void TForm_Quotation_List::placeBillNo(const QString& billNo)
{
    cxGrid1DBTableView1->placeCurrentWhenLoaded([this, billNo] { setCurrentBillNo(billNo); });
}

void TForm_Quotation_List::makeEndCurrent(bool last)
{
    cxGrid1DBTableView1->placeCurrentWhenLoaded([this, last] { makeEndCurrentNow(last); });
}

// Does nothing on an empty list. The rows come in id order, so the end rows hold the lowest and
// highest id read.
void TForm_Quotation_List::makeEndCurrentNow(bool last)
{
    const int n = ADOQuery_Head->rowCount();
    if (n == 0)
        return;
    const int row = last ? n - 1 : 0;
    // The row becomes current only if its id is also the first or last undeleted id of the whole
    // table. For example, a restricted read of ids 4, 9 and 12, with 15 the newest quotation,
    // leaves the current row unchanged.
    if (m_restricted) {
        // The first or last quotation of the whole list, as when every row is read.
        const QString sql = QStringLiteral("SELECT id FROM Quotation_Head WHERE COALESCE(IsDelete, 0) = 0 ORDER BY id")
                            + (last ? QStringLiteral(" DESC") : QString()) + QStringLiteral(" LIMIT 1");
        QSqlQuery q = Database::exec(TDataModule1::ADOConnection_Main(), sql);
        if (!q.next() || q.value(0).toLongLong() != ADOQuery_Head->value(row, QStringLiteral("id")).toLongLong())
            return;
    }
    cxGrid1DBTableView1->setCurrentSourceRow(row);
}

// ---------------------------------------------------------------------------
// Commands

void TForm_Quotation_List::Action_AddExecute()
{
    // EditMode 2 writes a new quotation. After the open call returns, the list is reread and the
    // last row, the newest, is made current.
    ScreenOpener::instance().open(QStringLiteral("TForm_Quotation_Edit"), {{QStringLiteral("EditMode"), 2}});
    requery();
    makeLastCurrent();
}

// Needs exactly one selected row. Mode 5 copies that quotation's customer data into a new one.
void TForm_Quotation_List::Action3Execute()
{
    const QString billNo = selectedBillNo();
    if (billNo.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择订货单"));
        return;
    }
    ScreenOpener::instance().open(QStringLiteral("TForm_Quotation_Edit"),
                                  {{QStringLiteral("EditMode"), 5}, {QStringLiteral("CopySourceBillNo"), billNo}});
    requery();
    makeFirstCurrent();
}

void TForm_Quotation_List::Action_EditExecute()
{
    // The count is checked first, so that none and several get separate messages before the bill
    // number is read.
    const int selected = cxGrid1DBTableView1->selectedCount();
    if (selected == 0) {
        MasterdataUi::info(QStringLiteral("请选择一条记录"));
        return;
    }
    if (selected > 1) {
        MasterdataUi::info(QStringLiteral("一次只能编辑一条记录"));
        return;
    }
    // The same bill is placed again after the reread.
    const QString billNo = selectedBillNo();
    ScreenOpener::instance().open(QStringLiteral("TForm_Quotation_Edit"),
                                  {{QStringLiteral("EditMode"), 3}, {QStringLiteral("QuotationBillNo"), billNo}});
    requery();
    placeBillNo(billNo);
}

void TForm_Quotation_List::Action1Execute()
{
    // Without a quotation the receipts screen would file a receipt of none.
    const QString billNo = currentBillNo();
    if (billNo.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择订货单"));
        return;
    }
    // The receipt screen gets the current quotation's bill number.
    ScreenOpener::instance().open(QStringLiteral("TForm_Receipt"), {{QStringLiteral("QuotationBillNo"), billNo}});
    // Paid sums have changed.
    requery();
    placeBillNo(billNo);
}

// The flag becomes the report's WarningStyle field.
void TForm_Quotation_List::printQuotation(bool warningStyle)
{
    const QString billNo = selectedBillNo();
    if (billNo.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择订货单"));
        return;
    }
    ScreenOpener::instance().open(QStringLiteral("TReport_Corvendal_Quotation"),
                                  {{QStringLiteral("PrintBillNo"), billNo}, {QStringLiteral("WarningStyle"), warningStyle}});
}

// Prints the purchase form of the one selected quotation.
void TForm_Quotation_List::Action2Execute()
{
    const QString billNo = selectedBillNo();
    if (billNo.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择订货单"));
        return;
    }
    ScreenOpener::instance().open(QStringLiteral("TReport_CaiGou"), {{QStringLiteral("PrintBillNo"), billNo}});
}

// Asks before removing. QuotationRecords removes the quotation by bill number on the main
// connection.
void TForm_Quotation_List::Action1_deleteExecute()
{
    const QString billNo = selectedBillNo();
    if (billNo.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择记录"));
        return;
    }
    if (!MasterdataUi::confirm(QStringLiteral("确定要删除吗？")))
        return;
    QuotationRecords::remove(TDataModule1::ADOConnection_Main(), billNo);
    requery();
    makeFirstCurrent();
}

// true is 单据生效 and false is 单据失效. Either way the list is reread and its first row is made current.
void TForm_Quotation_List::setState(bool valid)
{
    const QString billNo = selectedBillNo();
    if (billNo.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择记录"));
        return;
    }
    QuotationRecords::setState(TDataModule1::ADOConnection_Main(), billNo, valid);
    requery();
    makeFirstCurrent();
}
