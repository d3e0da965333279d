/*
 * Runs read statements so that PostgreSQL streams their rows. sqlWithValues writes each value into
 * the statement text with the driver's own formatting; execStreamed uses that text on PostgreSQL
 * and falls back to a prepared, bound run on other engines or when marks and values differ in
 * number. runOnceKept builds the forward-only, high-precision query inside the caller's deque and
 * throws on failure.
 */
#include "StreamedQuery.h"

#include "Database.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

namespace {

QString valueText(const QSqlDriver* driver, const QVariant& value)
{
    // A null value becomes a cleared field of its type, so formatValue writes the driver's NULL
    // text rather than an empty value.
    QSqlField field(QString(), value.metaType());
    if (value.isNull())
        field.clear();
    else
        field.setValue(value);
    return driver->formatValue(field);
}

} // namespace

QString sqlWithValues(const QSqlDriver* driver, const QString& sql, const QVariantList& values)
{
    int marks = 0;
    const QString out = Database::replaceMarks(
        sql, [&](int i) { return i < values.size() ? valueText(driver, values.at(i)) : QString(); }, &marks);
    return marks == values.size() ? out : QString();
}

bool execStreamed(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    if (values.isEmpty())
        return q.exec(sql);
    const QSqlDriver* driver = q.driver();
    if (driver && driver->dbmsType() == QSqlDriver::PostgreSQL) {
        const QString text = sqlWithValues(driver, sql, values);
        // Empty text means the counts differ; the prepared run below then reports the error.
        if (!text.isEmpty())
            return q.exec(text);
    }
    // (marks and values that differ in number fail here, as a prepared run does)
    if (!q.prepare(sql))
        return false;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    return q.exec();
}

QSqlQuery& runOnceKept(std::deque<QSqlQuery>& keep, const QSqlDatabase& db, const QString& sql,
                       const QVariantList& values)
{
    // emplace_back on a deque leaves earlier elements in place, so the returned reference stays
    // valid as more queries are added.
    QSqlQuery& q = keep.emplace_back(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!execStreamed(q, sql, values))
        Database::fail(q);
    return q;
}
