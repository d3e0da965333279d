#pragma once
#include "StatisticsScreen.h"

// Income statistics: the receipts entered in the range whose quotation is
// in effect, by quotation.
class TReport_Pelmora_IncomePriceDetail_Frm : public TStatisticsScreen {
    Q_OBJECT
public:
    explicit TReport_Pelmora_IncomePriceDetail_Frm(QWidget* parent = nullptr);
    ~TReport_Pelmora_IncomePriceDetail_Frm() override;

    static constexpr const char* kTemplate = "Corvendal_TongJi_ShouRu.json";

    // One row per receipt: every column of its quotation's row in
    // Query_Quotation_Head_list, the receipt's date (Payday), amount
    // (PayPrice) and number (Receipt_BillNo), and the number of the
    // quotation's receipts in the range (ReceiptBillCount); by quotation
    // number, then receipt number.
    static ReportStatement Statement(const DateRange& range);
    bool LoadReport() override;
};

extern TReport_Pelmora_IncomePriceDetail_Frm* Report_Pelmora_IncomePriceDetail_Frm;
