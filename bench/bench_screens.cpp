// Times the screens on the large book against the bare SQL that reads the
// same rows, on the same connection in the same run. Prints a tab-separated
// table: measure, engine, rows, bare_ms, first_ms (first rows or first page
// painted), screen_ms (every row loaded, or the whole report, and painted),
// ratio (screen_ms / bare_ms), peak_mb (the
// process's peak resident memory while the screen ran) and rss_mb (resident
// memory once the screen is closed). Times are medians.
//
// Environment: KELVORA_BENCH_BOOKS (the book cache), KELVORA_BENCH_ENGINES
// ("sqlite,postgres"), KELVORA_BENCH_QUICK=1 (the small book),
// KELVORA_BENCH_PG (the server, "host:port"), KELVORA_BENCH_SCALE=N (a book N
// times the size), KELVORA_BENCH_ONLY (comma-separated
// group names, or words: only the measures whose names contain one).
#include "BenchBook.h"

#include "AppError.h"
#include "AppTerminate.h"
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "CategoryTreeWidget.h"
#include "DataGrid.h"
#include "Database.h"
#include "DateRange.h"
#include "Frm_Quotation_Edit.h"
#include "Frm_Quotation_List.h"
#include "Frm_Receipt.h"
#include "GainBill.h"
#include "GainBill_list.h"
#include "LocalZone.h"
#include "OptionalDateEdit.h"
#include "ProgramFolder.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "OrderFormRecords.h"
#include "SqlDialect.h"
#include "ReportFunctions.h"
#include "ReportPreview.h"
#include "Report_Corvendal_BaoJiaDan.h"
#include "Report_Corvendal_ClientAddr_ext.h"
#include "Report_Pelmora_CustomerPriceDetail_income.h"
#include "Report_Pelmora_gain.h"
#include "Report_Pelmora_payout.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "Base_Goods.h"
#include "frm_Client_List.h"
#include "frm_Provider_List.h"
#include "public_Style.h"
#include "QuotationListV4.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

int g_reps = 3;
QStringList g_only;  // parts of the measure names to run; empty: all
QStringList g_groups;  // groups to run; empty: all
const QStringList kGroups{QStringLiteral("lists"), QStringLiteral("quotations"), QStringLiteral("statistics"),
                          QStringLiteral("documents"), QStringLiteral("prints")};

// Whether a measure, or a group of measures named by their common start, runs.
bool wanted(const QString& name)
{
    return g_only.isEmpty()
           || std::any_of(g_only.begin(), g_only.end(),
                          [&](const QString& p) { return name.contains(p) || p.startsWith(name); });
}

// Whether any of the measures `prefix` + one of `endings` runs.
bool wantedAny(const QString& prefix, const QStringList& endings)
{
    return std::any_of(endings.begin(), endings.end(), [&](const QString& e) { return wanted(prefix + e); });
}

const QStringList kListEndings{QStringLiteral(": open"), QStringLiteral(": switch category"),
                               QStringLiteral(": back to root"), QStringLiteral(": search")};
// Rows the screen's grid showed in the last repetition; -1 when not counted.
int g_shown = -1;
// A screen slower than this is timed once.
constexpr double kOnceMs = 10000;

double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Paint events of the widget being waited for.
class PaintWatch : public QObject {
public:
    QWidget* target = nullptr;
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == target && e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};
PaintWatch* g_watch = nullptr;
ScriptedOpener* g_opener = nullptr;

// Lets everything queued run (layouts, deferred deletes, pending paints).
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Runs the events until `w` has painted (it is asked to, in case what it
// shows was already painted while the action let events run).
void waitPainted(QWidget* w)
{
    g_watch->target = w;
    g_watch->painted = false;
    w->update();
    QElapsedTimer t;
    t.start();
    while (!g_watch->painted && t.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!g_watch->painted)
        std::fprintf(stderr, "bench_screens: %s did not paint\n", w->metaObject()->className());
    g_watch->target = nullptr;
}

// The time until the first rows or first page painted, in the repetitions
// of the current measure; empty when the screen shows all at once.
QList<double> g_first;

// The time from the action until its widget has painted whole. When
// `stillComing` (by default: the rows of the widget's grid are still
// loading) holds after the first paint, that first paint is noted as the
// measure's first_ms and the time runs on until it no longer holds and the
// widget has painted again. A report screen passes its own test (pages
// still being laid out).
double timeAction(const std::function<QWidget*()>& act, std::function<bool()> stillComing = {})
{
    QElapsedTimer t;
    t.start();
    QWidget* w = act();
    DataGrid* grid = nullptr;
    for (QWidget* p = w; p && !grid; p = p->parentWidget())
        grid = qobject_cast<DataGrid*>(p);
    // A grid's rows are all in once its model says so; a paint after that
    // shows them all.
    auto* rows = grid ? qobject_cast<BatchTableModel*>(grid->gridModel()->source()) : nullptr;
    const bool ownTest = bool(stillComing);
    if (!stillComing && grid)
        stillComing = [grid] { return grid->isLoadingRows(); };
    if (w)
        waitPainted(w);
    if (stillComing && stillComing()) {
        g_first << t.nsecsElapsed() / 1e6;
        QMetaObject::Connection loaded;
        if (rows && !ownTest) {
            g_watch->target = w;
            loaded = QObject::connect(rows, &BatchTableModel::loadingChanged, [](bool loading) {
                if (!loading)
                    g_watch->painted = false;
            });
        }
        while (stillComing() && t.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const bool paintedSince = loaded && g_watch->painted;
        QObject::disconnect(loaded);
        if (!paintedSince)
            waitPainted(w);
        g_watch->target = nullptr;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (grid)
        g_shown = grid->rowCountShown();
    return ms;
}

// Starts the peak resident memory (VmHWM) afresh at the current resident
// size; `trim` gives the freed heap back to the system first.
void resetPeak(bool trim)
{
    if (trim)
        malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Bare {
    QString sql;
    QVariantList values;
};

// Reads every value of every row, forward only. Returns the row count.
int runBare(const QSqlDatabase& db, const QList<Bare>& statements, double* ms)
{
    QElapsedTimer t;
    t.start();
    int rows = 0;
    for (const Bare& b : statements) {
        if (b.sql == QLatin1String("BEGIN") || b.sql == QLatin1String("COMMIT")) {
            if (!(b.sql == QLatin1String("BEGIN") ? QSqlDatabase(db).transaction() : QSqlDatabase(db).commit()))
                throw DbError(QSqlDatabase(db).lastError().text());
            continue;
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.prepare(b.sql))
            Database::fail(q);
        for (int i = 0; i < b.values.size(); ++i)
            q.bindValue(i, b.values[i]);
        if (!q.exec())
            Database::fail(q);
        const int cols = q.record().count();
        while (q.next()) {
            for (int c = 0; c < cols; ++c)
                (void)q.value(c);
            ++rows;
        }
    }
    *ms = t.nsecsElapsed() / 1e6;
    return rows;
}

QWidget* viewport(DataGrid* g) { return g->view()->viewport(); }
QWidget* viewport(TReportScreen* s) { return s->Report_Previwe_Frame1->RMPreview1->viewport(); }

class Bench {
public:
    QString engine;
    QSqlDatabase db;

    void header()
    {
        std::printf("measure\tengine\trows\tbare_ms\tfirst_ms\tscreen_ms\tratio\tpeak_mb\trss_mb\n");
        std::fflush(stdout);
    }

    // One line: `screen` runs a timed action per repetition (its own set-up
    // and clean-up untimed) and returns its time; `bare` the same rows.
    // A second time per repetition, put into `second` by `screen` (a report
    // whole and ready after its first page), gives a second line `secondName`.
    QList<double> second;
    QString secondName;

    // `beforeBare`, when given, runs (untimed) before each run of `bare`.
    void measure(const QString& name, const QList<Bare>& bare, const std::function<double()>& screen,
                 const std::function<void()>& after = {}, const std::function<void()>& beforeBare = {})
    {
        if (!wanted(name))
            return;
        double ms = 0;
        g_shown = -1;
        g_first.clear();
        second.clear();
        resetPeak(true);
        if (beforeBare)
            beforeBare();
        runBare(db, bare, &ms);  // warm the caches
        QList<double> bareTimes, screenTimes;
        int rows = 0;
        for (int i = 0; i < g_reps; ++i) {
            if (beforeBare)
                beforeBare();
            rows = runBare(db, bare, &ms);
            bareTimes << ms;
            // The peak is the screen's, not the bare read's. The heap keeps
            // what it freed, as in the program, where nothing trims it before
            // a screen opens (the one trim above keeps the peak the screen's).
            resetPeak(false);
            screenTimes << screen();
            settle();
            if (screenTimes.last() > kOnceMs)
                break;
        }
        if (after)
            after();
        settle();
        if (g_shown >= 0 && bare.size() == 1 && g_shown != rows)
            std::fprintf(stderr, "bench_screens: %s: the screen shows %d rows, the bare SQL reads %d\n",
                         qPrintable(name), g_shown, rows);
        const double b = median(bareTimes), s = median(screenTimes);
        // Screens that show everything at once paint their first rows whole.
        const QByteArray first = QByteArray::number(g_first.isEmpty() ? s : median(g_first), 'f', 1);
        std::printf("%s\t%s\t%d\t%.1f\t%s\t%.1f\t%.2f\t%.0f\t%.0f\n", qPrintable(name), qPrintable(engine), rows, b,
                    first.constData(), s, b > 0 ? s / b : 0.0, statusMb("VmHWM:"), statusMb("VmRSS:"));
        if (!second.isEmpty()) {
            const double w = median(second);
            std::printf("%s\t%s\t%d\t%.1f\t%s\t%.1f\t%.2f\t%.0f\t%.0f\n", qPrintable(secondName), qPrintable(engine),
                        rows, b, first.constData(), w, b > 0 ? w / b : 0.0, statusMb("VmHWM:"), statusMb("VmRSS:"));
            second.clear();
        }
        std::fflush(stdout);
    }

    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return Database::scalar(db, sql, values); }

    void lists();
    void statistics();
    void quotationList();
    void documents();
    void generated();
    void prints();
};

// Customers, suppliers and goods: open, a category of members, the root
// again, a search.
void Bench::lists()
{
    struct Corp {
        const char* name;
        const char* table;
        const char* groupField;
        QStringList searchFields;
        QString term;
        std::function<QDialog*()> make;
    };
    const QList<Corp> corps{
        {"customers", "Client", "GroupClass",
         {"Corp_code", "Linkman_name", "Corp_name", "China_Linkman_name"}, QString::fromUtf16(u"秀英"),
         [] { return new TForm_Client_List(); }},
        {"suppliers", "Provider", "GroupClass",
         {"Corp_code", "provider_name", "provider_Corp_Name", "provider_mobile", "provider_Linkman1", "provider_Linkman2"},
         QString::fromUtf16(u"不锈钢"), [] { return new TForm_Provider_List(); }},
    };
    for (const Corp& c : corps) {
        if (!wantedAny(QString::fromLatin1(c.name), kListEndings))
            continue;
        const QString table = QString::fromLatin1(c.table);
        const int group = scalar("SELECT MIN(" + QString::fromLatin1(c.groupField) + ") FROM " + table + " WHERE "
                                 + QString::fromLatin1(c.groupField) + " <> 1")
                              .toInt();
        const QString all = "SELECT * FROM " + table;
        QStringList likes;
        QVariantList pattern;
        for (const QString& f : c.searchFields) {
            likes << f + " LIKE ?";
            pattern << "%" + c.term + "%";
        }
        const QString prefix = QString::fromLatin1(c.name);
        measure(prefix + ": open", {{all, {}}}, [&] {
            QDialog* d = nullptr;
            const double ms = timeAction([&] {
                d = c.make();
                d->show();
                return viewport(static_cast<TCorpListBase*>(d)->cxGrid1DBTableView1);
            });
            delete d;
            return ms;
        });
        // One screen for the clicks.
        auto* list = static_cast<TCorpListBase*>(c.make());
        list->show();
        waitPainted(viewport(list->cxGrid1DBTableView1));
        QWidget* vp = viewport(list->cxGrid1DBTableView1);
        measure(prefix + ": switch category", {{all + " WHERE " + QString::fromLatin1(c.groupField) + " = ?", {group}}}, [&] {
            list->cxDBTreeList2->focusId(1);
            settle();
            return timeAction([&] {
                list->cxDBTreeList2->focusId(group);
                return vp;
            });
        });
        measure(prefix + ": back to root", {{all, {}}}, [&] {
            list->cxDBTreeList2->focusId(group);
            settle();
            return timeAction([&] {
                list->cxDBTreeList2->focusId(1);
                return vp;
            });
        });
        measure(prefix + ": search", {{all + " WHERE " + likes.join(" OR "), pattern}}, [&] {
            list->cxButton3->click();
            list->cxDBTreeList2->focusId(group);
            settle();
            return timeAction([&] {
                list->cxTextEdit_Filter->setText(c.term);
                list->cxButton2->click();
                return vp;
            });
        });
        delete list;
        settle();
    }

    // Goods: members are filed in leaf categories; the root shows all.
    if (!wantedAny(QStringLiteral("goods"), kListEndings))
        return;
    const int group = scalar("SELECT MIN(Goods_class) FROM goods").toInt();
    const QString all = "SELECT * FROM goods";
    const QString term = QString::fromUtf16(u"合页");
    measure("goods: open", {{all, {}}}, [&] {
        Tbase_goods_frm* d = nullptr;
        const double ms = timeAction([&] {
            d = new Tbase_goods_frm();
            d->show();
            return viewport(d->cxGrid1DBTableView1);
        });
        delete d;
        return ms;
    });
    auto* goods = new Tbase_goods_frm();
    goods->show();
    waitPainted(viewport(goods->cxGrid1DBTableView1));
    QWidget* vp = viewport(goods->cxGrid1DBTableView1);
    measure("goods: switch category", {{all + " WHERE Goods_class = ?", {group}}}, [&] {
        goods->cxDBTreeList1->focusId(1);
        settle();
        return timeAction([&] {
            goods->cxDBTreeList1->focusId(group);
            return vp;
        });
    });
    measure("goods: back to root", {{all, {}}}, [&] {
        goods->cxDBTreeList1->focusId(group);
        settle();
        return timeAction([&] {
            goods->cxDBTreeList1->focusId(1);
            return vp;
        });
    });
    const QString like = "%" + term + "%";
    measure("goods: search", {{all + " WHERE Goods_name LIKE ? OR Corp_Goods_Code LIKE ? OR code LIKE ?", {like, like, like}}},
            [&] {
                goods->cxButton3->click();
                goods->cxDBTreeList1->focusId(group);
                settle();
                return timeAction([&] {
                    goods->cxTextEdit_Filter->setText(term);
                    goods->cxButton2->click();
                    return vp;
                });
            });
    delete goods;
    settle();
}

// The three statistics for the last year and for all years: the click on
// "开始统计" until the first page has painted, and (": whole") until the
// whole report is laid out, counted and painted.
void Bench::statistics()
{
    const DateRange year(QDate(2024, 1, 1), QDate(2024, 12, 31));
    struct Kind {
        const char* name;
        std::function<TStatisticsScreen*()> make;
        std::function<ReportStatement(const DateRange&)> statement;
    };
    const QList<Kind> kinds{
        {"income statistics", [] { return new TReport_Pelmora_IncomePriceDetail_Frm(); },
         [](const DateRange& r) { return TReport_Pelmora_IncomePriceDetail_Frm::Statement(r); }},
        {"expense statistics", [] { return new TReport_Pelmora_payout_Frm(); },
         [](const DateRange& r) {
             return TReport_Pelmora_payout_Frm::Statement(r, QString::fromUtf16(u"全部"), QString::fromUtf16(u"全部"));
         }},
        {"profit statistics", [] { return new TReport_Pelmora_gain_frm(); },
         [](const DateRange& r) { return TReport_Pelmora_gain_frm::Statement(r); }},
    };
    for (const Kind& k : kinds) {
        if (!wantedAny(QString::fromLatin1(k.name), {QStringLiteral(", one year"), QStringLiteral(", all years")}))
            continue;
        for (bool allYears : {false, true}) {
            const DateRange range = allYears ? DateRange() : year;
            const ReportStatement st = k.statement(range);
            const double before = statusMb("VmRSS:");
            const QString name = QString::fromLatin1(k.name) + (allYears ? ", all years" : ", one year");
            secondName = name + QStringLiteral(": whole");
            measure(name, {{st.sql, st.values}}, [&] {
                TStatisticsScreen* s = k.make();
                s->show();
                settle();
                s->cxDateEdit_ShipDate_From->setText(allYears ? QString() : QStringLiteral("2024-01-01"));
                s->cxDateEdit_ShipDate_To->setText(allYears ? QString() : QStringLiteral("2024-12-31"));
                QElapsedTimer whole;
                whole.start();
                const double ms = timeAction([&] {
                    s->cxButton1->click();
                    return viewport(s);
                });
                TReport_Previwe_Frame* frame = s->Report_Previwe_Frame1;
                while (frame->isLayingOut() && whole.elapsed() < 600000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                waitPainted(viewport(s));
                second << whole.nsecsElapsed() / 1e6;
                delete s;
                return ms;
            });
            std::fprintf(stderr, "  %s: resident %.0f MB before, %.0f MB after closing (anonymous %.0f MB, "
                         "files %.0f MB, heap in use %.0f MB)\n", k.name, before, statusMb("VmRSS:"),
                         statusMb("RssAnon:"), statusMb("RssFile:"), mallinfo2().uordblks / 1048576.0);
        }
    }
}

// The quotation list: open, the date filter, the query panel's filter, one customer.
void Bench::quotationList()
{
    const QString all = "SELECT * FROM Query_Quotation_Head_list";
    auto open = [&](const QVariantMap& fields) {
        auto* l = new TForm_Quotation_List();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            l->setProperty(it.key().toLatin1().constData(), it.value());
        l->show();
        return l;
    };
    // Read whole, the list reads the view shaped for that, in id order (the
    // server is asked for that order; its view walks the heads by id).
    const QString order = Database::isPostgres(db) ? QStringLiteral(" ORDER BY id") : QString();
    const QString whole = QStringLiteral("SELECT * FROM Query_Quotation_Head_all") + order;
    measure("quotation list: open", {{whole, {}}}, [&] {
        TForm_Quotation_List* l = nullptr;
        const double ms = timeAction([&] {
            l = open({});
            return viewport(l->cxGrid1DBTableView1);
        });
        delete l;
        return ms;
    });
    // Reference: the view of version 4 books against today's, both read
    // whole in the list's order, on the same book (ratio: today / version 4).
    if (wanted(QStringLiteral("quotation list: view against version 4"))) {
        for (const QString& s : BookSchema::statementsOfText(QString::fromUtf8(kQuotationListV4), db))
            Database::exec(db, s);
        measure("quotation list: view against version 4", {{"SELECT * FROM Quotation_List_V4 ORDER BY id", {}}}, [&] {
            double ms = 0;
            runBare(db, {{whole, {}}}, &ms);
            return ms;
        });
        Database::exec(db, "DROP VIEW Quotation_List_V4");
    }
    if (wanted(QStringLiteral("quotation list: date filter"))) {
        TForm_Quotation_List* l = open({});
        waitPainted(viewport(l->cxGrid1DBTableView1));
        const DateRange year(QDate(2024, 1, 1), QDate(2024, 12, 31));
        measure("quotation list: date filter", {{all + " WHERE " + year.condition("Keyin_Date"), year.values()}}, [&] {
            l->cxGrid1DBTableView1->clearFilter();
            settle();
            return timeAction([&] {
                l->cxDateEdit1->setDate(year.from());
                l->cxDateEdit2->setDate(year.to());
                l->SpeedButton4->click();
                return viewport(l->cxGrid1DBTableView1);
            });
        });
        delete l;
        settle();
    }
    const QString rummery = QString::fromUtf16(u"海景");
    measure("quotation list: query panel", {{all + " WHERE Rummery LIKE ?", {"%" + rummery + "%"}}}, [&] {
        TForm_Quotation_List* l = nullptr;
        const double ms = timeAction([&] {
            l = open({{"QueryRummery", rummery}});
            return viewport(l->cxGrid1DBTableView1);
        });
        delete l;
        return ms;
    });
    // A customer with a name of three characters, so few others share it.
    QString name;
    {
        QSqlQuery q = Database::exec(db, "SELECT Linkman_name FROM Client ORDER BY ID");
        while (q.next() && name.size() != 3)
            name = q.value(0).toString();
    }
    // The matching names found among the distinct names, then the heads of those names.
    const QString byName = engine == "postgres"
                               ? "Add_ClientName = ANY(ARRAY(SELECT Add_ClientName FROM Quotation_Head_ClientName "
                                 "WHERE Add_ClientName LIKE ? ESCAPE '\\'))"
                               : "id IN (SELECT id FROM Quotation_Head WHERE Add_ClientName IN (SELECT Add_ClientName "
                                 "FROM Quotation_Head_ClientName WHERE Add_ClientName LIKE ? ESCAPE '\\'))";
    measure("quotation list: one customer", {{all + " WHERE " + byName + " ORDER BY id", {"%" + name + "%"}}}, [&] {
        TForm_Quotation_List* l = nullptr;
        const double ms = timeAction([&] {
            l = open({{"QueryClientName", name}});
            return viewport(l->cxGrid1DBTableView1);
        });
        delete l;
        return ms;
    });
}

// The quotation editor and its receipts (with the lines generated) on the
// quotation of 1,000 lines; the order-form editor and list.
void Bench::documents()
{
    const QString big = QString::fromLatin1(BenchBook::kBigQuotation);
    // Head, lines and what the editor looks up for them: the goods' texts and
    // the customer.
    const QList<Bare> quotation{
        {"SELECT * FROM Quotation_Head WHERE BillNo = ?", {big}},
        {"SELECT * FROM Quotation_Detail WHERE HeadNo = ? ORDER BY SortNo, id", {big}},
        {"SELECT g.code, g.Goods_name, g.Goods_size, u.Unit_name FROM goods g LEFT JOIN unit u ON u.unit_code = g.Goods_unit "
         "WHERE g.code IN (SELECT TRIM(GoodsNo) FROM Quotation_Detail WHERE HeadNo = ?)",
         {big}},
        {"SELECT corp_code, Linkman_name FROM client WHERE corp_code = (SELECT ClientNo FROM Quotation_Head WHERE BillNo = ?)",
         {big}}};
    measure("quotation editor, 1000 lines", quotation, [&] {
        TForm_Quotation_Edit* e = nullptr;
        const double ms = timeAction([&] {
            e = new TForm_Quotation_Edit();
            e->EditMode = 3;
            e->QuotationBillNo = big;
            e->show();
            return viewport(e->cxGrid1DBTableView1);
        });
        delete e;
        return ms;
    });
    // Rows deleted by earlier runs' repetitions, gone before anything is timed.
    if (engine == "postgres"
        && (wanted(QStringLiteral("receipts with generation, 1000 lines")) || wanted(QStringLiteral("receipts, generated lines"))))
        Database::exec(db, "VACUUM ANALYZE Receipt_Detail, Receipt_Head");
    auto clearReceipts = [&] {
        Database::exec(db, "DELETE FROM Receipt_Detail WHERE HeadNo = ?", {big});
        Database::exec(db, "DELETE FROM Receipt_Head WHERE QuotationNo = ?", {big});
    };
    // The receipts type names the screen looks up.
    const Bare receiptTypes{ValueListLookupSql(), {QStringLiteral("Receipt_Head"), QStringLiteral("BillType")}};
    // The bare generation writes its receipts under a number of its own.
    const QString bareReceipts = QStringLiteral("BJ2412319004");
    auto clearBareReceipts = [&] {
        Database::exec(db, "DELETE FROM Receipt_Detail WHERE HeadNo = ?", {bareReceipts});
        Database::exec(db, "DELETE FROM Receipt_Head WHERE QuotationNo = ?", {bareReceipts});
    };
    // In one transaction the quotation locked, the deposit receipt, the
    // lines grouped by goods and the freight line written; then what the
    // screen shows: the quotation, the receipts and the generated lines.
    const QList<Bare> receiptSource{
        {"BEGIN", {}},
        {"SELECT earnest, Freight FROM Quotation_Head WHERE BillNo = ?" + SqlDialect::forUpdate(db), {big}},
        {"INSERT INTO Receipt_Head (QuotationNo, BillNo, BillType, TotalPrice) VALUES (?, ?, 0, 0)",
         {bareReceipts, bareReceipts}},
        {"INSERT INTO Receipt_Detail (HeadNo, GoodsClassName, GoodsClassSize, GoodsClassUnit, QTY, Price, "
         "Total_Price, Remark) SELECT ?, g.Goods_name, g.Goods_size, g.Goods_unit, SUM(d.QTY), "
         "ROUND(SUM(d.Total_Price) / NULLIF(SUM(d.QTY), 0)), ROUND(SUM(d.Total_Price)), '' FROM Quotation_Detail d "
         "LEFT JOIN goods g ON g.code = d.GoodsNo WHERE d.HeadNo = ? "
         "GROUP BY g.Goods_name, g.Goods_size, g.Goods_unit ORDER BY MIN(d.SortNo)",
         {bareReceipts, big}},
        {"INSERT INTO Receipt_Detail (HeadNo, GoodsClassName, Total_Price) SELECT ?, 'freight', Freight "
         "FROM Quotation_Head WHERE BillNo = ? AND Freight > 0",
         {bareReceipts, big}},
        {"COMMIT", {}},
        {"SELECT * FROM Query_Quotation_Head_list WHERE BillNo = ?", {big}},
        {"SELECT * FROM Receipt_Head WHERE QuotationNo = ? ORDER BY id", {bareReceipts}},
        {"SELECT * FROM Receipt_Detail WHERE HeadNo = ? ORDER BY id", {bareReceipts}},
        receiptTypes};
    auto openReceipts = [&] {
        TForm_Receipt* r = nullptr;
        const double ms = timeAction([&] {
            r = new TForm_Receipt();
            r->QuotationBillNo = big;
            r->show();
            return viewport(r->cxGrid_Detail);
        });
        delete r;
        return ms;
    };
    measure(
        "receipts with generation, 1000 lines", receiptSource,
        [&] {
            clearReceipts();
            return openReceipts();
        },
        clearBareReceipts, clearBareReceipts);
    const QList<Bare> receipts{{"SELECT * FROM Query_Quotation_Head_list WHERE BillNo = ?", {big}},
                               {"SELECT * FROM Receipt_Head WHERE QuotationNo = ? ORDER BY id", {big}},
                               {"SELECT * FROM Receipt_Detail WHERE HeadNo = ? ORDER BY id", {big}},
                               receiptTypes};
    measure("receipts, generated lines", receipts, openReceipts, clearReceipts);

    const QString form = QString::fromLatin1(BenchBook::kBigOrderForm);
    measure(QStringLiteral("order-form editor, %1 lines").arg(BenchBook::kBigOrderLines),
            {{"SELECT * FROM Pelmora_Order_Form_head WHERE Order_Form_Code = ?", {form}},
             {"SELECT * FROM Pelmora_Order_Form_Detail WHERE Head_Code = ? ORDER BY ID", {form}},
             {ValueListLookupSql(), {QStringLiteral("Pelmora_Order_Form_Detail"), QStringLiteral("Goods_name")}},
             {ValueListLookupSql(), {QStringLiteral("Pelmora_Order_Form_Detail"), QStringLiteral("Goods_Unit")}}},
            [&] {
                Tfrm_GainBill* e = nullptr;
                const double ms = timeAction([&] {
                    e = new Tfrm_GainBill();
                    e->EditMode = 3;
                    e->OrderFormCode = form;
                    e->show();
                    return viewport(e->cxGrid1DBTableView1);
                });
                delete e;
                return ms;
            });
    measure("order-form list: open",
            {{OrderFormRecords::headSql(), {}}},
            [&] {
                Tfrm_GainBill_list* l = nullptr;
                const double ms = timeAction([&] {
                    l = new Tfrm_GainBill_list();
                    l->show();
                    return viewport(l->cxGrid1DBTableView1);
                });
                delete l;
                return ms;
            });
}

// 添加货品 of 1,000 goods into a stored quotation without lines (until the
// saved lines are painted), against reading the goods' defaults and one
// INSERT ... SELECT of the lines; the work and shipment forms generated from
// the order form of 100 lines, against the same writes in bare statements.
void Bench::generated()
{
    const QString head = QStringLiteral("BJ2412319002");
    const QString bareHead = QStringLiteral("BJ2412319003");
    QStringList codes;
    {
        QSqlQuery q = Database::exec(db, "SELECT code FROM goods ORDER BY id LIMIT 1000");
        while (q.next())
            codes << q.value(0).toString();
    }
    const QString list = SqlDialect::textListValue(codes);
    const QString in = "IN (" + SqlDialect::textListRows(db) + ")";
    auto clearLines = [&] { Database::exec(db, "DELETE FROM Quotation_Detail WHERE HeadNo IN (?, ?)", {head, bareHead}); };
    if (wanted(QStringLiteral("add goods"))) {
        Database::exec(db, "DELETE FROM Quotation_Head WHERE BillNo = ?", {head});
        Database::exec(db, "INSERT INTO Quotation_Head (BillNo, ClientNo, Keyin_Date, Send_Date, Keyin_User, IsDelete, "
                           "isPigeonhole, state) SELECT ?, ClientNo, Keyin_Date, Send_Date, Keyin_User, 0, 0, state "
                           "FROM Quotation_Head WHERE BillNo = ?",
                       {head, QString::fromLatin1(BenchBook::kBigQuotation)});
    }
    measure(QStringLiteral("add goods, %1 goods").arg(codes.size()),
            {{"SELECT code, Default_Qty, Default_price, purchase_price FROM goods WHERE code " + in, {list}},
             {"INSERT INTO Quotation_Detail (HeadNo, GoodsNo, QTY, Price, purchase_Price, Total_Price, Gain_Money, "
              "SortNo) SELECT ?, code, Default_Qty, Default_price, purchase_price, Default_Qty * Default_price, "
              "Default_Qty * (Default_price - purchase_price), id FROM goods WHERE code " + in,
              {bareHead, list}}},
            [&] {
                clearLines();
                auto* e = new TForm_Quotation_Edit();
                e->EditMode = 3;
                e->QuotationBillNo = head;
                e->show();
                waitPainted(viewport(e->cxGrid1DBTableView1));
                g_opener->answerOk({{QStringLiteral("SelectedGoods"), codes}});
                const double ms = timeAction([&] {
                    e->ActionManager1->trigger(QStringLiteral("Action_AddGoods"));
                    return viewport(e->cxGrid1DBTableView1);
                });
                delete e;
                return ms;
            },
            [&] {
                clearLines();
                Database::exec(db, "DELETE FROM Quotation_Head WHERE BillNo = ?", {head});
                g_opener->clear();  // the goods list asked for by 添加货品
            });

    const QString form = QString::fromLatin1(BenchBook::kBigOrderForm);
    const QString user = QString::fromUtf16(BookSchema::kSuperUser);
    // The bare work of a form: in one transaction, the order form locked, its
    // lines read, the earlier form deleted, a number's write, the heads and
    // the lines inserted.
    const QString lock = "SELECT h.corp_code, (SELECT c.Boss_mobile FROM customer_provider c WHERE c.corp_code = "
                         "h.corp_code LIMIT 1) FROM Pelmora_Order_Form_head h WHERE h.Order_Form_Code = ?"
        + SqlDialect::forUpdate(db);
    const Bare readLines{"SELECT ID, Head_Code, Goods_Code, Goods_Type, Goods_Unit, QTY, Lock_Size, Lock_Fittings "
                         "FROM Pelmora_Order_Form_Detail WHERE Head_Code = ? ORDER BY ID",
                         {form}};
    const QDateTime keyIn(QDate(2024, 12, 31), QTime(12, 0));
    measure(QStringLiteral("work forms, %1 lines").arg(BenchBook::kBigOrderLines),
            {{"BEGIN", {}},
             {lock, {form}},
             readLines,
             {"DELETE FROM Pelmora_Work_Form_Head WHERE Order_Form_Code = ?", {form}},
             {"DELETE FROM Pelmora_Work_Form_Detail WHERE Order_Form_Code = ?", {form}},
             {"UPDATE Sys_ID_Autoincrement SET CurrID = CurrID WHERE LOWER(tablename) = ? AND LOWER(fieldname) = ?",
              {"pelmora_work_form_head", "work_form_code"}},
             {"INSERT INTO Pelmora_Work_Form_Head (Work_Form_Code, Order_Form_Code, KeyIn_Date, KeyIn_Person) "
              "SELECT DISTINCT 'x' || COALESCE(CAST(Goods_Type AS VARCHAR(20)), ''), Head_Code, "
                  + SqlDialect::pick(QStringLiteral("?"), QStringLiteral("CAST(? AS TIMESTAMP)")) + ", ? "
              "FROM Pelmora_Order_Form_Detail WHERE Head_Code = ?",
              {keyIn, user, form}},
             {"INSERT INTO Pelmora_Work_Form_Detail (head_Code, Order_Form_Code, goods_code) "
              "SELECT 'x' || COALESCE(CAST(Goods_Type AS VARCHAR(20)), ''), Head_Code, Goods_Code "
              "FROM Pelmora_Order_Form_Detail WHERE Head_Code = ? ORDER BY ID",
              {form}},
             {"COMMIT", {}}},
            [&] {
                QElapsedTimer t;
                t.start();
                OrderFormRecords::createForm(OrderFormRecords::FormKind::Work, form, user, QDateTime::currentDateTime(), true);
                return t.nsecsElapsed() / 1e6;
            });
    measure(QStringLiteral("shipment form, %1 lines").arg(BenchBook::kBigOrderLines),
            {{"BEGIN", {}},
             {lock, {form}},
             readLines,
             {"DELETE FROM Pelmora_Shipment_Form_Head WHERE Shipment_Form_Code = ?", {form}},
             {"DELETE FROM Pelmora_Shipment_Form_Detail WHERE head_code = ?", {form}},
             {"INSERT INTO Pelmora_Shipment_Form_Head (Shipment_Form_Code, KeyIn_Date, KeyIn_Person) VALUES (?, ?, ?)",
              {form, keyIn, user}},
             {"INSERT INTO Pelmora_Shipment_Form_Detail (goods_id, head_code, goods_code) "
              "SELECT CAST(ID AS VARCHAR(20)), Head_Code, Goods_Code FROM Pelmora_Order_Form_Detail "
              "WHERE Head_Code = ? ORDER BY ID",
              {form}},
             {"COMMIT", {}}},
            [&] {
                QElapsedTimer t;
                t.start();
                OrderFormRecords::createForm(OrderFormRecords::FormKind::Shipment, form, user, QDateTime::currentDateTime(),
                                             true);
                return t.nsecsElapsed() / 1e6;
            });
}

// The quotation print of 1,000 lines; labels of 1,000 customers.
void Bench::prints()
{
    const QString big = QString::fromLatin1(BenchBook::kBigQuotation);
    const ReportStatement st = TReport_Corvendal_Quotation::Statement(big);
    // The print's rows and the firm's data it prints in its head.
    measure("quotation print, 1000 lines", {{st.sql, st.values}, {"SELECT * FROM Sys_Corp", {}}}, [&] {
        TReport_Corvendal_Quotation* p = nullptr;
        const double ms = timeAction([&] {
            p = new TReport_Corvendal_Quotation();
            p->PrintBillNo = big;
            p->show();
            return viewport(p);
        });
        delete p;
        return ms;
    });

    QStringList codes;
    {
        QSqlQuery q = Database::exec(db, "SELECT Corp_code FROM Client ORDER BY ID LIMIT 1000");
        while (q.next())
            codes << q.value(0).toString();
    }
    // The codes in one value, as a JSON array.
    const QString codeArray = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(codes)).toJson(QJsonDocument::Compact));
    const QString codeRows = engine == "postgres" ? "SELECT json_array_elements_text(CAST(? AS json))"
                                                  : "SELECT value FROM json_each(?)";
    measure(QStringLiteral("labels, %1 customers").arg(codes.size()),
            {{"SELECT * FROM client WHERE corp_code IN (" + codeRows + ") ORDER BY ID", {codeArray}}},
            [&] {
                TQuickReport_ClientAddr report;
                QDialog* preview = nullptr;
                const double ms = timeAction([&]() -> QWidget* {
                    report.SelectCustomers(codes);
                    preview = report.CreatePreview();
                    preview->show();
                    auto* view = preview->findChild<ReportPreview*>();
                    return view ? view->viewport() : preview;
                });
                delete preview;
                return ms;
            });
}

bool login(const BenchBook::Spec& spec)
{
    ProgramFolder::setPath(BenchBook::folder(spec));
    AppTerminate::reset();
    InitSession();
    DataModule1 = new TDataModule1();
    DataModule1->DataModuleCreate();
    if (!DataModule1->isConnected())
        return false;
    CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), QString::fromUtf16(BookSchema::kAdminGroup));
    return true;
}

void logout()
{
    delete DataModule1;
    DataModule1 = nullptr;
    FinalizeSession();
    ProgramFolder::setPath(QString());
}

} // namespace

// The offscreen platform's notes about what it cannot do are no news here.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("This plugin does not support")) || text.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

int main(int argc, char** argv)
{
    LocalZone::pinSystemZone();  // as the program does
    qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    RegisterReportFunctions();
    // The screens as the program shows them: its style and style sheet.
    TPublic_StyleControl::installApplicationStyle(app);
    PaintWatch watch;
    g_watch = &watch;
    app.installEventFilter(&watch);

    const bool quick = qEnvironmentVariableIntValue("KELVORA_BENCH_QUICK") != 0;
    QStringList engines = qEnvironmentVariable("KELVORA_BENCH_ENGINES", QStringLiteral("sqlite")).split(',', Qt::SkipEmptyParts);
    const QString cache = qEnvironmentVariable("KELVORA_BENCH_BOOKS", QStringLiteral("build-bench/books"));
    // Group names choose groups; other words choose measures by name.
    for (const QString& w : qEnvironmentVariable("KELVORA_BENCH_ONLY").split(',', Qt::SkipEmptyParts))
        (kGroups.contains(w) ? g_groups : g_only) << w;
    g_reps = qEnvironmentVariableIntValue("KELVORA_BENCH_REPS") > 0 ? qEnvironmentVariableIntValue("KELVORA_BENCH_REPS") : 3;

    ScriptedPrompter prompter;
    ScriptedOpener opener;
    g_opener = &opener;
    Bench bench;
    bench.header();
    int status = 0;
    for (const QString& engine : engines) {
        BenchBook::Spec spec{engine, quick, cache, qEnvironmentVariable("KELVORA_BENCH_PG"),
                             std::max(1, qEnvironmentVariableIntValue("KELVORA_BENCH_SCALE"))};
        if (!BenchBook::isReady(spec)) {
            std::fprintf(stderr, "bench_screens: no %s book in %s (run kelvora_benchbook)\n", qPrintable(engine), qPrintable(cache));
            status = 1;
            continue;
        }
        BenchBook::pointAt(spec);
        if (!login(spec)) {
            std::fprintf(stderr, "bench_screens: the %s book does not open: %s\n", qPrintable(engine),
                         qPrintable(prompter.texts().join(" | ")));
            status = 1;
            logout();
            continue;
        }
        bench.engine = engine;
        bench.db = TDataModule1::ADOConnection_Main();
        auto runs = [&](const char* group) { return g_groups.isEmpty() || g_groups.contains(QLatin1String(group)); };
        try {
            if (runs("lists"))
                bench.lists();
            if (runs("quotations"))
                bench.quotationList();
            if (runs("statistics"))
                bench.statistics();
            if (runs("documents")) {
                bench.documents();
                bench.generated();
            }
            if (runs("prints"))
                bench.prints();
        } catch (const AppError& e) {
            std::fprintf(stderr, "bench_screens: %s\n", qPrintable(e.message()));
            status = 1;
        }
        if (!prompter.shown.isEmpty())
            std::fprintf(stderr, "bench_screens: messages shown on %s: %s\n", qPrintable(engine),
                         qPrintable(prompter.texts().join(" | ")));
        prompter.clear();
        if (!opener.opened.isEmpty())
            std::fprintf(stderr, "bench_screens: screens asked for on %s: %s\n", qPrintable(engine),
                         qPrintable(opener.screens().join(", ")));
        opener.clear();
        bench.db = QSqlDatabase();
        logout();
    }
    return status;
}
