/*
 * Presents a source model's rows through a list of grid columns, filtered and sorted, and computes
 * the footer's counts and exact decimal sums. m_rows maps each shown row to a source row. rebuild
 * recomputes it from the filter and sort column, either as a model reset or as a layout change
 * that moves persistent indexes along. The source's signal handlers keep m_rows and the cached
 * sums in step between rebuilds. Cell text comes from formatValue (lookup, then format, then value
 * type), and the filter evaluates over that text and the raw value, cached per row.
 */
#include "GridModel.h"
#include "ColumnTypes.h"

#include "BatchTableModel.h"
#include "DataGrid.h"
#include "Money.h"

#include <QCollator>
#include <QDateTime>
#include <QMimeData>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <algorithm>
#include <deque>
#include <type_traits>
#include <utility>

// ---------------------------------------------------------------------------
// Exact decimal arithmetic for sums and number formats.

namespace {

// Runs `f` on a text read in place, as a QStringView or a QLatin1StringView.
template <typename F>
auto withText(QAnyStringView text, F&& f)
{
    // UTF-8 text is converted to a temporary QString first, while Latin-1 and UTF-16 views are
    // passed on as they are.
    return text.visit([&](auto s) {
        if constexpr (std::is_same_v<decltype(s), QUtf8StringView>)
            return f(QStringView(s.toString()));
        else
            return f(s);
    });
}

// Whether a text is empty or only white space.
bool isBlank(QAnyStringView text)
{
    return withText(text, [](auto t) { return t.trimmed().isEmpty(); });
}

// A text as UTF-16: in place, or converted into `buffer`.
QStringView asUtf16(QAnyStringView text, QVarLengthArray<QChar, 64>& buffer)
{
    // For Latin-1 or UTF-8 input the returned view points into `buffer`, so it lives only as long
    // as the buffer holds that text.
    return text.visit([&](auto s) -> QStringView {
        if constexpr (std::is_same_v<decltype(s), QStringView>) {
            return s;
        } else if constexpr (std::is_same_v<decltype(s), QLatin1StringView>) {
            buffer.resize(s.size());
            for (qsizetype i = 0; i < s.size(); ++i)
                buffer[i] = QChar(s.at(i));
            return QStringView(buffer.constData(), buffer.size());
        } else {
            const QString t = s.toString();
            buffer.resize(t.size());
            std::copy(t.cbegin(), t.cend(), buffer.begin());
            return QStringView(buffer.constData(), buffer.size());
        }
    });
}

// A number of a cell: null and blank cells hold none.
bool toMoney(const QVariant& v, Money& out)
{
    if (!v.isValid() || v.isNull())
        return false;
    // A text holding only blanks counts as no number, so blank cells are neither summed nor
    // compared as numbers.
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return false;
    bool ok = false;
    out = Money::fromVariant(v, &ok);
    return ok;
}

// A number with `decimals` places, or with more where its value has more
// (stored decimals are never hidden; padding zeros are not shown).
QString shownNumber(const Money& d, int decimals)
{
    // Trailing fraction zeros are trimmed to count the real places. For example, with 2 decimals,
    // 12.5000 trims to 12.5, which has 1 place, so d.toString(2) is used. 12.345 keeps its 3
    // places as they are.
    QString t = d.toString();
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const int places = point < 0 ? 0 : int(t.size() - point - 1);
    return places > decimals ? t : d.toString(decimals);
}

const QRegularExpression& numberPattern()
{
    // Matches a format's number placeholder: 0 or # digits, optional commas, and an optional
    // fraction of 0 or #. Capture 1 is the fraction including its point.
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
    // For example, '#,##0.00' has the fraction '.00', giving 2, and '0' gives 0. A format with no
    // placeholder gives -1.
    return frac.isEmpty() ? 0 : int(frac.size()) - 1;
}

QString applyNumberFormat(const QString& fmt, const QString& number)
{
    const auto m = numberPattern().match(fmt);
    // The placeholder is replaced by the number, so 'Sum 0.00' with '12.50' gives 'Sum 12.50'. A
    // format without a placeholder gets the number appended.
    if (!m.hasMatch())
        return fmt + number;
    QString out = fmt;
    out.replace(m.capturedStart(), m.capturedLength(), number);
    return out;
}

bool isDateFormat(const QString& fmt)
{
    // Any 'y', any 'd' or a double 'MM' marks a date format. A lone 'M' does not.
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
    // A blank between date and time, as in 'yyyy-MM-dd hh:mm:ss', is replaced by the ISO 'T' and
    // the text is parsed again.
    if (!dt.isValid() && s.size() > 10 && s[10] == QLatin1Char(' ')) {
        s[10] = QLatin1Char('T');
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    }
    if (!dt.isValid()) {
        // Last, the first ten characters are read as a bare ISO date at the start of that day.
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
        // Each 'd' must be a digit, 'T' may be a 'T' or a blank, and every other position must
        // match exactly. Only lengths 10, 16, 19 and 23 (day, minutes, seconds, milliseconds)
        // qualify.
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
        // Reads `len` characters starting at `at` as a decimal number. The layout check has
        // already made them all digits.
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
    // Other types and texts, and texts whose hour is 24, take the full date-time parse.
    return toDateTime(v).date();
}

using ColumnTypes::isNumberType;


// A LIKE pattern as an anchored expression; characters outside the BMP
// (surrogate pairs) are escaped whole.
QString likeToRegex(const QString& pattern)
{
    // '%' becomes '.*' and '_' becomes '.', and every other character is escaped so it matches
    // literally. For example, 'A_%' becomes the anchored form of 'A..*'.
    QString re;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%')) {
            re += QLatin1String(".*");
        } else if (c == QLatin1Char('_')) {
            re += QLatin1Char('.');
        } else {
            // A surrogate pair is escaped as one unit so the escape never splits it.
            const qsizetype len = c.isHighSurrogate() && i + 1 < pattern.size() && pattern[i + 1].isLowSurrogate() ? 2 : 1;
            re += QRegularExpression::escape(pattern.mid(i, len));
            i += len - 1;
        }
    }
    return QRegularExpression::anchoredPattern(re);
}

const char* opWord(GridOp op)
{
    // The operator word shown in the filter bar text. Between has a word here although the custom
    // filter dialog does not offer it.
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

} // namespace

// ---------------------------------------------------------------------------
// GridModel

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setSource(QAbstractItemModel* source)
{
    // The reset covers rewiring and resolving columns. rebuild(false) then fills m_rows inside a
    // reset of its own.
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    // m_batch is non-null only when the source is a BatchTableModel. Loading state, in-place texts
    // and field types are read from it.
    m_batch = qobject_cast<BatchTableModel*>(source);
    if (source) {
        // One reset of the grid for a reset of the source.
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            // Field positions may change with a reset, so columns are resolved again before the
            // rows are rebuilt.
            m_sums.clear();
            resolveColumns();
            rebuild(false);
        });
        // A layout change of the source is rebuilt as a layout change too, so persistent indexes
        // follow their source rows.
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { rebuild(true); });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& tl, const QModelIndex& br) {
                    m_sums.clear();
                    // A one-row change repaints that row if it is shown, and a wider change
                    // repaints every shown row. Neither refilters nor resorts.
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
            // Shown source rows at or after `first` move down by `count`. For example, inserting 3
            // rows at 5 turns a shown 7 into 10.
            const int count = last - first + 1;
            for (int& s : m_rows)
                if (s >= first)
                    s += count;
            // Rows still coming from the database meet the filter; a row
            // the user adds shows whatever it holds.
            QVector<int> shown;
            // Outside a batch load with an active, non-empty filter, every inserted row is shown
            // even if it fails the filter, until the next rebuild.
            const bool filtering = m_batch && m_batch->isLoading() && m_filterActive && !m_filter.isEmpty();
            for (int s = first; s <= last; ++s)
                if (!filtering || matches(s))
                    shown.push_back(s);
            if (!shown.isEmpty()) {
                // New rows go after all shown rows in source order, whatever the sort column. A
                // later rebuild puts them in place.
                const int at = int(m_rows.size());
                beginInsertRows(QModelIndex(), at, at + int(shown.size()) - 1);
                m_rows.append(shown);
                endInsertRows();
            }
            emit summariesChanged();
        });
        if (m_batch) {
            // The sort takes in the rows that came while it could not.
            connect(m_batch, &BatchTableModel::loadingChanged, this, [this](bool loading) {
                if (loading)
                    return;
                if (m_sortColumn >= 0 && m_sortColumn < m_columns.size())
                    rebuild(true);
                else
                    emit summariesChanged();
            });
        }
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex& p, int first, int last) {
                    if (p.isValid())
                        return;
                    m_sums.clear();
                    // Matching rows are removed one at a time from the end, so positions not yet
                    // visited stay valid.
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
            // Source rows after the removed range move up by `count`. Rows inside it are already
            // gone from m_rows.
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
    // A batch source resolves the field itself. Other models match a header caption without case.
    // The result is -1 when nothing matches.
    if (auto* b = qobject_cast<BatchTableModel*>(m_source.data()))
        return b->fieldIndex(field);
    for (int c = 0; c < m_source->columnCount(); ++c)
        if (m_source->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void GridModel::resolveColumns()
{
    // Cached sums record a source column, so they are dropped whenever columns are resolved again.
    m_sums.clear();
    for (auto& c : m_columns)
        c.sourceColumn = sourceFieldIndex(c.field);
}

int GridModel::addColumn(const GridColumn& c)
{
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.push_back(c);
    // The field is resolved at once, so a column added after setSource shows values right away.
    m_columns.back().sourceColumn = sourceFieldIndex(c.field);
    endInsertColumns();
    return at;
}

QVariant GridModel::rawValue(int row, int column) const
{
    const int s = sourceRow(row);
    // An out-of-range row or column, a missing source, or a column whose field the source lacks
    // gives an invalid value.
    if (s < 0 || column < 0 || column >= m_columns.size() || !m_source)
        return QVariant();
    const int sc = m_columns[column].sourceColumn;
    if (sc < 0)
        return QVariant();
    return m_source->index(s, sc).data(Qt::EditRole);
}

static bool sourceColumnIsNumeric(QAbstractItemModel* source, int sc)
{
    if (auto* b = qobject_cast<BatchTableModel*>(source))
        return isNumberType(b->record().field(sc).metaType().id());
    return false;
}

QString GridModel::formatValue(int column, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    const GridColumn& col = m_columns[column];
    // A lookup's text wins over any format, and the column format wins over the value's own type.
    if (col.lookup)
        return col.lookup->text(v);
    if (!col.format.isEmpty()) {
        if (isDateFormat(col.format)) {
            // A day-only format reads the day without building a date-time. A value that gives no
            // valid day shows its own text.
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
        // A number format applies only if the value parses as a number. Otherwise the type-based
        // cases below decide.
        if (has && toMoney(v, d))
            return applyNumberFormat(col.format, shownNumber(d, decimals));
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at midnight shows as the day alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                         : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        Money d;
        // Doubles go through Money with 0 minimum places. For example, 3.0 trims to '3' with no
        // places, so d.toString(0) is used.
        return toMoney(v, d) ? shownNumber(d, 0) : v.toString();
    }
    case QMetaType::QString: {
        // A number column whose engine gives its values as text ("3.0000").
        Money d;
        if (m_batch && sourceColumnIsNumeric(m_source, col.sourceColumn) && toMoney(v, d))
            return shownNumber(d, 0);
        return v.toString();
    }
    default:
        return v.toString();
    }
}

QString GridModel::displayText(int row, int column) const { return formatValue(column, rawValue(row, column)); }


void GridModel::sortRows(QVector<int>& rows) const
{
    // rebuild has already checked that m_sortColumn is in range. A column with no source field
    // leaves the rows as they came.
    const GridColumn& col = m_columns[m_sortColumn];
    if (col.sourceColumn < 0 || !m_source)
        return;
    // One key per row, computed once: blanks, then numbers, dates, texts.
    enum Kind { Blank, Number, Time, Text };
    // keys is indexed by source row, so a row's key is found from its number directly. For
    // numbers, `time` holds the index into `numbers`.
    struct Key {
        QAnyStringView text;
        qint64 time = 0;  // a time in ms; a number's index in `numbers`
        int order = 0;    // position before sorting (ties keep it)
        Kind kind = Blank;
    };
    std::vector<Money> numbers;
    // Texts are read in place where the grid shows the stored text (kept in
    // the keys); other cells are read as values (and look-ups shown as their
    // texts), kept only until their keys are made.
    std::vector<Key> keys(size_t(m_source->rowCount()));
    // isView marks the rows whose text was read in place. `values` holds the other rows' values in
    // row order and is consumed in that same order below.
    std::vector<char> isView(size_t(rows.size()), 0);
    std::vector<QVariant> values;
    std::deque<QString> owned;
    // A column of numbers also when the engine reports its type as text
    // (SQLite NUMERIC): typed values still waiting as text then count as numbers.
    bool numericColumn = !col.lookup && sourceColumnIsNumeric(m_source, col.sourceColumn);
    const bool inPlace = m_batch && !col.lookup;
    for (int i = 0; i < rows.size(); ++i) {
        // For a batch source without a lookup, textAt gives the stored text as a view. Where it
        // gives none, the value is read through the model.
        if (inPlace && m_batch->textAt(rows[i], col.sourceColumn, &keys[size_t(rows[i])].text)) {
            isView[size_t(i)] = 1;
            continue;
        }
        values.push_back(m_source->index(rows[i], col.sourceColumn).data(Qt::EditRole));
        // One typed number among the read values makes the whole column numeric, so texts read in
        // place are then parsed as numbers too.
        numericColumn = numericColumn || (!col.lookup && isNumberType(values.back().typeId()));
    }
    size_t nextValue = 0;
    for (int i = 0; i < rows.size(); ++i) {
        Key& k = keys[size_t(rows[i])];
        k.order = i;
        // In a text column the in-place view itself is the key. A blank text becomes a Blank key.
        if (isView[size_t(i)] && !numericColumn) {
            if (isBlank(k.text))
                k.text = QAnyStringView();
            else
                k.kind = Text;
            continue;
        }
        // In a numeric column the in-place text is turned into a value so it goes through the same
        // number parsing as the rest.
        const QVariant v = isView[size_t(i)] ? (k.text.isNull() ? QVariant() : QVariant(k.text.toString()))
                                             : std::move(values[nextValue++]);
        k.text = QAnyStringView();
        const bool blank = !v.isValid() || v.isNull()
                           || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
        if (blank) {
        } else if (Money m; !col.lookup && (numericColumn || isNumberType(v.typeId())) && toMoney(v, m)) {
            k.kind = Number;
            k.time = qint64(numbers.size());
            numbers.push_back(m);
        } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = toDateTime(v);
            if (dt.isValid()) {
                k.kind = Time;
                k.time = dt.toMSecsSinceEpoch();
            }
        } else {
            k.kind = Text;
            // `owned` is a deque, so strings that earlier keys point at stay where they are when
            // more are added.
            owned.push_back(col.lookup ? col.lookup->text(v) : v.toString());
            k.text = owned.back();
        }
    }
    values = {};
    QCollator collator;
    // Kinds compare first, Blank < Number < Time < Text, and a descending sort reverses this too,
    // putting blanks last. Within a kind, numbers and times compare by value, and texts use the
    // comparison passed in.
    auto compareWith = [&](const Key& x, const Key& y, auto&& texts) -> int {
        if (x.kind != y.kind)
            return x.kind < y.kind ? -1 : 1;
        switch (x.kind) {
        case Blank:
            return 0;
        case Number: {
            const Money& a = numbers[size_t(x.time)];
            const Money& b = numbers[size_t(y.time)];
            return a < b ? -1 : (b < a ? 1 : 0);
        }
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
    auto binary = [](const Key& x, const Key& y) { return QAnyStringView::compare(x.text, y.text); };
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
    // Collects where each ascending run starts, stopping once more than 32 are found. For example,
    // keys 1 2 5 3 4 give starts 0 and 3.
    auto runStarts = [&](const QVector<int>& v) {
        QVector<int> starts{0};
        for (int i = 1; i < v.size() && starts.size() <= 32; ++i)
            if (before(v[i], v[i - 1]))
                starts << i;
        return starts;
    };
    QVector<int> starts = runStarts(rows);
    if (starts.size() > 1) {
        // The reversed order is also measured and kept if it has fewer runs, so rows that arrive
        // in descending order form a single run.
        QVector<int> turned(rows.crbegin(), rows.crend());
        QVector<int> turnedStarts = runStarts(turned);
        if (turnedStarts.size() < starts.size()) {
            rows = std::move(turned);
            starts = std::move(turnedStarts);
        }
    }
    // More than 32 runs get a plain sort. Otherwise neighbouring runs are merged in pairs, round
    // after round, until one run remains.
    if (starts.size() > 32) {
        std::sort(rows.begin(), rows.end(), before);
    } else {
        starts << int(rows.size());
        while (starts.size() > 2) {
            QVector<int> merged{0};
            for (int j = 0; j + 1 < starts.size(); j += 2) {
                const int mid = starts[j + 1];
                // An odd last run has no partner: end equals mid, so the merge leaves it as it is.
                const int end = j + 2 < starts.size() ? starts[j + 2] : mid;
                std::inplace_merge(rows.begin() + starts[j], rows.begin() + mid, rows.begin() + end, before);
                merged << end;
            }
            if (merged.last() != rows.size())
                merged << int(rows.size());
            starts = std::move(merged);
        }
    }
    QVarLengthArray<QChar, 64> xBuffer, yBuffer;
    auto collated = [&](const Key& x, const Key& y) {
        // Each side has its own buffer, because asUtf16 may write into it and both views must stay
        // alive during the compare.
        return collator.compare(asUtf16(x.text, xBuffer), asUtf16(y.text, yBuffer));
    };
    // Every neighbour pair is checked under the collator. If all agree, the binary-sorted order is
    // final and no collation keys are built.
    bool agrees = true;
    for (int i = 1; i < rows.size() && agrees; ++i) {
        const Key& x = keys[size_t(rows[i - 1])];
        const Key& y = keys[size_t(rows[i])];
        const int c = compareWith(x, y, collated);
        // Equal neighbours must also keep their first order, matching the tie rule of `before`.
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
    // stable_sort keeps equal rows in their first order, so no `order` tie-break is needed here.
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
    // An inactive filter stays stored but lets every row through.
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
        // Persistent indexes (current cell, selection) are recorded by source row before m_rows
        // changes. They are then moved to that row's new position, or made invalid if the row is
        // no longer shown.
        const QModelIndexList old = persistentIndexList();
        QVector<int> oldSource;
        for (const QModelIndex& i : old)
            oldSource << sourceRow(i.row());
        m_rows = rows;
        if (!old.isEmpty()) {
            // Where each source row now stands.
            QVector<int> pos(m_source->rowCount(), -1);
            for (int r = 0; r < m_rows.size(); ++r)
                pos[m_rows[r]] = r;
            QModelIndexList now;
            for (int i = 0; i < old.size(); ++i) {
                const int r = oldSource[i] >= 0 && oldSource[i] < pos.size() ? pos[oldSource[i]] : -1;
                now << (r >= 0 ? index(r, old[i].column()) : QModelIndex());
            }
            changePersistentIndexList(old, now);
        }
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        // This is the path taken after the source is set or reset, where old positions mean
        // nothing.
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
    // Each call uses a fresh stamp, so a FilterCell cached by an earlier call is never reused,
    // even for the same source row.
    return evalGroup(m_filter, sourceRow);
}

GridModel::FilterCell& GridModel::filterCell(int column, int sourceRow) const
{
    // The cache is resized to the column count on demand, so columns added since the last use are
    // covered. Resizing also clears every stamp.
    if (m_cells.size() != m_columns.size()) {
        m_cells.resize(m_columns.size());
        m_cellStamps.fill(0, m_columns.size());
    }
    FilterCell& cell = m_cells[column];
    // A cached cell is reused only within one matches() call on the same row.
    if (m_cellRow == sourceRow && m_cellStamps[column] == m_cellStamp)
        return cell;
    const GridColumn& col = m_columns[column];
    cell.raw = col.sourceColumn >= 0 ? m_source->index(sourceRow, col.sourceColumn).data(Qt::EditRole) : QVariant();
    cell.text = formatValue(column, cell.raw);
    // The date-time parse is left until a date-time comparison needs it.
    cell.timeParsed = false;
    m_cellStamps[column] = m_cellStamp;
    m_cellRow = sourceRow;
    return cell;
}

bool GridModel::evalGroup(const GridFilter& g, int sourceRow) const
{
    // An empty group passes every row.
    if (g.isEmpty())
        return true;
    // Conditions are tested before sub-groups. An AND group stops at the first failure and an OR
    // group at the first success. If nothing stops it, an AND group passes and an OR group fails.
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

bool GridModel::shownText(int column, int sourceRow, QAnyStringView* text) const
{
    const GridColumn& col = m_columns[column];
    // The stored text is used only where the grid shows it unchanged: a batch source, no lookup,
    // no format and a resolved field.
    return m_batch && !col.lookup && col.format.isEmpty() && col.sourceColumn >= 0
           && m_batch->textAt(sourceRow, col.sourceColumn, text);
}

bool GridModel::evalCondition(const GridCondition& c, int sourceRow) const
{
    // A condition on a column that does not exist, or evaluated without a source, passes.
    if (c.column < 0 || c.column >= m_columns.size() || !m_source)
        return true;
    if ((c.op == GridOp::Like || c.op == GridOp::NotLike) && c.value.typeId() == QMetaType::QString) {
        // "%text%" without wildcards inside: a plain search in the shown text.
        const QString& pattern = *static_cast<const QString*>(c.value.constData());
        if (pattern.size() >= 2 && pattern.startsWith(QLatin1Char('%')) && pattern.endsWith(QLatin1Char('%'))) {
            const QStringView inner = QStringView(pattern).mid(1, pattern.size() - 2);
            if (!inner.contains(QLatin1Char('%')) && !inner.contains(QLatin1Char('_'))) {
                QAnyStringView text;
                QVarLengthArray<QChar, 64> buffer;
                // The search ignores case. When the text is read in place, no FilterCell is filled
                // for this row.
                const bool m = shownText(c.column, sourceRow, &text)
                                   ? asUtf16(text, buffer).contains(inner, Qt::CaseInsensitive)
                                   : filterCell(c.column, sourceRow).text.contains(inner, Qt::CaseInsensitive);
                return c.op == GridOp::Like ? m : !m;
            }
        }
    }
    const GridColumn& col = m_columns[c.column];
    FilterCell& cell = filterCell(c.column, sourceRow);
    const QVariant& raw = cell.raw;
    const QString& text = cell.text;
    // A cell counts as null when its value is missing or null or its shown text is empty. Blank
    // texts and empty lookup texts therefore count as null too.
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
        // A date operand compares by day only, ignoring any time in the cell. A cell that yields
        // no valid day makes the comparison fail.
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
        // Numbers compare exactly when both sides parse and the column has no lookup. Otherwise
        // the shown text is compared with the operand's text in locale order.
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
        // Each LIKE expression is compiled once per pattern and kept until the filter changes. It
        // matches case-insensitively, and '%' also spans line breaks.
        auto it = m_likeCache.find(pattern);
        if (it == m_likeCache.end())
            it = m_likeCache.insert(pattern, QRegularExpression(likeToRegex(pattern),
                                                                QRegularExpression::CaseInsensitiveOption
                                                                    | QRegularExpression::DotMatchesEverythingOption));
        const bool m = it->match(text).hasMatch();
        return c.op == GridOp::Like ? m : !m;
    }
    case GridOp::Equal:
        // A null cell never equals anything. Below, it always counts as different and fails every
        // ordering comparison.
        if (isNull)
            return false;
        return compare(c.value, &ok) == 0 && ok;
    case GridOp::NotEqual:
        if (isNull)
            return true;
        // A date comparison that fails counts as not equal.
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
        // Between includes both bounds, and fails if either comparison fails.
        const bool r = compare(c.value, &ok) >= 0 && compare(c.value2, &ok2) <= 0;
        return r && ok && ok2;
    }
    }
    return true;
}

void GridModel::setFilter(const GridFilter& f)
{
    m_filter = f;
    // Setting a filter always activates it. The LIKE cache is cleared because its patterns belong
    // to the old filter.
    m_filterActive = true;
    m_likeCache.clear();
    rebuild(true);
    emit filterChanged();
}

void GridModel::setFilterActive(bool on)
{
    // An unchanged state skips both the rebuild and the signal.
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
    // A condition's own displayText wins. Otherwise dates show as yyyy-MM-dd and other values in
    // single quotes, and Between joins its two values with ';'.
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
    // A sub-group with two or more parts is wrapped in parentheses. The top level and single-part
    // groups are left bare.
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
    // Asking again for the present column and order does not rebuild.
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    setSortColumn(column, order);
}

QString GridModel::summaryText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const GridColumn& col = m_columns[column];
    // Counted and summed once every row is in.
    if (m_batch && m_batch->isLoading())
        return QString();
    switch (col.summary) {
    case GridSummary::None:
        return QString();
    case GridSummary::Count:
        // The count is of shown rows, so it follows the filter.
        return applyNumberFormat(col.summaryFormat, QString::number(m_rows.size()));
    case GridSummary::Sum: {
        const auto cached = m_sums.constFind(column);
        // A cached sum is reused only while its format and source column are unchanged. Any data
        // or row change of the source clears the cache.
        if (cached != m_sums.constEnd() && cached->format == col.summaryFormat
            && cached->sourceColumn == col.sourceColumn)
            return cached->text;
        Money total;
        for (int r = 0; r < m_rows.size(); ++r) {
            Money d;
            if (toMoney(rawValue(r, column), d))
                total += d;
        }
        // Decimals come from the summary format, and a format with no placeholder gives 0 instead
        // of -1. For example, '0.00' gives 2 decimals.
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
    // Lookup columns are always left-aligned. Other columns align right when the source field is
    // numeric or the cell's value is a number.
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
    // The hook gets the source row. Its colours win, and a colour it leaves invalid, or a hook
    // that throws, falls back to the column's content colours.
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
    // Every shown cell is told its colours may have changed.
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
    // The value is written to the mapped source row and field. The grid then updates through the
    // source's dataChanged handler.
    return m_source->setData(m_source->index(sourceRow(index.row()), col.sourceColumn), value, Qt::EditRole);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    const GridColumn& col = m_columns[index.column()];
    // A cell is editable only when the grid and the column allow it and the source cell itself is
    // editable.
    if (m_editable && !col.readOnly && col.sourceColumn >= 0 && m_source
        && (m_source->flags(m_source->index(sourceRow(index.row()), col.sourceColumn)) & Qt::ItemIsEditable))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    // Vertical headers show no row numbers.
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
    // Several selected cells of one row give that row once. Rows go out in grid order as source
    // row numbers, one per line.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    for (int r : rows)
        lines << QString::number(sourceRow(r));
    auto* m = new QMimeData;
    m->setData(QString::fromLatin1(DataGrid::kRowsMimeType), lines.join(QLatin1Char('\n')).toUtf8());
    return m;
}
