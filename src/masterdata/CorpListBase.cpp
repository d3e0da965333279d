/*
 * A list screen of customers or suppliers, set up by a CorpListConfig. It shows a category tree (a
 * CategoryTree data object shown in a CategoryTreeWidget) beside a DataGrid over a BatchTableModel
 * of the members. Each focus change in the tree runs cxDBTreeList2SelectionChanged, which sets the
 * model's master filter to the focused category and reselects. A search may narrow that read with
 * a SQL condition that is held only while it refocuses the tree. The card editors work on this
 * model's current row, so adding or editing makes the wanted row current first and reverts any
 * leftovers after. With SelectMode 1 the screen is a picker that returns ReturnValue and ReturnID.
 */
#include "CorpListBase.h"
#include "Guard.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "CategoryTreeWidget.h"
#include "DataGrid.h"
#include "MasterdataUi.h"
#include "Prompter.h"
#include "ActionList.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "TextRules.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The status line at rest, used both here and as the drag texts' normal hint.
const QString kNormalStatus = QStringLiteral("您的位置：基础资料 >>> 往来单位管理");

CategoryDragTexts dragTexts()
{
    CategoryDragTexts t;
    t.normal = kNormalStatus;
    t.canDrop = QStringLiteral("提示：可以拖放");
    t.notIntoItself = QStringLiteral("提示：不能把类别拖放到它自己或它的下级类别中！");
    t.onlyEmptyCategory = QStringLiteral("提示：只能把客户类别拖放到没有客户记录的类别中！");
    t.onlyLeaf = QStringLiteral("提示：只能把客户拖放到没有子类的客户类别中！");
    t.leafOnDrop = QStringLiteral("因为这个类别还有下一层类别，所以不能归类到这个客户类别下");
    return t;
}

} // namespace

TCorpListBase::TCorpListBase(const CorpListConfig& config, QWidget* parent)
    : QDialog(parent), ADOTable_customer_group(config.kind), m_config(config)
{
    setObjectName(config.objectName);
    setWindowTitle(config.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));

    // The member model reads the table of the configured kind and keys its rows by that kind's key
    // column.
    ADOTable_customer = new BatchTableModel(this);
    ADOTable_customer->setTable(config.kind.memberTable);
    ADOTable_customer->setKeyColumn(config.kind.memberKey);
    ADOTable_customer->setProgressive(true);

    buildUi();

    ActionManager1->add(actionInfos());
    ActionManager1->setHandler(QStringLiteral("Action_Select"), [this] { Action_SelectExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_CheckReturnValue"), [this] { Action_CheckReturnValueExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_AddCustomer"), [this] { Action_AddCustomerExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_EditCustomer"), [this] { Action_EditCustomerExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_DeleteCustomer"), [this] { Action_DeleteCustomerExecute(); });
}

TCorpListBase::~TCorpListBase() = default;

QList<ActionInfo> TCorpListBase::actionInfos()
{
    // Four of these actions get no handler here. Action_SaveCustomer is disabled in InitForm.
    return {{QStringLiteral("Action_Select"), QStringLiteral("选择")},
            {QStringLiteral("Action_CheckReturnValue"), QStringLiteral("退出时判断返回值")},
            {QStringLiteral("Action_AddCustomer"), QStringLiteral("新建客户")},
            {QStringLiteral("Action_EditCustomer"), QStringLiteral("修改客户")},
            {QStringLiteral("Action_DeleteCustomer"), QStringLiteral("删除客户")},
            {QStringLiteral("Action1"), QStringLiteral("打印地址")},
            {QStringLiteral("Action_CustomerPrice"), QStringLiteral("单价表")},
            {QStringLiteral("Action_SaveCustomer"), QStringLiteral("保存客户")},
            {QStringLiteral("Action_OrderFormList"), QStringLiteral("订货记录")}};
}

void TCorpListBase::Button1Click() { RegisterFormActions(*ActionManager1, this, objectName(), -1); }

void TCorpListBase::cxButton1Click() { RegisterFormActions(*ActionManager1, this, QStringLiteral("action12"), 203); }

QToolButton* TCorpListBase::addToolButton(const QString& objectName, const QString& caption, const QString& action)
{
    auto* lay = static_cast<QHBoxLayout*>(m_toolBar->layout());
    QToolButton* b = MasterdataUi::toolButton(m_toolBar, objectName, caption);
    // Before "删除" and "关闭窗口".
    lay->insertWidget(lay->indexOf(SpeedButton2), b);
    // Each added button triggers its action by name, so it runs through the same action list as
    // the built-in buttons.
    Guard::connect(b, &QToolButton::clicked, this, [this, action] { ActionManager1->trigger(action); });
    return b;
}

void TCorpListBase::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title and tool buttons.
    const MasterdataUi::TitlePanel top = MasterdataUi::titlePanel(this, m_config.title);
    m_toolBar = new QWidget(top.panel);
    auto* tb = new QHBoxLayout(m_toolBar);
    tb->setContentsMargins(0, 0, 0, 0);
    tb->setSpacing(2);
    auto button = [this](const char* name, const char* caption) {
        // Captions are UTF-8 literals; object names are Latin-1.
        return MasterdataUi::toolButton(m_toolBar, QLatin1String(name), QString::fromUtf8(caption));
    };
    SpeedButton_Select = button("SpeedButton_Select", "选择");
    SpeedButton1 = button("SpeedButton1", "新建");
    SpeedButton4 = button("SpeedButton4", "修改");
    SpeedButton2 = button("SpeedButton2", "删除");
    SpeedButton5 = button("SpeedButton5", "关闭窗口");
    for (QToolButton* b : {SpeedButton_Select, SpeedButton1, SpeedButton4, SpeedButton2, SpeedButton5})
        tb->addWidget(b);
    top.addRight({m_toolBar});
    root->addWidget(top.panel);
    Guard::connect(SpeedButton_Select, &QToolButton::clicked, this, [this] { ActionManager1->trigger(QStringLiteral("Action_Select")); });
    Guard::connect(SpeedButton1, &QToolButton::clicked, this, [this] { ActionManager1->trigger(QStringLiteral("Action_AddCustomer")); });
    Guard::connect(SpeedButton4, &QToolButton::clicked, this, [this] { ActionManager1->trigger(QStringLiteral("Action_EditCustomer")); });
    Guard::connect(SpeedButton2, &QToolButton::clicked, this, [this] { ActionManager1->trigger(QStringLiteral("Action_DeleteCustomer")); });
    Guard::connect(SpeedButton5, &QToolButton::clicked, this, [this] { close(); });

    // Search.
    const MasterdataUi::SearchBar search = MasterdataUi::searchBar(this);
    cxTextEdit_Filter = search.text;
    cxButton2 = search.find;
    cxButton3 = search.showAll;
    search.layout->addStretch();
    root->addWidget(search.bar);
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    Guard::connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
    Guard::connect(cxTextEdit_Filter, &QLineEdit::returnPressed, this, [this] { cxButton2Click(); });

    // Tree and grid.
    auto* split = new QSplitter(Qt::Horizontal, this);
    const MasterdataUi::CategoryPanel left =
        MasterdataUi::categoryPanel(split, QStringLiteral("SpeedButton3"), QStringLiteral("SpeedButton6"),
                                    QStringLiteral("SpeedButton7"), QStringLiteral("cxDBTreeList2"));
    SpeedButton3 = left.add;
    SpeedButton6 = left.edit;
    SpeedButton7 = left.remove;
    cxDBTreeList2 = left.tree;
    Guard::connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    Guard::connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    Guard::connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });

    cxGrid1DBTableView1 = new DataGrid(split);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setMultiSelect(true);
    cxGrid1DBTableView1->setDragRowsEnabled(true);
    split->addWidget(left.panel);
    split->addWidget(cxGrid1DBTableView1);
    split->setStretchFactor(1, 1);
    split->setSizes({210, 790});
    root->addWidget(split, 1);

    dxStatusBar1 = MasterdataUi::addStatusLine(this, root, kNormalStatus);

    // Wiring of the tree and the grid.
    using MasterdataUi::guarded;
    // guarded wraps the reload so that a failure in it is handled there rather than leaving the
    // signal handler.
    Guard::connect(cxDBTreeList2, &CategoryTreeWidget::focusedChanged, this,
            [this] { guarded([this] { cxDBTreeList2SelectionChanged(); }); });
    cxDBTreeList2->onStartDrag = [this] { cxDBTreeList2StartDrag(); };
    cxDBTreeList2->onDragOver = [this](int id, bool fromTree) { return cxDBTreeList2DragOver(id, fromTree); };
    cxDBTreeList2->onDrop = [this](int id, bool fromTree) {
        guarded([&] { cxDBTreeList2DragDrop(id, fromTree); });
    };
    cxDBTreeList2->onEndDrag = [this] { cxDBTreeList2EndDrag(); };
    Guard::connect(cxGrid1DBTableView1, &DataGrid::dragRowsStarted, this,
            [this](const QList<int>& rows) { cxGrid1DBTableView1StartDrag(rows); });
    Guard::connect(cxGrid1DBTableView1, &DataGrid::dragRowsEnded, this,
            [this] { guarded([this] { cxGrid1DBTableView1EndDrag(); }); });
    // Before the grid's filter is edited, a narrowed read is replaced by the full one, so the
    // filter works on every row.
    Guard::connect(cxGrid1DBTableView1, &DataGrid::filterEditStarting, this, [this] { readWholeRows(); });
    Guard::connect(cxGrid1DBTableView1, &DataGrid::cellDoubleClicked, this, [this] {
        // A double-click picks the row in picker mode and opens the editor otherwise.
        ActionManager1->trigger(SelectMode == 1 ? QStringLiteral("Action_Select") : QStringLiteral("Action_EditCustomer"));
    });

    // The drag rules get the tree widget and the category data. listHasRows counts the rows the
    // list shows for the focused category; after members are filed, the list is read again.
    m_drag = std::make_unique<CategoryDrag>(cxDBTreeList2, ADOTable_customer_group, dragTexts());
    m_drag->setStatus = [this](const QString& text) { setStatus(text); };
    m_drag->listHasRows = [this] { return ADOTable_customer->rowCount() > 0; };
    m_drag->membersFiled = [this] { ADOTable_customer->select(); };

    resize(1000, 620);
}

QString TCorpListBase::normalStatus() const { return kNormalStatus; }

void TCorpListBase::setStatus(const QString& text) { dxStatusBar1->setText(text); }

QString TCorpListBase::statusText() const { return dxStatusBar1->text(); }

int TCorpListBase::currentMemberRow() const { return cxGrid1DBTableView1->currentSourceRow(); }

void TCorpListBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // InitForm runs only on the first show. An AppError is shown here instead of leaving the show
    // event.
    if (!m_shown) {
        m_shown = true;
        try {
            InitForm();
        } catch (const AppError& err) {
            ActionList::showError(err.message());
        }
    }
}

void TCorpListBase::InitForm()
{
    // Set here as well, so that a direct call also stops the first show from running InitForm
    // again.
    m_shown = true;
    // Columns are set up and the model attached only once, while the grid has no columns yet.
    if (cxGrid1DBTableView1->gridModel()->columnCountAll() == 0) {
        setupColumns();
        cxGrid1DBTableView1->setSourceModel(ADOTable_customer);
    }
    cxGrid1DBTableView1->setEditable(false);
    ReturnValue.clear();
    // Any SelectMode other than 0 or 1 is treated as 0.
    if (SelectMode != 0 && SelectMode != 1)
        SelectMode = 0;
    SpeedButton_Select->setVisible(SelectMode == 1);
    ADOTable_customer_group.load();
    const int first = ADOTable_customer_group.firstTopLevel();
    // rebuild normally emits focusedChanged, which reads the list. The check below reads it
    // directly when no read has taken place.
    reloadTree(first);
    cxDBTreeList2->expandId(first);
    if (!ADOTable_customer->isSelected())
        cxDBTreeList2SelectionChanged();
    if (QAction* a = ActionManager1->action(QStringLiteral("Action_SaveCustomer")))
        a->setEnabled(false);
}

void TCorpListBase::reloadTree(int focusId) { cxDBTreeList2->rebuild(ADOTable_customer_group, focusId); }

// ---------------------------------------------------------------------------
// Categories

void TCorpListBase::cxDBTreeList2SelectionChanged()
{
    const int id = cxDBTreeList2->focusedId();
    // Category id 1 is read without a master filter, so the list shows every member. Any other id
    // shows the members whose group field equals that id.
    if (id == 1)
        ADOTable_customer->clearMasterFilter();
    else
        ADOTable_customer->setMasterFilter(m_config.kind.memberGroupField, id);
    // m_narrowWhere is non-empty only during cxButton2Click's refocus of the tree.
    if (m_narrowWhere.isEmpty())
        ADOTable_customer->select();
    else
        ADOTable_customer->selectNarrowed(m_narrowWhere, m_narrowValues);
}

void TCorpListBase::readWholeRows()
{
    // Only a narrowed read needs reading again. The current row is remembered by key, because row
    // numbers change on reload.
    if (!ADOTable_customer->isNarrowed())
        return;
    const int row = currentMemberRow();
    const QVariant key = row >= 0 ? ADOTable_customer->key(row) : QVariant();
    ADOTable_customer->select();
    // The row is placed once loading is done; a key that is gone, or null when there was no
    // current row, leaves the current row where it is.
    cxGrid1DBTableView1->placeCurrentWhenLoaded([this, key] {
        const int again = ADOTable_customer->rowOfKey(key);
        if (again >= 0)
            cxGrid1DBTableView1->setCurrentSourceRow(again);
    });
}

void TCorpListBase::SpeedButton3Click()
{
    const int id = cxDBTreeList2->focusedId();
    const CategoryNode* node = ADOTable_customer_group.node(id);
    if (!node) {
        MasterdataUi::info(QStringLiteral("请选择一个类别"));
        return;
    }
    bool moveMembers = false;
    // For a category other than the root, the whole rows are read first, so rowCount counts every
    // member and not a search's subset.
    if (node->corpType != 0)
        readWholeRows();
    // Members may only be filed under leaves. When the category already holds members, the user
    // must agree to move them under the new child, otherwise nothing is added.
    if (node->corpType != 0 && ADOTable_customer->rowCount() > 0) {
        if (!MasterdataUi::confirm(QStringLiteral(
                "该客户类别已含有客户记录，增加分类时，这些商品将会归类到新的分类下，要继续吗？")))
            return;
        moveMembers = true;
    }
    const auto typed = Prompter::instance().inputText(m_config.addBoxCaption, m_config.addBoxPrompt, QString());
    // A cancelled prompt gives an empty name, and a name that is only blanks is refused the same
    // way.
    const QString name = typed ? TextRules::storedText(*typed, false) : QString();
    if (name.trimmed().isEmpty())
        return;
    const int newId = ADOTable_customer_group.addChild(id, name, moveMembers);
    // The tree is rebuilt with focus on the new category, which opens its parents.
    reloadTree(newId);
}

const CategoryNode* TCorpListBase::focusedEditableCategory()
{
    // Shared by rename and delete. Nothing is chosen, or the root (CorpType 0) is chosen, gives a
    // message and nullptr.
    const CategoryNode* node = ADOTable_customer_group.node(cxDBTreeList2->focusedId());
    if (!node) {
        MasterdataUi::info(QStringLiteral("请选择一个类别"));
        return nullptr;
    }
    if (node->corpType == 0) {
        MasterdataUi::info(QStringLiteral("不能删除或修改根目录"));
        return nullptr;
    }
    return node;
}

void TCorpListBase::SpeedButton6Click()
{
    const CategoryNode* node = focusedEditableCategory();
    if (!node)
        return;
    const int id = node->id;
    // The prompt starts with the current name.
    const auto typed =
        Prompter::instance().inputText(QStringLiteral("更改类别名称"), QStringLiteral("请输入类别名称："), node->name);
    const QString name = typed ? TextRules::storedText(*typed, false) : QString();
    if (name.trimmed().isEmpty())
        return;
    ADOTable_customer_group.rename(id, name);
    reloadTree(id);
}

void TCorpListBase::SpeedButton7Click()
{
    const CategoryNode* node = focusedEditableCategory();
    if (!node)
        return;
    const int id = node->id;
    // Sub-categories must be removed or moved first.
    if (ADOTable_customer_group.hasChildren(id)) {
        MasterdataUi::info(QStringLiteral(
            "删除该类别前，请删除该类别的所有分类，或者把这些分类移动到其他类别后再进行删除！"));
        return;
    }
    // Both the fully read list and the database count must be zero before a category can be
    // deleted.
    readWholeRows();
    if (ADOTable_customer->rowCount() > 0 || ADOTable_customer_group.memberCount(id) > 0) {
        MasterdataUi::info(QStringLiteral(
            "删除该类别前，请删除该类别里面的所有客户记录，或者把这些客户记录移动到其他类别后再进行删除！"));
        return;
    }
    if (!MasterdataUi::confirm(QStringLiteral("确实要删除该客户类别吗？")))
        return;
    // The parent is read before remove. The focus then goes to the parent if it still exists, else
    // to the first top-level category.
    const int parent = node->parentId;
    ADOTable_customer_group.remove(id);
    reloadTree(ADOTable_customer_group.node(parent) ? parent : ADOTable_customer_group.firstTopLevel());
}

void TCorpListBase::cxDBTreeList2StartDrag() { m_drag->startTreeDrag(); }

void TCorpListBase::cxGrid1DBTableView1StartDrag(const QList<int>& sourceRows)
{
    QVariantList keys;
    // Rows are turned into keys at once, because hovering over the tree reloads the list and
    // changes row numbers before the drop.
    for (int r : sourceRows)
        keys << ADOTable_customer->value(r, m_config.kind.memberKey);
    m_drag->startRowsDrag(keys);
}

bool TCorpListBase::cxDBTreeList2DragOver(int targetId, bool fromTree) { return m_drag->dragOver(targetId, fromTree); }

void TCorpListBase::cxDBTreeList2DragDrop(int targetId, bool fromTree) { m_drag->drop(targetId, fromTree); }

void TCorpListBase::cxDBTreeList2EndDrag() { m_drag->endTreeDrag(); }

void TCorpListBase::cxGrid1DBTableView1EndDrag() { m_drag->endRowsDrag(); }

// ---------------------------------------------------------------------------
// Search

void TCorpListBase::cxButton2Click()
{
    // The root's rows, once all loaded, are filtered as they are; else only
    // the rows that the search may show are read, where SQL can tell them.
    const int root = ADOTable_customer_group.firstTopLevel();
    const QString text = cxTextEdit_Filter->text();
    if (cxDBTreeList2->focusedId() != root || !ADOTable_customer->isSelected() || ADOTable_customer->hasMasterFilter()
        || ADOTable_customer->isNarrowed()) {
        // The narrowing is set only around focusId(root). focusId emits even when the root is
        // already current, so the reselect it triggers reads with the search condition; the scope
        // guard clears it as soon as this block ends.
        const MasterdataUi::SqlNarrowing n = MasterdataUi::searchNarrowing(cxGrid1DBTableView1, searchFields(), text);
        m_narrowWhere = n.where;
        m_narrowValues = n.values;
        const auto done = qScopeGuard([this] {
            m_narrowWhere.clear();
            m_narrowValues.clear();
        });
        cxDBTreeList2->focusId(root);
    }
    // The grid's text filter is applied in both cases, on whatever rows the model now holds.
    MasterdataUi::filterByText(cxGrid1DBTableView1, searchFields(), text);
}

void TCorpListBase::cxButton3Click()
{
    // Refocusing the root reselects without narrowing, and the grid filter is cleared, so every
    // member shows again.
    cxDBTreeList2->focusId(ADOTable_customer_group.firstTopLevel());
    cxGrid1DBTableView1->clearFilter();
}

// ---------------------------------------------------------------------------
// Actions

void TCorpListBase::Action_SelectExecute()
{
    const int row = currentMemberRow();
    // With no current row, the code is empty and the id 0.
    ReturnValue = row >= 0 ? ADOTable_customer->value(row, QStringLiteral("Corp_code")).toString() : QString();
    ReturnID = row >= 0 ? ADOTable_customer->value(row, m_config.kind.memberKey).toInt() : 0;
    done(QDialog::Accepted);
}

void TCorpListBase::Action_CheckReturnValueExecute()
{
    // Only in picker mode: an empty ReturnValue turns any result into Rejected.
    if (SelectMode == 1)
        m_closeResult = ReturnValue.isEmpty() ? QDialog::Rejected : QDialog::Accepted;
}

void TCorpListBase::done(int r)
{
    // Example: in picker mode with no current row, Select asks for Accepted, ReturnValue is empty,
    // and the dialog closes with Rejected.
    m_closeResult = r;
    ActionManager1->trigger(QStringLiteral("Action_CheckReturnValue"));
    // The picker's result does not depend on the action's right.
    Action_CheckReturnValueExecute();
    QDialog::done(m_closeResult);
}

// Does nothing here; the argument tells whether the card reported a positive ResultFlag.
void TCorpListBase::afterAdd(bool) {}

void TCorpListBase::Action_AddCustomerExecute()
{
    const int category = cxDBTreeList2->focusedId();
    if (!ADOTable_customer_group.node(category)) {
        MasterdataUi::info(QStringLiteral("请选择一个类别"));
        return;
    }
    // New members may only go into a category without sub-categories.
    if (ADOTable_customer_group.hasChildren(category)) {
        MasterdataUi::info(QStringLiteral("只能在没有子类的客户类别里增加客户"));
        return;
    }
    const int row = ADOTable_customer->appendRow();
    try {
        // If fetching the next code fails, the appended row is removed again before the error goes
        // on.
        ADOTable_customer->setValue(row, QStringLiteral("Corp_code"),
                                    GetAutoIncrementValue(QStringLiteral("customer_provider"), QStringLiteral("corp_code")));
    } catch (...) {
        ADOTable_customer->revertRow(row);
        throw;
    }
    // The new row is made current so the card's binder, built from the list's current row, edits
    // it.
    cxGrid1DBTableView1->setCurrentSourceRow(row);
    const ScreenOpener::Result r =
        ScreenOpener::instance().open(m_config.editorClass, {}, {QStringLiteral("ResultFlag")});
    // Every way out of the editor sends or drops its changes.
    if (ADOTable_customer->isModified())
        ADOTable_customer->revertAll();
    // afterAdd gets true only when the card was opened and returned a true ResultFlag.
    afterAdd(r.opened && r.values.value(QStringLiteral("ResultFlag")).toBool());
}

void TCorpListBase::Action_EditCustomerExecute()
{
    // The card edits the current row, so both a current row and a selection are required.
    if (currentMemberRow() < 0 || cxGrid1DBTableView1->selectedCount() == 0) {
        MasterdataUi::info(QStringLiteral("请选择一条记录"));
        return;
    }
    ScreenOpener::instance().open(m_config.editorClass, {}, {});
    if (ADOTable_customer->isModified())
        ADOTable_customer->revertAll();
}

void TCorpListBase::Action_DeleteCustomerExecute()
{
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选择一条客户记录"));
        return;
    }
    QStringList codes;
    for (int r : rows)
        codes << ADOTable_customer->value(r, QStringLiteral("Corp_code")).toString();
    // A non-empty text from useCheckMessage refuses the deletion and is shown.
    const QString refusal = useCheckMessage(codes);
    if (!refusal.isEmpty()) {
        MasterdataUi::info(refusal);
        return;
    }
    if (!MasterdataUi::confirm(QStringLiteral("确定要删除记录吗？")))
        return;
    // The rows are removed in the batch and sent at once. If sending fails, revertAll brings them
    // back before the error goes on.
    ADOTable_customer->removeRowList(rows);
    try {
        ADOTable_customer->submitAll();
    } catch (...) {
        ADOTable_customer->revertAll();
        throw;
    }
}
