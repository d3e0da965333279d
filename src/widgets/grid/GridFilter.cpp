/*
 * Lists the columns a filter group names, and appends whole-day date-range conditions to a group.
 */
#include "GridFilter.h"

QList<int> GridFilter::columns() const
{
    QList<int> out;
    // Columns come in first-seen order, each once, with the group's own conditions before those of
    // its sub-groups (searched recursively).
    for (const auto& c : conditions)
        if (!out.contains(c.column))
            out << c.column;
    for (const auto& g : groups)
        for (int c : g.columns())
            if (!out.contains(c))
                out << c;
    return out;
}

bool GridFilter::addDayRange(int column, const QDate& from, const QDate& to)
{
    const auto text = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    GridCondition c;
    c.column = column;
    // Two valid dates give one Between condition, shown as both days in yyyy-MM-dd joined by ';'.
    // A single valid end gives a one-sided comparison that includes that day.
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
