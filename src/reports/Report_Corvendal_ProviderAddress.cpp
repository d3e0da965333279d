/*
 * Prints the card of one supplier. The screen reads every Provider column of the rows with its
 * CorpCode, ordered by ID, and LoadReport hands them with the template file to showStatement.
 */
#include "Report_Corvendal_ProviderAddress.h"

#include "ScreenOpener.h"

TReport_Provider_Address* Report_Provider_Address = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Provider_Address"),
                                                [] { return new TReport_Provider_Address; });
}

TReport_Provider_Address::TReport_Provider_Address(QWidget* parent)
    : TDocumentReportScreen(QStringLiteral("Report_Provider_Address"), QStringLiteral("供应商资料打印"), parent)
{
    Report_Provider_Address = this;
}

TReport_Provider_Address::~TReport_Provider_Address()
{
    // The global points at the newest screen. It is cleared only while it still points here, so
    // closing an older screen leaves a newer one reachable.
    if (Report_Provider_Address == this)
        Report_Provider_Address = nullptr;
}

ReportStatement TReport_Provider_Address::Statement(const QString& corpCode)
{
    return {QStringLiteral("SELECT * FROM Provider WHERE Corp_code = ? ORDER BY ID"), {corpCode}};
}

bool TReport_Provider_Address::LoadReport()
{
    return showStatement(Statement(CorpCode), QString::fromLatin1(kTemplate));
}
