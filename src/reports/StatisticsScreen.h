#pragma once
#include "DateRange.h"
#include "ReportScreen.h"

class OptionalDateEdit;
class QLabel;
class QPushButton;
class QSplitter;
class QVBoxLayout;

// A statistics screen: a left panel with the date range and the button
// "开始统计", a splitter, and the preview frame. Nothing is shown before
// the first run; each run replaces the report.
class TStatisticsScreen : public TReportScreen {
    Q_OBJECT
public:
    QWidget* Panel1 = nullptr;
    OptionalDateEdit* cxDateEdit_ShipDate_From = nullptr;
    OptionalDateEdit* cxDateEdit_ShipDate_To = nullptr;
    QPushButton* cxButton1 = nullptr;  // 开始统计
    QSplitter* Splitter1 = nullptr;

    // The days of the two boxes; an empty box leaves that end open.
    DateRange Range() const;
    // The range as the report's heading shows it.
    static QString PeriodText(const DateRange& range);

    // Builds the statement from the inputs, runs it and shows the report.
    virtual bool LoadReport() = 0;

public slots:
    void cxButton1Click() { LoadReport(); }

protected:
    TStatisticsScreen(const QString& objectName, const QString& caption, QWidget* parent);
    // Adds a captioned control to the panel, above the button.
    void addPanelRow(const QString& caption, QWidget* control);

private:
    QVBoxLayout* m_panelLayout = nullptr;
    int m_insertAt = 0;
};
