#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <exception>

// The receipts of a quotation (Receipt_Head, QuotationNo = the quotation's
// BillNo) and its receipt lines (Receipt_Detail, HeadNo = the same number),
// without widgets. Each command runs in one transaction that holds the
// quotation's head row, so two clients never double a receipt or the lines.
// Errors are DbError (nothing written).
namespace ReceiptRecords {

inline const QString kNoQuotationText = QStringLiteral("该订货单不存在或尚未保存");

// True when the quotation is listed (stored and not marked deleted).
bool quotationExists(const QSqlDatabase& db, const QString& billNo);

// Gives a quotation without any receipt its deposit receipt (a new number,
// type 0, the deposit rounded to whole units). True when one was created.
bool ensureDepositReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user,
                          const QDate& today = QDate::currentDate());

// Replaces every deposit receipt of the quotation by one new one with the
// stored deposit; receipts added by hand stay.
void refreshDepositReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user,
                           const QDate& today = QDate::currentDate());

// A receipt added by hand: new number, type 1, the quotation's remark, no amount.
void addHandReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user,
                    const QDate& today = QDate::currentDate());

// Replaces the quotation's receipt lines by one line per goods name, size and
// unit of its goods lines (sums of quantity and amount, the average price;
// whole numbers, rounded half away from zero), in the order of each group's
// first line, and a freight line "运费" when the freight is above 0.
void buildReceiptDetail(const QSqlDatabase& db, const QString& billNo);

// What the receipts screen prepares as it opens, in one transaction: for a
// listed quotation (quotationExists) the deposit receipt as
// ensureDepositReceipt gives it and, when that went well, the receipt lines
// of a quotation without any (buildReceiptDetail). When the lines fail, only
// they are undone and linesError says why; any other failure undoes
// everything and depositError says why (with `listed` false when it failed
// before it could tell). Nothing is written for a quotation that is not
// listed.
struct Opening {
    bool listed = false;
    std::exception_ptr depositError, linesError;
    bool generated = false;
};
Opening openReceipts(const QSqlDatabase& db, const QString& billNo, const QString& user,
                     const QDate& today = QDate::currentDate());

} // namespace ReceiptRecords
