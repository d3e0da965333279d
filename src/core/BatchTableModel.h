#pragma once
#include "PackedCells.h"

#include <QAbstractTableModel>
#include <QBitArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>
#include <QPointer>
#include <QSharedData>
#include <deque>
#include <functional>
#include <memory>

class QSqlQuery;
class QTimer;
class RowStream;

// Runs a statement (values bound) in a new query kept in `keep` and returns
// it; throws DbError. Inside a transaction, declare `keep` before the
// Transaction so that the queries outlive the rollback (PostgreSQL can free
// prepared statements only then), and finish() them before the commit.
QSqlQuery& runKept(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& sql,
                   const QVariantList& values = {});

// A table (or a read-only statement) loaded whole into memory, with cached
// edits. In Batch mode inserts, edits and deletes wait in the cache until
// submitAll() sends them in one database transaction; in RowByRow mode the
// caller sends each row with submitRow() / deleteRowsNow() as it is posted.
//
// Every value reaches the database as a bound parameter. Table and column
// names are checked against the schema and matched without regard to letter
// case, so the same code runs on SQLite and on PostgreSQL (which folds
// unquoted names to lower case).
//
// A master filter ("column = value", bound) narrows the rows to the details
// of one master row; rows appended meanwhile take the master value.
class BatchTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class WriteMode { Batch, RowByRow };
    enum class RowState { Unchanged, Inserted, Modified };

    explicit BatchTableModel(QObject* parent = nullptr);
    ~BatchTableModel() override;

    // The connection; the book connection (ADOConnection_Main) by default.
    void setDatabase(const QSqlDatabase& db);
    QSqlDatabase database() const;

    // An editable table; throws AppError when the book has no such table.
    void setTable(const QString& table);
    QString tableName() const { return m_table; }
    // The key column that identifies a row for updates and deletes ("id").
    void setKeyColumn(const QString& column) { m_keyName = column; }
    QString keyColumn() const { return m_keyName; }
    // Columns that an update of a row also finds unchanged since it was read,
    // besides those it writes: the sources of values computed from them.
    void setConflictColumns(const QStringList& fields) { m_conflictNames = fields; }
    // The message of a save refused because another user changed a row.
    static QString changedByOtherText();
    // A fixed condition written in code, with ? placeholders for its values.
    void setFilter(const QString& where, const QVariantList& values = {});
    // An ORDER BY list written in code.
    void setSort(const QString& orderBy) { m_orderBy = orderBy; }
    // A read-only source: any statement with ? placeholders. Replaces the table.
    void setQuery(const QString& sql, const QVariantList& values = {});
    bool isReadOnly() const { return m_table.isEmpty(); }

    // Master-detail: only rows whose `column` equals `value` (bound).
    void setMasterFilter(const QString& column, const QVariant& value);
    void clearMasterFilter();
    bool hasMasterFilter() const { return !m_masterColumn.isEmpty(); }
    QString masterColumn() const { return m_masterColumn; }
    QVariant masterValue() const { return m_masterValue; }

    // A list that shows its first rows as soon as they are read: select()
    // returns with them and the rest follow in pieces between the user's
    // events (rowsInserted); the book connection stays free meanwhile.
    void setProgressive(bool on) { m_progressive = on; }
    bool isProgressive() const { return m_progressive; }
    // Whether rows of the last select are still coming.
    bool isLoading() const { return m_stream != nullptr; }
    // Reads the rows still coming now.
    void fetchAll();
    // Runs `fn` once the last row of the current select is in (at once when
    // it is); dropped when `context` goes or the rows are read again.
    void whenLoaded(QObject* context, std::function<void()> fn);

    void setWriteMode(WriteMode mode) { m_mode = mode; }
    WriteMode writeMode() const { return m_mode; }

    // (Re)reads the rows; the cache is dropped. Throws DbError.
    void select();
    bool isSelected() const { return m_selected; }
    // Reads, as select() does, only the rows that also meet `where` (values
    // bound), in the order that select() gives them, for a caller that
    // narrows them further on screen. isNarrowed() holds until the rows are
    // read again.
    void selectNarrowed(const QString& where, const QVariantList& values);
    bool isNarrowed() const { return m_narrowed; }

    // Columns, in the order of the result; names as the engine reports them.
    int fieldIndex(const QString& name) const;  // any letter case; -1 when missing
    QString fieldName(int column) const;
    QSqlRecord record() const { return m_record; }

    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& field) const;
    // The text of a cell without a copy (UTF-16, or Latin-1 for ASCII): true when the
    // cell holds text or null (a null view); false for numbers and other
    // values. The view stays valid until the row changes or the rows are
    // read again.
    bool textAt(int row, int column, QAnyStringView* text) const;
    void setValue(int row, int column, const QVariant& value);
    void setValue(int row, const QString& field, const QVariant& value);
    QVariant key(int row) const;
    int rowOfKey(const QVariant& key) const;  // -1 when not loaded
    RowState rowState(int row) const;

    // A new row at the end (cached); returns its index.
    int appendRow();
    // New rows at the end (cached), `columns` set to each row's values in
    // `rows` (converted as setValue does), with one rowsInserted; returns the
    // index of the first.
    int appendRows(const QList<int>& columns, const QList<QVariantList>& rows);
    // Whether the first columns of `result` are the model's, in its order.
    bool leadsResult(const QSqlRecord& result) const;
    // Rows just written by the caller's own statement, appended as stored
    // (not pending), with one rowsInserted; the first cells of each are the
    // model's columns (see leadsResult), any further cells are ignored.
    // Returns the index of the first.
    int appendStoredRows(QVector<PackedCells> rows);
    // Marks rows deleted (cached); rows that were never sent just vanish.
    void removeRowList(QList<int> rows);

    // The declared length of a column's text (from the schema), -1 when it
    // has none or the source is a statement.
    int maxLength(int column) const;
    // The caption that messages use for a field (the field's name otherwise).
    void setFieldCaption(const QString& field, const QString& caption);
    QString fieldCaption(const QString& field) const;
    // Throws AppError naming the field when a pending value is longer than
    // its column allows (SQLite would store it as it is), or does not fit
    // its number or date column (text set into such a column is read as
    // its number or date, rounded to the column's scale, by setValue).
    void checkLengths() const;
    void checkLengths(int row) const;

    // Pending changes: inserts, edits and deletes all count.
    bool isModified() const;
    int pendingInserts() const;
    int pendingUpdates() const;
    int pendingDeletes() const { return int(m_deleted.size()); }

    // Sends every pending change in one transaction. On failure nothing is
    // written, the cache is kept and DbError is thrown.
    void submitAll();
    // Sends the pending changes of several models (a document's head and
    // lines) in one transaction; `inside`, when given, runs in the same
    // transaction after them (further statements of the save). The caches
    // count as saved only once the outermost transaction has committed; on
    // failure nothing is written, every cache is kept and DbError is thrown.
    static void submitGroup(const QList<BatchTableModel*>& models,
                            const std::function<void(QSqlDatabase&)>& inside = {});
    // Sends the change of one row at once (RowByRow mode, or a single post).
    void submitRow(int row);
    // Deletes rows from the database at once, in one transaction.
    void deleteRowsNow(QList<int> rows);
    // Drops the cached change of one row (an appended row disappears).
    void revertRow(int row);
    // Drops every cached change.
    void revertAll();

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // The statement text of the last select (for diagnostics and tests).
    QString lastSelectStatement() const { return m_lastSelect; }

signals:
    void modifiedChanged(bool modified);
    // After a successful submitAll / submitRow / deleteRowsNow.
    void submitted();
    // Rows of a progressive select start or stop coming.
    void loadingChanged(bool loading);

private:
    // The values of a row once edited or new, and the columns changed.
    struct RowEdit : QSharedData {
        QVector<QVariant> values;
        QBitArray changed;
    };
    struct Row {
        PackedCells loaded;                // as in the database (empty for new rows)
        QSharedDataPointer<RowEdit> edit;  // null while the row is as loaded
        RowState state = RowState::Unchanged;
        int loadIndex = -1;  // position when loaded (to put a reverted delete back)

        bool isChanged(int column) const { return edit && edit->changed.testBit(column); }
    };

    class Statements;
    struct StatementEntry;

    static constexpr int kFirstRows = 200;  // read before select() returns
    static constexpr int kPieceMs = 15;     // reading time of each later piece

    Row loadedRow(PackedCells cells);
    void readPiece(int maxRows, int budgetMs);
    void stopLoading();

    static QVariant cell(const Row& r, int column)
    {
        return r.edit ? r.edit->values[column] : r.loaded.value(column);
    }
    static QVariant original(const Row& r, int column) { return r.loaded.value(column); }
    // The row's values, unpacked for an edit.
    RowEdit& editable(Row& r) const;
    // A new row's empty values.
    RowEdit& newValues(Row& r) const;

    QMetaType columnMetaType(int column) const;
    QVariant toColumnType(int column, const QVariant& v) const;
    // Text for a number or date column read as its value (rounded to the
    // column's scale); text that is none, or does not fit, stays as it is.
    QVariant typedValue(int column, const QVariant& v) const;
    void requireTable(const char* what) const;
    int keyIndex() const;
    QBitArray writableColumns() const;
    QBitArray insertColumns(const QBitArray& writable, const Row& r) const;
    void insertRow(Statements& st, const QBitArray& writable, Row& r);
    // New rows that write the same columns and take a generated key, in
    // multi-row statements.
    void insertRun(Statements& st, const QBitArray& cols, const QVector<Row*>& run);
    // Writes the rows an insert of rows run[at .. at+n) returned into them.
    void takeReturned(StatementEntry& e, const QVector<Row*>& run, qsizetype at, int n);
    QBitArray updateColumns(const QBitArray& writable, const Row& r) const;
    void updateRow(Statements& st, const QBitArray& writable, const Row& r);
    // PostgreSQL: edited rows that write the same columns, in UPDATE ... FROM
    // (VALUES ...) statements; `types` (the columns' types) is read once.
    void updateRun(Statements& st, const QBitArray& cols, const QVector<const Row*>& run, QStringList& types);
    QStringList columnTypes(Statements& st) const;
    // The columns an update matches with their values as read (not the key).
    QBitArray matchColumns(const QBitArray& cols) const;
    // "column equals `value`", NULL equal to NULL, exact for numbers.
    QString matchCondition(const QSqlDatabase& db, int column, const QString& value) const;
    // Throws the message for rows of `keys` that an update did not find.
    [[noreturn]] void refuseConflict(Statements& st, const QVariantList& keys) const;
    void deleteKey(Statements& st, const QVariant& key);
    // Sends every pending change inside the open transaction; the cache is
    // marked clean when the outermost transaction commits.
    void sendPending(Statements& st);
    void applySent(QVector<Row> rows, qsizetype deletedSent);
    void markClean(Row& r);
    void notifyModified(bool before);
    void retireRows();
    void selectRows(const QString& narrowing, const QVariantList& narrowingValues);
    QString quotedTable() const;
    QString quotedField(int column) const;

    QString m_connection;
    QString m_table;
    QString m_keyName = QStringLiteral("id");
    QStringList m_conflictNames;
    QString m_where;
    QVariantList m_whereValues;
    QString m_orderBy;
    QString m_sql;
    QVariantList m_sqlValues;
    QString m_masterColumn;
    QVariant m_masterValue;
    WriteMode m_mode = WriteMode::Batch;
    bool m_selected = false;
    bool m_narrowed = false;
    QString m_lastSelect;

    QSqlRecord m_record;     // columns of the result
    QSqlRecord m_tableRecord;  // columns of the table (writable ones)
    QVector<Row> m_rows;
    QVector<Row> m_deleted;
    // The rows a reload replaced, freed shortly after (once the grid has
    // painted the new ones): a switch from 20,000 rows to 100 shows first.
    QVector<Row> m_retired;
    QHash<QString, QString> m_captions;  // lower-case field -> caption

    bool m_progressive = false;
    std::unique_ptr<RowStream> m_stream;  // rows still coming
    QTimer* m_pieceTimer;
    int m_loadCount = 0;
    QVector<std::pair<QPointer<QObject>, std::function<void()>>> m_whenLoaded;
};
