#pragma once
#include <QAbstractItemView>
#include <QEvent>

// An item view repaints its rows when its window is activated or
// deactivated; that changes nothing where the palette is the same in both
// states (where it is not, the widget repaints itself anyway).
inline bool activationChangesNothing(const QAbstractItemView* view, const QEvent* e)
{
    return (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)
           && view->palette().isEqual(QPalette::Active, QPalette::Inactive)
           && view->viewport()->palette().isEqual(QPalette::Active, QPalette::Inactive);
}
