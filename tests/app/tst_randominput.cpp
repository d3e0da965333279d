// Seeded random input over every screen registered with the opener, on every
// engine: clicks and double-clicks on visible controls, keys, hostile texts,
// drags in the trees, prompts answered at random, screens opened by screens
// shown modelessly or refused. Fails on an abort, a hang, an error that got
// past the guard or a damaged book afterwards, and prints the seed.
//
//   KELVORA_RANDOM_SEED=n     replay seed n
//   KELVORA_RANDOM_EVENTS=n   events per screen and engine (default 1500)
//   KELVORA_RANDOM_SCREEN=s   only screens whose class name contains s

#include "AppError.h"
#include "CategoryTreeWidget.h"
#include "ColumnValues.h"
#include "DataGrid.h"
#include "Database.h"
#include "../masterdata/GoodsFixture.h"
#include "Guard.h"
#include "Money.h"
#include "GuardedApplication.h"
#include "../masterdata/MasterdataFixture.h"
#include "Prompter.h"
#include "Report_Previwe.h"
#include "ScreenOpener.h"
#include "TestBook.h"
#include "public_Style.h"

#include <algorithm>
#include <execinfo.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

// What runs now, for the abort and hang reports (plain buffer: read from a
// signal handler and from the watchdog thread).
char g_context[512] = "";
// Bumped once per event by the main loop and once per tick of the closer timer; the watchdog
// thread compares it every 200 ms. If it stays unchanged for the hang limit while watching is on,
// the run is reported as a hang.
std::atomic<quint64> g_progress{0};
// True only while a screen is being driven, from the first event through the closing steps. While
// it is false the watchdog keeps resetting its clock, so setup, the book checks and the test
// framework's own time never count as a hang.
std::atomic<bool> g_watching{false};

// Copies at most 511 bytes and always writes the terminating zero. The buffer therefore holds a
// terminated string at every moment, which the signal handler and the watchdog read with strlen. A
// longer context is cut at 511 bytes.
void setContext(const QString& text)
{
    const QByteArray b = text.toUtf8();
    const size_t n = std::min(sizeof(g_context) - 1, size_t(b.size()));
    std::memcpy(g_context, b.constData(), n);
    g_context[n] = 0;
}

// Uses only write on descriptor 2, string literals and the static context buffer, with no Qt calls
// and no allocation, because it runs inside a signal handler and on the watchdog thread. It only
// prints the report; each caller ends the process itself.
void reportAndDie(const char* what)
{
    const char head[] = "\n*** random input: ";
    [[maybe_unused]] auto r1 = write(2, head, sizeof(head) - 1);
    [[maybe_unused]] auto r2 = write(2, what, strlen(what));
    // The length 8 is the length of " during " without its terminating zero.
    [[maybe_unused]] auto r3 = write(2, " during ", 8);
    [[maybe_unused]] auto r4 = write(2, g_context, strlen(g_context));
    [[maybe_unused]] auto r5 = write(2, "\n", 1);
}

// Installed for SIGABRT and SIGSEGV in initTestCase. It names the event that was running and
// prints a backtrace. It then restores the default action and raises the same signal again, so the
// process still ends by that signal and its exit status shows it.
void onFatalSignal(int sig)
{
    reportAndDie(sig == SIGABRT ? "abort" : "crash");
    void* frames[64];
    // backtrace returns how many of the 64 slots it filled, and backtrace_symbols_fd writes
    // exactly that many frames straight to standard error.
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Hostile texts: quotes, NUL, very long, characters outside the BMP,
// invisible ones, numbers and dates that are not.
QStringList hostileTexts()
{
    // The NUL is appended as a QChar so that it sits inside a three-character string: 'a', NUL,
    // 'b'.
    QString nul = QStringLiteral("a");
    nul += QChar(0);
    nul += QStringLiteral("b");
    // The list is rebuilt on every call, and callers pick from it by index using the seeded
    // generator. Adding, removing or reordering entries therefore changes what a given seed
    // replays.
    return {QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("' or '1'='1"), QStringLiteral("'); drop table Client; --"),
            nul, QString(5000, QChar(u'长')), QString(300, QLatin1Char('9')), QStringLiteral("𠮷野家"),
            QStringLiteral("😀🎉"), QStringLiteral("客户\t名\n称"), QStringLiteral("%_\\"), QStringLiteral("-1"),
            QStringLiteral("1e308"), QStringLiteral("NaN"), QString(), QStringLiteral("   "), QString(QChar(0xFEFF)),
            QStringLiteral("\u200B"), QStringLiteral("2026-02-30"), QStringLiteral("00001"), QStringLiteral("A"),
            QStringLiteral("0.005"), QStringLiteral("12345678901234567890.123456")};
}

// Answers every prompt at random.
class RandomPrompter : public Prompter {
public:
    // Points at the test's generator and must be set before the first prompt, because pick
    // dereferences it. Prompts draw from the same sequence as the input, so a replay only matches
    // if the same prompts come up in the same order.
    std::mt19937_64* rng = nullptr;
    QString folder;
    int prompts = 0;

    // Installs itself as the process-wide prompter for as long as the object lives and uninstalls
    // in its destructor. screens() keeps it on the stack, so it covers exactly one data row.
    RandomPrompter() { Prompter::install(this); }
    ~RandomPrompter() override { Prompter::install(nullptr); }

    // n must be positive. Every caller in this class passes the size of a non-empty list or a
    // constant.
    int pick(int n) { return int((*rng)() % quint64(n)); }

    // Walks the standard-button flags from FirstButton to LastButton by doubling, collects each
    // one set in buttons, and returns one of them uniformly. For example, Yes|No gives a list of
    // two and pick(2) chooses between them. If no button is offered, it returns Ok.
    QMessageBox::StandardButton message(QMessageBox::Icon, const QString&, const QString&,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override
    {
        ++prompts;
        QList<QMessageBox::StandardButton> offered;
        for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
            if (buttons.testFlag(QMessageBox::StandardButton(b)))
                offered << QMessageBox::StandardButton(b);
        return offered.isEmpty() ? QMessageBox::Ok : offered[pick(int(offered.size()))];
    }
    // Case 0 cancels, case 1 accepts the initial text, and cases 2 and 3 return a hostile text.
    // Half of all answers are therefore hostile.
    std::optional<QString> inputText(const QString&, const QString&, const QString& initial, bool) override
    {
        ++prompts;
        switch (pick(4)) {
        case 0:
            return std::nullopt;
        case 1:
            return initial;
        default: {
            const QStringList t = hostileTexts();
            return t[pick(int(t.size()))];
        }
        }
    }
    // missing.jpg is never created. garbage.jpg and garbage.rmp are written by screens() into the
    // same folder.
    QString openFileName(const QString&, const QString&, const QString&) override
    {
        ++prompts;
        // Nothing, a missing file, or a file that is not what it claims.
        const QStringList files{QString(), folder + "missing.jpg", folder + "garbage.jpg", folder + "garbage.rmp"};
        return files[pick(int(files.size()))];
    }
    // Cancels half the time. Otherwise it picks the extension from the filter: "xls" gives .xlsx,
    // "pdf" in any case gives .pdf, and anything else gives .out. The number is 0 to 2, so
    // repeated saves overwrite one of three files in the temporary folder.
    QString saveFileName(const QString&, const QString&, const QString& filter) override
    {
        ++prompts;
        if (pick(2) == 0)
            return QString();
        const QString ext = filter.contains("xls") ? ".xlsx" : filter.contains("pdf", Qt::CaseInsensitive) ? ".pdf" : ".out";
        return folder + "saved" + QString::number(pick(3)) + ext;
    }
    // Returns either the temporary folder or an empty string for a cancel, each half the time.
    QString existingDirectory(const QString&, const QString&) override
    {
        ++prompts;
        return pick(2) ? folder : QString();
    }
    // Accepts one time in three. When it accepts, it points the printer at a PDF file in the
    // temporary folder, so nothing goes to a real printer. The other two times it reports a
    // cancel.
    bool printSetup(QPrinter& printer, int) override
    {
        ++prompts;
        if (pick(3) != 0)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder + "print.pdf");
        return true;
    }
};

// Screens opened by screens: shown modelessly (they join the input) or refused.
class RandomOpener : public ScreenOpener {
public:
    // The same generator as the test and the prompter; it must be set before the first open call.
    std::mt19937_64* rng = nullptr;
    // Guarded pointers, so a dialog that its own code deleted reads as null here instead of
    // dangling.
    QList<QPointer<QDialog>> opened;
    // Every class name asked for is recorded, whether the request was refused or opened; only the
    // count is reported.
    QStringList names;

    RandomOpener() { ScreenOpener::install(this); }
    // Uninstalls before deleting, so that code running while a dialog is torn down cannot open
    // another one through this object.
    ~RandomOpener() override
    {
        ScreenOpener::install(nullptr);
        closeAll();
    }
    // Deleting through a null guarded pointer does nothing, so dialogs that already went away are
    // skipped. The list is emptied afterwards.
    void closeAll()
    {
        for (const QPointer<QDialog>& d : opened)
            delete d.data();
        opened.clear();
    }

    // Refuses one request in three, and refuses every request while three opened dialogs are still
    // alive. A class that create() cannot build is refused too. An accepted screen is shown
    // without a modal loop, and a random Accepted or Rejected is reported while the dialog stays
    // open. The readBack properties are read at once, so the caller gets the values the dialog has
    // just after opening.
    Result open(const QString& className, const QVariantMap& fields, const QStringList& readBack) override
    {
        Result r;
        names << className;
        int alive = 0;
        for (const QPointer<QDialog>& d : opened)
            alive += d ? 1 : 0;
        if ((*rng)() % 3 == 0 || alive >= 3)
            return r;  // refused
        QDialog* d = ScreenOpener::create(className, fields);
        if (!d)
            return r;
        // Closing through random input then only hides the dialog. closeAll stays the one place
        // where these dialogs are deleted.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        opened << d;
        d->show();
        r.opened = true;
        r.modalResult = (*rng)() % 2 ? QDialog::Accepted : QDialog::Rejected;
        for (const QString& name : readBack)
            r.values.insert(name, d->property(name.toUtf8().constData()));
        return r;
    }
};

// qEnvironmentVariableIntValue clears ok when the variable is unset or is not an integer, so "abc"
// gives the fallback. An explicit 0 is kept as 0.
int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

} // namespace

class tst_RandomInput : public QObject {
    Q_OBJECT

    quint64 m_seed = 0;
    // Reseeded at the start of each data row from the run seed and the row's name. Each row
    // therefore replays the same way whether or not other rows ran before it.
    std::mt19937_64 m_rng;
    // Fires every 40 ms. It also fires inside nested event loops such as a modal exec() or a menu,
    // which is how closeModal gets the chance to end them.
    QTimer m_closer;
    // Started in initTestCase and joined in cleanupTestCase after m_stop is set.
    std::thread m_watchdog;
    std::atomic<bool> m_stop{false};

    // A zero or negative size gives 0, so somewhere() on a widget with no width or height still
    // yields a point.
    int pick(int n) { return n <= 0 ? 0 : int(m_rng() % quint64(n)); }
    template <typename T>
    T* pickOf(const QList<T*>& list) { return list.isEmpty() ? nullptr : list[pick(int(list.size()))]; }

    // Visible, enabled widgets of the visible windows (the screen and what it
    // opened), without the windows' own title controls.
    QList<QWidget*> targets() const
    {
        // Each visible top-level window that is not a menu is included itself, even when it is
        // disabled. Each of its children is included only if it is visible, enabled and has a
        // nonzero size.
        QList<QWidget*> out;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Popup menus are left out as targets together with their contents; the closer timer
            // closes any that open.
            if (!top->isVisible() || qobject_cast<QMenu*>(top))
                continue;
            out << top;
            // findChildren searches recursively, so controls nested inside frames, tabs and item
            // views are included.
            for (QWidget* w : top->findChildren<QWidget*>())
                if (w->isVisible() && w->isEnabled() && w->width() > 0 && w->height() > 0)
                    out << w;
        }
        return out;
    }

    // Closes what runs its own loop (a modal dialog, a menu), so no exec()
    // can hold the test.
    void closeModal()
    {
        // Counting each tick as progress means the watchdog only fires when the event loop itself
        // stops turning. A modal dialog waiting for input does not count as a hang, because this
        // timer keeps ticking and closing it.
        ++g_progress;
        // Only one thing closes per tick, and the popup comes first. A menu opened from a modal
        // dialog is closed before the dialog.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // reject() ends the dialog's exec() with Rejected, as the Escape key would. Other
            // modal widgets are only closed.
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    }

    // x lies from 0 to width minus 1 and y from 0 to height minus 1.
    QPoint somewhere(QWidget* w) { return QPoint(pick(w->width()), pick(w->height())); }

    // Runs before every event, because a report preview frame can be created by any click, inside
    // the screen or in a window it opened.
    void neutralise()
    {
        // A finished export would start the desktop's spreadsheet program.
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* frame : top->findChildren<TReport_Previwe_Frame*>())
                frame->openExportedWorkbook = [](const QString&) {};
    }

    void typeText(QWidget* w, const QString& text)
    {
        // Selecting all and then inserting replaces the whole content in one step, as pasting over
        // a selection would. Read-only line edits are left alone.
        if (auto* le = qobject_cast<QLineEdit*>(w)) {
            if (le->isReadOnly())
                return;
            le->setFocus();
            le->selectAll();
            le->insert(text);
        } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
            if (!pe->isReadOnly())
                pe->setPlainText(text);
        } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
            if (!te->isReadOnly())
                te->setPlainText(text);
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            // An editable combo box gets the text typed in. A fixed combo box gets a random entry
            // instead, and an empty one is left as it is. Widgets of any other kind ignore the
            // text.
            if (cb->isEditable())
                cb->setEditText(text);
            else if (cb->count() > 0)
                cb->setCurrentIndex(pick(cb->count()));
        }
    }

    // A drag inside a category tree (category onto category) or from a grid
    // of the same window onto the tree.
    void dragInTree(CategoryTreeWidget* tree)
    {
        // The iterator walks every item at every depth, so nested categories can be both source
        // and target.
        QList<QTreeWidgetItem*> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            items << *it;
        if (items.isEmpty())
            return;
        QTreeWidgetItem* target = pickOf(items);
        // Created on the heap and deleted only at the end, because every synthetic event below
        // holds a pointer to it.
        auto* mime = new QMimeData;
        DataGrid* grid = nullptr;
        const QList<DataGrid*> grids = tree->window()->findChildren<DataGrid*>();
        // When the window has grids, half the drags come from a grid. Emitting dragRowsStarted
        // with the grid's selected rows stands in for the start of a real drag. Only the mime
        // format matters; the "rows" bytes are a marker.
        if (!grids.isEmpty() && pick(2)) {
            grid = pickOf(grids);
            mime->setData(QString::fromLatin1(DataGrid::kRowsMimeType), QByteArray("rows"));
            emit grid->dragRowsStarted(grid->selectedSourceRows());
        } else {
            // A tree-to-tree drag focuses the source item by the id kept in its UserRole data and
            // puts that id as text in the mime data. Running onStartDrag through Guard lets an
            // error in it be handled as it would be in the application.
            QTreeWidgetItem* source = pickOf(items);
            tree->focusId(source->data(0, Qt::UserRole).toInt());
            mime->setData(QString::fromLatin1(CategoryTreeWidget::kCategoryMimeType),
                          QByteArray::number(source->data(0, Qt::UserRole).toInt()));
            if (tree->onStartDrag)
                Guard::run(tree->onStartDrag);
        }
        // Any of the events below may close or delete the tree, for example a drop that rebuilds
        // the window. Each later step checks that it still exists.
        QPointer<CategoryTreeWidget> alive(tree);
        // The drop point is the centre of the target item's rectangle, taken once before any event
        // is sent.
        const QPoint at = tree->visualItemRect(target).center();
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        if (alive) {
            QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &move);
        }
        // Only two drags in three end in a drop; the others are abandoned after the move, which
        // exercises the path where a drag ends without a drop.
        if (alive && pick(3)) {
            QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &drop);
        }
        // The matching end call always follows the start, so the grid or the tree can clear its
        // drag state. For a tree, this happens only if the tree still exists.
        if (grid)
            emit grid->dragRowsEnded();
        else if (alive && alive->onEndDrag)
            Guard::run(alive->onEndDrag);
        delete mime;
    }

    void oneEvent(QDialog* screen)
    {
        neutralise();
        const QList<QWidget*> all = targets();
        // Buttons, line edits, combo boxes, children of item views (such as their viewports) and
        // text editors: the controls a user clicks or types into.
        QList<QWidget*> active;  // controls a user would aim at
        for (QWidget* w : all)
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
                || qobject_cast<QAbstractItemView*>(w->parentWidget()) || qobject_cast<QPlainTextEdit*>(w)
                || qobject_cast<QTextEdit*>(w))
                active << w;
        // Three events in four aim at such a control and one in four at any target widget. If the
        // list is empty, the screen itself is used.
        QWidget* w = pick(4) ? pickOf(active) : pickOf(all);
        if (!w)
            w = screen;
        QPointer<QWidget> target(w);
        // From the value 0 to 99: 0 to 34 is a click (35 percent), 35 to 47 a double-click (13),
        // 48 to 67 a key (20), 68 to 87 a text (20) and 88 to 99 a tree drag (12).
        const int kind = pick(100);
        if (kind < 35) {
            // One click in eight uses the right button, which opens context menus.
            QTest::mouseClick(w, pick(8) ? Qt::LeftButton : Qt::RightButton, Qt::KeyboardModifiers(), somewhere(w));
        } else if (kind < 48) {
            QTest::mouseDClick(w, Qt::LeftButton, Qt::KeyboardModifiers(), somewhere(w));
        } else if (kind < 68) {
            static const QList<int> keys{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Delete, Qt::Key_Tab,
                                         Qt::Key_Backtab, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                                         Qt::Key_F2, Qt::Key_Space, Qt::Key_Insert, Qt::Key_PageDown, Qt::Key_Home,
                                         Qt::Key_A, Qt::Key_1, Qt::Key_Backspace};
            // Half the keys go to whichever widget has focus, which may differ from the chosen
            // widget. One key in six is sent with Control held.
            QWidget* to = QApplication::focusWidget() && pick(2) ? QApplication::focusWidget() : w;
            const Qt::KeyboardModifiers mods = pick(6) == 0 ? Qt::ControlModifier : Qt::NoModifier;
            QTest::keyClick(to, Qt::Key(keys[pick(int(keys.size()))]), mods);
        } else if (kind < 88) {
            const QStringList texts = hostileTexts();
            QWidget* to = QApplication::focusWidget() && pick(2) ? QApplication::focusWidget() : w;
            typeText(to, texts[pick(int(texts.size()))]);
            // Half the texts are followed by Return on the focused widget, as if the entry were
            // confirmed.
            if (pick(2) && QApplication::focusWidget())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            // Only trees inside the screen are searched. A screen without a category tree gets a
            // plain left click on the chosen widget instead, if that widget still exists.
            const QList<CategoryTreeWidget*> trees = screen->findChildren<CategoryTreeWidget*>();
            if (!trees.isEmpty())
                dragInTree(pickOf(trees));
            else if (target)
                QTest::mouseClick(w, Qt::LeftButton, Qt::KeyboardModifiers(), somewhere(w));
        }
        // processEvents does not run deletions scheduled with deleteLater at this loop level.
        // Sending them explicitly makes deleted widgets disappear before the next call to
        // targets() collects them.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The screen's public fields, as a calling screen might set them: codes of
    // the book, hostile texts, small numbers.
    void setPublicFields(QDialog* d)
    {
        // Starting at QDialog's property count skips every property QDialog and its bases declare.
        // Only properties added by the screen's own classes are set.
        const QMetaObject* mo = d->metaObject();
        const QStringList texts{"00001", "00003", "SP00000001", "UN001", "", "'", "𠮷", "Q0001"};
        for (int i = QDialog::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            // Read-only properties are skipped, and one writable property in four keeps its
            // default.
            if (!p.isWritable() || pick(4) == 0)
                continue;
            QVariant v;
            switch (p.metaType().id()) {
            case QMetaType::Int:
                // pick(4) - 1 gives values from -1 to 2.
                v = pick(4) - 1;
                break;
            case QMetaType::Bool:
                v = bool(pick(2));
                break;
            case QMetaType::QString:
                v = texts[pick(int(texts.size()))];
                break;
            case QMetaType::QStringList:
                v = QStringList{"00001", "00002", texts[pick(int(texts.size()))]};
                break;
            // Properties of other types keep their defaults; continue skips the write.
            default:
                continue;
            }
            p.write(d, v);
        }
    }

    // Both baselines are taken in screens() before any input and compared in checkBook afterwards.
    qint64 m_corpCounterBefore = 0;
    qint64 m_corpCodeBefore = 0;

    static qint64 corpCounter(const QSqlDatabase& db)
    {
        // The counter is read as text. A missing row or text that is not a number gives -1, so a
        // book without the counter row passes the later comparisons only if it also has no
        // five-digit codes.
        const QString v =
            Database::scalar(db, "select CurrID from Sys_ID_Autoincrement where tablename='customer_provider'").toString();
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return ok ? n : -1;
    }
    // The highest five-digit code of customers and suppliers.
    static qint64 highestCorpCode(const QSqlDatabase& db)
    {
        // Customer and supplier codes are one sequence, so both tables are scanned together.
        QSqlQuery q = Database::exec(db, "select Corp_code from Client union all select Corp_code from Provider");
        qint64 highest = 0;
        while (q.next()) {
            const QString c = q.value(0).toString();
            // Only codes of exactly five ASCII digits count. "00042" gives 42, while "0000a" or
            // "000123" are ignored. A book with no such code gives 0.
            if (c.size() == 5 && std::all_of(c.begin(), c.end(), [](QChar ch) { return ch >= '0' && ch <= '9'; }))
                highest = std::max(highest, c.toLongLong());
        }
        return highest;
    }

    // What must hold in the book whatever was done to it.
    void checkBook(TestBook& book)
    {
        QSqlDatabase db = book.db();
        // SQLite's integrity_check returns the single row "ok" for a sound file; PostgreSQL has no
        // such statement, so the check runs only on SQLite.
        if (!book.isPostgres())
            QCOMPARE(Database::scalar(db, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        const QList<std::pair<const char*, const char*>> codes{
            {"Client", "Corp_code"}, {"Provider", "Corp_code"}, {"goods", "code"}, {"unit", "unit_code"}};
        for (const auto& [table, column] : codes) {
            const QString t = QString::fromLatin1(table), c = QString::fromLatin1(column);
            // Empty, blank or made of invisible characters only.
            QSqlQuery q = Database::exec(db, "select " + c + " from " + t);
            while (q.next()) {
                QString code = q.value(0).toString();
                // Whitespace and format characters, the category that zero-width spaces and
                // byte-order marks belong to, are removed before the emptiness test. A code made
                // only of U+200B therefore counts as empty.
                code.removeIf([](QChar ch) { return ch.isSpace() || ch.category() == QChar::Other_Format; });
                QVERIFY2(!q.value(0).isNull() && !code.isEmpty(),
                         qPrintable(QStringLiteral("%1 holds an empty code \"%2\"").arg(t, q.value(0).toString())));
            }
            // Grouping by the code and keeping the groups with more than one row finds each code
            // that appears twice; the count of such groups must be 0.
            QVERIFY2(Database::scalar(db, "select count(*) from (select " + c + " from " + t + " group by " + c
                                              + " having count(*) > 1) d")
                             .toInt()
                         == 0,
                     qPrintable(t + ": a code is used twice"));
        }
        // Category trees: every parent exists, and each has one root.
        for (const char* table : {"Client_group", "Provider_group", "goods_group"}) {
            const QString t = QString::fromLatin1(table);
            // A Parent_id of -1 marks a root. Every other Parent_id must name an existing row of
            // the same table.
            QCOMPARE(Database::scalar(db, "select count(*) from " + t + " g where Parent_id <> -1 and not exists"
                                          " (select 1 from " + t + " p where p.id = g.Parent_id)")
                         .toInt(),
                     0);
        }
        // Customer and supplier trees must have exactly one root each. Goods groups are only
        // checked for their parents above.
        for (const char* table : {"Client_group", "Provider_group"})
            QCOMPARE(Database::scalar(db, "select count(*) from " + QString::fromLatin1(table) + " where Parent_id = -1")
                         .toInt(),
                     1);
        // Members are filed in categories that exist.
        for (const auto& [member, group] : {std::pair{"Client", "Client_group"}, std::pair{"Provider", "Provider_group"}})
            QCOMPARE(Database::scalar(db, QStringLiteral("select count(*) from %1 m where GroupClass is not null and "
                                                         "not exists (select 1 from %2 g where g.id = m.GroupClass)")
                                              .arg(QLatin1String(member), QLatin1String(group)))
                         .toInt(),
                     0);
        // Every value is what its column's type allows: numbers within their
        // column's scale, real dates, text without NUL.
        for (const QString& table : db.tables(QSql::Tables)) {
            if (table.startsWith(QLatin1String("sqlite_")))
                continue;
            const QSqlRecord fields = db.record(table);
            for (int f = 0; f < fields.count(); ++f) {
                const QString column = fields.fieldName(f);
                const ColumnValues::Type type = ColumnValues::typeOf(table, column);
                QSqlQuery q(db);
                // With high precision, numeric values come back as exact text rather than doubles,
                // so the scale check below is not disturbed by binary rounding.
                q.setNumericalPrecisionPolicy(QSql::HighPrecision);
                // On SQLite, a second column carries typeof(), the storage class actually held in
                // that cell.
                QVERIFY(q.exec("select " + column + (book.isPostgres() ? "" : ", typeof(" + column + ")") + " from "
                               + table + " where " + column + " is not null"));
                while (q.next()) {
                    const QVariant v = q.value(0);
                    const QString where = QStringLiteral("%1.%2 holds \"%3\"").arg(table, column, v.toString());
                    if (type.isNumber()) {
                        // On SQLite a number column can hold a value stored as text, which counts
                        // as no number here. On PostgreSQL the column type already guarantees a
                        // number.
                        bool ok = book.isPostgres() || q.value(1).toString() != QLatin1String("text");
                        const Money m = ok ? Money::fromVariant(v, &ok) : Money();
                        QVERIFY2(ok, qPrintable(where + ", no number"));
                        // A value must be unchanged by rounding to its column's scale. With scale
                        // 2, 12.35 passes and 12.345 fails.
                        QVERIFY2(m.rounded(type.scale) == m, qPrintable(where + ", beyond the column's scale"));
                    } else if (type.isDate()) {
                        bool hasTime = false;
                        // A driver date type passes as it is. Otherwise the text must parse with
                        // ColumnValues::parseDateTime.
                        QVERIFY2(v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate
                                     || ColumnValues::parseDateTime(v.toString(), &hasTime).isValid(),
                                 qPrintable(where + ", no date"));
                    } else if (v.typeId() == QMetaType::QString) {
                        QVERIFY2(!v.toString().contains(QChar(0)), qPrintable(table + "." + column + " holds a NUL"));
                    }
                }
            }
        }
        // Goods categories have names.
        QCOMPARE(Database::scalar(db, "select count(*) from goods_group where trim(coalesce(Class_name, '')) = ''")
                     .toInt(),
                 0);
        // The numbering counter never goes back, and is not behind the codes the
        // book held before. (The code field is editable: a typed code such as
        // "0000a" or "00011" is the user's, not one the counter handed out.)
        const qint64 counter = corpCounter(db);
        // The counter compared with its own value before the run: it must not have gone down.
        QVERIFY2(counter >= m_corpCounterBefore,
                 qPrintable(QStringLiteral("the counter went back from %1 to %2").arg(m_corpCounterBefore).arg(counter)));
        // The baseline is the highest five-digit code before the run, so codes typed in during the
        // run cannot raise the bar.
        QVERIFY2(counter >= m_corpCodeBefore,
                 qPrintable(QStringLiteral("counter %1 < code %2 of the book").arg(counter).arg(m_corpCodeBefore)));
    }

private slots:
    void initTestCase()
    {
        // The offscreen platform's notes on what it cannot do are noise here.
        static QtMessageHandler previous = nullptr;
        // The handler is a lambda without captures so it converts to a plain function pointer; it
        // reaches the previous handler through the static variable instead.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
            if (msg.startsWith(QLatin1String("This plugin does not support")))
                return;
            if (previous)
                previous(type, ctx, msg);
        });
        TPublic_StyleControl::installApplicationStyle(*qApp);
        bool ok = false;
        // An unset or non-numeric seed variable leaves ok false, and a random seed below one
        // billion is drawn, which keeps the printed number short.
        m_seed = qEnvironmentVariable("KELVORA_RANDOM_SEED").toULongLong(&ok);
        if (!ok)
            m_seed = QRandomGenerator::system()->generate64() % 1000000000ULL;
        qInfo("random input seed %llu (replay: KELVORA_RANDOM_SEED=%llu)", m_seed, m_seed);
        // Both handlers stay installed for the whole process, so an abort in any row prints that
        // row's context.
        signal(SIGABRT, onFatalSignal);
        signal(SIGSEGV, onFatalSignal);
        m_closer.setInterval(40);
        connect(&m_closer, &QTimer::timeout, this, [this] { closeModal(); });
        // A hang: no progress for a long time (the machine may be busy).
        const int hangSeconds = envInt("KELVORA_RANDOM_HANG_SECONDS", 60);
        // Polls every 200 ms. A change of the progress counter, or watching being off, restarts
        // the clock. Once the limit passes without change, the thread reports and calls _exit(3),
        // which ends the process at once without running destructors or exit handlers that could
        // wait on the stuck main thread.
        m_watchdog = std::thread([this, hangSeconds] {
            quint64 last = g_progress;
            auto since = std::chrono::steady_clock::now();
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const quint64 now = g_progress;
                if (now != last || !g_watching) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(hangSeconds)) {
                    reportAndDie("hang");
                    _exit(3);
                }
            }
        });
    }
    void cleanupTestCase()
    {
        // The watchdog sees m_stop within one 200 ms sleep, so the join returns quickly.
        m_stop = true;
        if (m_watchdog.joinable())
            m_watchdog.join();
    }

    void screens_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("screen");
        const QString only = qEnvironmentVariable("KELVORA_RANDOM_SCREEN");
        const QString onlyEngine = qEnvironmentVariable("KELVORA_RANDOM_ENGINE");
        // "k/n": the k-th of n shares of the screens, so that runs can go side by side.
        const QStringList part = qEnvironmentVariable("KELVORA_RANDOM_PART").split('/');
        const int partK = part.size() == 2 ? part[0].toInt() : 1;
        const int partN = part.size() == 2 ? std::max(1, part[1].toInt()) : 1;
        bool any = false;
        // One row for each engine and each registered screen whose class name contains the filter
        // text. An empty filter matches every screen.
        for (const QString& engine : TestBook::engines()) {
            if (!onlyEngine.isEmpty() && engine != onlyEngine)
                continue;
            any = true;
            const QStringList screens = ScreenOpener::registeredScreens();
            for (int i = 0; i < screens.size(); ++i)
                if ((only.isEmpty() || screens[i].contains(only)) && i % partN == partK - 1)
                    QTest::addRow("%s %s", qPrintable(engine), qPrintable(screens[i])) << engine << screens[i];
        }
        // The engine of this run is not here (no server given).
        if (!any)
            QTest::addRow("none") << QString() << QString();
    }
    void screens()
    {
        QFETCH(QString, engine);
        QFETCH(QString, screen);
        if (engine.isEmpty())
            QSKIP("no server for this engine");
        // The run seed is XORed with a hash of "engine/screen", so each row has its own sequence.
        // Rerunning with the same seed and a screen filter reproduces a row on its own.
        const quint64 seed = m_seed ^ qHash(engine + '/' + screen, 0);
        m_rng.seed(seed);
        const int events = envInt("KELVORA_RANDOM_EVENTS", 1500);

        // The fixtures give the book a customer category tree, one supplier category under parent
        // 1 and a goods tree, so the trees and drags have data to act on.
        fixture::Book book(engine);
        fixture::makeTree(book.db(), "Client_group", "Client");
        fixture::addCategory(book.db(), "Provider_group", "供应商甲", 1);
        goods::makeTree(book.db());
        QTemporaryDir files;
        // A file of a few bytes followed by text, so a picture or report loader gets bad content
        // under a familiar name. The same bytes are copied to garbage.rmp.
        QFile garbage(files.path() + "/garbage.jpg");
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("\xFF\xD8\xFF\xE0 not a picture");
        garbage.close();
        QFile::copy(files.path() + "/garbage.jpg", files.path() + "/garbage.rmp");

        // Taken before the prompter and opener exist, and before any input touches the book.
        m_corpCounterBefore = corpCounter(book.db());
        m_corpCodeBefore = highestCorpCode(book.db());
        RandomPrompter prompter;
        prompter.rng = &m_rng;
        prompter.folder = files.path() + "/";
        RandomOpener opener;
        opener.rng = &m_rng;
        // The cast depends on main() having created a GuardedApplication.
        auto* app = static_cast<GuardedApplication*>(qApp);
        // Only errors that escape the guard during this row count, so the value before the run is
        // kept and compared afterwards.
        const int escapedBefore = app->escapedErrors();

        QPointer<QDialog> dlg;
        int reopened = 0;
        g_watching = true;
        m_closer.start();
        for (int i = 0; i < events; ++i) {
            setContext(QStringLiteral("engine %1, screen %2, event %3, seed %4 (replay: KELVORA_RANDOM_SEED=%5 "
                                      "KELVORA_RANDOM_SCREEN=%2)")
                           .arg(engine, screen)
                           .arg(i)
                           .arg(seed)
                           .arg(m_seed));
            ++g_progress;
            // Random input often closes the screen. It is then recreated, after deleting the
            // screens it opened, because those work on its data.
            if (!dlg || !dlg->isVisible()) {
                // What it opened works on its data: closed with it.
                opener.closeAll();
                delete dlg.data();
                // A screen that can only be opened from another screen throws AppError here; the
                // whole row is then skipped.
                try {
                    dlg = ScreenOpener::create(screen);
                } catch (const AppError& e) {
                    // A screen that only another screen opens: it is run from there.
                    QSKIP(qPrintable(QStringLiteral("opens only from another screen (%1)").arg(e.message())));
                }
                QVERIFY(dlg);
                // Fields are set before show, as a calling screen would set them before opening
                // it.
                setPublicFields(dlg);
                dlg->setAttribute(Qt::WA_DeleteOnClose, false);
                // Show runs under Guard so that an error raised by the screen's show handlers is
                // handled the way the application handles it.
                Guard::run([&] { dlg->show(); });
                ++reopened;
                QCoreApplication::processEvents();
                // Events processed after show may already have deleted the screen; the next pass
                // then builds it again.
                if (!dlg)
                    continue;
            }
            oneEvent(dlg);
            // Input stops after the first failed check, so the context printed still points at the
            // event that failed.
            if (QTest::currentTestFailed())
                break;
        }
        // Close what is open (the close questions answered at random).
        setContext(QStringLiteral("closing, engine %1, screen %2, seed %3").arg(engine, screen).arg(m_seed));
        // A close can be refused, for example by a save question that the prompter answers at
        // random. It is retried up to 20 times.
        for (int tries = 0; dlg && dlg->isVisible() && tries < 20; ++tries) {
            dlg->close();
            QCoreApplication::processEvents();
        }
        // What it opened goes first: it may work on the screen's data.
        opener.closeAll();
        delete dlg.data();
        // Pending deletions run while the guards are still installed and before the book is
        // checked, so nothing is deleted during the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_closer.stop();
        g_watching = false;

        const QString replay = QStringLiteral("seed %1: replay with KELVORA_RANDOM_SEED=%1 KELVORA_RANDOM_SCREEN=%2")
                                   .arg(m_seed)
                                   .arg(screen);
        // escapedErrors is GuardedApplication's count of errors that reached it past Guard; any
        // increase during the row fails it.
        QVERIFY2(app->escapedErrors() == escapedBefore, qPrintable("an error passed the guard; " + replay));
        checkBook(book);
        // On failure, the replay line is printed after everything else so it is easy to find.
        if (QTest::currentTestFailed())
            qWarning("%s", qPrintable(replay));
        qInfo("%s: %d events, %d prompts, %lld screens asked for, opened %d times", qPrintable(screen), events,
              prompter.prompts, qlonglong(opener.names.size()), reopened);
    }
};

int main(int argc, char* argv[])
{
    // The test casts qApp to GuardedApplication, so this object must be the application.
    GuardedApplication app(argc, argv);
    // A fixed 96 dpi keeps widget sizes, and with them the random click points, the same across
    // machines.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_RandomInput tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_randominput.moc"
