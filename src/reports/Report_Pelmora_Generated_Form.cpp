/*
 * Shows the forms generated from one order form. FormKind arrives as an int, and kindOf maps it to
 * OrderFormRecords::FormKind. That kind picks the SQL from GeneratedForms, the template file and
 * the window title, and LoadReport passes HeadCode and the title as parameters.
 */
#include "Report_Pelmora_Generated_Form.h"

#include "GeneratedForms.h"
#include "OrderFormRecords.h"
#include "ScreenOpener.h"

TReport_Pelmora_Generated_Form_Frm* Report_Pelmora_Generated_Form_Frm = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Pelmora_Generated_Form_Frm"),
                                                [] { return new TReport_Pelmora_Generated_Form_Frm; });

OrderFormRecords::FormKind kindOf(int formKind)
{
    using OrderFormRecords::FormKind;
    // Only the WareOut and Shipment values are matched; 0 and any unknown number fall back to
    // Work.
    return formKind == int(FormKind::WareOut) ? FormKind::WareOut
           : formKind == int(FormKind::Shipment) ? FormKind::Shipment
                                                 : FormKind::Work;
}
} // namespace

TReport_Pelmora_Generated_Form_Frm::TReport_Pelmora_Generated_Form_Frm(QWidget* parent)
    : TDocumentReportScreen(QStringLiteral("Report_Pelmora_Generated_Form_Frm"), QStringLiteral("生成的单据"), parent)
{
    Report_Pelmora_Generated_Form_Frm = this;
}

TReport_Pelmora_Generated_Form_Frm::~TReport_Pelmora_Generated_Form_Frm()
{
    if (Report_Pelmora_Generated_Form_Frm == this)
        Report_Pelmora_Generated_Form_Frm = nullptr;
}

ReportStatement TReport_Pelmora_Generated_Form_Frm::Statement(int formKind, const QString& headCode)
{
    return {GeneratedForms::sql(kindOf(formKind)), {headCode}};
}

QString TReport_Pelmora_Generated_Form_Frm::TemplateFile(int formKind)
{
    // Ware-out forms print with their own template; work and shipment forms share the lined one.
    return QString::fromLatin1(kindOf(formKind) == OrderFormRecords::FormKind::WareOut ? kWareOutTemplate
                                                                                         : kLinedTemplate);
}

bool TReport_Pelmora_Generated_Form_Frm::LoadReport()
{
    // The title is set on the window and also passed as the Title parameter, so the template
    // receives the same kind name as the window.
    const QString title = OrderFormRecords::kindName(kindOf(FormKind));
    setWindowTitle(title);
    return showStatement(Statement(FormKind, HeadCode), TemplateFile(FormKind),
                         {{QStringLiteral("HeadCode"), HeadCode}, {QStringLiteral("Title"), title}});
}
