/*
 * Dialog that edits one line of an order form held in a shared BatchTableModel; InitForm reads
 * DetailDataSet, DetailRow, EditMode and HeadCode on the first show. Typed text reaches the model
 * through a RowBinder when an editor is left, while the two combo boxes and the pickers write
 * through setField. Each change of the edited row is passed to GainBillDocument::lineFieldChanged.
 * takeSnapshot records the row after loading, adding and saving, and IsDataModified, the cancel
 * action and the close question all compare against that snapshot. EditMode 2 marks a freshly
 * appended line, and save and cancel both set it to 3.
 */
#include "Pelmora_Order_Form_GoodsEdit.h"

#include "ActionList.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "GainBillDocument.h"
#include "Guard.h"
#include "Prompter.h"
#include "RowBinder.h"
#include "ScreenOpener.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the most recently constructed dialog; the destructor clears it only if no later dialog
// has replaced it.
TPelmora_Order_Form_GoodsEdit_Frm* Pelmora_Order_Form_GoodsEdit_Frm = nullptr;

namespace {

// Lets ScreenOpener create this dialog from its class name.
const ScreenOpener::Registration registration(QStringLiteral("TPelmora_Order_Form_GoodsEdit_Frm"),
                                              [] { return new TPelmora_Order_Form_GoodsEdit_Frm(); });

// Opened by the order form's "添加货品".
const ActionCatalog::Entry catalogEntry({QStringLiteral("Pelmora_Order_Form_GoodsEdit_Frm"),
                                         &TPelmora_Order_Form_GoodsEdit_Frm::actionInfos,
                                         QStringLiteral("frm_GainBill"), QStringLiteral("Action_AddGoods")});

const QString kTable = QStringLiteral("Pelmora_Order_Form_Detail");
const QString kChanged = QStringLiteral("该货品内容已更改，是否要保存？");

using MasterdataUi::info;

// The whole text must match: an optional minus, up to 14 integer digits and up to `decimals`
// places. With 6, "-12.5" passes, "1.1234567" is refused, and empty text is accepted.
QValidator* decimalValidator(QObject* parent, int decimals)
{
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,14}(\\.\\d{0,%1})?").arg(decimals)), parent);
}

// Signals are blocked so that showing the stored key does not look like a change. A null key, or a
// key missing from the list, leaves no item selected.
void selectKey(QComboBox* box, const QVariant& key)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(key.isNull() ? -1 : box->findData(key.toString().trimmed()));
}

} // namespace

QList<ActionInfo> TPelmora_Order_Form_GoodsEdit_Frm::actionInfos()
{
    return {{QStringLiteral("Action_AddGoods"), QStringLiteral("增加下个商品")},
            {QStringLiteral("Action_SaveAndExit"), QStringLiteral("保存并退出")},
            {QStringLiteral("Action_Save"), QStringLiteral("保存")},
            {QStringLiteral("Action_Cancle"), QStringLiteral("取消")},
            {QStringLiteral("Action_Exit"), QStringLiteral("退出")},
            {QStringLiteral("Action1"), QStringLiteral("显示客户单价表")}};
}

TPelmora_Order_Form_GoodsEdit_Frm::TPelmora_Order_Form_GoodsEdit_Frm(QWidget* parent) : TCloseQueryDialog(parent)
{
    Pelmora_Order_Form_GoodsEdit_Frm = this;
    setObjectName(QStringLiteral("Pelmora_Order_Form_GoodsEdit_Frm"));
    setWindowTitle(QStringLiteral("商品编辑界面"));
    setMinimumWidth(350);

    ActionManager1 = new ActionList(this);
    ActionManager1->add(actionInfos());
    // Action_Exit and Action1 are listed but get no handler here.
    ActionManager1->setHandler(QStringLiteral("Action_AddGoods"), [this] { Action_AddGoodsExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_SaveAndExit"), [this] { Action_SaveAndExitExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Save"), [this] { Action_SaveExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Cancle"), [this] { Action_CancleExecute(); });

    buildUi();

    Guard::connect(SpeedButton_AddGoods, &QToolButton::clicked, this,
                   [this] { ActionManager1->trigger(QStringLiteral("Action_AddGoods")); });
    Guard::connect(SpeedButton_SaveAndExit, &QToolButton::clicked, this,
                   [this] { ActionManager1->trigger(QStringLiteral("Action_SaveAndExit")); });
    // Close ends the dialog directly instead of going through an action.
    Guard::connect(SpeedButton_Close, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    Guard::connect(cxButton_GoodsName, &QToolButton::clicked, this, [this] { cxButton_GoodsNameClick(); });
    Guard::connect(cxButton_Unit, &QToolButton::clicked, this, [this] { cxButton_UnitClick(); });
    // activated fires only on a user choice, so the reselection done in showRow never writes back
    // to the model.
    Guard::connect(cxDBLookupComboBox_GoodsName, &QComboBox::activated, this, [this](int i) {
        chooseGoodsName(cxDBLookupComboBox_GoodsName->itemData(i).toString());
        cxDBTextEdit_Qty->setFocus();
    });
    Guard::connect(cxDBLookupComboBox_Unit, &QComboBox::activated, this,
                   [this](int i) { chooseUnit(cxDBLookupComboBox_Unit->itemData(i).toString()); });
    // The amount follows price and quantity as soon as either is left.
    for (QLineEdit* e : {cxDBTextEdit_Price, cxDBTextEdit_Qty, cxDBTextEdit_TotalPrice})
        Guard::connect(e, &QLineEdit::editingFinished, this, [this] { postEdits(); });
}

TPelmora_Order_Form_GoodsEdit_Frm::~TPelmora_Order_Form_GoodsEdit_Frm()
{
    if (Pelmora_Order_Form_GoodsEdit_Frm == this)
        Pelmora_Order_Form_GoodsEdit_Frm = nullptr;
}

void TPelmora_Order_Form_GoodsEdit_Frm::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(4);

    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("货品编辑"), {18});
    auto button = [&](const QString& name, const QString& caption) {
        return MasterdataUi::toolButton(tp.panel, name, caption, QSize(56, 28));
    };
    SpeedButton_AddGoods = button(QStringLiteral("SpeedButton_AddGoods"), QStringLiteral("增加下个商品"));
    SpeedButton_SaveAndExit = button(QStringLiteral("SpeedButton_SaveAndExit"), QStringLiteral("保存并关闭"));
    SpeedButton_Close = button(QStringLiteral("SpeedButton_Close"), QStringLiteral("关闭"));
    SpeedButton_CustomerPrice = button(QStringLiteral("SpeedButton_CustomerPrice"), QStringLiteral("客户单价表"));
    SpeedButton_CustomerPrice->setVisible(false);
    tp.addRight({SpeedButton_CustomerPrice, SpeedButton_AddGoods, SpeedButton_SaveAndExit, SpeedButton_Close});
    root->addWidget(tp.panel);

    auto* group = new QGroupBox(QStringLiteral("基本资料"), this);
    group->setObjectName(QStringLiteral("dxLayoutGroup_Basic"));
    group->setStyleSheet(QStringLiteral("QGroupBox { border: 0; margin-top: 16px; } "
                                        "QGroupBox::title { color: #4A7AC9; subcontrol-origin: margin; left: 6px; }"));
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(10, 6, 10, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 1);
    root->addWidget(group, 1);

    int r = 0;
    auto add = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        auto* label = new QLabel(caption, group);
        label->setBuddy(w);
        grid->addWidget(label, r, 0);
        if (extra) {
            auto* line = new QHBoxLayout;
            line->addWidget(w, 1);
            line->addWidget(extra);
            grid->addLayout(line, r, 1);
        } else {
            grid->addWidget(w, r, 1);
        }
        ++r;
    };
    auto lineEdit = [&](const QString& name) {
        auto* e = new QLineEdit(group);
        e->setObjectName(name);
        return e;
    };
    auto picker = [&](const QString& name, const QString& tip) {
        auto* b = new QToolButton(group);
        b->setObjectName(name);
        b->setText(QStringLiteral("..."));
        b->setToolTip(tip);
        return b;
    };

    cxDBTextEdit_GoodsCode = lineEdit(QStringLiteral("cxDBTextEdit_GoodsCode"));
    cxDBTextEdit_GoodsCode->setStyleSheet(QStringLiteral("QLineEdit { background: #EAF1FB; }"));
    add(QStringLiteral("货品编号："), cxDBTextEdit_GoodsCode);
    cxDBLookupComboBox_GoodsName = new QComboBox(group);
    cxDBLookupComboBox_GoodsName->setObjectName(QStringLiteral("cxDBLookupComboBox_GoodsName"));
    cxButton_GoodsName = picker(QStringLiteral("cxButton_GoodsName"), QStringLiteral("选择货品名称"));
    add(QStringLiteral("货品名称："), cxDBLookupComboBox_GoodsName, cxButton_GoodsName);
    cxDBTextEdit_ModelSize = lineEdit(QStringLiteral("cxDBTextEdit_ModelSize"));
    add(QStringLiteral("货品规格："), cxDBTextEdit_ModelSize);
    cxDBLookupComboBox_Unit = new QComboBox(group);
    cxDBLookupComboBox_Unit->setObjectName(QStringLiteral("cxDBLookupComboBox_Unit"));
    cxButton_Unit = picker(QStringLiteral("cxButton_Unit"), QStringLiteral("选择计量单位"));
    add(QStringLiteral("计量单位"), cxDBLookupComboBox_Unit, cxButton_Unit);
    cxDBTextEdit_Price = lineEdit(QStringLiteral("cxDBTextEdit_Price"));
    cxDBTextEdit_Price->setValidator(decimalValidator(this, 6));
    add(QStringLiteral("单价："), cxDBTextEdit_Price);
    cxDBTextEdit_Qty = lineEdit(QStringLiteral("cxDBTextEdit_Qty"));
    cxDBTextEdit_Qty->setValidator(decimalValidator(this, 8));
    cxDBTextEdit_Qty->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFF99; }"));
    add(QStringLiteral("货品数量："), cxDBTextEdit_Qty);
    cxDBTextEdit_TotalPrice = lineEdit(QStringLiteral("cxDBTextEdit_TotalPrice"));
    cxDBTextEdit_TotalPrice->setValidator(decimalValidator(this, 6));
    add(QStringLiteral("合计金额："), cxDBTextEdit_TotalPrice);
    grid->setRowStretch(r, 1);

    resize(420, 300);
}

// ---------------------------------------------------------------------------

void TPelmora_Order_Form_GoodsEdit_Frm::showEvent(QShowEvent* e)
{
    TCloseQueryDialog::showEvent(e);
    // InitForm runs once, at the first show, so later shows keep the existing binding and
    // snapshot.
    if (m_shown)
        return;
    m_shown = true;
    Guard::run([this] { InitForm(); });
}

void TPelmora_Order_Form_GoodsEdit_Frm::InitForm()
{
    m_model = qobject_cast<BatchTableModel*>(DetailDataSet);
    // A row outside the model gives -1, which later disables every editor.
    m_row = m_model && DetailRow >= 0 && DetailRow < m_model->rowCount() ? DetailRow : -1;
    // EditMode 2 is a newly appended line. Only then can the goods code be typed and another line
    // be added.
    SpeedButton_AddGoods->setVisible(EditMode == 2);
    cxDBTextEdit_GoodsCode->setEnabled(EditMode == 2);
    if (!m_model)
        return;
    // Typed text is written in this order: a typed amount first, so that a
    // changed price or quantity computes it anew.
    m_binder = new RowBinder(m_model, m_row, this);
    m_binder->bind(cxDBTextEdit_GoodsCode, QStringLiteral("Goods_Code"));
    m_binder->bind(cxDBTextEdit_ModelSize, QStringLiteral("Model_Size"));
    m_binder->bind(cxDBTextEdit_TotalPrice, QStringLiteral("Total_Price"), QStringLiteral("合计金额"));
    m_binder->bind(cxDBTextEdit_Price, QStringLiteral("Price"), QStringLiteral("单价"));
    m_binder->bind(cxDBTextEdit_Qty, QStringLiteral("QTY"), QStringLiteral("货品数量"));
    // Changes to the row from the binder, the combos or anywhere else all reach modelChanged.
    Guard::connect(m_model.data(), &QAbstractItemModel::dataChanged, this,
                   [this](const QModelIndex& a, const QModelIndex& b) { modelChanged(a, b); });
    ADOQuery_LK_Goods_name = GridLookup::valueList(kTable, QStringLiteral("Goods_name"), this);
    ADOQuery_LK_Goods_Unit = GridLookup::valueList(kTable, QStringLiteral("Goods_Unit"), this);
    // The lookups are filled before showRow, so it can select the row's stored keys.
    loadLookups();
    takeSnapshot();
    showRow();
}

void TPelmora_Order_Form_GoodsEdit_Frm::loadLookups()
{
    const struct {
        QComboBox* box;
        GridLookup* lookup;
    } pairs[] = {{cxDBLookupComboBox_GoodsName, ADOQuery_LK_Goods_name}, {cxDBLookupComboBox_Unit, ADOQuery_LK_Goods_Unit}};
    for (const auto& p : pairs) {
        if (!p.lookup)
            continue;
        // Clearing with signals blocked drops the current selection, so callers run showRow
        // afterwards to select the key again. Each item shows its text and carries the key as
        // data.
        p.lookup->refresh();
        const QSignalBlocker block(p.box);
        p.box->clear();
        for (const auto& [key, text] : p.lookup->items())
            p.box->addItem(text, key);
    }
}

void TPelmora_Order_Form_GoodsEdit_Frm::showRow()
{
    const bool has = m_model && m_row >= 0 && m_row < m_model->rowCount();
    if (m_binder) {
        m_binder->setRow(has ? m_row : -1);
    }
    // The combos are not bound, so they are reselected from the model on every call.
    selectKey(cxDBLookupComboBox_GoodsName, has ? m_model->value(m_row, QStringLiteral("Goods_name")) : QVariant());
    selectKey(cxDBLookupComboBox_Unit, has ? m_model->value(m_row, QStringLiteral("Goods_Unit")) : QVariant());
    for (QWidget* w : std::initializer_list<QWidget*>{cxDBLookupComboBox_GoodsName, cxButton_GoodsName,
                                                      cxDBTextEdit_ModelSize, cxDBLookupComboBox_Unit, cxButton_Unit,
                                                      cxDBTextEdit_Price, cxDBTextEdit_Qty, cxDBTextEdit_TotalPrice})
        w->setEnabled(has);
    // With a row, the goods code keeps the enabled state set by InitForm and the save action;
    // without a row it is disabled too.
    if (!has)
        cxDBTextEdit_GoodsCode->setEnabled(false);
}

void TPelmora_Order_Form_GoodsEdit_Frm::takeSnapshot()
{
    m_snapshot.clear();
    if (!m_model || m_row < 0)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_snapshot << m_model->value(m_row, c);
    // The cancel action uses this: a row that had no cached change can simply be reverted.
    m_snapshotUnchanged = m_model->rowState(m_row) == BatchTableModel::RowState::Unchanged;
}

void TPelmora_Order_Form_GoodsEdit_Frm::modelChanged(const QModelIndex& from, const QModelIndex& to)
{
    // Changes to other rows, and the writes made while cancelling, are skipped so that
    // lineFieldChanged does not act on the restored values.
    if (m_restoring || m_row < from.row() || m_row > to.row())
        return;
    for (int c = from.column(); c <= to.column(); ++c)
        GainBillDocument::lineFieldChanged(m_model, m_row, m_model->fieldName(c));
}

void TPelmora_Order_Form_GoodsEdit_Frm::postEdits()
{
    // There is nothing to write unless an editor holds typed text that has not been posted.
    if (!m_binder || m_row < 0 || !m_binder->isEditing())
        return;
    m_binder->post();
    // Refreshes the combos and enabled states after the binder's write.
    showRow();
}

void TPelmora_Order_Form_GoodsEdit_Frm::setField(const QString& field, const QVariant& value)
{
    if (!m_model || m_row < 0)
        return;
    // Pending typed text is written first, so it is neither lost nor applied after this value.
    postEdits();
    m_model->setValue(m_row, field, value);
    showRow();
}

bool TPelmora_Order_Form_GoodsEdit_Frm::IsDataModified()
{
    if (!m_model || m_row < 0)
        return false;
    // A new line counts as modified until it is saved or cancelled, so leaving it always asks.
    if (EditMode == 2)
        return true;
    if (m_binder && m_binder->isEditing())
        return true;
    for (int c = 0; c < m_snapshot.size(); ++c) {
        const QVariant v = m_model->value(m_row, c);
        // Compares null-ness and text, so the same value held as another type (int 5 against "5")
        // is not counted as a change.
        if (v.isNull() != m_snapshot[c].isNull() || v.toString() != m_snapshot[c].toString())
            return true;
    }
    return false;
}

bool TPelmora_Order_Form_GoodsEdit_Frm::CheckInput()
{
    postEdits();
    if (!m_model || m_row < 0)
        return false;
    // The third argument tells checkLine whether the line is new. An empty message means the line
    // is complete.
    const QString message = GainBillDocument::checkLine(m_model, m_row, EditMode == 2);
    showRow();
    if (message.isEmpty())
        return true;
    info(message);
    return false;
}

// ---------------------------------------------------------------------------
// Actions

void TPelmora_Order_Form_GoodsEdit_Frm::Action_SaveExecute()
{
    // No model or database call is made here. Saving makes the current values the new baseline and
    // locks the goods code.
    if (!IsDataModified() || !CheckInput())
        return;
    EditMode = 3;
    takeSnapshot();
    cxDBTextEdit_GoodsCode->setEnabled(false);
}

void TPelmora_Order_Form_GoodsEdit_Frm::Action_CancleExecute()
{
    if (IsDataModified() && m_model && m_row >= 0) {
        // A new line is removed from the cache, and the dialog is left without a row, so every
        // editor is disabled.
        if (EditMode == 2) {
            m_model->removeRowList({m_row});
            m_row = -1;
            m_snapshot.clear();
        } else if (m_snapshotUnchanged) {
            // A row that was unchanged at the snapshot is reverted as a whole, which also drops
            // its derived values.
            m_model->revertRow(m_row);
        } else {
            // The earlier values as they were, amounts included.
            m_restoring = true;
            // m_restoring is reset even if a write throws. Only the columns whose value or
            // null-ness differs are rewritten.
            const auto done = qScopeGuard([this] { m_restoring = false; });
            for (int c = 0; c < m_snapshot.size(); ++c)
                if (m_model->value(m_row, c) != m_snapshot[c]
                    || m_model->value(m_row, c).isNull() != m_snapshot[c].isNull())
                    m_model->setValue(m_row, c, m_snapshot[c]);
        }
    }
    // Reloading the binder drops any typed text, so the editors show the model's values again.
    EditMode = 3;
    if (m_binder)
        m_binder->load();
    showRow();
}

void TPelmora_Order_Form_GoodsEdit_Frm::Action_SaveAndExitExecute()
{
    if (IsDataModified()) {
        if (!CheckInput())
            return;
        ActionManager1->execute(QStringLiteral("Action_Save"));
        // If the row is still modified, the save did not take effect and the dialog stays open.
        if (IsDataModified())
            return;
    }
    done(QDialog::Accepted);
}

void TPelmora_Order_Form_GoodsEdit_Frm::Action_AddGoodsExecute()
{
    // A new line needs the order form's code to belong to.
    if (!m_model || HeadCode.isEmpty())
        return;
    if (IsDataModified()) {
        if (!CheckInput())
            return;
        ActionManager1->execute(QStringLiteral("Action_Save"));
        // Unless the current line's save took effect, no new line is appended.
        if (IsDataModified())
            return;
    }
    // The appended line becomes the one being edited, and its fresh values become the snapshot.
    m_row = GainBillDocument::appendLine(m_model, HeadCode);
    EditMode = 2;
    takeSnapshot();
    showRow();
}

// ---------------------------------------------------------------------------
// Look-ups and pickers

void TPelmora_Order_Form_GoodsEdit_Frm::chooseGoodsName(const QString& statusValue)
{
    setField(QStringLiteral("Goods_name"), statusValue);
}

void TPelmora_Order_Form_GoodsEdit_Frm::chooseUnit(const QString& statusValue)
{
    setField(QStringLiteral("Goods_Unit"), statusValue);
}

void TPelmora_Order_Form_GoodsEdit_Frm::pick(const QString& field)
{
    // Opens the field-status picker for this table and field, and reads back ReturnValue.
    const ScreenOpener::Result r = ScreenOpener::instance().open(
        QStringLiteral("TSys_TableFieldStatus_frm"),
        {{QStringLiteral("ShowAllLists"), 0}, {QStringLiteral("PickTableName"), kTable},
         {QStringLiteral("PickFieldName"), field}},
        {QStringLiteral("ReturnValue")});
    // Entries added in the picker appear in the look-ups.
    loadLookups();
    showRow();
    const QString value = r.values.value(QStringLiteral("ReturnValue")).toString();
    // An empty return leaves the field as it was.
    if (!value.isEmpty())
        setField(field, value);
}

void TPelmora_Order_Form_GoodsEdit_Frm::cxButton_GoodsNameClick() { pick(QStringLiteral("Goods_name")); }

void TPelmora_Order_Form_GoodsEdit_Frm::cxButton_UnitClick() { pick(QStringLiteral("Goods_Unit")); }

// ---------------------------------------------------------------------------

bool TPelmora_Order_Form_GoodsEdit_Frm::FormCloseQuery()
{
    // close starts false, so the dialog stays open unless closeQuery returns true.
    bool close = false;
    Guard::run([&] { close = closeQuery(); });
    return close;
}

bool TPelmora_Order_Form_GoodsEdit_Frm::closeQuery()
{
    // Typed text is posted first so the modified check sees it.
    postEdits();
    if (!IsDataModified())
        return true;
    const QMessageBox::StandardButton answer = Prompter::instance().message(
        QMessageBox::Question, QStringLiteral("确认"), kChanged, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // No discards the changes through cancel and closes. Yes checks and saves, and closes only if
    // nothing is left unsaved.
    if (answer == QMessageBox::No) {
        ActionManager1->trigger(QStringLiteral("Action_Cancle"));
        return true;
    }
    if (!CheckInput())
        return false;
    ActionManager1->trigger(QStringLiteral("Action_Save"));
    return !IsDataModified();
}
