/*
 * Prints the shipment form of one order form. Statement reads every Query_Order_form_GoodsAll row
 * whose head_code is HeadCode, ordered by ID, and LoadReport shows them with the template, also
 * passing HeadCode as a parameter.
 */
#include "Report_Pelmora_Shipment_Form.h"

#include "ScreenOpener.h"

TReport_Pelmora_Shipment_Form_Frm* Report_Pelmora_Shipment_Form_Frm = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Pelmora_Shipment_Form_Frm"),
                                                [] { return new TReport_Pelmora_Shipment_Form_Frm; });
}

TReport_Pelmora_Shipment_Form_Frm::TReport_Pelmora_Shipment_Form_Frm(QWidget* parent)
    : TDocumentReportScreen(QStringLiteral("Report_Pelmora_Shipment_Form_Frm"), QStringLiteral("收款收据"), parent)
{
    Report_Pelmora_Shipment_Form_Frm = this;
}

TReport_Pelmora_Shipment_Form_Frm::~TReport_Pelmora_Shipment_Form_Frm()
{
    // Cleared only while the global still points to this screen, so an older screen closing leaves
    // a newer one in place.
    if (Report_Pelmora_Shipment_Form_Frm == this)
        Report_Pelmora_Shipment_Form_Frm = nullptr;
}

ReportStatement TReport_Pelmora_Shipment_Form_Frm::Statement(const QString& headCode)
{
    return {QStringLiteral("SELECT * FROM Query_Order_form_GoodsAll WHERE head_code = ? ORDER BY ID"), {headCode}};
}

bool TReport_Pelmora_Shipment_Form_Frm::LoadReport()
{
    return showStatement(Statement(HeadCode), QString::fromLatin1(kTemplate),
                         {{QStringLiteral("HeadCode"), HeadCode}});
}
