/*
 * Builds the preview frame's toolbar with self-drawn icons, then loads a report by running a
 * statement and streaming its rows into the report engine, which lays out pages. The statement
 * runs either on the book connection or through a feed that reads on its own thread. A short
 * report is laid out in one go. A longer one shows its first page at once and continues in
 * time-boxed parts, driven by a single-shot timer, each part reading rows through the RowStream
 * only as the layout needs them. m_rows (rows still coming) and m_run (the layout in progress) are
 * the shared state; saving, printing and exports first finish any running layout through
 * completeLayout.
 */
#include "Report_Previwe.h"

#include "ReportFeed.h"
#include "Guard.h"

#include "AppError.h"
#include "Database.h"
#include "ProgramFolder.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "ReportExport.h"
#include "ReportPainter.h"
#include "StreamedQuery.h"
#include "zqDialog_RunTimeInfo.h"

#include <QGuiApplication>
#include <QHash>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QSqlError>
#include <QSqlQuery>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QElapsedTimer>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QVBoxLayout>
#include <optional>

namespace {

// Keys of the icon cache and cases of drawToolIcon; addButton passes them on as plain ints.
enum Icon { IconZoom100, IconWholePage, IconFitWidth, IconFirst, IconPrev, IconNext, IconLast, IconOpen, IconSave, IconPrint, IconExcel, IconHtml, IconPicture };

QIcon drawToolIcon(int which);

// A function-local static, so the cache is built on first use, and toolIcon can clear it through
// this same accessor at exit.
QHash<int, QIcon>& toolIcons()
{
    static QHash<int, QIcon> icons;
    return icons;
}

// The frame's own small pictures (ImageList16_Button), drawn once while
// the application runs.
QIcon toolIcon(int which)
{
    QHash<int, QIcon>& icons = toolIcons();
    // On the first call with an empty cache, a routine is registered that empties it when
    // QCoreApplication is destroyed, so the cached pixmaps are released with the application
    // object.
    if (icons.isEmpty())
        qAddPostRoutine([] { toolIcons().clear(); });
    auto it = icons.constFind(which);
    // Each icon is drawn at most once; every later call returns the cached QIcon.
    if (it == icons.constEnd())
        it = icons.insert(which, drawToolIcon(which));
    return it.value();
}

QIcon drawToolIcon(int which)
{
    // The 32×32 pixmap is painted at scale 2, so every coordinate below describes a 16×16 icon
    // drawn with doubled detail.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const QColor ink(40, 40, 40);
    const QColor blue(30, 90, 190);
    QPen pen(ink, 1);
    p.setPen(pen);
    auto page = [&](QRectF r) {
        p.setBrush(Qt::white);
        p.drawRect(r);
    };
    // Draws a filled arrow 5 wide and 10 high starting at x; it drops the pen, so shapes drawn
    // after it in the same case have no outline. Example: triangle(6, true) spans x 6 to 11 with
    // its tip at (6, 8).
    auto triangle = [&](double x, bool left) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 5, 3);
            path.lineTo(x, 8);
            path.lineTo(x + 5, 13);
        } else {
            path.moveTo(x, 3);
            path.lineTo(x + 5, 8);
            path.lineTo(x, 13);
        }
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPath(path);
    };
    QFont f = p.font();
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    switch (which) {
    case IconZoom100:
        page(QRectF(2.5, 1.5, 11, 13));
        p.drawText(QRectF(2, 4, 12, 8), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    case IconWholePage:
        page(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5, 4.5), QPointF(11, 4.5));
        p.drawLine(QPointF(5, 7.5), QPointF(11, 7.5));
        p.drawLine(QPointF(5, 10.5), QPointF(9, 10.5));
        break;
    case IconFitWidth:
        page(QRectF(1.5, 2.5, 13, 11));
        p.setPen(QPen(blue, 1.2));
        p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
        p.drawLine(QPointF(3.5, 8), QPointF(6, 5.5));
        p.drawLine(QPointF(3.5, 8), QPointF(6, 10.5));
        p.drawLine(QPointF(12.5, 8), QPointF(10, 5.5));
        p.drawLine(QPointF(12.5, 8), QPointF(10, 10.5));
        break;
    case IconFirst:
        // A bar at 3 to 4.6 followed by the arrow from 6 makes the "first" sign; IconLast mirrors
        // it with the arrow at 5 to 10 and the bar at 11.4.
        p.fillRect(QRectF(3, 3, 1.6, 10), blue);
        triangle(6, true);
        break;
    case IconPrev:
        triangle(5, true);
        break;
    case IconNext:
        triangle(6, false);
        break;
    case IconLast:
        triangle(5, false);
        p.fillRect(QRectF(11.4, 3, 1.6, 10), blue);
        break;
    case IconOpen:
        p.setBrush(QColor(235, 190, 80));
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        p.drawRect(QRectF(1.5, 3, 5, 1.5));
        break;
    case IconSave:
        p.setBrush(blue);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.fillRect(QRectF(5, 3, 6, 4), Qt::white);
        p.fillRect(QRectF(4.5, 9.5, 7, 3.5), QColor(200, 200, 200));
        break;
    case IconPrint:
        page(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        page(QRectF(4.5, 10.5, 7, 4));
        break;
    case IconExcel:
    case IconHtml:
    case IconPicture: {
        // All three export icons share one drawing, a page with a coloured band over its lower
        // half carrying a three-letter label; only the colour and the label differ.
        const QColor c = which == IconExcel ? QColor(30, 120, 60) : which == IconHtml ? QColor(200, 90, 30) : QColor(110, 60, 170);
        page(QRectF(2.5, 1.5, 11, 13));
        p.fillRect(QRectF(1, 7, 14, 7), c);
        p.setPen(Qt::white);
        // f is a copy of the painter's font, so the smaller size takes effect only through the
        // setFont call that follows.
        f.setPixelSize(6);
        p.setFont(f);
        p.drawText(QRectF(1, 7, 14, 7), Qt::AlignCenter,
                   which == IconExcel ? QStringLiteral("XLS") : which == IconHtml ? QStringLiteral("HTM") : QStringLiteral("JPG"));
        break;
    }
    }
    // The painter must end before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pm);
}

// The filter used by the open and save dialogs for prepared reports.
const QString kPreparedFilter = QStringLiteral("Report 文件 (*.rmp)");

// The wait box for work that runs longer than half a second, with the count
// done; hidden again when the work ends.
class WaitBox {
public:
    // The clock starts on construction, so a box created just before a loop measures that loop's
    // running time.
    WaitBox() { m_started.start(); }
    // Hides the box only if it was shown, so work under half a second leaves no trace; since this
    // is the destructor, the box also goes away when an exception leaves the loop.
    ~WaitBox()
    {
        if (m_shown)
            HideRunInfo();
    }
    // Shows nothing during the first 500 ms, then refreshes at most every 100 ms, so a loop may
    // call it on every pass. Example: calls at 300 and 450 ms do nothing, a call at 520 ms shows
    // the box, and the next refresh comes at 620 ms or later.
    void step(const QString& text)
    {
        if (!m_shown ? m_started.elapsed() < 500 : m_last.elapsed() < 100)
            return;
        ShowRunInfo(text);
        m_shown = true;
        m_last.start();
    }

private:
    QElapsedTimer m_started, m_last;
    bool m_shown = false;
};

// Time left for the first page to be painted before a long layout goes on.
constexpr int kFirstPaintMs = 10;

// Freed pages go back to the system at once.
void giveBackMemory()
{
#ifdef __GLIBC__
    // Returns freed heap memory to the system on glibc; on other C libraries this function does
    // nothing.
    malloc_trim(0);
#endif
}

} // namespace

TReport_Previwe_Frame::TReport_Previwe_Frame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Report_Previwe_Frame1"));
    ReportFonts::installSubstitutions();
    // The default opener hands the exported file to the desktop's handler for its type; the member
    // may be replaced.
    openExportedWorkbook = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);

    // The three zoom buttons are checkable and mutually exclusive; addButton adds checkable
    // buttons to this group, so it has to exist before they are created.
    m_zoomGroup = new QButtonGroup(this);
    m_zoomGroup->setExclusive(true);
    ToolButton1 = addButton("ToolButton1", QStringLiteral("100%"), IconZoom100, true);
    ToolButton2 = addButton("ToolButton2", QStringLiteral("显示整页"), IconWholePage, true);
    ToolButton3 = addButton("ToolButton3", QStringLiteral("适应窗口大小"), IconFitWidth, true);
    // The separators carry the names that fill the gaps in the button numbering.
    ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton4"));
    ToolButton5 = addButton("ToolButton5", QStringLiteral("最前一页"), IconFirst);
    ToolButton6 = addButton("ToolButton6", QStringLiteral("前一页"), IconPrev);
    ToolButton7 = addButton("ToolButton7", QStringLiteral("后一页"), IconNext);
    ToolButton8 = addButton("ToolButton8", QStringLiteral("最末一页"), IconLast);
    ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton9"));
    ToolButton10 = addButton("ToolButton10", QStringLiteral("打开报表文件"), IconOpen);
    ToolButton11 = addButton("ToolButton11", QStringLiteral("保存报表"), IconSave);
    ToolButton12 = addButton("ToolButton12", QStringLiteral("打印"), IconPrint);
    ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton13"));
    ToolButton16 = addButton("ToolButton16", QStringLiteral("输出为Excel文档"), IconExcel);
    ToolButton14 = addButton("ToolButton14", QStringLiteral("输出为HTML文档"), IconHtml);
    ToolButton17 = addButton("ToolButton17", QStringLiteral("输出为图片"), IconPicture);
    ToolButton1->setChecked(true);

    Guard::connect(ToolButton1, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton1Click);
    Guard::connect(ToolButton2, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton2Click);
    Guard::connect(ToolButton3, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton3Click);
    Guard::connect(ToolButton5, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton5Click);
    Guard::connect(ToolButton6, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton6Click);
    Guard::connect(ToolButton7, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton7Click);
    Guard::connect(ToolButton8, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton8Click);
    Guard::connect(ToolButton10, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton10Click);
    Guard::connect(ToolButton11, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton11Click);
    Guard::connect(ToolButton12, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton12Click);
    Guard::connect(ToolButton16, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton16Click);
    Guard::connect(ToolButton14, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton14Click);
    Guard::connect(ToolButton17, &QToolButton::clicked, this, &TReport_Previwe_Frame::ToolButton17Click);

    // The progress line sits between the toolbar and the preview, hidden until a long layout
    // begins.
    m_layoutLabel = new QLabel(this);
    m_layoutLabel->setObjectName(QStringLiteral("LayoutProgress"));
    m_layoutLabel->setContentsMargins(8, 2, 8, 2);
    m_layoutLabel->setVisible(false);
    // Each layoutPart restarts this single-shot timer, so the parts run one at a time with events
    // handled between them, and stopping the timer halts the layout.
    m_layoutTimer = new QTimer(this);
    m_layoutTimer->setSingleShot(true);
    m_layoutTimer->setInterval(0);
    Guard::connect(m_layoutTimer, &QTimer::timeout, this, &TReport_Previwe_Frame::layoutPart);

    RMPreview1 = new ReportPreview(this);
    RMPreview1->setObjectName(QStringLiteral("RMPreview1"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ToolBar1);
    lay->addWidget(m_layoutLabel);
    // Stretch factor 1 gives the preview all of the extra height.
    lay->addWidget(RMPreview1, 1);
}

// The order matters: the timer stops so no part runs during teardown, and the preview is cleared
// before m_run goes because a live preview shows m_run's report. The engine's data is emptied
// last, so malloc_trim can return the freed rows.
TReport_Previwe_Frame::~TReport_Previwe_Frame()
{
    m_layoutTimer->stop();
    RMPreview1->clear();
    m_run.reset();
    m_rows.reset();
    RMReport1.setData({});
    giveBackMemory();
}

// Buttons get a fixed 25×23 size and auto-raise; only checkable ones join the zoom group.
QToolButton* TReport_Previwe_Frame::addButton(const char* name, const QString& hint, int icon, bool checkable)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(toolIcon(icon));
    b->setFixedSize(25, 23);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    if (checkable)
        m_zoomGroup->addButton(b);
    ToolBar1->addWidget(b);
    return b;
}

// No separator is added between ProgramFolder::path() and "Report/".
QString TReport_Previwe_Frame::TemplatePath(const QString& templateFile)
{
    return ProgramFolder::path() + QStringLiteral("Report/") + templateFile;
}

// The extension is replaced only when the last dot follows the last slash or backslash, so dots in
// folder names stay. Examples: "rep.txt" gives "rep.rmp"; "C:/a.b/rep" (dot 4, slash 6) gives
// "C:/a.b/rep.rmp"; "rep" (both -1) gives "rep.rmp".
QString TReport_Previwe_Frame::PreparedFileName(const QString& chosen)
{
    const int slash = int(qMax(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\'))));
    const int dot = int(chosen.lastIndexOf(QLatin1Char('.')));
    if (dot > slash)
        return chosen.left(dot) + QStringLiteral(".rmp");
    return chosen + QStringLiteral(".rmp");
}

// A critical message box titled with the application's display name.
void TReport_Previwe_Frame::showError(const QString& text)
{
    Prompter::instance().message(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Ok);
}

// The statement being read and its rows; the query outlives the reader.
// The pieces still to run follow on the same query.
// Rows read beside come from the feed instead.
struct TReport_Previwe_Frame::RowStream {
    QSqlQuery query;
    std::unique_ptr<ReportDataSet::Reader> reader;
    // The pieces not yet run; the next-piece callback takes them from the front.
    QList<StatementPiece> rest;
    // Set only when rows are read beside; the query, reader and rest then stay unused.
    std::unique_ptr<ReportDataSet::Feed> feed;

    // Each accessor uses the feed when there is one and otherwise the reader; only the feed
    // honours the deadline. A true result means reading has ended, either fully or with a failure,
    // which is how readRows treats it.
    bool read(int rows, QDeadlineTimer deadline) { return feed ? feed->read(rows, deadline) : reader->read(rows); }
    const QString& failure() const { return feed ? feed->failure() : reader->failure(); }
    const ReportDataSet& data() const { return feed ? feed->data() : reader->data(); }
    // A feed never reports a piece end, so advance's early return at a piece end applies only to
    // the query path.
    bool atPieceEnd() const { return !feed && reader->atPieceEnd(); }
};

bool TReport_Previwe_Frame::LoadReport(const QString& sql, const QVariantList& values, const QString& templateFile,
                                       const QVariantMap& params)
{
    // A single statement becomes a one-piece list.
    return LoadReport(QList<StatementPiece>{{sql, values}}, templateFile, params);
}

bool TReport_Previwe_Frame::LoadReport(const QList<StatementPiece>& pieces, const QString& templateFile,
                                       const QVariantMap& params)
{
    // first() is used below, so at least one piece is required.
    Q_ASSERT(!pieces.isEmpty());
    // A report still reading keeps its rows before another statement runs.
    if (!finishReading())
        return false;
    const QSqlDatabase db = TDataModule1::ADOConnection_Main();
    // The template and the firm's data are read before the statement
    // streams its rows; their errors count only once the statement has run.
    QString templateError;
    try {
        LoadFromFile(TemplatePath(templateFile));
        RMReport1.setFirmDatabase(db);
        RMReport1.readFirm();
    } catch (const AppError& e) {
        templateError = e.message();
    }
    auto rows = std::make_unique<RowStream>();
    // Columns are trimmed only when the template loaded, because the kept set comes from the
    // template's field references.
    const bool keepsSome = keepsReadColumnsOnly && templateError.isEmpty();
    if (readsBeside) {
        QList<ReportDataSet::Feed::Piece> feedPieces;
        for (const StatementPiece& p : pieces)
            feedPieces << ReportDataSet::Feed::Piece{p.sql, p.values};
        // An empty set is built but not used when keepsSome is false; nullptr is passed instead,
        // and the feed then keeps every column.
        const QSet<QString> keep = keepsSome ? RMReport1.reportTemplate().refs().fields : QSet<QString>();
        rows->feed = std::make_unique<ReportDataSet::Feed>(db, feedPieces, keepsSome ? &keep : nullptr,
                                                            readStepRows);
        // Running means rows come from the feed's thread. Failed shows the error and leaves the
        // current report. Unavailable drops the feed, so the query path below reads the rows
        // instead.
        switch (rows->feed->start()) {
        case ReportDataSet::Feed::Running:
            break;
        case ReportDataSet::Feed::Failed:
            showError(Database::errorMessage(rows->feed->failure()));
            return false;
        case ReportDataSet::Feed::Unavailable:
            rows->feed.reset();
            break;
        }
    }
    // Query path: a forward-only query need not keep rows already read, and the high precision
    // policy keeps numeric values exact. Only the first piece runs now.
    if (!rows->feed) {
        QSqlQuery& q = rows->query;
        q = QSqlQuery(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!execStreamed(q, pieces.first().sql, pieces.first().values)) {
            showError(Database::errorMessage(q.lastError().text()));
            return false;
        }
        rows->rest = pieces.mid(1);
    }
    // Reached only once the statement has run, so a statement error is reported ahead of a
    // template error; in both cases the new rows are discarded.
    if (!templateError.isEmpty()) {
        showError(templateError);
        return false;
    }
    if (!rows->feed)
        rows->reader = keepsSome ? std::make_unique<ReportDataSet::Reader>(rows->query,
                                                                          RMReport1.reportTemplate().refs().fields)
                                 : std::make_unique<ReportDataSet::Reader>(rows->query);
    // rest is filled only on the query path, so reader exists whenever this branch runs.
    if (!rows->rest.isEmpty())
        rows->reader->setNextPiece([stream = rows.get(), postgres = Database::isPostgres(db)](QString* failure) {
            if (stream->rest.isEmpty())
                return false;
            const StatementPiece next = stream->rest.takeFirst();
            // The server sorts a piece's rows before it sends the first one:
            // the page shown so far waits under the wait box meanwhile.
            std::optional<RunInfoScope> wait;
            // Only PostgreSQL gets the wait box; the optional ends it when the lambda returns.
            if (postgres)
                wait.emplace(QStringLiteral("正在读取数据"));
            if (execStreamed(stream->query, next.sql, next.values))
                return true;
            *failure = stream->query.lastError().text();
            return false;
        });
    try {
        // startReport takes ownership of rows and may throw, either from the first read or from
        // the first layout part.
        startReport(std::move(rows), {}, params);
    } catch (const AppError& e) {
        // A read that fails part-way must not show the rows read so far.
        m_run.reset();
        m_rows.reset();
        // Nothing is laid out any more, so the whole-report buttons are enabled again.
        offerWholeReport(true);
        showError(e.message());
        return false;
    }
    return true;
}

void TReport_Previwe_Frame::LoadFromFile(const QString& path)
{
    RMReport1.setTemplate(ReportTemplate::load(path));
}

void TReport_Previwe_Frame::ShowReport(const ReportDataSet& data, const QVariantMap& params)
{
    // No row stream here: data is complete, and an error drops the layout and goes on to the
    // caller.
    RMReport1.setFirmDatabase(TDataModule1::ADOConnection_Main());
    try {
        startReport(nullptr, data, params);
    } catch (const AppError&) {
        m_run.reset();
        offerWholeReport(true);
        throw;
    }
}

void TReport_Previwe_Frame::startReport(std::unique_ptr<RowStream> rows, const ReportDataSet& data,
                                        const QVariantMap& params)
{
    // Drops any previous stream and layout before the engine's data is replaced.
    stopLayout();
    m_rows = std::move(rows);
    // The data set shares the rows that the reader goes on appending.
    RMReport1.setData(m_rows ? m_rows->data() : data);
    // The first rows are in before the title is laid out (it may show them).
    readRows(readStepRows);
    RMReport1.setParams(params);
    RMReport1.setProgress({});
    // setRowsComing tells the new run whether more rows will follow the ones it has now.
    m_run = RMReport1.start();
    m_run->setRowsComing(m_rows != nullptr);
    // A template that needs every row gets them all here, under a wait box. readRows resets m_rows
    // at the end, which ends the loop; a failed read throws out of it.
    if (m_rows && m_run->needsAllRows()) {
        WaitBox wait;
        while (m_rows) {
            readRows(readStepRows * 16);
            wait.step(QStringLiteral("正在读取数据：%1 行").arg(m_run->rowCount()));
        }
    }
    // The first part runs until the first page is complete and its time is
    // used; a short report is done by then.
    advance(qint64(qMin(layoutSliceMs, firstSliceMs)) * 1000000, true);
    // Finished in the first part: the preview gets the prepared pages directly, and neither the
    // timer nor the progress line is used.
    if (m_run->isDone()) {
        PreparedReport done = m_run->take();
        m_run.reset();
        RMPreview1->setReport(done);
        giveBackMemory();
        emit layoutFinished();
        return;
    }
    // Otherwise the preview shows the run's report live with the pages complete so far, and the
    // buttons that need every page are disabled.
    RMPreview1->setLive(&m_run->report(), m_run->pagesComplete());
    offerWholeReport(false);
    showLayoutProgress();
    // The first page is painted before the next part runs.
    m_layoutTimer->start(kFirstPaintMs);
}

// Returns quietly while reading goes on. At the end of the rows the stream is dropped and the run
// learns that no more rows come; a failure text is thrown as a ReportError.
void TReport_Previwe_Frame::readRows(int rows, QDeadlineTimer deadline)
{
    if (!m_rows || !m_rows->read(rows, deadline))
        return;
    const QString failure = m_rows->failure();
    m_rows.reset();
    if (m_run)
        m_run->setRowsComing(false);
    if (!failure.isEmpty())
        throw ReportError(Database::errorMessage(failure));
}

// Each pass tops up rows, lays out layoutStepRows rows, then checks the exits. Until page 1 is
// complete in the first part, reads wait without limit; otherwise they wait only for the time
// left, converted from ns to ms. Example: with 40 ms allowed and 25 ms spent, the read deadline is
// 15 ms.
void TReport_Previwe_Frame::advance(qint64 ns, bool untilFirstPage)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Rows are read as the layout needs them: a statement's next piece
        // runs only once the layout has reached the end of the one before.
        if (m_run->rowCount() - m_run->rowsDone() < readStepRows)
            readFor(readStepRows, untilFirstPage && m_run->pagesComplete() == 0
                                      ? QDeadlineTimer(QDeadlineTimer::Forever)
                                      : QDeadlineTimer(qMax<qint64>(0, ns - t.nsecsElapsed()) / 1000000));
        if (m_run->step(layoutStepRows))
            return;
        // Skips every time check, so the first part never ends before page 1 is complete.
        if (untilFirstPage && m_run->pagesComplete() == 0)
            continue;
        // Page 1 is shown before the next piece runs (the server may take
        // a while over it).
        if (untilFirstPage && m_rows && m_rows->atPieceEnd())
            return;
        const qint64 spent = t.nsecsElapsed();
        if (spent >= ns)
            return;
        // A layout of rows all read ends at once when the rows still to do
        // would not be done within the time at the pace so far.
        const int done = qMax(1, m_run->rowsDone());
        // Example: 5 ms spent for 1000 of 10000 rows projects 5 + 0.005 × 9000 = 50 ms, over 15
        // ms, so the part ends and the rest runs in parts. qMax(1, …) avoids dividing by zero.
        if (untilFirstPage && !m_rows && spent + double(spent) / done * (m_run->rowCount() - done) > ns)
            return;
    }
}

void TReport_Previwe_Frame::readFor(int rows, QDeadlineTimer deadline)
{
    // With feed rows and laid-out rows still waiting, the deadline becomes zero: only rows already
    // delivered are taken, and the layout is not held up.
    if (m_rows && m_rows->feed && m_run->rowCount() > m_run->rowsDone())
        deadline = QDeadlineTimer(0);
    readRows(rows, deadline);
}

void TReport_Previwe_Frame::showLayoutProgress()
{
    // While reading goes on the total is unknown, so the text shows rows read and pages; once
    // every row is in, it shows rows done out of the total.
    m_layoutLabel->setText(m_rows ? QStringLiteral("正在生成报表：已读 %1 行，数据仍在读取，已排 %2 页")
                                        .arg(m_run->rowCount())
                                        .arg(m_run->pagesComplete())
                                  : QStringLiteral("正在生成报表：%1/%2 行，已排 %3 页")
                                        .arg(m_run->rowsDone())
                                        .arg(m_run->rowCount())
                                        .arg(m_run->pagesComplete()));
    m_layoutLabel->setVisible(true);
}

void TReport_Previwe_Frame::layoutPart()
{
    // The timer may fire after the layout was stopped or finished.
    if (!m_run)
        return;
    try {
        advance(qint64(layoutSliceMs) * 1000000, false);
    } catch (const AppError& e) {
        failLayout(e.message());
        return;
    }
    if (m_run->isDone()) {
        finishLayout();
        return;
    }
    RMPreview1->setLivePages(m_run->pagesComplete());
    showLayoutProgress();
    // An interval of zero still lets pending events run before the next part.
    m_layoutTimer->start(0);
}

// Stops the timer and runs the rest in steps 16 times larger, with reads that wait; the live page
// count is updated on each pass. True when no layout was running.
bool TReport_Previwe_Frame::completeLayout()
{
    if (!m_run)
        return true;
    m_layoutTimer->stop();
    try {
        WaitBox wait;
        for (;;) {
            readFor(readStepRows * 16, QDeadlineTimer(QDeadlineTimer::Forever));
            if (m_run->step(layoutStepRows * 16))
                break;
            RMPreview1->setLivePages(m_run->pagesComplete());
            wait.step(QStringLiteral("正在生成报表：%1/%2 行").arg(m_run->rowsDone()).arg(m_run->rowCount()));
        }
    } catch (const AppError& e) {
        failLayout(e.message());
        return false;
    }
    finishLayout();
    return true;
}

bool TReport_Previwe_Frame::finishReading()
{
    if (!m_rows)
        return true;
    try {
        WaitBox wait;
        // Reads every row without laying them out; the count appears only while a run exists to
        // report it.
        while (m_rows) {
            readRows(readStepRows * 16);
            if (m_run)
                wait.step(QStringLiteral("正在读取数据：%1 行").arg(m_run->rowCount()));
        }
    } catch (const AppError& e) {
        failLayout(e.message());
        return false;
    }
    return true;
}

void TReport_Previwe_Frame::failLayout(const QString& text)
{
    // Stops the layout, and also clears the preview, since stopLayout clears it only when a run
    // existed.
    stopLayout();
    RMPreview1->clear();
    showError(text);
}

void TReport_Previwe_Frame::finishLayout()
{
    // The preview swaps its live view for the finished pages; this needs m_run to be set.
    RMPreview1->finishLive(m_run->take());
    m_run.reset();
    m_layoutLabel->setVisible(false);
    offerWholeReport(true);
    giveBackMemory();
    emit layoutFinished();
}

void TReport_Previwe_Frame::stopLayout()
{
    // The stream is dropped even without a run; with no run, the preview and the buttons are left
    // untouched.
    m_rows.reset();
    if (!m_run)
        return;
    m_layoutTimer->stop();
    RMPreview1->clear();
    m_run.reset();
    m_layoutLabel->setVisible(false);
    offerWholeReport(true);
    giveBackMemory();
}

void TReport_Previwe_Frame::offerWholeReport(bool offer)
{
    // The six buttons that need every page: last page, save, print and the three exports.
    for (QToolButton* b : {ToolButton8, ToolButton11, ToolButton12, ToolButton16, ToolButton14, ToolButton17})
        b->setEnabled(offer);
}

void TReport_Previwe_Frame::ShowPrepared(const PreparedReport& report)
{
    stopLayout();
    RMPreview1->setReport(report);
}

// Zoom -------------------------------------------------------------------------

void TReport_Previwe_Frame::ToolButton1Click()
{
    // Checking the button here keeps the group in step when the slot is called directly rather
    // than by a click.
    ToolButton1->setChecked(true);
    RMPreview1->setZoomPercent(100);
}

void TReport_Previwe_Frame::ToolButton2Click()
{
    ToolButton2->setChecked(true);
    RMPreview1->setZoomMode(ReportPreview::WholePage);
}

void TReport_Previwe_Frame::ToolButton3Click()
{
    ToolButton3->setChecked(true);
    RMPreview1->setZoomMode(ReportPreview::PageWidth);
}

// Paging -----------------------------------------------------------------------

void TReport_Previwe_Frame::ToolButton5Click() { RMPreview1->firstPage(); }
void TReport_Previwe_Frame::ToolButton6Click() { RMPreview1->previousPage(); }
void TReport_Previwe_Frame::ToolButton7Click() { RMPreview1->nextPage(); }
void TReport_Previwe_Frame::ToolButton8Click() { RMPreview1->lastPage(); }

// Prepared reports -------------------------------------------------------------

void TReport_Previwe_Frame::ToolButton10Click()
{
    // The file is loaded before the layout stops, so a bad file leaves the current report and its
    // layout as they were.
    if (!RMPreview1->hasReport())
        return;
    const QString file =
        Prompter::instance().openFileName(QStringLiteral("打开报表文件"), QString(), kPreparedFilter);
    if (file.isEmpty())
        return;
    try {
        PreparedReport loaded = PreparedReport::load(file);
        stopLayout();
        RMPreview1->setReport(loaded);
    } catch (const ReportError& e) {
        showError(e.message());
    }
}

void TReport_Previwe_Frame::ToolButton11Click()
{
    if (!RMPreview1->hasReport())
        return;
    // A layout that fails while being completed cancels the save; PreparedFileName then forces the
    // .rmp extension.
    if (!completeLayout())
        return;
    const QString chosen = Prompter::instance().saveFileName(QStringLiteral("保存报表"), QString(), kPreparedFilter);
    if (chosen.isEmpty())
        return;
    try {
        RMPreview1->report().save(PreparedFileName(chosen));
    } catch (const ReportError& e) {
        showError(e.message());
    }
}

void TReport_Previwe_Frame::ToolButton12Click()
{
    // Printing needs a finished layout and at least one page; setFromTo(0, 0) clears any page
    // range before the setup dialog opens.
    if (!RMPreview1->hasReport() || !completeLayout() || RMPreview1->pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(RMPreview1->report().title);
    printer.setFromTo(0, 0);
    if (!Prompter::instance().printSetup(printer, RMPreview1->pageCount()))
        return;
    try {
        WaitBox wait;
        ReportPainter::print(RMPreview1->report(), printer, [&](int done, int total) {
            wait.step(QStringLiteral("正在打印：%1/%2 页").arg(done).arg(total));
        });
    } catch (const ReportError& e) {
        showError(e.message());
    }
}

// Exports ----------------------------------------------------------------------

void TReport_Previwe_Frame::ToolButton16Click()
{
    exportReport(Excel, QStringLiteral("输出为Excel文档"), QStringLiteral("(*.xlsx)"), QStringLiteral("xlsx"));
}

void TReport_Previwe_Frame::ToolButton14Click()
{
    exportReport(Html, QStringLiteral("输出为HTML文档"), QStringLiteral("(*.HTM)"), QStringLiteral("HTM"));
}

void TReport_Previwe_Frame::ToolButton17Click()
{
    exportReport(Jpeg, QStringLiteral("输出为图片"), QStringLiteral("(*.JPG)"), QStringLiteral("JPG"));
}

void TReport_Previwe_Frame::exportReport(ExportKind kind, const QString& title, const QString& filter,
                                         const QString& defaultExt)
{
    if (!RMPreview1->hasReport() || !completeLayout())
        return;
    // The dialog starts with an empty name each time.
    QString file = Prompter::instance().saveFileName(title, QString(), filter);
    if (file.isEmpty())
        return;
    // The extension is added only when the name has none: "out" becomes "out.xlsx", while "out.v2"
    // stays as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + defaultExt;
    try {
        WaitBox wait;
        const auto progress = [&](int done, int total) {
            wait.step(QStringLiteral("正在输出：%1/%2 页").arg(done).arg(total));
        };
        switch (kind) {
        case Excel:
            ReportExport::toXlsx(RMPreview1->report(), file, progress);
            // Only the Excel export opens its file afterwards.
            if (openExportedWorkbook)
                openExportedWorkbook(file);
            break;
        case Html:
            ReportExport::toHtml(RMPreview1->report(), file, progress);
            break;
        case Jpeg:
            ReportExport::toJpeg(RMPreview1->report(), file, 96, 90, progress);
            break;
        }
    } catch (const ReportError& e) {
        showError(e.message());
    }
}
