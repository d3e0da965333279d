/*
 * Keeps a list of named QActions under one owner, maps each to an optional handler, and runs the
 * handler when the action fires, once the current user's right to it has been checked against the
 * database. A firing goes onTriggered, trigger, Guard::run, execute, CheckActionRight, then the
 * handler; a refused right throws AppError inside Guard::run. Rights and registration use the
 * owner's objectName() as the form name, so the owner must be named before actions are checked.
 */
#include "ActionList.h"

#include "Guard.h"

#include "AppError.h"
#include "Database.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "Public_unit.h"

#include <QAction>
#include <QGuiApplication>
#include <QHash>
#include <QSqlQuery>

namespace {

// A user whose user_name equals this skips every right check.
const QString kSuperUser = QStringLiteral("总控账户");

using ActionCatalog::asciiLower;

} // namespace

// ---------------------------------------------------------------------------

ActionList::ActionList(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("ActionManager1"));
}

QAction* ActionList::add(const QString& name, const QString& caption, std::function<void()> handler)
{
    // The list is each action's parent, so CheckActionRight(QAction*) finds the list and its form
    // name through parent().
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setIconVisibleInMenu(true);
    m_actions.append(a);
    // With an empty handler the action gets none, and execute() then returns false.
    if (handler)
        m_handlers.insert(a, std::move(handler));
    // Each triggered signal goes through trigger(), so a click is checked and guarded like a call
    // by name.
    connect(a, &QAction::triggered, this, [this, a] { onTriggered(a); });
    return a;
}

void ActionList::add(const QList<ActionInfo>& actions)
{
    // Adds actions without handlers; setHandler() attaches them later.
    for (const ActionInfo& i : actions)
        add(i.name, i.caption);
}

void ActionList::setHandler(const QString& name, std::function<void()> handler)
{
    // Unknown names assert in debug builds and are ignored otherwise.
    QAction* a = action(name);
    Q_ASSERT_X(a, "ActionList::setHandler", qPrintable(name));
    if (!a)
        return;
    if (handler)
        m_handlers.insert(a, std::move(handler));
    else
        m_handlers.remove(a);
}

QAction* ActionList::action(const QString& name) const
{
    // Linear search by object name; with duplicate names the first one added wins.
    for (QAction* a : m_actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QList<ActionInfo> ActionList::infos() const
{
    QList<ActionInfo> out;
    for (QAction* a : m_actions)
        out.append({a->objectName(), a->text()});
    return out;
}

QString ActionList::formName() const
{
    return parent() ? parent()->objectName() : QString();
}

bool ActionList::execute(QAction* action)
{
    // Null or disabled actions give false before any right check.
    if (!action || !action->isEnabled())
        return false;
    // Throws AppError when the user lacks the right, so the handler does not run.
    CheckActionRight(action);
    const auto it = m_handlers.constFind(action);
    // An action without a handler passes the check yet gives false.
    if (it == m_handlers.constEnd())
        return false;
    // A copy: the handler may replace itself or free the list's owner.
    const std::function<void()> handler = *it;
    handler();
    return true;
}

bool ActionList::execute(const QString& name)
{
    QAction* a = action(name);
    Q_ASSERT_X(a, "ActionList::execute", qPrintable(name));
    return execute(a);
}

bool ActionList::trigger(QAction* action)
{
    bool done = false;
    // done stays false if execute() leaves by an exception.
    Guard::run([&] { done = execute(action); });
    return done;
}

bool ActionList::trigger(const QString& name) { return trigger(action(name)); }

void ActionList::onTriggered(QAction* action) { trigger(action); }

void ActionList::showError(const QString& text)
{
    Prompter::instance().message(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}

// ---------------------------------------------------------------------------

void CheckActionRight(const QString& actionName, const QString& formName)
{
    // The super user needs no database lookup.
    if (CurrUser && CurrUser->user_name == kSuperUser)
        return;
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    // Both sides are compared in lower case, so the checks ignore ASCII case.
    const QString a = asciiLower(actionName);
    const QString f = asciiLower(formName);

    // Registered as open to everyone.
    if (Database::scalar(db,
                         QStringLiteral("select count(*) as rc from Sys_Operation_Table a"
                                        " where LOWER(a.Action_Name)=? and LOWER(a.Form_Name)=? and a.isControl=0"),
                         {a, f})
            .toLongLong()
        >= 1)
        return;
    // Not registered at all: not under control.
    if (Database::scalar(db,
                         QStringLiteral("select count(*) as rc from Sys_Operation_Table a"
                                        " where LOWER(a.Action_Name)=? and LOWER(a.Form_Name)=?"),
                         {a, f})
            .toLongLong()
        == 0)
        return;
    // Granted to the user's group.
    const QString group = CurrUser ? CurrUser->User_Group : QString();
    // Without a group the grant query is skipped and the right is refused; grants are found by
    // matching the group against User_name in Sys_user_Operation.
    if (!group.isEmpty()
        && Database::scalar(db,
                            QStringLiteral("select count(*) as rc from Sys_Operation_Table a, Sys_user_Operation b"
                                           " where LOWER(a.Action_Name)=? and LOWER(a.Form_Name)=?"
                                           " and LOWER(b.User_name)=LOWER(CAST(? AS VARCHAR(50))) and a.id=b.Action_id"),
                            {a, f, group})
                   .toLongLong()
               >= 1)
        return;
    // Reached only for an action that is registered, under control and not granted to the group.
    throw AppError(kNoRightText);
}

void CheckActionRight(const QAction* action)
{
    Q_ASSERT(action);
    // An action whose parent is not an ActionList is checked with an empty form name.
    const auto* list = qobject_cast<const ActionList*>(action->parent());
    CheckActionRight(action->objectName(), list ? list->formName() : QString());
}

void RegisterFormActions(const ActionList& list, const QObject* form, const QString& parentModel, int parentId)
{
    // The form's objectName() is preferred; without a form, the name of the list's owner is used.
    RegisterFormActions(TDataModule1::ADOConnection_Main(), form ? form->objectName() : list.formName(),
                        list.infos(), parentModel, parentId);
}
