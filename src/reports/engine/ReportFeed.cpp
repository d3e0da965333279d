#include "ReportFeed.h"

#include "Database.h"
#include "PostgresRows.h"
#include "RowStream.h"
#include "SqliteRows.h"
#include "StreamedQuery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <libpq-fe.h>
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
    std::vector<std::thread> lanes;

    void tell(const std::function<void()>& change)
    {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }
    void lane(int index, const QString& source, const QList<Piece>& statements,
              const std::optional<QSet<QString>>& kept, int partRows);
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
    for (int i = 0; i < lanes; ++i)
        m_shared->lanes.emplace_back([s = m_shared, i, source = db.connectionName(), pieces, kept, partRows] {
            s->lane(i, source, pieces, kept, partRows);
        });
}

void ReportDataSet::Feed::Shared::lane(int index, const QString& source, const QList<Piece>& statements,
                                       const std::optional<QSet<QString>>& kept, int partRows)
{
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("ReportFeed_%1").arg(++serial);
    try {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
        if (!Database::openReader(db)) {
            // The other lane runs every piece; none runs when neither opens.
            tell([&] {
                if (++lanesClosed == int(engines.size()))
                    started = true;
            });
        } else {
            tell([&] {
                engines[size_t(index)].sqlite = SqliteRows::connection(db);
                if (PGconn* conn = PostgresRows::connectionOf(db.driver()))
                    engines[size_t(index)].pgCancel = PQgetCancel(conn);
            });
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
                if (!execStreamed(q, statements.at(k).sql, statements.at(k).values)) {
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
        db.close();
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
    }
    QSqlDatabase::removeDatabase(name);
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
    for (std::thread& t : s.lanes)
        t.join();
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
