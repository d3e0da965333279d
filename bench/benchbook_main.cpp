// Makes the benchmark book when the cache does not hold a current one.
//   kelvora_benchbook --engine sqlite|postgres [--quick] [--scale N] --dir CACHE [--server HOST:PORT] [--force]
// Prints the book's program folder.
#include "AppError.h"
#include "BenchBook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

// Exit codes are 2 for a bad command line, 1 when making or pointing at the book throws AppError,
// and 0 on success. Only the folder path goes to stdout; progress and errors go to stderr, so a
// script can capture the path alone.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchBook::Spec spec;
    spec.engine = QStringLiteral("sqlite");
    spec.cacheDir = QStringLiteral("books");
    bool force = false;
    const QStringList args = app.arguments();
    // Options that take a value read the next argument and skip it. When that value is missing,
    // next is an empty QString, so a trailing --dir leaves cacheDir empty. --scale goes through
    // std::max(1, ...), so a non-number or a value below 1 gives scale 1.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--engine")) { spec.engine = next; ++i; }
        else if (a == QLatin1String("--dir")) { spec.cacheDir = next; ++i; }
        else if (a == QLatin1String("--server")) { spec.server = next; ++i; }
        else if (a == QLatin1String("--quick")) spec.quick = true;
        else if (a == QLatin1String("--scale")) { spec.scale = std::max(1, next.toInt()); ++i; }
        else if (a == QLatin1String("--force")) force = true;
        else {
            std::fprintf(stderr, "kelvora_benchbook: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (spec.engine != QLatin1String("sqlite") && spec.engine != QLatin1String("postgres")) {
        std::fprintf(stderr, "kelvora_benchbook: engine is sqlite or postgres\n");
        return 2;
    }
    if (spec.engine == QLatin1String("postgres") && spec.server.isEmpty()) {
        std::fprintf(stderr, "kelvora_benchbook: postgres needs --server\n");
        return 2;
    }
    try {
        // --force remakes the book even when isReady reports a current one. pointAt runs whether
        // or not the book was just made.
        if (force || !BenchBook::isReady(spec)) {
            QElapsedTimer t;
            t.start();
            std::fprintf(stderr, "making the %s %s book in %s\n", qPrintable(spec.engine),
                         spec.quick ? "quick" : "full", qPrintable(BenchBook::folder(spec)));
            // Each step that make reports is printed with the seconds since the start, for example
            // 12.3 s after 12345 ms.
            BenchBook::make(spec, [&](const QString& step) {
                std::fprintf(stderr, "  %6.1f s  %s\n", t.elapsed() / 1000.0, qPrintable(step));
            });
            std::fprintf(stderr, "  %6.1f s  done\n", t.elapsed() / 1000.0);
        }
        BenchBook::pointAt(spec);
    } catch (const AppError& e) {
        std::fprintf(stderr, "kelvora_benchbook: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Reached only after pointAt returned without throwing.
    std::printf("%s\n", qPrintable(BenchBook::folder(spec)));
    return 0;
}
