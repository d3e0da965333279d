/*
 * Builds the value-list head query, finds which entries a coded column still uses, and computes a
 * goods-name line amount; the three functions are independent and keep no state.
 */
#include "ValueLists.h"

#include "AppError.h"
#include "Database.h"
#include "Money.h"
#include "Public_data_model.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

namespace ValueLists {

QString headsSql(bool allLists)
{
    if (allLists)
        return QStringLiteral("select distinct -1 as parent_id, TableName, FieldName, paramentname"
                              " from Sys_Status_Describe_head where isSystem_Param=0 order by paramentname");
    // The picker form binds the table name and then the column name, both compared without regard
    // to case; unlike the all-lists form, it does not exclude system lists.
    return QStringLiteral("select distinct -1 as parent_id, h.TableName, h.FieldName, h.paramentname"
                          " from Sys_Status_Describe_head h"
                          " where LOWER(h.TableName)=LOWER(?) and LOWER(h.FieldName)=LOWER(?)"
                          " order by h.paramentname");
}

QStringList entriesInUse(const QSqlDatabase& db, const QString& table, const QString& field,
                         const QStringList& values)
{
    // Table and column names go into the SQL text, so each must match this identifier pattern
    // first; a name that fails counts as missing and raises the same DbError.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QSqlRecord record = identifier.match(table).hasMatch() ? db.record(ModelTableName(db, table))
                                                                 : QSqlRecord();
    if (record.isEmpty())
        throw DbError(QStringLiteral("数据库中没有表“%1”。").arg(table));
    const int column = identifier.match(field).hasMatch() ? record.indexOf(field) : -1;
    if (column < 0)
        throw DbError(QStringLiteral("表“%1”中没有字段“%2”。").arg(table, field));

    // A coded column holds numbers; a text column holds the number's digits.
    const QMetaType type = record.field(column).metaType();
    const bool numeric = type.id() == QMetaType::Int || type.id() == QMetaType::LongLong
                         || type.id() == QMetaType::UInt || type.id() == QMetaType::ULongLong
                         || type.id() == QMetaType::Double || type.id() == QMetaType::Short;
    const QString statement = QStringLiteral("select count(*) from %1 where %2 = ?")
                                  .arg(ModelTableName(db, table), record.fieldName(column));
    QStringList used;
    for (const QString& raw : values) {
        const QString value = raw.trimmed();
        QVariant bound = value;
        if (numeric) {
            bool ok = false;
            // Example: " 12 " is trimmed and bound as 12, while "A3" or "1.5" fails toLongLong and
            // is skipped, even for a Double column. The result lists the untrimmed input.
            const qlonglong n = value.toLongLong(&ok);
            if (!ok)
                continue;  // not a number: no coded value can equal it
            bound = n;
        }
        if (Database::scalar(db, statement, {bound}).toLongLong() > 0)
            used << raw;
    }
    return used;
}

std::optional<Money> lineAmount(const QVariant& price, const QVariant& quantity)
{
    const Money p = Money::fromVariant(price);
    const Money q = Money::fromVariant(quantity);
    // Example: price 12.5 and quantity 3 give 37.5, rounded to two decimals; a price of 0 gives
    // nullopt.
    if (p.isZero() || q.isZero())
        return std::nullopt;
    return (q * p).rounded(2);
}

} // namespace ValueLists
