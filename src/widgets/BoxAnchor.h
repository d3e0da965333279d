#pragma once

class QWidget;

// The window that the wait box and small dialogs centre on while it is
// visible (the main window, once the program has one). Held weakly: a
// destroyed window is no anchor.
void setBoxAnchor(QWidget* window);
QWidget* boxAnchor();
