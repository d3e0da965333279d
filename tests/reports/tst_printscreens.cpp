// The document, card and price-sheet prints on a small book, both engines.
#include "GuiSupport.h"
#include "PrintFixture.h"
#include "ReportFunctions.h"
#include "ReportPainter.h"
#include "ReportTestData.h"
#include "Report_Corvendal_BaoJiaDan.h"
#include "Report_Corvendal_CaiGou.h"
#include "Report_Corvendal_ProviderAddress.h"
#include "Report_Corvendal_Sj.h"
#include "Report_Pelmora_CustomerPrice.h"
#include "Report_Pelmora_Generated_Form.h"
#include "Report_Pelmora_Shipment_Form.h"
#include "ScreenOpener.h"
#include "ScriptedPrompter.h"

#include <QApplication>
#include <QSet>
#include <QTimer>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// One print under test: the name serves as test row and lookup key, the template file is checked
// against the book's Report folder, and a factory builds a fresh screen with its public fields
// set, so each test gets its own instance.
struct PrintCase {
    QString name;
    QString templateFile;
    std::function<TDocumentReportScreen*()> make;
};

// Creates a T on the heap, lets the caller set its fields and returns it unowned; load() takes
// ownership through Loaded::screen.
template <class T>
T* screen(std::function<void(T&)> set)
{
    auto* s = new T;
    set(*s);
    return s;
}

// Two cases share the customer-price template, one with codes and one without, so a set of
// templates built from this list holds fewer entries than there are cases.
QList<PrintCase> printCases()
{
    return {
        {"quotation", TReport_Corvendal_Quotation::kTemplate,
         [] { return screen<TReport_Corvendal_Quotation>([](auto& s) { s.PrintBillNo = "BJ2403150001"; }); }},
        {"quotation warning", TReport_Corvendal_Quotation::kWarningTemplate,
         [] {
             // Same bill as the plain quotation, so the warning layout can be compared row for row
             // with it.
             return screen<TReport_Corvendal_Quotation>([](auto& s) {
                 s.PrintBillNo = "BJ2403150001";
                 s.WarningStyle = true;
             });
         }},
        {"purchase order", TReport_CaiGou::kTemplate,
         [] { return screen<TReport_CaiGou>([](auto& s) { s.PrintBillNo = "BJ2403150001"; }); }},
        {"receipt", TReport_Corvendal_ShouJu::kTemplate,
         [] { return screen<TReport_Corvendal_ShouJu>([](auto& s) { s.PrintBillNo = "AA2403310001"; }); }},
        {"shipment form", TReport_Pelmora_Shipment_Form_Frm::kTemplate,
         [] { return screen<TReport_Pelmora_Shipment_Form_Frm>([](auto& s) { s.HeadCode = "AA2403180001"; }); }},
        {"supplier card", TReport_Provider_Address::kTemplate,
         [] { return screen<TReport_Provider_Address>([](auto& s) { s.CorpCode = "00001"; }); }},
        {"price sheets", TReport_Pelmora_CustomerPrice_Frm::kTemplate,
         [] {
             // Codes are given as text in the order 00005 then 00003; priceSheets expects the
             // pages in that order, not sorted.
             return screen<TReport_Pelmora_CustomerPrice_Frm>([](auto& s) { s.setCorpCodesText("00005,00003"); });
         }},
        {"default price sheet", TReport_Pelmora_CustomerPrice_Frm::kTemplate,
         [] { return screen<TReport_Pelmora_CustomerPrice_Frm>([](auto&) {}); }},
    };
}

// Builds the list once and searches it by exact name; an unknown name stops the whole test run
// instead of failing one row.
const PrintCase& printCase(const QString& name)
{
    static const QList<PrintCase> cases = printCases();
    for (const PrintCase& c : cases)
        if (c.name == name)
            return c;
    qFatal("no such print case");
}

// Every text on every page, in page order.
QStringList pageTexts(const PreparedReport& r)
{
    QStringList out;
    // Texts are appended page after page, so a search on the joined text cannot tell which page
    // held a string; longQuotation checks pages one by one for that reason.
    for (const PreparedPage& p : ReportTestData::pages(r))
        out += ReportTestData::texts(p);
    return out;
}

// The screen after LoadReport, with what it showed and what the prompter saw.
struct Loaded {
    // Owns the screen, so the screen is deleted when the Loaded goes out of scope, also after a
    // failed load.
    std::unique_ptr<TDocumentReportScreen> screen;
    bool ok = false;
    QStringList prompts;
    // Both accessors reach into the screen's preview frame and are valid only while screen is set.
    const ReportDataSet& data() const { return screen->Report_Previwe_Frame1->RMReport1.data(); }
    const PreparedReport& report() const { return screen->Report_Previwe_Frame1->RMPreview1->report(); }
    QString text() const { return pageTexts(report()).join('\n'); }
    QStringList column(const QString& field) const
    {
        QStringList out;
        // Reads raw dataset values, not template-formatted text, so an empty unit comes back as an
        // empty string.
        const int c = data().fieldIndex(field);
        for (int r = 0; r < data().rowCount(); ++r)
            out << data().raw(r, c).toString();
        return out;
    }
};

Loaded load(TDocumentReportScreen* s)
{
    // The prompter lives only for this one LoadReport, so prompts holds exactly what that load
    // raised; an empty list means no message was shown.
    ScriptedPrompter prompter;
    Loaded l;
    // Ownership is taken before LoadReport so the screen is freed even if the load fails.
    l.screen.reset(s);
    l.ok = s->LoadReport();
    l.prompts = prompter.texts();
    return l;
}

// Writes the pages as PNG into $KELVORA_SHOTS (for looking at layouts).
void savePages(const QString& name, const PreparedReport& r)
{
    // Without the variable nothing is written, so ordinary runs leave no files.
    const QString dir = qEnvironmentVariable("KELVORA_SHOTS");
    if (dir.isEmpty())
        return;
    // Names are 1-based with spaces turned into underscores: "long quotation" page 2 becomes
    // long_quotation-2.png in that folder.
    for (int i = 0; i < r.pageCount(); ++i)
        ReportPainter::renderPage(r.page(i), 110).save(dir + '/' + QString(name).replace(' ', '_')
                                                        + QStringLiteral("-%1.png").arg(i + 1));
}

// Shared _data function: one row per database engine the test book supports.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    TestBook::addEngineRows();
}

} // namespace

class tst_PrintScreens : public QObject {
    Q_OBJECT

private slots:
    // Registered once before any test; ChineseMoneyText and ChineseDateText, tested below, are
    // among the functions templates call.
    void initTestCase() { RegisterReportFunctions(); }
    // Releases the books PrintFixture kept for reuse across the tests.
    void cleanupTestCase() { PrintFixture::release(); }

    void chineseMoney_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        // Amounts round to the fen half away from zero (12.345 gives 叁角伍分). A zero digit between
        // units is read once as 零 (100.05 gives 壹佰元零伍分). An amount ending at 元 or 角 gets 整. -0.001
        // rounds to zero, so its sign is lost.
        const QList<QPair<const char*, const char*>> cases{
            {"0", "零元整"},
            {"0.05", "伍分"},
            {"0.5", "伍角整"},
            {"1", "壹元整"},
            {"10", "壹拾元整"},
            {"15", "壹拾伍元整"},
            {"100.05", "壹佰元零伍分"},
            {"100.50", "壹佰元伍角整"},
            {"1005", "壹仟零伍元整"},
            {"1680.32", "壹仟陆佰捌拾元叁角贰分"},
            {"4747", "肆仟柒佰肆拾柒元整"},
            {"100500", "壹拾万零伍佰元整"},
            {"1000000", "壹佰万元整"},
            {"100000000", "壹亿元整"},
            {"100010000", "壹亿零壹万元整"},
            {"110000000", "壹亿壹仟万元整"},
            {"203000000", "贰亿零叁佰万元整"},
            {"200300000", "贰亿零叁拾万元整"},
            {"12.345", "壹拾贰元叁角伍分"},  // rounded half away from zero
            {"-2690", "负贰仟陆佰玖拾元整"},
            {"-0.001", "零元整"},
        };
        // The amount is also the row name, so a failing row is reported by its amount.
        for (const auto& [a, e] : cases)
            QTest::newRow(a) << QString::fromLatin1(a) << QString::fromUtf8(e);
    }

    void chineseMoney()
    {
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        // Amounts go through Money::fromString, so the rounding checked is the one
        // ChineseMoneyText applies to a Money value.
        QCOMPARE(ChineseMoneyText(Money::fromString(amount)), expected);
    }

    void chineseDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        // The year is read digit by digit. A month or day below 10, or a whole multiple of 10,
        // gets a leading 零 (1 gives 零壹, 20 gives 零贰拾), while 15 and 31 do not. An invalid date
        // gives an empty string.
        QTest::newRow("3-15") << QDate(2024, 3, 15) << QStringLiteral("贰零贰肆年叁月壹拾伍日");
        QTest::newRow("1-1") << QDate(2024, 1, 1) << QStringLiteral("贰零贰肆年零壹月零壹日");
        QTest::newRow("2-20") << QDate(2024, 2, 20) << QStringLiteral("贰零贰肆年零贰月零贰拾日");
        QTest::newRow("10-10") << QDate(2008, 10, 10) << QStringLiteral("贰零零捌年零壹拾月零壹拾日");
        QTest::newRow("11-30") << QDate(2024, 11, 30) << QStringLiteral("贰零贰肆年壹拾壹月零叁拾日");
        QTest::newRow("12-31") << QDate(2024, 12, 31) << QStringLiteral("贰零贰肆年壹拾贰月叁拾壹日");
        QTest::newRow("invalid") << QDate() << QString();
    }

    void chineseDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(ChineseDateText(date), expected);
    }

    // Each print runs its statement on the book and shows its template: the
    // statement's columns are unique and hold every field the template uses.
    void everyTemplateFindsItsFields_data()
    {
        // One row per engine and print, named "engine/print".
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("print");
        for (const QString& e : TestBook::engines())
            for (const PrintCase& c : printCases())
                QTest::newRow(qPrintable(e + '/' + c.name)) << e << c.name;
    }

    void everyTemplateFindsItsFields()
    {
        QFETCH(QString, engine);
        QFETCH(QString, print);
        // Fetching the book for the engine makes it the one the screens read from; PrintFixture
        // keeps it for later tests.
        TestBook& book = PrintFixture::book(engine);
        const PrintCase& c = printCase(print);
        const Loaded l = load(c.make());
        // On failure the prompts become the message, so a failing load explains itself.
        QVERIFY2(l.ok, qPrintable(l.prompts.join('\n')));
        QCOMPARE(l.prompts, QStringList());
        QVERIFY(l.data().rowCount() > 0);

        QSet<QString> names;
        for (const QString& f : l.data().fields())
            QVERIFY2(!names.contains(f.toLower()), qPrintable("column named twice: " + f));
        for (const QString& f : l.data().fields())
            names.insert(f.toLower());
        // The template is read from the book's own Report folder; every field it refers to must be
        // among the lower-cased column names collected above.
        const ReportTemplate t = ReportTemplate::load(book.folder() + "Report/" + c.templateFile);
        const ReportRefs refs = t.refs();
        for (const QString& f : refs.fields)
            QVERIFY2(names.contains(f), qPrintable(c.templateFile + " uses " + f));
        QVERIFY(l.report().pageCount() > 0);
        // Every print on the test book carries the firm's full name in its header.
        QVERIFY(l.text().contains(QStringLiteral("广州凯沃拉门窗有限公司")));
        // Pictures are written only for the sqlite run, so the two engines do not overwrite each
        // other's files.
        if (book.engine() == QLatin1String("sqlite"))
            savePages(print, l.report());
    }

    // Every template in the program's Report folder belongs to a print or a
    // statistics screen, and every print's template exists.
    void templatesAreThePrints()
    {
        // used is a set, so the shared price-sheet template counts once. The comparison fails both
        // on a template file no print uses and on a print whose template is absent.
        QSet<QString> used;
        for (const PrintCase& c : printCases())
            used << c.templateFile;
        used << "Corvendal_TongJi_ShouRu.json" << "Corvendal_TongJi_ZhiChu.json" << "Corvendal_TongJi_LiRun.json";
        // The generated forms' prints, shown on their own book in the order-form list's test.
        used << TReport_Pelmora_Generated_Form_Frm::kLinedTemplate << TReport_Pelmora_Generated_Form_Frm::kWareOutTemplate;
        // Reads the source tree's resources, not a book's copy of them.
        const QStringList files =
            QDir(KELVORA_SOURCE_DIR "/resources/Report").entryList({"*.json"}, QDir::Files);
        QCOMPARE(QSet<QString>(files.begin(), files.end()), used);
    }

    void quotationAndPurchaseOrder_data() { engineRows(); }
    void quotationAndPurchaseOrder()
    {
        QFETCH(QString, engine);
        PrintFixture::book(engine);
        // PrintFixture::book is called for its effect of selecting the engine's book; the returned
        // reference is not needed here.
        const Loaded q = load(printCase("quotation").make());
        QVERIFY(q.ok);
        // Lines in their order, goods names and units looked up, totals of
        // the printed lines with freight and discount, in capitals too.
        QCOMPARE(q.column("Goods_name"), QStringList({"平开门", "推拉窗", "执手锁"}));
        QCOMPARE(q.column("Unit_name"), QStringList({"樘", "扇", "套"}));
        const QString text = q.text();
        for (const char* s : {"BJ2403150001", "陈志明", "金福酒楼", "2024-03-15", "2024-03-22", "1,280.00", "3.5",
                              "4,597.50", "200.00", "50.50", "4,747.00", "肆仟柒佰肆拾柒元整", "1,000.00",
                              "020-8888 6666", "广州市白云区石井工业园三路18号", "包送货上门，安装另计", "第 1 页 / 共 1 页"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // Only the warning layout carries this notice.
        QVERIFY(!text.contains(QStringLiteral("重要提示")));

        // The warning layout: the same rows, one more notice.
        const Loaded w = load(printCase("quotation warning").make());
        QVERIFY(w.ok);
        // Both layouts read the same bill, so rows and goods order must match.
        QCOMPARE(w.data().rowCount(), q.data().rowCount());
        QCOMPARE(w.column("GoodsNo"), q.column("GoodsNo"));
        QVERIFY(w.text().contains(QStringLiteral("重要提示")));
        QVERIFY(w.text().contains(QStringLiteral("肆仟柒佰肆拾柒元整")));

        // The purchase order: supplier and supplier's goods code, no selling prices.
        const Loaded p = load(printCase("purchase order").make());
        QVERIFY(p.ok);
        const QString po = p.text();
        for (const char* s : {"采　购　单", "华美铝材", "安达五金", "HM-PK-900", "HM-TL-15", "AD-ZS-01", "共 3 项货品"})
            QVERIFY2(po.contains(QString::fromUtf8(s)), s);
        // These are selling amounts and the customer's name from the quotation; none of them may
        // show on the purchase order.
        for (const char* s : {"1,280.00", "4,747.00", "460.00", "金福酒楼"})
            QVERIFY2(!po.contains(QString::fromUtf8(s)), s);
    }

    // A long quotation: firm, title, number, head and the line table's header
    // on every page, the totals once at the end.
    void longQuotation_data() { engineRows(); }
    void longQuotation()
    {
        QFETCH(QString, engine);
        PrintFixture::book(engine);
        // Bill BJ2403250001 on the test book has 45 lines, enough to spread over at least two
        // pages.
        auto* s = new TReport_Corvendal_Quotation;
        s->PrintBillNo = "BJ2403250001";
        const Loaded l = load(s);
        QVERIFY(l.ok);
        QCOMPARE(l.data().rowCount(), 45);
        const int pages = l.report().pageCount();
        QVERIFY(pages >= 2);
        for (int p = 0; p < pages; ++p) {
            const QStringList t = ReportTestData::texts(l.report().page(p));
            // The footer is built from the 1-based page number and the final count, so it also
            // checks that every page knows the total.
            for (const QString& s : {QStringLiteral("广州凯沃拉门窗有限公司"), QStringLiteral("订　货　单"),
                                     QStringLiteral("No. BJ2403250001"), QStringLiteral("海景大酒店"),
                                     QStringLiteral("货品名称"), QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(pages)})
                QVERIFY2(t.contains(s), qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(s)));
            // The capitals total must show on the last page and on no other.
            QCOMPARE(t.contains(QStringLiteral("大写：人民币肆仟伍佰元整")), p == pages - 1);
        }
        if (engine == QLatin1String("sqlite"))
            savePages("long quotation", l.report());
    }

    // A quotation without lines prints an empty quotation with its number.
    void quotationWithoutLines_data() { engineRows(); }
    void quotationWithoutLines()
    {
        QFETCH(QString, engine);
        PrintFixture::book(engine);
        auto* s = new TReport_Corvendal_Quotation;
        s->PrintBillNo = "BJ2403200001";
        const Loaded l = load(s);
        QVERIFY(l.ok);
        QCOMPARE(l.prompts, QStringList());
        QCOMPARE(l.data().rowCount(), 0);
        // Even with no rows exactly one page is laid out, carrying the number and a zero total in
        // capitals.
        QCOMPARE(l.report().pageCount(), 1);
        QVERIFY(l.text().contains("No. BJ2403200001"));
        QVERIFY(l.text().contains(QStringLiteral("零元整")));
    }

    // Each receipt of a quotation lists the quotation's receipt lines once,
    // with its own number, amount and date.
    void receipt_data() { engineRows(); }
    void receipt()
    {
        QFETCH(QString, engine);
        PrintFixture::book(engine);
        struct Expect {
            const char* billNo;
            const char* amount;
            const char* capitals;
            const char* date;
            const char* dateCapitals;
            const char* type;
        };
        // Two receipts of the same quotation: each lists the same four lines with its own bill
        // number on every row, and its own amount and dates in figures and capitals.
        for (const Expect& e : {Expect{"AA2403310001", "2,000.00", "贰仟元整", "2024年3月31日", "贰零贰肆年叁月叁拾壹日", "手工收据"},
                                Expect{"AA2403150001", "1,000.00", "壹仟元整", "2024年3月15日", "贰零贰肆年叁月壹拾伍日", "订金收据"}}) {
            auto* s = new TReport_Corvendal_ShouJu;
            s->PrintBillNo = e.billNo;
            const Loaded l = load(s);
            QVERIFY(l.ok);
            QCOMPARE(l.column("GoodsClassName"), QStringList({"平开门", "推拉窗", "执手锁", "运费"}));
            QCOMPARE(l.column("Receipt_BillNo"), QStringList(4, e.billNo));
            // The freight line has no unit, so its raw unit is an empty string.
            QCOMPARE(l.column("unit_name"), QStringList({"樘", "扇", "套", ""}));
            const QString text = l.text();
            for (const char* t : {e.billNo, e.amount, e.capitals, e.date, e.dateCapitals, e.type, "BJ2403150001",
                                  "陈志明", "4,747.00", "3,500.00", "1,247.00", "4,798.00"})
                QVERIFY2(text.contains(QString::fromUtf8(t)), t);
        }

        // A number without receipt prints an empty receipt, without error.
        auto* s = new TReport_Corvendal_ShouJu;
        // A bill number absent from the book: the load succeeds with zero rows and raises no
        // prompt.
        s->PrintBillNo = "AA0000000000";
        const Loaded none = load(s);
        QVERIFY(none.ok);
        QCOMPARE(none.prompts, QStringList());
        QCOMPARE(none.data().rowCount(), 0);
    }

    void shipmentAndSupplierCard_data() { engineRows(); }
    void shipmentAndSupplierCard()
    {
        QFETCH(QString, engine);
        PrintFixture::book(engine);
        const Loaded sh = load(printCase("shipment form").make());
        QVERIFY(sh.ok);
        // Shipment AA2403180001 has two lines on the test book.
        QCOMPARE(sh.data().rowCount(), 2);
        const QString text = sh.text();
        for (const char* t : {"AA2403180001", "金福酒楼", "陈志明", "HT-2024-018", "平开门", "平开系列", "香槟色",
                              "2100×900 地脚50mm 锁位左侧", "钢化玻璃/磨砂玻璃 磨边", "执手锁（现场安装）",
                              "合页3个、门吸1个", "推拉窗", "月牙锁", "2,760.00", "4,840.00", "3,740.00",
                              "叁仟柒佰肆拾元整", "送货前电话联系"})
            QVERIFY2(text.contains(QString::fromUtf8(t)), t);

        const Loaded card = load(printCase("supplier card").make());
        QVERIFY(card.ok);
        QCOMPARE(card.data().rowCount(), 1);
        for (const char* t : {"00001", "华美铝材", "佛山市南海华美铝材有限公司", "4400 1234 5678 9012 3456",
                              "月结30天，型材按批次质检。"})
            QVERIFY2(card.text().contains(QString::fromUtf8(t)), t);

        // Codes are bound: a quote in a code is a code like any other.
        for (TDocumentReportScreen* s :
             {static_cast<TDocumentReportScreen*>(screen<TReport_Pelmora_Shipment_Form_Frm>([](auto& x) { x.HeadCode = "A'1"; })),
              static_cast<TDocumentReportScreen*>(screen<TReport_Provider_Address>([](auto& x) { x.CorpCode = "O'Neil"; })),
              static_cast<TDocumentReportScreen*>(screen<TReport_Pelmora_CustomerPrice_Frm>([](auto& x) { x.CorpCodes = {"O'Neil"}; }))}) {
            // Each code holding a quote must load with no prompt and match nothing: zero rows, not
            // a database error.
            const Loaded l = load(s);
            QVERIFY(l.ok);
            QCOMPARE(l.prompts, QStringList());
            QCOMPARE(l.data().rowCount(), 0);
        }
    }

    // One page per customer code, in the order given; the default sheet
    // without codes, which does not name the customer copied last.
    void priceSheets_data() { engineRows(); }
    void priceSheets()
    {
        QFETCH(QString, engine);
        PrintFixture::book(engine);
        const Loaded two = load(printCase("price sheets").make());
        QVERIFY(two.ok);
        // Two codes give two pages, one per customer, in the order the codes were given.
        QCOMPARE(two.report().pageCount(), 2);
        const QString p1 = ReportTestData::texts(two.report().page(0)).join('\n');
        const QString p2 = ReportTestData::texts(two.report().page(1)).join('\n');
        QVERIFY(p1.contains(QStringLiteral("客户：海景大酒店　　客户编号：00005")));
        QVERIFY(p2.contains(QStringLiteral("客户：金福酒楼　　客户编号：00003")));
        QVERIFY(p1.contains("290.50"));
        QVERIFY(p2.contains("280.50"));
        QVERIFY(p2.contains(QStringLiteral("最少四扇起做")));

        // Without codes the sheet shows the default prices and no customer number; 00005 from the
        // case loaded before must not appear.
        const Loaded def = load(printCase("default price sheet").make());
        QVERIFY(def.ok);
        QCOMPARE(def.report().pageCount(), 1);
        QVERIFY(def.text().contains(QStringLiteral("默认单价表")));
        QVERIFY(def.text().contains("300.50"));
        QVERIFY(!def.text().contains(QStringLiteral("客户编号")));
        QVERIFY(!def.text().contains("00005"));

        auto* three = new TReport_Pelmora_CustomerPrice_Frm;
        // Spaces are trimmed and the empty entry between the commas is dropped, leaving three
        // codes; 00009 adds no rows on this book, so only two customers reach the data.
        three->setCorpCodesText(" 00003 ,,00005,00009");
        QCOMPARE(three->CorpCodes, QStringList({"00003", "00005", "00009"}));
        const Loaded l = load(three);
        QCOMPARE(l.column("Sheet_Customer_Code"), QStringList({"00003", "00005"}));
    }

    // The opener sets the public fields and shows the screen: the report is
    // loaded as it is shown.
    void loadsWhenShown_data() { engineRows(); }
    void loadsWhenShown()
    {
        QFETCH(QString, engine);
        PrintFixture::book(engine);
        // Catches any message raised while the screen is shown; none is expected.
        ScriptedPrompter prompter;
        TReport_Corvendal_Quotation s;
        // The global of the same name as the screen points at this instance while it lives.
        QCOMPARE(Report_Corvendal_Quotation, &s);
        QCOMPARE(s.objectName(), QStringLiteral("Report_Corvendal_Quotation"));
        QCOMPARE(s.windowTitle(), QStringLiteral("订货单"));
        // setProperty returns true only for declared properties, so these fields are reachable by
        // name, as an opener sets them.
        QVERIFY(s.setProperty("PrintBillNo", "BJ2403150001"));
        QVERIFY(s.setProperty("WarningStyle", true));
        // Setting the fields does not load anything; the report is loaded by show().
        QVERIFY(!s.Report_Previwe_Frame1->isShowingReport());
        s.show();
        QVERIFY(s.Report_Previwe_Frame1->isShowingReport());
        QVERIFY(pageTexts(s.Report_Previwe_Frame1->RMPreview1->report()).join('\n').contains(QStringLiteral("重要提示")));
        QCOMPARE(prompter.texts(), QStringList());
        // A fixed normal-state size keeps the screenshot's layout stable.
        s.setWindowState(Qt::WindowNoState);
        s.resize(1000, 720);
        QVERIFY(GuiSupport::saveShot(&s, "print-quotation"));
    }

    // Openers name the screen and set its public fields: the screen opens
    // modally with its report loaded.
    void openedThroughTheScreenOpener()
    {
        // Only the sqlite book is used: opening goes through the same loading the engine tests
        // above cover.
        PrintFixture::book("sqlite");
        ScriptedPrompter prompter;
        const QList<QPair<QString, QVariantMap>> opens{
            {"TReport_Corvendal_Quotation", {{"PrintBillNo", "BJ2403150001"}, {"WarningStyle", true}}},
            {"TReport_CaiGou", {{"PrintBillNo", "BJ2403150001"}}},
            {"TReport_Corvendal_ShouJu", {{"PrintBillNo", "AA2403150001"}}},
            {"TReport_Pelmora_Shipment_Form_Frm", {{"HeadCode", "AA2403180001"}}},
            {"TReport_Provider_Address", {{"CorpCode", "00001"}}},
            {"TReport_Pelmora_CustomerPrice_Frm", {{"CorpCodesText", "00003,00005"}}},
            {"TReport_Pelmora_CustomerPrice_Frm", {{"CorpCodes", QStringList{"00005"}}}},
        };
        for (const auto& [name, fields] : opens) {
            QString seen;
            int rowsShown = -1;
            // The single shot runs inside the modal loop that open() starts. It finds the dialog
            // as the active modal widget, records its class and row count, then rejects it so
            // open() returns. If no modal widget is active, seen stays empty and the comparison
            // below fails.
            QTimer::singleShot(0, [&] {
                auto* s = qobject_cast<TDocumentReportScreen*>(QApplication::activeModalWidget());
                if (!s)
                    return;
                seen = QString::fromLatin1(s->metaObject()->className());
                rowsShown = s->Report_Previwe_Frame1->RMReport1.data().rowCount();
                s->reject();
            });
            // The customer-price screen is opened once through CorpCodesText and once through
            // CorpCodes; both must give rows.
            const ScreenOpener::Result r = ScreenOpener::instance().open(name, fields);
            QVERIFY(r.opened);
            QCOMPARE(seen, name);
            QVERIFY2(rowsShown > 0, qPrintable(name));
        }
        QCOMPARE(prompter.texts(), QStringList());
    }

    // A missing template is reported with its path; nothing is shown.
    void missingTemplate()
    {
        TestBook& book = PrintFixture::book("sqlite");
        // The template is renamed away and put back right after the load, before any check, so a
        // failing check cannot leave the shared book without it.
        QVERIFY(QFile::rename(book.folder() + "Report/Corvendal_CaiGou.json", book.folder() + "Report/x.json"));
        auto* s = new TReport_CaiGou;
        s->PrintBillNo = "BJ2403150001";
        const Loaded l = load(s);
        QVERIFY(QFile::rename(book.folder() + "Report/x.json", book.folder() + "Report/Corvendal_CaiGou.json"));
        QVERIFY(!l.ok);
        // Exactly one prompt, naming the missing file's path under the book's Report folder.
        QCOMPARE(l.prompts.size(), 1);
        QVERIFY(l.prompts[0].contains("Report/Corvendal_CaiGou.json"));
        QVERIFY(!l.screen->Report_Previwe_Frame1->isShowingReport());
    }
};

QTEST_MAIN(tst_PrintScreens)
#include "tst_printscreens.moc"
