/*
 * Prints customer price sheets. The codes come as a list or as comma text parsed by
 * setCorpCodesText. Statement turns them into one query whose pages follow the codes' order, or
 * reads the default price table when the list is empty.
 */
#include "Report_Pelmora_CustomerPrice.h"

#include "ScreenOpener.h"

TReport_Pelmora_CustomerPrice_Frm* Report_Pelmora_CustomerPrice_Frm = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Pelmora_CustomerPrice_Frm"),
                                                [] { return new TReport_Pelmora_CustomerPrice_Frm; });
}

TReport_Pelmora_CustomerPrice_Frm::TReport_Pelmora_CustomerPrice_Frm(QWidget* parent)
    : TDocumentReportScreen(QStringLiteral("Report_Pelmora_CustomerPrice_Frm"), QStringLiteral("客户单价表"), parent)
{
    Report_Pelmora_CustomerPrice_Frm = this;
}

TReport_Pelmora_CustomerPrice_Frm::~TReport_Pelmora_CustomerPrice_Frm()
{
    if (Report_Pelmora_CustomerPrice_Frm == this)
        Report_Pelmora_CustomerPrice_Frm = nullptr;
}

void TReport_Pelmora_CustomerPrice_Frm::setCorpCodesText(const QString& commaText)
{
    CorpCodes.clear();
    // For example " a, ,b," gives [a, b]: the split skips empty pieces, the trimmed check skips
    // blank ones, and duplicates are kept.
    for (const QString& code : commaText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!code.trimmed().isEmpty())
            CorpCodes << code.trimmed();
}

ReportStatement TReport_Pelmora_CustomerPrice_Frm::Statement(const QStringList& corpCodes)
{
    if (corpCodes.isEmpty())
        return {QStringLiteral("SELECT p.*, '' AS Sheet_Customer_Code, '' AS Sheet_Customer_Name "
                               "FROM base_Pelmora_Price_Table p"),
                {}};
    // Pages follow the order of the codes.
    QVariantList values;
    // The codes are bound twice, first for the IN list and then for the CASE below. For [C2, C1]
    // the values are C2, C1, C2, C1 and the order reads CASE p.Corp_code WHEN ? THEN 0 WHEN ? THEN
    // 1 END, so C2's rows come first.
    for (const QString& code : corpCodes)
        values << code;  // the IN list
    QString order = QStringLiteral("CASE p.Corp_code");
    // A code given twice keeps the position of its first WHEN, since CASE takes the first match.
    for (int i = 0; i < corpCodes.size(); ++i) {
        order += QStringLiteral(" WHEN ? THEN %1").arg(i);
        values << corpCodes[i];
    }
    order += QStringLiteral(" END");
    return {QStringLiteral("SELECT p.*, p.Corp_code AS Sheet_Customer_Code, "
                           "(SELECT MIN(COALESCE(NULLIF(c.Corp_name, ''), c.Linkman_name)) FROM Client c "
                           " WHERE c.Corp_code = p.Corp_code) AS Sheet_Customer_Name "
                           "FROM base_Pelmora_Customer_price_Table p WHERE p.Corp_code IN (")
                + SqlPlaceholders(int(corpCodes.size())) + QStringLiteral(") ORDER BY ") + order,
            values};
}

bool TReport_Pelmora_CustomerPrice_Frm::LoadReport()
{
    return showStatement(Statement(CorpCodes), QString::fromLatin1(kTemplate));
}
