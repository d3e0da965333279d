#include "PayoutRecords.h"

#include "AppError.h"
#include "BatchTableModel.h"

#include <QDateTime>
#include <QRegularExpression>

namespace PayoutRecords {

Kind kind(int payoutKind)
{
    switch (payoutKind) {
    case 0:
        return {QStringLiteral("0"), QStringLiteral("运输费"), QStringLiteral("运费")};
    case 1:
        return {QStringLiteral("1"), QStringLiteral("工资"), QStringLiteral("工资")};
    case 2:
        return {QStringLiteral("2"), QStringLiteral("日杂费"), QStringLiteral("日杂项")};
    case 4:
        return {QStringLiteral("3"), QStringLiteral("汇款"), QStringLiteral("汇款")};
    default:
        return {QString(), QStringLiteral("支出管理"), QStringLiteral("支出项")};
    }
}

void setupModel(BatchTableModel* model, int payoutKind)
{
    model->setTable(QStringLiteral("payout"));
    const QString subject = kind(payoutKind).subject;
    if (subject.isEmpty())
        model->setFilter(QString());
    else
        model->setFilter(QStringLiteral("subject = ?"), {subject});
    model->setSort(QStringLiteral("paytime, id"));
}

int appendNew(BatchTableModel* model, int payoutKind, const QDate& today)
{
    const int row = model->appendRow();
    try {
        model->setValue(row, QStringLiteral("paytime"), today);
        const QString subject = kind(payoutKind).subject;
        if (!subject.isEmpty())
            model->setValue(row, QStringLiteral("subject"), subject);
    } catch (...) {
        model->revertRow(row);
        throw;
    }
    return row;
}

QString missingText(const BatchTableModel* model, int row)
{
    QString names;
    if (model->value(row, QStringLiteral("subject")).toString().trimmed().isEmpty())
        names += QStringLiteral("费用名目,");
    const QVariant paytime = model->value(row, QStringLiteral("paytime"));
    if (paytime.isNull() || paytime.toString().trimmed().isEmpty())
        names += QStringLiteral("费用发生日期,");
    if (names.isEmpty())
        return QString();
    names.chop(1);
    return QStringLiteral("请填写[") + names + QLatin1Char(']');
}

QVariant amountValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int value = whole.match(t).hasMatch() ? t.toInt(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("支出金额“%1”不是有效的整数").arg(text));
    return value;
}

namespace {

QDate parseDay(const QString& t)
{
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch())
        m = packed.match(t);
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QTime parseTime(const QString& t)
{
    static const QRegularExpression time(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,3})?)?$"));
    const QRegularExpressionMatch m = time.match(t);
    if (!m.hasMatch())
        return QTime();
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

// A date, or a date and time, from text; invalid when it is neither.
QDateTime parseDateTime(const QString& text, bool* hasTime)
{
    QString t = text.trimmed();
    *hasTime = false;
    const int sep = t.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    QString timePart;
    if (sep > 0) {
        timePart = t.mid(sep + 1).trimmed();
        t = t.left(sep);
    }
    const QDate day = parseDay(t);
    if (!day.isValid())
        return QDateTime();
    if (timePart.isEmpty())
        return day.startOfDay();
    const QTime time = parseTime(timePart);
    if (!time.isValid())
        return QDateTime();
    *hasTime = time != QTime(0, 0);
    return QDateTime(day, time);
}

} // namespace

QVariant dateValue(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    bool hasTime = false;
    const QDateTime dt = parseDateTime(text, &hasTime);
    if (!dt.isValid())
        throw AppError(QStringLiteral("发生日期“%1”不是有效的日期").arg(text));
    return hasTime ? QVariant(dt) : QVariant(dt.date());
}

QString dateText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    QDateTime dt;
    bool hasTime = false;
    if (value.typeId() == QMetaType::QDate) {
        dt = value.toDate().startOfDay();
    } else if (value.typeId() == QMetaType::QDateTime) {
        dt = value.toDateTime();
        hasTime = dt.time() != QTime(0, 0);
    } else {
        dt = parseDateTime(value.toString(), &hasTime);
    }
    if (!dt.isValid())
        return value.toString();
    return dt.toString(hasTime ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd"));
}

void deleteRows(BatchTableModel* model, const QList<int>& rows)
{
    model->deleteRowsNow(rows);
    model->select();
}

} // namespace PayoutRecords
