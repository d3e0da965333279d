/*
 * Helpers that widget tests share: copying skin pictures into a program folder, rendering a widget
 * to an image, and sending mouse events. None keeps state between calls. The mouse helpers deliver
 * their events at once with QApplication::sendEvent, so the widget need not be shown or have
 * focus.
 */
#include "GuiSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

namespace GuiSupport {

void installSkin(const QString& programFolder)
{
    const QDir from(QStringLiteral(KELVORA_SOURCE_DIR "/resources/Resource"));
    const QString to = programFolder + QStringLiteral("Resource/");
    // The path is joined directly, so programFolder must end with '/'. Only files are copied, not
    // subfolders, and QFile::copy leaves any file already at the target untouched.
    QDir().mkpath(to);
    for (const QString& f : from.entryList(QDir::Files))
        QFile::copy(from.filePath(f), to + f);
}

bool saveShot(QWidget* w, const QString& name)
{
    const QPixmap shot = w->grab();
    // A null pixmap means the widget could not be rendered. Without KELVORA_SHOTS a successful
    // render alone returns true.
    if (shot.isNull())
        return false;
    const QString dir = QString::fromLocal8Bit(qgetenv("KELVORA_SHOTS"));
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        return shot.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    return true;
}

void click(QWidget* w, const QPoint& pos)
{
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    // The press gives LeftButton as both the button and the held buttons. The release lists no
    // held buttons, which is the state after letting go.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void moveMouse(QWidget* w, const QPoint& pos, Qt::MouseButtons buttons)
{
    const QPointF local(pos);
    // A move event has no triggering button, only the buttons held during the move.
    QMouseEvent move(QEvent::MouseMove, local, QPointF(w->mapToGlobal(pos)), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace GuiSupport
