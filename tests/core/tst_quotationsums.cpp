// The per-quotation sums that the book stores and its triggers keep: every
// kind of write to lines and receipts, read back through the list view, and
// two sessions adding lines to one quotation at once on the server.
#include "AppError.h"
#include "Database.h"
#include "Money.h"
#include "TestBook.h"

#include <QSqlQuery>
#include <QTest>


namespace {

// Q1: lines L1, L2 and receipts R1, R2; Q2: line L3 and receipt R3; Q3: none.
//   Q1 goods 10.10 + 20.25 = 30.35, gain 3.10 + 14.25 = 17.35,
//      cost 2 * 3.50 + 1.5 * 4.00 = 13.00, paid 100 + 50 = 150
//   Q2 goods 9.00, gain 5.25, cost 3 * 1.25 = 3.75, paid 7
void addFixture(const QSqlDatabase& db)
{
    // Three quotation heads; Q3 gets no lines and no receipts, so every one of its sums must read
    // zero, which kQ3 checks.
    Database::exec(db, "INSERT INTO Quotation_Head (BillNo, state) VALUES ('Q1', TRUE), ('Q2', TRUE), ('Q3', TRUE)");
    // Each line feeds its HeadNo's sums: Total_Price into goods, Gain_Money into gain and QTY
    // times purchase_Price into cost, as in the Q1 cost 2 * 3.50 + 1.5 * 4.00 = 13.00 above.
    Database::exec(db, "INSERT INTO Quotation_Detail (HeadNo, GoodsNo, QTY, purchase_Price, Total_Price, Gain_Money) VALUES "
                       "('Q1', 'L1', 2, 3.50, 10.10, 3.10), ('Q1', 'L2', 1.5, 4.00, 20.25, 14.25), "
                       "('Q2', 'L3', 3, 1.25, 9.00, 5.25)");
    // Receipts reach their quotation through QuotationNo, and each TotalPrice adds to that
    // quotation's paid sum.
    Database::exec(db, "INSERT INTO Receipt_Head (QuotationNo, BillNo, TotalPrice) VALUES "
                       "('Q1', 'R1', 100), ('Q1', 'R2', 50), ('Q2', 'R3', 7)");
}

// "number goods gain cost paid" of every listed quotation, in number order.
QStringList sums(const QSqlDatabase& db)
{
    // The sums are read through the list view, not the head table, and ORDER BY BillNo gives the
    // Q1, Q2, Q3 order that every expected list uses.
    QSqlQuery q = Database::exec(db, "SELECT BillNo, sum_Goods_Price, sum_Gain_Money, sum_goods_cost_price, "
                                     "sum_payed_money FROM Query_Quotation_Head_list ORDER BY BillNo");
    QStringList out;
    while (q.next()) {
        QStringList row{q.value(0).toString()};
        // Each of the four sums goes through Money and is printed with two decimals, so every
        // engine's numbers compare as the same text.
        for (int i = 1; i <= 4; ++i)
            row << Money::fromVariant(q.value(i)).toString(2);
        out << row.join(' ');
    }
    return out;
}

// Rows of the untouched fixture; a case reuses one for each quotation its writes leave alone.
const QString kQ1 = "Q1 30.35 17.35 13.00 150.00";
const QString kQ2 = "Q2 9.00 5.25 3.75 7.00";
const QString kQ3 = "Q3 0.00 0.00 0.00 0.00";

} // namespace

class tst_QuotationSums : public QObject {
    Q_OBJECT

private slots:
    void writesKeepTheSums_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("expected");
        // A case pairs a row name with the statements run after the fixture and the three rows
        // expected once they have run.
        struct Case {
            const char* name;
            QStringList writes;
            QStringList expected;
        };
        // Worked example: "line moved" puts L2 on Q3, so Q3 gains 20.25 goods, 14.25 gain and 1.5
        // * 4.00 = 6.00 cost, while Q1 keeps only L1 (10.10, 3.10, 2 * 3.50 = 7.00); Q3's paid
        // stays 0.00 because receipts do not move with lines.
        const QList<Case> cases{
            {"as written", {}, {kQ1, kQ2, kQ3}},
            // Q3: two costs of 0.0033 * 1.50 = 0.00495 each sum to 0.0099,
            // which rounds to 0.01 (each alone would round to 0.00).
            {"lines added in one statement",
             {"INSERT INTO Quotation_Detail (HeadNo, QTY, purchase_Price, Total_Price, Gain_Money) VALUES "
              "('Q3', 0.0033, 1.50, 0.01, 0), ('Q3', 0.0033, 1.50, 0.01, 0), ('Q1', 1, 2.00, 5.00, 3.00)"},
             {"Q1 35.35 20.35 15.00 150.00", kQ2, "Q3 0.02 0.00 0.01 0.00"}},
            {"quantity changed", {"UPDATE Quotation_Detail SET QTY = 4 WHERE GoodsNo = 'L1'"},
             {"Q1 30.35 17.35 20.00 150.00", kQ2, kQ3}},
            {"total changed", {"UPDATE Quotation_Detail SET Total_Price = 0.65 WHERE GoodsNo = 'L1'"},
             {"Q1 20.90 17.35 13.00 150.00", kQ2, kQ3}},
            {"purchase price changed", {"UPDATE Quotation_Detail SET purchase_Price = 2 WHERE GoodsNo = 'L2'"},
             {"Q1 30.35 17.35 10.00 150.00", kQ2, kQ3}},
            {"gain changed", {"UPDATE Quotation_Detail SET Gain_Money = -1.25 WHERE GoodsNo = 'L3'"},
             {kQ1, "Q2 9.00 -1.25 3.75 7.00", kQ3}},
            {"other columns changed", {"UPDATE Quotation_Detail SET Remark = 'x', Price = 1"}, {kQ1, kQ2, kQ3}},
            {"line moved to another quotation", {"UPDATE Quotation_Detail SET HeadNo = 'Q3' WHERE GoodsNo = 'L2'"},
             {"Q1 10.10 3.10 7.00 150.00", kQ2, "Q3 20.25 14.25 6.00 0.00"}},
            {"line taken off its quotation", {"UPDATE Quotation_Detail SET HeadNo = NULL WHERE GoodsNo = 'L3'"},
             {kQ1, "Q2 0.00 0.00 0.00 7.00", kQ3}},
            {"lines of two quotations swapped in one statement",
             {"UPDATE Quotation_Detail SET HeadNo = CASE WHEN HeadNo = 'Q1' THEN 'Q2' ELSE 'Q1' END"},
             {"Q1 9.00 5.25 3.75 150.00", "Q2 30.35 17.35 13.00 7.00", kQ3}},
            {"line deleted", {"DELETE FROM Quotation_Detail WHERE GoodsNo = 'L1'"},
             {"Q1 20.25 14.25 6.00 150.00", kQ2, kQ3}},
            {"all lines deleted", {"DELETE FROM Quotation_Detail"},
             {"Q1 0.00 0.00 0.00 150.00", "Q2 0.00 0.00 0.00 7.00", kQ3}},
            // A receipt's amount is a whole number: 10.6 is stored as 11.
            {"receipts added", {"INSERT INTO Receipt_Head (QuotationNo, BillNo, TotalPrice) VALUES ('Q3', 'R4', 20), ('Q3', 'R5', 10.6)"},
             {kQ1, kQ2, "Q3 0.00 0.00 0.00 31.00"}},
            {"receipt changed", {"UPDATE Receipt_Head SET TotalPrice = 80 WHERE BillNo = 'R1'"},
             {"Q1 30.35 17.35 13.00 130.00", kQ2, kQ3}},
            {"receipt moved", {"UPDATE Receipt_Head SET QuotationNo = 'Q1' WHERE BillNo = 'R3'"},
             {"Q1 30.35 17.35 13.00 157.00", "Q2 9.00 5.25 3.75 0.00", kQ3}},
            {"receipt deleted", {"DELETE FROM Receipt_Head WHERE BillNo = 'R2'"},
             {"Q1 30.35 17.35 13.00 100.00", kQ2, kQ3}},
            {"all receipts deleted, lines added back",
             {"DELETE FROM Receipt_Head",
              "INSERT INTO Quotation_Detail (HeadNo, QTY, purchase_Price, Total_Price, Gain_Money) VALUES ('Q2', 1, 1, 1, 1)"},
             {"Q1 30.35 17.35 13.00 0.00", "Q2 10.00 6.25 4.75 0.00", kQ3}},
        };
        // Every case runs once per engine that TestBook::engines() lists, under the tag
        // "engine/case name".
        for (const QString& e : TestBook::engines())
            for (const Case& c : cases)
                QTest::newRow(qPrintable(e + '/' + c.name)) << e << c.writes << c.expected;
    }
    void writesKeepTheSums()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, expected);
        // Each row builds its own book on the row's engine before the fixture goes in.
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        addFixture(db);
        // The writes run in list order as separate statements; in the last case Q2 ends at goods 9
        // + 1 = 10.00, gain 5.25 + 1 = 6.25 and cost 3.75 + 1 * 1 = 4.75.
        for (const QString& w : writes)
            Database::exec(db, w);
        // Comparing whole lists also checks that no quotation appears or disappears in the view.
        QCOMPARE(sums(db), expected);
        // The whole list's view reads the same sums.
        QSqlQuery q = Database::exec(db, "SELECT COUNT(*) FROM Query_Quotation_Head_all a JOIN Query_Quotation_Head_list l "
                                         "ON l.id = a.id AND l.sum_Goods_Price = a.sum_Goods_Price "
                                         "AND l.sum_goods_cost_price = a.sum_goods_cost_price "
                                         "AND l.sum_payed_money = a.sum_payed_money");
        // The join matches rows on id and on the goods, cost and paid sums, so a count of 3, one
        // per quotation, means both views agree on each of them.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
    }

    // Emptying the lines or the receipts at once on the server.
    void truncateClearsTheSums()
    {
        // The server cases need the postgres engine in the engine list; without it they are
        // skipped, not failed.
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no test server");
        TestBook book("postgres");
        const QSqlDatabase db = book.db();
        addFixture(db);
        // TRUNCATE fires no per-row delete triggers in PostgreSQL, so this checks that emptying
        // the lines this way still zeroes goods, gain and cost while paid stays.
        Database::exec(db, "TRUNCATE Quotation_Detail");
        QCOMPARE(sums(db), (QStringList{"Q1 0.00 0.00 0.00 150.00", "Q2 0.00 0.00 0.00 7.00", kQ3}));
        // Emptying the receipts afterwards zeroes paid as well, leaving every column at 0.00.
        Database::exec(db, "TRUNCATE Receipt_Head");
        QCOMPARE(sums(db), (QStringList{"Q1 0.00 0.00 0.00 0.00", "Q2 0.00 0.00 0.00 0.00", kQ3}));
    }

    // Two sessions add a line to Q1 at once on the server: the second sums
    // after the first has committed and sees both lines.
    void twoSessionsAddLines()
    {
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no test server");
        TestBook book("postgres");
        const QSqlDatabase db = book.db();
        addFixture(db);
        // The placeholders are filled in order: QTY, purchase_Price, Total_Price, Gain_Money.
        const QString insert = "INSERT INTO Quotation_Detail (HeadNo, QTY, purchase_Price, Total_Price, Gain_Money) "
                               "VALUES ('Q1', ?, ?, ?, ?)";
        QString error;
        bool blocked = false;
        {
            // The first session inserts its line inside an open transaction and keeps it open
            // until the helper commits it.
            Database::Transaction tx(db);
            Database::exec(db, insert, {"1", "1.00", "1.00", "0.50"});
            // The helper is given the second session's insert on db2 and the commit of tx; the
            // test expects it to report true and to leave error empty.
            blocked = commitOnceOtherSessionWaits(
                db, [&](const QSqlDatabase& db2) { Database::exec(db2, insert, {"2", "0.25", "2.00", "0.75"}); },
                [&] { tx.commit(); }, &error);
        }
        QVERIFY(blocked);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Q1: goods 30.35 + 1 + 2 = 33.35, gain 17.35 + 0.5 + 0.75 = 18.60,
        // cost 13 + 1 * 1 + 2 * 0.25 = 14.50.
        QCOMPARE(sums(db), (QStringList{"Q1 33.35 18.60 14.50 150.00", kQ2, kQ3}));
    }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(tst_QuotationSums)
#include "tst_quotationsums.moc"
