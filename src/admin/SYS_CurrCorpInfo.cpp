/*
 * Dialog that shows and edits the company information kept in Sys_Corp. A BatchTableModel holds
 * the table, and a RowBinder ties eight length-limited line edits to the columns of one row. An
 * ActionList with Edit, Save and Cancel drives the buttons and, through setEditMode, the read-only
 * state. The table is loaded on first show; Edit unlocks the fields, Save posts them to the model
 * and submits, and Cancel reverts. Closing runs through done(), where FormCloseQuery saves pending
 * edits in edit mode and keeps the dialog open only when the database refuses the save.
 */
#include "EditLimits.h"
#include "SYS_CurrCorpInfo.h"

#include "ActionList.h"
#include "AppError.h"
#include "BatchTableModel.h"
#include "Guard.h"
#include "Public_data_model.h"
#include "RowBinder.h"
#include "ScreenOpener.h"
#include "public_Style.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSYS_CurrCorpInfo_Frm* SYS_CurrCorpInfo_Frm = nullptr;

namespace {
const ScreenOpener::Registration registration(QStringLiteral("TSYS_CurrCorpInfo_Frm"),
                                              [] { return new TSYS_CurrCorpInfo_Frm(); });
// Lists this screen's actions in the catalog under main_frm's Action_SysCorpInfo, taken from the
// same actionInfos list the ActionList below is built from.
const ActionCatalog::Entry catalog({QStringLiteral("SYS_CurrCorpInfo_Frm"), &TSYS_CurrCorpInfo_Frm::actionInfos,
                                    QStringLiteral("main_frm"), QStringLiteral("Action_SysCorpInfo")});

// Every text column of Sys_Corp holds 255 characters.
constexpr int kFieldLength = 255;

// Single-line text: no control characters.
void refuseControlChars(QLineEdit* e)
{
    e->setValidator(new NoControlCharsValidator(e));
}
} // namespace

QList<ActionInfo> TSYS_CurrCorpInfo_Frm::actionInfos()
{
    // These names must match the setHandler calls and the button wiring in the constructor.
    return {{QStringLiteral("Action_Edit"), QStringLiteral("修改")},
            {QStringLiteral("Action_Save"), QStringLiteral("保存")},
            {QStringLiteral("Action_Cancel"), QStringLiteral("取消修改")}};
}

TSYS_CurrCorpInfo_Frm::TSYS_CurrCorpInfo_Frm(QWidget* parent) : QDialog(parent)
{
    SYS_CurrCorpInfo_Frm = this;
    setObjectName(QStringLiteral("SYS_CurrCorpInfo_Frm"));
    setWindowTitle(QStringLiteral("使用单位信息"));
    setFont(TPublic_StyleControl::songFont(12));

    ADOTable1 = new BatchTableModel(this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    DataSource1 = new RowBinder(ADOTable1, -1, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 10);

    auto* top = new QHBoxLayout;
    top->addStretch();
    auto button = [this, top](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setMinimumSize(72, 24);
        top->addWidget(b);
        return b;
    };
    Button_Edit = button("cxButton_Edit", QStringLiteral("修改"));
    Button_Save = button("cxButton_Save", QStringLiteral("保存"));
    Button_Cancel = button("cxButton_Cancel", QStringLiteral("取消修改"));
    root->addLayout(top);

    auto* body = new QGroupBox(this);
    body->setObjectName(QStringLiteral("dxLayoutControl1"));
    TPublic_StyleControl::apply(body, QStringLiteral("dxLayoutWebLookAndFeel2"));
    auto* form = new QFormLayout(body);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(8);
    // Each entry gives the member to fill, the Sys_Corp column and the caption, so one loop
    // builds, binds and records all eight editors. m_editors keeps this order, and
    // Action_SaveExecute relies on that order when it puts typed texts back.
    const struct {
        QLineEdit** edit;
        const char* field;
        QString caption;
    } fields[] = {
        {&cxDBTextEdit_Corp_name, "Corp_name", QStringLiteral("单位名称")},
        {&cxDBTextEdit_Corp_telephone, "Corp_telephone", QStringLiteral("单位电话")},
        {&cxDBTextEdit_Corp_address, "Corp_address", QStringLiteral("单位地址")},
        {&cxDBTextEdit_Tax_no, "Tax_no", QStringLiteral("税务登记号")},
        {&cxDBTextEdit_Bank_code, "Bank_code", QStringLiteral("开户银行及帐号")},
        {&cxDBTextEdit_Linkman_name, "Linkman_name", QStringLiteral("联系人名称")},
        {&cxDBTextEdit_Linkman_telephone, "Linkman_telephone", QStringLiteral("联系人电话")},
        {&cxDBTextEdit_Linkman_email, "Linkman_email", QStringLiteral("联系人电子邮件")},
    };
    for (const auto& f : fields) {
        auto* e = new QLineEdit(body);
        e->setObjectName(QStringLiteral("cxDBTextEdit_") + QLatin1String(f.field));
        e->setMaxLength(kFieldLength);
        refuseControlChars(e);
        e->setMinimumWidth(300);
        form->addRow(f.caption, e);
        DataSource1->bind(e, QLatin1String(f.field));
        // textEdited fires only on user input, not on setText calls, so DataChanged marks only
        // what the user typed.
        Guard::connect(e, &QLineEdit::textEdited, this, [this] { DataChanged = true; });
        *f.edit = e;
        m_editors.append(e);
    }
    root->addWidget(body, 1);

    ActionManager1 = new ActionList(this);
    ActionManager1->add(actionInfos());
    ActionManager1->setHandler(QStringLiteral("Action_Edit"), [this] { Action_EditExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Save"), [this] { Action_SaveExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_Cancel"), [this] { Action_CancelExecute(); });
    // Each button triggers its action by name instead of calling the handler directly. Each button
    // also follows its action's enabled state, so disabling an action in setEditMode greys its
    // button.
    for (auto [name, b] : {std::pair{"Action_Edit", Button_Edit}, {"Action_Save", Button_Save},
                           {"Action_Cancel", Button_Cancel}}) {
        const QString n = QLatin1String(name);
        QAction* act = ActionManager1->action(n);
        QPushButton* btn = b;
        Guard::connect(btn, &QPushButton::clicked, this, [this, n] { ActionManager1->trigger(n); });
        Guard::connect(act, &QAction::enabledChanged, btn, &QWidget::setEnabled);
    }
    // Starts read-only with Save and Cancel disabled; nothing is loaded until the first show.
    setEditMode(false);
    resize(480, 330);
}

TSYS_CurrCorpInfo_Frm::~TSYS_CurrCorpInfo_Frm()
{
    if (SYS_CurrCorpInfo_Frm == this)
        SYS_CurrCorpInfo_Frm = nullptr;
}

void TSYS_CurrCorpInfo_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Loads only on the first show, so hiding and showing again keeps the current row and any
    // edits.
    if (m_shown)
        return;
    m_shown = true;
    Guard::run([this] { FormShow(); });
}

void TSYS_CurrCorpInfo_Frm::FormShow()
{
    ADOTable1->setDatabase(TDataModule1::ADOConnection_Main());
    ADOTable1->setTable(QStringLiteral("Sys_Corp"));
    ADOTable1->setSort(QStringLiteral("id"));
    ADOTable1->select();
    // An empty table shows empty fields; "保存" then adds the row.
    DataSource1->setRow(ADOTable1->rowCount() > 0 ? 0 : -1);
    DataChanged = false;
    setEditMode(false);
}

void TSYS_CurrCorpInfo_Frm::setEditMode(bool on)
{
    m_editMode = on;
    for (QLineEdit* e : std::as_const(m_editors))
        e->setReadOnly(!on);
    ActionManager1->action(QStringLiteral("Action_Save"))->setEnabled(on);
    ActionManager1->action(QStringLiteral("Action_Cancel"))->setEnabled(on);
}

void TSYS_CurrCorpInfo_Frm::Action_EditExecute()
{
    // If the table was never loaded, for example because FormShow failed on the first show, it is
    // loaded before editing starts.
    if (!ADOTable1->isSelected())
        FormShow();
    setEditMode(true);
}

void TSYS_CurrCorpInfo_Frm::Action_SaveExecute()
{
    if (!ADOTable1->isSelected())
        return;
    // With no row bound (an empty table), a row is appended for the typed values. The texts are
    // saved first and put back after setRow, so moving the binder to the new row does not lose
    // them. This relies on typed and m_editors sharing one order.
    if (DataSource1->isEditing() && DataSource1->row() < 0) {
        QStringList typed;
        for (QLineEdit* e : std::as_const(m_editors))
            typed << e->text();
        const int row = ADOTable1->appendRow();
        DataSource1->setRow(row);
        for (int i = 0; i < m_editors.size(); ++i)
            m_editors[i]->setText(typed[i]);
    }
    // post moves the editors' values into the model, and submitAll writes to the database only
    // when that changed something. A DbError leaves edit mode on, because setEditMode(false) is
    // not reached.
    DataSource1->post();
    if (ADOTable1->isModified()) {
        try {
            ADOTable1->submitAll();
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("使用单位信息保存失败：") + e.message());
        }
    }
    DataChanged = false;
    setEditMode(false);
}

void TSYS_CurrCorpInfo_Frm::Action_CancelExecute()
{
    ADOTable1->revertAll();
    DataSource1->setRow(ADOTable1->rowCount() > 0 ? 0 : -1);
    DataChanged = false;
    setEditMode(false);
}

bool TSYS_CurrCorpInfo_Frm::FormCloseQuery()
{
    // Outside edit mode the dialog always closes.
    if (!m_editMode)
        return true;
    try {
        // A save that succeeds, or that had nothing modified, lets the dialog close.
        ActionManager1->execute(QStringLiteral("Action_Save"));
        return true;
    } catch (const DbError& e) {
        // The edits stay on the screen for another try.
        ActionList::showError(e.message());
        return false;
    } catch (const AppError& e) {
        // Refused by the rights check: the screen must still close.
        ActionList::showError(e.message());
        // This is the same reset as Action_CancelExecute, so the refused edits are discarded
        // before the dialog closes.
        ADOTable1->revertAll();
        DataSource1->setRow(ADOTable1->rowCount() > 0 ? 0 : -1);
        DataChanged = false;
        setEditMode(false);
        return true;
    }
}

void TSYS_CurrCorpInfo_Frm::done(int r)
{
    // m_closing stops a done() that arrives while FormCloseQuery is running from closing the
    // dialog or running the query a second time.
    if (m_closing)
        return;
    bool ok = true;
    m_closing = true;
    Guard::run([&] { ok = FormCloseQuery(); });
    m_closing = false;
    if (ok)
        QDialog::done(r);
}
