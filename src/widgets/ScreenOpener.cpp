/*
 * Keeps a process-wide table from class names to dialog factories and opens registered screens
 * through it. instance() returns the installed opener if there is one, otherwise a static standard
 * opener whose open() goes straight to openRegistered(). create() builds the dialog and sets each
 * field as a Qt property. openRegistered() runs the dialog modally, reads the requested properties
 * back and then frees it.
 */
#include "ScreenOpener.h"

#include <QHash>
#include <QtDebug>
#include <memory>

namespace {
ScreenOpener* g_installed = nullptr;

QHash<QString, ScreenOpener::Factory>& factories()
{
    // A function-local static is built on first use, so Registration objects in other source files
    // can register during static initialisation in any order.
    static QHash<QString, ScreenOpener::Factory> f;
    return f;
}
}

ScreenOpener& ScreenOpener::instance()
{
    static ScreenOpener standard;
    return g_installed ? *g_installed : standard;
}

void ScreenOpener::install(ScreenOpener* o) { g_installed = o; }

void ScreenOpener::registerScreen(const QString& className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

bool ScreenOpener::isRegistered(const QString& className) { return factories().contains(className); }

QStringList ScreenOpener::registeredScreens()
{
    QStringList names = factories().keys();
    // Sorted because QHash returns its keys in no fixed order.
    names.sort();
    return names;
}

ScreenOpener::Result ScreenOpener::open(const QString& className, const QVariantMap& fields,
                                        const QStringList& readBack)
{
    return openRegistered(className, fields, readBack);
}

QDialog* ScreenOpener::create(const QString& className, const QVariantMap& fields)
{
    const auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    std::unique_ptr<QDialog> screen((*it)());
    if (!screen)
        return nullptr;
    for (auto f = fields.cbegin(); f != fields.cend(); ++f) {
        const QByteArray name = f.key().toUtf8();
        // An unknown field name only warns. setProperty then stores it as a dynamic property
        // instead of refusing it.
        if (screen->metaObject()->indexOfProperty(name.constData()) < 0)
            qWarning("ScreenOpener: %s has no public field %s", qPrintable(className), name.constData());
        screen->setProperty(name.constData(), f.value());
    }
    return screen.release();
}

ScreenOpener::Result ScreenOpener::openRegistered(const QString& className, const QVariantMap& fields,
                                                  const QStringList& readBack)
{
    Result r;
    // Freed when exec() returns, also when an error passes.
    std::unique_ptr<QDialog> screen(create(className, fields));
    if (!screen)
        return r;
    r.opened = true;
    // The read-back happens after exec() returns and before the unique_ptr deletes the dialog.
    r.modalResult = screen->exec();
    for (const QString& name : readBack)
        r.values.insert(name, screen->property(name.toUtf8().constData()));
    return r;
}
