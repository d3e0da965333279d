#pragma once
#include "ScreenOpener.h"

#include <QList>
#include <functional>

// A ScreenOpener for tests: records every screen that would open, with the
// public fields it was given, and answers from a script instead of showing
// anything. Installed for its lifetime.
class ScriptedOpener : public ScreenOpener {
public:
    struct Opened {
        QString screen;
        QVariantMap fields;
    };

    ScriptedOpener() { ScreenOpener::install(this); }
    ~ScriptedOpener() override { ScreenOpener::install(nullptr); }

    // Answers, used in order; unscripted opens end with Cancel.
    void answer(const Result& r) { m_answers.append(r); }
    void answerOk(const QVariantMap& values = {}) { m_answers.append({true, QDialog::Accepted, values}); }
    // Runs `fn` when `screen` is opened (after recording it), e.g. to change
    // the database as the real screen would.
    void onOpen(const QString& screen, std::function<void()> fn) { m_hooks.append({screen, std::move(fn)}); }

    QList<Opened> opened;
    QStringList screens() const;
    void clear() { opened.clear(); }

    Result open(const QString& className, const QVariantMap& fields, const QStringList& readBack) override;

private:
    QList<Result> m_answers;
    QList<QPair<QString, std::function<void()>>> m_hooks;
};
