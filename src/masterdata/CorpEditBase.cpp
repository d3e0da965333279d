/*
 * A card dialog for a customer or a supplier that edits one row of the opening list's
 * BatchTableModel through a RowBinder, instead of holding data of its own. Subclasses build the
 * card with addGroup, addLine and addMemo, then call finishLayout. Saving runs from the button
 * through the action list into saveRow: post the editors into the model, check the code, then
 * submit the whole batch. Every way of closing — the close button, Escape, the window's close box,
 * cancel — ends in closeEvent and FormCloseQuery, which either saves, reverts the row or keeps the
 * dialog open.
 */
#include "CorpEditBase.h"
#include "Guard.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "CorpListBase.h"
#include "CorpRecords.h"
#include "MasterdataUi.h"
#include "RowBinder.h"
#include "ActionList.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "TextRules.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCorpEditBase::TCorpEditBase(TCorpListBase* list, const QString& objectName, const QString& caption,
                             const QString& table, const QString& codeCaption, QWidget* parent)
    : QDialog(parent), m_list(list), m_table(table), m_codeCaption(codeCaption)
{
    // The model and the row come from the list, so without one the card cannot be built.
    if (!list)
        throw AppError(QStringLiteral("%1只能从列表中打开。").arg(caption));
    setObjectName(objectName);
    setWindowTitle(caption);
    m_model = list->ADOTable_customer;
    // The binder is fixed to the list's current row when the card is built. Callers must make the
    // wanted row current before opening the card.
    m_binder = new RowBinder(m_model, list->currentMemberRow(), this);
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));

    auto* root = new QVBoxLayout(this);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("dxLayoutControl1"));
    // The layout is not kept in a variable; addGroup and finishLayout fetch it again through
    // m_body->layout().
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    MasterdataUi::applyStyle(m_body, QStringLiteral("dxLayoutWebLookAndFeel2"));
    root->addWidget(m_body, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    cxButton2 = new QPushButton(QStringLiteral("保存"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton3 = new QPushButton(QStringLiteral("取消"), this);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    cxButton1 = new QPushButton(QStringLiteral("关闭"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    for (QPushButton* b : {cxButton2, cxButton3, cxButton1}) {
        // Turning off autoDefault keeps Enter in a line edit from pressing one of the dialog's
        // buttons.
        b->setAutoDefault(false);
        b->setMinimumWidth(72);
        m_buttons->addWidget(b);
    }
    root->addLayout(m_buttons);

    ActionManager1->add(actionInfos());
    // Save and cancel go through the action list by name rather than calling the handlers
    // directly; close does not.
    ActionManager1->setHandler(QStringLiteral("Action_Save"), [this] { Action_SaveExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Cancel"), [this] { Action_CancelExecute(); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { ActionManager1->trigger(QStringLiteral("Action_Save")); });
    Guard::connect(cxButton3, &QPushButton::clicked, this, [this] { ActionManager1->trigger(QStringLiteral("Action_Cancel")); });
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { close(); });
}

TCorpEditBase::~TCorpEditBase() = default;

QList<ActionInfo> TCorpEditBase::actionInfos()
{
    // Three actions are listed, and only save and cancel get handlers in this class.
    return {{QStringLiteral("Action_Save"), QStringLiteral("保存")},
            {QStringLiteral("Action_Cancel"), QStringLiteral("取消修改")},
            {QStringLiteral("Action_Edit"), QStringLiteral("修改")}};
}

void TCorpEditBase::cxButton6Click()
{
    RegisterFormActions(*ActionManager1, this, QStringLiteral("action_editcustomer"), 269);
}

// Each group is a four-column grid: caption, editor, caption, editor. The editor columns 1 and 3
// share the spare width.
QGroupBox* TCorpEditBase::addGroup(const QString& caption)
{
    auto* g = new QGroupBox(caption, m_body);
    auto* grid = new QGridLayout(g);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Captions line up from group to group.
    const int captionWidth = g->fontMetrics().horizontalAdvance(QStringLiteral("    到站电话")) + 6;
    grid->setColumnMinimumWidth(0, captionWidth);
    grid->setColumnMinimumWidth(2, captionWidth);
    m_body->layout()->addWidget(g);
    return g;
}

// col picks the pair of grid columns: col 0 → caption 0 and editor 1, col 1 → caption 2 and editor
// 3. Each editor is bound to its field and recorded for editorOf.
QLineEdit* TCorpEditBase::addLine(QGroupBox* group, int row, int col, const QString& caption, const QString& field)
{
    auto* grid = static_cast<QGridLayout*>(group->layout());
    auto* label = new QLabel(caption, group);
    auto* e = new QLineEdit(group);
    e->setObjectName(QStringLiteral("cxDBTextEdit_") + field);
    e->setMinimumWidth(150);
    label->setBuddy(e);
    grid->addWidget(label, row, col * 2);
    grid->addWidget(e, row, col * 2 + 1);
    m_binder->bind(e, field);
    m_editors.append({field, e});
    return e;
}

QPlainTextEdit* TCorpEditBase::addMemo(QGroupBox* group, int row, const QString& caption, const QString& field,
                                       int height)
{
    auto* grid = static_cast<QGridLayout*>(group->layout());
    auto* e = new QPlainTextEdit(group);
    e->setObjectName(QStringLiteral("cxDBMemo_") + field);
    e->setFixedHeight(height);
    // Tab moves the focus instead of typing a tab into the memo.
    e->setTabChangesFocus(true);
    // A memo without a caption spans all four columns. With a caption, the caption takes column 0
    // and the memo spans columns 1 to 3.
    if (caption.isEmpty()) {
        grid->addWidget(e, row, 0, 1, 4);
    } else {
        auto* label = new QLabel(caption, group);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(label, row, 0);
        grid->addWidget(e, row, 1, 1, 3);
    }
    m_binder->bind(e, field);
    m_editors.append({field, e});
    return e;
}

void TCorpEditBase::finishLayout()
{
    // The stretch pushes the groups to the top. It must be added after the last addGroup, since
    // groups added later would go below it.
    static_cast<QVBoxLayout*>(m_body->layout())->addStretch();
    adjustSize();
}

QWidget* TCorpEditBase::editorOf(const QString& field) const
{
    // The field is matched without regard to case, and editors are searched in the order they were
    // added.
    for (const auto& e : m_editors)
        if (e.first.compare(field, Qt::CaseInsensitive) == 0)
            return e.second;
    return nullptr;
}

bool TCorpEditBase::CheckInput()
{
    const int row = m_binder->row();
    const QVariant typed = m_model->value(row, QStringLiteral("Corp_code"));
    // The typed code is passed through TextRules::storedText. It is written back, and the binder
    // reloaded, only when the stored form differs and the value is not null, so the editor shows
    // what will be saved.
    const QString code = TextRules::storedText(typed.toString(), false);
    if (!typed.isNull() && code != typed.toString()) {
        m_model->setValue(row, QStringLiteral("Corp_code"), code);
        m_binder->load();
    }
    if (code.trimmed().isEmpty()) {
        MasterdataUi::info(QStringLiteral("请填写[") + m_codeCaption + QLatin1Char(']'));
        return false;
    }
    // An inserted row passes a null id to codeTaken; any other row passes its own ID.
    const QVariant id = m_model->rowState(row) == BatchTableModel::RowState::Inserted
                            ? QVariant()
                            : m_model->value(row, QStringLiteral("ID"));
    if (CorpRecords::codeTaken(m_table, code, id)) {
        MasterdataUi::info(m_codeCaption + QStringLiteral("“") + code + QStringLiteral("”已被其他记录使用，请换一个编号。"));
        return false;
    }
    return true;
}

void TCorpEditBase::saveRow()
{
    // post() runs first so that the values just typed are in the model before they are checked.
    m_binder->post();
    if (!CheckInput())
        throw AppError(QString());  // refused; the message was shown
    m_model->submitAll();
}

void TCorpEditBase::Action_SaveExecute()
{
    // Only the silent refusal is swallowed here. Any other AppError goes on to the caller.
    try {
        saveRow();
    } catch (const AppError& e) {
        if (!e.message().isEmpty())
            throw;
    }
}

void TCorpEditBase::Action_CancelExecute()
{
    // After the row is reverted, the binder is reloaded so the editors show the old values before
    // the dialog closes.
    m_model->revertRow(m_binder->row());
    setResultFlag(false);
    m_binder->load();
    close();
}

bool TCorpEditBase::FormCloseQuery()
{
    // With nothing changed in the model or the editors, the dialog closes without a question.
    if (!m_model->isModified() && !m_binder->isEditing())
        return true;
    if (MasterdataUi::confirm(QStringLiteral("要保存此次修改吗？"))) {
        // There is no caller here to rethrow to, so a real error is shown, and any failure keeps
        // the dialog open.
        try {
            saveRow();
        } catch (const AppError& e) {
            if (!e.message().isEmpty())
                ActionList::showError(e.message());
            return false;
        }
        return true;
    }
    // Answering no drops the row's changes and reports a negative result.
    m_model->revertRow(m_binder->row());
    setResultFlag(false);
    return true;
}

void TCorpEditBase::closeEvent(QCloseEvent* e)
{
    if (FormCloseQuery()) {
        e->accept();
        // QDialog::reject ends the dialog with Rejected. The base class is called directly because
        // this class's reject() calls close(), which would come back here.
        QDialog::reject();
    } else {
        e->ignore();
    }
}

void TCorpEditBase::reject()
{
    // Escape and the close box ask like "关闭".
    close();
}
