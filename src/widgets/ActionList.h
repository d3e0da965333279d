#pragma once
#include "ActionCatalog.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;

// The refusal of the rights check.
inline const QString kNoRightText = QStringLiteral("对不起，您没有该功能的操作权限，详情请询问管理员。");

// A screen's action list (ActionManager1): named actions with captions.
// Every run goes through CheckActionRight first; a refusal throws AppError
// with the rights text and the handler does not run.
//
// Controls run an action by triggering its QAction (menus, tool buttons with
// setDefaultAction) or through trigger(): the error of a refused or failing
// action is then shown as the application's error message. Code that wants
// the error itself calls execute().
class ActionList : public QObject {
    Q_OBJECT
public:
    // `owner` is the screen that owns the list; its object name is the form
    // name of the rights data. The list's own name is "ActionManager1".
    explicit ActionList(QObject* owner);

    // Adds an action (object name = `name`). Without a handler the action
    // runs nothing and execute() reports false.
    QAction* add(const QString& name, const QString& caption, std::function<void()> handler = {});
    void add(const QList<ActionInfo>& actions);
    void setHandler(const QString& name, std::function<void()> handler);

    QAction* action(const QString& name) const;
    QList<QAction*> actions() const { return m_actions; }
    QList<ActionInfo> infos() const;
    QString formName() const;

    // Rights check, then the handler. False when the action is disabled or
    // has no handler. Throws AppError on refusal and passes on the handler's
    // errors.
    bool execute(QAction* action);
    bool execute(const QString& name);
    // execute() for controls: errors are shown, never thrown. Returns whether
    // the handler ran.
    bool trigger(QAction* action);
    bool trigger(const QString& name);

    // The application's standard error message.
    static void showError(const QString& text);

private:
    void onTriggered(QAction* action);
    QList<QAction*> m_actions;
    QHash<QAction*, std::function<void()>> m_handlers;
};

// The rights check: returns when the current user may run action `actionName`
// of the screen `formName`, else throws AppError(kNoRightText). Names are
// compared without regard to letter case.
void CheckActionRight(const QString& actionName, const QString& formName);
// The same for an action of an ActionList.
void CheckActionRight(const QAction* action);

// RegisterFormActions (ActionCatalog.h) for the actions of a list, in the
// main book, under the object name of `form` (else the list's form name).
void RegisterFormActions(const ActionList& list, const QObject* form, const QString& parentModel, int parentId);
