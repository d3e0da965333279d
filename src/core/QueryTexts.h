#pragma once
#include <QString>

#include <functional>

class QSqlQuery;

// Reads the rows of an executed query as texts: each cell as
// QSqlQuery::value(i).toString() gives it (a null as an empty text), without
// a value object per cell where the engine allows it: straight from SQLite's
// statement, and text columns from PostgreSQL's result.
namespace QueryTexts {

// Calls `row` with the row's `count` texts for every row of `q` (executed,
// before its first row). A failed read throws DbError.
void forEachRow(QSqlQuery& q, const std::function<void(const QString* cells, int count)>& row);

} // namespace QueryTexts
