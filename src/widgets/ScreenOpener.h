#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// Opens the program's screens: create, set the public fields, show modally,
// read back, free. Screens register a factory under their class name (a
// static ScreenOpener::Registration in the screen's own source file); a
// screen that is not registered opens nothing. Tests install a scripted
// opener to see what would open and to hand back results.
//
// Public fields are Qt properties of the screen (Q_PROPERTY ... MEMBER).
class ScreenOpener {
public:
    using Factory = std::function<QDialog*()>;

    struct Result {
        bool opened = false;                  // a screen was shown
        int modalResult = QDialog::Rejected;  // what exec() returned
        QVariantMap values;                   // the read-back fields
        bool ok() const { return opened && modalResult == QDialog::Accepted; }
    };

    virtual ~ScreenOpener() = default;

    // Opens screen `className` with `fields` set before it is shown and the
    // properties named in `readBack` read after it closed.
    virtual Result open(const QString& className, const QVariantMap& fields = {},
                        const QStringList& readBack = {});

    static ScreenOpener& instance();
    // Installs `o` (not owned); nullptr restores the standard one.
    static void install(ScreenOpener* o);

    static void registerScreen(const QString& className, Factory factory);
    static bool isRegistered(const QString& className);
    static QStringList registeredScreens();

    struct Registration {
        Registration(const QString& className, Factory factory) { registerScreen(className, std::move(factory)); }
    };

    // A new screen `className` (owned by the caller) with `fields` set, not
    // shown; nullptr when the screen is not registered.
    static QDialog* create(const QString& className, const QVariantMap& fields = {});

    // The standard way to open: used by open() and by scripted openers that
    // want a real screen.
    static Result openRegistered(const QString& className, const QVariantMap& fields, const QStringList& readBack);
};
