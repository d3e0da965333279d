#pragma once
#include <QApplication>

// The application object: an error that escapes a handler to the event loop
// is shown through the guard and the program goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // How many errors reached notify() (a handler that slipped past the guard).
    int escapedErrors() const { return m_escaped; }

private:
    int m_escaped = 0;
};
