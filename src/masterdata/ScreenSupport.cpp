/*
 * Implements the action list and the screen opener, compiled only when the preprocessor switch
 * tested at the top is defined. The list owns each action, and an action's triggered signal runs
 * its handler through trigger(), which turns thrown errors into an error box. Screens register a
 * factory under a class name. open() builds the screen, sets its properties from the given fields,
 * runs it modally, reads the requested properties back and deletes it.
 */
#include "ScreenSupport.h"

#ifdef KELVORA_SCREEN_SUPPORT_STANDIN
#include "AppError.h"
#include "Prompter.h"

#include <QAction>
#include <QGuiApplication>
#include <memory>

ActionList::ActionList(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("ActionManager1")); }

QAction* ActionList::add(const QString& name, const QString& caption, std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    m_actions << a;
    // With a null handler the action has none, so execute() returns false until setHandler gives
    // it one.
    if (handler)
        m_handlers.insert(a, std::move(handler));
    connect(a, &QAction::triggered, this, [this, a] { trigger(a); });
    return a;
}

void ActionList::setHandler(const QString& name, std::function<void()> handler)
{
    // An unknown name is ignored, and an existing handler is replaced.
    if (QAction* a = action(name))
        m_handlers.insert(a, std::move(handler));
}

QAction* ActionList::action(const QString& name) const
{
    // Returns the first action whose name matches, ignoring case.
    for (QAction* a : m_actions)
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

bool ActionList::execute(QAction* a)
{
    // execute() lets the handler's exceptions out; trigger() catches them.
    if (!a || !a->isEnabled() || !m_handlers.contains(a))
        return false;
    m_handlers.value(a)();
    return true;
}

bool ActionList::execute(const QString& name) { return execute(action(name)); }

bool ActionList::trigger(QAction* a)
{
    try {
        return execute(a);
    } catch (const AppError& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool ActionList::trigger(const QString& name) { return trigger(action(name)); }

void ActionList::showError(const QString& text)
{
    Prompter::instance().message(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}

namespace {
ScreenOpener* g_opener = nullptr;
QHash<QString, ScreenOpener::Factory>& factories()
{
    // The function-local static is created on first use. Registrations made by static objects in
    // other files therefore find the table ready, whatever order the files are initialized in.
    static QHash<QString, ScreenOpener::Factory> f;
    return f;
}
} // namespace

ScreenOpener& ScreenOpener::instance()
{
    static ScreenOpener standard;
    // install(nullptr) returns to the built-in opener.
    return g_opener ? *g_opener : standard;
}

void ScreenOpener::install(ScreenOpener* o) { g_opener = o; }

void ScreenOpener::registerScreen(const QString& className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

bool ScreenOpener::isRegistered(const QString& className) { return factories().contains(className); }

ScreenOpener::Result ScreenOpener::open(const QString& className, const QVariantMap& fields, const QStringList& readBack)
{
    return openRegistered(className, fields, readBack);
}

ScreenOpener::Result ScreenOpener::openRegistered(const QString& className, const QVariantMap& fields,
                                                  const QStringList& readBack)
{
    Result r;
    const auto it = factories().constFind(className);
    // An unknown class name, or a factory that returns null, gives the default Result.
    if (it == factories().constEnd())
        return r;
    std::unique_ptr<QDialog> screen((*it)());
    if (!screen)
        return r;
    for (auto f = fields.cbegin(); f != fields.cend(); ++f)
        screen->setProperty(f.key().toUtf8().constData(), f.value());
    r.opened = true;
    r.modalResult = screen->exec();
    for (const QString& name : readBack)
        r.values.insert(name, screen->property(name.toUtf8().constData()));
    return r;
}
#endif

