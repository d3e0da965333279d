#pragma once
// The action list and the screen opener of the application core. Until the
// core provides them (ActionList.h, ScreenOpener.h), a stand-in of the same
// shape serves the master-data screens; it runs no rights check.
#if __has_include("ActionList.h") && __has_include("ScreenOpener.h")
#include "ActionList.h"
#include "ScreenOpener.h"
#else
#define KELVORA_SCREEN_SUPPORT_STANDIN 1
#include <QDialog>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QAction;

class ActionList : public QObject {
    Q_OBJECT
public:
    explicit ActionList(QObject* owner);
    QAction* add(const QString& name, const QString& caption, std::function<void()> handler = {});
    void setHandler(const QString& name, std::function<void()> handler);
    QAction* action(const QString& name) const;
    QList<QAction*> actions() const { return m_actions; }
    bool execute(QAction* action);
    bool execute(const QString& name);
    bool trigger(QAction* action);
    bool trigger(const QString& name);
    static void showError(const QString& text);

private:
    QList<QAction*> m_actions;
    QHash<QAction*, std::function<void()>> m_handlers;
};

class ScreenOpener {
public:
    using Factory = std::function<QDialog*()>;
    struct Result {
        bool opened = false;
        int modalResult = QDialog::Rejected;
        QVariantMap values;
        bool ok() const { return opened && modalResult == QDialog::Accepted; }
    };
    virtual ~ScreenOpener() = default;
    virtual Result open(const QString& className, const QVariantMap& fields = {}, const QStringList& readBack = {});
    static ScreenOpener& instance();
    static void install(ScreenOpener* o);
    static void registerScreen(const QString& className, Factory factory);
    static bool isRegistered(const QString& className);
    struct Registration {
        Registration(const QString& className, Factory factory) { registerScreen(className, std::move(factory)); }
    };
    static Result openRegistered(const QString& className, const QVariantMap& fields, const QStringList& readBack);
};
#endif

#include "Public_unit.h"
