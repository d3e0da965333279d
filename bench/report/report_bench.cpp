// The profit statistics over a generated book: bare SQL time, time until the
// first page has painted, until the whole report is laid out, page count
// and memory.
//
//   QT_QPA_PLATFORM=offscreen build/bench/report/kelvora_report_bench [rows] [--export-pdf]
#include "ProgramFolder.h"
#include "ReportFunctions.h"
#include "ReportPainter.h"
#include "Report_Previwe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Returns the first number after key in /proc/self/status, divided by 1024 to turn kB into MB; for
// example "VmRSS:   204800 kB" gives 200. Returns 0 when the file cannot be read or the key is
// absent.
double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Writes to /proc/self/clear_refs so that the VmHWM read after the report measures the peak from
// here on, not from the fill. If the file cannot be opened, nothing is reset and the peak includes
// the earlier work.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Builds a one-row company table and a stat table of rows synthetic entries. The inserts run
// inside one transaction so they are committed together. A failed insert ends the program through
// qFatal.
void fill(QSqlDatabase& db, int rows)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE Sys_Corp (Corp_name TEXT)"));
    q.exec(QStringLiteral("INSERT INTO Sys_Corp VALUES ('凯沃拉贸易有限公司')"));
    q.exec(QStringLiteral("CREATE TABLE stat (billdate TEXT, subject_name TEXT, Income_price NUMERIC, "
                          "PayoutPrice NUMERIC, remark TEXT)"));
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO stat VALUES (?, ?, ?, ?, ?)"));
    const QStringList subjects{QStringLiteral("运输费"), QStringLiteral("办公费"), QStringLiteral("水电费"),
                               QStringLiteral("工资"), QStringLiteral("材料采购费用")};
    const QString words = QStringLiteral("海景酒楼门窗玻璃安装工程款项运输材料Glass ABC-1234 杂项支出说明");
    // The fixed seed makes every run produce the same rows. next() returns 24 bits of one linear
    // congruential step.
    quint32 seed = 12345;
    auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xffffff; };
    for (int i = 0; i < rows; ++i) {
        // One row in three is an income row: its amount goes into Income_price and PayoutPrice is
        // "0". Every other row gets a random subject, with the amount in PayoutPrice.
        const bool income = i % 3 == 0;
        // Days spread evenly over 1826 days from a fixed start; with 300000 rows, row 150000 lands
        // 913 days in. The 64-bit product keeps i * 1826 from overflowing int for large row
        // counts.
        const QString day = QDate(2019, 1, 1).addDays(int(i * 1826LL / rows)).toString(Qt::ISODate);
        // An amount is an integer below 20000 plus two zero-padded cents, so 57 and 3 give
        // "57.03".
        const QString money = QStringLiteral("%1.%2").arg(next() % 20000).arg(next() % 100, 2, 10, QChar('0'));
        QString remark;
        const int len = int(next() % 40);
        for (int k = 0; k < len; ++k)
            remark += words.at(int(next() % words.size()));
        q.addBindValue(day);
        q.addBindValue(income ? QStringLiteral("收款收据") : subjects[int(next() % subjects.size())]);
        q.addBindValue(income ? money : QStringLiteral("0"));
        q.addBindValue(income ? QStringLiteral("0") : money);
        q.addBindValue(remark);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    db.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The row count must be the first argument. A first argument that is not a number, including
    // --export-pdf on its own, parses as 0 and leaves the table empty.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300000;
    const bool pdf = app.arguments().contains(QStringLiteral("--export-pdf"));
    RegisterReportFunctions();

    // The temporary folder serves as the program folder: the report layout is copied into its
    // Report subfolder and the database sits beside it. All of it is removed when dir goes out of
    // scope at exit.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Report"));
    QFile::copy(QStringLiteral(KELVORA_SOURCE_DIR "/resources/Report/Corvendal_TongJi_LiRun.json"),
                dir.path() + QStringLiteral("/Report/Corvendal_TongJi_LiRun.json"));
    ProgramFolder::setPath(dir.path());
    {
        // The connection is registered under the name that the bare query below looks up. The
        // inner block drops only this local handle; the connection itself stays registered and
        // open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ADOConnection_Main"));
        db.setDatabaseName(dir.path() + QStringLiteral("/bench.db"));
        db.open();
        fill(db, rows);
    }
    const QString sql = QStringLiteral("SELECT billdate, subject_name, Income_price, PayoutPrice, remark FROM stat "
                                       "ORDER BY billdate, Income_price, PayoutPrice");

    QElapsedTimer t;
    t.start();
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("ADOConnection_Main")));
        // The query is forward-only and reads all five columns of every row, so bareMs is the cost
        // of executing and fetching with no report work. It is the baseline for the ratio column.
        q.setForwardOnly(true);
        q.exec(sql);
        int n = 0;
        while (q.next()) {
            for (int c = 0; c < 5; ++c)
                q.value(c);
            ++n;
        }
    }
    const double bareMs = t.nsecsElapsed() / 1e6;

    // Pending events are handled before the RSS reading and the timer restart so that they are not
    // counted against the report.
    app.processEvents();
    const double before = statusMb("VmRSS:");
    resetPeak();
    auto* frame = new TReport_Previwe_Frame;
    frame->resize(1000, 800);
    frame->show();
    app.processEvents();
    t.restart();
    frame->LoadReport(sql, {}, QStringLiteral("Corvendal_TongJi_LiRun.json"),
                      {{QStringLiteral("Period"), QStringLiteral("全部日期")}});
    // repaint() paints synchronously, so screenMs includes painting the first visible page rather
    // than only queuing it.
    frame->RMPreview1->viewport()->repaint();
    const double screenMs = t.nsecsElapsed() / 1e6;
    // The rest of a progressive layout, at once.
    frame->completeLayout();
    const double wholeMs = t.nsecsElapsed() / 1e6;
    const int pages = frame->RMPreview1->pageCount();
    double pdfMs = 0;
    if (pdf) {
        t.restart();
        ReportPainter::writePdf(frame->RMPreview1->report(), dir.path() + QStringLiteral("/x.pdf"));
        pdfMs = t.nsecsElapsed() / 1e6;
    }
    const double peak = statusMb("VmHWM:");
    // The frame is deleted and events are processed before VmRSS is read again, so rss_after_mb
    // shows what remains after the preview is gone.
    delete frame;
    app.processEvents();
    const double after = statusMb("VmRSS:");

    std::printf("rows\tpages\tbare_ms\tscreen_ms\twhole_ms\tratio\tpeak_mb\trss_before_mb\trss_after_mb%s\n",
                pdf ? "\tpdf_ms" : "");
    // ratio is screen_ms divided by bare_ms; for example, 900 ms to the first page over 300 ms of
    // bare SQL prints 3.00.
    std::printf("%d\t%d\t%.0f\t%.0f\t%.0f\t%.2f\t%.0f\t%.0f\t%.0f", rows, pages, bareMs, screenMs, wholeMs, screenMs / bareMs, peak,
                before, after);
    if (pdf)
        std::printf("\t%.0f", pdfMs);
    std::printf("\n");
    return 0;
}
