/*
 * Shows one prepared page centred on a grey desk in a scroll area. The preview either holds a
 * finished report copy or reads a live report through a pointer, limited to m_livePages pages;
 * report() and pageCount() choose between the two. The scale comes from pixelsPerMm, which depends
 * on the zoom mode, the viewport size and the shown page's size. For that reason, the scroll
 * ranges are recomputed on resize, on zoom changes and when the page count changes.
 */
#include "ReportPreview.h"

#include "ReportPainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kDesk = 12;  // grey margin around the page, pixels
}

ReportPreview::ReportPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No background fill is needed, because paintEvent paints the whole viewport itself.
    viewport()->setAutoFillBackground(false);
}

void ReportPreview::setReport(const PreparedReport& report)
{
    // The live pointer is dropped first so that report() and pageCount() read the copy.
    m_live = nullptr;
    m_livePages = 0;
    m_report = report;
    showFirstPage();
}

void ReportPreview::setLive(const PreparedReport* report, int pages)
{
    // The old copy is released; from here on, report() reads through the pointer.
    m_report = PreparedReport();
    m_live = report;
    m_livePages = pages;
    showFirstPage();
}

void ReportPreview::showFirstPage()
{
    m_hasReport = true;
    m_page = 0;
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(m_page);
}

void ReportPreview::setLivePages(int pages)
{
    // Only a live preview takes page counts. The shown page and the scroll positions stay as they
    // are, so browsing goes on undisturbed.
    if (!m_live || pages == m_livePages)
        return;
    m_livePages = pages;
    updateScrollBars();
}

void ReportPreview::finishLive(const PreparedReport& report)
{
    m_live = nullptr;
    m_livePages = 0;
    m_report = report;
    m_hasReport = true;
    // The page index kept from the live view is clamped to the final count: index 6 in a finished
    // 5-page report becomes 4, and an empty report gives 0.
    m_page = qBound(0, m_page, qMax(0, m_report.pageCount() - 1));
    updateScrollBars();
    viewport()->update();
}

void ReportPreview::clear()
{
    m_live = nullptr;
    m_livePages = 0;
    m_report = PreparedReport();
    m_hasReport = false;
    m_page = 0;
    updateScrollBars();
    viewport()->update();
}

void ReportPreview::setPageIndex(int index)
{
    // With no pages, qBound below would get an upper bound of -1.
    if (pageCount() == 0)
        return;
    index = qBound(0, index, pageCount() - 1);
    if (index == m_page)
        return;
    m_page = index;
    // Each new page starts at its top; the horizontal position is kept.
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(m_page);
}

void ReportPreview::setZoomPercent(int percent)
{
    m_mode = Percent;
    // Example: a request of 1000 becomes 800, and 5 becomes 10.
    m_percent = qBound(10, percent, 800);
    updateScrollBars();
    viewport()->update();
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    updateScrollBars();
    viewport()->update();
}

double ReportPreview::pixelsPerMm() const
{
    // With no pages, a 210 × 297 mm sheet is assumed.
    const QSizeF page = pageCount() ? report().pageSize(m_page) : QSizeF(210, 297);
    const double screen = logicalDpiX() / 25.4;
    const QSize area = viewport()->size() - QSize(2 * kDesk, 2 * kDesk);
    switch (m_mode) {
    case WholePage:
        // The fit modes ignore m_percent. Example: a 776 × 576 viewport less the 24-pixel desk
        // leaves 752 × 552, so a 210 × 297 page gets min(3.58, 1.86) = 1.86 px/mm. The 0.05 floor
        // keeps tiny viewports positive.
        return qMax(0.05, qMin(area.width() / page.width(), area.height() / page.height()));
    case PageWidth:
        return qMax(0.05, area.width() / page.width());
    case Percent:
        break;
    }
    // At 96 dpi, 100% is 3.78 px/mm, which shows the page at its real size on screen.
    return screen * m_percent / 100.0;
}

// Example: 1.86 px/mm at 96 dpi shows as about 49%.
double ReportPreview::effectiveZoom() const { return pixelsPerMm() / (logicalDpiX() / 25.4) * 100; }

void ReportPreview::updateScrollBars()
{
    const double ppm = pixelsPerMm();
    const QSizeF page = pageCount() ? report().pageSize(m_page) : QSizeF(0, 0);
    // The extent is the scaled page plus the desk on both sides. The range is its excess over the
    // viewport, and 0 when the page fits.
    const int w = pageCount() ? qRound(page.width() * ppm) + 2 * kDesk : 0;
    const int h = pageCount() ? qRound(page.height() * ppm) + 2 * kDesk : 0;
    horizontalScrollBar()->setRange(0, qMax(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void ReportPreview::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void ReportPreview::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    p.setClipRegion(e->region());
    p.fillRect(viewport()->rect(), QColor(128, 128, 128));
    if (!pageCount())
        return;
    // Only the visible part is drawn: no picture of the whole page is kept.
    const PreparedPage page = report().page(m_page);
    const double ppm = pixelsPerMm();
    const int w = qRound(page.size.width() * ppm), h = qRound(page.size.height() * ppm);
    // The page is centred when it is narrower than the viewport; otherwise it is held at the desk
    // margin and shifted by the scroll bar. Vertically it always starts at the top.
    const int x = qMax(kDesk, (viewport()->width() - w) / 2) - horizontalScrollBar()->value();
    const int y = kDesk - verticalScrollBar()->value();
    // The dark shadow, offset by 3 pixels, is drawn first so that the white page covers all of it
    // except its right and bottom edges.
    p.fillRect(QRect(x + 3, y + 3, w, h), QColor(60, 60, 60));
    p.fillRect(QRect(x, y, w, h), Qt::white);
    p.translate(x, y);
    ReportPainter::paintPage(p, page, ppm);
}
