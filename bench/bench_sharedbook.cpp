// Several programs on one SQLite book, writing documents side by side: each
// draws quotation numbers, saves a quotation of five lines in one
// transaction, changes its head with a single statement and reads the latest
// quotations with their sums, as the list does. Prints the errors a user
// would have seen, the numbers drawn twice and the longest single operation.
//
//   bench_sharedbook [--programs N] [--seconds S] [--old-settings]
//
// --old-settings opens the book as the program did before the write-ahead
// log (rollback journal, a 10 s busy timeout, single statements outside a
// transaction), for comparison.
#include "AppError.h"
#include "Database.h"
#include "FirstRunSetup.h"
#include "Numbering.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// Runs one parent that creates a temporary book and starts several copies of this same executable
// in child mode, each with its own index, all writing to that one file. Each child loops over
// draw, save, change and list until its time is up and reports on stdout in a line protocol: "N"
// with each number drawn, one "R" summary line, and an optional "E" line with its first error. The
// parent starts every child before waiting on any, so they run together. It then reads each
// child's output and adds up documents, errors, duplicate numbers and the longest stall into one
// tab-separated row.
const QString kConnection = QStringLiteral("book");

// The connection as the program opened it before: rollback journal, SQLite's
// own busy timeout of 10 s.
QSqlDatabase openAsBefore(const QString& file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    db.setDatabaseName(file);
    if (!db.open())
        throw DbError(db.lastError().text());
    QSqlQuery q(db);
    // SQLite waits up to 10000 ms on a locked file before the statement fails as busy.
    q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    return db;
}

int runChild(const QString& file, int index, int seconds, bool old)
{
    QTextStream out(stdout);
    QSqlDatabase db = old ? openAsBefore(file) : Database::openSqlite(kConnection, file);
    qint64 longest = 0;
    const char* longestOp = "";
    int errors = 0, documents = 0;
    QString firstError;
    // Times every operation, failed ones included, so a stall that ends in an error can still be
    // the longest; only AppError is caught and counted, and the first message is kept for the "E"
    // line.
    auto timed = [&](const char* op, const auto& fn) {
        QElapsedTimer t;
        t.start();
        bool ok = true;
        try {
            fn();
        } catch (const AppError& e) {
            ok = false;
            ++errors;
            if (firstError.isEmpty())
                firstError = e.message();
        }
        if (t.elapsed() > longest) {
            longest = t.elapsed();
            longestOp = op;
        }
        return ok;
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000LL) {
        QString number;
        // Without a number there is nothing to save or change, so the iteration is skipped and not
        // counted as a document.
        if (!timed("number", [&] { number = Numbering::draw(db, QStringLiteral("Quotation_Head"), QStringLiteral("BillNo")); }))
            continue;
        out << "N " << number << '\n';
        timed("save", [&] {
            // commit is reached only after the head and all five detail inserts succeed; a
            // throwing insert skips it.
            Database::Transaction t(db);
            Database::exec(db, QStringLiteral("INSERT INTO Quotation_Head (BillNo, ClientNo, Keyin_User) VALUES (?,?,?)"),
                           {number, QStringLiteral("C%1").arg(index), QStringLiteral("bench")});
            for (int line = 1; line <= 5; ++line)
                Database::exec(db,
                               QStringLiteral("INSERT INTO Quotation_Detail (HeadNo, GoodsNo, QTY, Price, Total_Price,"
                                              " SortNo) VALUES (?,?,?,?,?,?)"),
                               {number, QStringLiteral("G%1").arg(line), line, QStringLiteral("2.50"),
                                QStringLiteral("%1.50").arg(line * 2), line});
            t.commit();
        });
        timed("change", [&] {
            const QString sql = QStringLiteral("UPDATE Quotation_Head SET Rummery = ? WHERE BillNo = ?");
            const QVariantList values{QStringLiteral("已改"), number};
            // The current settings use Database::exec. Before, the statement was prepared and
            // bound by hand as a single statement outside any transaction, and a failed exec went
            // to Database::fail.
            if (!old) {
                Database::exec(db, sql, values);
                return;
            }
            QSqlQuery q(db);
            q.prepare(sql);
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values[i]);
            if (!q.exec())
                Database::fail(q);
        });
        timed("list", [&] {
            QSqlQuery q = Database::exec(
                db, QStringLiteral("SELECT h.BillNo, h.Rummery, (SELECT SUM(d.Total_Price) FROM Quotation_Detail d"
                                   " WHERE d.HeadNo = h.BillNo) FROM Quotation_Head h ORDER BY h.id DESC LIMIT 200"));
            // Steps through every row, so the whole list read, not just its first row, falls
            // inside the timing.
            while (q.next()) {
            }
        });
        // Counts every iteration whose number draw succeeded, even if save, change or list failed.
        ++documents;
    }
    // Space-separated fields read by runParent by position: documents, errors, longest ms,
    // operation. If no operation took over 0 ms, the operation field stays empty.
    out << "R " << documents << ' ' << errors << ' ' << longest << ' ' << longestOp << '\n';
    if (!firstError.isEmpty())
        out << "E " << firstError.simplified() << '\n';
    return 0;
}

int runParent(int programs, int seconds, bool old)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("UserAccountBook001.db"));
    FirstRunSetup::createBookFile(file, QStringLiteral("bench-password"));
    if (old) {
        QSqlDatabase db = openAsBefore(file);
        // openAsBefore sets no journal mode, so the book is switched to the rollback journal here,
        // before any child opens it.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.close();
    }
    // The block's handle is already gone, so the connection openAsBefore registered can be dropped
    // before the children start.
    QSqlDatabase::removeDatabase(kConnection);

    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < programs; ++i) {
        auto p = std::make_unique<QProcess>();
        QStringList args{QStringLiteral("--child"), QString::number(i), QStringLiteral("--book"), file,
                         QStringLiteral("--seconds"), QString::number(seconds)};
        if (old)
            args << QStringLiteral("--old-settings");
        p->start(QCoreApplication::applicationFilePath(), args);
        children.push_back(std::move(p));
    }
    QHash<QString, int> drawn;
    int documents = 0, errors = 0, failed = 0;
    qint64 longest = 0;
    QString longestOp;
    QStringList seen;
    for (auto& p : children) {
        // Waits without a timeout. All children are already running, so waiting in order only
        // delays the reading.
        p->waitForFinished(-1);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            ++failed;
            std::fprintf(stderr, "a program ended with %d: %s\n", p->exitCode(),
                         p->readAllStandardError().trimmed().constData());
        }
        for (const QByteArray& raw : p->readAllStandardOutput().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(QLatin1String("N ")))
                ++drawn[line.mid(2)];
            else if (line.startsWith(QLatin1String("R "))) {
                const QStringList f = line.split(QLatin1Char(' '));
                documents += f.value(1).toInt();
                errors += f.value(2).toInt();
                if (f.value(3).toLongLong() > longest) {
                    longest = f.value(3).toLongLong();
                    longestOp = f.value(4);
                }
            } else if (line.startsWith(QLatin1String("E ")) && !seen.contains(line.mid(2))) {
                seen << line.mid(2);
            }
        }
    }
    // Counts the numbers drawn more than once, e.g. {Q1:2, Q2:1} gives 1.
    const int twice = int(std::count_if(drawn.cbegin(), drawn.cend(), [](int n) { return n > 1; }));
    std::printf("settings\tprograms\tseconds\tdocuments\terrors_shown\tnumbers_drawn_twice\tmax_stall_ms\tstalled_operation\tprograms_failed\n");
    std::printf("%s\t%d\t%d\t%d\t%d\t%d\t%lld\t%s\t%d\n", old ? "before" : "current", programs, seconds, documents,
                errors, twice, static_cast<long long>(longest), qUtf8Printable(longestOp), failed);
    for (const QString& e : seen)
        std::printf("error shown: %s\n", qUtf8Printable(e));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        // Takes the argument after the flag as an integer, e.g. "--seconds 5" gives 5. A missing
        // flag, or one given last, gives the fallback, and a non-numeric value gives 0.
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const bool old = args.contains(QStringLiteral("--old-settings"));
    // Defaults to 60 seconds, or 10 when the quick-bench environment variable is set to a non-zero
    // integer.
    const int seconds = option("--seconds", qEnvironmentVariableIntValue("KELVORA_BENCH_QUICK") ? 10 : 60);
    try {
        if (args.contains(QStringLiteral("--child"))) {
            const qsizetype at = args.indexOf(QStringLiteral("--book"));
            // Child mode: the book path follows "--book" and the child index follows "--child".
            return runChild(args.value(at + 1), option("--child", 0), seconds, old);
        }
        // At least one program runs, even for "--programs 0".
        return runParent(std::max(1, option("--programs", 8)), seconds, old);
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        // A failing child exits with 1, which the parent counts as failed and prints with the
        // child's stderr.
        return 1;
    }
}
