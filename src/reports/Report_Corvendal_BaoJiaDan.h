#pragma once
#include "ReportScreen.h"

// The quotation print, in the normal or the warning layout.
class TReport_Corvendal_Quotation : public TDocumentReportScreen {
    Q_OBJECT
    Q_PROPERTY(QString PrintBillNo MEMBER PrintBillNo)
    Q_PROPERTY(bool WarningStyle MEMBER WarningStyle)
public:
    explicit TReport_Corvendal_Quotation(QWidget* parent = nullptr);
    ~TReport_Corvendal_Quotation() override;

    QString PrintBillNo;        // the quotation's BillNo
    bool WarningStyle = false;  // the layout with the notice

    static constexpr const char* kTemplate = "Corvendal_Quotation.json";
    static constexpr const char* kWarningTemplate = "Corvendal_Quotation_Warning.json";

    // One row per quotation line that has a goods record, with the quotation
    // head and customer (Query_tmp) and the goods' name, size, unit, supplier
    // and supplier's goods code, in line order. Also the purchase order's.
    static ReportStatement Statement(const QString& billNo);

    bool LoadReport() override;
};

extern TReport_Corvendal_Quotation* Report_Corvendal_Quotation;
