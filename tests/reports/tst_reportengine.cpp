/*
 * Tests the report engine with Qt Test: templates are built as JSON in memory or loaded from the
 * test data folder, then filled from data sets made of literal rows or SQL queries, and prepare()
 * is checked page by page. Helpers in the anonymous namespace wrap the usual setTemplate, setData,
 * setParams, prepare sequence, so one expression can be checked as the text of the first item on
 * page one. Database tests compare what a ReportDataSet keeps against a second run of the same
 * query, so every query orders its rows. Feed tests call start() and then read() until it returns
 * true. PostgreSQL-only tests skip when that engine is not listed, and the zone test reruns this
 * binary in child processes with TZ set.
 */
#include "ReportEngine.h"
#include "ReportFeed.h"
#include "ReportTextBlock.h"
#include "ReportTestData.h"
#include "Database.h"
#include "TestBook.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlField>
#include <QTemporaryDir>
#include <QTest>
#include <bit>
#include <functional>
#include <limits>

using namespace ReportTestData;

namespace {

// Path of the multi-page lines template used by the layout and empty-data tests; the prefix macro
// and the string literal join at compile time into one literal.
const QString kLines = QStringLiteral(KELVORA_TEST_DATA "/reports/lines.json");

// A template of one detail text (and a group on `groupKey`).
QByteArray oneText(const QString& text, const QString& groupKey = QString())
{
    // One text item at the top left, 100 wide and 6 high, the same height as the detail band
    // below, so each data row gives exactly one item in band order.
    const QJsonObject item{{"type", "text"}, {"rect", QJsonArray{0, 0, 100, 6}}, {"text", text}};
    // The format text and version 1 are what the loader accepts; brokenTemplatesNameTheirFile
    // shows that another format or version 2 is rejected with an error naming the file.
    QJsonObject o{{"format", "kelvora-report"},
                  {"version", 1},
                  {"bands", QJsonObject{{"detail", QJsonObject{{"height", 6}, {"items", QJsonArray{item}}}}}}};
    // An empty groupKey leaves the template without a groups array, so the detail rows are not
    // grouped at all.
    if (!groupKey.isEmpty())
        o["groups"] = QJsonArray{QJsonObject{{"key", groupKey}}};
    // The bytes go to ReportTemplate::fromJson exactly as a template file's content would, so
    // parsing errors surface the same way.
    return QJsonDocument(o).toJson();
}

// A single row with five columns: a Chinese name, the whole number 3, the double 0.1, a null and a
// date. Expression tests refer to these columns by name; Qty * Price is 3 * 0.1 and must come out
// as exactly 0.3.
ReportDataSet oneRow()
{
    return ReportDataSet({"Name", "Qty", "Price", "Note", "Day"},
                         {{QStringLiteral("张三"), 3, 0.1, QVariant(), QDate(2024, 3, 31)}});
}

// Returns the text of the first item on page 0, or an empty string when the prepared report has no
// pages. A ReportError thrown by fromJson or prepare is not caught here, which lets tests wrap a
// call in QVERIFY_THROWS_EXCEPTION.
QString evaluate(const QString& text, const ReportDataSet& data = oneRow(), const QVariantMap& params = {})
{
    ReportEngine e;
    // The name "t.json" appears only in error messages; missingNamesAreErrors expects it inside
    // each message text.
    e.setTemplate(ReportTemplate::fromJson(oneText(text), "t.json"));
    e.setData(data);
    e.setParams(params);
    const PreparedReport r = e.prepare();
    // value(0) yields a default-built item with empty text when page 0 holds no items.
    return r.isEmpty() ? QString() : r.page(0).items.value(0).text;
}

// A table `name` (id, t TIMESTAMP, s) of one row a literal (cast on the
// server), and its reader in id order.
std::function<QSqlQuery()> timestampRows(const QSqlDatabase& db, const QString& name, const QVariantList& literals)
{
    // The table name is spliced into the SQL with arg(), so only fixed test names are passed in.
    Database::exec(db, QStringLiteral("CREATE TABLE %1 (id INTEGER, t TIMESTAMP, s VARCHAR(10))").arg(name));
    // Each literal is inserted with its list index as id, and the server casts it to TIMESTAMP, so
    // texts such as 'infinity' or BC dates reach the column as the server reads them; a null
    // QVariant gives a null timestamp.
    for (int i = 0; i < literals.size(); ++i)
        Database::exec(db, QStringLiteral("INSERT INTO %1 VALUES (?, CAST(? AS TIMESTAMP), 'x')").arg(name),
                       {i, literals[i]});
    // db and name are captured by value, so the reader outlives this call; each call runs the
    // SELECT anew and yields a fresh query positioned before the first row, which lets a test read
    // the same rows twice and compare them.
    return [db, name] {
        QSqlQuery r(db);
        r.setForwardOnly(true);
        r.exec(QStringLiteral("SELECT id, t, s FROM %1 ORDER BY id").arg(name));
        return r;
    };
}

// The rows of `read` as a report data set; `failure` is what reading them
// reported (empty when it went well).
ReportDataSet dataSetOf(const std::function<QSqlQuery()>& read, QString* failure)
{
    // The query is run here and consumed whole by fromQuery; a second call of read gives an
    // independent reference copy.
    QSqlQuery r = read();
    return ReportDataSet::fromQuery(r, failure);
}

} // namespace

// Each private slot is one test; a slot named X_data fills the table QTest runs X with, one row
// per newRow, read back by QFETCH in column order.
class tst_ReportEngine : public QObject {
    Q_OBJECT

private slots:
    // Pattern rules shown by the rows: 0 is a required digit, # an optional one, a comma sets
    // three-digit grouping, text outside the digits is kept as prefix and suffix, and halves round
    // away from zero.
    void numberFormats_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thousands") << "1234567.5" << "#,##0.00" << "1,234,567.50";
        // The value is parsed from text into Money, so 2.345 is held exactly and its last half
        // rounds up to 2.35.
        QTest::newRow("half away from zero") << "2.345" << "0.00" << "2.35";
        QTest::newRow("negative half away") << "-2.345" << "#,##0.00" << "-2.35";
        // -0.004 rounds to 0.00, and a result of zero is shown without a minus sign.
        QTest::newRow("rounds to zero, no minus") << "-0.004" << "0.00" << "0.00";
        QTest::newRow("optional decimals") << "3.10" << "0.##" << "3.1";
        QTest::newRow("whole number") << "2.5" << "0" << "3";
        QTest::newRow("prefix and suffix") << "1000" << "¥#,##0.00元" << "¥1,000.00元";
        QTest::newRow("minimum digits") << "7" << "000" << "007";
        // With no required integer digit, 0.5 shows as ".5"; the zero before the point is dropped.
        QTest::newRow("no integer digit") << "0.5" << "#.##" << ".5";
        // Grouping applies to padded zeros too: 7 with four required digits becomes 0007, shown as
        // 0,007.
        QTest::newRow("separators in padded zeros") << "7" << "0,000" << "0,007";
        // Zero with only optional digits gives an empty text, not "0".
        QTest::newRow("zero with optional digits") << "0" << "#,###" << "";
        // 999.5 rounds up to 1000, which gains a separator it did not have before rounding.
        QTest::newRow("rounds up to a new group") << "999.5" << "#,##0" << "1,000";
        QTest::newRow("negative, seven digits") << "-1234567.891" << "#,##0.00" << "-1,234,567.89";
        QTest::newRow("full groups") << "123456" << "#,##0" << "123,456";
        QTest::newRow("one full group") << "-100" << "#,##0.00" << "-100.00";
    }
    // Every value must parse as Money first; a failed parse stops the row before formatting is
    // checked.
    void numberFormats()
    {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        bool ok = false;
        const Money d = Money::fromString(value, &ok);
        QVERIFY(ok);
        QCOMPARE(ReportFormat::number(d, pattern), expected);
    }

    // Text in square brackets is an expression over oneRow's columns; text outside brackets is
    // copied as it stands.
    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("literal text around a field") << "客户：[Name]。" << "客户：张三。";
        // Exact decimal arithmetic: 3 * 0.1 gives 0.3, where binary doubles would give
        // 0.30000000000000004.
        QTest::newRow("exact decimal arithmetic") << "[Qty * Price]" << "0.3";
        // + with a text on either side joins, and the number 3 is joined as its text.
        QTest::newRow("text joins") << "[Name + '-' + Qty]" << "张三-3";
        // A null joined to text counts as an empty text.
        QTest::newRow("null joins as empty") << "[Note + 'x']" << "x";
        QTest::newRow("null shows empty") << "<[Note]>" << "<>";
        QTest::newRow("iif") << "[IIF(Qty > 2, '多', '少')]" << "多";
        // The column is named Name but the expression uses name, so field names match regardless
        // of case.
        QTest::newRow("logic") << "[IIF(NOT (Qty = 3) OR name = '张三', 'y', 'n')]" << "y";
        // Comparisons with zero on either side, at other scales, and with null.
        QTest::newRow("zero of another scale") << "[IIF(Price - 0.1 = 0, 'z', 'n')]" << "z";
        QTest::newRow("negative against zero") << "[IIF(Qty - 4 < 0, 'neg', 'pos')]" << "neg";
        QTest::newRow("zero against negative") << "[IIF(0 > Qty - 4, '>', '<=')]" << ">";
        QTest::newRow("zero against positive") << "[IIF(0 >= Price, '>=', '<')]" << "<";
        // A null compared with zero counts as equal to it.
        QTest::newRow("null equals zero") << "[IIF(Note = 0, 'z', 'n')]" << "z";
        QTest::newRow("date format") << "[FORMATDATE('yyyy年M月d日', Day)]" << "2024年3月31日";
        // A date value with no time shows as yyyy-MM-dd.
        QTest::newRow("date shows as date") << "[Day]" << "2024-03-31";
        // A date in text is its day at midnight.
        QTest::newRow("date text format") << "[FORMATDATE('yyyy年M月d日', '2024-03-01 08:30')]" << "2024年3月1日";
        // Blanks around the text are ignored and the time part is dropped, so hh:mm gives 00:00.
        QTest::newRow("date text with time") << "[FORMATDATE('yyyy-MM-dd hh:mm', ' 2024-02-29T23:59 ')]"
                                             << "2024-02-29 00:00";
        // 10 / 3 is rounded by the pattern to four decimals.
        QTest::newRow("division") << "[FORMATNUM('0.0000', 10 / 3)]" << "3.3333";
        // A doubled single quote inside a quoted literal stands for one quote.
        QTest::newRow("quote in literal") << "[' it''s ']" << " it's ";
        // "[[" gives a literal "[" and starts no expression, so "x] " is plain text and only [Qty]
        // is evaluated.
        QTest::newRow("escaped bracket") << "[[x] [Qty]" << "[x] 3";
        // The parameter is passed as "Who" and read as Param.who, so parameter names match
        // regardless of case too.
        QTest::newRow("parameter") << "[Param.who]" << "李四";
        // COUNT() over the one row gives 1.
        QTest::newRow("count") << "[COUNT()] 行" << "1 行";
    }
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Every row runs with the Who parameter set.
        QCOMPARE(evaluate(text, oneRow(), {{"Who", QStringLiteral("李四")}}), expected);
    }

    // Dates formatted in turn: the same day in another pattern or at another
    // time, and days that a table of recent texts could mix up, each give
    // their own text.
    void datesInTurnKeepTheirTexts()
    {
        // A day plus milliseconds since midnight, with the pattern and the text it must give.
        struct Case {
            QDate day;
            int msecs;
            QString pattern, expected;
        };
        const QDate d(2024, 3, 1);
        // The same day and pattern recur after other entries, so a text formatted earlier must not
        // come back for a different day, time or pattern.
        const QList<Case> cases{
            {d, 0, "yyyy-MM-dd", "2024-03-01"},
            {d, 0, "yyyy年M月d日", "2024年3月1日"},
            {d, 8 * 3600000 + 5 * 60000, "yyyy-MM-dd hh:mm", "2024-03-01 08:05"},
            {d, 0, "yyyy-MM-dd hh:mm", "2024-03-01 00:00"},
            {d.addDays(512), 0, "yyyy-MM-dd", "2025-07-26"},
            {d, 0, "yyyy-MM-dd", "2024-03-01"},
            {d.addDays(512), 0, "yyyy-MM-dd", "2025-07-26"},
            {d, 0, "yyyy年M月d日", "2024年3月1日"},
        };
        for (const Case& c : cases)
            QCOMPARE(ReportFormat::date(c.day, c.msecs, c.pattern), c.expected);
        // A text that is no date makes FORMATDATE throw instead of giving some text.
        QVERIFY_THROWS_EXCEPTION(ReportError, evaluate("[FORMATDATE('yyyy', 'abc')]"));
    }

    // Texts of a growing row are measured in their own font and width: the
    // same text wraps in a large font or a narrow box only.
    void itemsMeasureInTheirOwnFontAndWidth_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<double>>("widths");
        // Each row gives two items the same text; one setting makes the text fit on one line and
        // the other forces wrapping.
        QTest::newRow("small font, then large") << QList<int>{8, 20} << QList<double>{40, 40};
        QTest::newRow("large font, then small") << QList<int>{20, 8} << QList<double>{40, 40};
        QTest::newRow("wide box, then narrow") << QList<int>{9, 9} << QList<double>{80, 15};
        QTest::newRow("narrow box, then wide") << QList<int>{9, 9} << QList<double>{15, 80};
    }
    // Two items sit side by side in one growing detail band, both showing the same name on each of
    // two rows, so each item's height must follow its own font and width, not its neighbour's.
    void itemsMeasureInTheirOwnFontAndWidth()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<double>, widths);
        const QString text = QStringLiteral("门窗玻璃安装费用");
        QJsonArray items;
        // x accumulates so the second item starts where the first one ends.
        double x = 0;
        for (int i = 0; i < 2; ++i) {
            items.append(QJsonObject{{"type", "text"},
                                     {"rect", QJsonArray{x, 0, widths[i], 5}},
                                     {"text", "[Name]"},
                                     {"font", QJsonObject{{"family", QStringLiteral("宋体")}, {"size", sizes[i]}}},
                                     {"padding", 0},
                                     {"wrap", true},
                                     {"stretch", "grow"}});
            x += widths[i];
        }
        const QJsonObject o{{"format", "kelvora-report"},
                            {"version", 1},
                            {"bands", QJsonObject{{"detail", QJsonObject{{"height", 5}, {"canGrow", true},
                                                                           {"items", items}}}}}};
        ReportEngine e;
        e.setTemplate(ReportTemplate::fromJson(QJsonDocument(o).toJson(), "t.json"));
        // Two rows give four items on page 0, ordered row by row, so item i of row r is at index r
        // * 2 + i.
        e.setData(ReportDataSet({"Name"}, {{text}, {text}}));
        const PreparedReport r = e.prepare();
        const PreparedPage page = r.page(0);
        QCOMPARE(page.items.size(), 4);
        QList<int> lines;
        for (int i = 0; i < 2; ++i) {
            const ReportFontSpec font{QStringLiteral("宋体"), double(sizes[i])};
            // A reference measurement with the same text, font, width and wrapping.
            const ReportTextBlock block(text, font, widths[i], true, Qt::AlignLeft);
            lines << block.lineCount();
            // Both rows, each item at the height of its own text.
            for (int row = 0; row < 2; ++row) {
                const double height = page.items[row * 2 + i].rect.height();
                // Each item is as tall as its own text, or the band's height of 5 when the text is
                // shorter, within 0.002.
                QVERIFY2(qAbs(height - qMax(5.0, block.heightMm())) < 0.002, qPrintable(QString::number(height)));
            }
        }
        // The fixture does what it is meant to: one text on one line, the other wrapped.
        QCOMPARE(std::min(lines[0], lines[1]), 1);
        QVERIFY(std::max(lines[0], lines[1]) > 1);
    }

    // Later reports add functions of their own (amounts in Chinese capitals).
    void addedFunctions()
    {
        // Registers Twice with 1, 1 as the bounds on argument count and a callback that gets the
        // argument values as an array; the result is made with Money arithmetic.
        ReportExpression::registerFunction("Twice", 1, 1, [](const ReportValue* a) {
            return ReportValue::number(a[0].toNumber() * Money(2));
        });
        // Called as twice, so registered names match regardless of case: 3 * 2 + 1 = 7.
        QCOMPARE(evaluate("[twice(Qty) + 1]"), QString("7"));
        // A call with two arguments is rejected while the template is parsed, before any data is
        // involved.
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportTemplate::fromJson(oneText("[TWICE(1, 2)]"), "t.json"));
    }

    // Dates in text (SQLite keeps them so) read as the general ISO parser
    // reads them: a day with anything but a digit after it is that day.
    void textDates_data()
    {
        QTest::addColumn<QString>("text");
        // dateOnly is the flag toDate must report for a text that is a date.
        QTest::addColumn<QString>("day");  // empty: not a date
        QTest::addColumn<bool>("dateOnly");
        QTest::newRow("day") << "2024-03-01" << "2024-03-01" << true;
        QTest::newRow("with time") << "2020-01-01T08:01:00.000" << "2020-01-01" << true;
        QTest::newRow("blank, time") << " 2024-02-29 23:59 " << "2024-02-29" << true;
        // 2023 has no February 29, so this is not a date.
        QTest::newRow("no such day") << "2023-02-29" << "" << false;
        QTest::newRow("year zero") << "0000-01-01" << "" << false;
        QTest::newRow("short month") << "2024-1-01" << "" << false;
        // A digit right after the day makes the whole text no date.
        QTest::newRow("digit after") << "2024-03-011" << "" << false;
        // Slashes between the parts are accepted as a day; the day column sets what toDate must
        // give.
        QTest::newRow("slashes") << "2024/03/01" << "2024-03-01" << true;
        // Full-width digits are not taken as a date.
        QTest::newRow("full-width digits") << "２０２４-03-01" << "" << false;
        QTest::newRow("time only") << "08:00" << "" << false;
    }
    // Two checks: whenever the general ISO parser reads the trimmed text, toDate must agree and
    // mark it date-only; when a day is listed, toDate must give that day at midnight with the
    // listed flag, and when none is listed it must fail or at least not be date-only.
    void textDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, day);
        QFETCH(bool, dateOnly);
        // The general parser, as dates were read before.
        const QDate general = QDate::fromString(text.trimmed(), Qt::ISODate);
        QDateTime got;
        bool gotDateOnly = false;
        // toDate returns whether it read a date and fills the date-time and the date-only flag.
        const bool ok = ReportValue::text(text).toDate(&got, &gotDateOnly);
        if (general.isValid()) {
            QVERIFY(ok);
            QCOMPARE(got.date(), general);
            QVERIFY(gotDateOnly);
        }
        if (day.isEmpty()) {
            QVERIFY(!ok || !gotDateOnly);
        } else {
            QVERIFY(ok);
            QCOMPARE(got.date(), QDate::fromString(day, Qt::ISODate));
            QCOMPARE(got.time(), QTime(0, 0));
            QCOMPARE(gotDateOnly, dateOnly);
        }
    }

    // Money sums must not drift: ten times 0.1 is exactly 1.
    void sumsAreExact()
    {
        // Ten doubles of 0.1; summed as binary doubles they would give 0.9999999999999999, so "1"
        // shows the sum is exact.
        QList<QVariantList> rows;
        for (int i = 0; i < 10; ++i)
            rows << QVariantList{0.1};
        QCOMPARE(evaluate("[SUM(Price)]", ReportDataSet({"Price"}, rows)), QString("1"));
        // Numeric text from the server back end counts as a number too.
        QCOMPARE(evaluate("[SUM(Price)]", ReportDataSet({"Price"}, {{QString("12.35")}, {QString("0.65")}})),
                 QString("13"));
        // SUM over a text column throws.
        QVERIFY_THROWS_EXCEPTION(ReportError, evaluate("[SUM(Name)]"));
    }

    // The rows are kept compactly; each value must come back as the query
    // delivered it, and evaluate as it did: decimals as each engine gives
    // them (reals; exact texts with their scale), nulls, whole numbers,
    // texts, dates, times (with and without a zone).
    void dataSetKeepsValuesAsDelivered_data()
    {
        QTest::addColumn<QString>("engine");
        // One data row per engine; the test body opens that engine's test book.
        TestBook::addEngineRows();
    }
    void dataSetKeepsValuesAsDelivered()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        // Columns of an exact decimal, a double, a whole number, a text, a date, a timestamp and a
        // timestamp with zone, each read back through the data set.
        Database::exec(db, QStringLiteral("CREATE TABLE dataset_t (amount NUMERIC(30,4), price DOUBLE PRECISION, "
                                          "n INTEGER, note VARCHAR(20), day DATE, at TIMESTAMP, "
                                          "atz TIMESTAMP WITH TIME ZONE)"));
        // Thirteen amounts given as text, the last a null: negative zero, an exponent, trailing
        // and leading zeros, and values with many digits.
        const QVariantList amounts{"12.5", "-0.0", "1e20", "0.0001", "0.1", "123456789012345678", "-12.25",
                                   "0", "12.50", "-7", "007", "99999999999999.9999", QVariant()};
        for (int i = 0; i < amounts.size(); ++i) {
            // Midnight, the last millisecond of a day, a leap day, years far apart.
            const QDateTime at(i == 3 ? QDate(2024, 2, 29) : QDate(1970 + i * 9, 1 + i % 12, 1 + i),
                               i == 5 ? QTime(23, 59, 59, 999) : i % 3 ? QTime(i, 59, 30, i * 77 % 1000) : QTime(0, 0));
            // Price is set on odd rows, n when i % 3 is not 0, note is empty when i % 4 is 0, day
            // is March i + 1 so ORDER BY day keeps insertion order, at is a typed null when i % 5
            // is 4, and atz is at shifted by i hours.
            Database::exec(db, QStringLiteral("INSERT INTO dataset_t VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {amounts[i], i % 2 ? QVariant(i * 0.1) : QVariant(), i % 3 ? QVariant(i * 100000007) : QVariant(),
                            i % 4 ? QVariant(QStringLiteral("海景%1").arg(i % 3 * 7)) : QVariant(QString("")),
                            QDate(2024, 3, i + 1), i % 5 == 4 ? QVariant(QMetaType(QMetaType::QDateTime)) : QVariant(at),
                            QVariant(at.addSecs(i * 3600))});
        }
        // SQLite keeps what it is given: text that is not valid UTF-8, bytes.
        if (engine == QLatin1String("sqlite"))
            Database::exec(db, QStringLiteral("UPDATE dataset_t SET note = CAST(X'E6B5B7FF41C0AF' AS TEXT), "
                                              "price = X'00FF10' WHERE n IS NULL AND amount IS NOT NULL"));
        // A text that starts with a byte-order mark keeps it on SQLite; the
        // PostgreSQL driver drops it (at the start only).
        if (engine == QLatin1String("sqlite"))
            Database::exec(db, QStringLiteral("UPDATE dataset_t SET note = CAST(X'EFBBBF41' AS TEXT) WHERE amount IS NULL"));
        else
            Database::exec(db, QStringLiteral("UPDATE dataset_t SET note = convert_from(decode('efbbbf41efbbbfe6b5b7', "
                                              "'hex'), 'UTF8') WHERE amount IS NULL"));
        // HighPrecision makes the driver return numeric values as text, keeping every digit; the
        // derived columns twice, padded and joined add values the server computes.
        auto read = [&] {
            QSqlQuery r(db);
            r.setForwardOnly(true);
            r.setNumericalPrecisionPolicy(QSql::HighPrecision);
            r.exec(QStringLiteral("SELECT amount, price, n, note, day, amount * 2 AS twice, at, atz, "
                                  "CAST(note AS CHAR(12)) AS padded, note || 'x' AS joined FROM dataset_t "
                                  "ORDER BY day"));
            return r;
        };
        // The first query is consumed into the data set; a second run of the same query is the
        // reference each cell is compared against.
        QSqlQuery r = read();
        QString failure;
        const ReportDataSet ds = ReportDataSet::fromQuery(r, &failure);
        QCOMPARE(failure, QString());
        QSqlQuery again = read();
        const QSqlRecord rec = again.record();
        int row = 0, texts = 0, times = 0;
        while (again.next()) {
            for (int c = 0; c < rec.count(); ++c) {
                const QVariant want = again.value(c);
                const QVariant got = ds.raw(row, c);
                const QString where = QStringLiteral("row %1 column %2: ").arg(row).arg(c);
                // Type, nullness and value must match exactly, not merely convert to each other.
                QCOMPARE(got.typeId(), want.typeId());
                QCOMPARE(got.isNull(), want.isNull());
                QVERIFY2(got == want, qPrintable(where + got.toString() + " / " + want.toString()));
                // QDateTime equality compares the moment only, so time spec, date and clock time
                // are checked separately as well.
                if (want.typeId() == QMetaType::QDateTime && !want.isNull()) {
                    QCOMPARE(got.toDateTime().timeSpec(), want.toDateTime().timeSpec());
                    QCOMPARE(got.toDateTime().date(), want.toDateTime().date());
                    QCOMPARE(got.toDateTime().time(), want.toDateTime().time());
                    ++times;
                }
                // Counts non-null texts to confirm the fixture really holds texts.
                texts += want.typeId() == QMetaType::QString && !want.isNull();
                const int type = rec.field(c).metaType().id();
                // The flag is true when the record declares the column as double, int or long
                // long; the data set must reach the same kind and display text from the value
                // alone.
                const ReportValue expected = ReportValue::fromVariant(
                    want, type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong);
                const ReportValue v = ds.value(row, c);
                QCOMPARE(v.kind(), expected.kind());
                QVERIFY2(v.display() == expected.display(), qPrintable(where + v.display()));
            }
            ++row;
        }
        // Every inserted row is kept, and the reference read the same number.
        QCOMPARE(ds.rowCount(), amounts.size());
        QCOMPARE(row, amounts.size());
        QVERIFY(texts > 0);
        // SQLite gives times as text.
        QCOMPARE(times > 0, engine != QLatin1String("sqlite"));
    }

    // PostgreSQL timestamps read from the driver's result come back as the
    // driver's own values, edge cases included; a text repeated on the next
    // rows (a document's date on each of its lines) gives its value again.
    void postgresTimestampsAsTheDriverGives()
    {
        // Needs a PostgreSQL server among the test book's engines.
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no PostgreSQL server");
        TestBook book("postgres");
        QSqlDatabase db = book.db();
        // Literals with repeats (also right after a null), fractions of a second, far-off years,
        // infinities and a BC date, plus a trailing null.
        const QVariantList literals{"2024-01-02 03:04:05", "2024-01-02 03:04:05", QVariant(), "2024-01-02 03:04:05",
                                    "2024-01-02 03:04:05.5", "2024-01-02 03:04:05", "2024-02-29 12:00:00.123456",
                                    "2023-12-31 23:59:59.9996", "0099-03-04 05:06:07", "2038-01-19 03:14:08",
                                    "9999-12-31 23:59:59.999999", "2024-03-31 02:30:00", "2024-10-27 02:30:00",
                                    "infinity", "infinity", "-infinity", "0001-01-01 00:00:00 BC", QVariant()};
        const auto read = timestampRows(db, "times_t", literals);
        QString failure;
        const ReportDataSet ds = dataSetOf(read, &failure);
        QCOMPARE(failure, QString());
        QCOMPARE(ds.rowCount(), literals.size());
        QSqlQuery again = read();
        for (int row = 0; again.next(); ++row) {
            // dateTimeDifference returns an empty text when the two values agree.
            const QString difference = TestBook::dateTimeDifference(ds.raw(row, 1), again.value(1));
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(row).arg(difference)));
        }
        // Row 3 repeats row 0's text after a null and must give the same value again; row 4's .5
        // fraction comes back as 500 ms.
        QCOMPARE(ds.raw(3, 1).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(ds.raw(4, 1).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 500)));
    }

    // What a report makes of a PostgreSQL timestamp (its kind, text, date,
    // and FORMATDATE's texts) is what it makes of the driver's own value, in
    // the zone the program runs in and in zones that change to and from
    // summer time: at 02:00, and at midnight (no midnight that day).
    void postgresTimestampValues_data()
    {
        QTest::addColumn<QByteArray>("zone");  // empty: this process's zone
        QTest::newRow("this zone") << QByteArray();
        // In a child process the variable is set, so only the own-zone row is added; otherwise the
        // child would start children of its own.
        if (!qEnvironmentVariableIsSet("KELVORA_ZONE_CHILD"))
            for (const char* z : {"UTC", "Europe/Berlin", "America/Sao_Paulo", "Asia/Shanghai"})
                QTest::newRow(z) << QByteArray(z);
    }
    void postgresTimestampValues()
    {
        QFETCH(QByteArray, zone);
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no PostgreSQL server");
        // The program reads its time zone once, so each listed zone runs in a new process of this
        // binary with TZ set; the test function name as argument limits the child to this
        // function.
        if (!zone.isEmpty()) {
            // The zone is read once by the program: a process of its own.
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TZ", QString::fromLatin1(zone));
            env.insert("KELVORA_ZONE_CHILD", "1");
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {"postgresTimestampValues"});
            // The child has up to two minutes; its standard output is shown when it fails or exits
            // non-zero.
            QVERIFY(child.waitForFinished(120000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     child.readAllStandardOutput().constData());
            return;
        }
        TestBook book("postgres");
        QSqlDatabase db = book.db();
        // Literals around summer-time changes, with midnights and 02:00 times that some zones skip
        // or repeat, plus edge years, infinity, a BC date and a null.
        const QVariantList literals{
            "2024-01-02 03:04:05", "2024-01-02 00:00:00", "2024-01-02 03:04:05", QVariant(), "2024-02-29 23:59:59",
            "2024-03-31 02:30:00", "2024-03-31 00:00:00", "2024-03-31 12:00:00", "2024-10-27 02:30:00",
            "2018-11-04 00:00:00", "2018-11-04 00:30:00", "2018-11-04 01:00:00", "2018-11-03 23:59:59",
            "2019-02-16 23:30:00", "2019-02-17 00:00:00", "1988-04-10 02:30:00", "1988-09-11 01:30:00",
            "2024-01-02 03:04:05.5", "0099-03-04 05:06:07", "9999-12-31 23:59:59", "infinity",
            "0001-01-01 00:00:00 BC", "1970-01-01 00:00:00"};
        const auto read = timestampRows(db, "zone_t", literals);
        QString failure;
        const ReportDataSet ds = dataSetOf(read, &failure);
        QCOMPARE(failure, QString());
        QCOMPARE(ds.rowCount(), literals.size());
        // Patterns that show the date, the time, seconds, milliseconds, the zone, weekday and
        // month names and AM/PM.
        const QStringList patterns{"yyyy-MM-dd",         "yyyy-MM-dd hh:mm",       "yyyy年M月d日", "yy/M/d H:m:s",
                                   "dd.MM.yyyy hh:mm:ss", "HH:mm:ss.zzz t yyyy-MM", "ddd d MMM yyyy", "h:mm ap, yyy"};
        QList<QStringList> formatted;
        // One report per pattern over all rows; each row yields one item, and items are gathered
        // from every page in order, so formatted[p][row] belongs to that row.
        for (const QString& p : patterns) {
            ReportEngine e;
            e.setTemplate(ReportTemplate::fromJson(oneText("[FORMATDATE('" + p + "', t)]"), "t.json"));
            e.setData(ds);
            const PreparedReport rep = e.prepare();
            QStringList texts;
            for (int i = 0; i < rep.pageCount(); ++i)
                for (const PreparedItem& it : rep.page(i).items)
                    texts << it.text;
            QCOMPARE(texts.size(), literals.size());
            formatted << texts;
        }
        QSqlQuery again = read();
        for (int row = 0; again.next(); ++row) {
            const QString where = QStringLiteral("row %1 (%2): ").arg(row).arg(literals[row].toString());
            const QVariant want = again.value(1);
            const ReportValue expected = ReportValue::fromVariant(want);
            const ReportValue got = ds.value(row, 1);
            QVERIFY2(got.kind() == expected.kind(), qPrintable(where));
            // The display text is the driver value as yyyy-MM-dd when date-only, otherwise with
            // seconds; a null passes this check.
            QVERIFY2(got.display() == want.toDateTime().toString(expected.dateOnly() ? "yyyy-MM-dd"
                                                                                       : "yyyy-MM-dd hh:mm:ss")
                         || want.isNull(),
                     qPrintable(where + got.display()));
            QVERIFY2(got.display() == expected.display(), qPrintable(where + got.display()));
            QCOMPARE(got.dateOnly(), expected.dateOnly());
            QCOMPARE(got.truthy(), expected.truthy());
            const QString difference = TestBook::dateTimeDifference(got.dateValue(), expected.dateValue());
            QVERIFY2(difference.isEmpty(), qPrintable(where + difference));
            QDateTime a, b;
            bool aOnly = false, bOnly = false;
            // toDate must agree in its result, its date-only flag and the date-time it fills.
            QCOMPARE(got.toDate(&a, &aOnly), expected.toDate(&b, &bOnly));
            QCOMPARE(aOnly, bOnly);
            QVERIFY2(TestBook::dateTimeDifference(a, b).isEmpty(), qPrintable(where));
            // FORMATDATE must give what QDateTime::toString gives for the driver's value with the
            // same pattern, and an empty text for a null.
            for (int p = 0; p < patterns.size(); ++p)
                QVERIFY2(formatted[p][row] == (want.isNull() ? QString() : want.toDateTime().toString(patterns[p])),
                         qPrintable(where + patterns[p] + ": " + formatted[p][row]));
        }
    }

    // Rows read beside, on a connection and a thread of their own, handed
    // over in parts of any size and in pieces (one empty), come back as the
    // driver delivers them: the texts, times and values of a later part in
    // their own places, kinds mixed within a column, across blocks.
    void dataSetReadBeside_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void dataSetReadBeside()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        const bool sqlite = engine == QLatin1String("sqlite");
        // Rows carry nulls at fixed steps, texts, times and, on SQLite, a column of mixed kinds.
        Database::exec(db, QStringLiteral("CREATE TABLE beside_t (id INTEGER, amount NUMERIC(12,2), note VARCHAR(20), "
                                          "at TIMESTAMP, mixed VARCHAR(20))"));
        // Every 3rd time has a fraction (kept as a date-time on the server);
        // SQLite's mixed column holds whole numbers, texts, nulls and bytes.
        Database::exec(db, QStringLiteral("INSERT INTO beside_t WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
                                          "FROM n WHERE i < 8999) SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE "
                                          "(i * 37 % 100000) / 100.0 END, CASE WHEN i % 5 = 0 THEN NULL ELSE '名' || "
                                          "CAST(i % 300 AS VARCHAR(10)) END, %1, %2 FROM n")
                               .arg(sqlite ? "datetime('2024-01-01', (i * 61) || ' seconds')"
                                           : "TIMESTAMP '2024-01-01 00:00:00' + (i * 61 + (i % 3) * 0.5) * "
                                             "INTERVAL '1 second'",
                                    sqlite ? "CASE i % 4 WHEN 0 THEN i WHEN 1 THEN 'x' || i WHEN 2 THEN NULL ELSE "
                                             "CAST('b' || i AS BLOB) END"
                                           : "'x' || CAST(i AS VARCHAR(10))"));
        // The WHERE condition is filled in per use: everything for the reference, id ranges for
        // the pieces.
        const QString select = QStringLiteral("SELECT id, amount, note, at, mixed FROM beside_t WHERE %1 ORDER BY id");
        QSqlQuery want(db);
        want.setForwardOnly(true);
        // The reference read uses HighPrecision as well, so decimals come back as the same exact
        // text the feed is expected to keep.
        want.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVERIFY(want.exec(select.arg("1 = 1")));
        QList<QVariantList> wanted;
        while (want.next()) {
            QVariantList row;
            for (int c = 0; c < 5; ++c)
                row << want.value(c);
            wanted << row;
        }
        // finish() ends the reference query before any feed reads the table.
        QCOMPARE(wanted.size(), 9000);
        want.finish();
        // Three pieces split at id 2500; the middle one, id >= 2500 AND id < 2500, is empty, so
        // the feed must pass over a piece with no rows.
        const QList<ReportDataSet::Feed::Piece> pieces{{select.arg("id < ?"), {2500}},
                                                       {select.arg("id >= ? AND id < ?"), {2500, 2500}},
                                                       {select.arg("id >= ?"), {2500}}};
        // Part sizes of 1, 1000 and 4096 rows, so parts both cross and line up with blocks of
        // stored rows.
        for (const int partRows : {1, 1000, 4096}) {
            // nullptr keeps every column; the last argument is the part size.
            ReportDataSet::Feed feed(db, pieces, nullptr, partRows);
            QCOMPARE(feed.start(), ReportDataSet::Feed::Running);
            // read is called with 777 until it returns true; the loop has no body of its own.
            while (!feed.read(777)) {
            }
            QCOMPARE(feed.failure(), QString());
            const ReportDataSet& ds = feed.data();
            QCOMPARE(ds.rowCount(), wanted.size());
            for (int r = 0; r < wanted.size(); ++r)
                for (int c = 0; c < 5; ++c) {
                    const QVariant got = ds.raw(r, c), w = wanted[r][c];
                    // Each cell must match the reference in type, nullness and value, whatever
                    // part delivered it.
                    QVERIFY2(got.typeId() == w.typeId() && got.isNull() == w.isNull() && got == w,
                             qPrintable(QStringLiteral("parts of %1, row %2 column %3: %4 / %5")
                                            .arg(partRows).arg(r).arg(c).arg(got.toString(), w.toString())));
                }
        }

        // A column nothing reads is not kept.
        {
            // Only id is named in the keep set, so the other columns are not stored.
            const QSet<QString> keep{"id"};
            ReportDataSet::Feed feed(db, pieces, &keep, 1000);
            QCOMPARE(feed.start(), ReportDataSet::Feed::Running);
            while (!feed.read(100000)) {
            }
            QCOMPARE(feed.data().rowCount(), 9000);
            QCOMPARE(feed.data().raw(8999, 0).toLongLong(), 8999);
            // A column left out of the keep set gives an invalid QVariant, not a null of its type.
            QVERIFY(!feed.data().raw(8999, 2).isValid());
        }
    }

    // A failing piece gives the engine's text, the first at the start; an
    // open transaction leaves the rows to the book connection; a feed
    // dropped while the engine works stops it.
    void dataSetReadBesideFailsAndStops_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void dataSetReadBesideFailsAndStops()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        Database::exec(db, QStringLiteral("CREATE TABLE beside_t (id INTEGER)"));
        Database::exec(db, QStringLiteral("INSERT INTO beside_t VALUES (1)"));
        const ReportDataSet::Feed::Piece good{"SELECT id FROM beside_t", {}};
        const ReportDataSet::Feed::Piece bad{"SELECT id FROM no_such_t", {}};
        {
            // When the first piece fails, start() returns Failed and the failure text names the
            // missing table.
            ReportDataSet::Feed feed(db, {bad, good}, nullptr, 100);
            QCOMPARE(feed.start(), ReportDataSet::Feed::Failed);
            QVERIFY2(feed.failure().contains("no_such_t"), qPrintable(feed.failure()));
        }
        {
            // When a later piece fails, start() still runs, the rows already read are kept and the
            // failure is reported afterwards.
            ReportDataSet::Feed feed(db, {good, bad}, nullptr, 100);
            QCOMPARE(feed.start(), ReportDataSet::Feed::Running);
            while (!feed.read(100)) {
            }
            QCOMPARE(feed.data().rowCount(), 1);
            QVERIFY2(feed.failure().contains("no_such_t"), qPrintable(feed.failure()));
        }
        // An uncommitted insert in an open transaction on the book connection makes start() return
        // Unavailable.
        QVERIFY(db.transaction());
        Database::exec(db, QStringLiteral("INSERT INTO beside_t VALUES (2)"));
        {
            ReportDataSet::Feed feed(db, {good}, nullptr, 100);
            QCOMPARE(feed.start(), ReportDataSet::Feed::Unavailable);
        }
        // The rollback removes row 2, so the final count is 1.
        QVERIFY(db.rollback());
        // Counting that would not end in hours.
        const ReportDataSet::Feed::Piece endless{"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                                 "i < 1000000000000) SELECT COUNT(*) FROM n",
                                                 {}};
        {
            ReportDataSet::Feed feed(db, {good, endless}, nullptr, 100);
            QCOMPARE(feed.start(), ReportDataSet::Feed::Running);
            // read(1) returns false while the endless piece runs, and the good piece's row is
            // already there.
            QVERIFY(!feed.read(1));
            QCOMPARE(feed.data().rowCount(), 1);
            // With a 50 ms deadline read also returns false; the feed then leaves scope while the
            // server is still counting.
            QVERIFY(!feed.read(1, QDeadlineTimer(50)));
        }
        // The book connection still answers afterwards and the table holds its one committed row.
        QCOMPARE(Database::scalar(db, QStringLiteral("SELECT COUNT(*) FROM beside_t")).toInt(), 1);
    }

    // On PostgreSQL the reading connections of a report are kept for the
    // next one; one the server dropped meanwhile is opened anew.
    void dataSetReadBesideKeepsItsConnections()
    {
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no PostgreSQL server");
        TestBook book("postgres");
        QSqlDatabase db = book.db();
        Database::exec(db, QStringLiteral("CREATE TABLE beside_t (id INTEGER)"));
        Database::exec(db, QStringLiteral("INSERT INTO beside_t SELECT generate_series(1, 3000)"));
        // Two pieces, so one report reads on two connections of its own.
        const QList<ReportDataSet::Feed::Piece> pieces{{"SELECT id FROM beside_t WHERE id <= 1000 ORDER BY id", {}},
                                                       {"SELECT id FROM beside_t WHERE id > 1000 ORDER BY id", {}}};
        // Returns -1 when the feed does not start, -2 when it reports a failure, else the number
        // of rows whose id equals position + 1; 3000 means every row is in order.
        auto readAll = [&] {
            ReportDataSet::Feed feed(db, pieces, nullptr, 100);
            if (feed.start() != ReportDataSet::Feed::Running)
                return -1;
            while (!feed.read(1000)) {
            }
            if (!feed.failure().isEmpty())
                return -2;
            int sum = 0;
            for (int r = 0; r < feed.data().rowCount(); ++r)
                sum += feed.data().raw(r, 0).toInt() == r + 1 ? 1 : 0;
            return sum;
        };
        // Backends of this database other than the test's own, ordered so two lists compare as
        // equal.
        const QString others = "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid() ORDER BY pid";
        auto readers = [&] {
            QList<int> pids;
            QSqlQuery q = Database::exec(db, others);
            while (q.next())
                pids << q.value(0).toInt();
            return pids;
        };
        QCOMPARE(readAll(), 3000);
        const QList<int> kept = readers();
        // After the first report two reading connections remain open.
        QCOMPARE(kept.size(), 2);
        QCOMPARE(readAll(), 3000);
        // A second report reuses the same server processes.
        QCOMPARE(readers(), kept);
        // Ends every other backend of this database to drop the kept connections.
        Database::exec(db, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        // QTRY_VERIFY polls until the server has removed them.
        QTRY_VERIFY(readers().isEmpty());
        QCOMPARE(readAll(), 3000);
        const QList<int> again = readers();
        QCOMPARE(again.size(), 2);
        // The next report opens two new connections, with process ids unlike the kept ones.
        QVERIFY(again != kept);
    }

    // Date texts are kept as their digits when they come back the same;
    // every other text stays text. Read from rows, and from each engine.
    void dataSetKeepsDateTextsExactly_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void dataSetKeepsDateTextsExactly()
    {
        QFETCH(QString, engine);
        // Date texts of several precisions, then near misses: impossible values, wrong lengths,
        // blanks, slashes, stray characters, full-width digits, a zone suffix, a five-digit or
        // signed year, and the empty text.
        const QStringList texts{
            "2024-03-01", "2024-03-01 00:00:00", "2024-03-01T12:34:56", "2024-03-01 12:34:56.5",
            "2024-03-01 12:34:56.05", "2024-03-01T08:09:07.000120", "2024-03-01 12:34:56.123456",
            "0000-00-00 00:00:00", "9999-15-31 31:63:63.999999", "2024-03-01 12:34:56.1234567", "2024-16-01",
            "2024-03-32", "2024-03-01 32:00:00", "2024-03-01 12:64:00", "2024-3-1", "2024-03-01 ", " 2024-03-01",
            "2024/03/01", "2024-03-01 12:34", "2024-03-01 12:34:56.", "2024-03-01x12:34:56", "2024-03-01 12:34:5x",
            QString::fromUtf16(u"２０２４-03-01"), "2024-03-01 12:34:56+08", "12345-03-01", "-024-03-01", ""};
        // Each cell must come back as the same QString, with the kind and display text that
        // fromVariant gives for the text with the flag false.
        auto check = [&](const ReportDataSet& ds, int column, const QString& how) {
            QCOMPARE(ds.rowCount(), texts.size());
            for (int row = 0; row < texts.size(); ++row) {
                const QString where = how + QStringLiteral(" row %1: ").arg(row);
                const QVariant got = ds.raw(row, column);
                QCOMPARE(got.typeId(), int(QMetaType::QString));
                QVERIFY2(got.toString() == texts[row], qPrintable(where + got.toString()));
                const ReportValue want = ReportValue::fromVariant(texts[row], false);
                QCOMPARE(ds.value(row, column).kind(), want.kind());
                // valueInPlace must display the same as a value built from the text.
                QVERIFY2(ds.valueInPlace(row, column).display() == want.display(), qPrintable(where));
            }
        };
        QList<QVariantList> rows;
        for (const QString& t : texts)
            rows << QVariantList{t};
        // Column 0 of a data set built from rows; the query below has the text in column 1, after
        // id.
        check(ReportDataSet({"t"}, rows), 0, "rows");

        TestBook book(engine);
        QSqlDatabase db = book.db();
        Database::exec(db, QStringLiteral("CREATE TABLE datetexts_t (id INTEGER, t VARCHAR(40))"));
        for (int i = 0; i < texts.size(); ++i)
            Database::exec(db, QStringLiteral("INSERT INTO datetexts_t VALUES (?, ?)"), {i, texts[i]});
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QVERIFY(q.exec(QStringLiteral("SELECT id, t FROM datetexts_t ORDER BY id")));
        QString failure;
        check(ReportDataSet::fromQuery(q, &failure), 1, engine);
        QCOMPARE(failure, QString());
    }

    // A column keeps one tag for all its cells until a cell of another kind
    // comes; the cells before it keep theirs, across blocks of rows. A text
    // too long for a cell's length is kept whole.
    void dataSetColumnsOfMixedKinds()
    {
        // 5000 rows cross the 4096-row block boundary.
        const int n = 5000;
        QList<QVariantList> rows;
        // Column a is whole numbers with a typed null at row 4097, b texts with a double in the
        // last row, c whole numbers with the text "7.25" at row 4096, d all typed null texts, e
        // dates turning into text from row 4095.
        for (int i = 0; i < n; ++i)
            rows << QVariantList{i == 4097 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(qlonglong(i) * 1000003),
                                 i == n - 1 ? QVariant(2.5) : QVariant(QStringLiteral("名%1").arg(i % 70)),
                                 i == 4096 ? QVariant(QString("7.25")) : QVariant(i),
                                 QVariant(QMetaType(QMetaType::QString)),
                                 i < 4095 ? QVariant(QDate(2024, 1, 1).addDays(i)) : QVariant(QString("2024-01-01"))};
        const ReportDataSet ds({"a", "b", "c", "d", "e"}, rows);
        QCOMPARE(ds.rowCount(), n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 5; ++c) {
                const QVariant got = ds.raw(i, c);
                // Every cell keeps its type, nullness and value, before and after the cell of
                // another kind.
                QVERIFY2(got.typeId() == rows[i][c].typeId() && got.isNull() == rows[i][c].isNull() && got == rows[i][c],
                         qPrintable(QStringLiteral("row %1 column %2: %3").arg(i).arg(c).arg(got.toString())));
            }
        // The text "7.25" in a whole-number column displays as that text.
        QCOMPARE(ds.value(4096, 2).display(), QString("7.25"));

        // 2^24 ASCII characters plus one more, longer than the other cells by far.
        const QString longText = QString(1 << 24, QLatin1Char('x')) + QStringLiteral("尾");
        const ReportDataSet big({"t"}, {{QStringLiteral("前")}, {longText}, {QStringLiteral("后")}});
        QCOMPARE(big.raw(0, 0).toString(), QStringLiteral("前"));
        QVERIFY(big.raw(1, 0).toString() == longText);
        // The whole text reaches display, not a cut-off part.
        QCOMPARE(big.value(1, 0).display().size(), longText.size());
        QCOMPARE(big.raw(2, 0).toString(), QStringLiteral("后"));
    }

    // Rows are packed a block of 4,096 at a time, each value in as few bytes
    // as its block needs: one value for the whole block, ranges at and just
    // past what 1, 2 and 4 bytes hold (from a large base, across zero), the
    // extremes, and a last block that is not full. Every value comes back
    // exactly.
    void dataSetPacksBlocksExactly()
    {
        const int block = 4096;
        // A base of 2^40, so narrow ranges lie far from zero.
        const qint64 big = qint64(1) << 40;
        // The block's range is reached at its first two rows.
        const QList<QPair<qint64, qint64>> ranges{{-7, -7},
                                                  {big, big + 255},
                                                  {big, big + 256},
                                                  {-big, -big + 65536},
                                                  {-2147483648LL, 2147483647LL},
                                                  {-2147483648LL, 2147483648LL},
                                                  {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}};
        // Maps a row to its block b and index i; rows past the listed ranges, the last 100, cycle
        // through -1, 0 and 1.
        auto whole = [&](int row) -> qint64 {
            const int b = row / block, i = row % block;
            if (b >= ranges.size())
                return i % 3 - 1;
            const auto [lo, hi] = ranges[b];
            if (i < 2)
                return i ? hi : lo;
            // Values between, spread over the range.
            return lo + qint64((quint64(hi) - quint64(lo)) / 4096 * quint64(i));
        };
        // Both zeros, extremes, the smallest subnormal, infinity and plain values.
        const QList<double> reals{0.0, -0.0, 1e308, -1e-308, 5e-324, std::numeric_limits<double>::infinity(), 0.1, 3.0};
        const int n = int(ranges.size()) * block + 100;
        QList<QVariantList> rows;
        rows.reserve(n);
        for (int r = 0; r < n; ++r)
            rows << QVariantList{QVariant(qlonglong(whole(r))), QVariant(reals[(r / block + r) % reals.size()])};
        const ReportDataSet ds({"n", "x"}, rows);
        QCOMPARE(ds.rowCount(), n);
        for (int r = 0; r < n; ++r) {
            const QVariant a = ds.raw(r, 0);
            QCOMPARE(a.typeId(), int(QMetaType::LongLong));
            QVERIFY2(a.toLongLong() == whole(r), qPrintable(QStringLiteral("row %1: %2").arg(r).arg(a.toLongLong())));
            const QVariant x = ds.raw(r, 1);
            QCOMPARE(x.typeId(), int(QMetaType::Double));
            // bit_cast compares bit patterns, so -0.0 and 0.0 count as different, which == would
            // not.
            QVERIFY2(std::bit_cast<quint64>(x.toDouble()) == std::bit_cast<quint64>(rows[r][1].toDouble()),
                     qPrintable(QStringLiteral("row %1").arg(r)));
        }
    }

    // Title once, page header and column header on every page, groups with
    // their sums, growing rows, page footer with page number, page count and
    // the page's own sum, and the report's total in the summary.
    void laysOutBandsOverPages()
    {
        ReportEngine e;
        // goodsLines gives the rows; the template brings groups, page header and footer, title and
        // summary.
        e.setTemplate(ReportTemplate::load(kLines));
        e.setData(goodsLines());
        e.setParams({{"Customer", QStringLiteral("王五")}});
        e.setFirmValues({{"corp_name", QStringLiteral("凯沃拉贸易")}});
        const PreparedReport r = e.prepare();
        QCOMPARE(r.pageCount(), 3);
        QCOMPARE(r.title, QStringLiteral("明细表"));

        const ReportTemplate t = ReportTemplate::load(kLines);
        // The top of the page footer: page height less the bottom margin and the footer band's
        // height.
        const double bottom = t.page.pageSize().height() - t.page.margins.bottom() - t.pageFooter.height;
        Money pageSums;
        int lines = 0;
        for (int p = 0; p < 3; ++p) {
            const PreparedPage& page = r.page(p);
            QCOMPARE(page.size, QSizeF(210, 148));
            const QStringList tx = texts(page);
            // The title, joined from the firm value and the report title, appears on page 0 only.
            QCOMPARE(tx.contains(QStringLiteral("凯沃拉贸易 明细表")), p == 0);
            QVERIFY(tx.contains(QStringLiteral("客户：王五")));
            QCOMPARE(tx.count(QStringLiteral("序号")), 1);
            // The column header follows the page header (and the title on page 1).
            QCOMPARE(findText(page, "序号")->rect.top(), p == 0 ? 8 + 12 + 6 : 8 + 6.0);
            const PreparedItem* footer = findText(page, QStringLiteral("第 %1 页 / 共 3 页").arg(p + 1));
            QVERIFY(footer);
            // Each page footer is one unit below that top.
            QCOMPARE(footer->rect.top(), bottom + 1);
            // The page's own sum is read from the footer text after its label, with grouping
            // commas removed, and added up over the pages.
            const Money sum = Money::fromString(footer->text.section(QStringLiteral("本页小计："), 1).remove(','));
            pageSums = pageSums + sum;
            for (const PreparedItem& it : page.items) {
                if (it.text.startsWith(QStringLiteral("不锈钢")))
                    ++lines;
                // No text item other than the footer that starts above the footer line may reach
                // past it (0.001 tolerance).
                if (&it != footer && it.kind == PreparedItem::Text && it.rect.top() < bottom)
                    QVERIFY2(it.rect.bottom() <= bottom + 0.001, qPrintable(it.text));
            }
        }
        QCOMPARE(lines, 40);
        // The page sums add up to the report total, so each row is counted on exactly one page.
        QCOMPARE(pageSums.toString(2), QString("3960.00"));

        const QStringList all = texts(r.page(0)) + texts(r.page(1)) + texts(r.page(2));
        QVERIFY(all.contains(QStringLiteral("合计（40 项）")));
        QVERIFY(all.contains(QStringLiteral("3,960.00")));
        // Each group's sum appears somewhere in the report.
        for (const QString& s : {QStringLiteral("922.50"), QStringLiteral("1,597.50"), QStringLiteral("1,440.00")})
            QVERIFY2(all.contains(s), qPrintable(s));
        // The group header of this category shows once even if the group crosses pages.
        QCOMPARE(all.count(QStringLiteral("类别：玻璃")), 1);

        // LINE restarts in each group: the 16th row is line 1 of 玻璃.
        const QList<PreparedPage> whole = pages(r);
        const PreparedItem* row16 = nullptr;
        for (const PreparedPage& page : whole)
            if (!row16)
                row16 = findText(page, QStringLiteral("不锈钢门锁 型号 A-16"));
        QVERIFY(row16);
        bool lineOne = false;
        for (const PreparedPage& page : whole)
            for (const PreparedItem& it : page.items)
                if (it.text == "1" && qFuzzyCompare(it.rect.top(), row16->rect.top()))
                    lineOne = true;
        QVERIFY(lineOne);

        // A long name grows its row; every cell of the row grows with it.
        const PreparedPage first = r.page(0);
        const PreparedItem* longRow = findText(first, QStringLiteral("不锈钢门锁 型号 A-7，"));
        QVERIFY(longRow);
        // The long name makes its row taller than the band's usual height.
        QVERIFY(longRow->rect.height() > 9);
        int sameHeight = 0;
        for (const PreparedItem& it : first.items)
            if (qFuzzyCompare(it.rect.top(), longRow->rect.top()) && qFuzzyCompare(it.rect.height(), longRow->rect.height()))
                ++sameHeight;
        // All five cells of that row share its top and its grown height.
        QCOMPARE(sameHeight, 5);
    }

    // Prepared pages give back every item as added, whatever texts, places
    // and numbers they share: texts that repeat, texts that replace each
    // other in the table of recent texts, texts that start a new chunk,
    // texts kept a byte a character (Latin-1) beside texts that need two,
    // one place with two looks, numbers set and taken later.
    void preparedPagesGiveBackTheirItems()
    {
        // A default item; bold differs from it only in font.bold.
        PreparedItem plain;
        PreparedItem bold = plain;
        bold.font.bold = true;
        auto item = [](const PreparedItem& look, QRectF rect, const QString& text, bool hasNumber = false,
                       double number = 0) {
            PreparedItem it = look;
            it.rect = rect;
            it.text = text;
            it.hasNumber = hasNumber;
            it.number = number;
            return it;
        };
        // 600000 characters that need two bytes each in Latin-1 terms, used as a very large text.
        const QString big(600000, QChar(u'宽'));
        QList<PreparedPage> pages(3);
        // Page 0: one place with two looks, a number with no text, texts one character apart, and
        // texts that fit Latin-1 beside ones that do not.
        pages[0].items << item(plain, {10, 20, 30, 6.5}, QStringLiteral("2024-01-01"))
                       << item(bold, {10, 20, 30, 6.5}, QStringLiteral("2024-01-01"))
                       << item(plain, {40, 20, 30, 6.5}, QString(), true, 7)
                       << item(plain, {40.001, 26.5, 30, 6.5}, QStringLiteral("2024-01-0"))
                       << item(plain, {10, 40, 30, 6.5}, QString::fromUtf8("é-ü\u00ff"))
                       << item(plain, {10, 40, 30, 6.5}, QString::fromUtf8("a宽b"))
                       << item(plain, {10, 40, 30, 6.5}, QString::fromUtf8("😀x"))
                       << item(plain, {10, 40, 30, 6.5}, QString::fromUtf8("é-ü\u0100"))
                       << item(plain, {10, 40, 30, 6.5}, QString::fromUtf8("é-ü\u00ff"));
        // 3000 items with 1500 distinct texts, each text used twice, and a number on every third
        // item.
        for (int i = 0; i < 3000; ++i)
            pages[1].items << item(plain, {10, 20.5 + i % 40, 30, 6.5}, QString::number(i % 1500), i % 3 == 0, i);
        // Page 2 has its own size, checked on the way back.
        pages[2].size = QSizeF(297, 210);
        const QString wide(700000, QLatin1Char('a'));
        // Huge texts that differ only in their last or first character.
        pages[2].items << item(plain, {0, 0, 180, 100}, big) << item(plain, {0, 100, 180, 100}, big + u'尾')
                       << item(plain, {0, 0, 180, 100}, big) << item(plain, {0, 0, 180, 100}, wide)
                       << item(plain, {0, 0, 180, 100}, wide + u'z') << item(plain, {0, 0, 180, 100}, u'宽' + wide);
        PreparedReport r;
        for (const PreparedPage& p : pages)
            r.addPage(p);
        // Later texts of items: a number given, changed and taken away.
        r.setItemText(1, 1, QStringLiteral("共 9 页"), true, 9);
        pages[1].items[1] = item(plain, pages[1].items[1].rect, QStringLiteral("共 9 页"), true, 9);
        // Item 3 keeps its text "3" and its number changes to 33.
        r.setItemText(1, 3, QStringLiteral("3"), true, 33);
        pages[1].items[3].number = 33;
        // Item 6's number is taken away along with its new text.
        r.setItemText(1, 6, QStringLiteral("六"), false, 0);
        pages[1].items[6] = item(plain, pages[1].items[6].rect, QStringLiteral("六"));

        QCOMPARE(r.pageCount(), 3);
        for (int p = 0; p < 3; ++p) {
            const PreparedPage got = r.page(p);
            QCOMPARE(got.size, pages[p].size);
            QCOMPARE(got.items.size(), pages[p].items.size());
            for (int i = 0; i < got.items.size(); ++i) {
                const PreparedItem &a = got.items[i], &b = pages[p].items[i];
                QVERIFY2(a.text == b.text, qPrintable(QStringLiteral("page %1 item %2").arg(p).arg(i)));
                QCOMPARE(a.rect, b.rect);
                QCOMPARE(a.font.bold, b.font.bold);
                QCOMPARE(a.hasNumber, b.hasNumber);
                // The number is compared only where one is set.
                if (b.hasNumber)
                    QCOMPARE(a.number, b.number);
            }
        }
    }

    // Bands that can not grow keep their height; an empty data set still
    // gives one page with title and summary.
    void emptyDataGivesOnePage()
    {
        ReportEngine e;
        e.setTemplate(ReportTemplate::load(kLines));
        // Columns but no rows.
        e.setData(ReportDataSet({"Category", "Goods_name", "Amount", "Price"}, {}));
        // The parameter is given as an empty text, so the template's use of it is not a missing
        // parameter.
        e.setParams({{"Customer", QString()}});
        e.setFirmValues({{"corp_name", QStringLiteral("凯沃拉贸易")}});
        const PreparedReport r = e.prepare();
        QCOMPARE(r.pageCount(), 1);
        // The summary still shows, counting 0 items and a sum of 0.00.
        QVERIFY(texts(r.page(0)).contains(QStringLiteral("合计（0 项）")));
        QVERIFY(texts(r.page(0)).contains(QStringLiteral("0.00")));
    }

    void missingNamesAreErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("groupKey");
        QTest::addColumn<QString>("message");
        // Qty exists, so only Goods_Code is reported.
        QTest::newRow("detail field")
            << "[Qty] [Goods_Code]" << "" << "报表模板“t.json”中的字段 [Goods_Code] 在查询结果中不存在。";
        QTest::newRow("field inside a sum") << "[SUM(Qty * Discount)]" << ""
                                            << "报表模板“t.json”中的字段 [Discount] 在查询结果中不存在。";
        // The group key itself names a field that does not exist.
        QTest::newRow("group key") << "[Qty]" << "HeadNo" << "报表模板“t.json”中的字段 [HeadNo] 在查询结果中不存在。";
        QTest::newRow("parameter") << "[Param.BillNo]" << "" << "报表模板“t.json”中的参数 [Param.BillNo] 没有提供。";
        QTest::newRow("firm column") << "[Sys_Corp.Fax]" << ""
                                     << "报表模板“t.json”中的单位资料字段 [Sys_Corp.Fax] 不存在。";
    }
    void missingNamesAreErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, groupKey);
        QFETCH(QString, message);
        ReportEngine e;
        // fromJson runs outside the try, so these errors must come from prepare, not from parsing.
        e.setTemplate(ReportTemplate::fromJson(oneText(text, groupKey), "t.json"));
        e.setData(oneRow());
        e.setFirmValues({{"corp_name", QStringLiteral("凯沃拉贸易")}});
        // prepare must throw a ReportError with exactly this text; returning normally fails the
        // test.
        try {
            e.prepare();
            QFAIL("no error");
        } catch (const ReportError& err) {
            QCOMPARE(err.message(), message);
        }
    }

    void brokenTemplatesNameTheirFile_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file
        QTest::addColumn<QString>("detail");
        QTest::newRow("missing") << QByteArray() << "找不到报表模板文件";
        QTest::newRow("not json") << QByteArray("{\"format\": ") << "不是有效的 JSON";
        QTest::newRow("foreign format") << QByteArray(R"({"format":"other","version":1})") << "不是本系统的报表模板";
        QTest::newRow("newer version") << QByteArray(R"({"format":"kelvora-report","version":2})")
                                       << "模板版本 2 不受支持";
        QTest::newRow("bad expression") << oneText("[Qty +]") << "表达式“Qty +”有误";
        QTest::newRow("unknown function") << oneText("[FOO(1)]") << "不认识的函数“FOO”";
        QTest::newRow("unclosed bracket") << oneText("合计 [Qty") << "没有对应的“]”";
        // A misspelt key in a band is rejected, not ignored.
        QTest::newRow("misspelt key")
            << QByteArray(R"({"format":"kelvora-report","version":1,"bands":{"detail":{"heigth":5}}})")
            << "不认识的项目“heigth”";
        // An image path that leaves the reports folder is rejected.
        QTest::newRow("picture outside the folder")
            << QByteArray(R"({"format":"kelvora-report","version":1,"bands":{"title":{"height":5,"items":[
                 {"type":"image","rect":[0,0,5,5],"file":"../../etc/logo.png"}]}}})")
            << "应当是报表文件夹内的相对路径";
    }
    void brokenTemplatesNameTheirFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, detail);
        // The temporary folder and its files are removed when the test leaves scope.
        QTemporaryDir dir;
        // A file name with non-ASCII characters inside a Report folder; the message must contain
        // this full path.
        const QString path = dir.filePath("Report/某报表.json");
        QDir().mkpath(dir.filePath("Report"));
        // An empty content means no file is written, giving the missing-file case.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is closed when f leaves its block, so the bytes are on disk before load
            // reads them.
            f.write(content);
        }
        try {
            ReportTemplate::load(path);
            QFAIL("loaded");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(path) && e.message().contains(detail), qPrintable(e.message()));
        }
    }
};

// QTEST_MAIN provides main; a test function name given as argument, as the zone test's child does,
// runs only that function.
QTEST_MAIN(tst_ReportEngine)
#include "tst_reportengine.moc"
