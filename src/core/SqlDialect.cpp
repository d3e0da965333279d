#include "SqlDialect.h"

#include "Database.h"
#include "Public_unit.h"

namespace SqlDialect {

bool isAccess()
{
    return !SoftwareInfo || SoftwareInfo->IsAccess;
}

bool isAccess(const QSqlDatabase& db)
{
    return !Database::isPostgres(db);
}

QString pick(const QString& accessText, const QString& serverText)
{
    return isAccess() ? accessText : serverText;
}

QString pick(const QSqlDatabase& db, const QString& accessText, const QString& serverText)
{
    return isAccess(db) ? accessText : serverText;
}

QString forUpdate(const QSqlDatabase& db)
{
    return pick(db, QString(), QStringLiteral(" FOR UPDATE"));
}

QString dateOf(const QString& expr)
{
    return pick(QStringLiteral("date(%1)"), QStringLiteral("CAST(%1 AS DATE)")).arg(expr);
}

QString yearOf(const QString& expr)
{
    return pick(QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)"),
                QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)"))
        .replace(QLatin1String("%1"), expr);
}

QString monthOf(const QString& expr)
{
    return pick(QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)"),
                QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)"))
        .replace(QLatin1String("%1"), expr);
}

QString dayOf(const QString& expr)
{
    return pick(QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)"),
                QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)"))
        .replace(QLatin1String("%1"), expr);
}

} // namespace SqlDialect
