/*
 * Tests Numbering, which hands out codes for table fields from counters kept in
 * Sys_ID_Autoincrement, on each engine TestBook offers. Each case places a counter with
 * setCounter, draws for the fixed date kToday, and checks both the value handed out and the
 * counter left behind: after a success the counter equals the new value, after a refusal it is
 * unchanged. Further tests cover drawing several values at once, the IncZeroPad helper, parallel
 * draws over separate connections, draws inside a caller's transaction, and the next free value of
 * a status list. One book serves all data rows of an engine and is rebuilt only when the engine
 * changes or a row fails.
 */
#include "AppError.h"
#include "Database.h"
#include "Numbering.h"
#include "Public_unit.h"
#include "TestBook.h"

#include <QSqlQuery>
#include <QTest>

#include <latch>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const QDate kToday(2024, 3, 15); // D = 240315

QString counter(const QSqlDatabase& db, const QString& table, const QString& field)
{
    // Table and field names are lowered, so counter rows are written and looked up in lower case
    // whatever spelling a case uses.
    return Database::scalar(db, "SELECT CurrID FROM Sys_ID_Autoincrement WHERE tablename = ? AND fieldname = ?",
                            {table.toLower(), field.toLower()})
        .toString();
}

void setCounter(const QSqlDatabase& db, const QString& table, const QString& field, const QString& value)
{
    // Deleting first makes this a replace, so a counter left by an earlier row on the same book
    // never remains beside the new one.
    Database::exec(db, "DELETE FROM Sys_ID_Autoincrement WHERE tablename = ? AND fieldname = ?",
                   {table.toLower(), field.toLower()});
    Database::exec(db, "INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES (?, ?, ?)",
                   {table.toLower(), field.toLower(), value});
}

} // namespace

class tst_Numbering : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBook> m_book;
    QString m_engine;

    // One book per engine, kept for the rows of a data table.
    TestBook& bookFor(const QString& engine)
    {
        // Data rows run one after another, so reuse avoids a book per row; a new engine starts a
        // new book.
        if (!m_book || m_engine != engine) {
            m_book.reset();
            m_book = std::make_unique<TestBook>(engine);
            m_engine = engine;
        }
        return *m_book;
    }

private slots:
    void cleanup()
    {
        // A failed row may leave the book in an unknown state, so the next row starts on a fresh
        // one.
        if (QTest::currentTestFailed())
            m_book.reset();
    }
    void cleanupTestCase() { m_book.reset(); }

    // Every format with its edge cases. `current` is the counter before the
    // draw ("-" = no counter row); `expected` is the value handed out, or the
    // message of the refusal (then the counter stays as it was).
    void draw_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        struct Case {
            const char* name;
            const char* table;
            const char* field;
            const char* current;
            const char* expected;
        };
        // Daily codes end in a date and a four-digit sequence: BJ2403140042, from the day before,
        // restarts at BJ2403150001, while BJ2403150001 moves to BJ2403150002. Fixed-width codes
        // rise by one with zero padding, and the order-line number wraps from 999999 to 1.
        const Case cases[] = {
            {"first quotation of the day", "Quotation_Head", "BillNo", "BJ2403140042", "BJ2403150001"},
            {"second quotation of the day", "Quotation_Head", "BillNo", "BJ2403150001", "BJ2403150002"},
            {"empty daily counter", "Quotation_Head", "BillNo", "", "BJ2403150001"},
            {"key in other letter case", "quotation_head", "BILLNO", "BJ2403150041", "BJ2403150042"},
            {"receipt", "Receipt_Head", "BillNo", "AA2403150007", "AA2403150008"},
            {"order form, a counter of its own", "Pelmora_Order_Form_head", "Order_Form_Code", "AA2403150007", "AA2403150008"},
            {"work form", "Pelmora_Work_Form_Head", "Work_Form_Code", "2403150009", "2403150010"},
            {"work form, new day", "Pelmora_Work_Form_Head", "Work_Form_Code", "2403140009", "2403150001"},
            {"ware-out form", "Pelmora_Ware_Out_Form_Head", "Ware_Out_Form_Code", "", "2403150001"},
            {"shipment form", "Pelmora_Shipment_Form_Head", "Shipment_Form_Code", "2403150099", "2403150100"},
            {"CK", "ware_out_bill_head", "bill_auto_no", "", "CK2403150001"},
            {"DB", "exchange_bill_head", "bill_auto_no", "DB2403150002", "DB2403150003"},
            {"DJ", "modify_price_head", "bill_auto_no", "", "DJ2403150001"},
            {"PD", "check_bill_head", "bill_auto_no", "", "PD2403150001"},
            {"unit", "unit", "unit_code", "UN009", "UN010"},
            {"unit start", "unit", "unit_code", "UN000", "UN001"},
            {"goods", "goods", "code", "SP00000099", "SP00000100"},
            {"customer and supplier counter", "customer_provider", "corp_code", "00041", "00042"},
            {"order line", "Pelmora_Order_Form_Detail", "Goods_Code", "41", "42"},
            {"order line wraps", "Pelmora_Order_Form_Detail", "Goods_Code", "999999", "1"},
            {"account book", "AccountBook", "DatabaseName", "UserAccountBook007", "UserAccountBook008"},
            // No room left: refused, nothing handed out twice.
            {"daily sequence full", "Quotation_Head", "BillNo", "BJ2403159999",
             "字段[Quotation_Head.BillNo]今天的编号已经用完（每天最多9999个），无法生成新的编号。"},
            {"full sequence of yesterday", "Receipt_Head", "BillNo", "AA2403149999", "AA2403150001"},
            {"units full", "unit", "unit_code", "UN999", "字段[unit.unit_code]的编号已经用完（最大为UN999），无法生成新的编号。"},
            {"goods full", "goods", "code", "SP99999999",
             "字段[goods.code]的编号已经用完（最大为SP99999999），无法生成新的编号。"},
            {"customer counter full", "customer_provider", "corp_code", "99999",
             "字段[customer_provider.corp_code]的编号已经用完（最大为99999），无法生成新的编号。"},
            {"account books full", "AccountBook", "DatabaseName", "UserAccountBook999",
             "字段[AccountBook.DatabaseName]的编号已经用完（最大为UserAccountBook999），无法生成新的编号。"},
            // Counters that hold no number, keys without a format or a row.
            {"empty unit counter", "unit", "unit_code", "",
             "字段[unit.unit_code]的当前自增值“”不是有效的编号，无法生成新的编号。"},
            {"letters in the counter", "customer_provider", "corp_code", "0004x",
             "字段[customer_provider.corp_code]的当前自增值“0004x”不是有效的编号，无法生成新的编号。"},
            {"today without a sequence", "Quotation_Head", "BillNo", "BJ240315",
             "字段[Quotation_Head.BillNo]的当前自增值“BJ240315”不是有效的编号，无法生成新的编号。"},
            {"no format", "payout", "id", "5", "字段[payout.id]的自增值函数没有定义"},
            {"no counter row", "goods", "Goods_name", "-", "字段[goods.Goods_name]的数据库中的自增值没有定义"},
        };
        // Each case runs once per engine, named engine/case so a failure shows both.
        for (const QString& engine : TestBook::engines())
            for (const Case& c : cases)
                QTest::newRow(qPrintable(engine + '/' + c.name))
                    << engine << c.table << c.field << c.current << c.expected;
    }
    void draw()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        const QSqlDatabase db = bookFor(engine).db();
        if (current != "-")
            setCounter(db, table, field, current);
        // Every refusal message starts with this field marker, so the prefix tells which outcome
        // the row expects.
        const bool refused = expected.startsWith(QString::fromUtf16(u"字段["));
        try {
            const QString got = Numbering::draw(db, table, field, kToday);
            QVERIFY2(!refused, qPrintable("handed out " + got));
            QCOMPARE(got, expected);
            // A value handed out is also stored as the counter, so the next draw starts from it.
            QCOMPARE(counter(db, table, field), expected);
        } catch (const AppError& e) {
            QCOMPARE(e.message(), expected);
            // With no counter row there is nothing to compare, so only the message is checked.
            if (current != "-")
                QCOMPARE(counter(db, table, field), current);
        }
    }

    // Several values at once: in order, across a new day, and refused whole
    // when the sequence runs out on the way.
    void drawMany_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        for (const QString& engine : TestBook::engines()) {
            QTest::newRow(qPrintable(engine + "/same day"))
                << engine << "2403150009" << 3 << QStringList{"2403150010", "2403150011", "2403150012"};
            // The first value of a new day restarts at 0001, even though the day before had used
            // all 9999.
            QTest::newRow(qPrintable(engine + "/new day"))
                << engine << "2403149999" << 2 << QStringList{"2403150001", "2403150002"};
            // From 2403159998 the second value would need sequence 10000, so the whole request is
            // refused and 2403159999 is not handed out either.
            QTest::newRow(qPrintable(engine + "/runs out"))
                << engine << "2403159998" << 2
                << QStringList{"字段[Pelmora_Work_Form_Head.Work_Form_Code]今天的编号已经用完（每天最多9999个），无法生成新的编号。"};
        }
    }
    void drawMany()
    {
        QFETCH(QString, engine);
        QFETCH(QString, current);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        const QSqlDatabase db = bookFor(engine).db();
        const QString table = "Pelmora_Work_Form_Head", field = "Work_Form_Code";
        setCounter(db, table, field, current);
        try {
            QCOMPARE(Numbering::drawMany(db, table, field, count, kToday), expected);
            // The counter ends at the last value handed out.
            QCOMPARE(counter(db, table, field), expected.last());
        } catch (const AppError& e) {
            QCOMPARE(QStringList{e.message()}, expected);
            // On refusal no value was used, so the counter stays where it started.
            QCOMPARE(counter(db, table, field), current);
        }
    }

    void incZeroPad_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << "41" << 5 << "00042";
        QTest::newRow("exact") << "0099" << 4 << "0100";
        // A carry past the width makes the result longer instead of cutting it.
        QTest::newRow("longer is kept whole") << "999" << 3 << "1000";
        QTest::newRow("blanks around") << " 7 " << 2 << "08";
        // "!" marks rows where IncZeroPad must throw AppError: empty input, a sign or letters.
        QTest::newRow("empty") << "" << 3 << "!";
        QTest::newRow("sign") << "-5" << 3 << "!";
        QTest::newRow("letters") << "12a" << 3 << "!";
    }
    void incZeroPad()
    {
        QFETCH(QString, digits);
        QFETCH(int, width);
        QFETCH(QString, expected);
        if (expected == "!")
            QVERIFY_THROWS_EXCEPTION(AppError, IncZeroPad(digits, width));
        else
            QCOMPARE(IncZeroPad(digits, width), expected);
    }

    // Two connections draw from the same counter at the same time.
    void concurrentDraws_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void concurrentDraws()
    {
        QFETCH(QString, engine);
        // Releases the book kept by bookFor; this test works on a book of its own.
        m_book.reset();
        TestBook book(engine);
        const QSqlDatabase main = book.db();
        const QString bookFile = book.folder() + "db/UserAccountBook001.db";
        const QString pgDatabase = main.databaseName();
        constexpr int kThreads = 4, kDraws = 40;

        std::mutex lock;
        QStringList drawn, errors;
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread opens its own named connection, since a Qt database connection may be
            // used only in the thread that created it.
            threads.emplace_back([&, t] {
                const QString name = QStringLiteral("draw_%1").arg(t);
                QStringList mine;
                try {
                    QSqlDatabase db = engine == "postgres"
                                          ? Database::openPostgres(name, TestBook::postgresServer(), pgDatabase,
                                                                   "postgres", QString())
                                          : Database::openSqlite(name, bookFile);
                    // The latch holds every thread until all have connected, so the draws overlap
                    // as much as possible.
                    start.arrive_and_wait();
                    for (int i = 0; i < kDraws; ++i) {
                        mine << Numbering::draw(db, "Quotation_Head", "BillNo", kToday);
                        mine << Numbering::draw(db, "customer_provider", "corp_code", kToday);
                    }
                    db.close();
                } catch (const AppError& e) {
                    std::lock_guard g(lock);
                    errors << e.message();
                }
                // The connection handle has left scope with the try block before its name is
                // removed.
                QSqlDatabase::removeDatabase(name);
                std::lock_guard g(lock);
                // A thread that failed still adds what it drew before the error.
                drawn << mine;
            });
        }
        for (auto& th : threads)
            th.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        // 4 threads times 40 rounds times 2 counters gives 320 values, all different.
        QCOMPARE(drawn.size(), 2 * kThreads * kDraws);
        QCOMPARE(QSet<QString>(drawn.begin(), drawn.end()).size(), drawn.size());
        // 160 draws per counter leave BJ2403150160 and 00160, so the fresh book's counters are
        // expected to give today's sequence from 1.
        QCOMPARE(counter(main, "Quotation_Head", "BillNo"),
                 QStringLiteral("BJ240315%1").arg(kThreads * kDraws, 4, 10, QChar('0')));
        QCOMPARE(counter(main, "customer_provider", "corp_code"),
                 QStringLiteral("%1").arg(kThreads * kDraws, 5, 10, QChar('0')));
    }

    // Drawing inside a caller's transaction: the number goes with its rollback.
    void drawInsideTransaction_data() { concurrentDraws_data(); }
    void drawInsideTransaction()
    {
        QFETCH(QString, engine);
        const QSqlDatabase db = bookFor(engine).db();
        setCounter(db, "unit", "unit_code", "UN004");
        {
            // The Transaction ends without commit, so the draw and the insert of UN005 roll back
            // together and the counter returns to UN004.
            Database::Transaction tx(db);
            QCOMPARE(Numbering::draw(db, "unit", "unit_code", kToday), QString("UN005"));
            Database::exec(db, "INSERT INTO unit (unit_code, Unit_name) VALUES ('UN005', '箱')");
        }
        QCOMPARE(counter(db, "unit", "unit_code"), QString("UN004"));
        {
            Database::Transaction tx(db);
            // With the earlier insert rolled back, UN005 can be handed out again, and the commit
            // keeps it this time.
            QCOMPARE(Numbering::draw(db, "unit", "unit_code", kToday), QString("UN005"));
            tx.commit();
        }
        QCOMPARE(counter(db, "unit", "unit_code"), QString("UN005"));
    }

    void nextStatusValue_data() { concurrentDraws_data(); }
    void nextStatusValue()
    {
        QFETCH(QString, engine);
        const QSqlDatabase db = bookFor(engine).db();
        // The next value is one above the highest number in the pair's list, with table and field
        // matched in any letter case.
        QCOMPARE(Numbering::nextStatusValue(db, "payout", "subject"), QString("4"));
        QCOMPARE(Numbering::nextStatusValue(db, "PAYOUT", "Subject"), QString("4"));
        QCOMPARE(Numbering::nextStatusValue(db, "Pelmora_Order_Form_Detail", "goods_unit"), QString("7"));
        // Gaps do not matter: the highest number counts.
        Database::exec(db, "DELETE FROM Sys_Status_Describe WHERE ParamentName = '计量单位' AND StatusValue <> '6'");
        QCOMPARE(Numbering::nextStatusValue(db, "Pelmora_Order_Form_Detail", "Goods_Unit"), QString("7"));
        // Numbers compare as numbers, not as text.
        Database::exec(db, "INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('10', '十', '计量单位')");
        // As text "6" would sort above "10"; as numbers the highest is 10, giving 11.
        QCOMPARE(Numbering::nextStatusValue(db, "Pelmora_Order_Form_Detail", "Goods_Unit"), QString("11"));
        // An empty list, and a pair that has no list.
        Database::exec(db, "INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) "
                           "VALUES ('goods', 'Goods_model', '型号', 0)");
        // A pair with an empty list, or with no list at all, starts at 1.
        QCOMPARE(Numbering::nextStatusValue(db, "goods", "Goods_model"), QString("1"));
        QCOMPARE(Numbering::nextStatusValue(db, "nothing", "here"), QString("1"));
        // An entry that is no number is refused with its list and text.
        Database::exec(db, "INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('x1', '坏', '型号')");
        try {
            // The entry "x1" sits in the list linked to goods.Goods_model, so the call must throw
            // and name that list and entry.
            Numbering::nextStatusValue(db, "goods", "Goods_model");
            QFAIL("a list with a non-number entry gave a number");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("值列表[goods.Goods_model]中的编号“x1”不是整数，无法生成新的编号。"));
        }
    }
};

QTEST_MAIN(tst_Numbering)
#include "tst_numbering.moc"
