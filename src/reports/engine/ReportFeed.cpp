#include "ReportFeed.h"

#include "Database.h"
#include "PostgresRows.h"
#include "RowStream.h"
#include "SqliteRows.h"
#include "StreamedQuery.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

struct ReportDataSet::Feed::Shared {
    // The parts of a piece handed over and not yet taken, at most.
    static constexpr size_t kQueuedParts = 2;

    std::mutex mutex;
    std::condition_variable changed;
    Start state = Unavailable;
    bool started = false;
    // The columns, once the first piece has run.
    std::shared_ptr<Data> shape;
    // Each piece's parts, in order, as its lane hands them over.
    struct PieceRows {
        std::deque<std::shared_ptr<Data>> parts;
        bool ended = false;
        QString failure;
    };
    std::vector<PieceRows> pieces;
    // The next piece a free lane runs; none once one has failed.
    qsizetype next = 0;
    bool failed = false;
    int lanesClosed = 0;  // lanes that could not open their connection
    std::atomic<bool> cancelled{false};
    // Each lane's engine, to stop a statement that runs.
    struct Engine {
        sqlite3* sqlite = nullptr;
        PGcancel* pgCancel = nullptr;
    };
    std::vector<Engine> engines;

    void tell(const std::function<void()>& change)
    {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }
    void lane(int index, QSqlDatabase& db, bool opened, bool reused, const QList<Piece>& statements,
              const std::optional<QSet<QString>>& kept, int partRows);
    // Notes the engine of lane `index`'s connection, to stop its statement.
    void noteEngine(int index, const QSqlDatabase& db);
};

namespace {

// Whether a second connection sees what `db` sees: no transaction is open on it.
bool idle(const QSqlDatabase& db)
{
    if (sqlite3* handle = SqliteRows::connection(db))
        return sqlite3_get_autocommit(handle) != 0;
    return RowStream::canWait(db);
}

} // namespace

// A thread with a reading connection of its own, kept for the next report of
// the same book connection (opening a server connection takes longer than a
// short statement runs). It runs one job at a time.
class ReportDataSet::Feed::Lane {
public:
    using Job = std::function<void(QSqlDatabase& db, bool opened, bool reused)>;

    explicit Lane(const QSqlDatabase& book) : m_book(book.connectionName()), m_target(Database::targetOf(book))
    {
        m_thread = std::thread([this] { work(); });
    }
    ~Lane()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void run(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_job = std::move(job);
            m_busy = true;
        }
        m_changed.notify_all();
    }
    // Waits until the job has returned.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_busy; });
    }
    // Whether it can run the next report of `book`.
    bool soundFor(const QSqlDatabase& book)
    {
        std::lock_guard lock(m_mutex);
        return !m_busy && m_sound && m_book == book.connectionName() && m_target == Database::targetOf(book);
    }

private:
    void work()
    {
        static std::atomic<int> serial{0};
        const QString name = QStringLiteral("ReportFeed_%1").arg(++serial);
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(m_book, name);
            bool opened = false;
            bool reused = false;
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_quit || m_busy; });
                    if (m_quit)
                        break;
                    job = std::move(m_job);
                }
                if (!reused)
                    opened = Database::openReader(db);
                try {
                    job(db, opened, reused);
                } catch (...) {
                    opened = false;
                }
                {
                    std::lock_guard lock(m_mutex);
                    m_busy = false;
                    m_sound = opened && db.isOpen() && !Database::connectionLost(db);
                }
                m_changed.notify_all();
                reused = true;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    const QString m_book;
    const QStringList m_target;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Job m_job;
    bool m_busy = false;
    bool m_sound = false;
    bool m_quit = false;
};

namespace {

// The lanes finished reports leave, by book connection (used on the main
// thread only).
std::map<QString, std::vector<std::unique_ptr<ReportDataSet::Feed::Lane>>>& keptLanes()
{
    static std::map<QString, std::vector<std::unique_ptr<ReportDataSet::Feed::Lane>>> kept;
    static const bool cleared = [] {
        // The threads end before the application does.
        qAddPostRoutine([] { keptLanes().clear(); });
        return true;
    }();
    Q_UNUSED(cleared);
    return kept;
}

} // namespace

ReportDataSet::Feed::Feed(const QSqlDatabase& db, QList<Piece> pieces, const QSet<QString>* keep, int partRows)
    : m_shared(std::make_shared<Shared>())
{
    Q_ASSERT(!pieces.isEmpty());
    if (!idle(db)) {
        m_shared->started = true;
        return;
    }
    std::optional<QSet<QString>> kept;
    if (keep)
        kept = *keep;
    partRows = qBound(1, partRows, 1 << kBlockBits);
    // Two lanes: the next piece runs (a server sorts its rows) while the
    // one before is handed over.
    const int lanes = int(qMin<qsizetype>(2, pieces.size()));
    m_shared->pieces.resize(size_t(pieces.size()));
    m_shared->engines.resize(size_t(lanes));
    m_book = db.connectionName();
    std::vector<std::unique_ptr<Lane>>& spare = keptLanes()[m_book];
    for (int i = 0; i < lanes; ++i) {
        std::unique_ptr<Lane> lane;
        while (!spare.empty() && !lane) {
            lane = std::move(spare.back());
            spare.pop_back();
            if (!lane->soundFor(db))
                lane.reset();
        }
        if (!lane)
            lane = std::make_unique<Lane>(db);
        lane->run([s = m_shared, i, pieces, kept, partRows](QSqlDatabase& reader, bool opened, bool reused) {
            s->lane(i, reader, opened, reused, pieces, kept, partRows);
        });
        m_lanes.push_back(std::move(lane));
    }
}

void ReportDataSet::Feed::Shared::noteEngine(int index, const QSqlDatabase& db)
{
    tell([&] {
        Engine& e = engines[size_t(index)];
        PQfreeCancel(e.pgCancel);
        e.pgCancel = nullptr;
        e.sqlite = SqliteRows::connection(db);
        if (PGconn* conn = PostgresRows::connectionOf(db.driver()))
            e.pgCancel = PQgetCancel(conn);
    });
}

void ReportDataSet::Feed::Shared::lane(int index, QSqlDatabase& db, bool opened, bool reused,
                                       const QList<Piece>& statements, const std::optional<QSet<QString>>& kept,
                                       int partRows)
{
    try {
        if (!opened) {
            // The other lane runs every piece; none runs when neither opens.
            tell([&] {
                if (++lanesClosed == int(engines.size()))
                    started = true;
            });
        } else {
            noteEngine(index, db);
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            for (;;) {
                qsizetype k = -1;
                {
                    std::lock_guard lock(mutex);
                    if (!failed && !cancelled && next < statements.size())
                        k = next++;
                }
                if (k < 0)
                    break;
                PieceRows& rows = pieces[size_t(k)];
                bool ran = execStreamed(q, statements.at(k).sql, statements.at(k).values);
                if (!ran && reused && !cancelled) {
                    // A kept connection may have been dropped by the server
                    // meanwhile: the statement is tried once more on a new one.
                    q = QSqlQuery();
                    db.close();
                    if (Database::openReader(db)) {
                        noteEngine(index, db);
                        q = QSqlQuery(db);
                        q.setForwardOnly(true);
                        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
                        if (!cancelled)
                            ran = execStreamed(q, statements.at(k).sql, statements.at(k).values);
                    }
                }
                if (!ran) {
                    tell([&] {
                        rows.failure = q.lastError().text();
                        rows.ended = failed = true;
                        if (k == 0) {
                            state = Failed;
                            started = true;
                        }
                    });
                    break;
                }
                // Only the first statement on a kept connection finds it dropped.
                reused = false;
                std::optional<Reader> reader;
                if (kept)
                    reader.emplace(q, *kept);
                else
                    reader.emplace(q);
                if (k == 0)
                    tell([&] {
                        shape = reader->takeRows();
                        state = Running;
                        started = true;
                    });
                int inPart = 0;
                for (;;) {
                    const int before = reader->data().rowCount();
                    const bool done = reader->read(partRows - inPart);
                    inPart += reader->data().rowCount() - before;
                    if (inPart > 0 && (done || inPart >= partRows)) {
                        std::shared_ptr<Data> part = reader->takeRows();
                        {
                            // A lane ahead of the layout waits: the parts it
                            // holds are memory of its own (a thread's heap),
                            // and a piece sorted ahead is ready all the same.
                            std::unique_lock lock(mutex);
                            changed.wait(lock, [&] { return rows.parts.size() < kQueuedParts || cancelled; });
                            rows.parts.push_back(std::move(part));
                        }
                        changed.notify_all();
                        inPart = 0;
                    }
                    if (done || cancelled) {
                        tell([&] {
                            rows.ended = true;
                            rows.failure = reader->failure();
                            failed = failed || !rows.failure.isEmpty();
                        });
                        break;
                    }
                }
            }
            tell([&] {
                engines[size_t(index)].sqlite = nullptr;
                PQfreeCancel(engines[size_t(index)].pgCancel);
                engines[size_t(index)].pgCancel = nullptr;
            });
        }
    } catch (...) {
        tell([&] {
            failed = true;
            for (PieceRows& rows : pieces)
                if (!rows.ended) {
                    rows.ended = true;
                    rows.failure = QStringLiteral("读取数据时出错。");
                }
            started = true;
        });
        throw;
    }
}

ReportDataSet::Feed::~Feed()
{
    Shared& s = *m_shared;
    {
        std::lock_guard lock(s.mutex);
        s.cancelled = true;
        for (const Shared::Engine& e : s.engines) {
            if (e.sqlite)
                sqlite3_interrupt(e.sqlite);
            if (e.pgCancel) {
                char text[256];
                PQcancel(e.pgCancel, text, sizeof text);
            }
        }
    }
    s.changed.notify_all();
    if (m_lanes.empty())
        return;
    // A server connection still sound is kept for the next report (an
    // SQLite book's file is not held open meanwhile).
    std::vector<std::unique_ptr<Lane>>& spare = keptLanes()[m_book];
    const QSqlDatabase book = QSqlDatabase::database(m_book, false);
    for (std::unique_ptr<Lane>& lane : m_lanes) {
        lane->wait();
        if (spare.size() < 2 && Database::isPostgres(book) && lane->soundFor(book))
            spare.push_back(std::move(lane));
    }
}

ReportDataSet::Feed::Start ReportDataSet::Feed::start()
{
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.started; });
    if (s.state == Running) {
        m_data = s.shape->emptyLike();
        m_data->growing = true;
        m_set.d = m_data;
    } else if (s.state == Failed) {
        m_failure = s.pieces.front().failure;
        m_done = true;
    }
    return s.state;
}

bool ReportDataSet::Feed::read(int rows, QDeadlineTimer deadline)
{
    Shared& s = *m_shared;
    int got = 0;
    while (!m_done) {
        std::shared_ptr<Data> part;
        {
            std::unique_lock lock(s.mutex);
            Shared::PieceRows& piece = s.pieces[size_t(m_piece)];
            if (piece.parts.empty() && !piece.ended) {
                if (got > 0 || deadline.hasExpired())
                    return false;
                if (deadline.isForever())
                    s.changed.wait(lock);
                else
                    s.changed.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()));
                continue;
            }
            if (!piece.parts.empty()) {
                if (got >= rows)
                    return false;
                part = std::move(piece.parts.front());
                piece.parts.pop_front();
            } else if (!piece.failure.isEmpty()) {
                m_failure = piece.failure;
            } else if (++m_piece < qsizetype(s.pieces.size())) {
                continue;
            }
        }
        if (!part) {
            finish();
            break;
        }
        s.changed.notify_all();  // room for a lane that waits
        m_data->append(*part);
        got += part->rows;
    }
    return m_done;
}

void ReportDataSet::Feed::finish()
{
    m_data->finish();
    m_data->growing = false;
    m_done = true;
}
