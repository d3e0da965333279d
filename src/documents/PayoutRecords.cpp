/*
 * Maps a payout list kind to a subject code, title and label, and uses that subject to filter the
 * payout table's model and to prefill new rows. The remaining functions check a row's subject and
 * date, convert typed text through ColumnValues to the column's type, format a stored date for the
 * editor, and delete rows. setupModel and appendNew both read the subject from kind(), so for the
 * same kind they use the same subject.
 */
#include "PayoutRecords.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "ColumnValues.h"

#include <QDateTime>

namespace PayoutRecords {

// Kind 4 filters subject "3". Kind 3 and any other unlisted kind get an empty subject, which
// stands for every subject.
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
    // An empty subject clears the filter so all payout rows are listed; otherwise the subject is
    // bound as a parameter.
    if (subject.isEmpty())
        model->setFilter(QString());
    else
        model->setFilter(QStringLiteral("subject = ?"), {subject});
    model->setSort(QStringLiteral("paytime, id"));
}

int appendNew(BatchTableModel* model, int payoutKind, const QDate& today)
{
    const int row = model->appendRow();
    // If a setter throws, the row is reverted so no half-filled row stays in the cache, and the
    // error passes on.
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
    // Each name ends in a comma and only the last is chopped, so a row missing both gives
    // "请填写[费用名目,费用发生日期]".
    names.chop(1);
    return QStringLiteral("请填写[") + names + QLatin1Char(']');
}

QVariant amountValue(const QString& text)
{
    return ColumnValues::fromText(ColumnValues::typeOf(QStringLiteral("payout"), QStringLiteral("totalprice")),
                                  QStringLiteral("支出金额"), text);
}

QVariant dateValue(const QString& text)
{
    return ColumnValues::fromText(ColumnValues::typeOf(QStringLiteral("payout"), QStringLiteral("paytime")),
                                  QStringLiteral("发生日期"), text);
}

QString dateText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    QDateTime dt;
    bool hasTime = false;
    // A QDate never shows a time, and a QDateTime shows one only when it is not exactly midnight.
    // Other values are parsed as text, and text that does not parse is returned unchanged.
    if (value.typeId() == QMetaType::QDate) {
        dt = value.toDate().startOfDay();
    } else if (value.typeId() == QMetaType::QDateTime) {
        dt = value.toDateTime();
        hasTime = dt.time() != QTime(0, 0);
    } else {
        dt = ColumnValues::parseDateTime(value.toString(), &hasTime);
    }
    if (!dt.isValid())
        return value.toString();
    return dt.toString(hasTime ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd"));
}

void deleteRows(BatchTableModel* model, const QList<int>& rows)
{
    model->deleteRowsNow(rows);
    // Reading again keeps the cached rows and their indices in step with the database after the
    // delete.
    model->select();
}

} // namespace PayoutRecords
