#pragma once
#include "ReportScreen.h"

#include <QStringList>

// Customer price sheets: one page per price row of the given customers, in
// the order of the codes; the default sheet when no code is given.
class TReport_Pelmora_CustomerPrice_Frm : public TDocumentReportScreen {
    Q_OBJECT
    Q_PROPERTY(QStringList CorpCodes MEMBER CorpCodes)
    Q_PROPERTY(QString CorpCodesText READ corpCodesText WRITE setCorpCodesText)
public:
    explicit TReport_Pelmora_CustomerPrice_Frm(QWidget* parent = nullptr);
    ~TReport_Pelmora_CustomerPrice_Frm() override;

    // The customers to print; empty for the default sheet. Openers that
    // hold comma-separated text use setCorpCodesText (blanks around a code
    // and empty entries are dropped).
    QStringList CorpCodes;
    void setCorpCodesText(const QString& commaText);
    QString corpCodesText() const { return CorpCodes.join(QLatin1Char(',')); }

    static constexpr const char* kTemplate = "Pelmora_CustomerPrice.json";

    // Every price column with Sheet_Customer_Code and Sheet_Customer_Name
    // (both empty on the default sheet, whose Corp_code only carries the
    // code of the customer copied last).
    static ReportStatement Statement(const QStringList& corpCodes);
    bool LoadReport() override;
};

extern TReport_Pelmora_CustomerPrice_Frm* Report_Pelmora_CustomerPrice_Frm;
