#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

// A range of whole days [from, to]. In SQL it is the half-open range
// [from, to + 1 day), so every moment of the last day counts on both engines
// (ISO text in SQLite, timestamps on the server). A null end is open.
class DateRange {
public:
    DateRange() = default;
    DateRange(const QDate& from, const QDate& to) : m_from(from), m_to(to) {}

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }

    // "(column >= ? AND column < ?)", one side when the other end is open,
    // "1=1" when both are. Bind values() in order.
    QString condition(const QString& column) const;
    QVariantList values() const;

private:
    QDate m_from;
    QDate m_to;
};

// The day of a date read from a row (text on SQLite, a date or timestamp on
// the server); null for a null or unreadable value.
QDate dayOf(const QVariant& v);
