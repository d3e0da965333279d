#pragma once
#include "Report_Previwe.h"

#include <QDialog>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// A report screen's statement: SQL with '?' placeholders and the values to
// bind, in order. When it has pieces, the report reads them one after
// another instead: their rows together are the statement's rows.
struct ReportStatement {
    QString sql;
    QVariantList values;
    QList<StatementPiece> pieces = {};
};

// What every report screen shares: a maximised dialog with the preview
// frame Report_Previwe_Frame1. A screen builds its statement, then shows it
// through its template from the program's Report folder.
class TReportScreen : public QDialog {
    Q_OBJECT
public:
    TReport_Previwe_Frame* Report_Previwe_Frame1 = nullptr;

protected:
    TReportScreen(const QString& objectName, const QString& caption, QWidget* parent);
    // Runs the statement and shows the report. Errors are shown to the user;
    // the preview then keeps what it showed. Returns whether a report is shown.
    bool showStatement(const ReportStatement& statement, const QString& templateFile,
                       const QVariantMap& params = {});
    // An error box with the application's title.
    static void showError(const QString& text);
};

// A print of one document or card: the frame fills the screen and the
// report is loaded when the screen is first shown, from the public fields
// its opener has set.
class TDocumentReportScreen : public TReportScreen {
    Q_OBJECT
public:
    // Builds the statement from the public fields and shows the report.
    virtual bool LoadReport() = 0;

protected:
    TDocumentReportScreen(const QString& objectName, const QString& caption, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    bool m_loaded = false;
};

// "?, ?, ?" for n values.
QString SqlPlaceholders(int n);
