#include "RowStream.h"

#include "AppError.h"
#include "Database.h"
#include "PackedRows.h"
#include "PostgresRows.h"
#include "SqliteRows.h"
#include "StreamedQuery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <libpq-fe.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

PGconn* postgresConnection(const QSqlDatabase& db)
{
    return db.isOpen() ? PostgresRows::connectionOf(db.driver()) : nullptr;
}

} // namespace

// A thread with a reading connection of its own: a statement's rows are
// read and packed there while the caller goes on, and handed over as they
// come. Kept for the next stream of the same book connection.
class RowStream::Lane {
public:
    explicit Lane(const QSqlDatabase& db) : m_book(db.connectionName())
    {
        m_thread = std::thread([this, source = db.connectionName()] { work(source); });
    }
    ~Lane()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        stop();
        m_changed.notify_all();
        m_thread.join();
    }
    // Whether its connection opened.
    bool opened()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_state != Opening; });
        return m_state != Closed;
    }
    // Runs the statement there and waits until it has run. Throws DbError.
    QSqlRecord run(const QString& sql, const QVariantList& values)
    {
        std::unique_lock lock(m_mutex);
        m_sql = sql;
        m_values = values;
        m_rows.clear();
        m_failure.clear();
        m_ended = m_stopping = false;
        m_state = Running;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_state != Running; });
        if (!m_failure.isEmpty())
            throw DbError(m_failure);
        return m_record;
    }
    // Hands up to `maxRows` rows to `add`: with a deadline, the rows read
    // so far once a good number has come (a piece of a few rows costs the
    // list a step of its own), or when the deadline passes; without one,
    // all `maxRows` or the rest. True once the last row is handed over.
    // Throws DbError when the read failed.
    bool take(int maxRows, QDeadlineTimer deadline, const std::function<void(PackedCells)>& add)
    {
        const bool all = deadline.isForever();
        int got = 0;
        while (got < maxRows) {
            std::deque<PackedCells> rows;
            bool wakeLane = false;
            {
                std::unique_lock lock(m_mutex);
                const size_t enough = size_t(std::min(kPiece, maxRows - got));
                while (!m_ended && m_rows.size() < enough && (all || (got == 0 && !deadline.hasExpired()))) {
                    m_wanted = enough;
                    if (all)
                        m_changed.wait(lock);
                    else
                        m_changed.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()));
                }
                m_wanted = 0;
                if (m_rows.empty()) {
                    if (!m_ended)
                        return false;
                    if (!m_failure.isEmpty())
                        throw DbError(m_failure);
                    return true;
                }
                const size_t n = std::min(m_rows.size(), size_t(maxRows - got));
                if (n == m_rows.size()) {
                    rows.swap(m_rows);
                } else {
                    rows.insert(rows.end(), std::make_move_iterator(m_rows.begin()),
                                std::make_move_iterator(m_rows.begin() + qptrdiff(n)));
                    m_rows.erase(m_rows.begin(), m_rows.begin() + qptrdiff(n));
                }
                wakeLane = m_laneWaits;
            }
            if (wakeLane)
                m_changed.notify_all();
            for (PackedCells& row : rows)
                add(std::move(row));
            got += int(rows.size());
        }
        std::lock_guard lock(m_mutex);
        return m_rows.empty() && m_ended && m_failure.isEmpty();
    }
    // Stops the statement that runs, if any, and waits until the lane is free.
    void stop()
    {
        std::unique_lock lock(m_mutex);
        if (m_state == Reading) {
            m_stopping = true;
            if (m_cancel) {
                char text[256];
                PQcancel(m_cancel, text, sizeof text);
            }
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_state != Reading; });
        }
        m_rows.clear();
    }
    // Whether it can take the next statement of `db`.
    bool soundFor(const QSqlDatabase& db)
    {
        std::lock_guard lock(m_mutex);
        return m_state == Idle && m_sound && m_book == db.connectionName() && m_target == Database::targetOf(db);
    }

private:
    enum State { Opening, Closed, Idle, Running, Reading };
    static constexpr size_t kQueued = 4096;  // rows read ahead at most
    static constexpr int kPiece = 1024;  // rows a list takes at a time
    static constexpr size_t kBatch = 128;  // rows handed over at a time

    void work(const QString& source)
    {
        static std::atomic<int> serial{0};
        const QString name = QStringLiteral("RowStreamLane_%1").arg(++serial);
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
            const bool ok = Database::openReader(db);
            {
                std::lock_guard lock(m_mutex);
                m_state = ok ? Idle : Closed;
                m_target = Database::targetOf(db);
                m_sound = ok;
                if (PGconn* conn = ok ? PostgresRows::connectionOf(db.driver()) : nullptr)
                    m_cancel = PQgetCancel(conn);
            }
            m_changed.notify_all();
            if (ok)
                serve(db);
            {
                std::lock_guard lock(m_mutex);
                PQfreeCancel(m_cancel);
                m_cancel = nullptr;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    void serve(const QSqlDatabase& db)
    {
        std::deque<QSqlQuery> keep;
        for (;;) {
            QString sql;
            QVariantList values;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_quit || m_state == Running; });
                if (m_quit)
                    return;
                sql = m_sql;
                values = m_values;
            }
            keep.clear();
            QSqlQuery* q = nullptr;
            QString failure;
            try {
                q = &runOnceKept(keep, db, sql, values);
            } catch (const DbError& e) {
                failure = e.message();
            }
            const PGconn* conn = PostgresRows::connectionOf(db.driver());
            {
                std::lock_guard lock(m_mutex);
                m_failure = failure;
                if (q)
                    m_record = q->record();
                m_state = q ? Reading : Idle;
                m_sound = conn && PQstatus(conn) == CONNECTION_OK;
            }
            m_changed.notify_all();
            if (!q)
                continue;
            QString readFailure;
            try {
                PackedRows rows(*q, true);
                readRows(rows);
            } catch (const DbError& e) {
                readFailure = e.message();
            }
            for (QSqlQuery& k : keep)
                k.finish();
            keep.clear();
            {
                std::lock_guard lock(m_mutex);
                if (!m_stopping)
                    m_failure = readFailure;
                m_ended = true;
                m_state = Idle;
                // (a statement stopped on purpose fails as cancelled)
                m_sound = conn && PQstatus(conn) == CONNECTION_OK && (readFailure.isEmpty() || m_stopping);
            }
            m_changed.notify_all();
        }
    }

    // Hands a batch of rows over once fewer than kQueued wait to be taken;
    // false when the statement is being stopped.
    bool handOver(std::vector<PackedCells>& batch)
    {
        bool wake = false;
        {
            std::unique_lock lock(m_mutex);
            m_laneWaits = true;
            m_changed.wait(lock, [&] { return m_rows.size() < kQueued || m_stopping || m_quit; });
            m_laneWaits = false;
            if (m_stopping || m_quit)
                return false;
            m_rows.insert(m_rows.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
            // The taker is woken only once it has what it waits for.
            wake = m_wanted && m_rows.size() >= m_wanted;
        }
        batch.clear();
        if (wake)
            m_changed.notify_all();
        return true;
    }

    // Reads and hands over the rows, a batch at a time (the caller wakes
    // once for many rows). Throws DbError when the read fails.
    void readRows(PackedRows& rows)
    {
        std::vector<PackedCells> batch;
        batch.reserve(kBatch);
        bool more = true;
        while (more) {
            PackedCells row;
            more = rows.next(&row);
            if (more)
                batch.push_back(std::move(row));
            if ((batch.size() == kBatch || !more) && !handOver(batch))
                return;
        }
    }

    const QString m_book;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = Opening;
    bool m_quit = false;
    bool m_sound = false;
    bool m_stopping = false;
    bool m_ended = false;
    QStringList m_target;  // what the connection reaches
    PGcancel* m_cancel = nullptr;
    QString m_sql;
    QVariantList m_values;
    QSqlRecord m_record;
    std::deque<PackedCells> m_rows;
    size_t m_wanted = 0;  // rows the taker waits for, while it waits
    bool m_laneWaits = false;  // the lane waits for room
    QString m_failure;
};

// The lane a finished stream leaves, one per book connection.
QHash<QString, std::shared_ptr<RowStream::Lane>>& RowStream::idleLanes()
{
    static QHash<QString, std::shared_ptr<RowStream::Lane>> idle;
    static const bool cleared = [] {
        // The threads end before the application does.
        qAddPostRoutine([] { RowStream::idleLanes().clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    return idle;
}

bool RowStream::canWait(const QSqlDatabase& db)
{
    if (SqliteRows::connection(db))
        return true;
    PGconn* conn = postgresConnection(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return false;
    // A forward-only result read to its end stays open until the next
    // statement: one settles it.
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        QSqlQuery(db).exec(QStringLiteral("SELECT 1"));
    return PQtransactionStatus(conn) == PQTRANS_IDLE;
}

RowStream::RowStream(const QSqlDatabase& db, const QString& sql, const QVariantList& values, bool waits)
{
    m_book = db.connectionName();
    // Where no lane opens, the rows are read on `db` itself.
    if (waits && postgresConnection(db) && runOnLane(db, sql, values))
        return;
    try {
        m_query = &runOnceKept(m_keep, db, sql, values);
    } catch (...) {
        finish();
        throw;
    }
    m_record = m_query->record();
    m_rows = std::make_unique<PackedRows>(*m_query);
}

bool RowStream::runOnLane(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    std::shared_ptr<Lane> lane = idleLanes().take(db.connectionName());
    const bool reused = lane && lane->soundFor(db);
    if (!reused) {
        lane = std::make_shared<Lane>(db);
        if (!lane->opened())
            return false;
    }
    try {
        m_record = lane->run(sql, values);
    } catch (const DbError&) {
        // A kept lane's connection may have been dropped by the server
        // meanwhile: the statement is tried once more on a new one.
        if (!reused)
            throw;
        lane = std::make_shared<Lane>(db);
        if (!lane->opened())
            throw;
        m_record = lane->run(sql, values);
    }
    m_lane = std::move(lane);
    return true;
}

RowStream::~RowStream() { finish(); }

void RowStream::finish()
{
    if (m_lane) {
        m_lane->stop();
        if (m_lane->soundFor(QSqlDatabase::database(m_book, false)) && !idleLanes().contains(m_book))
            idleLanes().insert(m_book, std::move(m_lane));
        m_lane.reset();
    }
    m_done = true;
    m_rows.reset();
    m_query = nullptr;
    for (QSqlQuery& q : m_keep)
        q.finish();
    m_keep.clear();
}

bool RowStream::read(int maxRows, int budgetMs, const std::function<void(PackedCells)>& add)
{
    if (m_done)
        return true;
    if (m_lane) {
        bool end = false;
        try {
            end = m_lane->take(maxRows, budgetMs > 0 ? QDeadlineTimer(budgetMs) : QDeadlineTimer(QDeadlineTimer::Forever),
                               add);
        } catch (...) {
            finish();
            throw;
        }
        if (end)
            finish();
        return end;
    }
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
