/*
 * Turns a DateRange into an SQL condition plus its bound values, and reads a day back from a row
 * value. condition() and values() test the same ends in the same order, so the placeholders and
 * the bound list always line up.
 */
#include "DateRange.h"

QString DateRange::condition(const QString& column) const
{
    QStringList parts;
    if (m_from.isValid())
        parts << column + QStringLiteral(" >= ?");
    if (m_to.isValid())
        parts << column + QStringLiteral(" < ?");
    if (parts.isEmpty())
        return QStringLiteral("1=1");
    return '(' + parts.join(QStringLiteral(" AND ")) + ')';
}

QVariantList DateRange::values() const
{
    QVariantList v;
    if (m_from.isValid())
        v << m_from;
    if (m_to.isValid())
        v << m_to.addDays(1);
    return v;
}

QDate dayOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // left(10) keeps only the "yyyy-MM-dd" part of the text, so a value that also carries a time
    // still reads as its day.
    return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
}
