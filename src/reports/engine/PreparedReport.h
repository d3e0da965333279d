#pragma once
#include "ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <array>
#include <memory>
#include <vector>

// The rows a report is prepared from: a copy of the query's result, kept by
// column in compact cells (texts of a column in one buffer, canonical
// decimal texts as amounts, dates as day numbers, date texts as their
// digits), packed a block of rows at a time; copies share the rows.
class ReportDataSet {
public:
    ReportDataSet() = default;
    ReportDataSet(QStringList fields, const QList<QVariantList>& rows);
    // Reads every row of an executed query; numeric columns keep exact decimals.
    // `rowsRead` is told the count now and then while a long result is read.
    // A read that fails part-way gives the engine's text in `failure` (the
    // rows read so far are not the result).
    static ReportDataSet fromQuery(QSqlQuery& query, QString* failure,
                                   const std::function<void(int rows)>& rowsRead = {});

    class Reader;
    class Feed;

    const QStringList& fields() const;
    int rowCount() const { return d ? d->rows : 0; }
    // -1 when there is no such field; names compare without regard to letter case.
    int fieldIndex(const QString& name) const;
    // The value as the query delivered it.
    QVariant raw(int row, int column) const;
    ReportValue value(int row, int column) const { return valueOf(row, column, false); }
    // The same without copying a text: it refers to the rows' own buffer and
    // must not be kept beyond the life of this data set (the layout's reads).
    ReportValue valueInPlace(int row, int column) const { return valueOf(row, column, true); }

private:
    // LocalTime: a PostgreSQL timestamp kept as its digits (a date text's
    // with a time and no decimals), made a date-time when it is read.
    enum CellKind : quint8 {
        Invalid, Null, Int, LongLong, Bool, Double, Text, Decimal, Date, DateTime, Other, DateText, LocalTime
    };
    // A cell as it is made and read. Kept as a 64-bit payload and a tag.
    struct Cell {
        union {
            qint64 i;
            double f;
        };
        quint32 length;  // Text: characters from `i`
        quint16 type;    // Null: the value's type; Decimal: the scale of `i`; DateText: its form
        CellKind kind;
    };
    // Payloads in blocks, so that a long result never moves them (nor holds
    // them twice while it grows).
    static constexpr int kBlockBits = 12;
    // A block, packed once it is full (the last when all rows are read): each
    // payload as its difference from the block's smallest, in as few bytes as
    // the largest difference needs.
    struct Block {
        qint64 base = 0;
        quint8 width = 0;  // 0: every payload is `base`
        std::vector<uchar> bytes;
        qint64 at(size_t i) const;
    };
    struct Column {
        bool numeric = false;
        // False for a column that nothing reads: its cells are not kept and
        // read as null.
        bool kept = true;
        std::vector<Block> blocks;
        // The block being filled.
        std::vector<qint64> filling;
        // The tag of each cell, a list per block; none while every cell of
        // the column has the one tag `tag`.
        std::vector<std::vector<quint8>> tags;
        quint8 tag = 0;
        // Texts one after the other; a text equal to a recent one of the
        // column is kept once.
        QString texts;
        struct Seen {
            qint64 at = -1;
            quint32 length = 0;
        };
        std::array<Seen, 64> recent{};
        // Dates with times as the driver made them (a time in local time
        // takes long to make again from its parts).
        std::vector<QDateTime> times;
        // The last PostgreSQL timestamp read as text and its place in `times`
        // (a document's head dates repeat on each of its lines).
        QByteArray lastTime;
        qint64 lastTimeAt = -1;
        QList<QVariant> others;
        void append(const QVariant& v);
        void appendPgTimestamp(const char* text, int bytes);
        // A text, or a decimal where the column is numeric, or a date text
        // kept as its digits.
        void appendString(QStringView s, Cell& c);
        void appendText(QStringView s, Cell& c);
        void push(const Cell& c);
        // A cell by its tag and payload (as a block keeps them).
        void pushPayload(quint8 tag, qint64 payload);
        // Appends the `rows` cells of a column read apart (at most one
        // block), its texts, times and values after this column's own.
        void appendCells(const Column& other, int rows);
        // Packs the block being filled.
        void pack();
        Cell cell(int row) const;
    };
    struct Data {
        QStringList fields;
        std::vector<Column> columns;
        int rows = 0;
        // Rows are still being appended: texts are read as copies, as
        // their buffer may move.
        bool growing = false;
        void finish();
        // No rows, the same columns.
        std::shared_ptr<Data> emptyLike() const;
        // Appends the rows of `other` (the same columns, at most a block of rows).
        void append(const Data& other);
    };
    ReportValue valueOf(int row, int column, bool inPlace) const;
    // The rest of an SQLite result read from its statement; false when the
    // statement cannot be read so (the caller reads on through the query).
    // Reads at most `limit` rows; *done tells whether the result is at its end.
    static bool readSqliteRows(QSqlQuery& query, Data& data, QString* failure, int limit, bool* done);
    // The current row of a PostgreSQL query, its texts read from the driver's
    // result; false when the result cannot be read so.
    static bool readPostgresRow(QSqlQuery& query, Data& data, const QVector<char>& texts, QString& buffer);
    std::shared_ptr<const Data> d;
};

// Reads the rows of an executed query in parts, so that a report can be
// laid out while its rows still come. The query must outlive the reader and
// nothing else may run on its connection until the reader is done (a
// PostgreSQL connection streams one result at a time).
class ReportDataSet::Reader {
public:
    explicit Reader(QSqlQuery& query);
    // Keeps the cells of the named columns only (names compare without
    // regard to letter case); the others keep their names and read as null.
    Reader(QSqlQuery& query, const QSet<QString>& keep);
    // Reads up to `rows` more rows; true once the last row is read or the
    // read failed (the engine's text in failure()).
    bool read(int rows);
    // Called by the read after the query's result has ended: runs the next
    // piece of the statement on the same query (the same columns; its rows
    // follow) and returns true, or returns false when there is none, or
    // when the run failed with the engine's text in *failure.
    void setNextPiece(std::function<bool(QString* failure)> next) { m_nextPiece = std::move(next); }
    // A read stops at the end of a piece's rows; the next read runs the
    // next piece.
    bool atPieceEnd() const { return m_pieceEnded; }
    bool isDone() const { return m_done; }
    const QString& failure() const { return m_failure; }
    // The rows read so far, growing with each read.
    const ReportDataSet& data() const { return m_set; }
    // The rows read since the last take, packed; the reader goes on with none.
    std::shared_ptr<Data> takeRows();

private:
    Reader(QSqlQuery& query, const QSet<QString>& keep, bool only);
    enum Mode { First, Sqlite, Driver };
    QSqlQuery& m_query;
    std::shared_ptr<Data> m_data;
    ReportDataSet m_set;
    Mode m_mode = First;
    QVector<char> m_texts;  // PostgreSQL columns read as texts
    QString m_buffer;
    QString m_failure;
    bool m_done = false;
    std::function<bool(QString* failure)> m_nextPiece;
    bool m_pieceEnded = false;
    void readDriverRow();
    // Reads up to `left` rows of the current result, counting them off;
    // true when the result has ended.
    bool readResult(int& left);
    void finish();
};

// One thing drawn on a prepared page, placed in millimetres.
struct PreparedItem {
    enum Kind : quint8 { Text, Line, Rect, Image };
    Kind kind = Text;
    QRectF rect;  // a line runs from topLeft to bottomRight
    QString text;
    ReportFontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    double padding = 0;
    quint8 frame = 0;
    double lineWidth = 0.2;
    QColor lineColor = Qt::black;
    QColor fill;
    QImage image;
    bool keepAspect = true;
    // The text is one number (exports write it as a number).
    bool hasNumber = false;
    double number = 0;
};

// A page with its items in full: what painters and exports read.
struct PreparedPage {
    QSizeF size{210, 297};  // mm
    QList<PreparedItem> items;
};

// A report laid out into pages: what the preview shows, the printer prints
// and the exports write. Pages are kept compact (an item is its place, with
// its look, and its text, each kept once per report: places in micrometres,
// the look of an item once, a text repeated in recent items once) and made
// whole one at a time when they are painted or written. Saved as a
// prepared-report file (.rmp), a versioned format of this program.
class PreparedReport {
public:
    QString title;

    bool isEmpty() const { return m_pages.isEmpty(); }
    int pageCount() const { return int(m_pages.size()); }
    QSizeF pageSize(int index) const { return m_pages.at(index).size; }
    PreparedPage page(int index) const;
    void addPage(const PreparedPage& page);

    // Building page by page (the layout). A look is an item without place,
    // text and number; the same look gives the same id.
    int addLook(const PreparedItem& look);
    void startPage(const QSizeF& size);
    // Adds to the last page; returns the item's index on that page.
    int addItem(int look, const QRectF& rect, const QString& text = {}, bool hasNumber = false, double number = 0);
    void setItemText(int page, int item, const QString& text, bool hasNumber, double number);
    // Gives back the spare room of the last page's lists.
    void finishPage();

    // Throws ReportError when the file cannot be written.
    void save(const QString& path) const;
    // Throws ReportError when the file cannot be read or is not a prepared
    // report of this program.
    static PreparedReport load(const QString& path);

private:
    struct Item {
        quint32 place;  // in m_places; kHasNumber: the item has a number
        quint32 text;   // in m_texts
    };
    static constexpr quint32 kHasNumber = 0x80000000u;
    struct Page {
        QSizeF size;
        QList<Item> items;
        QList<double> numbers;  // of the items that have one, in their order
    };
    struct Place {
        qint32 x, y, w, h;  // micrometres
        quint32 look;
        bool operator==(const Place&) const = default;
    };
    friend size_t qHash(const Place& p, size_t seed) { return qHashMulti(seed, p.x, p.y, p.w, p.h, p.look); }
    quint32 placeId(const Place& p);
    quint32 textId(QStringView text);
    bool textIs(quint32 id, QStringView text) const;
    QString textOf(quint32 id) const;
    QList<PreparedItem> m_looks;
    QHash<QByteArray, int> m_lookIds;
    QList<Page> m_pages;
    // Lists that copies of the report share.
    QList<Place> m_places;
    QHash<Place, quint32> m_placeIds;
    QList<quint32> m_recentPlaces;  // place ids by hash, before m_placeIds
    // Texts one after the other in chunks, a byte a character where each
    // fits in one; a text is its chunk, its place in the chunk and its length.
    QList<QByteArray> m_chunks;
    QList<quint64> m_texts;
    QList<quint32> m_recentTexts;  // text ids by hash, for texts that repeat
};
