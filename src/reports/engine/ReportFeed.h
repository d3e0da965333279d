#pragma once
#include "PreparedReport.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>

#include <memory>
#include <vector>

// Reads a statement's rows on threads and connections of their own and
// hands them over in parts, so that the layout goes on while the engine
// works (the data set itself is read and grown on the caller's thread only).
// Pieces run on two such lanes, each next piece on the lane free first;
// their rows follow in the pieces' order.
class ReportDataSet::Feed {
public:
    struct Piece {
        QString sql;
        QVariantList values;
    };
    // `keep`: as the reader's (nullptr: every column). `partRows`: the rows
    // handed over at a time (at most a block; a piece's end is handed over
    // at once).
    Feed(const QSqlDatabase& db, QList<Piece> pieces, const QSet<QString>* keep, int partRows);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    enum Start {
        Running,
        Failed,      // the first piece failed: the engine's text in failure()
        Unavailable  // read on `db` itself: a transaction is open there, or no connection could be opened
    };
    // Waits until the first piece has run.
    Start start();
    // Takes up to about `rows` of the rows handed over, waiting (until
    // `deadline`) only while none has come. True once every row is in or
    // the read failed (the engine's text in failure()).
    bool read(int rows, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool isDone() const { return m_done; }
    const QString& failure() const { return m_failure; }
    // The rows taken so far.
    const ReportDataSet& data() const { return m_set; }

    class Lane;

private:
    struct Shared;
    void finish();
    std::shared_ptr<Shared> m_shared;
    QString m_book;  // the book connection's name
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::shared_ptr<Data> m_data;
    ReportDataSet m_set;
    QString m_failure;
    qsizetype m_piece = 0;  // whose rows are taken now
    bool m_done = false;
};
