#include "Report_Pelmora_gain.h"

#include "AppError.h"
#include "ScreenOpener.h"

TReport_Pelmora_gain_frm* Report_Pelmora_gain_frm = nullptr;

namespace {
const ScreenOpener::Registration kRegistration(QStringLiteral("TReport_Pelmora_gain_frm"),
                                                [] { return new TReport_Pelmora_gain_frm; });
}

TReport_Pelmora_gain_frm::TReport_Pelmora_gain_frm(QWidget* parent)
    : TStatisticsScreen(QStringLiteral("Report_Pelmora_gain_frm"), QStringLiteral("利润统计"), parent)
{
    Report_Pelmora_gain_frm = this;
    piecesOnSqlite = false;
}

TReport_Pelmora_gain_frm::~TReport_Pelmora_gain_frm()
{
    if (Report_Pelmora_gain_frm == this)
        Report_Pelmora_gain_frm = nullptr;
}

ReportStatement TReport_Pelmora_gain_frm::Statement(const DateRange& range)
{
    QVariantList values = range.values();
    values += range.values();
    // Each part walks its rows in date order (payouts by their date index,
    // receipts by their date and amount index, CROSS JOIN keeping that
    // table outermost on SQLite), so that SQLite merges the two as they
    // come instead of sorting the whole before the first row.
    return {QStringLiteral(
                "SELECT a.paytime AS billdate, b.StatusName AS subject_name, 0 AS Income_price, "
                "a.totalprice AS PayoutPrice, a.remark AS remark "
                "FROM payout a CROSS JOIN Sys_Status_Describe b "
                "WHERE b.StatusValue = a.subject AND b.ParamentName = '费用名目' AND %1 "
                "UNION ALL "
                "SELECT s.keyin_Date AS billdate, '收款收据' AS subject_name, s.TotalPrice AS Income_price, "
                "0 AS PayoutPrice, "
                "COALESCE(h.Rummery, '') || CASE WHEN COALESCE(h.Add_ClientName, '') = '' THEN '' "
                "ELSE '(' || h.Add_ClientName || ')' END AS remark "
                "FROM Receipt_Head s CROSS JOIN Quotation_Head h "
                "WHERE %2 AND s.QuotationNo = h.BillNo AND h.state = TRUE "
                "ORDER BY billdate, Income_price, PayoutPrice")
                .arg(range.condition(QStringLiteral("a.paytime")), range.condition(QStringLiteral("s.keyin_Date"))),
            values};
}

bool TReport_Pelmora_gain_frm::LoadReport()
{
    const DateRange range = Range();
    // A report still reading keeps its rows before the days are read.
    if (!Report_Previwe_Frame1->finishReading())
        return false;
    ReportStatement statement;
    try {
        // Read in date pieces: PostgreSQL sorts only the first piece's rows
        // before the first page, the next ones meanwhile. SQLite merges the
        // two parts in their order as it reads them.
        statement = InDatePieces(&Statement, range, {{"payout", "paytime"}, {"Receipt_Head", "keyin_Date"}});
    } catch (const DbError& e) {
        showError(e.message());
        return false;
    }
    return showStatement(statement, QString::fromLatin1(kTemplate), {{QStringLiteral("Period"), PeriodText(range)}});
}
