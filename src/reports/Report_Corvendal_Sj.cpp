/*
 * Prints one receipt of a quotation. LoadReport first reads the receipt's head through HeadValues,
 * which yields the template parameters and the receipt's QuotationNo. That number then selects the
 * quotation's receipt lines in Statement, and both go to showStatement together. A failed head
 * read is shown to the user and stops the load before any lines are read.
 */
#include "Report_Corvendal_Sj.h"

#include "AppError.h"
#include "Database.h"
#include "Money.h"
#include "Public_data_model.h"
#include "ScreenOpener.h"

#include <QSqlRecord>

TReport_Corvendal_ShouJu* Report_Corvendal_ShouJu = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Corvendal_ShouJu"),
                                                [] { return new TReport_Corvendal_ShouJu; });

// Parameter name -> column of the head statement.
const QList<QPair<QString, QString>> kHeadColumns = {
    {QStringLiteral("Receipt_BillNo"), QStringLiteral("BillNo")},
    {QStringLiteral("QuotationNo"), QStringLiteral("QuotationNo")},
    {QStringLiteral("Receipt_Amount"), QStringLiteral("TotalPrice")},
    {QStringLiteral("Receipt_Date"), QStringLiteral("keyin_Date")},
    {QStringLiteral("Receipt_User"), QStringLiteral("keyin_User")},
    {QStringLiteral("Receipt_Remark"), QStringLiteral("remark")},
    {QStringLiteral("Receipt_TypeName"), QStringLiteral("Type_Name")},
    {QStringLiteral("Quotation_Total"), QStringLiteral("Total_Price")},
    {QStringLiteral("Quotation_Paid"), QStringLiteral("sum_payed_money")},
    {QStringLiteral("Quotation_Leave"), QStringLiteral("Leave_money")},
    {QStringLiteral("Client_Name"), QStringLiteral("Client_Name")},
    {QStringLiteral("Rummery"), QStringLiteral("Rummery")},
    {QStringLiteral("Client_Telephone"), QStringLiteral("telephon")},
};

// True for Receipt_Amount and for every Quotation_ parameter (Total, Paid, Leave), the values
// HeadValues turns into money text.
bool isMoneyParam(const QString& name)
{
    return name == QLatin1String("Receipt_Amount") || name.startsWith(QLatin1String("Quotation_"));
}

} // namespace

TReport_Corvendal_ShouJu::TReport_Corvendal_ShouJu(QWidget* parent)
    : TDocumentReportScreen(QStringLiteral("Report_Corvendal_ShouJu"), QStringLiteral("收款收据"), parent)
{
    Report_Corvendal_ShouJu = this;
}

TReport_Corvendal_ShouJu::~TReport_Corvendal_ShouJu()
{
    if (Report_Corvendal_ShouJu == this)
        Report_Corvendal_ShouJu = nullptr;
}

QVariantMap TReport_Corvendal_ShouJu::HeadValues(const QString& receiptNo)
{
    // The LEFT JOIN keeps a receipt whose quotation has no Query_tmp row, with the quotation
    // amounts and customer null. Type_Name comes from the status tables whose head names table
    // receipt_head and field billtype in any letter case, and BillType is compared as text. MIN
    // picks one name when several match.
    QSqlQuery q = Database::exec(
        TDataModule1::ADOConnection_Main(),
        QStringLiteral(
            "SELECT rh.BillNo, rh.QuotationNo, rh.TotalPrice, rh.keyin_Date, rh.keyin_User, rh.remark, "
            "(SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh "
            " WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'receipt_head' "
            " AND LOWER(vh.FieldName) = 'billtype' AND d.StatusValue = CAST(rh.BillType AS VARCHAR(20))) AS Type_Name, "
            "t.Head_Total_Price AS Total_Price, t.Head_Payed_Money AS sum_payed_money, "
            "t.Head_Leave_Money AS Leave_money, t.Client_Name, t.Rummery, t.telephon "
            "FROM Receipt_Head rh "
            "LEFT JOIN Query_tmp t ON t.BillNo = rh.QuotationNo "
            "WHERE rh.BillNo = ? ORDER BY rh.id"),
        {receiptNo});
    // Only the first row is used. With no receipt, found is false and every parameter below is
    // inserted as null rather than left out.
    const bool found = q.next();
    const QSqlRecord rec = q.record();
    QVariantMap values;
    for (const auto& [param, column] : kHeadColumns) {
        QVariant v = found ? q.value(rec.indexOf(column)) : QVariant();
        // Null money values stay null; any other value goes through Money and is stored as the
        // text of its toString(2).
        if (isMoneyParam(param) && !v.isNull())
            v = Money::fromVariant(v).toString(2);
        values.insert(param, v);
    }
    return values;
}

ReportStatement TReport_Corvendal_ShouJu::Statement(const QString& receiptNo, const QString& quotationNo)
{
    // Placeholders are positional: first the three quotation numbers for the amount subqueries,
    // then the receipt number and the quotation number of the WHERE clause, in the order of the
    // value list.
    return {QStringLiteral(
                "SELECT d.*, rh.BillNo AS Receipt_BillNo, rh.BillType AS Receipt_BillType, "
                "rh.remark AS Receipt_Remark, "
                "(SELECT MIN(Unit_name) FROM unit WHERE unit_code = d.GoodsClassUnit) AS unit_name, "
                "(SELECT Leave_money FROM Query_Quotation_Head_list WHERE BillNo = ?) AS Leave_money, "
                "(SELECT sum_payed_money FROM Query_Quotation_Head_list WHERE BillNo = ?) AS payed_money, "
                "(SELECT Total_Price FROM Query_Quotation_Head_list WHERE BillNo = ?) AS Quotation_Total_Price, "
                "h.* "
                "FROM (Receipt_Detail d INNER JOIN Receipt_Head rh ON d.HeadNo = rh.QuotationNo) "
                "INNER JOIN Query_tmp h ON d.HeadNo = h.BillNo "
                "WHERE rh.BillNo = ? AND d.HeadNo = ? ORDER BY d.id"),
            {quotationNo, quotationNo, quotationNo, receiptNo, quotationNo}};
}

bool TReport_Corvendal_ShouJu::LoadReport()
{
    QVariantMap head;
    try {
        head = HeadValues(PrintBillNo);
    } catch (const AppError& e) {
        showError(e.message());
        return false;
    }
    // A missing receipt leaves QuotationNo null, which toString turns into an empty string, so the
    // lines statement then matches HeadNo against that empty string.
    const QString quotationNo = head.value(QStringLiteral("QuotationNo")).toString();
    return showStatement(Statement(PrintBillNo, quotationNo), QString::fromLatin1(kTemplate), head);
}
