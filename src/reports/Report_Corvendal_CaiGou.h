#pragma once
#include "ReportScreen.h"

// The purchase order of a quotation: its lines with supplier and the
// supplier's goods code, without selling prices.
class TReport_CaiGou : public TDocumentReportScreen {
    Q_OBJECT
    Q_PROPERTY(QString PrintBillNo MEMBER PrintBillNo)
public:
    explicit TReport_CaiGou(QWidget* parent = nullptr);
    ~TReport_CaiGou() override;

    QString PrintBillNo;  // the quotation's BillNo

    static constexpr const char* kTemplate = "Corvendal_CaiGou.json";

    bool LoadReport() override;
};

extern TReport_CaiGou* Report_CaiGou;
