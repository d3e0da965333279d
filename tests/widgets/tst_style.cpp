/*
 * Checks the application style installed once in initTestCase: fonts, named style sheets and grid
 * colours. Scroll bars are painted and compared pixel for pixel against a separate Fusion style,
 * and a long bar's paint is timed while the global thread pool is held busy. The run-time info box
 * created there, and freed in cleanupTestCase, is tested too: how a message is cut to fit, and how
 * the box shows, sizes and ticks its dots while staying out of another window's input.
 */
#include "GuiSupport.h"
#include "public_Style.h"
#include "zqDialog_RunTimeInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// One scroll bar to paint. ratio is the device pixel ratio, so a 16 by 301 bar at ratio 2 paints
// into a 32 by 602 image.
struct BarCase {
    Qt::Orientation orientation;
    QSize size;
    int value;
    bool enabled;
    qreal ratio = 1;
};

// Renders a bar with range 0..1000 and page step 120, using the given style or, when style is
// null, the application style. The magenta background makes an unpainted centre show up.
QImage paintBar(const BarCase& c, QStyle* style)
{
    QScrollBar bar(c.orientation);
    if (style)
        bar.setStyle(style);
    bar.setRange(0, 1000);
    bar.setPageStep(120);
    bar.setValue(c.value);
    bar.setEnabled(c.enabled);
    bar.resize(c.size);
    // The image is scaled by the ratio and also told that ratio, so at ratio 2 the bar draws at
    // its logical size with twice the pixels.
    QImage image(c.size * c.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.ratio);
    image.fill(Qt::magenta);
    bar.render(&image);
    return image;
}

} // namespace

class tst_Style : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed once for every test, so the edit colours, fonts and scroll bar checks below
        // all see this style.
        TPublic_StyleControl::installApplicationStyle(*qApp);
        // Creates the shared run-time info box that waitBox reads through its global pointer;
        // cleanupTestCase frees it.
        CreateRunInfoBox();
    }
    void cleanupTestCase() { FreeRunInfoBox(); }

    void songMapsToNotoCjk()
    {
        for (int px : {12, 13, 15}) {
            const QFont f = TPublic_StyleControl::songFont(px, true);
            QVERIFY2(QFontInfo(f).family().startsWith("Noto"), qPrintable(QFontInfo(f).family()));
            QCOMPARE(QFontInfo(f).pixelSize(), px);
            QVERIFY(QFontMetrics(f).inFont(QChar(0x8BA2)));  // 订
        }
        QVERIFY(QFontInfo(QFont("MS Sans Serif")).family().startsWith("Noto"));
    }

    void namedStyles()
    {
        const QStringList names = TPublic_StyleControl::styleNames();
        for (const char* n : {"cxDefaultEditStyleController1", "GridTableViewStyleSheetDevExpress",
                              "cxGridTableViewStyleSheet_ZQ", "TreeListStyleSheet_ZQ", "dxLayoutWebLookAndFeel2",
                              "dxLayoutWebLookAndFeel_BoldFont", "dxLayoutWebLookAndFeel_withBorder",
                              "dxLayoutStandardLookAndFeel_ver", "dxLayoutWeb_ReadOnly", "cxStyle11"})
            QVERIFY2(names.contains(n), n);
        QVERIFY(TPublic_StyleControl::styleSheet("cxDefaultEditStyleController1").contains("#FF8000"));
        QTableView view;
        TPublic_StyleControl::apply(&view, "cxGridTableViewStyleSheet_ZQ");
        QVERIFY(view.alternatingRowColors());
        QVERIFY(view.styleSheet().contains("#ecfeff", Qt::CaseInsensitive));
        TPublic_StyleControl::apply(&view, "no such style");
        const auto zq = TPublic_StyleControl::gridColors("cxGridTableViewStyleSheet_ZQ");
        QCOMPARE(zq.selection, QColor(Qt::yellow));
        QCOMPARE(zq.header, QColor("#A4C4EB"));
        QCOMPARE(TPublic_StyleControl::gridColors("GridTableViewStyleSheetDevExpress").selection, QColor("#316AC5"));
        // Every edit control gets the default edit style.
        QLineEdit edit;
        // Polishing applies the style, so the palette and font checked below are the ones the
        // application style gives a plain QLineEdit.
        edit.ensurePolished();
        QCOMPARE(edit.palette().color(QPalette::Text), QColor("#FF8000"));
        QVERIFY(edit.font().bold());
    }

    // Scroll bars look as Fusion draws them, long ones too.
    void scrollBarsPaintAsFusion_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("tall, at the top") << int(Qt::Vertical) << QSize(16, 600) << 0 << true << 1.0;
        QTest::newRow("tall, in the middle") << int(Qt::Vertical) << QSize(16, 600) << 437 << true << 1.0;
        QTest::newRow("tall, at the end") << int(Qt::Vertical) << QSize(16, 601) << 1000 << true << 1.0;
        QTest::newRow("tall, disabled") << int(Qt::Vertical) << QSize(17, 333) << 500 << false << 1.0;
        QTest::newRow("tall, twice the pixels") << int(Qt::Vertical) << QSize(16, 301) << 700 << true << 2.0;
        QTest::newRow("one piece and a row") << int(Qt::Vertical) << QSize(16, 65) << 300 << true << 1.0;
        QTest::newRow("one piece") << int(Qt::Vertical) << QSize(16, 64) << 300 << true << 1.0;
        QTest::newRow("one piece and a column") << int(Qt::Horizontal) << QSize(33, 16) << 300 << true << 1.0;
        QTest::newRow("wide, at the start") << int(Qt::Horizontal) << QSize(700, 16) << 0 << true << 1.0;
        QTest::newRow("wide, near the end") << int(Qt::Horizontal) << QSize(703, 17) << 640 << true << 1.0;
        QTest::newRow("wide, disabled") << int(Qt::Horizontal) << QSize(250, 16) << 640 << false << 1.0;
        QTest::newRow("wide, in the middle") << int(Qt::Horizontal) << QSize(501, 16) << 437 << true << 1.0;
        QTest::newRow("wide, at the end") << int(Qt::Horizontal) << QSize(333, 16) << 1000 << true << 1.0;
        QTest::newRow("thick") << int(Qt::Vertical) << QSize(40, 300) << 200 << true << 1.0;
    }
    void scrollBarsPaintAsFusion()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(int, value);
        QFETCH(bool, enabled);
        QFETCH(qreal, ratio);
        const BarCase c{Qt::Orientation(orientation), size, value, enabled, ratio};
        // A separate Fusion style, freed by the unique_ptr, paints the reference image; the null
        // style paints with the installed application style.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QImage expected = paintBar(c, fusion.get());
        const QImage painted = paintBar(c, nullptr);
        // The centre pixel must not be magenta, so the reference really painted and the comparison
        // is not between two blank images.
        QVERIFY(expected.pixel(expected.width() / 2, expected.height() / 2) != QColor(Qt::magenta).rgba());
        QCOMPARE(painted.size(), expected.size());
        if (c.orientation == Qt::Vertical) {
            QCOMPARE(painted, expected);
            return;
        }
        // A wide bar: at most the three corner pixels of the slider's outline
        // that a piece cuts differ, by a shade.
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = expected.pixel(x, y), b = painted.pixel(x, y);
                if (a == b)
                    continue;
                ++differing;
                const QString where = QStringLiteral("%1,%2: %3 for %4").arg(x).arg(y).arg(b, 8, 16).arg(a, 8, 16);
                // Differences are allowed only on the top and bottom rows. Each of the four bytes
                // (alpha, red, green and blue) may differ by at most 24.
                QVERIFY2(y == 0 || y == expected.height() - 1, qPrintable(where));
                for (int shift : {0, 8, 16, 24})
                    QVERIFY2(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) <= 24, qPrintable(where));
            }
        QVERIFY2(differing <= 3, qPrintable(QString::number(differing)));
    }

    // A long scroll bar is painted on this thread: with the shared thread
    // pool held busy, its paint does not wait for it (the hold is let go
    // after 3 s, so a paint that waits ends too).
    void longScrollBarsPaintWithoutThePool_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("tall") << true;
        QTest::newRow("wide") << false;
    }
    void longScrollBarsPaintWithoutThePool()
    {
        QFETCH(bool, vertical);
        QThreadPool* pool = QThreadPool::globalInstance();
        // Saved so it can be restored afterwards, since the pool is global and later tests share
        // it.
        const int threads = pool->maxThreadCount();
        // With only one thread, the task that waits on hold occupies the whole pool, so anything
        // the paint queued there would stall until the hold is released.
        pool->setMaxThreadCount(1);
        QSemaphore hold, painted;
        pool->start([&hold] { hold.acquire(); });
        // Releases the hold as soon as the paint is done, or after 3 s at the latest. The pool is
        // freed either way, so waitForDone returns.
        std::thread release([&] {
            painted.tryAcquire(1, 3000);
            hold.release();
        });
        // A list's bar, as in every grid.
        QTableView view;
        // 500 by 100 cells in a 900 by 900 view make both bars longer than 800 pixels, as checked
        // below.
        QStandardItemModel rows(500, 100);
        view.setModel(&rows);
        view.resize(900, 900);
        view.show();
        QScrollBar* bar = vertical ? view.verticalScrollBar() : view.horizontalScrollBar();
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer timer;
        timer.start();
        bar->render(&image);
        const qint64 ms = timer.elapsed();
        painted.release();
        release.join();
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        QVERIFY(std::max(bar->width(), bar->height()) > 800);
        // A paint that waited for the pool would take about the full 3 s hold; the 1500 ms limit
        // leaves margin for a slow machine.
        QVERIFY2(ms < 1500, qPrintable(QStringLiteral("the paint took %1 ms").arg(ms)));
    }

    void messageCut_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("shown");
        // 30 characters counted at two bytes each reach the 60-byte limit, just as 60 ASCII
        // letters do.
        const QString han30 = QString(30, QChar(0x6570));  // 数
        QTest::newRow("empty") << "" << "";
        QTest::newRow("60 bytes") << QString(60, 'a') << QString(60, 'a');
        QTest::newRow("61 bytes") << QString(61, 'a') << QString(60, 'a') + "...";
        QTest::newRow("30 Chinese") << han30 << han30;
        QTest::newRow("30 Chinese + 1") << han30 + "a" << han30 + "...";
        // One letter followed by 30 two-byte characters makes 61 bytes. A cut at 60 would split
        // the last character, so that character is dropped whole, leaving 59 bytes plus the dots.
        QTest::newRow("cut inside a character") << "a" + han30 << "a" + han30.left(29) + "...";
        QTest::newRow("rights list") << QStringLiteral("正在读取权限列表，请稍候") << QStringLiteral("正在读取权限列表，请稍候");
        QTest::newRow("update") << QStringLiteral("正在执行更新") << QStringLiteral("正在执行更新");
    }
    void messageCut()
    {
        QFETCH(QString, msg);
        QFETCH(QString, shown);
        QCOMPARE(TzqDialog_RuntimeInfo_Frm::cutMessage(msg), shown);
        // 60 bytes of text plus three dots is at most 63.
        QVERIFY(TzqDialog_RuntimeInfo_Frm::ansiLength(shown) <= 63);
    }

    void waitBox()
    {
        TzqDialog_RuntimeInfo_Frm* box = zqDialog_RuntimeInfo_Frm;
        QVERIFY(box);
        // The dots timer is already running at 500 ms before any show, and the dots start at five.
        QVERIFY(box->Timer1()->isActive());
        QCOMPARE(box->Timer1()->interval(), 500);
        QCOMPARE(box->dots(), QStringLiteral("....."));

        // Another window has the input; the box never takes it.
        QWidget other;
        auto* edit = new QLineEdit(&other);
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Focus goes to the other window's edit before the box is shown, so the typing below
        // proves the box never took it.
        edit->setFocus();

        ShowRunInfo(QStringLiteral("正在读取权限列表，请稍候"));
        QVERIFY(box->isVisible());
        QCOMPARE(box->labelText(), QStringLiteral("正在读取权限列表，请稍候....."));
        QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box->windowFlags() & Qt::WindowTransparentForInput);
        QVERIFY(box->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(box->height(), 42);
        // Equal margins round the label, room for the longest dot string.
        const QLabel* label = box->Label_RunInfo();
        // The height is fixed. The width is the label's width plus 25 on each side, and the label
        // sits 25 in and 14 down.
        QCOMPARE(label->pos(), QPoint(25, 14));
        QCOMPARE(box->width(), label->width() + 50);
        // The label is wide enough for the longest state, five dots, so it need not resize as they
        // tick.
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(box->message() + "....."));
        QCOMPARE(QApplication::activeWindow(), &other);
        QVERIFY(GuiSupport::saveShot(box, "waitbox"));
        QTest::keyClicks(edit, "ab");
        QCOMPARE(edit->text(), QStringLiteral("ab"));

        // The dots run one to five and start again.
        QStringList seen;
        for (int i = 0; i < 7; ++i) {
            // Called directly instead of waiting for the timer; each tick adds a dot and wraps
            // from five back to one.
            box->Timer1Timer();
            seen << box->dots();
        }
        QCOMPARE(seen, QStringList({".", "..", "...", "....", ".....", ".", ".."}));
        QCOMPARE(box->labelText(), QStringLiteral("正在读取权限列表，请稍候.."));

        // A second show replaces the text and resizes.
        const int wide = box->width();
        ShowRunInfo(QStringLiteral("正在执行更新"));
        QCOMPARE(box->labelText(), QStringLiteral("正在执行更新.."));
        // The shorter message gives a narrower box, and the dot count carries on from the last
        // tick.
        QVERIFY(box->width() < wide);

        HideRunInfo();
        QVERIFY(!box->isVisible());
        QVERIFY(box->Timer1()->isActive());
        // Still running while hidden: the next tick comes (a busy machine
        // may deliver it late).
        const QString before = box->dots();
        // Polled for up to 5 s, since the timer keeps ticking while the box is hidden.
        QTRY_VERIFY_WITH_TIMEOUT(box->dots() != before, 5000);
        ShowRunInfo(QString(70, 'x'));
        QVERIFY(box->isVisible());
        QCOMPARE(box->message(), QString(60, 'x') + "...");
    }
};

QTEST_MAIN(tst_Style)
#include "tst_style.moc"
