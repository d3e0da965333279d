#pragma once
#include "ReportScreen.h"

// The work, ware-out or shipment forms generated from one order form, heads
// and lines, shown read-only in the preview for printing and export.
class TReport_Pelmora_Generated_Form_Frm : public TDocumentReportScreen {
    Q_OBJECT
    Q_PROPERTY(QString HeadCode MEMBER HeadCode)
    Q_PROPERTY(int FormKind MEMBER FormKind)
public:
    explicit TReport_Pelmora_Generated_Form_Frm(QWidget* parent = nullptr);
    ~TReport_Pelmora_Generated_Form_Frm() override;

    QString HeadCode;  // the order form's Order_Form_Code
    int FormKind = 0;  // OrderFormRecords::FormKind: work, ware-out, shipment

    // Work and shipment forms: their lines; the ware-out form: its summaries.
    static constexpr const char* kLinedTemplate = "Pelmora_GeneratedForm.json";
    static constexpr const char* kWareOutTemplate = "Pelmora_WareOutForm.json";

    static ReportStatement Statement(int formKind, const QString& headCode);
    static QString TemplateFile(int formKind);
    bool LoadReport() override;
};

extern TReport_Pelmora_Generated_Form_Frm* Report_Pelmora_Generated_Form_Frm;
