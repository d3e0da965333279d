#pragma once
#include "StatisticsScreen.h"

// Profit statistics: payouts and receipts of quotations in effect in date
// order, so that the report totals income against expense.
class TReport_Pelmora_gain_frm : public TStatisticsScreen {
    Q_OBJECT
public:
    explicit TReport_Pelmora_gain_frm(QWidget* parent = nullptr);
    ~TReport_Pelmora_gain_frm() override;

    static constexpr const char* kTemplate = "Corvendal_TongJi_LiRun.json";

    // Rows billdate, subject_name, Income_price, PayoutPrice, remark: each
    // payout in the range whose subject has a name in "费用名目", and each
    // receipt in the range of a quotation in effect (subject_name "收款收据",
    // remark the quotation's restaurant and, in brackets, its customer); at
    // the same moment payouts come first.
    static ReportStatement Statement(const DateRange& range);
    bool LoadReport() override;
};

extern TReport_Pelmora_gain_frm* Report_Pelmora_gain_frm;
