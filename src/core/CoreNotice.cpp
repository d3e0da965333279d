/*
 * Routes user messages to the installed sink, or, when no sink is set, to the warning log.
 */
#include "CoreNotice.h"

#include <QtGlobal>

namespace {
CoreNotice::Sink g_sink = nullptr;
}

void CoreNotice::setSink(Sink sink) { g_sink = sink; }

void CoreNotice::show(const QString& title, const QString& text)
{
    if (g_sink)
        g_sink(title, text);
    else
        qWarning("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
}
