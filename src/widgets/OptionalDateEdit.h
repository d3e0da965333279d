#pragma once
#include <QDate>
#include <QLineEdit>

class QAction;
class QCalendarWidget;

// A date box that may be empty: the date is typed (2024-03-31, 2024-3-31,
// 2024/3/31, 20240331) or picked from the calendar of its button. Text that
// is not a date is put back to the last date when editing ends. Shows dates
// as yyyy-MM-dd.
class OptionalDateEdit : public QLineEdit {
    Q_OBJECT
public:
    // Buttons beside the calendar button: clear the box, put now (date and
    // time) or today into it.
    enum Button { NoButton = 0, ClearButton = 1, NowButton = 2, TodayButton = 4 };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit OptionalDateEdit(QWidget* parent = nullptr);

    void setButtons(Buttons buttons);
    // Room for a whole date beside the visible buttons.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    Buttons buttons() const { return m_buttons; }
    // The small button of one of them (shown only when set).
    QAction* buttonAction(Button button) const;

    // Null while the box is empty (blank text counts as empty); the typed
    // date, or the last one while the text is not a date.
    QDate date() const;
    // A null date empties the box.
    void setDate(const QDate& date);

    // Reads a typed date; null when the text is not one.
    static QDate parse(const QString& text);

    // Opens the calendar under the box.
    void showCalendar();
    QCalendarWidget* calendar() const;

signals:
    void dateChanged(const QDate& date);

private:
    void commitText();
    void makeButtons() const;
    mutable QWidget* m_popup = nullptr;
    mutable QCalendarWidget* m_calendar = nullptr;
    QDate m_date;
    Buttons m_buttons = NoButton;
    mutable QAction* m_clear = nullptr;
    mutable QAction* m_now = nullptr;
    mutable QAction* m_today = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(OptionalDateEdit::Buttons)
