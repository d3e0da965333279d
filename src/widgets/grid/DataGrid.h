#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <QVariant>
#include <functional>

class BatchTableModel;
class QCheckBox;
class QLabel;
class QToolButton;
class GridHeader;
class GridFooter;

// ---------------------------------------------------------------------------
// Look-up columns: a column holds a key, the grid shows the key's text.

class GridLookup : public QObject {
    Q_OBJECT
public:
    explicit GridLookup(QObject* parent = nullptr);

    // Keys and texts from two columns of a model (kept in step with it).
    void setModel(QAbstractItemModel* model, const QString& keyField, const QString& textField);
    // Keys and texts from a statement's first two columns (values bound).
    void setQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    // Fixed pairs. With loadRest, only a part of them: the first text or
    // list asked for that is not known yet runs loadRest, which sets them all.
    void setItems(const QList<QPair<QString, QString>>& items, std::function<void()> loadRest = {});
    // Reads the statement again (setQuery only).
    void refresh();

    QString text(const QVariant& key) const;  // the key itself when unknown; empty for null
    const QList<QPair<QString, QString>>& items() const;

    // The entries of a value list bound to (table, field).
    static GridLookup* valueList(const QString& table, const QString& field, QObject* parent = nullptr);
    // Key and text columns of a table of the book (checked against the schema).
    static GridLookup* table(const QString& table, const QString& keyField, const QString& textField,
                             QObject* parent = nullptr);
    // The units of measure of the data module's shared unit table.
    static GridLookup* units(QObject* parent = nullptr);
    // Goods: code shown as name.
    static GridLookup* goods(QObject* parent = nullptr);

signals:
    void changed();

private:
    void reloadFromModel();
    void rebuildIndex();
    void loadRest() const;
    QPointer<QAbstractItemModel> m_model;
    QString m_keyField, m_textField;
    QString m_connection, m_sql;
    QVariantList m_values;
    QList<QPair<QString, QString>> m_items;
    QHash<QString, QString> m_map;
    mutable std::function<void()> m_loadRest;
};

// ---------------------------------------------------------------------------
// Filters of the loaded rows.

enum class GridOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like, NotLike, IsNull, IsNotNull, Between };

struct GridCondition {
    int column = -1;  // grid column
    GridOp op = GridOp::Equal;
    QVariant value;
    QVariant value2;      // Between: the upper bound
    QString displayText;  // how the filter bar shows the value(s); empty: the values
};

// A group of conditions and sub-groups, joined by AND or OR.
struct GridFilter {
    bool orGroup = false;
    QList<GridCondition> conditions;
    QList<GridFilter> groups;
    bool isEmpty() const { return conditions.isEmpty() && groups.isEmpty(); }
    QList<int> columns() const;  // every column named inside
    // Dates of `column` from..to as whole days, both ends included; an
    // invalid date leaves its end open. False when both are invalid.
    bool addDayRange(int column, const QDate& from, const QDate& to);
};

// ---------------------------------------------------------------------------

enum class GridSummary { None, Count, Sum };

struct GridColumn {
    QString name;     // object name of the column
    QString field;    // source field (any letter case)
    QString caption;
    bool visible = true;
    bool readOnly = false;
    QPointer<GridLookup> lookup;
    QString format;   // "0.00" for numbers, "yyyy-MM-dd" for dates
    int width = 0;
    GridSummary summary = GridSummary::None;
    QString summaryFormat;
    int sourceColumn = -1;
    // Content style (a shared style's colours); invalid: the grid's own.
    QColor contentBackground, contentText;
};

// Colours of one row, chosen from its values; an invalid colour keeps the
// grid's own.
struct GridRowStyle {
    QColor background;
    QColor text;
};
using GridRowStyleHook = std::function<GridRowStyle(int sourceRow)>;

// The grid's own model: its columns over a source model's fields, the
// filtered and sorted rows.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    void setSource(QAbstractItemModel* source);
    QAbstractItemModel* source() const { return m_source; }

    int addColumn(const GridColumn& c);
    GridColumn& column(int i) { return m_columns[i]; }
    const GridColumn& column(int i) const { return m_columns[i]; }
    int columnCountAll() const { return int(m_columns.size()); }
    int sourceFieldIndex(const QString& field) const;

    void setFilter(const GridFilter& f);
    const GridFilter& filter() const { return m_filter; }
    void setFilterActive(bool on);
    bool isFilterActive() const { return m_filterActive; }
    QString filterText() const;
    QString conditionText(const GridCondition& c) const;

    void setSortColumn(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }
    void setRowStyleHook(GridRowStyleHook hook);

    int sourceRow(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : -1; }
    int rowOfSource(int sourceRow) const { return int(m_rows.indexOf(sourceRow)); }
    QVariant rawValue(int row, int column) const;
    QString displayText(int row, int column) const;
    QString formatValue(int column, const QVariant& v) const;
    // How a cell shows: numbers to the right; colours of the row style, then
    // of the column's content style (invalid: the grid's own).
    Qt::Alignment alignment(int row, int column) const;
    void colours(int row, int column, QColor* background, QColor* text) const;
    bool matches(int sourceRow) const;

    // Summaries over the grid's rows.
    QString summaryText(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

signals:
    void filterChanged();
    void summariesChanged();

private:
    void resolveColumns();
    void rebuild(bool asLayoutChange);
    bool evalGroup(const GridFilter& g, int sourceRow) const;
    bool evalCondition(const GridCondition& c, int sourceRow) const;
    QString groupText(const GridFilter& g, bool top) const;
    void sortRows(QVector<int>& rows) const;
    // A cell as the filter sees it: read and formatted once per row, its
    // date parsed at most once.
    struct FilterCell {
        QVariant raw;
        QString text;
        QDateTime time;
        bool timeParsed = false;
    };
    FilterCell& filterCell(int column, int sourceRow) const;
    // The text that a cell shows when it is the stored text itself (no
    // look-up, no format), read in place; false otherwise.
    bool shownText(int column, int sourceRow, QStringView* text) const;

    QPointer<QAbstractItemModel> m_source;
    QPointer<BatchTableModel> m_batch;  // the source when it is one
    QVector<GridColumn> m_columns;
    QVector<int> m_rows;
    GridFilter m_filter;
    bool m_filterActive = true;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_editable = false;
    GridRowStyleHook m_rowStyle;
    mutable QHash<QString, QRegularExpression> m_likeCache;
    mutable QVector<FilterCell> m_cells;
    mutable QVector<quint64> m_cellStamps;
    mutable quint64 m_cellStamp = 0;
    mutable int m_cellRow = -1;
    // Sums shown in the footer, kept until the rows or their values change
    // (a long list is summed once, not on every paint of the footer).
    struct SumCache {
        QString format;
        int sourceColumn = -1;
        QString text;
    };
    mutable QHash<int, SumCache> m_sums;
};

class GridView;

// The list grid of every screen: shared styles, footer summaries over all
// rows of the grid, look-up columns, multi-select helpers, the column filter
// drop-downs (with the custom filter when enabled) and the filter bar. A
// table view (view()) with the footer and the filter bar below it.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    // Drag data of grid rows: the source rows, as text, one per line.
    static constexpr const char* kRowsMimeType = "application/x-kelvora-grid-rows";

    // A grid in one of the shared grid styles (see setGridStyle).
    explicit DataGrid(QWidget* parent = nullptr, const QString& style = QStringLiteral("cxGridTableViewStyleSheet_ZQ"));
    ~DataGrid() override;

    QTableView* view() const;
    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const { return m_model->source(); }
    GridModel* gridModel() const { return m_model; }

    // Columns, in order. Returns the grid column index.
    int addColumn(const QString& name, const QString& field, const QString& caption, bool visible = true);
    int columnIndex(const QString& name) const;  // by object name or field, -1
    GridColumn& column(int c) { return m_model->column(c); }
    const GridColumn& column(int c) const { return m_model->column(c); }
    void setColumnVisible(int c, bool visible);
    bool isColumnVisible(int c) const;
    void setColumnLookup(int c, GridLookup* lookup);
    void setColumnFormat(int c, const QString& format);
    void setColumnReadOnly(int c, bool ro) { m_model->column(c).readOnly = ro; }
    void setColumnWidthChars(int c, int chars);
    // The last shown column takes the width that is left.
    void setStretchLastColumn(bool on);

    // Footer: a count or sum over the grid's rows, "0 条记录", "合计：0.00".
    void setFooterSummary(int c, GridSummary kind, const QString& format);
    void setFooterVisible(bool on);
    bool isFooterVisible() const { return m_footerVisible; }
    QString footerText(int c) const { return m_model->summaryText(c); }

    void setSortColumn(int c, Qt::SortOrder order);
    void setMultiSelect(bool on);
    bool isMultiSelect() const;
    void setEditable(bool on);
    bool isEditable() const { return m_model->isEditable(); }
    void setRowIndicatorVisible(bool on);
    void setColumnFilterEnabled(bool on);
    bool isColumnFilterEnabled() const { return m_columnFilter; }
    void setCustomFilterEnabled(bool on) { m_customFilter = on; }
    bool isCustomFilterEnabled() const { return m_customFilter; }
    void setDragRowsEnabled(bool on);
    // A shared grid style of Public_StyleControl by name
    // ("cxGridTableViewStyleSheet_ZQ", the default, or "GridTableViewStyleSheetDevExpress").
    void setGridStyle(const QString& name);
    QString gridStyle() const { return m_style; }
    // Colour of each row from its values (none: the style's colours).
    void setRowStyleHook(GridRowStyleHook hook);
    // Content style of one column by name of a shared style ("cxStyle11");
    // empty for the grid's own.
    void setColumnContentStyle(int c, const QString& styleName);

    // Filter of the loaded rows; a new filter is active.
    void setFilter(const GridFilter& f) { m_model->setFilter(f); }
    const GridFilter& filter() const { return m_model->filter(); }
    void clearFilter() { m_model->setFilter(GridFilter()); }
    void setFilterActive(bool on) { m_model->setFilterActive(on); }
    bool isFilterActive() const { return m_model->isFilterActive(); }
    QString filterText() const { return m_model->filterText(); }
    bool isFilterBarVisible() const;
    // Replaces the conditions of one column (an empty filter removes them).
    void setColumnFilter(int c, const GridFilter& f);
    GridFilter columnFilter(int c) const;
    // The drop-down of a column's filter: "(全部)", "(自定义...)", its values.
    QStringList columnFilterChoices(int c) const;
    void chooseColumnFilter(int c, const QString& choice);
    // The custom filter dialog of a column (modal); true when applied.
    bool showCustomFilter(int c);

    // Rows.
    int rowCountShown() const { return m_model->rowCount(); }
    int sourceRow(int row) const { return m_model->sourceRow(row); }
    int currentSourceRow() const;
    void setCurrentSourceRow(int sourceRow);
    QList<int> selectedSourceRows() const;  // in grid order
    int selectedCount() const { return int(selectedSourceRows().size()); }
    void selectSourceRows(const QList<int>& rows);
    QVariant sourceValue(int sourceRow, const QString& field) const;
    QVariantList selectedValues(const QString& field) const;
    QString displayText(int row, int c) const { return m_model->displayText(row, c); }

    // The declared length of a column's field (-1: none); cell editors take it.
    int columnMaxLength(int c) const;

    // Commits the value of an open cell editor.
    void commitEditor();

    // What the cells' own painting takes from the style, read once for each
    // paint of the view.
    struct CellStyle {
        int textMargin = 3;
        bool highlightWholeCell = false;
    };
    const CellStyle& cellStyle() const { return m_cellStyle; }

signals:
    void cellDoubleClicked(int sourceRow);
    void currentSourceRowChanged(int sourceRow);
    void filterChanged();
    // The user is about to change the filter through the grid's own controls
    // (a column's drop-down or custom filter, the filter bar): a screen that
    // holds only some of its rows reads them all here.
    void filterEditStarting();
    void dragRowsStarted(const QList<int>& sourceRows);
    void dragRowsEnded();

private:
    friend class GridView;
    void updateFilterBar();
    void makeFilterBar();
    void styleFilterBar();
    void openFilterMenu(int section);

    GridModel* m_model;
    GridView* m_view;
    GridHeader* m_header;
    GridFooter* m_footer;
    QWidget* m_filterBar = nullptr;
    QCheckBox* m_filterCheck = nullptr;
    QLabel* m_filterLabel = nullptr;
    QToolButton* m_filterClear = nullptr;
    bool m_footerVisible = false;
    bool m_columnFilter = true;
    bool m_customFilter = false;
    QString m_style;
    CellStyle m_cellStyle;
};
