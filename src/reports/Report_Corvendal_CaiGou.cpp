/*
 * Prints a quotation's purchase order. It runs the quotation screen's Statement for the same bill
 * number and shows it through its own template.
 */
#include "Report_Corvendal_CaiGou.h"

#include "Report_Corvendal_BaoJiaDan.h"
#include "ScreenOpener.h"

TReport_CaiGou* Report_CaiGou = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_CaiGou"),
                                                [] { return new TReport_CaiGou; });
}

TReport_CaiGou::TReport_CaiGou(QWidget* parent)
    : TDocumentReportScreen(QStringLiteral("Report_CaiGou"), QStringLiteral("采购单"), parent)
{
    Report_CaiGou = this;
}

TReport_CaiGou::~TReport_CaiGou()
{
    if (Report_CaiGou == this)
        Report_CaiGou = nullptr;
}

bool TReport_CaiGou::LoadReport()
{
    // Only the template differs from the quotation print, so the fields shown are decided by the
    // template.
    return showStatement(TReport_Corvendal_Quotation::Statement(PrintBillNo), QString::fromLatin1(kTemplate),
                         {{QStringLiteral("PrintBillNo"), PrintBillNo}});
}
