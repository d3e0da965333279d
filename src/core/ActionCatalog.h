#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// One command of a screen: its action name (stored rights data) and caption.
struct ActionInfo {
    QString name;
    QString caption;
};

// Files the actions of a screen in Sys_Operation_Table (lower-cased names and
// captions). An action that is already filed for that screen is left as it
// is, so registering twice adds nothing. One transaction.
void RegisterFormActions(const QSqlDatabase& db, const QString& formName, const QList<ActionInfo>& actions,
                         const QString& parentModel, int parentId);

// The action lists of every screen of the program, for filing them all in a
// new book. Each screen adds its list once, at program start, with a static
// ActionCatalog::Entry, naming the main-window action that opens it.
namespace ActionCatalog {
struct Screen {
    QString formName;               // object name of the screen ("main_frm")
    std::function<QList<ActionInfo>()> actions;
    QString parentForm;             // the screen and action that open it; empty for a top-level screen
    QString parentAction;
};
void add(const Screen& screen);
QList<Screen> all();

// Files every screen's actions in `db`: top-level screens under their own
// name, the others under the row of the action that opens them.
void registerAll(const QSqlDatabase& db);

struct Entry {
    explicit Entry(const Screen& screen) { add(screen); }
};

// Lower-cases ASCII letters only; other characters pass unchanged.
QString asciiLower(const QString& s);
} // namespace ActionCatalog
