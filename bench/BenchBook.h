#pragma once
// The large book of the benchmarks: five years of a busy office, generated
// from a fixed seed through the program's own schema and seed, on SQLite or
// on a PostgreSQL server. Made once into a cache folder and kept; made anew
// when the book schema changes.
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace BenchBook {

struct Spec {
    QString engine;    // "sqlite" or "postgres"
    bool quick = false;  // 1/20 of the full book
    QString cacheDir;  // e.g. build-bench/books
    QString server;    // PostgreSQL "host:port" (user postgres, no password)
    int scale = 1;     // a book this many times the size
};

// The sizes of a full book; a quick one has a twentieth of each, a scaled
// one `scale` times each.
struct Sizes {
    int customers = 20000;
    int suppliers = 2000;
    int goods = 20000;
    int quotations = 100000;  // with ten lines each on average
    int receipts = 200000;    // two per quotation
    int payouts = 100000;
    int orderForms = 50000;   // with six lines each on average
    int orderCustomers = 2000;
};
Sizes sizes(bool quick, int scale = 1);

// Documents that the generator adds beside the random ones.
inline constexpr int kBigLines = 1000;
inline const char* const kBigQuotation = "BJ2412319001";  // 1,000 lines, no receipts
inline const char* const kBigOrderForm = "AA2412319001";  // 100 lines
inline constexpr int kBigOrderLines = 100;
inline const char* const kPassword = "bench-admin-pw";

// The program folder of the book (config.ini, db/, Report/), ends with '/'.
QString folder(const Spec& s);
// The server database of a PostgreSQL book.
QString pgDatabase(const Spec& s);
// Whether the cached book is complete and of the current schema.
bool isReady(const Spec& s);
// Makes the book (replacing an incomplete or outdated one). `log` gets progress lines.
void make(const Spec& s, const std::function<void(const QString&)>& log);
// Points the folder's config.ini at the server of this run (PostgreSQL).
void pointAt(const Spec& s);

} // namespace BenchBook
