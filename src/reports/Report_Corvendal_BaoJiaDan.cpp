/*
 * Prints a quotation through its document report screen, in the normal or the warning template.
 * The static Statement joins each quotation line to its head and to its goods record for one bill
 * number, and the purchase order print uses the same statement. LoadReport reads the public fields
 * that the opener sets before showing the screen.
 */
#include "Report_Corvendal_BaoJiaDan.h"

#include "ScreenOpener.h"

TReport_Corvendal_Quotation* Report_Corvendal_Quotation = nullptr;

namespace {
// Lets ScreenOpener create this screen from its class name.
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Corvendal_Quotation"),
                                                [] { return new TReport_Corvendal_Quotation; });
}

TReport_Corvendal_Quotation::TReport_Corvendal_Quotation(QWidget* parent)
    : TDocumentReportScreen(QStringLiteral("Report_Corvendal_Quotation"), QStringLiteral("订货单"), parent)
{
    Report_Corvendal_Quotation = this;
}

TReport_Corvendal_Quotation::~TReport_Corvendal_Quotation()
{
    if (Report_Corvendal_Quotation == this)
        Report_Corvendal_Quotation = nullptr;
}

ReportStatement TReport_Corvendal_Quotation::Statement(const QString& billNo)
{
    // Inner joins leave out lines that have no head or no goods row. The one value is bound to
    // HeadNo.
    return {QStringLiteral(
                "SELECT d.*, h.*, b.Goods_name, b.Goods_size, b.Corp_Goods_Code, b.Unit_name, b.provider_name, "
                "b.Corp_code "
                "FROM (Quotation_Detail d INNER JOIN Query_tmp h ON d.HeadNo = h.BillNo) "
                "INNER JOIN Query_Goods_With_Corp_Unit b ON d.GoodsNo = b.code "
                "WHERE d.HeadNo = ? ORDER BY d.SortNo, d.id"),
            {billNo}};
}

bool TReport_Corvendal_Quotation::LoadReport()
{
    // WarningStyle only chooses the template; the data and the PrintBillNo parameter are the same
    // for both.
    return showStatement(Statement(PrintBillNo),
                         QString::fromLatin1(WarningStyle ? kWarningTemplate : kTemplate),
                         {{QStringLiteral("PrintBillNo"), PrintBillNo}});
}
