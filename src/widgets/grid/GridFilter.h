#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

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
