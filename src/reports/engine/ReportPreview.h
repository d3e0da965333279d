#pragma once
#include "PreparedReport.h"

#include <QAbstractScrollArea>

// The embedded preview: one page at a time on a grey desk, with scroll bars.
class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum ZoomMode { Percent, WholePage, PageWidth };

    explicit ReportPreview(QWidget* parent = nullptr);

    void setReport(const PreparedReport& report);
    void clear();
    bool hasReport() const { return m_hasReport; }
    const PreparedReport& report() const { return m_report; }

    int pageIndex() const { return m_page; }  // 0-based
    int pageCount() const { return m_report.pageCount(); }
    void setPageIndex(int index);
    void firstPage() { setPageIndex(0); }
    void previousPage() { setPageIndex(m_page - 1); }
    void nextPage() { setPageIndex(m_page + 1); }
    void lastPage() { setPageIndex(pageCount() - 1); }

    void setZoomPercent(int percent);
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_mode; }
    // The scale in effect, in per cent of the page's real size on screen.
    double effectiveZoom() const;

signals:
    void pageChanged(int index);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double pixelsPerMm() const;
    void updateScrollBars();
    PreparedReport m_report;
    bool m_hasReport = false;
    int m_page = 0;
    ZoomMode m_mode = Percent;
    int m_percent = 100;
};
