#pragma once
#include "ReportScreen.h"

// The print of one receipt of a quotation: the receipt's number, date,
// amount (in figures and in Chinese capitals) and payer, the quotation's
// receipt lines and its total, paid and outstanding amounts.
class TReport_Corvendal_ShouJu : public TDocumentReportScreen {
    Q_OBJECT
    Q_PROPERTY(QString PrintBillNo MEMBER PrintBillNo)
public:
    explicit TReport_Corvendal_ShouJu(QWidget* parent = nullptr);
    ~TReport_Corvendal_ShouJu() override;

    QString PrintBillNo;  // the receipt's BillNo

    static constexpr const char* kTemplate = "Corvendal_ShouJu.json";

    // The receipt itself with its quotation's amounts and customer, as the
    // template's parameters (Param.Receipt_BillNo, ...); every value is null
    // when there is no such receipt. QuotationNo is the receipt's quotation.
    static QVariantMap HeadValues(const QString& receiptNo);
    // The receipt lines of quotation `quotationNo` (they belong to the
    // quotation and are shared by all its receipts) with the printed
    // receipt's number, type and remark, the unit names, the quotation's
    // amounts and its head (Query_tmp).
    static ReportStatement Statement(const QString& receiptNo, const QString& quotationNo);

    bool LoadReport() override;
};

extern TReport_Corvendal_ShouJu* Report_Corvendal_ShouJu;
