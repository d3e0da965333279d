#pragma once
#include "ReportEngine.h"

#include <QObject>
#include <QStringList>

class QDialog;
class QWidget;

// The customer address labels: one label per customer with the recipient,
// the company and the address with country and telephone, two columns of
// three labels on A4. A new report object is made for each print.
class TQuickReport_ClientAddr : public QObject {
    Q_OBJECT
public:
    explicit TQuickReport_ClientAddr(QObject* parent = nullptr);

    static QString ReportTitle() { return QStringLiteral("客户地址打印"); }

    // Reads the customers with these codes (ADOQuery1), in the order of their
    // ids; the codes are bound as one value (a JSON array). `allCustomers`
    // reads every customer. An empty list reads no rows.
    void SelectCustomers(const QStringList& corpCodes, bool allCustomers = false);
    // The codes as the text of a JSON array of strings (bound as one value).
    static QString CodeArray(const QStringList& codes);
    // The rows read by the last selection.
    const ReportDataSet& ADOQuery1() const { return m_rows; }

    // The page, the label band and its three texts.
    static ReportTemplate LabelTemplate();
    // The address as printed: the address, two blanks and the country when
    // there is one, then a blank, a line break and the foreign telephone.
    static QString AddressText(const QVariant& address, const QVariant& country, const QVariant& foreignTelephone);

    PreparedReport Prepare() const;
    // The report's own preview window (modal), from which the user prints.
    QDialog* CreatePreview(QWidget* parent = nullptr) const;
    void PreviewModal() const;

private:
    ReportDataSet m_rows;
};

extern TQuickReport_ClientAddr* QuickReport_ClientAddr;

// Prints labels of the given customers: replaces the report object in
// QuickReport_ClientAddr with a new one, reads the customers and shows the
// preview. Database errors are shown to the user.
void PrintClientAddressLabels(const QStringList& corpCodes);
