/*
 * Checks customer and supplier records with bound queries on the main connection. The two list
 * functions run one query per code and append the rows in the order the codes were given, so a
 * caller can show what still refers to those records. codeTaken counts the rows holding a code,
 * skipping one row by ID when one is given.
 */
#include "CorpRecords.h"

#include "Database.h"
#include "Public_data_model.h"

#include <QSqlQuery>

namespace CorpRecords {

QStringList quotationsOf(const QStringList& customerCodes)
{
    QStringList out;
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    // An empty list gives an empty result, and a code given twice has its rows listed twice.
    for (const QString& code : customerCodes) {
        QSqlQuery q = Database::exec(db, QStringLiteral("select BillNo from Quotation_Head where ClientNo=? order by BillNo"),
                                     {code});
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

QStringList goodsOf(const QStringList& supplierCodes)
{
    QStringList out;
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    for (const QString& code : supplierCodes) {
        QSqlQuery q = Database::exec(
            db, QStringLiteral("select Code, Goods_name from goods where Provide_corp=? order by Code"), {code});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    }
    return out;
}

bool codeTaken(const QString& table, const QString& code, const QVariant& exceptId)
{
    // Only these two fixed names ever reach the SQL text. Any name other than Provider, in any
    // letter case, means Client: "provider" gives Provider, while "Goods" gives Client.
    const QString t = table.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Provider")
                                                                                          : QStringLiteral("Client");
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    // With a null exceptId, every row holding the code counts.
    if (exceptId.isNull())
        return Database::scalar(db, QStringLiteral("select count(*) from ") + t + QStringLiteral(" where Corp_code=?"),
                                {code})
                   .toInt()
               > 0;
    return Database::scalar(db, QStringLiteral("select count(*) from ") + t + QStringLiteral(" where Corp_code=? and ID<>?"),
                            {code, exceptId})
               .toInt()
           > 0;
}

} // namespace CorpRecords
