#pragma once
#include "PackedCells.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>

class PackedRows;
class QSqlQuery;

// The rows of one statement, read in pieces as they are asked for. On
// PostgreSQL a stream that waits is read on a thread with a connection of
// its own (kept for the next stream of the same book connection): the rows
// are read and packed there while the caller goes on, and the book
// connection stays free meanwhile (the server sends a result row by row
// only while nothing else runs on its connection). SQLite steps the
// statement on the book connection itself: other statements run beside it
// there, and a second connection's read lock would hold up the book's writes.
class RowStream {
public:
    // Runs `sql` (values bound); `waits`: its rows may wait between pieces
    // (see canWait). Throws DbError.
    RowStream(const QSqlDatabase& db, const QString& sql, const QVariantList& values, bool waits);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    QSqlRecord record() const { return m_record; }
    // Hands up to `maxRows` further rows to `add`, stopping early once
    // `budgetMs` (when positive) has passed (rows read on a thread: those
    // come so far, waiting for them at most that long). True once the last
    // row is read; the connection is then free. Throws DbError when the
    // read fails.
    bool read(int maxRows, int budgetMs, const std::function<void(PackedCells)>& add);
    bool atEnd() const { return m_done; }

    // Whether the rows of a statement on `db` can wait between pieces: on
    // PostgreSQL only while no transaction is open (its rows not yet
    // committed are seen on `db` alone; a result read to its end is
    // settled first).
    static bool canWait(const QSqlDatabase& db);

private:
    class Lane;
    // The lane a finished stream leaves, one per book connection.
    static QHash<QString, std::shared_ptr<Lane>>& idleLanes();
    // PostgreSQL: runs the statement on a lane (a thread with a connection
    // of its own) that reads the rows while the caller goes on; false when
    // no lane can be opened. Throws DbError.
    bool runOnLane(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
    void finish();

    std::deque<QSqlQuery> m_keep;
    QSqlQuery* m_query = nullptr;
    QString m_book;  // the book connection's name
    QSqlRecord m_record;
    std::unique_ptr<PackedRows> m_rows;
    std::shared_ptr<Lane> m_lane;
    bool m_done = false;
};
