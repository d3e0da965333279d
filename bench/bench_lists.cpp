// Times the customer list and the goods list on a generated book of 20,000
// customers (200 categories of 100) and 20,000 goods: opening the screen,
// switching to one category, back to the root, and a search, each from the
// action until the grid has painted, against a forward-only QSqlQuery that
// reads the same rows. Medians of 5. SQLite always; PostgreSQL too when
// KELVORA_TEST_PG names the test server ("host:port").
// Prints: measure engine rows bare_ms screen_ms ratio.
#include "Base_Goods.h"
#include "BookSchema.h"
#include "CategoryTreeWidget.h"
#include "Database.h"
#include "DataGrid.h"
#include "LocalZone.h"
#include "Public_unit.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"
#include "frm_Client_List.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Customers are spread over the categories by i % kCategories, so each of the 200 categories holds
// exactly 100 customers.
constexpr int kCustomers = 20000;
constexpr int kGoods = 20000;
constexpr int kCategories = 200;
// Five runs per measure, so each median is the third of five sorted times.
constexpr int kRuns = 5;

const QStringList kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马",
                               "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐"};
const QStringList kGiven = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛"};
const QStringList kMaterials = {"不锈钢", "铜", "铝", "铁", "塑料", "木", "玻璃", "陶瓷", "橡胶", "尼龙",
                                "锌合金", "碳钢", "钛", "黄铜", "镀锌"};
const QStringList kKinds = {"螺丝", "合页", "门锁", "拉手", "滑轨", "铰链", "挂钩", "支架"};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every event, paint included, go on to the viewport; the filter only
        // counts.
        return false;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Takes the element at index size / 2 after sorting; with kRuns = 5 that is index 2.
    return v[v.size() / 2];
}

// Runs `action` and processes events until `view` has painted again.
double timeUntilPainted(QWidget* viewport, const std::function<void()>& action)
{
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    QElapsedTimer t;
    t.start();
    action();
    // The repaint is asked for explicitly so the wait ends even when the action changes nothing
    // the viewport would repaint for.
    viewport->update();
    // The wait is capped at 10 s; on timeout the elapsed time is returned as it stands, with no
    // error.
    while (counter.paints == 0 && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = t.nsecsElapsed() / 1e6;
    viewport->removeEventFilter(&counter);
    return ms;
}

// Reads every value of every row; returns the row count.
int bareRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values, double* ms)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    // Forward-only lets the driver drop each row once it has been read, giving the bare baseline
    // the cheapest way to walk the result.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bare query failed: %s", qPrintable(q.lastError().text()));
    int rows = 0;
    const int n = q.record().count();
    while (q.next()) {
        // Every column of every row is fetched, so the baseline pays for converting all the values
        // and not just for stepping through rows.
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            Q_UNUSED(v);
        }
        ++rows;
    }
    *ms = t.nsecsElapsed() / 1e6;
    return rows;
}

void fill(const QSqlDatabase& db, QList<int>& clientCategories, QList<int>& goodsCategories)
{
    // A copy of the handle is taken so the const connection can open the single transaction around
    // all the inserts.
    QSqlDatabase conn = db;
    conn.transaction();
    QSqlQuery q(db);
    for (int c = 0; c < kCategories; ++c) {
        // Each category goes under parent 1, and RETURNING reads its new id back, so
        // clientCategories[c] is the id of category c.
        q.prepare("insert into Client_group (Class_name, Parent_id, ico_no, CorpType) values (?, 1, 0, 1) returning id");
        q.addBindValue(QStringLiteral("客户类别%1").arg(c, 3, 10, QLatin1Char('0')));
        q.exec();
        q.next();
        clientCategories << q.value(0).toInt();
        q.prepare("insert into goods_group (Class_name, Parent_id, ico_no) values (?, 1, 0) returning id");
        q.addBindValue(QStringLiteral("商品类别%1").arg(c, 3, 10, QLatin1Char('0')));
        q.exec();
        q.next();
        goodsCategories << q.value(0).toInt();
    }
    // Prepared once and rebound on each pass; the nine positional values below must follow the
    // column order of this list.
    q.prepare("insert into Client (Corp_code, Linkman_name, LinkMan_mobile, LinkMan_Telephone, Corp_name, "
              "Corp_address, China_Linkman_name, GroupClass, remark) values (?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < kCustomers; ++i) {
        // The name is kSurnames[i % 25] followed by kGiven[(i / 7) % 14]; rows 7 to 13 share given
        // name 1.
        const QString name = kSurnames[i % kSurnames.size()] + kGiven[(i / 7) % kGiven.size()];
        // Corp_code is i + 1 padded to five digits: row 0 gets "00001", row 19999 gets "20000".
        q.addBindValue(QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Contact %1").arg(i));
        q.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("0757-%1").arg(i, 7, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("佛山市第%1五金有限公司").arg(i));
        q.addBindValue(QStringLiteral("广东省佛山市顺德区大良街道%1号").arg(i));
        q.addBindValue(name);
        // Round-robin filing: customer 217 goes to clientCategories[17].
        q.addBindValue(clientCategories[i % kCategories]);
        q.addBindValue(QStringLiteral("老客户"));
        if (!q.exec())
            qFatal("insert client: %s", qPrintable(q.lastError().text()));
    }
    // One unit and one provider, which every goods row below names through 'UN001' and '00001'.
    q.prepare("insert into unit (unit_code, Unit_name) values ('UN001', '个')");
    q.exec();
    q.prepare("insert into Provider (Corp_code, provider_name, provider_Corp_Name, GroupClass) "
              "values ('00001', '张三', '佛山五金有限公司', 1)");
    q.exec();
    q.prepare("insert into goods (code, Goods_name, Goods_model, Goods_size, Goods_unit, Default_price, Goods_class, "
              "Corp_Goods_Code, Provide_corp, Default_Qty, Default_TotalPrice, remark) "
              "values (?,?,?,?,'UN001',?,?,?,'00001',1,?,?)");
    for (int i = 0; i < kGoods; ++i) {
        q.addBindValue(QStringLiteral("SP%1").arg(i + 1, 8, 10, QLatin1Char('0')));
        // The name is kMaterials[i % 15] followed by kKinds[(i / 15) % 8], giving 120 distinct
        // names.
        q.addBindValue(kMaterials[i % kMaterials.size()] + kKinds[(i / 15) % kKinds.size()]);
        q.addBindValue(QStringLiteral("M-%1").arg(i % 97));
        q.addBindValue(QStringLiteral("%1mm").arg(10 + i % 50));
        q.addBindValue(QStringLiteral("%1.50").arg(i % 300));
        // Goods are filed the same way as customers, 100 in each category.
        q.addBindValue(goodsCategories[i % kCategories]);
        q.addBindValue(QStringLiteral("C-%1").arg(i));
        q.addBindValue(QStringLiteral("%1.50").arg(i % 300));
        q.addBindValue(QStringLiteral("备注%1").arg(i));
        if (!q.exec())
            qFatal("insert goods: %s", qPrintable(q.lastError().text()));
    }
    conn.commit();
}

struct Line {
    QString measure;
    int rows = 0;
    double bare = 0, screen = 0;
};

void print(const Line& l, const char* engine)
{
    // A bare time of 0 is raised to 0.001 ms so the ratio never divides by zero.
    const double ratio = l.screen / std::max(l.bare, 0.001);
    std::printf("%s\t%s\t%d\t%.1f\t%.1f\t%.2f\n", qPrintable(l.measure), engine, l.rows, l.bare, l.screen, ratio);
    std::fflush(stdout);
}

// Times one list screen: open, one category, back to the root, search.
template <typename Screen>
void timeList(const char* engine, const QString& label, const QSqlDatabase& db, const QString& table,
              const QString& groupField, int category, const QString& searchText, const QString& searchWhere,
              const std::function<CategoryTreeWidget*(Screen&)>& tree, int searchParams)
{
    Line open{label + " open"}, cat{label + " category"}, back{label + " root"}, search{label + " search"};
    // Index 0 to 3 of both arrays hold open, category, root and search, in that order.
    std::vector<double> b[4], s[4];
    const QString all = "select * from " + table;
    QVariantList searchValues;
    for (int i = 0; i < searchParams; ++i)
        searchValues << "%" + searchText + "%";
    for (int run = 0; run < kRuns; ++run) {
        double ms = 0;
        // The bare reads run before the screen in each run; rows is overwritten on every run, and
        // the last value is what the checks below use.
        open.rows = bareRows(db, all, {}, &ms);
        b[0].push_back(ms);
        cat.rows = bareRows(db, all + " where " + groupField + "=?", {category}, &ms);
        b[1].push_back(ms);
        back.rows = bareRows(db, all, {}, &ms);
        b[2].push_back(ms);
        search.rows = bareRows(db, all + " where " + searchWhere, searchValues, &ms);
        b[3].push_back(ms);

        // Open: from creating the screen until its grid has painted.
        QElapsedTimer t;
        t.start();
        // The open time runs from the screen's constructor until its grid viewport paints for the
        // first time.
        auto screen = std::make_unique<Screen>();
        QTableView* view = screen->cxGrid1DBTableView1->view();
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        screen->show();
        while (counter.paints == 0 && t.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        s[0].push_back(t.nsecsElapsed() / 1e6);
        view->viewport()->removeEventFilter(&counter);
        CategoryTreeWidget* tw = tree(*screen);
        // Whatever the tree shows as focused right after opening counts as the root that the third
        // step returns to.
        const int root = tw->focusedId();
        s[1].push_back(timeUntilPainted(view->viewport(), [&] { tw->focusId(category); }));
        // The screen must show the same number of rows as the bare query, or the program aborts,
        // so both columns always time the same rows.
        if (screen->cxGrid1DBTableView1->rowCountShown() != cat.rows)
            qFatal("category shows %d rows, not %d", screen->cxGrid1DBTableView1->rowCountShown(), cat.rows);
        s[2].push_back(timeUntilPainted(view->viewport(), [&] { tw->focusId(root); }));
        s[3].push_back(timeUntilPainted(view->viewport(), [&] {
            screen->cxTextEdit_Filter->setText(searchText);
            screen->cxButton2->click();
        }));
        if (screen->cxGrid1DBTableView1->rowCountShown() != search.rows)
            qFatal("search shows %d rows, not %d", screen->cxGrid1DBTableView1->rowCountShown(), search.rows);
        // The screen is destroyed, and pending events run, before the next run starts on a new
        // screen.
        screen.reset();
        QApplication::processEvents();
    }
    Line* lines[] = {&open, &cat, &back, &search};
    for (int i = 0; i < 4; ++i) {
        lines[i]->bare = median(b[i]);
        lines[i]->screen = median(s[i]);
        print(*lines[i], engine);
    }
}

void runEngine(const QString& engine)
{
    TestBook book(engine);
    // The current user is set before any screen is built.
    CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), QString::fromUtf16(BookSchema::kAdminGroup));
    QList<int> clientCats, goodsCats;
    QElapsedTimer t;
    t.start();
    fill(book.db(), clientCats, goodsCats);
    std::fprintf(stderr, "%s book filled in %.1f s\n", qPrintable(engine), t.elapsed() / 1000.0);
    ScriptedPrompter prompter;
    const QByteArray e = engine.toUtf8();
    // PostgreSQL's LIKE is case-sensitive while SQLite's ignores ASCII case, so PostgreSQL gets
    // ILIKE; the baseline uses the same operator, which keeps its counts comparable with the
    // screen's.
    const QString like = book.isPostgres() ? "ILIKE" : "LIKE";
    // clientCats[17] is the 18th customer category, which holds 100 customers; the customer search
    // term goes into all four search fields.
    timeList<TForm_Client_List>(
        e.constData(), "customer list", book.db(), "Client", "GroupClass", clientCats[17], "张",
        QStringLiteral("Corp_code %1 ? or Linkman_name %1 ? or Corp_name %1 ? or China_Linkman_name %1 ?").arg(like),
        [](TForm_Client_List& s) { return s.cxDBTreeList2; }, 4);
    // The goods list uses the 18th goods category, and its search term goes into three fields.
    timeList<Tbase_goods_frm>(
        e.constData(), "goods list", book.db(), "goods", "Goods_class", goodsCats[17], "铝",
        QStringLiteral("Goods_name %1 ? or Corp_Goods_Code %1 ? or code %1 ?").arg(like),
        [](Tbase_goods_frm& s) { return s.cxDBTreeList1; }, 3);
}

} // namespace

int main(int argc, char** argv)
{
    LocalZone::pinSystemZone();  // as the program does
    // Without a chosen platform the screens render offscreen, so the benchmark needs no display; a
    // platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The header names the six tab-separated columns that print() writes for each line.
    std::printf("measure\tengine\trows\tbare_ms\tscreen_ms\tratio\n");
    for (const QString& engine : TestBook::engines())
        runEngine(engine);
    return 0;
}
