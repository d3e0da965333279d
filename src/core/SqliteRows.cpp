/*
 * Reaches past Qt's SQLite driver to the engine's own handles. statement and connection unwrap the
 * handles Qt hands out as QVariants, checking the type name before the cast; connection also
 * refuses a driver whose engine reports another version or source than the library linked here.
 * delivery runs one probe select to learn how the driver returns floats, nulls and whole numbers
 * at high precision, and keeps the answer behind a mutex. Statement wraps a statement prepared on
 * such a connection and turns failing steps into DbError worded as the driver words them, while
 * fromUtf8 decodes cell text strictly into UTF-16.
 */
#include "SqliteRows.h"

#include "AppError.h"
#include "Database.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <sqlite3.h>

namespace SqliteRows {

sqlite3_stmt* statement(const QSqlQuery& q)
{
    // Only the SQLite driver hands out a sqlite3_stmt, and a query with no result yet has nothing
    // to unwrap.
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::SQLite || !q.result())
        return nullptr;
    const QVariant h = q.result()->handle();
    // The handle is a QVariant holding a pointer; its type name is checked so that the cast below
    // reads a sqlite3_stmt* and no other pointer type.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(h.constData());
}

qsizetype fromUtf8(const char* text, int bytes, QChar* out)
{
    const auto* s = reinterpret_cast<const uchar*>(text);
    const uchar* const end = s + bytes;
    QChar* o = out;
    // A continuation byte has the bit pattern 10xxxxxx.
    auto follows = [](uchar b) { return (b & 0xC0) == 0x80; };
    while (s < end) {
        const uint c = *s;
        if (c < 0x80) {
            *o++ = QChar(ushort(c));
            ++s;
        } else if (c < 0xC2) {
            return -1;
        } else if (c < 0xE0) {
            if (end - s < 2 || !follows(s[1]))
                return -1;
            *o++ = QChar(ushort(((c & 0x1F) << 6) | (s[1] & 0x3F)));
            s += 2;
        } else if (c < 0xF0) {
            if (end - s < 3 || !follows(s[1]) || !follows(s[2]))
                return -1;
            const uint u = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
            // Refuses overlong three-byte forms (values below U+0800) and encoded surrogates,
            // which are not scalar values: ED A0 80 decodes to U+D800 and gives -1.
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return -1;
            *o++ = QChar(ushort(u));
            s += 3;
        } else if (c < 0xF5) {
            // Lead bytes 0xF0..0xF4 start four-byte forms. The range check below refuses overlong
            // ones and anything past U+10FFFF, and a valid one becomes a surrogate pair, so four
            // input bytes give two units and the output never needs more units than there are
            // bytes.
            if (end - s < 4 || !follows(s[1]) || !follows(s[2]) || !follows(s[3]))
                return -1;
            const uint u = ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF)
                return -1;
            *o++ = QChar(QChar::highSurrogate(u));
            *o++ = QChar(QChar::lowSurrogate(u));
            s += 4;
        } else {
            // Bytes 0xF5..0xFF never occur in UTF-8.
            return -1;
        }
    }
    return o - out;
}

Delivery delivery(const QSqlDriver* driver)
{
    // The probe's answer is shared by every caller on every thread; the mutex also keeps two
    // threads from running the probe at once.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static Delivery asked;
    static bool done = false;
    if (done)
        return asked;
    QSqlQuery q(driver->createResult());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // A failed probe leaves done false and returns the default Delivery, whose known is false.
    if (!q.exec(QStringLiteral("SELECT 1.5, NULL, 7")) || !q.next())
        return asked;  // asked again next time
    done = true;
    const QVariant f = q.value(0), n = q.value(1), i = q.value(2);
    // Only the expected shapes count: the float as a double or as text, the null as a null, the
    // whole number as 64-bit. Any other answer leaves known false for good, because done is
    // already set.
    if ((f.typeId() == QMetaType::Double || f.typeId() == QMetaType::QString) && n.isNull()
        && i.typeId() == QMetaType::LongLong) {
        asked.known = true;
        asked.floatAsText = f.typeId() == QMetaType::QString;
        asked.nullType = n.typeId();
    }
    return asked;
}

namespace {

// Whether Qt's driver runs on the SQLite library the program calls: the
// engine it reaches reports the same version and source as ours. Asked once.
bool sameLibrary(const QSqlDatabase& db)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static int known = -1;
    if (known >= 0)
        return known == 1;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT sqlite_version(), sqlite_source_id()")) || !q.next())
        return false;  // asked again next time
    // The engine's reported version and source id must both equal the linked library's for the two
    // to count as the same library.
    known = q.value(0).toString() == QLatin1String(sqlite3_libversion())
                    && q.value(1).toString() == QLatin1String(sqlite3_sourceid())
                ? 1
                : 0;
    return known == 1;
}

} // namespace

sqlite3* connection(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::SQLite || !db.isOpen())
        return nullptr;
    const QVariant h = driver->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    // A null handle, or an engine other than the linked one, gives null just as another driver
    // does.
    return handle && sameLibrary(db) ? handle : nullptr;
}

Statement::Statement(sqlite3* db, const char* sql) : m_db(db)
{
    // A length of -1 lets SQLite read sql up to its terminating NUL. A throwing constructor runs
    // no destructor, so on failure the statement is finalized here and the message is read before
    // that.
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(Database::errorMessage(
            text + QLatin1Char(' ') + QCoreApplication::translate("QSQLiteResult", "Unable to execute statement")));
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool Statement::next()
{
    // SQLITE_DONE ends the rows; any other code than a row throws through fail().
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

void Statement::run()
{
    const int rc = sqlite3_step(m_stmt);
    // A row is accepted as well, so a statement that returns rows can be run for its effect; the
    // reset lets the same statement run again with its bindings.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail();
    sqlite3_reset(m_stmt);
}

void Statement::fail()
{
    // As Qt's driver words a failing step: the engine's message, then its own.
    sqlite3_reset(m_stmt);
    // The message is read from the connection after the reset, and the driver's own translated
    // wording is appended to it.
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    throw DbError(Database::errorMessage(text + QLatin1Char(' ')
                                         + QCoreApplication::translate("QSQLiteResult", "Unable to fetch row")));
}

} // namespace SqliteRows
