/*
 * Files the action lists of screens in Sys_Operation_Table and keeps the program's list of screens
 * in memory. add replaces a screen with the same name, ignoring case, or appends it. registerAll
 * walks that list: a top-level screen is filed under its own name with parent id -1, and any other
 * screen under the lowest id of the row for the action that opens it. Lookups lower-case both the
 * stored and the searched names, so rows stored with other cases still match.
 */
#include "ActionCatalog.h"

#include "Database.h"

#include <QVariant>

using ActionCatalog::asciiLower;

void RegisterFormActions(const QSqlDatabase& db, const QString& formName, const QList<ActionInfo>& actions,
                         const QString& parentModel, int parentId)
{
    // The form name is lower-cased once, in the same form in which it is stored and compared.
    const QString f = asciiLower(formName);
    // The count query runs inside this same transaction, so it sees rows inserted earlier in the
    // loop. A name that is repeated in `actions` is therefore filed only once.
    Database::Transaction tx(db);
    for (const ActionInfo& i : actions) {
        const QString a = asciiLower(i.name);
        const qint64 filed =
            Database::scalar(db,
                             QStringLiteral("select count(*) from Sys_Operation_Table"
                                            " where LOWER(Action_Name)=? and LOWER(Form_Name)=?"),
                             {a, f})
                .toLongLong();
        if (filed > 0)
            continue;
        Database::exec(db,
                       QStringLiteral("insert into Sys_Operation_Table(Action_Name,Action_Title,Form_Name,"
                                      "Parent_Model,Parent_id) values(?,?,?,?,?)"),
                       {a, asciiLower(i.caption), f, asciiLower(parentModel), QString::number(parentId)});
    }
    tx.commit();
}

// ---------------------------------------------------------------------------

namespace ActionCatalog {

namespace {
QList<Screen>& screens()
{
    // A function-local static is built on first use, so Entry objects that are created during
    // static initialisation can add to it safely.
    static QList<Screen> list;
    return list;
}
} // namespace

void add(const Screen& screen)
{
    for (Screen& s : screens())
        if (s.formName.compare(screen.formName, Qt::CaseInsensitive) == 0) {
            s = screen;
            return;
        }
    screens().append(screen);
}

QList<Screen> all() { return screens(); }

QString asciiLower(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

void registerAll(const QSqlDatabase& db)
{
    QList<Screen> pending = screens();
    auto rowId = [&](const QString& form, const QString& action) -> QVariant {
        return Database::scalar(db,
                                QStringLiteral("select min(id) from Sys_Operation_Table"
                                               " where LOWER(Action_Name)=? and LOWER(Form_Name)=?"),
                                {asciiLower(action), asciiLower(form)});
    };
    auto fileTopLevel = [&](const Screen& s) {
        RegisterFormActions(db, s.formName, s.actions(), s.formName, -1);
    };
    // Parents first: a screen waits until the action that opens it is filed.
    bool progress = true;
    // Each pass files every screen whose parent row already exists. For example, with [C under B's
    // action, B under A's action, A top-level], pass 1 files A, pass 2 files B and pass 3 files C.
    // A pass that files nothing ends the loop.
    while (!pending.isEmpty() && progress) {
        progress = false;
        for (qsizetype i = 0; i < pending.size();) {
            const Screen s = pending[i];
            if (s.parentAction.isEmpty()) {
                fileTopLevel(s);
            } else {
                const QVariant id = rowId(s.parentForm, s.parentAction);
                // min(id) over no rows is NULL, which means the opening action has not been filed
                // yet.
                if (id.isNull()) {
                    ++i;
                    continue;
                }
                // Parent_Model receives the opening action's name here, not a form name.
                RegisterFormActions(db, s.formName, s.actions(), s.parentAction, id.toInt());
            }
            // i is not advanced, because removeAt shifts the next screen into slot i.
            pending.removeAt(i);
            progress = true;
        }
    }
    // Whatever names a parent that no screen files stands on its own.
    for (const Screen& s : pending)
        fileTopLevel(s);
}

} // namespace ActionCatalog
