/*
 * Declares the supplier card screen, its CorpCode property, template file and statement, and the
 * global pointer to the newest instance, which the constructor sets and the destructor clears.
 */
#pragma once
#include "ReportScreen.h"

// The card of one supplier.
class TReport_Provider_Address : public TDocumentReportScreen {
    Q_OBJECT
    Q_PROPERTY(QString CorpCode MEMBER CorpCode)
public:
    explicit TReport_Provider_Address(QWidget* parent = nullptr);
    ~TReport_Provider_Address() override;

    QString CorpCode;  // the supplier's Corp_code

    static constexpr const char* kTemplate = "Corvendal_ProviderAddr.json";

    static ReportStatement Statement(const QString& corpCode);
    bool LoadReport() override;
};

extern TReport_Provider_Address* Report_Provider_Address;
