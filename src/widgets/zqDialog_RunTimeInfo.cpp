/*
 * Implements the single wait box: a frameless, always-on-top tool window that shows a message with
 * running dots. The global instance is created on demand by CreateRunInfoBox and stays until
 * FreeRunInfoBox or its destructor clears the pointer. A 500 ms timer steps the dots from one to
 * five and back. ShowRunInfo restarts that timer, places and paints the box, then handles pending
 * non-input events. RunInfoScope keeps a static nesting depth so that only the outermost scope
 * shows and hides the box. A static initializer registers a Database busy notice that shows a
 * fixed message while a write waits on another program.
 */
#include "zqDialog_RunTimeInfo.h"
#include "BoxAnchor.h"
#include "Guard.h"

#include "public_Style.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "Database.h"

// Null until CreateRunInfoBox runs; it is reset by FreeRunInfoBox or by the destructor, so other
// code can test it before use.
TzqDialog_RuntimeInfo_Frm* zqDialog_RuntimeInfo_Frm = nullptr;

namespace {
// Pixel geometry: the label sits 25 px in from the left and layoutToText adds 25 px on each side
// of it; paintEvent draws the frame 12 px in from each side, in a window 42 px high.
constexpr int kLabelLeft = 25;
constexpr int kLabelTop = 14;
constexpr int kShapeLeft = 12;
constexpr int kShapeTop = 8;
constexpr int kShapeHeight = 25;
constexpr int kHeight = 42;
const QColor kPanel(0xC4, 0xC4, 0xFF);
const QString kFullDots = QStringLiteral(".....");

// Byte cost of one code point in the ANSI count: 1 below 0x80, otherwise 2.
int charBytes(char32_t c)
{
    return c < 0x80 ? 1 : 2;
}
}

TzqDialog_RuntimeInfo_Frm::TzqDialog_RuntimeInfo_Frm(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("zqDialog_RuntimeInfo_Frm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(TPublic_StyleControl::songFont(12));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label_RunInfo"));
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_label->move(kLabelLeft, kLabelTop);
    resize(139, kHeight);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(500);
    Guard::connect(m_timer, &QTimer::timeout, this, &TzqDialog_RuntimeInfo_Frm::Timer1Timer);
    m_timer->start();
}

TzqDialog_RuntimeInfo_Frm::~TzqDialog_RuntimeInfo_Frm()
{
    if (zqDialog_RuntimeInfo_Frm == this)
        zqDialog_RuntimeInfo_Frm = nullptr;
}

// Iterates code points from toUcs4, not UTF-16 units, so a surrogate pair costs 2 bytes, not 4.
// Example: "ab中" gives 1 + 1 + 2 = 4.
int TzqDialog_RuntimeInfo_Frm::ansiLength(const QString& s)
{
    int n = 0;
    for (char32_t c : s.toUcs4())
        n += charBytes(c);
    return n;
}

// Takes characters while they still fit in kMaxMessageBytes. Example: 59 ASCII characters then one
// Chinese character makes 59 + 2 = 61 > 60, so the loop stops after the 59, and "..." is appended.
QString TzqDialog_RuntimeInfo_Frm::cutMessage(const QString& msg)
{
    if (ansiLength(msg) <= kMaxMessageBytes)
        return msg;
    QString out;
    int n = 0;
    for (char32_t c : msg.toUcs4()) {
        if (n + charBytes(c) > kMaxMessageBytes)
            break;
        n += charBytes(c);
        out += QString::fromUcs4(&c, 1);
    }
    return out + QStringLiteral("...");
}

QString TzqDialog_RuntimeInfo_Frm::labelText() const { return m_label->text(); }

void TzqDialog_RuntimeInfo_Frm::layoutToText()
{
    m_label->adjustSize();
    // Room for the longest dot string, so the running dots are never cut off.
    const QFontMetrics fm(m_label->font());
    // Width for the message with all five dots plus 2 px of slack, so a narrower current dot
    // string cannot shrink the box. qMax keeps adjustSize's width when it is wider.
    const int labelWidth = qMax(m_label->width(), fm.horizontalAdvance(m_message + kFullDots) + 2);
    m_label->resize(labelWidth, m_label->height());
    resize(labelWidth + 2 * kLabelLeft, kHeight);
}

void TzqDialog_RuntimeInfo_Frm::placeAndShow(const QString& msg)
{
    m_message = cutMessage(msg);
    // m_dots keeps its current state across messages; it starts at five dots.
    m_label->setText(m_message + m_dots);
    layoutToText();
    // Centred over the main window, else the active window or the screen.
    QWidget* anchor = boxAnchor();
    // A hidden anchor is skipped. activeWindow may be null, which then falls through to the
    // screen.
    QWidget* over = anchor && anchor->isVisible() ? anchor : QApplication::activeWindow();
    // The box itself is never its own anchor. Without a primary screen, a fixed 800×600 rectangle
    // is used.
    QRect area = over && over != this ? over->frameGeometry()
                                      : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                          : QRect(0, 0, 800, 600));
    move(area.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    // Paints at once rather than queuing, so the box appears even when no event loop runs
    // afterwards, as in the busy notice.
    repaint();
}

void TzqDialog_RuntimeInfo_Frm::SetRunInfoText(const QString& msg)
{
    placeAndShow(msg);
    // Lets queued paints and timers run; mouse and key input stays queued, so the user cannot act
    // while the box is up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TzqDialog_RuntimeInfo_Frm::Timer1Timer()
{
    // The dots cycle through five states: "....." → "." → ".." → … → ".....".
    if (m_dots.size() == 5)
        m_dots = QStringLiteral(".");
    else
        m_dots += QLatin1Char('.');
    m_label->setText(m_message + m_dots);
    // Only the label grows; the window keeps the width layoutToText reserved for five dots.
    m_label->adjustSize();
    if (isVisible())
        repaint();
}

void TzqDialog_RuntimeInfo_Frm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPanel);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    const int shapeWidth = width() - 2 * kShapeLeft;
    // The frame spans the window width minus 12 px on each side. The 1 px is subtracted because
    // drawRect with a 1 px pen covers one extra pixel.
    p.drawRect(QRect(kShapeLeft, kShapeTop, shapeWidth - 1, kShapeHeight - 1));
}

void CreateRunInfoBox()
{
    // Idempotent: a second call keeps the existing box.
    if (!zqDialog_RuntimeInfo_Frm)
        zqDialog_RuntimeInfo_Frm = new TzqDialog_RuntimeInfo_Frm();
}

void FreeRunInfoBox()
{
    delete zqDialog_RuntimeInfo_Frm;
    zqDialog_RuntimeInfo_Frm = nullptr;
}

void ShowRunInfo(const QString& msg)
{
    CreateRunInfoBox();
    // start() also restarts a running timer, so the dots step 500 ms after each show.
    zqDialog_RuntimeInfo_Frm->Timer1()->start();
    zqDialog_RuntimeInfo_Frm->SetRunInfoText(msg);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideRunInfo()
{
    if (zqDialog_RuntimeInfo_Frm)
        zqDialog_RuntimeInfo_Frm->hide();
}

RunInfoScope::RunInfoScope(const QString& msg)
{
    // Only the outermost scope shows its message. Example: the outer scope takes the depth 0→1 and
    // shows; the inner takes it 1→2 and shows nothing; the inner ends at 1 and leaves the box; the
    // outer ends at 0 and hides it.
    if (s_depth++ == 0)
        ShowRunInfo(msg);
}

RunInfoScope::~RunInfoScope()
{
    if (--s_depth == 0)
        HideRunInfo();
}

namespace {
// A write that waits for another program on the same book: the box shows
// until control is back in the event loop. No events are handled meanwhile:
// the engine is still inside the statement.
const bool g_busyNotice = [] {
    // The lambda runs once, during static initialization, only to register the callback; the bool
    // exists so it can initialize a variable.
    Database::setBusyNotice([] {
        // Does nothing without a QApplication, off the GUI thread, or when the box is already up.
        // The last case keeps a message shown by ShowRunInfo from being replaced and then hidden.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())
            || QThread::currentThread() != qApp->thread()
            || (zqDialog_RuntimeInfo_Frm && zqDialog_RuntimeInfo_Frm->isVisible()))
            return;
        CreateRunInfoBox();
        // placeAndShow rather than SetRunInfoText, so no events are processed while the engine is
        // inside the statement.
        zqDialog_RuntimeInfo_Frm->placeAndShow(QStringLiteral("其他程序正在修改帐册，请稍候"));
        // A zero-delay single shot runs only once control returns to the event loop, which is when
        // the wait has ended.
        QTimer::singleShot(0, qApp, [] { HideRunInfo(); });
    });
    return true;
}();
} // namespace
