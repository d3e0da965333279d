#pragma once
#include "ReportScreen.h"

// The shipment form of an order form: its lines with the names of their
// coded columns, the order form's head and customer.
class TReport_Pelmora_Shipment_Form_Frm : public TDocumentReportScreen {
    Q_OBJECT
    Q_PROPERTY(QString HeadCode MEMBER HeadCode)
public:
    explicit TReport_Pelmora_Shipment_Form_Frm(QWidget* parent = nullptr);
    ~TReport_Pelmora_Shipment_Form_Frm() override;

    QString HeadCode;  // the order form's Order_Form_Code

    static constexpr const char* kTemplate = "Pelmora_ShipmentForm.json";

    static ReportStatement Statement(const QString& headCode);
    bool LoadReport() override;
};

extern TReport_Pelmora_Shipment_Form_Frm* Report_Pelmora_Shipment_Form_Frm;
