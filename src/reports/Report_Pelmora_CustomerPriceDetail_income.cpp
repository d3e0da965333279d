/*
 * Lists income by quotation. Statement builds one row per receipt entered in the date range whose
 * quotation has state TRUE, and LoadReport shows these rows with the period text as the Period
 * parameter.
 */
#include "Report_Pelmora_CustomerPriceDetail_income.h"

#include "ScreenOpener.h"

TReport_Pelmora_IncomePriceDetail_Frm* Report_Pelmora_IncomePriceDetail_Frm = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Pelmora_IncomePriceDetail_Frm"),
                                                [] { return new TReport_Pelmora_IncomePriceDetail_Frm; });
}

TReport_Pelmora_IncomePriceDetail_Frm::TReport_Pelmora_IncomePriceDetail_Frm(QWidget* parent)
    : TStatisticsScreen(QStringLiteral("Report_Pelmora_IncomePriceDetail_Frm"), QStringLiteral("收入统计"), parent)
{
    Report_Pelmora_IncomePriceDetail_Frm = this;
}

TReport_Pelmora_IncomePriceDetail_Frm::~TReport_Pelmora_IncomePriceDetail_Frm()
{
    if (Report_Pelmora_IncomePriceDetail_Frm == this)
        Report_Pelmora_IncomePriceDetail_Frm = nullptr;
}

ReportStatement TReport_Pelmora_IncomePriceDetail_Frm::Statement(const DateRange& range)
{
    // The range's values are bound twice because its condition appears twice: first in the
    // ReceiptBillCount subquery (%1), then in the outer WHERE (%2), matching their order in the
    // SQL text.
    QVariantList values = range.values();
    values += range.values();
    // ReceiptBillCount counts the quotation's receipts in the range, so each of its rows carries
    // the same count; two receipts give two rows, each with count 2.
    return {QStringLiteral("SELECT h.*, s.keyin_Date AS Payday, s.TotalPrice AS PayPrice, s.BillNo AS Receipt_BillNo, "
                           "(SELECT COUNT(*) FROM Receipt_Head r WHERE %1 AND r.QuotationNo = h.BillNo) "
                           "AS ReceiptBillCount "
                           // Quotations walked in BillNo order (SQLite keeps the join's
                           // order), so the first rows come before the last is read.
                           "FROM Query_Quotation_Head_list h CROSS JOIN Receipt_Head s "
                           "WHERE %2 AND h.state = TRUE AND s.QuotationNo = h.BillNo "
                           "ORDER BY h.BillNo, s.BillNo, s.id")
                .arg(range.condition(QStringLiteral("r.keyin_Date")), range.condition(QStringLiteral("s.keyin_Date"))),
            values};
}

bool TReport_Pelmora_IncomePriceDetail_Frm::LoadReport()
{
    const DateRange range = Range();
    return showStatement(Statement(range), QString::fromLatin1(kTemplate),
                         {{QStringLiteral("Period"), PeriodText(range)}});
}
