/*
 * Catches exceptions that escape event delivery, counts them and reports them through the guard;
 * such an event then counts as not handled.
 */
#include "GuardedApplication.h"

#include "Guard.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++m_escaped;
        Guard::report(std::current_exception());
        return false;
    }
}
