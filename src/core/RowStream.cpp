#include "RowStream.h"

#include "AppError.h"
#include "Database.h"
#include "PackedRows.h"
#include "PostgresRows.h"
#include "SqliteRows.h"
#include "StreamedQuery.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

PGconn* postgresConnection(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL || !db.isOpen())
        return nullptr;
    const QVariant h = driver->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

void dropConnection(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A new connection to what `db` reaches, set up as the book connection is:
// SQLite waits for a writer's lock, PostgreSQL has the book session's
// settings. Empty when it cannot be opened
// (the caller then reads on `db`).
QString openReader(const QSqlDatabase& db)
{
    static int serial = 0;
    const QString name = QStringLiteral("RowStream_%1").arg(++serial);
    QSqlDatabase reader = QSqlDatabase::cloneDatabase(db, name);
    if (!Database::openReader(reader)) {
        reader = QSqlDatabase();
        dropConnection(name);
        return QString();
    }
    return name;
}

// The reading connection a finished stream leaves open, one per book
// connection: a list read again does not wait for a new connection.
QHash<QString, QString>& idleReaders()
{
    static QHash<QString, QString> idle;
    return idle;
}

bool sameTarget(const QSqlDatabase& a, const QSqlDatabase& b)
{
    return a.databaseName() == b.databaseName() && a.hostName() == b.hostName() && a.port() == b.port()
           && a.userName() == b.userName();
}

// The idle reader of `db` when it still reaches the same database (`reused`
// set), else a new one.
QString leaseReader(const QSqlDatabase& db, bool* reused)
{
    const QString name = idleReaders().take(db.connectionName());
    if (!name.isEmpty()) {
        bool sound;
        {
            const QSqlDatabase reader = QSqlDatabase::database(name, false);
            const PGconn* conn = postgresConnection(reader);
            sound = conn && PQstatus(conn) == CONNECTION_OK && sameTarget(reader, db);
        }
        *reused = sound;
        if (sound)
            return name;
        dropConnection(name);
    }
    return openReader(db);
}

// Keeps `name` as the idle reader of `book` while it is sound and none is kept.
void returnReader(const QString& book, const QString& name)
{
    const PGconn* conn = postgresConnection(QSqlDatabase::database(name, false));
    if (conn && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE
        && !idleReaders().contains(book)) {
        idleReaders().insert(book, name);
        return;
    }
    dropConnection(name);
}

} // namespace

bool RowStream::canWait(const QSqlDatabase& db)
{
    if (SqliteRows::connection(db))
        return true;
    PGconn* conn = postgresConnection(db);
    return conn && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

RowStream::RowStream(const QSqlDatabase& db, const QString& sql, const QVariantList& values, bool waits)
{
    m_book = db.connectionName();
    bool reused = false;
    if (waits && postgresConnection(db))
        m_reader = leaseReader(db, &reused);
    auto run = [&] {
        m_query = &runOnceKept(m_keep, m_reader.isEmpty() ? db : QSqlDatabase::database(m_reader, false), sql, values);
    };
    try {
        try {
            run();
        } catch (const DbError&) {
            // A kept reader may have been dropped by the server meanwhile:
            // the statement is tried once more on a new one.
            if (!reused)
                throw;
            m_keep.clear();
            dropConnection(m_reader);
            m_reader = openReader(db);
            run();
        }
    } catch (...) {
        finish();
        throw;
    }
    m_record = m_query->record();
    m_rows = std::make_unique<PackedRows>(*m_query);
}

RowStream::~RowStream() { finish(); }

void RowStream::finish()
{
    m_done = true;
    m_rows.reset();
    m_query = nullptr;
    for (QSqlQuery& q : m_keep)
        q.finish();
    m_keep.clear();
    if (!m_reader.isEmpty()) {
        returnReader(m_book, m_reader);
        m_reader.clear();
    }
}

bool RowStream::read(int maxRows, int budgetMs, const std::function<void(PackedCells)>& add)
{
    if (m_done)
        return true;
    QElapsedTimer clock;
    clock.start();
    int got = 0;
    // The clock is read every 64 rows.
    auto more = [&] {
        return got < maxRows && (budgetMs <= 0 || (got & 63) != 0 || clock.elapsed() < budgetMs);
    };
    bool end = false;
    PackedCells row;
    while (more()) {
        try {
            end = !m_rows->next(&row);
        } catch (...) {
            finish();
            throw;
        }
        if (end)
            break;
        add(std::move(row));
        ++got;
    }
    if (end)
        finish();
    return end;
}
