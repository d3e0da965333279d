#pragma once

#include <QString>

// How widget-free code tells the user something. The screen layer installs
// the sink that shows a message box; without one the text goes to the log.
namespace CoreNotice {
using Sink = void (*)(const QString& title, const QString& text);
void setSink(Sink sink);
void show(const QString& title, const QString& text);
}
