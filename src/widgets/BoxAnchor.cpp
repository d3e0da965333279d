/*
 * Keeps the box anchor in one function-local QPointer, so it reads null once the window is
 * destroyed.
 */
#include "BoxAnchor.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget>& anchor()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void setBoxAnchor(QWidget* window) { anchor() = window; }

QWidget* boxAnchor() { return anchor().data(); }
