/*
 * Builds a filterable, sortable table widget. A GridModel sits between the caller's source model
 * and a GridView, which has a custom header, a row indicator, a summary footer, a loading note and
 * a filter bar that is made when first needed. Column settings live in the GridModel's column
 * records, and the view or footer is repainted after each change. The filter is a tree of
 * GridFilter groups and conditions. Per-column filters are read from that tree and spliced back
 * into it, either from the header's drop-down menus or from a custom dialog. Callers see rows as
 * source rows, mapped with sourceRow() and rowOfSource().
 */
#include "DataGrid.h"

#include "BatchTableModel.h"
#include "GridCustomFilterDialog.h"
#include "GridFooter.h"
#include "GridHeader.h"
#include "GridIndicator.h"
#include "GridTextDelegate.h"
#include "GridView.h"
#include "Guard.h"
#include "LookupDelegate.h"
#include "public_Style.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Fixed entries at the head of each column's filter menu. chooseColumnFilter() tells them apart
// from data values by comparing the text.
const QString kAll = QStringLiteral("(全部)");
const QString kCustom = QStringLiteral("(自定义...)");
const QString kBlanks = QStringLiteral("(空白)");
const QString kNonBlanks = QStringLiteral("(非空白)");

// A grid style's sheet with room for the filter drop-down of each column.
QString gridSheet(const QString& name)
{
    return TPublic_StyleControl::styleSheet(name) + QStringLiteral("\nQHeaderView::section { padding-right: 18px; }");
}

} // namespace

DataGrid::DataGrid(QWidget* parent, const QString& style) : QWidget(parent), m_model(new GridModel(this))
{
    // The sheet is in place before the parts are made: each part takes it as
    // it is made instead of being styled a second time.
    setStyleSheet(gridSheet(style));
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("GridView"));
    m_view->setItemDelegate(new GridTextDelegate(this));
    // The header's filter buttons call back into openFilterMenu() with their section number.
    m_header = new GridHeader(this, m_view);
    m_header->onFilterButton = [this](int section) { openFilterMenu(section); };
    m_view->setHorizontalHeader(m_header);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setStretchLastSection(false);
    // Sizing a column to its contents measures the rows in view and a few
    // more, not every row of a long list.
    m_header->setResizeContentsPrecision(64);
    // The row indicator starts hidden; setRowIndicatorVisible() shows it.
    m_view->setVerticalHeader(new GridIndicator(m_view));
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setDefaultSectionSize(22);

    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->setShowGrid(true);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The indicator is set to -1 before sorting is enabled, so enabling it does not sort by the
    // first column. The arrow stays hidden until setSortColumn().
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    m_header->setSortIndicatorShown(false);
    setFocusProxy(m_view);

    m_footer = new GridFooter(this);
    // The footer stays hidden until a summary or setFooterVisible() asks for it.
    m_footer->hide();
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_view, 1);
    m_loadingNote = new QLabel(this);
    m_loadingNote->setObjectName(QStringLiteral("LoadingNote"));
    m_loadingNote->setContentsMargins(4, 2, 4, 2);
    m_loadingNote->hide();
    box->addWidget(m_loadingNote);
    box->addWidget(m_footer);

    // The filter bar and the header's filter buttons are brought up to date before filterChanged
    // reaches listeners.
    connect(m_model, &GridModel::filterChanged, this, [this] {
        updateFilterBar();
        m_header->viewport()->update();
        emit filterChanged();
    });
    connect(m_model, &GridModel::summariesChanged, m_footer, qOverload<>(&QWidget::update));
    // After a reset, rows are laid out at once and the first row in view becomes current. An empty
    // model leaves no current row.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_view->layoutRowsNow();
        if (m_model->rowCount() > 0)
            setCurrentSourceRow(m_model->sourceRow(0));
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { m_view->layoutRowsNow(); });
    // The footer draws its summaries under the columns, so it repaints when a column resizes or
    // moves, or the view scrolls sideways.
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));

    // The sheet set above already matches this style, so setGridStyle() keeps it and only applies
    // fonts, colours and heights.
    setGridStyle(style);
}

DataGrid::~DataGrid() = default;

QTableView* DataGrid::view() const { return m_view; }

void DataGrid::setSourceModel(QAbstractItemModel* model)
{
    m_model->setSource(model);
    watchLoading(qobject_cast<BatchTableModel*>(model));
    // Hidden columns come from the column records, which are applied again to the view after each
    // new source.
    for (int c = 0; c < m_model->columnCountAll(); ++c)
        m_view->setColumnHidden(c, !m_model->column(c).visible);
    // Messages about a field name it by its caption.
    if (auto* table = qobject_cast<BatchTableModel*>(model))
        for (int c = 0; c < m_model->columnCountAll(); ++c)
            table->setFieldCaption(m_model->column(c).field, m_model->column(c).caption);
}

int DataGrid::columnMaxLength(int c) const
{
    auto* table = qobject_cast<BatchTableModel*>(m_model->source());
    // Returns -1 without a batch table or for a column out of range. Otherwise it returns the
    // table's limit for the column's field.
    if (!table || c < 0 || c >= m_model->columnCountAll())
        return -1;
    return table->maxLength(table->fieldIndex(m_model->column(c).field));
}

ColumnValues::Type DataGrid::columnValueType(int c) const
{
    auto* table = qobject_cast<BatchTableModel*>(m_model->source());
    // Returns an empty type (no validator) for lookup columns, read-only tables, sources that are
    // not batch tables and bad column indexes.
    if (!table || c < 0 || c >= m_model->columnCountAll() || m_model->column(c).lookup || table->isReadOnly())
        return {};
    return ColumnValues::typeOf(table->tableName(), m_model->column(c).field);
}

int DataGrid::addColumn(const QString& name, const QString& field, const QString& caption, bool visible)
{
    GridColumn c;
    c.name = name;
    c.field = field;
    c.caption = caption;
    c.visible = visible;
    const int i = m_model->addColumn(c);
    m_view->setColumnHidden(i, !visible);
    // The width is the caption plus 30 px, but at least 12 average characters. For example, a 40
    // px caption with 7 px characters gets max(70, 84) = 84.
    const int textWidth = QFontMetrics(m_header->font()).horizontalAdvance(caption);
    m_view->setColumnWidth(i, std::max(textWidth + 30, m_view->fontMetrics().averageCharWidth() * 12));
    return i;
}

int DataGrid::columnIndex(const QString& name) const
{
    for (int c = 0; c < m_model->columnCountAll(); ++c)
        if (m_model->column(c).name == name)
            return c;
    for (int c = 0; c < m_model->columnCountAll(); ++c)
        if (m_model->column(c).field.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DataGrid::setColumnVisible(int c, bool visible)
{
    m_model->column(c).visible = visible;
    m_view->setColumnHidden(c, !visible);
    m_footer->update();
}

bool DataGrid::isColumnVisible(int c) const { return !m_view->isColumnHidden(c); }

void DataGrid::setColumnLookup(int c, GridLookup* lookup)
{
    m_model->column(c).lookup = lookup;
    if (lookup) {
        // Each lookup change repaints the cells and the footer.
        connect(lookup, &GridLookup::changed, this, [this] {
            m_view->viewport()->update();
            m_footer->update();
        });
        m_view->setItemDelegateForColumn(c, new LookupDelegate(lookup, this));
    }
    m_view->viewport()->update();
}

void DataGrid::setColumnFormat(int c, const QString& format)
{
    m_model->column(c).format = format;
    m_view->viewport()->update();
}

void DataGrid::setColumnWidthChars(int c, int chars)
{
    // For example, 10 characters at 7 px gives 7 × 10 + 12 = 82 px.
    m_view->setColumnWidth(c, m_view->fontMetrics().averageCharWidth() * chars + 12);
}

void DataGrid::setStretchLastColumn(bool on) { m_header->setStretchLastSection(on); }

void DataGrid::setFooterSummary(int c, GridSummary kind, const QString& format)
{
    m_model->column(c).summary = kind;
    m_model->column(c).summaryFormat = format;
    // Setting a summary also shows the footer.
    setFooterVisible(true);
}

void DataGrid::setFooterVisible(bool on)
{
    m_footerVisible = on;
    m_footer->setVisible(on);
}

void DataGrid::setSortColumn(int c, Qt::SortOrder order)
{
    // The sort arrow is shown from the first explicit sort on.
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(c, order);
    m_model->setSortColumn(c, order);
}

void DataGrid::setMultiSelect(bool on)
{
    m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool DataGrid::isMultiSelect() const { return m_view->selectionMode() == QAbstractItemView::ExtendedSelection; }

void DataGrid::setEditable(bool on)
{
    // An open editor is committed before editing is switched off, so what was typed reaches the
    // model first.
    if (!on)
        commitEditor();
    m_model->setEditable(on);
    m_view->setEditTriggers(on ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked)
                               : QAbstractItemView::NoEditTriggers);
}

void DataGrid::setRowIndicatorVisible(bool on) { m_view->verticalHeader()->setVisible(on); }

void DataGrid::setColumnFilterEnabled(bool on)
{
    m_columnFilter = on;
    m_header->viewport()->update();
}

void DataGrid::setDragRowsEnabled(bool on)
{
    m_view->setDragEnabled(on);
    m_view->setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

void DataGrid::setGridStyle(const QString& name)
{
    // The same style again changes nothing (the grid starts with the default).
    if (name == m_style)
        return;
    m_style = name;
    const TPublic_StyleControl::GridColors c = TPublic_StyleControl::gridColors(name);
    // This one style gets a bold header and a footer-coloured filter bar.
    const bool devExpress = name == QLatin1String("GridTableViewStyleSheetDevExpress");
    // The style's sheet and room for the filter drop-down of each column, set
    // at once (every new sheet restyles the view and its parts).
    const QString sheet = gridSheet(name);
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    // Only known style names set alternating rows; an unknown name keeps the current setting.
    if (TPublic_StyleControl::styleNames().contains(name))
        m_view->setAlternatingRowColors(TPublic_StyleControl::alternatingRows(name));
    setFont(c.font);
    m_view->setFont(c.font);
    QFont hf = c.font;
    hf.setBold(devExpress);
    m_header->setFont(hf);
    static_cast<GridIndicator*>(m_view->verticalHeader())->color = QColor(0xA4C4EB);
    // Rows and the footer get the font's height plus 8 px, for example 14 + 8 = 22. The header
    // gets its own font's height plus 10.
    const int line = QFontMetrics(c.font).height() + 8;
    m_footer->color = c.footer;
    m_footer->setFont(c.font);
    m_footer->setFixedHeight(line);
    // The filter bar exists only once a filter has been set.
    if (m_filterBar)
        styleFilterBar();
    m_view->verticalHeader()->setDefaultSectionSize(line);
    m_header->setFixedHeight(QFontMetrics(hf).height() + 10);
}

void DataGrid::setColumnFilter(int c, const GridFilter& f)
{
    // Works on a copy of the whole filter. The other columns' conditions and groups stay, and
    // whatever named only c is replaced by f.
    GridFilter root = m_model->filter();
    // Drop what named only this column.
    QList<GridCondition> conds;
    for (const auto& cond : root.conditions)
        if (cond.column != c)
            conds << cond;
    QList<GridFilter> groups;
    for (const auto& g : root.groups)
        if (g.columns() != QList<int>{c})
            groups << g;
    root.conditions = conds;
    root.groups = groups;
    // The search stays one nested group, so clearing orGroup on the root joins it with the column
    // filter instead of offering the column filter as an alternative to it.
    if (root.orGroup && !root.isEmpty()) {
        // An OR filter (a search) becomes one group beside the column filter.
        GridFilter wrapped;
        wrapped.groups << root;
        root = wrapped;
    }
    root.orGroup = false;
    if (!f.isEmpty()) {
        // A single plain condition goes straight into the root. Anything more is added as one
        // group, which columnFilter() finds again by its columns.
        if (f.groups.isEmpty() && f.conditions.size() == 1)
            root.conditions << f.conditions.first();
        else
            root.groups << f;
    }
    m_model->setFilter(root);
}

GridFilter DataGrid::columnFilter(int c) const
{
    // Mirrors setColumnFilter(). An OR root holds no column filter. A group over only c is
    // returned whole; otherwise the root's conditions on c are returned.
    const GridFilter& root = m_model->filter();
    GridFilter out;
    if (root.orGroup)
        return out;
    for (const auto& cond : root.conditions)
        if (cond.column == c)
            out.conditions << cond;
    for (const auto& g : root.groups)
        if (g.columns() == QList<int>{c})
            return g;
    return out;
}

QStringList DataGrid::columnFilterChoices(int c) const
{
    // The menu order is: (全部); then (自定义...) when custom filters are on; then the blank entries if
    // any cell is empty; then the distinct values in locale order.
    QStringList out{kAll};
    if (m_customFilter)
        out << kCustom;
    QStringList values;
    bool blanks = false;
    QAbstractItemModel* src = m_model->source();
    const int sc = m_model->column(c).sourceColumn;
    if (src && sc >= 0) {
        for (int r = 0; r < src->rowCount(); ++r) {
            // Values are the cell text as formatted for the column, so raw values that show the
            // same text appear only once.
            const QString t = m_model->formatValue(c, src->index(r, sc).data(Qt::EditRole));
            if (t.isEmpty())
                blanks = true;
            else
                values << t;
        }
    }
    values.removeDuplicates();
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    if (blanks)
        out << kBlanks << kNonBlanks;
    return out + values;
}

void DataGrid::chooseColumnFilter(int c, const QString& choice)
{
    // Emitted before any change to the filter, including for the All choice.
    emit filterEditStarting();
    GridFilter f;
    GridCondition cond;
    cond.column = c;
    if (choice == kAll) {
        // An empty GridFilter makes setColumnFilter() only remove what named column c.
        setColumnFilter(c, GridFilter());
        return;
    }
    if (choice == kCustom) {
        showCustomFilter(c);
        return;
    }
    if (choice == kBlanks)
        cond.op = GridOp::IsNull;
    else if (choice == kNonBlanks)
        cond.op = GridOp::IsNotNull;
    else {
        cond.op = GridOp::Equal;
        cond.value = choice;
    }
    f.conditions << cond;
    setColumnFilter(c, f);
}

bool DataGrid::showCustomFilter(int c)
{
    emit filterEditStarting();
    GridCustomFilterDialog dlg(m_model->column(c).caption, this);
    dlg.setFilter(c, columnFilter(c));
    // A cancelled dialog leaves the filter as it was and returns false.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    setColumnFilter(c, dlg.filter(c));
    return true;
}

void DataGrid::openFilterMenu(int section)
{
    emit filterEditStarting();
    QMenu menu(this);
    const QStringList choices = columnFilterChoices(section);
    const int maxValues = 300;
    int n = 0;
    for (const QString& ch : choices) {
        // The test n++ > 300 fails for n = 0 to 300, so the menu holds at most 301 entries, fixed
        // entries included.
        if (n++ > maxValues)
            break;
        menu.addAction(ch)->setData(ch);
    }
    // The menu opens just under the header, at the left edge of the section where it currently
    // scrolls.
    const QPoint at = m_header->mapToGlobal(QPoint(m_header->sectionViewportPosition(section), m_header->height()));
    if (QAction* a = menu.exec(at))
        chooseColumnFilter(section, a->data().toString());
}

int DataGrid::currentSourceRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? m_model->sourceRow(i.row()) : -1;
}

void DataGrid::setCurrentSourceRow(int sourceRow)
{
    const int r = m_model->rowOfSource(sourceRow);
    // A source row that is filtered out of view is not made current.
    if (r < 0)
        return;
    // The current index goes on the first visible column. With every column hidden, the last
    // column is used.
    int col = 0;
    while (col < m_model->columnCount() - 1 && m_view->isColumnHidden(col))
        ++col;
    const QModelIndex i = m_model->index(r, col);
    m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(i);
}

QList<int> DataGrid::selectedSourceRows() const
{
    QList<int> rows;
    // Selection ranges may cover the same row more than once, hence the sort and unique. The
    // result lists source rows in view order.
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows << r;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<int> out;
    for (int r : rows)
        out << m_model->sourceRow(r);
    return out;
}

void DataGrid::selectSourceRows(const QList<int>& rows)
{
    QItemSelection sel;
    for (int s : rows) {
        const int r = m_model->rowOfSource(s);
        if (r >= 0)
            sel.select(m_model->index(r, 0), m_model->index(r, m_model->columnCount() - 1));
    }
    if (!rows.isEmpty()) {
        const int r = m_model->rowOfSource(rows.last());
        if (r >= 0)
            m_view->selectionModel()->setCurrentIndex(m_model->index(r, 0), QItemSelectionModel::NoUpdate);
    }
    m_view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

QVariant DataGrid::sourceValue(int sourceRow, const QString& field) const
{
    const int sc = m_model->sourceFieldIndex(field);
    // Returns an invalid QVariant for an unknown field, a negative row or a missing source.
    if (sc < 0 || sourceRow < 0 || !m_model->source())
        return QVariant();
    return m_model->source()->index(sourceRow, sc).data(Qt::EditRole);
}

QVariantList DataGrid::selectedValues(const QString& field) const
{
    QVariantList out;
    for (int s : selectedSourceRows())
        out << sourceValue(s, field);
    return out;
}

void DataGrid::commitEditor()
{
    m_view->commitOpenEditor();
}

bool DataGrid::isFilterBarVisible() const { return m_filterBar && !m_filterBar->isHidden(); }

// The bar under the grid that shows the filter; made when a filter is first set.
void DataGrid::makeFilterBar()
{
    m_filterBar = new QWidget(this);
    m_filterBar->hide();
    m_filterBar->setAutoFillBackground(true);
    auto* lay = new QHBoxLayout(m_filterBar);
    lay->setContentsMargins(4, 1, 4, 1);
    lay->setSpacing(4);
    m_filterClear = new QToolButton(m_filterBar);
    m_filterClear->setText(QStringLiteral("×"));
    m_filterClear->setToolTip(QStringLiteral("清除过滤"));
    m_filterClear->setAutoRaise(true);
    m_filterCheck = new QCheckBox(m_filterBar);
    m_filterCheck->setChecked(true);
    m_filterCheck->setToolTip(QStringLiteral("启用过滤"));
    m_filterLabel = new QLabel(m_filterBar);
    lay->addWidget(m_filterClear);
    lay->addWidget(m_filterCheck);
    lay->addWidget(m_filterLabel, 1);
    Guard::connect(m_filterClear, &QToolButton::clicked, this, [this] {
        emit filterEditStarting();
        clearFilter();
    });
    Guard::connect(m_filterCheck, &QCheckBox::toggled, this, [this](bool on) {
        emit filterEditStarting();
        setFilterActive(on);
    });
    // Added last to the grid's layout, so the bar sits below the footer.
    static_cast<QBoxLayout*>(layout())->addWidget(m_filterBar);
    styleFilterBar();
}

void DataGrid::styleFilterBar()
{
    const TPublic_StyleControl::GridColors c = TPublic_StyleControl::gridColors(m_style);
    QPalette bp = m_filterBar->palette();
    // The bar's background is the footer colour for the bold-header style and the header colour
    // for every other style.
    bp.setColor(QPalette::Window, m_style == QLatin1String("GridTableViewStyleSheetDevExpress") ? c.footer : c.header);
    m_filterBar->setPalette(bp);
    m_filterBar->setFont(c.font);
    m_filterBar->setFixedHeight(QFontMetrics(c.font).height() + 10);
}

void DataGrid::updateFilterBar()
{
    const bool any = !m_model->filter().isEmpty();
    // The bar is made only when a filter first appears; while the filter stays empty there is
    // nothing to do.
    if (!m_filterBar) {
        if (!any)
            return;
        makeFilterBar();
    }
    m_filterLabel->setText(m_model->filterText());
    {
        // Blocked so that syncing the box does not fire toggled and call setFilterActive() again.
        const QSignalBlocker block(m_filterCheck);
        m_filterCheck->setChecked(m_model->isFilterActive());
    }
    m_filterBar->setVisible(any);
    // The grid and the widgets around it (up to a window that grows for a
    // long filter) are laid out now, before the next paint; else the window
    // paints once as it was and once more as laid out.
    for (QWidget* w = this; w; w = w->isWindow() ? nullptr : w->parentWidget())
        QCoreApplication::sendPostedEvents(w, QEvent::LayoutRequest);
}

void DataGrid::setRowStyleHook(GridRowStyleHook hook)
{
    m_model->setRowStyleHook(std::move(hook));
    m_view->viewport()->update();
}

void DataGrid::setColumnContentStyle(int c, const QString& styleName)
{
    // The colours of the shared style's sheet ("background: ...; color: ...;").
    static const QRegularExpression background(QStringLiteral("(?:^|[\\s;{])background(?:-color)?\\s*:\\s*([^;}]+)"));
    // The prefix must be the start, a blank, ";" or "{", so "color" inside "background-color" does
    // not match. The first declaration of each kind wins.
    static const QRegularExpression text(QStringLiteral("(?:^|[\\s;{])color\\s*:\\s*([^;}]+)"));
    // An empty style name leaves both colours as invalid QColor values.
    const QString qss = styleName.isEmpty() ? QString() : TPublic_StyleControl::styleSheet(styleName);
    auto colour = [&qss](const QRegularExpression& re) {
        const auto m = re.match(qss);
        // A value QColor cannot parse also gives an invalid colour.
        return m.hasMatch() ? QColor(m.captured(1).trimmed()) : QColor();
    };
    GridColumn& col = m_model->column(c);
    col.contentBackground = colour(background);
    col.contentText = colour(text);
    m_view->viewport()->update();
}

void DataGrid::watchLoading(BatchTableModel* table)
{
    // Connections to the previous table are dropped first, so only the current source updates the
    // note.
    disconnect(m_loadingWatch);
    disconnect(m_loadingCount);
    // The lambda captures the table given here; with a null table it hides the note.
    auto update = [this, table] {
        const bool loading = table && table->isLoading();
        if (loading)
            m_loadingNote->setText(QStringLiteral("正在读取数据，已读取 %1 条……").arg(table->rowCount()));
        m_loadingNote->setVisible(loading);
    };
    if (table) {
        m_loadingWatch = connect(table, &BatchTableModel::loadingChanged, this, update);
        m_loadingCount = connect(table, &QAbstractItemModel::rowsInserted, this, update);
    }
    update();
}

bool DataGrid::isLoadingRows() const
{
    const auto* table = qobject_cast<const BatchTableModel*>(m_model->source());
    return table && table->isLoading();
}

// Returns empty while the note is hidden, whatever text it last showed.
QString DataGrid::loadingNote() const { return m_loadingNote->isVisibleTo(this) ? m_loadingNote->text() : QString(); }

void DataGrid::placeCurrentWhenLoaded(std::function<void()> place)
{
    auto* table = qobject_cast<BatchTableModel*>(m_model->source());
    // Without a loading batch table, the placement runs at once.
    if (!table || !table->isLoading()) {
        place();
        return;
    }
    // The user's own choice while the rows come is kept.
    const int at = currentSourceRow();
    table->whenLoaded(this, [this, at, place = std::move(place)] {
        // Runs after loading only if the current source row is still the one it was when this was
        // called.
        if (currentSourceRow() == at)
            place();
    });
}
