/*
 * Edits the data module's shared unit table in a grid: Add appends a row with a generated code,
 * Edit makes the grid editable, Delete marks the selected rows, and Save checks the rows and calls
 * submitAll, so changes stay pending in the model until then. Each toolbar button triggers a named
 * action in ActionManager1, and the action's enabled and visible state drives the button, so the
 * handlers only toggle actions. In SelectMode 1 the screen is a picker: double-click or 选取 stores
 * the current row's unit_code in ReturnValue and accepts. The close box, 关闭, Esc and accepting all
 * pass through done(), which asks about unsaved changes and drops a pick whose unit is gone.
 */
#include "Base_unit.h"
#include "Guard.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "MasterdataUi.h"
#include "Public_data_model.h"
#include "ActionList.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "TextRules.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// Set by each constructor and cleared by the destructor only while it still points at this
// instance.
Tbase_unit_frm* base_unit_frm = nullptr;

namespace {
const ScreenOpener::Registration registration(QStringLiteral("Tbase_unit_frm"), [] { return new Tbase_unit_frm(); });
// Enters the screen's action list in the action catalog under the object name base_unit_frm, tied
// to Action24 of main_frm.
const ActionCatalog::Entry catalog({QStringLiteral("base_unit_frm"), &Tbase_unit_frm::actionInfos,
                                    QStringLiteral("main_frm"), QStringLiteral("Action24")});

// Gives every toolbar button of this screen the same 48×26 size.
QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    return MasterdataUi::toolButton(parent, objectName, caption, QSize(48, 26));
}
} // namespace

Tbase_unit_frm::Tbase_unit_frm(QWidget* parent) : QDialog(parent)
{
    base_unit_frm = this;
    setObjectName(QStringLiteral("base_unit_frm"));
    setWindowTitle(QStringLiteral("计量单位管理"));
    setWindowFlags(windowFlags() | Qt::Tool);
    ActionManager1 = new ActionList(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const MasterdataUi::TitlePanel tp =
        MasterdataUi::titlePanel(this, QStringLiteral("计量单位"), {18, QMargins(8, 4, 4, 4)});
    QWidget* top = tp.panel;
    Label_Title = tp.title;
    SpeedButton_Select = toolButton(top, QStringLiteral("SpeedButton_Select"), QStringLiteral("选取"));
    SpeedButton_Add = toolButton(top, QStringLiteral("SpeedButton_Add"), QStringLiteral("增加"));
    SpeedButton_Edit = toolButton(top, QStringLiteral("SpeedButton_Edit"), QStringLiteral("编辑"));
    SpeedButton_Save = toolButton(top, QStringLiteral("SpeedButton_Save"), QStringLiteral("保存"));
    SpeedButton_Delete = toolButton(top, QStringLiteral("SpeedButton_Delete"), QStringLiteral("删除"));
    SpeedButton1 = toolButton(top, QStringLiteral("SpeedButton1"), QStringLiteral("关闭"));
    tp.addRight({SpeedButton_Select, SpeedButton_Add, SpeedButton_Edit, SpeedButton_Save, SpeedButton_Delete,
                 SpeedButton1});
    root->addWidget(top);

    cxGrid1DBTableView1 = new DataGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    const int code = cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1unit_code"),
                                                    QStringLiteral("unit_code"), QStringLiteral("编码"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1Unit_name"), QStringLiteral("Unit_name"),
                                   QStringLiteral("计量单位"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBTableView1remark"), QStringLiteral("remark"),
                                   QStringLiteral("备注"));
    cxGrid1DBTableView1->setStretchLastColumn(true);
    cxGrid1DBTableView1->setFooterSummary(code, GridSummary::Count, QStringLiteral("共0个单位"));
    cxGrid1DBTableView1->setRowIndicatorVisible(true);
    cxGrid1DBTableView1->setColumnFilterEnabled(false);
    cxGrid1DBTableView1->setMultiSelect(true);
    // unitTable() throws AppError when the shared table is not open, so construction fails instead
    // of showing an empty grid.
    cxGrid1DBTableView1->setSourceModel(unitTable());
    root->addWidget(cxGrid1DBTableView1, 1);

    // The actions are added before the loop because setHandler and action() below look them up by
    // name.
    ActionManager1->add(actionInfos());
    const struct {
        const char* name;
        void (Tbase_unit_frm::*fn)();
        QToolButton* button;
    } actions[] = {{"Action_Add", &Tbase_unit_frm::Action_AddExecute, SpeedButton_Add},
                   {"Action_Edit", &Tbase_unit_frm::Action_EditExecute, SpeedButton_Edit},
                   {"Action_Save", &Tbase_unit_frm::Action_SaveExecute, SpeedButton_Save},
                   {"Action_Delete", &Tbase_unit_frm::Action_DeleteExecute, SpeedButton_Delete},
                   {"Action_Select", &Tbase_unit_frm::Action_SelectExecute, SpeedButton_Select}};
    for (const auto& a : actions) {
        const QString name = QLatin1String(a.name);
        // The member pointer is copied into the lambda so each handler calls its own Execute
        // method on this screen.
        auto fn = a.fn;
        ActionManager1->setHandler(name, [this, fn] { (this->*fn)(); });
        QAction* act = ActionManager1->action(name);
        QToolButton* b = a.button;
        // A click triggers the action rather than calling the method, so buttons and other
        // triggers take the same path.
        Guard::connect(b, &QToolButton::clicked, this, [this, name] { ActionManager1->trigger(name); });
        connect(act, &QAction::enabledChanged, b, &QWidget::setEnabled);
        // QAction::visibleChanged carries no value, so the lambda reads isVisible() itself.
        connect(act, &QAction::visibleChanged, b, [b, act] { b->setVisible(act->isVisible()); });
    }
    Guard::connect(SpeedButton1, &QToolButton::clicked, this, [this] { close(); });
    // Double-click picks a unit only in picker mode; otherwise it does nothing here.
    Guard::connect(cxGrid1DBTableView1, &DataGrid::cellDoubleClicked, this, [this] {
        if (SelectMode == 1)
            ActionManager1->trigger(QStringLiteral("Action_Select"));
    });
    resize(500, 420);
}

QList<ActionInfo> Tbase_unit_frm::actionInfos()
{
    return {{QStringLiteral("Action_Add"), QStringLiteral("增加")},
            {QStringLiteral("Action_Edit"), QStringLiteral("编辑")},
            {QStringLiteral("Action_Save"), QStringLiteral("保存")},
            {QStringLiteral("Action_Delete"), QStringLiteral("删除")},
            {QStringLiteral("Action_Select"), QStringLiteral("选取")}};
}

void Tbase_unit_frm::Button1Click() { RegisterFormActions(*ActionManager1, this, objectName(), -1); }

Tbase_unit_frm::~Tbase_unit_frm()
{
    if (base_unit_frm == this)
        base_unit_frm = nullptr;
}

// Every access goes through this check, so a closed table surfaces as an AppError with a message.
BatchTableModel* Tbase_unit_frm::unitTable() const
{
    if (!DataModule1 || !DataModule1->ADOTable_Unit())
        throw AppError(QStringLiteral("计量单位表没有打开。"));
    return DataModule1->ADOTable_Unit();
}

void Tbase_unit_frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // InitForm runs on the first show only; later shows keep the grid and button state as they
    // were.
    if (!m_shown)
        InitForm();
}

void Tbase_unit_frm::InitForm()
{
    m_shown = true;
    // A table already loaded is not reloaded, so its pending changes survive opening the screen.
    if (!unitTable()->isSelected())
        unitTable()->select();
    ActionManager1->action(QStringLiteral("Action_Select"))->setVisible(SelectMode == 1);
    // The button is set directly as well, because visibleChanged fires only when the action's
    // visibility actually changes.
    SpeedButton_Select->setVisible(SelectMode == 1);
    // A fresh screen starts read-only: Save off, Add, Edit and Delete on.
    ActionManager1->action(QStringLiteral("Action_Save"))->setEnabled(false);
    for (const char* n : {"Action_Add", "Action_Edit", "Action_Delete"})
        ActionManager1->action(QLatin1String(n))->setEnabled(true);
    if (SelectMode == 1) {
        // The picker returns one unit, so multi-select is turned off.
        cxGrid1DBTableView1->setMultiSelect(false);
        setWindowTitle(QStringLiteral("选取计量单位"));
    }
}

bool Tbase_unit_frm::IsDataModified()
{
    // commitEditor moves a value still being typed into the model, so it counts as a change.
    cxGrid1DBTableView1->commitEditor();
    return unitTable()->isModified();
}

bool Tbase_unit_frm::CheckInput()
{
    cxGrid1DBTableView1->commitEditor();
    BatchTableModel* m = unitTable();
    bool noCode = false, noName = false;
    for (int r = 0; r < m->rowCount(); ++r) {
        // Invisible characters, and blanks around a code or name, go.
        if (m->rowState(r) != BatchTableModel::RowState::Unchanged) {
            for (const char* field : {"unit_code", "Unit_name"}) {
                const QVariant v = m->value(r, QLatin1String(field));
                const QString clean = TextRules::cleanKey(v.toString());
                // Null values stay null; a changed code " 01 " is written back as "01".
                if (!v.isNull() && clean != v.toString())
                    m->setValue(r, QLatin1String(field), clean);
            }
        }
        // Every row counts, unchanged ones too, so one empty code or name anywhere blocks the
        // whole save.
        if (m->value(r, QStringLiteral("unit_code")).toString().isEmpty())
            noCode = true;
        if (m->value(r, QStringLiteral("Unit_name")).toString().isEmpty())
            noName = true;
    }
    QString noted;
    if (noCode)
        noted += QStringLiteral("编码,");
    if (noName)
        noted += QStringLiteral("单位名称,");
    if (noted.isEmpty())
        return true;
    // chop removes the trailing comma: both fields missing gives "请填写[编码,单位名称]".
    noted.chop(1);
    MasterdataUi::info(QStringLiteral("请填写[") + noted + QLatin1Char(']'));
    return false;
}

void Tbase_unit_frm::Action_AddExecute()
{
    BatchTableModel* m = unitTable();
    cxGrid1DBTableView1->setEditable(true);
    // If GetAutoIncrementValue throws, the new row is reverted so no blank row stays pending, and
    // the error goes on to the caller.
    const int row = m->appendRow();
    try {
        m->setValue(row, QStringLiteral("unit_code"),
                    GetAutoIncrementValue(QStringLiteral("unit"), QStringLiteral("unit_code")));
    } catch (...) {
        m->revertRow(row);
        throw;
    }
    // The new row becomes current; Edit is disabled because the grid is already editable.
    cxGrid1DBTableView1->setCurrentSourceRow(row);
    ActionManager1->action(QStringLiteral("Action_Save"))->setEnabled(true);
    ActionManager1->action(QStringLiteral("Action_Edit"))->setEnabled(false);
}

void Tbase_unit_frm::Action_EditExecute()
{
    cxGrid1DBTableView1->setEditable(true);
    ActionManager1->action(QStringLiteral("Action_Edit"))->setEnabled(false);
    ActionManager1->action(QStringLiteral("Action_Save"))->setEnabled(true);
}

void Tbase_unit_frm::Action_SaveExecute()
{
    // Without changes Save only returns the screen to read-only; a failed check returns early and
    // leaves Save enabled and the grid editable.
    if (IsDataModified()) {
        if (!CheckInput())
            return;
        unitTable()->submitAll();
    }
    ActionManager1->action(QStringLiteral("Action_Save"))->setEnabled(false);
    ActionManager1->action(QStringLiteral("Action_Edit"))->setEnabled(true);
    cxGrid1DBTableView1->setEditable(false);
}

void Tbase_unit_frm::Action_DeleteExecute()
{
    // Rows are indexes into the table model, not into the grid's view.
    const QList<int> rows = cxGrid1DBTableView1->selectedSourceRows();
    if (rows.isEmpty()) {
        MasterdataUi::info(QStringLiteral("请选则要删除的记录"));
        return;
    }
    if (!MasterdataUi::confirm(QStringLiteral("确定要删除选中的计量单位吗？")))
        return;
    // The deletion waits for "保存" like any other change.
    unitTable()->removeRowList(rows);
    ActionManager1->action(QStringLiteral("Action_Save"))->setEnabled(true);
}

void Tbase_unit_frm::Action_SelectExecute()
{
    // With no current row nothing is picked and the screen stays open.
    const int row = cxGrid1DBTableView1->currentSourceRow();
    if (row < 0)
        return;
    ReturnValue = unitTable()->value(row, QStringLiteral("unit_code")).toString();
    // done() runs the close question before the dialog ends.
    done(QDialog::Accepted);
}

bool Tbase_unit_frm::FormClose()
{
    if (!IsDataModified())
        return true;
    // Answering no discards the changes by reloading the table; if the reload fails, revertAll
    // drops them locally and the error is shown, and the screen closes either way.
    if (!MasterdataUi::confirm(QStringLiteral("数据已修改，退出前是否要保存？"))) {
        try {
            unitTable()->select();
        } catch (const AppError& e) {
            unitTable()->revertAll();
            ActionList::showError(e.message());
        }
        return true;
    }
    // A failed check keeps the screen open; Action_Save then runs its own check again.
    if (!CheckInput())
        return false;
    ActionManager1->trigger(QStringLiteral("Action_Save"));
    // A save that was refused or failed keeps the screen open.
    return !unitTable()->isModified();
}

void Tbase_unit_frm::done(int r)
{
    // m_closeAsked stops a done() reached while FormClose is still running from asking the
    // question a second time.
    if (!m_closeAsked) {
        m_closeAsked = true;
        const bool close = FormClose();
        m_closeAsked = false;
        if (!close)
            return;
    }
    // A picked unit that the close did not keep is no pick.
    if (r == QDialog::Accepted) {
        // For example, pick a new row "03", then discard the changes: the reload no longer holds
        // "03", so ReturnValue is cleared and the result becomes Rejected.
        bool found = false;
        BatchTableModel* m = unitTable();
        for (int i = 0; i < m->rowCount() && !found; ++i)
            found = m->value(i, QStringLiteral("unit_code")).toString() == ReturnValue;
        if (!found) {
            ReturnValue.clear();
            r = QDialog::Rejected;
        }
    }
    // The grid is left read-only for the next time the screen is shown.
    cxGrid1DBTableView1->setEditable(false);
    QDialog::done(r);
}

void Tbase_unit_frm::closeEvent(QCloseEvent* e)
{
    // The event is ignored so the window does not close by itself; done() decides and ends the
    // dialog when allowed.
    e->ignore();
    done(QDialog::Rejected);
}

// Esc and other rejects take the same path through the close question.
void Tbase_unit_frm::reject() { done(QDialog::Rejected); }
