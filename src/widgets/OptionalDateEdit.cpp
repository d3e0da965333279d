/*
 * A line edit that holds an optional date. Typed text is parsed when editing ends, and the
 * calendar popup and the clear, now and today buttons all end in setDate, which keeps m_date and
 * the shown text in step and signals changes. The popup and the extra buttons are made only on
 * first use, from const methods through mutable members. Every handler runs under the guard with
 * the box as context.
 */
#include "Guard.h"
#include "OptionalDateEdit.h"

#include <QStyle>
#include <algorithm>

#include <QAction>
#include <QCalendarWidget>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <functional>

namespace {

// The buttons' pictures are drawn once and kept in the pixmap cache.
QIcon cachedIcon(const QString& key, const std::function<QPixmap()>& draw)
{
    QPixmap pm;
    // The key is shared by every box, so each picture is painted once per cache lifetime and again
    // only after the cache dropped it.
    if (!QPixmapCache::find(key, &pm)) {
        pm = draw();
        QPixmapCache::insert(key, pm);
    }
    return QIcon(pm);
}

QPixmap calendarPicture()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(4, 6, 24, 22), 3, 3);
    p.fillRect(QRectF(5, 7, 22, 6), QColor(200, 60, 50));
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(QPointF(10, 3), QPointF(10, 9));
    p.drawLine(QPointF(22, 3), QPointF(22, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 80));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.drawRect(QRectF(8 + c * 5, 15 + r * 4, 2.5, 2.5));
    p.end();
    return pm;
}

QPixmap drawnPicture(const std::function<void(QPainter&)>& draw)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The default pen for every drawn icon; a drawing may replace it, as the clear icon does.
    p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    draw(p);
    p.end();
    return pm;
}

QIcon calendarIcon() { return cachedIcon(QStringLiteral("kelvora-date-calendar"), calendarPicture); }

QIcon clearIcon()
{
    return cachedIcon(QStringLiteral("kelvora-date-clear"), [] {
        return drawnPicture([](QPainter& p) {
            p.setPen(QPen(QColor(170, 50, 40), 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(9, 9), QPointF(23, 23));
            p.drawLine(QPointF(23, 9), QPointF(9, 23));
        });
    });
}

QIcon nowIcon()
{
    return cachedIcon(QStringLiteral("kelvora-date-now"), [] {
        return drawnPicture([](QPainter& p) {
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(4, 4, 24, 24));
            p.drawLine(QPointF(16, 16), QPointF(16, 8));
            p.drawLine(QPointF(16, 16), QPointF(22, 19));
        });
    });
}

QIcon todayIcon()
{
    return cachedIcon(QStringLiteral("kelvora-date-today"), [] {
        return drawnPicture([](QPainter& p) {
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(4, 6, 24, 22), 3, 3);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 60, 50));
            p.drawEllipse(QRectF(12, 13, 9, 9));
        });
    });
}

} // namespace

OptionalDateEdit::OptionalDateEdit(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("年-月-日"));
    QAction* pick = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("选择日期"));
    // Connections use the box as context, so they end when the box is destroyed.
    Guard::connect(pick, &QAction::triggered, this, &OptionalDateEdit::showCalendar);
    Guard::connect(this, &QLineEdit::editingFinished, this, &OptionalDateEdit::commitText);
}

void OptionalDateEdit::makeButtons() const
{
    // Made when first asked for: most date boxes show none of them.
    if (m_clear)
        return;
    // const_cast is needed because buttonAction() is const; the action pointers are mutable.
    auto* self = const_cast<OptionalDateEdit*>(this);
    // The box shows dates only: "now" puts today's date into it.
    m_clear = self->addAction(clearIcon(), QLineEdit::TrailingPosition);
    m_clear->setToolTip(QStringLiteral("清除"));
    Guard::connect(m_clear, &QAction::triggered, self, [self] { self->setDate(QDate()); });
    m_now = self->addAction(nowIcon(), QLineEdit::TrailingPosition);
    m_now->setToolTip(QStringLiteral("现在"));
    // "Now" and "today" both set the current date.
    Guard::connect(m_now, &QAction::triggered, self, [self] { self->setDate(QDate::currentDate()); });
    m_today = self->addAction(todayIcon(), QLineEdit::TrailingPosition);
    m_today->setToolTip(QStringLiteral("今天"));
    Guard::connect(m_today, &QAction::triggered, self, [self] { self->setDate(QDate::currentDate()); });
    // New buttons start hidden; setButtons decides which are shown.
    for (QAction* a : {m_clear, m_now, m_today})
        a->setVisible(false);
}

QCalendarWidget* OptionalDateEdit::calendar() const
{
    // Made when first asked for: most date boxes never open it.
    if (!m_calendar) {
        auto* self = const_cast<OptionalDateEdit*>(this);
        // A Qt::Popup window closes itself when the user clicks outside it.
        m_popup = new QWidget(self, Qt::Popup);
        auto* lay = new QVBoxLayout(m_popup);
        lay->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        lay->addWidget(m_calendar);
        Guard::connect(m_calendar, &QCalendarWidget::clicked, self, [self](const QDate& d) {
            self->setDate(d);
            self->m_popup->hide();
        });
        Guard::connect(m_calendar, &QCalendarWidget::activated, self, [self](const QDate& d) {
            self->setDate(d);
            self->m_popup->hide();
        });
    }
    return m_calendar;
}

QDate OptionalDateEdit::parse(const QString& text)
{
    // Takes four year digits, then one or two digits each for month and day, split by "-", "/",
    // "." or the year and month signs in the pattern. The compact form needs exactly eight digits.
    static const QRegularExpression sep(QStringLiteral("^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?\\s*$"));
    static const QRegularExpression compact(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    QRegularExpressionMatch m = sep.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    if (!m.hasMatch())
        return {};
    // The numbers are not range-checked here: "20240231" matches but QDate(2024, 2, 31) is
    // invalid, so the result is null.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QDate OptionalDateEdit::date() const
{
    if (text().trimmed().isEmpty())
        return {};
    const QDate typed = parse(text());
    // While the text is not a date (mid-typing), the last committed date is reported.
    return typed.isValid() ? typed : m_date;
}

void OptionalDateEdit::setDate(const QDate& date)
{
    const QDate old = m_date;
    // Any invalid date is stored as a null date, so the box is empty.
    m_date = date.isValid() ? date : QDate();
    setText(m_date.isValid() ? m_date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    // setText rewrites the text even when the date is unchanged, but dateChanged fires only on a
    // real change.
    if (old != m_date)
        emit dateChanged(m_date);
}

void OptionalDateEdit::commitText()
{
    if (text().trimmed().isEmpty()) {
        setDate(QDate());
        return;
    }
    const QDate d = parse(text());
    // Unreadable text falls back to m_date, and setDate then puts that date's text back into the
    // box.
    setDate(d.isValid() ? d : m_date);
}

void OptionalDateEdit::showCalendar()
{
    // An empty box opens the calendar on today.
    const QDate d = date().isValid() ? date() : QDate::currentDate();
    calendar()->setSelectedDate(d);
    // setCurrentPage shows the month of that date, not only its selection.
    m_calendar->setCurrentPage(d.year(), d.month());
    m_popup->adjustSize();
    // The popup opens just below the box's lower-left corner, in screen coordinates.
    QPoint at = mapToGlobal(QPoint(0, height()));
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus();
}

void OptionalDateEdit::setButtons(Buttons buttons)
{
    m_buttons = buttons;
    // NoButton before any button exists makes nothing; once they exist, all are hidden.
    if (buttons == NoButton && !m_clear)
        return;
    makeButtons();
    m_clear->setVisible(buttons.testFlag(ClearButton));
    m_now->setVisible(buttons.testFlag(NowButton));
    m_today->setVisible(buttons.testFlag(TodayButton));
}

QAction* OptionalDateEdit::buttonAction(Button button) const
{
    // Creates the buttons hidden if needed; NoButton gives nullptr.
    makeButtons();
    switch (button) {
    case ClearButton:
        return m_clear;
    case NowButton:
        return m_now;
    case TodayButton:
        return m_today;
    case NoButton:
        break;
    }
    return nullptr;
}

QSize OptionalDateEdit::sizeHint() const
{
    QSize s = QLineEdit::sizeHint();
    // Starts at 1 for the calendar button, which is always there.
    int buttons = 1;
    for (QAction* a : {m_clear, m_now, m_today})
        buttons += a && a->isVisible() ? 1 : 0;
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 20;
    // With a 16-pixel icon, a date text 70 wide and one visible extra button: 90 + 2 × 26 = 142.
    s.setWidth(text + buttons * (icon + 10));
    return s;
}

QSize OptionalDateEdit::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    // The minimum width equals the hinted width, so layouts never squeeze the date.
    s.setWidth(sizeHint().width());
    return s;
}
