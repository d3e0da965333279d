#pragma once
#include <QPoint>
#include <QString>

class QWidget;

namespace GuiSupport {
// Copies the program's skin pictures (resources/Resource) into
// `programFolder` + "Resource/".
void installSkin(const QString& programFolder);
// Renders `w` to a PNG: always checks that it renders, and keeps the file in
// the folder that KELVORA_SHOTS names (to look at), if set.
bool saveShot(QWidget* w, const QString& name);
// Clicks at `pos` of `w` with real press and release events.
void click(QWidget* w, const QPoint& pos);
// A mouse move with buttons held.
void moveMouse(QWidget* w, const QPoint& pos, Qt::MouseButtons buttons);
}
