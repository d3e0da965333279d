#include "ReportEngine.h"

#include "ReportPainter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr double kEps = 0.001;

class RowAdapter : public ReportRow {
public:
    RowAdapter(const ReportDataSet& ds, int row) : m_ds(ds), m_row(row) {}
    QVariant value(const QString& field) const override
    {
        const int c = m_ds.fieldIndex(field);
        return (m_row < 0 || c < 0) ? QVariant() : m_ds.raw(m_row, c);
    }

private:
    const ReportDataSet& m_ds;
    int m_row;
};

// One pass of the layout.
class Layout : public ReportEvalContext {
public:
    Layout(const ReportTemplate& t, const ReportDataSet& ds, const QVariantMap& params, const QVariantMap& firm,
           int totalPages)
        : t(t), ds(ds), params(params), firm(firm), totalPages(totalPages)
    {
        for (int i = 0; i < ds.fields().size(); ++i)
            fieldIndex.insert(ds.fields()[i].toLower(), i);
        today = QDateTime::currentDateTime();
    }

    PreparedReport run();

    // ReportEvalContext
    ReportValue field(const QString& name) const override
    {
        if (row < 0)
            return {};
        return ds.value(row, fieldIndex.value(name.toLower(), -1));
    }
    ReportValue corpField(const QString& name) const override
    {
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
        if (kind == ReportAggregate::Count)
            return ReportValue::number(Money(scopeEnd - scopeBegin + int(scopeList.size())));
        Layout& self = const_cast<Layout&>(*this);
        const int savedRow = row;
        Money sum;
        auto add = [&](int r) {
            self.row = r;
            const ReportValue v = ReportExpression::evaluate(*arg, *this);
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
        return ReportValue::number(sum);
    }

private:
    struct Placed {
        double height = 0;
        QList<PreparedItem> items;  // relative to the band's top-left
    };

    Placed prepareBand(const ReportBand& band);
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
    QHash<QString, int> fieldIndex;
    QDateTime today;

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
};

Layout::Placed Layout::prepareBand(const ReportBand& band)
{
    Placed p;
    struct Pending {
        const ReportItem* item;
        PreparedItem out;
        double needed = 0;
    };
    QList<Pending> pending;
    double height = band.height;
    for (const ReportItem& it : band.items) {
        Pending pe{&it, {}, 0};
        PreparedItem& o = pe.out;
        o.rect = it.rect;
        o.frame = it.frame;
        o.lineWidth = it.lineWidth;
        o.lineColor = it.lineColor;
        o.fill = it.fill;
        switch (it.kind) {
        case ReportItem::Text: {
            o.kind = PreparedItem::Text;
            ReportValue single;
            o.text = it.text.evaluate(*this, &single);
            if (it.onPrint)
                o.text = it.onPrint(o.text, RowAdapter(ds, row));
            else if (it.text.isSingleExpression() && single.kind() == ReportValue::Number) {
                o.hasNumber = true;
                o.number = single.numberValue().toDouble();
            }
            o.font = it.font;
            o.align = it.align;
            o.wrap = it.wrap;
            o.padding = it.padding;
            if (band.canGrow && it.stretch != ReportItem::Fixed && !o.text.isEmpty()) {
                ReportTextBlock block(o.text, it.font, it.rect.width() - 2 * it.padding, it.wrap, it.align);
                pe.needed = block.heightMm() + 2 * it.padding;
                height = qMax(height, it.rect.top() + pe.needed);
            }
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
        pending << pe;
    }
    for (Pending& pe : pending) {
        if (pe.item->kind == ReportItem::Text && band.canGrow) {
            if (pe.item->stretch == ReportItem::Grow)
                pe.out.rect.setHeight(qMax(pe.out.rect.height(), pe.needed));
            else if (pe.item->stretch == ReportItem::ToBandBottom)
                pe.out.rect.setHeight(qMax(pe.out.rect.height(), height - pe.out.rect.top()));
        }
        p.items << pe.out;
    }
    p.height = height;
    return p;
}

void Layout::put(const Placed& p, double x, double yy)
{
    PreparedPage& page = out.pages.last();
    for (PreparedItem it : p.items) {
        it.rect.translate(x, yy);
        page.items << it;
    }
}

double Layout::bottomLimit() const
{
    const double footer = t.pageFooter.present ? t.pageFooter.height : 0;
    return t.page.pageSize().height() - t.page.margins.bottom() - footer;
}

void Layout::startPage()
{
    ++pageNo;
    PreparedPage page;
    page.size = t.page.pageSize();
    out.pages << page;
    pageRows.clear();
    y = t.page.margins.top();
    col = 0;
    const int savedBegin = scopeBegin, savedEnd = scopeEnd;
    const QList<int> savedList = scopeList;
    setScopeAll();
    auto full = [&](const ReportBand& b) {
        if (!b.present)
            return;
        const Placed pl = prepareBand(b);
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
    const Placed pl = prepareBand(t.pageFooter);
    put(pl, t.page.margins.left(), bottomLimit());
    row = savedRow;
    scopeBegin = savedBegin;
    scopeEnd = savedEnd;
    scopeList = savedList;
}

void Layout::placeFlow(const ReportBand& band)
{
    if (!band.present)
        return;
    Placed pl = prepareBand(band);
    if (y + pl.height > bottomLimit() + kEps && y > colTop + kEps) {
        if (col + 1 < t.page.columns) {
            ++col;
            y = colTop;
        } else {
            endPage();
            startPage();
        }
        pl = prepareBand(band);
    }
    put(pl, columnLeft(), y);
    y += pl.height;
    maxY = qMax(maxY, y);
}

void Layout::placeFull(const ReportBand& band)
{
    if (!band.present)
        return;
    y = maxY;
    col = 0;
    Placed pl = prepareBand(band);
    if (y + pl.height > bottomLimit() + kEps && y > colTop + kEps) {
        endPage();
        startPage();
        pl = prepareBand(band);
    }
    put(pl, t.page.margins.left(), y);
    y += pl.height;
    maxY = colTop = y;
}

PreparedReport Layout::run()
{
    out.title = t.title;
    const int n = ds.rowCount();
    const int levels = int(t.groups.size());

    // Group keys and the extent of each group.
    QList<QStringList> keys(levels);
    for (int k = 0; k < levels; ++k)
        for (int r = 0; r < n; ++r) {
            row = r;
            keys[k] << ReportExpression::evaluate(*t.groups[k].key, *this).display();
        }
    auto changedLevel = [&](int r) {
        if (r == 0)
            return 0;
        for (int k = 0; k < levels; ++k)
            if (keys[k][r] != keys[k][r - 1])
                return k;
        return levels;
    };
    QList<int> levelStart(levels, 0);
    auto groupEnd = [&](int k, int r) {
        int e = r + 1;
        while (e < n && changedLevel(e) > k)
            ++e;
        return e;
    };

    row = n > 0 ? 0 : -1;
    setScopeAll();
    startPage();
    for (int r = 0; r < n; ++r) {
        const int g = changedLevel(r);
        if (r > 0) {
            row = r - 1;
            for (int k = levels - 1; k >= g; --k) {
                setScopeRange(levelStart[k], r);
                placeFlow(t.groups[k].footer);
            }
        }
        row = r;
        for (int k = g; k < levels; ++k) {
            levelStart[k] = r;
            setScopeRange(r, groupEnd(k, r));
            placeFlow(t.groups[k].header);
        }
        line = r - (levels > 0 ? levelStart[levels - 1] : 0) + 1;
        setScopeAll();
        placeFlow(t.detail);
        pageRows << r;
    }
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
    return out;
}

} // namespace

void ReportEngine::loadFirm()
{
    if (m_firmLoaded)
        return;
    m_firmLoaded = true;
    m_firm.clear();
    m_firmColumns.clear();
    if (!m_firmDb.isValid() || !m_firmDb.isOpen())
        throw ReportError(QStringLiteral("报表模板“%1”用到了单位资料，但没有打开帐套数据库。").arg(m_template.path));
    QSqlQuery q(m_firmDb);
    if (!q.exec(QStringLiteral("SELECT * FROM Sys_Corp")))
        throw ReportError(QStringLiteral("读取单位资料时出错：%1").arg(q.lastError().text()));
    const QSqlRecord rec = q.record();
    const bool hasRow = q.next();
    for (int i = 0; i < rec.count(); ++i)
        m_firm.insert(rec.fieldName(i).toLower(), hasRow ? q.value(i) : QVariant());
}

PreparedReport ReportEngine::prepare()
{
    if (!m_hasTemplate)
        return {};
    const ReportTemplate& t = m_template;
    const ReportRefs refs = t.refs();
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
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        params.insert(it.key().toLower(), it.value());
    for (const QString& p : refs.params)
        if (!params.contains(p))
            throw ReportError(QStringLiteral("报表模板“%1”中的参数 [Param.%2] 没有提供。")
                                  .arg(t.path, refs.spelling.value(QStringLiteral("p:") + p)));
    try {
        int pages = 0;
        PreparedReport r = Layout(t, m_data, params, m_firm, pages).run();
        // The page count is known after a first pass.
        for (int pass = 0; refs.usesPages && pass < 3 && r.pageCount() != pages; ++pass) {
            pages = r.pageCount();
            r = Layout(t, m_data, params, m_firm, pages).run();
        }
        return r;
    } catch (const AppError& e) {
        throw ReportError(QStringLiteral("报表模板“%1”：%2").arg(t.path, e.message()));
    }
}
