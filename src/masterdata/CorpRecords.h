#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

// Rules on customer and supplier records.
namespace CorpRecords {

// The numbers of the quotations that name the customers, customer by
// customer in the order given.
QStringList quotationsOf(const QStringList& customerCodes);
// The goods ("code name") that name the suppliers, supplier by supplier.
QStringList goodsOf(const QStringList& supplierCodes);
// True when a row of `table` (Client or Provider) other than the row with
// key `exceptId` holds `code`.
bool codeTaken(const QString& table, const QString& code, const QVariant& exceptId);

} // namespace CorpRecords
