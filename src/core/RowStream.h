#pragma once
#include "PackedCells.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>
#include <deque>
#include <functional>

class QSqlQuery;

// The rows of one statement, read in pieces as they are asked for. A stream
// on a reading connection of its own leaves the book connection free while
// the rest of its rows wait (PostgreSQL sends a result row by row only while
// nothing else runs on its connection; SQLite reads one snapshot).
class RowStream {
public:
    // Runs `sql` (values bound) on `db`, or, when `ownConnection`, on a
    // reading connection beside it. Throws DbError.
    RowStream(const QSqlDatabase& db, const QString& sql, const QVariantList& values, bool ownConnection);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    QSqlRecord record() const { return m_record; }
    // Hands up to `maxRows` further rows to `add`, stopping early once
    // `budgetMs` (when positive) has passed. True once the last row is read;
    // the connection is then free. Throws DbError when the read fails.
    bool read(int maxRows, int budgetMs, const std::function<void(PackedCells)>& add);
    bool atEnd() const { return m_done; }

    // Whether a statement can run on a reading connection beside `db`: a
    // file or server the clone reaches, and no transaction open on `db`
    // (its rows not yet committed are seen on `db` only).
    static bool canReadBeside(const QSqlDatabase& db);

private:
    void finish();

    std::deque<QSqlQuery> m_keep;
    QSqlQuery* m_query = nullptr;
    QString m_reader;  // the leased reading connection; empty: `db` itself
    QSqlRecord m_record;
    QVector<QVariant> m_buffer;
    bool m_started = false;
    bool m_done = false;
};
