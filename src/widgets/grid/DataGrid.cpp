#include "Guard.h"
#include "DataGrid.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "Money.h"
#include "GridCustomFilterDialog.h"
#include "GridTextDelegate.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "public_Style.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDateTime>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------
// Exact decimal arithmetic for sums and number formats.

namespace {

// A number of a cell: null and blank cells hold none.
bool toMoney(const QVariant& v, Money& out)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return false;
    bool ok = false;
    out = Money::fromVariant(v, &ok);
    return ok;
}

const QRegularExpression& numberPattern()
{
    static const QRegularExpression re(QStringLiteral("[0#][0#,]*(\\.[0#]+)?"));
    return re;
}

int formatDecimals(const QString& fmt, bool* hasNumber = nullptr)
{
    const auto m = numberPattern().match(fmt);
    if (hasNumber)
        *hasNumber = m.hasMatch();
    if (!m.hasMatch())
        return -1;
    const QString frac = m.captured(1);
    return frac.isEmpty() ? 0 : int(frac.size()) - 1;
}

QString applyNumberFormat(const QString& fmt, const QString& number)
{
    const auto m = numberPattern().match(fmt);
    if (!m.hasMatch())
        return fmt + number;
    QString out = fmt;
    out.replace(m.capturedStart(), m.capturedLength(), number);
    return out;
}

bool isDateFormat(const QString& fmt)
{
    return fmt.contains(QLatin1Char('y')) || fmt.contains(QLatin1Char('d'))
           || fmt.contains(QLatin1String("MM"));
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid() && s.size() > 10 && s[10] == QLatin1Char(' ')) {
        s[10] = QLatin1Char('T');
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    }
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// Whether a date format shows the day only (no time fields).
bool isDayFormat(const QString& fmt)
{
    for (const QChar c : fmt)
        if (QStringView(u"hHmszaAt").contains(c))
            return false;
    return true;
}

// The day of a value as toDateTime(v).date() gives it. The usual ISO texts
// ("yyyy-MM-dd", with "Thh:mm", ":ss" and ".zzz" or a blank before the time)
// are read directly, without building a local date-time.
QDate toDay(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QString) {
        const QString& s = *static_cast<const QString*>(v.constData());
        const qsizetype n = s.size();
        static const char16_t layout[] = u"dddd-dd-ddTdd:dd:dd.ddd";
        bool plain = n == 10 || n == 16 || n == 19 || n == 23;
        for (qsizetype i = 0; plain && i < n; ++i) {
            const char16_t c = s[i].unicode();
            if (layout[i] == u'd')
                plain = c >= u'0' && c <= u'9';
            else if (layout[i] == u'T')
                plain = c == u'T' || c == u' ';
            else
                plain = c == layout[i];
        }
        auto num = [&](int at, int len) {
            int out = 0;
            for (int i = at; i < at + len; ++i)
                out = out * 10 + (s[i].unicode() - u'0');
            return out;
        };
        // Hour 24 is the next day's midnight in an ISO text.
        if (plain && (n == 10 || num(11, 2) < 24))
            return QDate(num(0, 4), num(5, 2), num(8, 2));
    }
    return toDateTime(v).date();
}

bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}


// A LIKE pattern as an anchored expression; characters outside the BMP
// (surrogate pairs) are escaped whole.
QString likeToRegex(const QString& pattern)
{
    QString re;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%')) {
            re += QLatin1String(".*");
        } else if (c == QLatin1Char('_')) {
            re += QLatin1Char('.');
        } else {
            const qsizetype len = c.isHighSurrogate() && i + 1 < pattern.size() && pattern[i + 1].isLowSurrogate() ? 2 : 1;
            re += QRegularExpression::escape(pattern.mid(i, len));
            i += len - 1;
        }
    }
    return QRegularExpression::anchoredPattern(re);
}

const char* opWord(GridOp op)
{
    switch (op) {
    case GridOp::Equal: return "等于";
    case GridOp::NotEqual: return "不等于";
    case GridOp::Less: return "小于";
    case GridOp::LessEqual: return "小于或等于";
    case GridOp::Greater: return "大于";
    case GridOp::GreaterEqual: return "大于或等于";
    case GridOp::Like: return "类似";
    case GridOp::NotLike: return "不类似";
    case GridOp::IsNull: return "为空";
    case GridOp::IsNotNull: return "不为空";
    case GridOp::Between: return "介于";
    }
    return "";
}

// Editing a look-up cell offers the look-up's entries.
class LookupDelegate : public GridTextDelegate {
public:
    LookupDelegate(GridLookup* l, DataGrid* grid) : GridTextDelegate(grid), m_l(l) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* cb = new QComboBox(parent);
        cb->addItem(QString(), QVariant());
        if (m_l)
            for (const auto& it : m_l->items())
                cb->addItem(it.second, it.first);
        return cb;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* cb = static_cast<QComboBox*>(editor);
        const int i = cb->findData(index.data(Qt::EditRole).toString().trimmed());
        cb->setCurrentIndex(std::max(0, i));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* cb = static_cast<QComboBox*>(editor);
        model->setData(index, cb->currentData(), Qt::EditRole);
    }

private:
    QPointer<GridLookup> m_l;
};

// An item view repaints its rows when its window is activated or
// deactivated; that changes nothing where the palette is the same in both
// states (where it is not, the widget repaints itself anyway).
bool activationChangesNothing(const QAbstractItemView* view, const QEvent* e)
{
    return (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)
           && view->palette().isEqual(QPalette::Active, QPalette::Inactive)
           && view->viewport()->palette().isEqual(QPalette::Active, QPalette::Inactive);
}

const QString kAll = QStringLiteral("(全部)");
const QString kCustom = QStringLiteral("(自定义...)");
const QString kBlanks = QStringLiteral("(空白)");
const QString kNonBlanks = QStringLiteral("(非空白)");

} // namespace

// ---------------------------------------------------------------------------
// GridLookup

GridLookup::GridLookup(QObject* parent) : QObject(parent) {}

void GridLookup::setModel(QAbstractItemModel* model, const QString& keyField, const QString& textField)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_keyField = keyField;
    m_textField = textField;
    m_sql.clear();
    m_loadRest = {};
    connect(model, &QAbstractItemModel::modelReset, this, &GridLookup::reloadFromModel);
    connect(model, &QAbstractItemModel::layoutChanged, this, &GridLookup::reloadFromModel);
    connect(model, &QAbstractItemModel::dataChanged, this, &GridLookup::reloadFromModel);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridLookup::reloadFromModel);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GridLookup::reloadFromModel);
    reloadFromModel();
}

void GridLookup::reloadFromModel()
{
    m_items.clear();
    if (!m_model)
        return;
    int kc = -1, tc = -1;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString h = m_model->headerData(c, Qt::Horizontal).toString();
        if (h.compare(m_keyField, Qt::CaseInsensitive) == 0)
            kc = c;
        if (h.compare(m_textField, Qt::CaseInsensitive) == 0)
            tc = c;
    }
    if (kc >= 0 && tc >= 0) {
        for (int r = 0; r < m_model->rowCount(); ++r)
            m_items.append({m_model->index(r, kc).data(Qt::EditRole).toString().trimmed(),
                            m_model->index(r, tc).data(Qt::EditRole).toString()});
    }
    rebuildIndex();
}

void GridLookup::setQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = nullptr;
    m_connection = db.connectionName();
    m_sql = sql;
    m_values = values;
    m_loadRest = {};
    refresh();
}

void GridLookup::setItems(const QList<QPair<QString, QString>>& items, std::function<void()> loadRest)
{
    m_items = items;
    m_loadRest = std::move(loadRest);
    rebuildIndex();
}

void GridLookup::loadRest() const
{
    const std::function<void()> load = std::exchange(m_loadRest, {});
    try {
        load();
    } catch (...) {
        // Often asked for while a grid paints: the error shows after that.
        QMetaObject::invokeMethod(
            qApp, [e = std::current_exception()] { Guard::report(e); }, Qt::QueuedConnection);
    }
}

const QList<QPair<QString, QString>>& GridLookup::items() const
{
    if (m_loadRest)
        loadRest();
    return m_items;
}

void GridLookup::refresh()
{
    if (m_model) {
        reloadFromModel();
        return;
    }
    if (m_sql.isEmpty())
        return;
    QSqlQuery q = Database::exec(QSqlDatabase::database(m_connection, false), m_sql, m_values);
    m_items.clear();
    while (q.next())
        m_items.append({q.value(0).toString().trimmed(), q.value(1).toString()});
    rebuildIndex();
}

void GridLookup::rebuildIndex()
{
    // The first text of a key counts: keys go in from the last item to the
    // first, each replacing what a later item gave.
    m_map.clear();
    m_map.reserve(m_items.size());
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it)
        m_map.insert(it->first, it->second);
    emit changed();
}

QString GridLookup::text(const QVariant& key) const
{
    if (!key.isValid() || key.isNull())
        return QString();
    const QString k = key.toString().trimmed();
    auto it = m_map.constFind(k);
    if (it == m_map.cend() && m_loadRest) {
        loadRest();
        it = m_map.constFind(k);
    }
    return it == m_map.cend() ? k : *it;
}

GridLookup* GridLookup::valueList(const QString& table, const QString& field, QObject* parent)
{
    auto* l = new GridLookup(parent);
    l->setQuery(TDataModule1::ADOConnection_Main(), ValueListLookupSql(), {table, field});
    return l;
}

GridLookup* GridLookup::table(const QString& table, const QString& keyField, const QString& textField,
                              QObject* parent)
{
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    const QSqlRecord rec = db.record(ModelTableName(db, table));
    if (rec.isEmpty() || rec.indexOf(keyField) < 0 || rec.indexOf(textField) < 0)
        throw AppError(QStringLiteral("帐套数据库中没有字段“%1.%2”或“%1.%3”。").arg(table, keyField, textField));
    auto* l = new GridLookup(parent);
    l->setQuery(db, QStringLiteral("select ") + rec.fieldName(rec.indexOf(keyField)) + QLatin1Char(',')
                        + rec.fieldName(rec.indexOf(textField)) + QStringLiteral(" from ") + table,
                {});
    return l;
}

GridLookup* GridLookup::units(QObject* parent)
{
    auto* l = new GridLookup(parent);
    if (DataModule1 && DataModule1->ADOTable_Unit())
        l->setModel(DataModule1->ADOTable_Unit(), QStringLiteral("unit_code"), QStringLiteral("unit_name"));
    return l;
}

GridLookup* GridLookup::goods(QObject* parent)
{
    return table(QStringLiteral("goods"), QStringLiteral("code"), QStringLiteral("Goods_name"), parent);
}

// ---------------------------------------------------------------------------

QList<int> GridFilter::columns() const
{
    QList<int> out;
    for (const auto& c : conditions)
        if (!out.contains(c.column))
            out << c.column;
    for (const auto& g : groups)
        for (int c : g.columns())
            if (!out.contains(c))
                out << c;
    return out;
}

// ---------------------------------------------------------------------------
// GridModel

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setSource(QAbstractItemModel* source)
{
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_batch = qobject_cast<BatchTableModel*>(source);
    if (source) {
        // One reset of the grid for a reset of the source.
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            m_sums.clear();
            resolveColumns();
            rebuild(false);
        });
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { rebuild(true); });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& tl, const QModelIndex& br) {
                    m_sums.clear();
                    if (tl.row() == br.row()) {
                        const int r = rowOfSource(tl.row());
                        if (r >= 0)
                            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
                    } else if (!m_rows.isEmpty()) {
                        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                    }
                    emit summariesChanged();
                });
        connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& p, int first, int last) {
            if (p.isValid())
                return;
            m_sums.clear();
            const int count = last - first + 1;
            for (int& s : m_rows)
                if (s >= first)
                    s += count;
            const int at = int(m_rows.size());
            beginInsertRows(QModelIndex(), at, at + count - 1);
            for (int s = first; s <= last; ++s)
                m_rows.push_back(s);
            endInsertRows();
            emit summariesChanged();
        });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex& p, int first, int last) {
                    if (p.isValid())
                        return;
                    m_sums.clear();
                    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
                        if (m_rows[r] >= first && m_rows[r] <= last) {
                            beginRemoveRows(QModelIndex(), r, r);
                            m_rows.removeAt(r);
                            endRemoveRows();
                        }
                    }
                });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& p, int first, int last) {
            if (p.isValid())
                return;
            m_sums.clear();
            const int count = last - first + 1;
            for (int& s : m_rows)
                if (s > last)
                    s -= count;
            emit summariesChanged();
        });
    }
    resolveColumns();
    endResetModel();
    rebuild(false);
}

int GridModel::sourceFieldIndex(const QString& field) const
{
    if (!m_source)
        return -1;
    if (auto* b = qobject_cast<BatchTableModel*>(m_source.data()))
        return b->fieldIndex(field);
    for (int c = 0; c < m_source->columnCount(); ++c)
        if (m_source->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void GridModel::resolveColumns()
{
    m_sums.clear();
    for (auto& c : m_columns)
        c.sourceColumn = sourceFieldIndex(c.field);
}

int GridModel::addColumn(const GridColumn& c)
{
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.push_back(c);
    m_columns.back().sourceColumn = sourceFieldIndex(c.field);
    endInsertColumns();
    return at;
}

QVariant GridModel::rawValue(int row, int column) const
{
    const int s = sourceRow(row);
    if (s < 0 || column < 0 || column >= m_columns.size() || !m_source)
        return QVariant();
    const int sc = m_columns[column].sourceColumn;
    if (sc < 0)
        return QVariant();
    return m_source->index(s, sc).data(Qt::EditRole);
}

QString GridModel::formatValue(int column, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    const GridColumn& col = m_columns[column];
    if (col.lookup)
        return col.lookup->text(v);
    if (!col.format.isEmpty()) {
        if (isDateFormat(col.format)) {
            if (isDayFormat(col.format)) {
                const QDate d = toDay(v);
                return d.isValid() ? d.toString(col.format) : v.toString();
            }
            const QDateTime dt = toDateTime(v);
            return dt.isValid() ? dt.toString(col.format) : v.toString();
        }
        bool has = false;
        const int decimals = formatDecimals(col.format, &has);
        Money d;
        if (has && toMoney(v, d))
            return applyNumberFormat(col.format, d.toString(decimals));
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                         : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        Money d;
        return toMoney(v, d) ? d.toString() : v.toString();
    }
    default:
        return v.toString();
    }
}

QString GridModel::displayText(int row, int column) const { return formatValue(column, rawValue(row, column)); }

static bool sourceColumnIsNumeric(QAbstractItemModel* source, int sc)
{
    if (auto* b = qobject_cast<BatchTableModel*>(source))
        return isNumberType(b->record().field(sc).metaType().id());
    return false;
}

void GridModel::sortRows(QVector<int>& rows) const
{
    const GridColumn& col = m_columns[m_sortColumn];
    if (col.sourceColumn < 0 || !m_source)
        return;
    // One key per row, computed once: blanks, then numbers, dates, texts.
    enum Kind { Blank, Number, Time, Text };
    struct Key {
        Kind kind = Blank;
        int order = 0;  // position before sorting (ties keep it)
        Money number;
        qint64 time = 0;
        QStringView text;
    };
    // Texts are read in place where the grid shows the stored text; other
    // cells are read as values (and look-ups shown as their texts).
    std::vector<QStringView> views(size_t(rows.size()));
    std::vector<char> isView(size_t(rows.size()), 0);
    QVector<QVariant> values(rows.size());
    QVector<QString> owned;
    owned.reserve(rows.size());
    // A column of numbers also when the engine reports its type as text
    // (SQLite NUMERIC): typed values still waiting as text then count as numbers.
    bool numericColumn = !col.lookup && sourceColumnIsNumeric(m_source, col.sourceColumn);
    const bool inPlace = m_batch && !col.lookup;
    for (int i = 0; i < rows.size(); ++i) {
        if (inPlace && m_batch->textAt(rows[i], col.sourceColumn, &views[size_t(i)])) {
            isView[size_t(i)] = 1;
            continue;
        }
        values[i] = m_source->index(rows[i], col.sourceColumn).data(Qt::EditRole);
        numericColumn = numericColumn || (!col.lookup && isNumberType(values[i].typeId()));
    }
    std::vector<Key> keys(size_t(m_source->rowCount()));
    for (int i = 0; i < rows.size(); ++i) {
        Key k;
        k.order = i;
        if (isView[size_t(i)] && !numericColumn) {
            const QStringView t = views[size_t(i)];
            if (!t.trimmed().isEmpty()) {
                k.kind = Text;
                k.text = t;
            }
            keys[size_t(rows[i])] = std::move(k);
            continue;
        }
        const QVariant v = isView[size_t(i)] ? (views[size_t(i)].isNull() ? QVariant() : QVariant(views[size_t(i)].toString()))
                                             : values[i];
        const bool blank = !v.isValid() || v.isNull()
                           || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
        if (blank) {
        } else if (!col.lookup && (numericColumn || isNumberType(v.typeId())) && toMoney(v, k.number)) {
            k.kind = Number;
        } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = toDateTime(v);
            if (dt.isValid()) {
                k.kind = Time;
                k.time = dt.toMSecsSinceEpoch();
            }
        } else {
            k.kind = Text;
            owned.push_back(col.lookup ? col.lookup->text(v) : v.toString());
            k.text = owned.back();
        }
        keys[size_t(rows[i])] = std::move(k);
    }
    QCollator collator;
    auto compareWith = [&](const Key& x, const Key& y, auto&& texts) -> int {
        if (x.kind != y.kind)
            return x.kind < y.kind ? -1 : 1;
        switch (x.kind) {
        case Blank:
            return 0;
        case Number:
            return x.number < y.number ? -1 : (y.number < x.number ? 1 : 0);
        case Time:
            return x.time < y.time ? -1 : (y.time < x.time ? 1 : 0);
        case Text:
            return texts(x, y);
        }
        return 0;
    };
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    const QVector<int> unsorted = rows;
    // Texts in the order of their code units first (codes, numbers as text):
    // kept when the collator agrees on every neighbour, so the rows are in
    // the collator's order with ties in their first order.
    auto binary = [](const Key& x, const Key& y) { return x.text.compare(y.text); };
    // Ties keep their first order: with it the order is total, and any way of
    // sorting gives the same rows. Rows often come nearly in the sort order
    // or in its reverse (codes sorted downwards, a few rows moved since):
    // their runs are merged instead of sorting them all.
    auto before = [&](int a, int b) {
        const Key& x = keys[size_t(a)];
        const Key& y = keys[size_t(b)];
        const int c = compareWith(x, y, binary);
        return c != 0 ? (ascending ? c < 0 : c > 0) : x.order < y.order;
    };
    auto runStarts = [&](const QVector<int>& v) {
        QVector<int> starts{0};
        for (int i = 1; i < v.size() && starts.size() <= 32; ++i)
            if (before(v[i], v[i - 1]))
                starts << i;
        return starts;
    };
    QVector<int> starts = runStarts(rows);
    if (starts.size() > 1) {
        QVector<int> turned(rows.crbegin(), rows.crend());
        QVector<int> turnedStarts = runStarts(turned);
        if (turnedStarts.size() < starts.size()) {
            rows = std::move(turned);
            starts = std::move(turnedStarts);
        }
    }
    if (starts.size() > 32) {
        std::sort(rows.begin(), rows.end(), before);
    } else {
        starts << int(rows.size());
        while (starts.size() > 2) {
            QVector<int> merged{0};
            for (int j = 0; j + 1 < starts.size(); j += 2) {
                const int mid = starts[j + 1];
                const int end = j + 2 < starts.size() ? starts[j + 2] : mid;
                std::inplace_merge(rows.begin() + starts[j], rows.begin() + mid, rows.begin() + end, before);
                merged << end;
            }
            if (merged.last() != rows.size())
                merged << int(rows.size());
            starts = std::move(merged);
        }
    }
    auto collated = [&](const Key& x, const Key& y) { return collator.compare(x.text, y.text); };
    bool agrees = true;
    for (int i = 1; i < rows.size() && agrees; ++i) {
        const Key& x = keys[size_t(rows[i - 1])];
        const Key& y = keys[size_t(rows[i])];
        const int c = compareWith(x, y, collated);
        agrees = (ascending ? c < 0 : c > 0) || (c == 0 && x.order < y.order);
    }
    if (agrees)
        return;
    // Collation keys, computed once per text.
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(size_t(rows.size()));
    std::vector<int> keyOf(keys.size(), -1);
    for (int r : unsorted)
        if (keys[size_t(r)].kind == Text) {
            keyOf[size_t(r)] = int(sortKeys.size());
            sortKeys.push_back(collator.sortKey(keys[size_t(r)].text.toString()));
        }
    rows = unsorted;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = compareWith(keys[size_t(a)], keys[size_t(b)], [&](const Key&, const Key&) {
            return sortKeys[size_t(keyOf[size_t(a)])].compare(sortKeys[size_t(keyOf[size_t(b)])]);
        });
        return ascending ? c < 0 : c > 0;
    });
}

void GridModel::rebuild(bool asLayoutChange)
{
    m_sums.clear();
    QVector<int> rows;
    const int n = m_source ? m_source->rowCount() : 0;
    rows.reserve(n);
    const bool filtering = m_filterActive && !m_filter.isEmpty();
    for (int i = 0; i < n; ++i)
        if (!filtering || matches(i))
            rows.push_back(i);
    if (m_sortColumn >= 0 && m_sortColumn < m_columns.size())
        sortRows(rows);
    if (asLayoutChange) {
        // Only rows change: the column header keeps its sections as they are
        // (it would hide the hidden columns again and have the whole view
        // painted a second time).
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList old = persistentIndexList();
        QVector<int> oldSource;
        for (const QModelIndex& i : old)
            oldSource << sourceRow(i.row());
        m_rows = rows;
        QHash<int, int> pos;
        for (int r = 0; r < m_rows.size(); ++r)
            pos.insert(m_rows[r], r);
        QModelIndexList now;
        for (int i = 0; i < old.size(); ++i) {
            const int r = pos.value(oldSource[i], -1);
            now << (r >= 0 ? index(r, old[i].column()) : QModelIndex());
        }
        changePersistentIndexList(old, now);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    emit summariesChanged();
}

bool GridModel::matches(int sourceRow) const
{
    // The cells of this row are read, formatted and parsed once for all conditions.
    ++m_cellStamp;
    m_cellRow = sourceRow;
    return evalGroup(m_filter, sourceRow);
}

GridModel::FilterCell& GridModel::filterCell(int column, int sourceRow) const
{
    if (m_cells.size() != m_columns.size()) {
        m_cells.resize(m_columns.size());
        m_cellStamps.fill(0, m_columns.size());
    }
    FilterCell& cell = m_cells[column];
    if (m_cellRow == sourceRow && m_cellStamps[column] == m_cellStamp)
        return cell;
    const GridColumn& col = m_columns[column];
    cell.raw = col.sourceColumn >= 0 ? m_source->index(sourceRow, col.sourceColumn).data(Qt::EditRole) : QVariant();
    cell.text = formatValue(column, cell.raw);
    cell.timeParsed = false;
    m_cellStamps[column] = m_cellStamp;
    m_cellRow = sourceRow;
    return cell;
}

bool GridModel::evalGroup(const GridFilter& g, int sourceRow) const
{
    if (g.isEmpty())
        return true;
    for (const auto& c : g.conditions) {
        const bool ok = evalCondition(c, sourceRow);
        if (g.orGroup && ok)
            return true;
        if (!g.orGroup && !ok)
            return false;
    }
    for (const auto& sub : g.groups) {
        const bool ok = evalGroup(sub, sourceRow);
        if (g.orGroup && ok)
            return true;
        if (!g.orGroup && !ok)
            return false;
    }
    return !g.orGroup;
}

bool GridModel::shownText(int column, int sourceRow, QStringView* text) const
{
    const GridColumn& col = m_columns[column];
    return m_batch && !col.lookup && col.format.isEmpty() && col.sourceColumn >= 0
           && m_batch->textAt(sourceRow, col.sourceColumn, text);
}

bool GridModel::evalCondition(const GridCondition& c, int sourceRow) const
{
    if (c.column < 0 || c.column >= m_columns.size() || !m_source)
        return true;
    if ((c.op == GridOp::Like || c.op == GridOp::NotLike) && c.value.typeId() == QMetaType::QString) {
        // "%text%" without wildcards inside: a plain search in the shown text.
        const QString& pattern = *static_cast<const QString*>(c.value.constData());
        if (pattern.size() >= 2 && pattern.startsWith(QLatin1Char('%')) && pattern.endsWith(QLatin1Char('%'))) {
            const QStringView inner = QStringView(pattern).mid(1, pattern.size() - 2);
            if (!inner.contains(QLatin1Char('%')) && !inner.contains(QLatin1Char('_'))) {
                QStringView text;
                const bool m = shownText(c.column, sourceRow, &text)
                                   ? text.contains(inner, Qt::CaseInsensitive)
                                   : filterCell(c.column, sourceRow).text.contains(inner, Qt::CaseInsensitive);
                return c.op == GridOp::Like ? m : !m;
            }
        }
    }
    const GridColumn& col = m_columns[c.column];
    FilterCell& cell = filterCell(c.column, sourceRow);
    const QVariant& raw = cell.raw;
    const QString& text = cell.text;
    const bool isNull = !raw.isValid() || raw.isNull() || text.isEmpty();
    auto cellTime = [&]() -> QDateTime {
        if (!cell.timeParsed) {
            cell.time = toDateTime(raw);
            cell.timeParsed = true;
        }
        return cell.time;
    };

    auto compare = [&](const QVariant& operand, bool* ok) -> int {
        *ok = true;
        if (operand.typeId() == QMetaType::QDate) {
            const QDate d = toDay(raw), o = operand.toDate();
            if (!d.isValid()) {
                *ok = false;
                return 0;
            }
            return d < o ? -1 : (o < d ? 1 : 0);
        }
        if (operand.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = cellTime(), o = operand.toDateTime();
            if (!dt.isValid()) {
                *ok = false;
                return 0;
            }
            return dt < o ? -1 : (o < dt ? 1 : 0);
        }
        Money a, b;
        if (!col.lookup && toMoney(raw, a) && toMoney(operand, b))
            return a < b ? -1 : (b < a ? 1 : 0);
        return QString::localeAwareCompare(text, operand.toString());
    };

    bool ok = true;
    switch (c.op) {
    case GridOp::IsNull:
        return isNull;
    case GridOp::IsNotNull:
        return !isNull;
    case GridOp::Like:
    case GridOp::NotLike: {
        const QString pattern = c.value.toString();
        // "%text%" without wildcards inside: a plain search, no expression.
        if (pattern.size() >= 2 && pattern.startsWith(QLatin1Char('%')) && pattern.endsWith(QLatin1Char('%'))) {
            const QStringView inner = QStringView(pattern).mid(1, pattern.size() - 2);
            if (!inner.contains(QLatin1Char('%')) && !inner.contains(QLatin1Char('_'))) {
                const bool m = text.contains(inner, Qt::CaseInsensitive);
                return c.op == GridOp::Like ? m : !m;
            }
        }
        auto it = m_likeCache.find(pattern);
        if (it == m_likeCache.end())
            it = m_likeCache.insert(pattern, QRegularExpression(likeToRegex(pattern),
                                                                QRegularExpression::CaseInsensitiveOption
                                                                    | QRegularExpression::DotMatchesEverythingOption));
        const bool m = it->match(text).hasMatch();
        return c.op == GridOp::Like ? m : !m;
    }
    case GridOp::Equal:
        if (isNull)
            return false;
        return compare(c.value, &ok) == 0 && ok;
    case GridOp::NotEqual:
        if (isNull)
            return true;
        return compare(c.value, &ok) != 0 || !ok;
    case GridOp::Less:
        return !isNull && compare(c.value, &ok) < 0 && ok;
    case GridOp::LessEqual:
        return !isNull && compare(c.value, &ok) <= 0 && ok;
    case GridOp::Greater:
        return !isNull && compare(c.value, &ok) > 0 && ok;
    case GridOp::GreaterEqual:
        return !isNull && compare(c.value, &ok) >= 0 && ok;
    case GridOp::Between: {
        if (isNull)
            return false;
        bool ok2 = true;
        const bool r = compare(c.value, &ok) >= 0 && compare(c.value2, &ok2) <= 0;
        return r && ok && ok2;
    }
    }
    return true;
}

void GridModel::setFilter(const GridFilter& f)
{
    m_filter = f;
    m_filterActive = true;
    m_likeCache.clear();
    rebuild(true);
    emit filterChanged();
}

void GridModel::setFilterActive(bool on)
{
    if (m_filterActive == on)
        return;
    m_filterActive = on;
    rebuild(true);
    emit filterChanged();
}

QString GridModel::conditionText(const GridCondition& c) const
{
    const QString caption = c.column >= 0 && c.column < m_columns.size() ? m_columns[c.column].caption : QString();
    const QString op = QString::fromUtf8(opWord(c.op));
    if (c.op == GridOp::IsNull || c.op == GridOp::IsNotNull)
        return caption + QLatin1Char(' ') + op;
    QString value = c.displayText;
    if (value.isEmpty()) {
        auto show = [](const QVariant& v) {
            if (v.typeId() == QMetaType::QDate)
                return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        };
        value = show(c.value);
        if (c.op == GridOp::Between)
            value += QLatin1Char(';') + show(c.value2);
    }
    return caption + QLatin1Char(' ') + op + QLatin1Char(' ') + value;
}

QString GridModel::groupText(const GridFilter& g, bool top) const
{
    QStringList parts;
    for (const auto& c : g.conditions)
        parts << conditionText(c);
    for (const auto& sub : g.groups)
        parts << groupText(sub, false);
    const QString joined = parts.join(g.orGroup ? QStringLiteral(" 或 ") : QStringLiteral(" 与 "));
    return top || parts.size() < 2 ? joined : QLatin1Char('(') + joined + QLatin1Char(')');
}

QString GridModel::filterText() const { return groupText(m_filter, true); }

void GridModel::setSortColumn(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild(true);
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    setSortColumn(column, order);
}

QString GridModel::summaryText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const GridColumn& col = m_columns[column];
    switch (col.summary) {
    case GridSummary::None:
        return QString();
    case GridSummary::Count:
        return applyNumberFormat(col.summaryFormat, QString::number(m_rows.size()));
    case GridSummary::Sum: {
        const auto cached = m_sums.constFind(column);
        if (cached != m_sums.constEnd() && cached->format == col.summaryFormat
            && cached->sourceColumn == col.sourceColumn)
            return cached->text;
        Money total;
        for (int r = 0; r < m_rows.size(); ++r) {
            Money d;
            if (toMoney(rawValue(r, column), d))
                total += d;
        }
        const int decimals = std::max(0, formatDecimals(col.summaryFormat));
        const QString text = applyNumberFormat(col.summaryFormat, total.toString(decimals));
        m_sums.insert(column, {col.summaryFormat, col.sourceColumn, text});
        return text;
    }
    }
    return QString();
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return rawValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.row(), index.column()));
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        QColor background, text;
        colours(index.row(), index.column(), &background, &text);
        const QColor& c = role == Qt::BackgroundRole ? background : text;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    default:
        return QVariant();
    }
}

Qt::Alignment GridModel::alignment(int row, int column) const
{
    const GridColumn& col = m_columns[column];
    bool number = false;
    if (!col.lookup) {
        number = sourceColumnIsNumeric(m_source, col.sourceColumn);
        if (!number)
            number = isNumberType(rawValue(row, column).typeId());
    }
    return Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft);
}

void GridModel::colours(int row, int column, QColor* background, QColor* text) const
{
    const int s = sourceRow(row);
    if (m_rowStyle && s >= 0) {
        try {
            const GridRowStyle style = m_rowStyle(s);
            *background = style.background;
            *text = style.text;
        } catch (...) {
            // A failing hook leaves the row in the grid's own colours.
            *background = *text = QColor();
        }
    }
    const GridColumn& col = m_columns[column];
    if (!background->isValid())
        *background = col.contentBackground;
    if (!text->isValid())
        *text = col.contentText;
}

void GridModel::setRowStyleHook(GridRowStyleHook hook)
{
    m_rowStyle = std::move(hook);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_source)
        return false;
    const GridColumn& col = m_columns[index.column()];
    if (col.sourceColumn < 0)
        return false;
    return m_source->setData(m_source->index(sourceRow(index.row()), col.sourceColumn), value, Qt::EditRole);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    const GridColumn& col = m_columns[index.column()];
    if (m_editable && !col.readOnly && col.sourceColumn >= 0 && m_source
        && (m_source->flags(m_source->index(sourceRow(index.row()), col.sourceColumn)) & Qt::ItemIsEditable))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

QStringList GridModel::mimeTypes() const { return {QString::fromLatin1(DataGrid::kRowsMimeType)}; }

QMimeData* GridModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& i : indexes)
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    for (int r : rows)
        lines << QString::number(sourceRow(r));
    auto* m = new QMimeData;
    m->setData(QString::fromLatin1(DataGrid::kRowsMimeType), lines.join(QLatin1Char('\n')).toUtf8());
    return m;
}

// ---------------------------------------------------------------------------
// Header with filter drop-down buttons, row indicator, footer.

// The table part of the grid.
class GridView : public QTableView {
public:
    explicit GridView(DataGrid* grid) : QTableView(grid), m_grid(grid) {}

    // Lays the rows out now instead of from a timer after the next paint,
    // which would paint the whole view a second time.
    void layoutRowsNow() { executeDelayedItemsLayout(); }

    // Writes the value of the view's open cell editor into the row and
    // closes it. Only an editor that the view opened for a cell counts.
    void commitOpenEditor()
    {
        if (state() != QAbstractItemView::EditingState)
            return;
        if (QWidget* editor = openEditor()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

    QWidget* openEditor() const
    {
        // The grid opens no persistent editors and sets no index widgets.
        auto isCellEditor = [this](QWidget* w, const QModelIndex& i) { return w && i.isValid() && indexWidget(i) == w; };
        const QModelIndex current = currentIndex();
        if (QWidget* w = indexWidget(current); isCellEditor(w, current))
            return w;
        // Editors are children of the viewport, over their cell.
        for (QObject* o : viewport()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isHidden() && isCellEditor(w, indexAt(w->geometry().center())))
                return w;
        }
        return nullptr;
    }

protected:
    // Scroll bars and headers are placed once the view is shown, not again
    // for every column a screen adds while it is being built.
    void updateGeometries() override
    {
        if (!isVisible()) {
            m_geometriesPending = true;
            return;
        }
        m_geometriesPending = false;
        QTableView::updateGeometries();
    }

    void showEvent(QShowEvent* e) override
    {
        if (m_geometriesPending)
            updateGeometries();
        QTableView::showEvent(e);
    }

    void paintEvent(QPaintEvent* e) override
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        DataGrid::CellStyle& look = m_grid->m_cellStyle;
        look.textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        look.highlightWholeCell = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &option, this);
        QTableView::paintEvent(e);
    }

    bool viewportEvent(QEvent* e) override
    {
        if (activationChangesNothing(this, e))
            return QAbstractScrollArea::viewportEvent(e);
        return QTableView::viewportEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        const QModelIndex i = indexAt(e->position().toPoint());
        GridModel* m = m_grid->m_model;
        if (i.isValid() && m->isEditable() && (m->flags(i) & Qt::ItemIsEditable)) {
            QTableView::mouseDoubleClickEvent(e);
            return;
        }
        if (i.isValid())
            emit m_grid->cellDoubleClicked(m->sourceRow(i.row()));
        e->accept();
    }

    void startDrag(Qt::DropActions supportedActions) override
    {
        const QList<int> rows = m_grid->selectedSourceRows();
        if (rows.isEmpty())
            return;
        emit m_grid->dragRowsStarted(rows);
        auto* drag = new QDrag(this);
        drag->setMimeData(m_grid->m_model->mimeData(selectedIndexes()));
        drag->exec(supportedActions, Qt::MoveAction);
        emit m_grid->dragRowsEnded();
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTableView::currentChanged(current, previous);
        if (verticalHeader()->isVisible())
            verticalHeader()->viewport()->update();
        if (current.row() != previous.row() || !previous.isValid())
            emit m_grid->currentSourceRowChanged(current.isValid() ? m_grid->m_model->sourceRow(current.row()) : -1);
    }

private:
    DataGrid* m_grid;
    bool m_geometriesPending = false;
};

// Header with filter drop-down buttons, row indicator, footer.

class GridHeader : public QHeaderView {
public:
    GridHeader(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
    }
    std::function<void(int)> onFilterButton;

    // The grid's style fixes the height: the view then needs no measuring of
    // every caption each time a column comes or changes.
    QSize sizeHint() const override
    {
        if (minimumHeight() == maximumHeight())
            return QSize(length(), maximumHeight());
        return QHeaderView::sizeHint();
    }

    bool viewportEvent(QEvent* e) override
    {
        if (activationChangesNothing(this, e))
            return QAbstractScrollArea::viewportEvent(e);
        return QHeaderView::viewportEvent(e);
    }

    QRect buttonRect(int logical) const
    {
        const int x = sectionViewportPosition(logical);
        const int w = sectionSize(logical);
        const int bw = 14;
        return QRect(x + w - bw - 2, (height() - bw) / 2, bw, bw);
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override
    {
        p->save();
        QHeaderView::paintSection(p, rect, logical);
        p->restore();
        if (!m_grid->isColumnFilterEnabled())
            return;
        const bool filtered = m_grid->filter().columns().contains(logical);
        const QRect b(rect.right() - 15, rect.center().y() - 6, 12, 12);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPolygon tri;
        tri << QPoint(b.left() + 2, b.top() + 4) << QPoint(b.right() - 2, b.top() + 4) << QPoint(b.center().x(), b.bottom() - 2);
        p->setPen(Qt::NoPen);
        p->setBrush(filtered ? QColor(0x0000C0) : QColor(0x606060));
        p->drawPolygon(tri);
        p->restore();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (m_grid->isColumnFilterEnabled() && e->button() == Qt::LeftButton) {
            const int logical = logicalIndexAt(e->position().toPoint());
            if (logical >= 0 && buttonRect(logical).adjusted(-2, -4, 2, 4).contains(e->position().toPoint())) {
                if (onFilterButton)
                    onFilterButton(logical);
                e->accept();
                return;
            }
        }
        QHeaderView::mousePressEvent(e);
    }

private:
    DataGrid* m_grid;
};

class GridIndicator : public QHeaderView {
public:
    GridIndicator(QTableView* view) : QHeaderView(Qt::Vertical, view), m_view(view)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setFixedWidth(14);
    }
    QColor color = QColor(0xA4C4EB);

protected:
    bool viewportEvent(QEvent* e) override
    {
        if (activationChangesNothing(this, e))
            return QAbstractScrollArea::viewportEvent(e);
        return QHeaderView::viewportEvent(e);
    }

    void paintSection(QPainter* p, const QRect& rect, int logical) const override
    {
        p->fillRect(rect, color);
        p->setPen(color.darker(130));
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->drawLine(rect.topRight(), rect.bottomRight());
        if (m_view->currentIndex().isValid() && m_view->currentIndex().row() == logical) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            const QPoint c = rect.center();
            QPolygon tri;
            tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() + 3, c.y()) << QPoint(c.x() - 2, c.y() + 4);
            p->drawPolygon(tri);
            p->restore();
        }
    }
    QSize sizeHint() const override { return QSize(14, QHeaderView::sizeHint().height()); }

private:
    QTableView* m_view;
};

class GridFooter : public QWidget {
public:
    GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) {}
    QColor color = QColor(0xFFFFE1);

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), color);
        p.setPen(color.darker(140));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        QTableView* v = m_grid->view();
        const QHeaderView* h = v->horizontalHeader();
        // Cells line up with the columns above, scrolled with them.
        const int offset = v->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
        p.setClipRect(QRect(offset, 0, width() - offset, height()));
        p.setPen(m_grid->palette().color(QPalette::Text));
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString text = m_grid->footerText(c);
            if (text.isEmpty())
                continue;
            const QRect cell(offset + h->sectionViewportPosition(c) + 3, 1, h->sectionSize(c) - 6, height() - 2);
            const bool sum = m_grid->column(c).summary == GridSummary::Sum;
            p.drawText(cell, Qt::AlignVCenter | (sum ? Qt::AlignRight : Qt::AlignLeft),
                       p.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
        }
    }

private:
    DataGrid* m_grid;
};

// ---------------------------------------------------------------------------
// DataGrid

namespace {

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
    m_header = new GridHeader(this, m_view);
    m_header->onFilterButton = [this](int section) { openFilterMenu(section); };
    m_view->setHorizontalHeader(m_header);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setStretchLastSection(false);
    // Sizing a column to its contents measures the rows in view and a few
    // more, not every row of a long list.
    m_header->setResizeContentsPrecision(64);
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
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    m_header->setSortIndicatorShown(false);
    setFocusProxy(m_view);

    m_footer = new GridFooter(this);
    m_footer->hide();
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_view, 1);
    box->addWidget(m_footer);

    connect(m_model, &GridModel::filterChanged, this, [this] {
        updateFilterBar();
        m_header->viewport()->update();
        emit filterChanged();
    });
    connect(m_model, &GridModel::summariesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_view->layoutRowsNow();
        if (m_model->rowCount() > 0)
            setCurrentSourceRow(m_model->sourceRow(0));
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { m_view->layoutRowsNow(); });
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));

    setGridStyle(style);
}

DataGrid::~DataGrid() = default;

QTableView* DataGrid::view() const { return m_view; }

void DataGrid::setSourceModel(QAbstractItemModel* model)
{
    m_model->setSource(model);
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
    if (!table || c < 0 || c >= m_model->columnCountAll())
        return -1;
    return table->maxLength(table->fieldIndex(m_model->column(c).field));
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
    m_view->setColumnWidth(c, m_view->fontMetrics().averageCharWidth() * chars + 12);
}

void DataGrid::setStretchLastColumn(bool on) { m_header->setStretchLastSection(on); }

void DataGrid::setFooterSummary(int c, GridSummary kind, const QString& format)
{
    m_model->column(c).summary = kind;
    m_model->column(c).summaryFormat = format;
    setFooterVisible(true);
}

void DataGrid::setFooterVisible(bool on)
{
    m_footerVisible = on;
    m_footer->setVisible(on);
}

void DataGrid::setSortColumn(int c, Qt::SortOrder order)
{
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
    const bool devExpress = name == QLatin1String("GridTableViewStyleSheetDevExpress");
    // The style's sheet and room for the filter drop-down of each column, set
    // at once (every new sheet restyles the view and its parts).
    const QString sheet = gridSheet(name);
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    if (TPublic_StyleControl::styleNames().contains(name))
        m_view->setAlternatingRowColors(TPublic_StyleControl::alternatingRows(name));
    setFont(c.font);
    m_view->setFont(c.font);
    QFont hf = c.font;
    hf.setBold(devExpress);
    m_header->setFont(hf);
    static_cast<GridIndicator*>(m_view->verticalHeader())->color = QColor(0xA4C4EB);
    const int line = QFontMetrics(c.font).height() + 8;
    m_footer->color = c.footer;
    m_footer->setFont(c.font);
    m_footer->setFixedHeight(line);
    if (m_filterBar)
        styleFilterBar();
    m_view->verticalHeader()->setDefaultSectionSize(line);
    m_header->setFixedHeight(QFontMetrics(hf).height() + 10);
}

void DataGrid::setColumnFilter(int c, const GridFilter& f)
{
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
    if (root.orGroup && !root.isEmpty()) {
        // An OR filter (a search) becomes one group beside the column filter.
        GridFilter wrapped;
        wrapped.groups << root;
        root = wrapped;
    }
    root.orGroup = false;
    if (!f.isEmpty()) {
        if (f.groups.isEmpty() && f.conditions.size() == 1)
            root.conditions << f.conditions.first();
        else
            root.groups << f;
    }
    m_model->setFilter(root);
}

GridFilter DataGrid::columnFilter(int c) const
{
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
    QStringList out{kAll};
    if (m_customFilter)
        out << kCustom;
    QStringList values;
    bool blanks = false;
    QAbstractItemModel* src = m_model->source();
    const int sc = m_model->column(c).sourceColumn;
    if (src && sc >= 0) {
        for (int r = 0; r < src->rowCount(); ++r) {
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
    emit filterEditStarting();
    GridFilter f;
    GridCondition cond;
    cond.column = c;
    if (choice == kAll) {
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
        if (n++ > maxValues)
            break;
        menu.addAction(ch)->setData(ch);
    }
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
    if (r < 0)
        return;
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
    static_cast<QBoxLayout*>(layout())->addWidget(m_filterBar);
    styleFilterBar();
}

void DataGrid::styleFilterBar()
{
    const TPublic_StyleControl::GridColors c = TPublic_StyleControl::gridColors(m_style);
    QPalette bp = m_filterBar->palette();
    bp.setColor(QPalette::Window, m_style == QLatin1String("GridTableViewStyleSheetDevExpress") ? c.footer : c.header);
    m_filterBar->setPalette(bp);
    m_filterBar->setFont(c.font);
    m_filterBar->setFixedHeight(QFontMetrics(c.font).height() + 10);
}

void DataGrid::updateFilterBar()
{
    const bool any = !m_model->filter().isEmpty();
    if (!m_filterBar) {
        if (!any)
            return;
        makeFilterBar();
    }
    m_filterLabel->setText(m_model->filterText());
    {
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
    static const QRegularExpression text(QStringLiteral("(?:^|[\\s;{])color\\s*:\\s*([^;}]+)"));
    const QString qss = styleName.isEmpty() ? QString() : TPublic_StyleControl::styleSheet(styleName);
    auto colour = [&qss](const QRegularExpression& re) {
        const auto m = re.match(qss);
        return m.hasMatch() ? QColor(m.captured(1).trimmed()) : QColor();
    };
    GridColumn& col = m_model->column(c);
    col.contentBackground = colour(background);
    col.contentText = colour(text);
    m_view->viewport()->update();
}

bool GridFilter::addDayRange(int column, const QDate& from, const QDate& to)
{
    const auto text = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    GridCondition c;
    c.column = column;
    if (from.isValid() && to.isValid()) {
        c.op = GridOp::Between;
        c.value = from;
        c.value2 = to;
        c.displayText = text(from) + QLatin1Char(';') + text(to);
    } else if (from.isValid()) {
        c.op = GridOp::GreaterEqual;
        c.value = from;
        c.displayText = text(from);
    } else if (to.isValid()) {
        c.op = GridOp::LessEqual;
        c.value = to;
        c.displayText = text(to);
    } else {
        return false;
    }
    conditions << c;
    return true;
}
