#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// The wait box: one small borderless, always-on-top window that shows a
// message followed by running dots while a long operation runs. While it is
// shown the program repaints but takes no user input.
class TzqDialog_RuntimeInfo_Frm : public QWidget {
    Q_OBJECT
public:
    // Longest message shown whole, in bytes of the Chinese ANSI code page
    // (GBK: two bytes for a Chinese character).
    static constexpr int kMaxMessageBytes = 60;

    explicit TzqDialog_RuntimeInfo_Frm(QWidget* parent = nullptr);
    ~TzqDialog_RuntimeInfo_Frm() override;

    // The message as shown: cut to 60 bytes followed by "..." when longer. A
    // character that would straddle the cut is dropped.
    static QString cutMessage(const QString& msg);
    // Bytes of `s` in the ANSI code page.
    static int ansiLength(const QString& s);

    void SetRunInfoText(const QString& msg);
    // SetRunInfoText without handling events (the box paints itself once).
    void placeAndShow(const QString& msg);
    void Timer1Timer();

    QString message() const { return m_message; }
    QString dots() const { return m_dots; }
    QString labelText() const;
    QLabel* Label_RunInfo() const { return m_label; }
    QTimer* Timer1() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void layoutToText();
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    QString m_message;
    QString m_dots = QStringLiteral(".....");
};

extern TzqDialog_RuntimeInfo_Frm* zqDialog_RuntimeInfo_Frm;

// Creates the one wait box (start-up) and frees it (shut-down).
void CreateRunInfoBox();
void FreeRunInfoBox();

// Shows the box with `msg` and lets it paint at once.
void ShowRunInfo(const QString& msg);
// Hides the box; its dots keep running.
void HideRunInfo();

// Shows the box for the life of the object; an inner one leaves the outer
// box shown until the outer one ends.
class RunInfoScope {
public:
    explicit RunInfoScope(const QString& msg);
    ~RunInfoScope();
    RunInfoScope(const RunInfoScope&) = delete;
    RunInfoScope& operator=(const RunInfoScope&) = delete;

private:
    static inline int s_depth = 0;
};
