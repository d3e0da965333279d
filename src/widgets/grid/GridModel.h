#pragma once
#include "GridFilter.h"
#include "GridLookup.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QVector>
#include <functional>

class BatchTableModel;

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
    bool shownText(int column, int sourceRow, QAnyStringView* text) const;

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
