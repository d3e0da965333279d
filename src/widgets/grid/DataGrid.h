#pragma once
#include "ColumnValues.h"
#include "GridFilter.h"
#include "GridLookup.h"
#include "GridModel.h"

#include <QTableView>
#include <QWidget>
#include <functional>

class BatchTableModel;
class QCheckBox;
class QLabel;
class QToolButton;
class GridHeader;
class GridFooter;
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
    // Whether rows of the source are still coming; a note under the rows
    // says so ("正在读取数据，已读取 N 条……").
    bool isLoadingRows() const;
    QString loadingNote() const;
    // Runs `place`, which makes a row current, once every row of the source
    // is in (at once when none are coming), unless the user has moved the
    // current row meanwhile.
    void placeCurrentWhenLoaded(std::function<void()> place);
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
    // The number or date type of a column's field (Other for a look-up
    // column); cell editors take it.
    ColumnValues::Type columnValueType(int c) const;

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
    void watchLoading(BatchTableModel* table);

    GridModel* m_model;
    GridView* m_view;
    GridHeader* m_header;
    GridFooter* m_footer;
    QWidget* m_filterBar = nullptr;
    QCheckBox* m_filterCheck = nullptr;
    QLabel* m_filterLabel = nullptr;
    QToolButton* m_filterClear = nullptr;
    QLabel* m_loadingNote = nullptr;
    QMetaObject::Connection m_loadingWatch, m_loadingCount;
    bool m_footerVisible = false;
    bool m_columnFilter = true;
    bool m_customFilter = false;
    QString m_style;
    CellStyle m_cellStyle;
};
