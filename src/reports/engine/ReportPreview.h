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
    const PreparedReport& report() const { return m_live ? *m_live : m_report; }

    // A report still being laid out: its first `pages` pages are shown and
    // browsed; `report` must live until finishLive() or clear().
    void setLive(const PreparedReport* report, int pages);
    void setLivePages(int pages);
    // The finished report in place of the live one; the page shown stays
    // and is painted again (its PAGES texts are written now).
    void finishLive(const PreparedReport& report);
    bool isLive() const { return m_live != nullptr; }

    int pageIndex() const { return m_page; }  // 0-based
    int pageCount() const { return m_live ? m_livePages : m_report.pageCount(); }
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
    void showFirstPage();
    PreparedReport m_report;
    const PreparedReport* m_live = nullptr;
    int m_livePages = 0;
    bool m_hasReport = false;
    int m_page = 0;
    ZoomMode m_mode = Percent;
    int m_percent = 100;
};
