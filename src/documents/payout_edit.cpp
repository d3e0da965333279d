/*
 * A dialog that edits one payout row in place, in the head model of the payout list (frm_payout)
 * and at the row that list names. A RowBinder carries the amount and the remark between their
 * editors and the row. The date is shown and read by hand through PayoutRecords' text conversions.
 * Each tool button and action goes through ActionManager1 to a member handler. Save, add-next and
 * close all post the typed values first, check them, then submit. Leaving runs through
 * FormCloseQuery, and EditMode 2 marks a new row that has not been saved.
 */
#include "payout_edit.h"

#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "Guard.h"
#include "MasterdataUi.h"
#include "PayoutRecords.h"
#include "RowBinder.h"
#include "ScreenOpener.h"
#include "payput.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only while it still points at this dialog, so a
// newer dialog's pointer survives an older one's destruction.
Tfrm_payout_edit* frm_payout_edit = nullptr;

namespace {
const ScreenOpener::Registration registration(QStringLiteral("Tfrm_payout_edit"),
                                              [] { return new Tfrm_payout_edit(); });
const ActionCatalog::Entry catalog({QStringLiteral("frm_payout_edit"), &Tfrm_payout_edit::actionInfos,
                                    QStringLiteral("frm_payout"), QStringLiteral("Action_Edit")});

const QString kChanged = QStringLiteral("该货品内容已更改，是否要保存？");
const QString kPaytime = QStringLiteral("paytime");
const QString kTotal = QStringLiteral("totalprice");

QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    return MasterdataUi::toolButton(parent, objectName, caption, QSize(64, 28));
}
} // namespace

// Refuses to open without the list dialog or without a selected head row. The dialog shares the
// list's model, so its edits live in that model's cache until submitted.
Tfrm_payout_edit::Tfrm_payout_edit(QWidget* parent) : QDialog(parent), m_list(frm_payout)
{
    if (!m_list || !m_list->ADOQuery_Head->isSelected())
        throw AppError(QStringLiteral("支出编辑只能从支出管理中打开。"));
    frm_payout_edit = this;
    setObjectName(QStringLiteral("frm_payout_edit"));
    setWindowTitle(QStringLiteral("支出编辑"));
    m_model = m_list->ADOQuery_Head;
    m_row = m_list->EditRow();
    m_binder = new RowBinder(m_model, m_row, this);
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));

    buildUi();

    ActionManager1->add(actionInfos());
    const struct {
        const char* name;
        void (Tfrm_payout_edit::*fn)();
    } handlers[] = {{"Action_SaveAndExit", &Tfrm_payout_edit::Action_SaveAndExitExecute},
                    {"Action_AddGoods", &Tfrm_payout_edit::Action_AddGoodsExecute},
                    {"Action_Save", &Tfrm_payout_edit::Action_SaveExecute},
                    {"Action_Cancle", &Tfrm_payout_edit::Action_CancleExecute},
                    {"Action_Exit", &Tfrm_payout_edit::Action_ExitExecute}};
    for (const auto& h : handlers) {
        // The member pointer is copied into the lambda, because `handlers` is local to the
        // constructor and gone by the time an action fires.
        auto fn = h.fn;
        ActionManager1->setHandler(QLatin1String(h.name), [this, fn] { (this->*fn)(); });
    }
    Guard::connect(SpeedButton_AddGoods, &QToolButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_AddGoods")); });
    Guard::connect(SpeedButton_SaveAndExit, &QToolButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_SaveAndExit")); });
    Guard::connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
}

Tfrm_payout_edit::~Tfrm_payout_edit()
{
    if (frm_payout_edit == this)
        frm_payout_edit = nullptr;
}

QList<ActionInfo> Tfrm_payout_edit::actionInfos()
{
    return {{QStringLiteral("Action_SaveAndExit"), QStringLiteral("保存并关闭")},
            {QStringLiteral("Action_AddGoods"), QStringLiteral("增加下个商品")},
            {QStringLiteral("Action_Save"), QStringLiteral("保存")},
            {QStringLiteral("Action_Cancle"), QStringLiteral("取消")},
            {QStringLiteral("Action_Exit"), QStringLiteral("退出")}};
}

void Tfrm_payout_edit::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);

    const MasterdataUi::TitlePanel tp = MasterdataUi::titlePanel(this, QStringLiteral("支出项"), {18});
    Label1 = tp.title;
    Label1->setObjectName(QStringLiteral("Label1"));
    SpeedButton_AddGoods = toolButton(tp.panel, QStringLiteral("SpeedButton_AddGoods"), QStringLiteral("增加下个商品"));
    SpeedButton_SaveAndExit =
        toolButton(tp.panel, QStringLiteral("SpeedButton_SaveAndExit"), QStringLiteral("保存并关闭"));
    SpeedButton2 = toolButton(tp.panel, QStringLiteral("SpeedButton2"), QStringLiteral("关闭"));
    tp.addRight({SpeedButton_AddGoods, SpeedButton_SaveAndExit, SpeedButton2});
    root->addWidget(tp.panel);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("dxLayoutControl1"));
    MasterdataUi::applyStyle(body, QStringLiteral("dxLayoutWebLookAndFeel2"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 0, 10, 0);
    auto* group = new QGroupBox(QStringLiteral("基本资料"), body);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    bodyLayout->addWidget(group, 1);
    root->addWidget(body, 1);

    // Each call adds a caption and a line edit on one grid row, with the caption as the edit's
    // buddy. It returns the edit.
    auto line = [&](int row, const QString& caption, const QString& name) {
        auto* label = new QLabel(caption, group);
        auto* e = new QLineEdit(group);
        e->setObjectName(name);
        label->setBuddy(e);
        grid->addWidget(label, row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    // The date editor is not bound: showRow fills it and postEdits writes it back.
    cxDBTextEdit_paytime = line(0, QStringLiteral("发生日期"), QStringLiteral("cxDBTextEdit_paytime"));
    cxDBTextEdit_paytime->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    cxDBTextEdit_totalprice = line(1, QStringLiteral("支出金额："), QStringLiteral("cxDBTextEdit_totalprice"));
    auto* remarkLabel = new QLabel(QStringLiteral("支出备注："), group);
    grid->addWidget(remarkLabel, 2, 0, 1, 2);
    cxDBMemo_remark = new QPlainTextEdit(group);
    cxDBMemo_remark->setObjectName(QStringLiteral("cxDBMemo_remark"));
    cxDBMemo_remark->setTabChangesFocus(true);
    remarkLabel->setBuddy(cxDBMemo_remark);
    grid->addWidget(cxDBMemo_remark, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);

    m_binder->bind(cxDBTextEdit_totalprice, kTotal, QStringLiteral("支出金额"));
    m_binder->bind(cxDBMemo_remark, QStringLiteral("remark"));
    showRow();
    resize(460, 320);
}

// ---------------------------------------------------------------------------

void Tfrm_payout_edit::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs only on the first show. Later shows, such as after a minimise, keep what is on
    // screen.
    if (!m_shown) {
        m_shown = true;
        Guard::run([this] { FormShow(); });
    }
}

void Tfrm_payout_edit::FormShow()
{
    Label1->setText(PayoutRecords::kind(m_list->PayoutKind).label);
    // Only a row being added offers "add the next one".
    const bool adding = EditMode == 2;
    ActionManager1->action(QStringLiteral("Action_AddGoods"))->setVisible(adding);
    SpeedButton_AddGoods->setVisible(adding);
    showRow();
}

void Tfrm_payout_edit::showRow()
{
    m_binder->setRow(m_row);
    cxDBTextEdit_paytime->setText(PayoutRecords::dateText(m_model->value(m_row, kPaytime)));
}

bool Tfrm_payout_edit::dateEditing() const
{
    // Editor text that differs from the stored date's text counts as an unposted edit.
    return cxDBTextEdit_paytime->text() != PayoutRecords::dateText(m_model->value(m_row, kPaytime));
}

bool Tfrm_payout_edit::IsDataModified() const
{
    // A row being added (EditMode 2) always counts as modified, even when nothing was typed. The
    // bounds test covers m_row = -1 after a new row was cancelled.
    const bool rowChanged =
        m_row >= 0 && m_row < m_model->rowCount() && m_model->rowState(m_row) != BatchTableModel::RowState::Unchanged;
    return EditMode == 2 || rowChanged || m_binder->isEditing() || dateEditing();
}

void Tfrm_payout_edit::postEdits()
{
    if (m_row < 0 || m_row >= m_model->rowCount())
        return;
    // Both values are read before either is written: bad text reaches nothing.
    const bool amountTyped = RowBinder::editorText(cxDBTextEdit_totalprice)
                             != (m_model->value(m_row, kTotal).isNull() ? QString()
                                                                        : m_model->value(m_row, kTotal).toString());
    const QVariant amount = amountTyped ? PayoutRecords::amountValue(cxDBTextEdit_totalprice->text()) : QVariant();
    const bool dateTyped = dateEditing();
    const QVariant date = dateTyped ? PayoutRecords::dateValue(cxDBTextEdit_paytime->text()) : QVariant();
    if (amountTyped)
        m_model->setValue(m_row, kTotal, amount);
    if (dateTyped)
        m_model->setValue(m_row, kPaytime, date);
    // The bound fields are posted after the amount and the date. showRow then shows the date as
    // stored, in its normalised text.
    m_binder->post();
    showRow();
}

bool Tfrm_payout_edit::CheckInput()
{
    if (QWidget* f = focusWidget())
        f->clearFocus();
    postEdits();
    // Empty means the row has everything a save needs; otherwise the text names what is missing.
    const QString missing = PayoutRecords::missingText(m_model, m_row);
    if (missing.isEmpty())
        return true;
    MasterdataUi::info(missing);
    return false;
}

void Tfrm_payout_edit::cancelEdits()
{
    // `added` is read before the revert, because reverting an inserted row removes it and its
    // state can no longer be asked.
    const bool valid = m_row >= 0 && m_row < m_model->rowCount();
    const bool added = valid && m_model->rowState(m_row) == BatchTableModel::RowState::Inserted;
    if (valid && IsDataModified())
        m_model->revertRow(m_row);
    // A new row is gone with its changes.
    if (added)
        m_row = -1;
    // 3 leaves add mode, so IsDataModified falls back to the row's state and the editors.
    EditMode = 3;
    showRow();
}

// ---------------------------------------------------------------------------
// Actions

void Tfrm_payout_edit::Action_SaveExecute()
{
    if (!IsDataModified() || !CheckInput())
        return;
    // Submits every pending change of the shared model, not just this row. If it throws, EditMode
    // keeps its value and the row still counts as modified.
    m_model->submitAll();
    // Only a save that reached the database makes the row a stored one.
    EditMode = 3;
    showRow();
}

void Tfrm_payout_edit::Action_SaveAndExitExecute()
{
    if (IsDataModified()) {
        if (!CheckInput())
            return;
        // Goes through the action so the save runs as Action_Save does. A row still modified
        // afterwards means the save did not land, and the dialog stays open.
        ActionManager1->execute(QStringLiteral("Action_Save"));
        if (IsDataModified())
            return;
    }
    // closeEvent reads this result; it only applies if the close is not refused.
    m_closeResult = QDialog::Accepted;
    close();
}

void Tfrm_payout_edit::Action_AddGoodsExecute()
{
    if (QWidget* f = focusWidget())
        f->clearFocus();
    if (IsDataModified()) {
        if (!CheckInput())
            return;
        ActionManager1->execute(QStringLiteral("Action_Save"));
        if (IsDataModified())
            return;
    }
    // The new row is appended to the shared model; EditMode 2 keeps it counted as modified until
    // it is saved or cancelled.
    m_row = PayoutRecords::appendNew(m_model, m_list->PayoutKind);
    EditMode = 2;
    showRow();
    cxDBTextEdit_totalprice->setFocus();
}

void Tfrm_payout_edit::Action_CancleExecute() { cancelEdits(); }

void Tfrm_payout_edit::Action_ExitExecute() { close(); }

// ---------------------------------------------------------------------------
// Closing

bool Tfrm_payout_edit::FormCloseQuery()
{
    // True lets the dialog close. Yes saves, and the dialog closes only if the save left nothing
    // modified; an exception inside Guard::run leaves `saved` false.
    if (!IsDataModified())
        return true;
    if (!MasterdataUi::confirm(kChanged)) {
        // No always closes: the discard needs no right.
        cancelEdits();
        return true;
    }
    bool saved = false;
    Guard::run([&] {
        if (!CheckInput())
            return;
        ActionManager1->execute(QStringLiteral("Action_Save"));
        saved = !IsDataModified();
    });
    return saved;
}

void Tfrm_payout_edit::SpeedButton2Click()
{
    m_closeResult = QDialog::Accepted;
    close();
}

void Tfrm_payout_edit::closeEvent(QCloseEvent* e)
{
    // The pending result is taken and reset, so a close from the title bar or Escape ends as
    // Rejected. A refused close also drops an Accepted that was set before it.
    const int result = m_closeResult;
    m_closeResult = QDialog::Rejected;
    bool close = false;
    // An exception in FormCloseQuery leaves `close` false, so the dialog stays open.
    Guard::run([&] { close = FormCloseQuery(); });
    if (close) {
        e->accept();
        QDialog::done(result);
    } else {
        e->ignore();
    }
}

void Tfrm_payout_edit::reject()
{
    // Escape asks like "关闭".
    close();
}
