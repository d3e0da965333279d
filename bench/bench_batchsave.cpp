// Times a batch save of many new rows (a long document's lines) and then an
// edit of every one of them, on a fresh SQLite book and, when
// KELVORA_BENCH_PG names a server ("host:port", user postgres, no password),
// on a fresh PostgreSQL database. Prints one line per figure; exits 1 when a
// save takes a second or more.
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "Database.h"
#include "LocalZone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

namespace {

// Sixteen thousand rows, with HeadNo taken from i / 100, make 160 documents of 100 lines each: row
// 12345 gets HeadNo "BJ2024000123".
constexpr int kRows = 16000;
// Applies to each of the two save times on its own, not to their sum.
constexpr double kLimitSeconds = 1.0;

bool timeSaves(const QSqlDatabase& db, const char* engine)
{
    BookSchema::createBook(db, QStringLiteral("-"));
    BatchTableModel m;
    m.setDatabase(db);
    m.setTable(QStringLiteral("Quotation_Detail"));
    // A filter that matches nothing makes select() load no rows, so the model starts empty and
    // every row appended below is new.
    m.setFilter(QStringLiteral("1=0"));
    m.select();
    for (int i = 0; i < kRows; ++i) {
        const int r = m.appendRow();
        m.setValue(r, QStringLiteral("HeadNo"), QStringLiteral("BJ2024%1").arg(i / 100, 6, 10, QLatin1Char('0')));
        m.setValue(r, QStringLiteral("GoodsNo"), QStringLiteral("G%1").arg(i % 500));
        // Row 10 gets QTY "3.5", since 10 % 7 = 3.
        m.setValue(r, QStringLiteral("QTY"), QStringLiteral("%1.5").arg(i % 7));
        m.setValue(r, QStringLiteral("Price"), QStringLiteral("12.30"));
        m.setValue(r, QStringLiteral("Remark"), QStringLiteral("第%1行").arg(i));
        m.setValue(r, QStringLiteral("SortNo"), i);
    }
    QElapsedTimer t;
    t.start();
    // Only submitAll is timed; building the rows in the model above stays outside the figure.
    m.submitAll();
    const double insert = t.nsecsElapsed() / 1e9;

    for (int i = 0; i < kRows; ++i)
        m.setValue(i, QStringLiteral("Price"), QStringLiteral("%1.25").arg(i % 90));
    t.restart();
    m.submitAll();
    const double update = t.nsecsElapsed() / 1e9;

    std::printf("batch save, %d new rows, %s: %.3f s\n", kRows, engine, insert);
    std::printf("batch save, %d edited rows, %s: %.3f s\n", kRows, engine, update);
    std::fflush(stdout);
    return insert < kLimitSeconds && update < kLimitSeconds;
}

} // namespace

int main(int argc, char** argv)
{
    LocalZone::pinSystemZone();  // as the program does
    QCoreApplication app(argc, argv);
    bool ok = true;
    try {
        QTemporaryDir dir;
        const QSqlDatabase db = Database::createSqlite(QStringLiteral("bench_sqlite"), dir.filePath(QStringLiteral("bench.db")));
        // timeSaves is called before ok is tested, so the SQLite figures are printed even when an
        // earlier result has already failed.
        ok = timeSaves(db, "sqlite") && ok;

        const QString server = qEnvironmentVariable("KELVORA_BENCH_PG");
        if (!server.isEmpty()) {
            // The process id in the name keeps two runs on one server from sharing a database.
            const QString name = QStringLiteral("kelvora_bench_%1").arg(QCoreApplication::applicationPid());
            QSqlDatabase admin = Database::openPostgres(QStringLiteral("bench_admin"), server,
                                                        QStringLiteral("postgres"), QStringLiteral("postgres"), QString());
            Database::exec(admin, QStringLiteral("CREATE DATABASE ") + name);
            // The inner catch drops the scratch database before rethrowing, so a failed run leaves
            // nothing on the server and still ends in the outer catch with status 2.
            try {
                const QSqlDatabase pg = Database::openPostgres(QStringLiteral("bench_pg"), server, name,
                                                               QStringLiteral("postgres"), QString());
                ok = timeSaves(pg, "postgres") && ok;
            } catch (...) {
                // PostgreSQL will not drop a database that still has an open connection, so
                // bench_pg is closed first; passing false looks the connection up without opening
                // it.
                QSqlDatabase::database(QStringLiteral("bench_pg"), false).close();
                Database::exec(admin, QStringLiteral("DROP DATABASE ") + name);
                throw;
            }
            QSqlDatabase::database(QStringLiteral("bench_pg"), false).close();
            Database::exec(admin, QStringLiteral("DROP DATABASE ") + name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_batchsave: %s\n", e.what());
        // Status 2 for an error keeps it apart from status 1, which means a save was too slow.
        return 2;
    }
    if (!ok)
        std::printf("bench_batchsave: a save took %.1f s or more\n", kLimitSeconds);
    return ok ? 0 : 1;
}
