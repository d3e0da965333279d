/*
 * The goods screen keeps a category tree with a picture preview on the left, the goods grid in the
 * middle and, only when SelectMode is 1, a basket of chosen goods on the right. Focusing a
 * category sets or clears a master filter on the goods model and reads it again. A search can
 * first narrow that read by SQL and then filter the grid. Category and goods-row drags are handed
 * to a CategoryDrag built in buildUi. The goods commands append or use the current row, open the
 * goods editor screen and drop any change still pending afterwards. InitForm runs once on the
 * first show; m_narrowWhere/m_narrowValues live only for one search, and m_settingTotal stops the
 * total recomputation from feeding itself.
 */
#include "Base_Goods.h"
#include "Guard.h"

#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "CategoryTreeWidget.h"
#include "DataGrid.h"
#include "GoodsPicture.h"
#include "GridTextDelegate.h"
#include "GoodsRecords.h"
#include "MasterdataUi.h"
#include "Money.h"
#include "PictureStore.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "TextRules.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Set by the constructor. The destructor clears it only while it still points at that instance.
Tbase_goods_frm* base_goods_frm = nullptr;

namespace {

// Lets ScreenOpener create this screen by its class name.
const ScreenOpener::Registration registration(QStringLiteral("Tbase_goods_frm"), [] { return new Tbase_goods_frm(); });

// Names and captions of the screen's actions. The constructor pairs them with its handler table by
// index, so both lists must keep the same length and order.
QList<ActionInfo> goodsActions()
{
    return {{QStringLiteral("Action_AddGoods"), QStringLiteral("新建商品")},
            {QStringLiteral("Action_EditGoods"), QStringLiteral("修改商品")},
            {QStringLiteral("Action_DeleteGoods"), QStringLiteral("删除商品")},
            {QStringLiteral("Action_AddGroup"), QStringLiteral("增加分类")},
            {QStringLiteral("Action_EditGroup"), QStringLiteral("编辑分类")},
            {QStringLiteral("Action_DeleteGroup"), QStringLiteral("删除分类")},
            {QStringLiteral("Action_SelectGoodsInToList"), QStringLiteral("添加商品到选择列表")},
            {QStringLiteral("Action_SelectGoodsOutToList"), QStringLiteral("从选择列表中移除商品")},
            {QStringLiteral("Action_SelectGoodsFinish"), QStringLiteral("商品选择完毕")}};
}

// The goods screen is opened by the main window's goods launcher, which is
// no action: its commands stand on their own in the rights data.
const ActionCatalog::Entry catalogEntry({QStringLiteral("base_goods_frm"), &goodsActions, QString(), QString()});

// The status text the screen starts with.
const QString kStartStatus = QStringLiteral("基础资料 >>> 库存商品管理");
const QString kChooseCategory = QStringLiteral("请选择一个类别");

// Status and message texts that CategoryDrag shows while a category or goods rows are dragged over
// the tree.
CategoryDragTexts dragTexts()
{
    CategoryDragTexts t;
    t.normal = QStringLiteral("您的位置：基础资料 >>> 基础商品管理");
    t.canDrop = QStringLiteral("提示：可以拖放");
    t.notIntoItself = QStringLiteral("提示：不能把类别拖放到它自己或它的下级类别中！");
    t.onlyEmptyCategory = QStringLiteral("提示：只能把商品类别拖放到没有商品记录的类别中！");
    t.onlyLeaf = QStringLiteral("提示：只能把商品拖放到没有子类的商品类别中！");
    t.leafOnDrop = QStringLiteral("该商品类别下面还有分类，不能归类到该商品类别下");
    return t;
}

using MasterdataUi::guarded;

// Paints the goods rows and, while the remark preview is on, the goods'
// remark on a line of its own under each row, across all its columns.
class RemarkPreviewDelegate : public GridTextDelegate {
public:
    // Keeps the grid to map view rows to model rows and to find the row's left edge, and keeps the
    // model to read the remark.
    RemarkPreviewDelegate(DataGrid* grid, BatchTableModel* goods) : GridTextDelegate(grid), m_grid(grid), m_goods(goods) {}
    // Pixels kept at the bottom of every row for the remark line. cxCheckBox1PropertiesChange sets
    // it together with the row height.
    int previewHeight = 0;  // 0: no preview line

    // The one delegate serves every column. When the preview is on, each cell paints its text in
    // the upper part and its own slice of a row-wide remark line in the lower strip. For example,
    // a 46 px row with a 22 px preview gets the cell text in the top 24 px.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (previewHeight <= 0) {
            GridTextDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem top = option;
        top.rect.setHeight(option.rect.height() - previewHeight);
        GridTextDelegate::paint(p, top, index);
        QRect bottom = option.rect;
        // QRect::bottom() is inclusive, so the strip starts one pixel below the shortened rect.
        bottom.setTop(top.rect.bottom() + 1);
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(bottom, selected ? option.palette.highlight() : option.palette.base());
        // The remark text is laid out across the whole row, and the clip keeps each cell to the
        // piece under itself, so the pieces join into one line.
        p->setClipRect(bottom);
        QTableView* view = m_grid->view();
        // Skips hidden leading columns. The loop stops at the last column, so `first` stays a
        // valid column even when all are hidden.
        int first = 0;
        while (first < view->model()->columnCount() - 1 && view->isColumnHidden(first))
            ++first;
        // The text starts at the same viewport x in every cell, and it moves with horizontal
        // scrolling.
        const int rowLeft = view->columnViewportPosition(first);
        const int rowWidth = view->horizontalHeader()->length();
        // The view's row can differ from the model's row once the grid sorts or filters, so it is
        // mapped before the remark is read.
        const int srow = m_grid->sourceRow(index.row());
        const QString remark = m_goods->value(srow, QStringLiteral("remark")).toString();
        p->setPen(selected ? option.palette.highlightedText().color() : QColor(0x1F, 0x3A, 0x93));
        // Indents 24 px from the row start and leaves 4 px at the right (24 + 4 = 28).
        p->drawText(QRect(rowLeft + 24, bottom.top(), rowWidth - 28, bottom.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    remark);
        p->setPen(QColor(0xC0, 0xC0, 0xC0));
        // Grid lines are turned off while the preview is on, so each row draws its own separator.
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }

private:
    DataGrid* m_grid;
    BatchTableModel* m_goods;
};

// Finds the delegate by the object name given in buildUi. It returns null when no such child
// exists.
RemarkPreviewDelegate* previewDelegate(DataGrid* grid)
{
    return grid->findChild<RemarkPreviewDelegate*>(QStringLiteral("RemarkPreview"));
}

} // namespace

// The category table is built for the goods kind. The goods model reads progressively and writes
// row by row.
Tbase_goods_frm::Tbase_goods_frm(QWidget* parent) : QDialog(parent), ADOTable_Goods_Group(CategoryKind::goods())
{
    base_goods_frm = this;
    setObjectName(QStringLiteral("base_goods_frm"));
    setWindowTitle(QStringLiteral("基础商品管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));

    ADOTable_Goods = new BatchTableModel(this);
    ADOTable_Goods->setTable(QStringLiteral("goods"));
    ADOTable_Goods->setKeyColumn(QStringLiteral("id"));
    ADOTable_Goods->setWriteMode(BatchTableModel::WriteMode::RowByRow);
    ADOTable_Goods->setProgressive(true);

    ADOQuery_LK_Provider = new GridLookup(this);
    // COALESCE turns a null part into '' so the "name(contact)" caption is not null as a whole
    // when one part is missing.
    ADOQuery_LK_Provider->setQuery(TDataModule1::ADOConnection_Main(),
                                   QStringLiteral("select Corp_code, COALESCE(provider_Corp_Name, '') || '(' || "
                                                  "COALESCE(provider_name, '') || ')' as ProviderName from Provider"));

    // Must come before the wiring below, which reads the buttons it creates.
    buildUi();

    // Handler per action name, in the same order as goodsActions().
    const struct {
        const char* name;
        void (Tbase_goods_frm::*fn)();
    } handlers[] = {{"Action_AddGoods", &Tbase_goods_frm::Action_AddGoodsExecute},
                    {"Action_EditGoods", &Tbase_goods_frm::Action_EditGoodsExecute},
                    {"Action_DeleteGoods", &Tbase_goods_frm::Action_DeleteGoodsExecute},
                    {"Action_AddGroup", &Tbase_goods_frm::Action_AddGroupExecute},
                    {"Action_EditGroup", &Tbase_goods_frm::Action_EditGroupExecute},
                    {"Action_DeleteGroup", &Tbase_goods_frm::Action_DeleteGroupExecute},
                    {"Action_SelectGoodsInToList", &Tbase_goods_frm::Action_SelectGoodsInToListExecute},
                    {"Action_SelectGoodsOutToList", &Tbase_goods_frm::Action_SelectGoodsOutToListExecute},
                    {"Action_SelectGoodsFinish", &Tbase_goods_frm::Action_SelectGoodsFinishExecute}};
    const QList<ActionInfo> infos = goodsActions();
    for (int i = 0; i < infos.size(); ++i) {
        auto fn = handlers[i].fn;
        // The member pointer is captured by value, so each action calls its own handler.
        ActionManager1->add(infos[i].name, infos[i].caption, [this, fn] { (this->*fn)(); });
    }
    const struct {
        QAbstractButton* button;
        const char* action;
    } wiring[] = {{SpeedButton_AddGoods, "Action_AddGoods"},
                  {SpeedButton_EditGoods, "Action_EditGoods"},
                  {SpeedButton_DeleteGoods, "Action_DeleteGoods"},
                  {SpeedButton_AddGroup, "Action_AddGroup"},
                  {SpeedButton_EditGroup, "Action_EditGroup"},
                  {SpeedButton_DeleteGroup, "Action_DeleteGroup"},
                  {cxButton_Select_in, "Action_SelectGoodsInToList"},
                  {cxButton_Select_out, "Action_SelectGoodsOutToList"},
                  {cxButton_SelectGoodsFinish, "Action_SelectGoodsFinish"}};
    // Each button fires its action by name. The enabledChanged link makes the button follow the
    // action, so disabling the basket actions in InitForm also disables their buttons.
    for (const auto& w : wiring) {
        const QString name = QLatin1String(w.action);
        QAbstractButton* b = w.button;
        Guard::connect(b, &QAbstractButton::clicked, this, [this, name] { ActionManager1->trigger(name); });
        QAction* a = ActionManager1->action(name);
        connect(a, &QAction::enabledChanged, b, &QWidget::setEnabled);
    }

    // Any edit to the goods model goes to onGoodsChanged, which keeps the total price in step.
    Guard::connect(ADOTable_Goods, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex& br) {
                onGoodsChanged(tl.row(), br.row(), tl.column(), br.column());
            });
    // The preview follows every post.
    Guard::connect(ADOTable_Goods, &BatchTableModel::submitted, this, [this] { cxGrid1DBTableView1CellClick(); });
}

// Leaves the global alone when a newer screen has already replaced it.
Tbase_goods_frm::~Tbase_goods_frm()
{
    if (base_goods_frm == this)
        base_goods_frm = nullptr;
}

// Builds the title bar, the search bar, the three-part splitter, the status line and the goods
// grid columns, then wires the tree, grid and drag callbacks. The member pointers set here are
// read by the constructor's wiring.
void Tbase_goods_frm::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title and tool buttons.
    const MasterdataUi::TitlePanel top = MasterdataUi::titlePanel(this, QStringLiteral("商品管理"));
    // Makes a named tool button on the title panel, with its caption taken from the UTF-8 literal.
    auto button = [&top](const char* name, const char* caption) {
        return MasterdataUi::toolButton(top.panel, QLatin1String(name), QString::fromUtf8(caption));
    };
    SpeedButton_AddGoods = button("SpeedButton_AddGoods", "新建商品");
    SpeedButton_EditGoods = button("SpeedButton_EditGoods", "修改商品");
    SpeedButton_DeleteGoods = button("SpeedButton_DeleteGoods", "删除商品");
    SpeedButton1 = button("SpeedButton1", "关闭窗口");
    top.addRight({SpeedButton_AddGoods, SpeedButton_EditGoods, SpeedButton_DeleteGoods, SpeedButton1});
    root->addWidget(top.panel);
    Guard::connect(SpeedButton1, &QToolButton::clicked, this, [this] { close(); });

    // Search.
    const MasterdataUi::SearchBar search = MasterdataUi::searchBar(this);
    cxTextEdit_Filter = search.text;
    cxButton2 = search.find;
    cxButton3 = search.showAll;
    cxCheckBox1 = new QCheckBox(QStringLiteral("显示商品备注"), search.bar);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    search.layout->addSpacing(16);
    search.layout->addWidget(cxCheckBox1);
    search.layout->addStretch();
    root->addWidget(search.bar);
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    Guard::connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
    // Enter in the filter box runs the same search as the find button.
    Guard::connect(cxTextEdit_Filter, &QLineEdit::returnPressed, this, [this] { cxButton2Click(); });
    // Switches the remark line under each grid row.
    Guard::connect(cxCheckBox1, &QCheckBox::toggled, this, [this] { cxCheckBox1PropertiesChange(); });

    // Categories and preview | goods | basket.
    m_basketSplitter = new QSplitter(Qt::Horizontal, this);
    // The panel creates the three category buttons and the tree with the object names given here.
    const MasterdataUi::CategoryPanel categories = MasterdataUi::categoryPanel(
        m_basketSplitter, QStringLiteral("SpeedButton_AddGroup"), QStringLiteral("SpeedButton_EditGroup"),
        QStringLiteral("SpeedButton_DeleteGroup"), QStringLiteral("cxDBTreeList1"));
    QWidget* left = categories.panel;
    SpeedButton_AddGroup = categories.add;
    SpeedButton_EditGroup = categories.edit;
    SpeedButton_DeleteGroup = categories.remove;
    cxDBTreeList1 = categories.tree;
    // Picture of the current goods, 150 px high, under the tree. A click opens the large view.
    cxImage_GoodsPriview = new GoodsPictureBox(left);
    cxImage_GoodsPriview->setObjectName(QStringLiteral("cxImage_GoodsPriview"));
    cxImage_GoodsPriview->setToolTip(QStringLiteral("点击查看大图"));
    cxImage_GoodsPriview->showCaption(QStringLiteral("商品图片"));
    cxImage_GoodsPriview->setFixedHeight(150);
    categories.layout->addWidget(cxImage_GoodsPriview);
    Guard::connect(cxImage_GoodsPriview, &GoodsPictureBox::clicked, this, [this] { guarded([this] { cxImage_GoodsPriviewClick(); }); });

    auto* middle = new QWidget(m_basketSplitter);
    auto* ml = new QVBoxLayout(middle);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);
    auto* level = new QLabel(QStringLiteral("库存商品明细表"), middle);
    level->setObjectName(QStringLiteral("cxGrid1Level1"));
    level->setContentsMargins(6, 3, 6, 3);
    level->setAutoFillBackground(true);
    QPalette lp = level->palette();
    lp.setColor(QPalette::Window, QColor(0xC7D9F1));
    level->setPalette(lp);
    ml->addWidget(level);
    cxGrid1DBTableView1 = new DataGrid(middle);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Multi-select feeds deletion and the basket; row drags file goods into categories.
    cxGrid1DBTableView1->setMultiSelect(true);
    cxGrid1DBTableView1->setDragRowsEnabled(true);
    ml->addWidget(cxGrid1DBTableView1, 1);

    Panel_SelectGoods = new QWidget(m_basketSplitter);
    Panel_SelectGoods->setObjectName(QStringLiteral("Panel_SelectGoods"));
    auto* bl = new QVBoxLayout(Panel_SelectGoods);
    bl->setContentsMargins(4, 4, 4, 4);
    bl->addWidget(new QLabel(QStringLiteral("已选择商品列表："), Panel_SelectGoods));
    // Basket with code and name, kept sorted by code ascending. Header clicks are off, so the sort
    // cannot be changed.
    cxMCListBox_Select_goods = new QTreeWidget(Panel_SelectGoods);
    cxMCListBox_Select_goods->setObjectName(QStringLiteral("cxMCListBox_Select_goods"));
    cxMCListBox_Select_goods->setColumnCount(2);
    cxMCListBox_Select_goods->setHeaderLabels({QStringLiteral("商品编码"), QStringLiteral("商品名称")});
    cxMCListBox_Select_goods->setRootIsDecorated(false);
    cxMCListBox_Select_goods->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxMCListBox_Select_goods->setSortingEnabled(true);
    cxMCListBox_Select_goods->sortByColumn(0, Qt::AscendingOrder);
    cxMCListBox_Select_goods->header()->setSectionsClickable(false);
    cxMCListBox_Select_goods->setColumnWidth(0, 100);
    bl->addWidget(cxMCListBox_Select_goods, 1);
    auto* basketButtons = new QHBoxLayout;
    cxButton_Select_in = new QPushButton(QStringLiteral("添加"), Panel_SelectGoods);
    cxButton_Select_in->setObjectName(QStringLiteral("cxButton_Select_in"));
    cxButton_Select_out = new QPushButton(QStringLiteral("移除"), Panel_SelectGoods);
    cxButton_Select_out->setObjectName(QStringLiteral("cxButton_Select_out"));
    cxButton_SelectGoodsFinish = new QPushButton(QStringLiteral("选择完毕"), Panel_SelectGoods);
    cxButton_SelectGoodsFinish->setObjectName(QStringLiteral("cxButton_SelectGoodsFinish"));
    // Not auto-default, so Enter in the dialog does not press these buttons.
    for (QPushButton* b : {cxButton_Select_in, cxButton_Select_out, cxButton_SelectGoodsFinish}) {
        b->setAutoDefault(false);
        basketButtons->addWidget(b);
    }
    bl->addLayout(basketButtons);
    Guard::connect(cxMCListBox_Select_goods, &QTreeWidget::itemSelectionChanged, this,
            [this] { cxMCListBox_Select_goodsClick(); });

    m_basketSplitter->addWidget(left);
    m_basketSplitter->addWidget(middle);
    m_basketSplitter->addWidget(Panel_SelectGoods);
    // Only the grid takes extra width; the three parts start at 200, 780 and 230 px.
    m_basketSplitter->setStretchFactor(1, 1);
    m_basketSplitter->setSizes({200, 780, 230});
    root->addWidget(m_basketSplitter, 1);

    dxStatusBar1 = MasterdataUi::addStatusLine(this, root, kStartStatus);

    // The goods grid.
    DataGrid* g = cxGrid1DBTableView1;
    const QString p = QStringLiteral("cxGrid1DBTableView1");
    // Adds a column named prefix+field for the field and returns its column index.
    auto col = [&](const char* field, const char* caption) {
        return g->addColumn(p + QLatin1String(field), QLatin1String(field), QString::fromUtf8(caption));
    };
    const int code = col("code", "商品编码");
    col("Goods_name", "商品名称");
    col("Corp_Goods_Code", "厂家商品编码");
    col("Goods_size", "商品规格");
    const int unit = col("Goods_unit", "商品单位");
    // The caption is chosen by the field's first letter: 'p' (purchase_price) gives the purchase
    // caption, anything else the default-price caption. Both columns show two decimals.
    for (const char* f : {"purchase_price", "Default_price"})
        g->setColumnFormat(col(f, f[0] == 'p' ? "入货价" : "默认售价"), QStringLiteral("0.00"));
    col("Default_Qty", "默认数量");
    g->setColumnFormat(col("Default_TotalPrice", "默认总值"), QStringLiteral("0.00"));
    const int provider = col("Provide_corp", "供货商");
    col("Keyin_person", "录入员");
    g->setColumnFormat(col("Keyin_time", "录入日期"), QStringLiteral("yyyy-MM-dd"));
    g->addColumn(p + QStringLiteral("id"), QStringLiteral("id"), QString(), false);
    g->setColumnLookup(unit, GridLookup::units(this));
    g->setColumnLookup(provider, ADOQuery_LK_Provider);
    g->setSortColumn(code, Qt::AscendingOrder);
    g->setFooterSummary(code, GridSummary::Count, QStringLiteral("共0个商品"));
    g->setSourceModel(ADOTable_Goods);
    g->setEditable(false);
    // Set on every column, so each cell paints its part of the remark line. It is found again
    // later by this object name.
    auto* preview = new RemarkPreviewDelegate(g, ADOTable_Goods);
    preview->setObjectName(QStringLiteral("RemarkPreview"));
    for (int c = 0; c < g->gridModel()->columnCountAll(); ++c)
        g->view()->setItemDelegateForColumn(c, preview);

    // Wiring of the tree and the grid.
    Guard::connect(cxDBTreeList1, &CategoryTreeWidget::focusedChanged, this,
            [this] { guarded([this] { cxDBTreeList1SelectionChanged(); }); });
    // Tree drag events go to the member handlers below; only the drop runs through guarded.
    cxDBTreeList1->onStartDrag = [this] { cxDBTreeList1StartDrag(); };
    cxDBTreeList1->onDragOver = [this](int id, bool fromTree) { return cxDBTreeList1DragOver(id, fromTree); };
    cxDBTreeList1->onDrop = [this](int id, bool fromTree) { guarded([&] { cxDBTreeList1DragDrop(id, fromTree); }); };
    cxDBTreeList1->onEndDrag = [this] { cxDBTreeList1EndDrag(); };
    Guard::connect(g, &DataGrid::dragRowsStarted, this, [this](const QList<int>& rows) { cxGrid1DBTableView1StartDrag(rows); });
    Guard::connect(g, &DataGrid::dragRowsEnded, this, [this] { guarded([this] { cxGrid1DBTableView1EndDrag(); }); });
    // Before the grid's own filter editor opens, the full goods rows are read again if the last
    // read was narrowed.
    Guard::connect(g, &DataGrid::filterEditStarting, this, [this] { readWholeRows(); });
    // A double click adds to the basket in picker mode; otherwise it edits the goods.
    Guard::connect(g, &DataGrid::cellDoubleClicked, this, [this] {
        ActionManager1->trigger(SelectMode == 1 ? QStringLiteral("Action_SelectGoodsInToList")
                                                : QStringLiteral("Action_EditGoods"));
    });
    Guard::connect(g, &DataGrid::currentSourceRowChanged, this, [this] { cxGrid1DBTableView1CellClick(); });
    // The basket's add action follows the grid selection, checked both on selection change and on
    // press.
    Guard::connect(g->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { syncBasketButtons(); });
    Guard::connect(g->view(), &QAbstractItemView::pressed, this, [this] { syncBasketButtons(); });

    // The drag helper works on the tree and the category table. Through these callbacks it writes
    // the status line, asks whether goods are listed, and has the goods read again after goods
    // were filed.
    m_drag = std::make_unique<CategoryDrag>(cxDBTreeList1, ADOTable_Goods_Group, dragTexts());
    m_drag->setStatus = [this](const QString& text) { setStatus(text); };
    m_drag->listHasRows = [this] { return ADOTable_Goods->rowCount() > 0; };
    m_drag->membersFiled = [this] { requeryGoods(); };

    resize(1180, 660);
}

QString Tbase_goods_frm::statusText() const { return dxStatusBar1->text(); }

void Tbase_goods_frm::setStatus(const QString& text) { dxStatusBar1->setText(text); }

// Model row of the current grid row; the callers treat negative as none.
int Tbase_goods_frm::currentGoodsRow() const { return cxGrid1DBTableView1->currentSourceRow(); }

// m_shown is set at the top of InitForm, so a failing InitForm is not run again on a later show.
void Tbase_goods_frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown)
        guarded([this] { InitForm(); });
}

// Loads the categories, builds the tree focused and expanded at the first top-level node, and
// shows the basket only in picker mode. Both basket actions start disabled until a grid or basket
// selection enables them.
void Tbase_goods_frm::InitForm()
{
    m_shown = true;
    ADOTable_Goods_Group.load();
    const int first = ADOTable_Goods_Group.firstTopLevel();
    reloadTree(first);
    cxDBTreeList1->expandId(first);
    // The rebuild may already have read the goods through the focus change; this call covers the
    // case where it did not.
    if (!ADOTable_Goods->isSelected())
        cxDBTreeList1SelectionChanged();
    // The supplier look-up was read when the screen was made.
    const bool picker = SelectMode == 1;
    Panel_SelectGoods->setEnabled(picker);
    Panel_SelectGoods->setVisible(picker);
    cxButton_SelectGoodsFinish->setVisible(picker);
    ActionManager1->action(QStringLiteral("Action_SelectGoodsInToList"))->setEnabled(false);
    ActionManager1->action(QStringLiteral("Action_SelectGoodsOutToList"))->setEnabled(false);
    // Columns as wide as their captions and the goods shown.
    cxGrid1DBTableView1->view()->resizeColumnsToContents();
}

// Rebuilds the tree from the category table and focuses focusId.
void Tbase_goods_frm::reloadTree(int focusId) { cxDBTreeList1->rebuild(ADOTable_Goods_Group, focusId); }

// Reads the goods again and keeps the current goods. Its key is saved first, and after loading its
// row is looked up again. When the key is gone (rowOfKey is negative), the current row is left as
// loading put it.
void Tbase_goods_frm::requeryGoods()
{
    const int row = currentGoodsRow();
    const QVariant key = row >= 0 ? ADOTable_Goods->key(row) : QVariant();
    ADOTable_Goods->select();
    // The row may not be loaded yet with progressive reading, so placing it waits for the load.
    cxGrid1DBTableView1->placeCurrentWhenLoaded([this, key] {
        const int again = ADOTable_Goods->rowOfKey(key);
        if (again >= 0)
            cxGrid1DBTableView1->setCurrentSourceRow(again);
    });
    cxGrid1DBTableView1CellClick();
}

// ---------------------------------------------------------------------------
// Goods rows

int Tbase_goods_frm::AppendNewGoods()
{
    // Loads the table first, so the new row is appended to the read rows.
    if (!ADOTable_Goods->isSelected())
        ADOTable_Goods->select();
    // The number is drawn first: a failure appends nothing.
    const QString code = GetAutoIncrementValue(QStringLiteral("goods"), QStringLiteral("code"));
    const int row = ADOTable_Goods->appendRow();
    const QDateTime now = QDateTime::currentDateTime();
    ADOTable_Goods->setValue(row, QStringLiteral("code"), code);
    // The key-in person stays empty when no user is logged in.
    ADOTable_Goods->setValue(row, QStringLiteral("Keyin_person"), CurrUser ? CurrUser->user_name : QString());
    // Update and key-in time get the same instant.
    ADOTable_Goods->setValue(row, QStringLiteral("Update_time"), now);
    ADOTable_Goods->setValue(row, QStringLiteral("Keyin_time"), now);
    // The new row becomes the grid's current row before the caller opens the editor.
    cxGrid1DBTableView1->setCurrentSourceRow(row);
    return row;
}

// Stamps user and update time only on a row that has no pending change yet, so later edits of the
// same pending row keep the first stamp.
void Tbase_goods_frm::EditGoods(int row)
{
    if (ADOTable_Goods->rowState(row) != BatchTableModel::RowState::Unchanged)
        return;
    ADOTable_Goods->setValue(row, QStringLiteral("Keyin_person"), CurrUser ? CurrUser->user_name : QString());
    ADOTable_Goods->setValue(row, QStringLiteral("Update_time"), QDateTime::currentDateTime());
}

// Recomputes Default_TotalPrice as Default_Qty × Default_price for the changed rows when the
// changed column range covers either field. For example, qty 3 and price 12.50 give 37.50, stored
// with two decimals. The setValue below emits dataChanged again, and m_settingTotal makes that
// nested call return at once.
void Tbase_goods_frm::onGoodsChanged(int top, int bottom, int left, int right)
{
    if (m_settingTotal)
        return;
    const int qty = ADOTable_Goods->fieldIndex(QStringLiteral("Default_Qty"));
    const int price = ADOTable_Goods->fieldIndex(QStringLiteral("Default_price"));
    // For example, with qty at column 8 and price at column 6, a change covering only column 7 is
    // not touched and returns.
    const bool touched = (qty >= left && qty <= right) || (price >= left && price <= right);
    if (!touched)
        return;
    m_settingTotal = true;
    for (int row = top; row <= bottom; ++row) {
        // Rows without pending changes are skipped, so reading the table never rewrites their
        // totals.
        if (ADOTable_Goods->rowState(row) == BatchTableModel::RowState::Unchanged)
            continue;
        const Money total = Money::fromVariant(ADOTable_Goods->value(row, qty))
                            * Money::fromVariant(ADOTable_Goods->value(row, price));
        // The flag is reset before rethrowing, so later edits still get their totals.
        try {
            ADOTable_Goods->setValue(row, QStringLiteral("Default_TotalPrice"), total.toDb(2));
        } catch (...) {
            m_settingTotal = false;
            throw;
        }
    }
    m_settingTotal = false;
}

// ---------------------------------------------------------------------------
// Categories

void Tbase_goods_frm::cxDBTreeList1SelectionChanged()
{
    // With no focus (id 0) or a top-level category, all goods are shown; otherwise only the goods
    // of that class. The read is narrowed only while a search has set m_narrowWhere.
    const int id = cxDBTreeList1->focusedId();
    if (!id || ADOTable_Goods_Group.isTopLevel(id))
        ADOTable_Goods->clearMasterFilter();
    else
        ADOTable_Goods->setMasterFilter(QStringLiteral("Goods_class"), id);
    if (m_narrowWhere.isEmpty())
        ADOTable_Goods->select();
    else
        ADOTable_Goods->selectNarrowed(m_narrowWhere, m_narrowValues);
    cxGrid1DBTableView1CellClick();
}

// Called before rows are counted or filtered, so a narrowed read does not stand for the whole
// category.
void Tbase_goods_frm::readWholeRows()
{
    if (ADOTable_Goods->isNarrowed())
        requeryGoods();
}

namespace {

// The name the category dialog ended with, as stored; empty when it was
// cancelled or the name is blank (nothing is written, as in the customer
// and supplier trees).
QString categoryName(const ScreenOpener::Result& r)
{
    // A cancelled dialog gives an empty name, which the callers take as "write nothing".
    if (!r.ok())
        return QString();
    const QString name = TextRules::storedText(r.values.value(QStringLiteral("Class_name")).toString(), false);
    return name.trimmed().isEmpty() ? QString() : name;
}

} // namespace

// Needs a focused category. If goods are already listed under it, the user must agree, and
// addCategory is told to move them under the new category. Afterwards the table is reloaded and
// the new category is focused.
void Tbase_goods_frm::Action_AddGroupExecute()
{
    const int id = cxDBTreeList1->focusedId();
    if (!ADOTable_Goods_Group.node(id)) {
        MasterdataUi::info(kChooseCategory);
        return;
    }
    bool moveGoods = false;
    readWholeRows();
    if (ADOTable_Goods->rowCount() > 0) {
        if (!MasterdataUi::confirm(QStringLiteral(
                "该商品类别已含有商品记录，增加分类时，这些商品将会归类到新的分类下，要继续吗？")))
            return;
        moveGoods = true;
    }
    // The map gives the editor's start values; the list names the fields read back into the
    // result.
    const ScreenOpener::Result r = ScreenOpener::instance().open(
        QStringLiteral("TForm_Goods_class_Edit"),
        {{QStringLiteral("Class_name"), QString()}, {QStringLiteral("Class_Size"), QString()},
         {QStringLiteral("Class_Unit"), QString()}},
        {QStringLiteral("Class_name"), QStringLiteral("Class_Size"), QStringLiteral("Class_Unit")});
    const QString name = categoryName(r);
    if (name.isEmpty())
        return;
    const int newId = GoodsRecords::addCategory(id, name,
                                                TextRules::storedText(r.values.value(QStringLiteral("Class_Size")).toString(), false),
                                                r.values.value(QStringLiteral("Class_Unit")).toString(), moveGoods);
    ADOTable_Goods_Group.load();
    reloadTree(newId);
}

// Reads the category from storage before editing; an id of 0 means it was deleted meanwhile, and
// AppError is thrown. Focus stays on the edited category.
void Tbase_goods_frm::Action_EditGroupExecute()
{
    const int id = cxDBTreeList1->focusedId();
    if (!ADOTable_Goods_Group.node(id)) {
        MasterdataUi::info(kChooseCategory);
        return;
    }
    const GoodsRecords::Category c = GoodsRecords::category(id);
    if (!c.id)
        throw AppError(QStringLiteral("该类别已不存在，请刷新后再试。"));
    const ScreenOpener::Result r = ScreenOpener::instance().open(
        QStringLiteral("TForm_Goods_class_Edit"),
        {{QStringLiteral("Class_name"), c.name}, {QStringLiteral("Class_Size"), c.size},
         {QStringLiteral("Class_Unit"), c.unit}},
        {QStringLiteral("Class_name"), QStringLiteral("Class_Size"), QStringLiteral("Class_Unit")});
    const QString name = categoryName(r);
    if (name.isEmpty())
        return;
    GoodsRecords::updateCategory(id, name, TextRules::storedText(r.values.value(QStringLiteral("Class_Size")).toString(), false),
                                 r.values.value(QStringLiteral("Class_Unit")).toString());
    ADOTable_Goods_Group.load();
    reloadTree(id);
}

// The checks run in order: an existing node, no sub-categories, no goods (listed rows or members
// in the table), not a root (parentId -1), then the user's confirmation. Afterwards the parent is
// focused, or the first top-level node when the parent is gone.
void Tbase_goods_frm::Action_DeleteGroupExecute()
{
    const int id = cxDBTreeList1->focusedId();
    const CategoryNode* node = ADOTable_Goods_Group.node(id);
    if (!node) {
        MasterdataUi::info(kChooseCategory);
        return;
    }
    if (ADOTable_Goods_Group.hasChildren(id)) {
        MasterdataUi::info(QStringLiteral(
            "删除该类别前，请删除该类别的所有分类，或者把这些分类移动到其他类别下再进行删除该类别！"));
        return;
    }
    readWholeRows();
    if (ADOTable_Goods->rowCount() > 0 || ADOTable_Goods_Group.memberCount(id) > 0) {
        MasterdataUi::info(QStringLiteral(
            "删除该类别前，请删除该类别里面的所有商品记录，或者把这些商品记录移动到其他类别后再删除该类别！"));
        return;
    }
    if (node->parentId == -1) {
        MasterdataUi::info(QStringLiteral("根目录无法删除"));
        return;
    }
    if (!MasterdataUi::confirm(QStringLiteral("确实要删除该商品类别吗？")))
        return;
    const int parent = node->parentId;
    ADOTable_Goods_Group.remove(id);
    reloadTree(ADOTable_Goods_Group.node(parent) ? parent : ADOTable_Goods_Group.firstTopLevel());
}

void Tbase_goods_frm::cxDBTreeList1StartDrag() { m_drag->startTreeDrag(); }

// Passes the id of each dragged goods row to the drag helper.
void Tbase_goods_frm::cxGrid1DBTableView1StartDrag(const QList<int>& sourceRows)
{
    QVariantList ids;
    for (int r : sourceRows)
        ids << ADOTable_Goods->value(r, QStringLiteral("id"));
    m_drag->startRowsDrag(ids);
}

bool Tbase_goods_frm::cxDBTreeList1DragOver(int targetId, bool fromTree) { return m_drag->dragOver(targetId, fromTree); }

void Tbase_goods_frm::cxDBTreeList1DragDrop(int targetId, bool fromTree) { m_drag->drop(targetId, fromTree); }

void Tbase_goods_frm::cxDBTreeList1EndDrag() { m_drag->endTreeDrag(); }

void Tbase_goods_frm::cxGrid1DBTableView1EndDrag() { m_drag->endRowsDrag(); }

// ---------------------------------------------------------------------------
// Search, remark preview, picture preview

void Tbase_goods_frm::cxButton2Click()
{
    // The root's rows, once all loaded, are filtered as they are; else only
    // the goods that the search may show are read, where SQL can tell them.
    const int root = ADOTable_Goods_Group.firstTopLevel();
    // Fields the search text is matched against.
    const QStringList fields{QStringLiteral("Goods_name"), QStringLiteral("Corp_Goods_Code"), QStringLiteral("code")};
    const QString text = cxTextEdit_Filter->text();
    // Unless the root is focused with a whole, unfiltered and unnarrowed read, the SQL narrowing
    // is stored, and focusing the root then reads only matching goods through
    // cxDBTreeList1SelectionChanged. The scope guard clears the narrowing when this block ends, so
    // later reads are whole again. For example, a search from a sub-category jumps to the root and
    // reads only the rows the text can match. In both cases the grid filter is applied afterwards.
    if (cxDBTreeList1->focusedId() != root || !ADOTable_Goods->isSelected() || ADOTable_Goods->hasMasterFilter()
        || ADOTable_Goods->isNarrowed()) {
        const MasterdataUi::SqlNarrowing n = MasterdataUi::searchNarrowing(cxGrid1DBTableView1, fields, text);
        m_narrowWhere = n.where;
        m_narrowValues = n.values;
        const auto done = qScopeGuard([this] {
            m_narrowWhere.clear();
            m_narrowValues.clear();
        });
        cxDBTreeList1->focusId(root);
    }
    MasterdataUi::filterByText(cxGrid1DBTableView1, fields, text);
}

// Drops the grid filter and focuses the root, whose focus change reads all goods without
// narrowing.
void Tbase_goods_frm::cxButton3Click()
{
    cxGrid1DBTableView1->clearFilter();
    cxDBTreeList1->focusId(ADOTable_Goods_Group.firstTopLevel());
}

// One preview line is font height + 6 px. For example, a 16 px font gives 22, so 24 px rows become
// 46 px. Turning it off subtracts the stored previewHeight rather than a new measure. The early
// return when the state already matches keeps repeated signals from growing the rows.
void Tbase_goods_frm::cxCheckBox1PropertiesChange()
{
    RemarkPreviewDelegate* d = previewDelegate(cxGrid1DBTableView1);
    QTableView* view = cxGrid1DBTableView1->view();
    QHeaderView* rows = view->verticalHeader();
    const int line = view->fontMetrics().height() + 6;
    const bool on = cxCheckBox1->isChecked();
    if (on == (d->previewHeight > 0))
        return;
    if (on) {
        d->previewHeight = line;
        rows->setDefaultSectionSize(rows->defaultSectionSize() + line);
    } else {
        rows->setDefaultSectionSize(rows->defaultSectionSize() - d->previewHeight);
        d->previewHeight = 0;
    }
    view->setShowGrid(!on);
    view->viewport()->update();
}

// Shows the picture of the current goods; a negative row is passed on as is.
void Tbase_goods_frm::cxGrid1DBTableView1CellClick()
{
    GoodsPicture::ShowGoodsPicture(cxImage_GoodsPriview, ADOTable_Goods, currentGoodsRow());
}

// Opens the large viewer only for a current row with a picture path whose preview loaded;
// otherwise it shows an info message.
void Tbase_goods_frm::cxImage_GoodsPriviewClick()
{
    const int row = currentGoodsRow();
    const QString path = ADOTable_Goods->value(row, QStringLiteral("PicturePath")).toString();
    if (row < 0 || path.isEmpty() || cxImage_GoodsPriview->loadFailed) {
        MasterdataUi::info(QStringLiteral("该商品没有图片"));
        return;
    }
    ScreenOpener::instance().open(QStringLiteral("TSys_ViewPicture_Frm"), GoodsPicture::viewerFields(ADOTable_Goods, row));
}

// ---------------------------------------------------------------------------
// Goods commands

void Tbase_goods_frm::Action_AddGoodsExecute()
{
    // New goods go only into an existing category with no sub-categories.
    const int id = cxDBTreeList1->focusedId();
    if (!ADOTable_Goods_Group.node(id)) {
        MasterdataUi::info(kChooseCategory);
        return;
    }
    if (ADOTable_Goods_Group.hasChildren(id)) {
        MasterdataUi::info(QStringLiteral("只能在没有子类的商品类别里增加商品！"));
        return;
    }
    // The row is appended before the editor opens in EditMode 2. A throw from the editor reverts
    // every pending change, the new row included.
    AppendNewGoods();
    try {
        ScreenOpener::instance().open(QStringLiteral("Tfrm_Goods_edit"), {{QStringLiteral("EditMode"), 2}});
    } catch (...) {
        ADOTable_Goods->revertAll();
        throw;
    }
    // Every way out of the editor saves or drops its changes.
    if (ADOTable_Goods->isModified())
        ADOTable_Goods->revertAll();
    // Reads the supplier look-up again, so a supplier added meanwhile shows its name; the picture
    // preview is refreshed too.
    ADOQuery_LK_Provider->refresh();
    cxGrid1DBTableView1CellClick();
}

void Tbase_goods_frm::Action_EditGoodsExecute()
{
    // Needs a current goods row. Afterwards the same clean-up as for a new goods runs: revert on
    // throw, revert leftovers, refresh the look-up and the picture.
    if (currentGoodsRow() < 0) {
        MasterdataUi::info(QStringLiteral("请选择商品进行修改"));
        return;
    }
    try {
        ScreenOpener::instance().open(QStringLiteral("Tfrm_Goods_edit"));
    } catch (...) {
        ADOTable_Goods->revertAll();
        throw;
    }
    if (ADOTable_Goods->isModified())
        ADOTable_Goods->revertAll();
    ADOQuery_LK_Provider->refresh();
    cxGrid1DBTableView1CellClick();
}

void Tbase_goods_frm::Action_DeleteGoodsExecute()
{
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择商品进行删除"));
        return;
    }
    if (!MasterdataUi::confirm(QStringLiteral("确定要删除选中的商品吗？")))
        return;
    // Paths are collected before deletion, because the rows and their values are gone afterwards.
    // Each path is listed once even when several goods share it.
    QStringList pictures;
    for (int r : rows) {
        const QString p = ADOTable_Goods->value(r, QStringLiteral("PicturePath")).toString();
        if (!p.isEmpty() && !pictures.contains(p))
            pictures << p;
    }
    // The pictures go only once their records are gone.
    ADOTable_Goods->deleteRowsNow(rows);
    // Returns the paths whose files could not be removed. The error is thrown only after the
    // preview has been refreshed.
    const QStringList failed = GoodsRecords::removeUnusedPictures(PictureStore(), pictures);
    cxGrid1DBTableView1CellClick();
    if (!failed.isEmpty())
        throw AppError(QStringLiteral("商品已删除，但以下图片文件不能删除：\n") + failed.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------
// Basket

QStringList Tbase_goods_frm::SelectedGoods() const
{
    // One "code=name" entry per basket line, in the list's order, which is sorted by code.
    QStringList out;
    for (int i = 0; i < cxMCListBox_Select_goods->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = cxMCListBox_Select_goods->topLevelItem(i);
        out << it->text(0) + QLatin1Char('=') + it->text(1);
    }
    return out;
}

void Tbase_goods_frm::syncBasketButtons()
{
    // The add action matters only in picker mode.
    if (SelectMode != 1)
        return;
    ActionManager1->action(QStringLiteral("Action_SelectGoodsInToList"))
        ->setEnabled(cxGrid1DBTableView1->selectedCount() > 0);
}

void Tbase_goods_frm::cxMCListBox_Select_goodsClick()
{
    // The remove action is enabled while any basket line is selected.
    ActionManager1->action(QStringLiteral("Action_SelectGoodsOutToList"))
        ->setEnabled(!cxMCListBox_Select_goods->selectedItems().isEmpty());
}

void Tbase_goods_frm::Action_SelectGoodsInToListExecute()
{
    // Goods already in the basket (exact code match in column 0) get their name updated instead of
    // a second line.
    for (int r : cxGrid1DBTableView1->selectedSourceRows()) {
        const QString code = ADOTable_Goods->value(r, QStringLiteral("code")).toString();
        const QString name = ADOTable_Goods->value(r, QStringLiteral("Goods_name")).toString();
        const QList<QTreeWidgetItem*> same = cxMCListBox_Select_goods->findItems(code, Qt::MatchExactly, 0);
        if (!same.isEmpty()) {
            same.first()->setText(1, name);
            continue;
        }
        cxMCListBox_Select_goods->addTopLevelItem(new QTreeWidgetItem(QStringList{code, name}));
    }
}

void Tbase_goods_frm::Action_SelectGoodsOutToListExecute()
{
    // Deleting a QTreeWidgetItem takes it out of the tree. No line is selected afterwards, so
    // removal is disabled.
    qDeleteAll(cxMCListBox_Select_goods->selectedItems());
    ActionManager1->action(QStringLiteral("Action_SelectGoodsOutToList"))->setEnabled(false);
    // Columns as wide as their captions and the goods shown.
    cxGrid1DBTableView1->view()->resizeColumnsToContents();
}

// The only path that ends the dialog as accepted.
void Tbase_goods_frm::Action_SelectGoodsFinishExecute() { done(QDialog::Accepted); }

// Any result other than Accepted becomes Rejected, so callers see only these two outcomes.
void Tbase_goods_frm::done(int r)
{
    // Only "选择完毕" ends with OK.
    QDialog::done(r == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
}
