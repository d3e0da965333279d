/*
 * Lays a report template out over the rows of a data set into a PreparedReport of pages. Layout
 * walks the rows in order: for each row it places the footers of groups that end, the headers of
 * groups that start, then the detail band. Bands flow down page columns, and a new page starts
 * when one does not fit. Each page opens with the title (first page only), page header and column
 * header, and closes with the page footer. ReportEngine::start checks the template's references
 * and copies what the layout reads into a ReportLayoutRun::State. That run then either steps one
 * Layout row by row, writing PAGES texts once the pages are counted, or re-runs whole passes until
 * the page count holds.
 */
#include "ReportEngine.h"

#include "ReportPainter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Tolerance in millimetres when a band's bottom is compared with the limit, so that a band that
// fits exactly is not sent on for rounding.
constexpr double kEps = 0.001;

// A row for a screen's own text of an item; `column` finds a field by
// name (-1: none).
class RowAdapter : public ReportRow {
public:
    // Holds references to the data set and the column finder, so it is made only for the onPrint
    // call in itemText and not kept.
    RowAdapter(const ReportDataSet& ds, int row, const std::function<int(const QString&)>& column)
        : m_ds(ds), m_row(row), m_column(column)
    {
    }
    QVariant value(const QString& field) const override
    {
        const int c = m_column(field);
        // Row -1 (an empty data set) or an unknown field gives a null QVariant.
        return (m_row < 0 || c < 0) ? QVariant() : m_ds.raw(m_row, c);
    }

private:
    const ReportDataSet& m_ds;
    int m_row;
    // A reference: itemText passes the layout's own columnOf, which lives as long as the layout.
    const std::function<int(const QString&)>& m_column;
};

// One pass of the layout.
class Layout : public ReportEvalContext {
public:
    // With `deferPages`, texts that show PAGES are written once the pages are
    // counted; otherwise they show `totalPages`.
    Layout(const ReportTemplate& t, const ReportDataSet& ds, const QVariantMap& params, const QVariantMap& firm,
           int totalPages, bool deferPages, const ReportEngine::Progress& progress)
        : t(t), ds(ds), params(params), firm(firm), totalPages(totalPages), deferPages(deferPages), progress(progress)
    {
        // Keys are lowered names, so lookups ignore letter case; where two fields lower to the
        // same name, the later column wins, as insert replaces.
        for (int i = 0; i < ds.fields().size(); ++i)
            fieldIndex.insert(ds.fields()[i].toLower(), i);
        // Each template field slot is resolved to its column once; a slot whose name is not a key
        // of fieldIndex gets -1.
        slotColumns.reserve(t.fieldSlots.size());
        for (const QString& name : t.fieldSlots)
            slotColumns.push_back(fieldIndex.value(name, -1));
        // Taken once, so TODAY and NOW read the same on every page of the run.
        today = QDateTime::currentDateTime();
        // Registers each item's look with the output before any page is made, and sizes the
        // per-item caches that prepareBand indexes by item.
        auto addBand = [&](const ReportBand& b) {
            BandState& st = bandStates[&b];
            for (const ReportItem& it : b.items) {
                const ItemInfo info = addLook(it);
                st.info.push_back(info);
            }
            st.lastText.resize(b.items.size());
            st.lastNeed.resize(b.items.size());
            st.needed.resize(b.items.size());
        };
        // Every band gets a state, present or not; states are keyed by the band's address, so the
        // template must stay in place while the layout lives.
        for (const ReportBand* b : {&t.titleBand, &t.pageHeader, &t.columnHeader, &t.detail, &t.summary, &t.pageFooter})
            addBand(*b);
        for (const ReportGroup& g : t.groups) {
            addBand(g.header);
            addBand(g.footer);
        }
    }

    // Whether a text that shows PAGES decides the height of its band.
    static bool pagesShapeLayout(const ReportTemplate& t);
    // Whether a band laid out before the last row totals rows (SUM, COUNT
    // over the report or a group not yet read).
    static bool totalsAhead(const ReportTemplate& t);
    // More rows are still to come after those of the data set.
    bool rowsComing = false;

    // The whole layout at once: begin() and steps until done.
    PreparedReport run();
    // The same in parts: begin(), then step() until it returns true; the
    // pages so far stay readable in between.
    void begin();
    // Lays out at most `rows` rows (at least one while any remain); true once the summary and last
    // footer are placed.
    bool step(int rows);
    PreparedReport take() { return std::move(out); }
    const PreparedReport& pages() const { return out; }
    int rowsDone() const { return next; }
    int rowCount() const { return ds.rowCount(); }
    bool isDone() const { return finished; }

    // ReportEvalContext
    ReportValue field(const QString& name) const override
    {
        // Row -1 means there are no rows; every field reads as null.
        if (row < 0)
            return {};
        // The names come from the template's expressions, which outlive the
        // layout: found again by where they are, checked by their text.
        for (const NamedColumn& c : namedColumns)
            if (c.where == &name && (c.name.constData() == name.constData() || c.name == name))
                return ds.valueInPlace(row, c.column);
        // The column is looked up by name; the entry is then cached under the string's address, up
        // to 64 entries, past which every read goes through column().
        const int c = column(name);
        if (namedColumns.size() < 64)
            namedColumns.push_back({&name, name, c});
        return ds.valueInPlace(row, c);
    }
    ReportValue fieldAt(int slot, const QString& name) const override
    {
        if (row < 0)
            return {};
        // The cast turns a negative slot into a huge index, so a negative or unknown slot falls
        // back to lookup by name.
        if (size_t(slot) < slotColumns.size())
            return ds.valueInPlace(row, slotColumns[size_t(slot)]);
        return field(name);
    }
    // Names as the template spells them, so that no cell lowers its name.
    int column(const QString& name) const
    {
        // The first miss for a spelling lowers it once and stores the result, -1 included, so no
        // later read lowers it again.
        auto it = spelledIndex.constFind(name);
        if (it == spelledIndex.constEnd())
            it = spelledIndex.insert(name, fieldIndex.value(name.toLower(), -1));
        return it.value();
    }
    ReportValue corpField(const QString& name) const override
    {
        // Firm and parameter keys are stored lowered (loadFirm and start), so the name is lowered
        // to match.
        return ReportValue::fromVariant(firm.value(name.toLower()));
    }
    ReportValue param(const QString& name) const override
    {
        return ReportValue::fromVariant(params.value(name.toLower()));
    }
    ReportValue variable(ReportVariable v) const override
    {
        switch (v) {
        case ReportVariable::Page:
            return ReportValue::number(Money(pageNo));
        case ReportVariable::Pages:
            // Set only by itemText while a PAGES text is written before the pages are counted.
            if (pagesUnknown)
                return ReportValue::text(QStringLiteral("?"));
            // In a multi-pass layout this is the previous pass's page count (0 in the first pass).
            return ReportValue::number(Money(totalPages));
        case ReportVariable::Line:
            return ReportValue::number(Money(line));
        case ReportVariable::Today:
            return ReportValue::date(QDateTime(today.date(), QTime(0, 0)), true);
        case ReportVariable::Now:
            return ReportValue::date(today, false);
        }
        return {};
    }
    ReportValue aggregate(ReportAggregate kind, const ReportExprNode* arg) const override
    {
        // COUNT is the number of rows in scope: the range plus the list. A group over rows 10 to
        // 14 gives 5; a page footer counts the rows placed on its page.
        if (kind == ReportAggregate::Count)
            return ReportValue::number(Money(scopeEnd - scopeBegin + int(scopeList.size())));
        Layout& self = const_cast<Layout&>(*this);
        // A sum over a range of rows comes out the same each time it is
        // shown (the summary shows its sums several times).
        const int expr = scopeList.isEmpty() && arg ? sumExpr(arg) : -1;
        const SumKey key{expr, scopeBegin, scopeEnd};
        const bool keep = expr >= 0;
        if (keep) {
            const auto it = sums.constFind(key);
            if (it != sums.constEnd())
                return ReportValue::number(it.value());
        }
        // Each row is summed by moving `row` to it; the row is put back before a throw as well as
        // at the end.
        const int savedRow = row;
        Money sum;
        auto add = [&](int r) {
            self.row = r;
            const ReportValue v = ReportExpression::evaluate(*arg, *this);
            // Null values are skipped, neither an error nor counted.
            if (v.isNull())
                return;
            bool ok = false;
            const Money d = v.toNumber(&ok);
            if (!ok) {
                self.row = savedRow;
                throw ReportError(QStringLiteral("SUM 的值“%1”不是数值。").arg(v.display()));
            }
            sum = sum + d;
        };
        for (int r = scopeBegin; r < scopeEnd; ++r)
            add(r);
        for (int r : scopeList)
            add(r);
        self.row = savedRow;
        if (keep) {
            // The cache is capped at 1024 entries by clearing it all when full.
            if (sums.size() >= 1024)
                sums.clear();
            sums.insert(key, sum);
        }
        return ReportValue::number(sum);
    }

private:
    // An item's look, and whether its text shows PAGES.
    struct ItemInfo {
        int look = 0;
        // Filled by prepareBand the first time the item's text is measured.
        int font = -1;  // the measurer's number of a text's font, -1: not yet known
        bool showsPages = false;
    };
    struct PlacedItem {
        const ReportItem* src;
        ItemInfo info;
        QRectF rect;  // relative to the band's top-left
        QString text;
        bool hasNumber = false;
        double number = 0;
    };
    struct Placed {
        double height = 0;
        std::vector<PlacedItem> items;
    };
    // What is kept per band: its items' looks, the room they needed for
    // the text they showed last, and the band as placed last (reused).
    struct BandState {
        // Each vector runs parallel to the band's items; `needed` is the height each item needed
        // in the last preparation.
        std::vector<ItemInfo> info;
        std::vector<QString> lastText;
        std::vector<double> lastNeed;
        std::vector<double> needed;
        Placed placed;
    };
    // A text that shows PAGES, and what it is evaluated with.
    struct Deferred {
        // The row, page, line and scope an item was placed with, so its text is evaluated again
        // exactly as then.
        int page, item;
        const ReportItem* src;
        int row, pageNo, line, scopeBegin, scopeEnd;
        QList<int> scopeList;
    };

    // Sums kept by the expression summed (the same number for the same
    // expression wherever it is written) and the range of rows.
    struct SumKey {
        int expr;
        int begin, end;
        bool operator==(const SumKey&) const = default;
    };
    friend size_t qHash(const SumKey& k, size_t seed) { return qHashMulti(seed, k.expr, k.begin, k.end); }
    // -1 for an expression whose value depends on more than its row.
    int sumExpr(const ReportExprNode* e) const
    {
        auto it = sumExprs.constFind(e);
        if (it == sumExprs.constEnd()) {
            int id = -1;
            // Expressions that read more than their row get no id and are never cached.
            if (ReportExpression::dependsOnRowOnly(*e)) {
                const QString k = ReportExpression::structureKey(*e);
                // A structure seen first gets the next id, the count of ids so far.
                id = sumExprIds.value(k, int(sumExprIds.size()));
                sumExprIds.insert(k, id);
            }
            it = sumExprs.insert(e, id);
        }
        return it.value();
    }

    ItemInfo addLook(const ReportItem& it);
    QString itemText(const ReportItem& it, bool showsPages, bool* hasNumber, double* number) const;
    void writeDeferred();

    // The band laid out for the current row, in the band's own buffer (valid
    // until the band is prepared again).
    const Placed& prepareBand(const ReportBand& band);
    void put(const Placed& p, double x, double y);
    void startPage();
    void endPage();
    void placeFlow(const ReportBand& band);
    void placeFull(const ReportBand& band);
    double bottomLimit() const;
    double columnLeft() const { return t.page.margins.left() + col * (t.page.columnWidth() + t.page.columnGap); }
    void setScopeAll() { scopeBegin = 0; scopeEnd = ds.rowCount(); scopeList.clear(); }
    void setScopeRange(int b, int e) { scopeBegin = b; scopeEnd = e; scopeList.clear(); }

    const ReportTemplate& t;
    const ReportDataSet& ds;
    const QVariantMap& params;
    const QVariantMap& firm;
    int totalPages;
    const bool deferPages;
    const ReportEngine::Progress& progress;
    QHash<QString, int> fieldIndex;
    std::vector<int> slotColumns;  // column of each of the template's field numbers
    mutable QHash<QString, int> spelledIndex;
    struct NamedColumn {
        const QString* where;
        QString name;
        int column;
    };
    mutable std::vector<NamedColumn> namedColumns;
    const std::function<int(const QString&)> columnOf = [this](const QString& name) { return column(name); };
    QDateTime today;
    ReportTextMeasurer measurer;
    QHash<const ReportBand*, BandState> bandStates;
    QList<Deferred> deferred;
    mutable QHash<SumKey, Money> sums;
    mutable QHash<const ReportExprNode*, int> sumExprs;
    mutable QHash<QString, int> sumExprIds;

    PreparedReport out;
    int pageNo = 0;
    double y = 0, colTop = 0, maxY = 0;
    int col = 0;
    QList<int> pageRows;
    bool firstPage = true;

    int row = -1;
    int line = 0;
    int scopeBegin = 0, scopeEnd = 0;
    QList<int> scopeList;

    int changedLevel(int r) const;
    int groupEnd(int k, int r) const;
    // Group keys of the rows read so far, as a number per row that grows
    // where the key changes (and the last key of each level).
    void readKeys();
    std::vector<std::vector<int>> keys;
    std::vector<QString> lastKeys;
    QList<int> levelStart;
    int levels = 0;
    int next = 0;
    bool finished = false;
    // While the pages are not counted yet, PAGES shows "?" where it can.
    bool pagesUnknown = false;
    bool pagesCounted = false;
};

// Copies the attributes that belong to the item's kind into a look without place or text; equal
// looks share an id through out.addLook.
Layout::ItemInfo Layout::addLook(const ReportItem& it)
{
    ItemInfo info;
    PreparedItem o;
    o.frame = it.frame;
    o.lineWidth = it.lineWidth;
    o.lineColor = it.lineColor;
    o.fill = it.fill;
    switch (it.kind) {
    case ReportItem::Text: {
        o.kind = PreparedItem::Text;
        o.font = it.font;
        o.align = it.align;
        o.wrap = it.wrap;
        o.padding = it.padding;
        ReportRefs refs;
        it.text.collectRefs(refs);
        info.showsPages = refs.usesPages;
        break;
    }
    case ReportItem::Line:
        o.kind = PreparedItem::Line;
        break;
    case ReportItem::Rect:
        o.kind = PreparedItem::Rect;
        break;
    case ReportItem::Image:
        o.kind = PreparedItem::Image;
        o.image = it.image;
        o.keepAspect = it.keepAspect;
        break;
    }
    info.look = out.addLook(o);
    return info;
}

// Covers only the bands placed before the rows that follow them are read: title, page header,
// column header, detail and group headers. The summary and footers are laid out after their rows
// and are left out. Only present bands' text items count.
bool Layout::totalsAhead(const ReportTemplate& t)
{
    auto totals = [](const ReportBand& b) {
        if (!b.present)
            return false;
        ReportRefs refs;
        for (const ReportItem& it : b.items)
            if (it.kind == ReportItem::Text)
                it.text.collectRefs(refs);
        return refs.usesAggregates;
    };
    bool any = false;
    for (const ReportBand* b : {&t.titleBand, &t.pageHeader, &t.columnHeader, &t.detail})
        any = any || totals(*b);
    for (const ReportGroup& g : t.groups)
        any = any || totals(g.header);
    return any;
}

// A PAGES text in a growable band, with a stretch other than Fixed, can change the band's height
// by its length and so the page count itself.
bool Layout::pagesShapeLayout(const ReportTemplate& t)
{
    auto shapes = [](const ReportBand& b) {
        if (!b.present || !b.canGrow)
            return false;
        for (const ReportItem& it : b.items) {
            if (it.kind != ReportItem::Text || it.stretch == ReportItem::Fixed)
                continue;
            ReportRefs refs;
            it.text.collectRefs(refs);
            if (refs.usesPages)
                return true;
        }
        return false;
    };
    bool any = false;
    for (const ReportBand* b : {&t.titleBand, &t.pageHeader, &t.columnHeader, &t.detail, &t.summary, &t.pageFooter})
        any = any || shapes(*b);
    for (const ReportGroup& g : t.groups)
        any = any || shapes(g.header) || shapes(g.footer);
    return any;
}

QString Layout::itemText(const ReportItem& it, bool showsPages, bool* hasNumber, double* number) const
{
    ReportValue single;
    QString text;
    // Before the count, PAGES gives "?"; if evaluating with "?" throws, it is evaluated again with
    // totalPages, 0 in this mode. Either way the text is written again by writeDeferred.
    if (deferPages && !pagesCounted && showsPages) {
        // Shown before the pages are counted; written again once they are.
        Layout& self = const_cast<Layout&>(*this);
        self.pagesUnknown = true;
        try {
            text = it.text.evaluate(*this, &single);
        } catch (const AppError&) {
            self.pagesUnknown = false;
            text = it.text.evaluate(*this, &single);
        }
        self.pagesUnknown = false;
    } else {
        text = it.text.evaluate(*this, &single);
    }
    *hasNumber = false;
    // onPrint replaces the text, and such an item never carries a number; otherwise a text made of
    // one expression whose value is a number keeps that number for exports.
    if (it.onPrint) {
        text = it.onPrint(text, RowAdapter(ds, row, columnOf));
    } else if (it.text.isSingleExpression() && single.kind() == ReportValue::Number) {
        *hasNumber = true;
        *number = single.numberValue().toDouble();
    }
    return text;
}

const Layout::Placed& Layout::prepareBand(const ReportBand& band)
{
    BandState& st = bandStates[&band];
    Placed& p = st.placed;
    double height = band.height;
    const qsizetype n = band.items.size();
    p.items.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const ReportItem& it = band.items[i];
        PlacedItem& o = p.items[size_t(i)];
        o.src = &it;
        o.info = st.info[size_t(i)];
        o.rect = it.rect;
        o.hasNumber = false;
        o.number = 0;
        double need = 0;
        if (it.kind == ReportItem::Text) {
            o.text = itemText(it, o.info.showsPages, &o.hasNumber, &o.number);
            // Only text items of growable bands with a stretch other than Fixed are measured; an
            // empty text needs 0.
            if (band.canGrow && it.stretch != ReportItem::Fixed && !o.text.isEmpty()) {
                // An item often shows the same text row after row.
                if (o.text == st.lastText[size_t(i)]) {
                    need = st.lastNeed[size_t(i)];
                } else {
                    // The font is found when the item is first measured.
                    int& font = st.info[size_t(i)].font;
                    // The font is looked up on first measurement and kept in the band state, so
                    // later rows skip the lookup.
                    if (font < 0)
                        font = measurer.fontIndex(it.font);
                    // Measured within the width less padding on both sides, padding added back:
                    // width 50 and padding 1 measure at 48, and a 4.5 mm text needs 6.5.
                    need = measurer.heightMm(o.text, font, it.rect.width() - 2 * it.padding, it.wrap)
                           + 2 * it.padding;
                    // A text lying in the rows' buffer is copied; one of its
                    // own is shared.
                    st.lastText[size_t(i)] = o.text.data_ptr().d_ptr() ? o.text
                                                                       : QString(o.text.constData(), o.text.size());
                    st.lastNeed[size_t(i)] = need;
                }
                // The band's height is the largest of its design height and each item's top plus
                // need: design 8 with an item at 2 needing 10 gives 12.
                height = qMax(height, it.rect.top() + need);
            }
        } else {
            o.text.clear();
        }
        st.needed[size_t(i)] = need;
    }
    // Once the band's height is known, Grow items stretch to their own need and ToBandBottom items
    // reach to the band's bottom; items never shrink below their design height.
    if (band.canGrow) {
        for (qsizetype i = 0; i < n; ++i) {
            PlacedItem& o = p.items[size_t(i)];
            if (o.src->kind != ReportItem::Text)
                continue;
            if (o.src->stretch == ReportItem::Grow)
                o.rect.setHeight(qMax(o.rect.height(), st.needed[size_t(i)]));
            else if (o.src->stretch == ReportItem::ToBandBottom)
                o.rect.setHeight(qMax(o.rect.height(), height - o.rect.top()));
        }
    }
    p.height = height;
    return p;
}

void Layout::put(const Placed& p, double x, double yy)
{
    // Items always go to the last page, the one being built.
    const int page = out.pageCount() - 1;
    for (const PlacedItem& it : p.items) {
        const int index = out.addItem(it.info.look, it.rect.translated(x, yy), it.text, it.hasNumber, it.number);
        if (deferPages && it.info.showsPages)
            deferred << Deferred{page, index, it.src, row, pageNo, line, scopeBegin, scopeEnd, scopeList};
    }
}

// Runs only at the end of step: the final count becomes totalPages and pagesCounted makes itemText
// evaluate PAGES normally. The scope is left as the last deferred item's, as nothing is laid out
// afterwards.
void Layout::writeDeferred()
{
    totalPages = out.pageCount();
    pagesCounted = true;
    const int savedRow = row, savedPage = pageNo, savedLine = line;
    for (const Deferred& d : std::as_const(deferred)) {
        row = d.row;
        pageNo = d.pageNo;
        line = d.line;
        scopeBegin = d.scopeBegin;
        scopeEnd = d.scopeEnd;
        scopeList = d.scopeList;
        bool hasNumber = false;
        double number = 0;
        const QString text = itemText(*d.src, true, &hasNumber, &number);
        out.setItemText(d.page, d.item, text, hasNumber, number);
    }
    deferred.clear();
    row = savedRow;
    pageNo = savedPage;
    line = savedLine;
}

// The page footer's top: flowing bands must end above it.
double Layout::bottomLimit() const
{
    const double footer = t.pageFooter.present ? t.pageFooter.height : 0;
    return t.page.pageSize().height() - t.page.margins.bottom() - footer;
}

// Header bands are laid out with every row read so far in scope, so their aggregates total the
// report; the caller's scope is put back afterwards. colTop and maxY start below the headers.
void Layout::startPage()
{
    ++pageNo;
    out.startPage(t.page.pageSize());
    pageRows.clear();
    y = t.page.margins.top();
    col = 0;
    const int savedBegin = scopeBegin, savedEnd = scopeEnd;
    const QList<int> savedList = scopeList;
    setScopeAll();
    auto full = [&](const ReportBand& b) {
        if (!b.present)
            return;
        const Placed& pl = prepareBand(b);
        put(pl, t.page.margins.left(), y);
        y += pl.height;
    };
    if (firstPage)
        full(t.titleBand);
    firstPage = false;
    full(t.pageHeader);
    full(t.columnHeader);
    colTop = maxY = y;
    scopeBegin = savedBegin;
    scopeEnd = savedEnd;
    scopeList = savedList;
}

// The footer's scope is the list of rows placed on this page, with the page's last row as current,
// so its SUM and COUNT cover that page. It is placed at bottomLimit whatever y has reached.
void Layout::endPage()
{
    if (!t.pageFooter.present)
        return;
    const int savedRow = row, savedBegin = scopeBegin, savedEnd = scopeEnd;
    const QList<int> savedList = scopeList;
    scopeBegin = scopeEnd = 0;
    scopeList = pageRows;
    if (!pageRows.isEmpty())
        row = pageRows.last();
    const Placed& pl = prepareBand(t.pageFooter);
    put(pl, t.page.margins.left(), bottomLimit());
    row = savedRow;
    scopeBegin = savedBegin;
    scopeEnd = savedEnd;
    scopeList = savedList;
}

// A band that does not fit moves to the next column, or to a new page after the last column; an
// empty column keeps even a band taller than itself. With page height 297, bottom margin 10 and
// footer 15 the limit is 272, so a 10 mm band at y 265 moves on.
void Layout::placeFlow(const ReportBand& band)
{
    if (!band.present)
        return;
    const Placed* pl = &prepareBand(band);
    if (y + pl->height > bottomLimit() + kEps && y > colTop + kEps) {
        if (col + 1 < t.page.columns) {
            ++col;
            y = colTop;
        } else {
            endPage();
            startPage();
        }
        pl = &prepareBand(band);
    }
    put(*pl, columnLeft(), y);
    y += pl->height;
    maxY = qMax(maxY, y);
}

// A full-width band goes below the lowest column, from the first column; after it, new columns
// start below it.
void Layout::placeFull(const ReportBand& band)
{
    if (!band.present)
        return;
    y = maxY;
    col = 0;
    const Placed* pl = &prepareBand(band);
    if (y + pl->height > bottomLimit() + kEps && y > colTop + kEps) {
        endPage();
        startPage();
        pl = &prepareBand(band);
    }
    put(*pl, t.page.margins.left(), y);
    y += pl->height;
    maxY = colTop = y;
}

// The outermost group level whose key changes at row r, or `levels` when none does; row 0 starts
// every group. Keys (A,1) then (A,2) give 1 for the second row.
int Layout::changedLevel(int r) const
{
    if (r == 0)
        return 0;
    for (int k = 0; k < levels; ++k)
        if (keys[size_t(k)][size_t(r)] != keys[size_t(k)][size_t(r - 1)])
            return k;
    return levels;
}

// The exclusive end of the level-k group that starts at r: the first later row where level k or an
// outer level changes. Only rows read so far are seen.
int Layout::groupEnd(int k, int r) const
{
    const int n = ds.rowCount();
    int e = r + 1;
    while (e < n && changedLevel(e) > k)
        ++e;
    return e;
}

// Keys only the rows added since the last call, so a growing data set is keyed bit by bit.
void Layout::readKeys()
{
    const int n = ds.rowCount();
    const int savedRow = row;
    for (int k = 0; k < levels; ++k) {
        std::vector<int>& ids = keys[size_t(k)];
        for (int r = int(ids.size()); r < n; ++r) {
            row = r;
            const QString key = ReportExpression::evaluate(*t.groups[k].key, *this).display();
            // Each key is compared with the previous row's only, so a key that returns later
            // starts a new group; keys "A", "A", "B", "A" give ids 0, 0, 1, 2.
            if (r > 0 && key == lastKeys[size_t(k)]) {
                ids.push_back(ids.back());
                continue;
            }
            ids.push_back(r == 0 ? 0 : ids.back() + 1);
            // A text lying in the rows' buffer is copied.
            lastKeys[size_t(k)] = QString(key.constData(), key.size());
        }
    }
    row = savedRow;
}

void Layout::begin()
{
    out.title = t.title;
    const int n = ds.rowCount();
    levels = int(t.groups.size());
    keys.assign(size_t(levels), {});
    lastKeys.assign(size_t(levels), {});
    readKeys();
    levelStart = QList<int>(levels, 0);
    next = 0;
    // The first row is current so that the headers on the first page can read its fields; -1 when
    // there are no rows.
    row = n > 0 ? 0 : -1;
    setScopeAll();
    startPage();
}

bool Layout::step(int rows)
{
    if (finished)
        return true;
    const int n = ds.rowCount();
    // Rows came since the last step and still need their group keys.
    if (levels > 0 && int(keys[0].size()) < n)
        readKeys();
    if (row < 0 && n > 0)
        row = 0;
    // Counted in 64 bits so next plus a huge request (1 << 30 from run) cannot overflow; qMax
    // makes every step advance.
    const int stop = int(qMin<qint64>(n, qint64(next) + qMax(1, rows)));
    for (int r = next; r < stop; ++r) {
        const int g = changedLevel(r);
        // Groups that end before row r close innermost first, with the current row at their last
        // row and scope over their rows.
        if (r > 0) {
            row = r - 1;
            for (int k = levels - 1; k >= g; --k) {
                setScopeRange(levelStart[k], r);
                placeFlow(t.groups[k].footer);
            }
        }
        row = r;
        // Groups that start at r open outermost first. While rows still come, a header's scope is
        // its first row only, as the group's end is not known yet.
        for (int k = g; k < levels; ++k) {
            levelStart[k] = r;
            // While rows still come a header totals nothing (see totalsAhead).
            if (t.groups[k].header.present)
                setScopeRange(r, rowsComing ? r + 1 : groupEnd(k, r));
            placeFlow(t.groups[k].header);
        }
        line = r - (levels > 0 ? levelStart[levels - 1] : 0) + 1;
        setScopeAll();
        placeFlow(t.detail);
        pageRows << r;
        next = r + 1;
        if (progress && (r & 255) == 255)
            progress(r + 1, n);
    }
    // Not done while rows remain or more may still be appended.
    if (next < n || rowsComing)
        return false;
    // All groups still open close at the last row.
    if (n > 0) {
        row = n - 1;
        for (int k = levels - 1; k >= 0; --k) {
            setScopeRange(levelStart[k], n);
            placeFlow(t.groups[k].footer);
        }
    }
    setScopeAll();
    placeFull(t.summary);
    endPage();
    // Releases the last page's spare room before PAGES texts are written into it.
    out.finishPage();
    if (!deferred.isEmpty())
        writeDeferred();
    // Group keys are needed no longer; the layout keeps only its output.
    keys.clear();
    lastKeys.clear();
    finished = true;
    return true;
}

PreparedReport Layout::run()
{
    begin();
    while (!step(1 << 30)) {
    }
    return take();
}

} // namespace

// The firm data is read only when the template refers to it.
void ReportEngine::readFirm()
{
    if (m_hasTemplate && !m_template.refs().corpFields.isEmpty())
        loadFirm();
}

void ReportEngine::loadFirm()
{
    if (m_firmLoaded)
        return;
    // Marked loaded before the query, so a later call returns at once even if this one throws.
    m_firmLoaded = true;
    m_firm.clear();
    m_firmColumns.clear();
    if (!m_firmDb.isValid() || !m_firmDb.isOpen())
        throw ReportError(QStringLiteral("报表模板“%1”用到了单位资料，但没有打开帐套数据库。").arg(m_template.path));
    QSqlQuery q(m_firmDb);
    if (!q.exec(QStringLiteral("SELECT * FROM Sys_Corp")))
        throw ReportError(QStringLiteral("读取单位资料时出错：%1").arg(q.lastError().text()));
    const QSqlRecord rec = q.record();
    // Only the first row is used; an empty table still gives every column, as null, so name checks
    // in start pass.
    const bool hasRow = q.next();
    for (int i = 0; i < rec.count(); ++i)
        m_firm.insert(rec.fieldName(i).toLower(), hasRow ? q.value(i) : QVariant());
}

// Owns the copies the layout refers to; `layout` is declared after them and so destroyed before
// them.
struct ReportLayoutRun::State {
    ReportTemplate t;
    ReportDataSet ds;
    QVariantMap params, firm;
    ReportEngine::Progress progress;
    std::unique_ptr<Layout> layout;
    PreparedReport done;  // a layout of several passes, whole
    bool multiPass = false;
    bool needsAllRows = false;
    bool rowsComing = false;
    bool finished = false;
    int pagesDone = 0;
};

ReportLayoutRun::ReportLayoutRun() : d(std::make_unique<State>()) {}
ReportLayoutRun::~ReportLayoutRun() = default;

bool ReportLayoutRun::step(int rows)
{
    if (d->finished)
        return true;
    try {
        // While rows still come, a layout that needs all rows waits.
        if (d->rowsComing && needsAllRows())
            return false;
        if (d->multiPass) {
            // PAGES decides the height of a band: the page count comes from a
            // first pass, and passes run until it holds.
            int pages = 0;
            // The first pass counts pages with PAGES as 0; passes repeat, at most three more,
            // until a pass gives the count it was given. 0 gives 9 pages, 9 gives 10, 10 gives 10:
            // done.
            PreparedReport r = Layout(d->t, d->ds, d->params, d->firm, pages, false, d->progress).run();
            for (int pass = 0; pass < 3 && r.pageCount() != pages; ++pass) {
                pages = r.pageCount();
                // The previous pass's pages are freed before the next pass is built, so two whole
                // reports are not held at once.
                r = PreparedReport();
                r = Layout(d->t, d->ds, d->params, d->firm, pages, false, d->progress).run();
            }
            d->done = std::move(r);
            d->finished = true;
            return true;
        }
        if (d->layout->step(rows)) {
            d->done = d->layout->take();
            d->layout.reset();
            d->finished = true;
        }
    } catch (const AppError& e) {
        d->layout.reset();
        d->finished = true;
        throw ReportError(QStringLiteral("报表模板“%1”：%2").arg(d->t.path, e.message()));
    }
    return d->finished;
}

void ReportLayoutRun::setRowsComing(bool coming)
{
    d->rowsComing = coming;
    // Passed on to a layout in progress, whose step then waits for or finishes with the rows.
    if (d->layout)
        d->layout->rowsComing = coming;
}

bool ReportLayoutRun::needsAllRows() const { return d->needsAllRows; }

bool ReportLayoutRun::isDone() const { return d->finished; }
// Once finished, every row counts as done; with no layout and not finished, none.
int ReportLayoutRun::rowsDone() const { return d->finished ? d->ds.rowCount() : d->layout ? d->layout->rowsDone() : 0; }
int ReportLayoutRun::rowCount() const { return d->ds.rowCount(); }
const PreparedReport& ReportLayoutRun::report() const { return d->layout ? d->layout->pages() : d->done; }
int ReportLayoutRun::pagesComplete() const
{
    if (!d->layout)
        return d->done.pageCount();
    // The last page may still grow, so it is not yet complete.
    return qMax(0, d->layout->pages().pageCount() - 1);
}
PreparedReport ReportLayoutRun::take() { return std::move(d->done); }

std::unique_ptr<ReportLayoutRun> ReportEngine::start()
{
    auto run = std::unique_ptr<ReportLayoutRun>(new ReportLayoutRun);
    ReportLayoutRun::State& s = *run->d;
    // Without a template the run is finished at once and gives an empty report.
    if (!m_hasTemplate) {
        s.finished = true;
        return run;
    }
    const ReportTemplate& t = m_template;
    const ReportRefs refs = t.refs();
    // Every referenced field, firm field and parameter is checked before layout; an error names it
    // as the template spells it.
    for (const QString& f : refs.fields)
        if (m_data.fieldIndex(f) < 0)
            throw ReportError(QStringLiteral("报表模板“%1”中的字段 [%2] 在查询结果中不存在。")
                                  .arg(t.path, refs.spelling.value(QStringLiteral("f:") + f)));
    if (!refs.corpFields.isEmpty()) {
        loadFirm();
        for (const QString& f : refs.corpFields)
            if (!m_firm.contains(f))
                throw ReportError(QStringLiteral("报表模板“%1”中的单位资料字段 [Sys_Corp.%2] 不存在。")
                                      .arg(t.path, refs.spelling.value(QStringLiteral("c:") + f)));
    }
    QVariantMap params;
    // Parameter names are lowered to match the lowered lookups of Layout::param.
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        params.insert(it.key().toLower(), it.value());
    for (const QString& p : refs.params)
        if (!params.contains(p))
            throw ReportError(QStringLiteral("报表模板“%1”中的参数 [Param.%2] 没有提供。")
                                  .arg(t.path, refs.spelling.value(QStringLiteral("p:") + p)));
    s.t = t;
    // A template without resolved slots has its fields resolved on the copy, not on the engine's
    // own.
    if (s.t.fieldSlots.isEmpty())
        s.t.resolveFields();  // a template built in code
    s.ds = m_data;
    s.params = params;
    s.firm = m_firm;
    s.progress = m_progress;
    // PAGES is written when the pages are counted, unless it decides the
    // height of a band.
    s.multiPass = refs.usesPages && Layout::pagesShapeLayout(t);
    s.needsAllRows = s.multiPass || Layout::totalsAhead(t);
    if (!s.multiPass) {
        try {
            // One incremental layout, with PAGES deferred and shown as 0 or "?" until the end.
            s.layout = std::make_unique<Layout>(s.t, s.ds, s.params, s.firm, 0, true, s.progress);
            s.layout->begin();
        } catch (const AppError& e) {
            throw ReportError(QStringLiteral("报表模板“%1”：%2").arg(t.path, e.message()));
        }
    }
    return run;
}

PreparedReport ReportEngine::prepare()
{
    // The same run stepped to its end with no waiting between rows.
    const std::unique_ptr<ReportLayoutRun> run = start();
    while (!run->step(1 << 30)) {
    }
    return run->take();
}
