#include "StreamedQuery.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

namespace {

QString valueText(const QSqlDriver* driver, const QVariant& value)
{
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
    QString out;
    out.reserve(sql.size() + values.size() * 12);
    qsizetype next = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A quoted text or name, with its doubled quotes, goes over whole.
            qsizetype end = i + 1;
            while (end < n) {
                if (sql.at(end) == c) {
                    if (end + 1 < n && sql.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out += QStringView(sql).mid(i, qMin(end, n - 1) - i + 1);
            i = end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'?') {
            if (next >= values.size())
                return QString();
            out += valueText(driver, values.at(next++));
        } else {
            out += c;
        }
    }
    return next == values.size() ? out : QString();
}

bool execStreamed(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    if (values.isEmpty())
        return q.exec(sql);
    const QSqlDriver* driver = q.driver();
    if (driver && driver->dbmsType() == QSqlDriver::PostgreSQL) {
        const QString text = sqlWithValues(driver, sql, values);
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
