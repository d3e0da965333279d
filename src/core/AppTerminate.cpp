/*
 * Records a termination request in a flag. If an application exists, it also posts exit code 1,
 * which runs once the event loop regains control.
 */
#include "AppTerminate.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
bool g_requested = false;
}

void AppTerminate::request()
{
    g_requested = true;
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

bool AppTerminate::requested() { return g_requested; }

void AppTerminate::reset() { g_requested = false; }
