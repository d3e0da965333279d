#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "Database.h"
#include "RowStream.h"
#include "GuiSupport.h"
#include "TestBook.h"

#include <QSqlQuery>
#include <QTest>

// A list that shows its first rows at once and reads the rest behind, on
// every engine: the rows, sums and order once the last piece is in, and what
// the user does while rows still come.
class tst_Progressive : public QObject {
    Q_OBJECT

    // 450 rows, more than the first piece: row i (1..450) has code
    // "C" + (1000 + i) and price i cents, so the prices sum to 1014.75.
    static constexpr int kRows = 450;

    struct Fixture {
        TestBook book;
        BatchTableModel model;
        DataGrid grid;
        int code, price;

        explicit Fixture(const QString& engine) : book(engine)
        {
            const QString autoId = book.isPostgres() ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
            Database::exec(book.db(), "CREATE TABLE Grid_Row (id " + autoId + ", Code VARCHAR(20), Price NUMERIC(18,2))");
            QList<QVariantList> rows;
            for (int i = 1; i <= kRows; ++i)
                rows << QVariantList{QStringLiteral("C%1").arg(1000 + i), QString::number(i / 100.0, 'f', 2)};
            std::deque<QSqlQuery> keep;
            Database::insertRows(keep, book.db(), "INSERT INTO Grid_Row (Code, Price)", rows);
            keep.clear();
            model.setTable("Grid_Row");
            model.setSort("id");
            model.setProgressive(true);
            code = grid.addColumn("colCode", "Code", "编号");
            price = grid.addColumn("colPrice", "Price", "单价");
            grid.setFooterSummary(code, GridSummary::Count, "0 条记录");
            grid.setFooterSummary(price, GridSummary::Sum, "合计：0.00");
            grid.setFooterVisible(true);
            grid.setSourceModel(&model);
            grid.resize(400, 300);
            grid.show();
        }
        void waitLoaded()
        {
            QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), 20000);
        }
        QStringList shownCodes() const
        {
            QStringList out;
            for (int r = 0; r < grid.rowCountShown(); ++r)
                out << grid.displayText(r, code);
            return out;
        }
    };

    static void engineRows()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    static QStringList codes(int from, int to, int step = 1)
    {
        QStringList out;
        for (int i = from; step > 0 ? i <= to : i >= to; i += step)
            out << QStringLiteral("C%1").arg(1000 + i);
        return out;
    }

private slots:
    void firstRowsThenTheRest_data() { engineRows(); }
    void firstRowsThenTheRest()
    {
        QFETCH(QString, engine);
        Fixture f(engine);
        f.model.select();
        // The first piece is there at once; footers wait for the last.
        QVERIFY(f.model.isLoading());
        QVERIFY(f.grid.rowCountShown() > 0 && f.grid.rowCountShown() < kRows);
        QCOMPARE(f.grid.displayText(0, f.code), QString("C1001"));
        QVERIFY(f.grid.loadingNote().startsWith("正在读取数据，已读取"));
        QCOMPARE(f.grid.footerText(f.price), QString());
        QVERIFY(GuiSupport::saveShot(&f.grid, "progressive-" + engine));
        // The book connection is free meanwhile.
        QCOMPARE(Database::scalar(f.book.db(), "SELECT COUNT(*) FROM Grid_Row").toInt(), kRows);
        f.waitLoaded();
        QCOMPARE(f.shownCodes(), codes(1, kRows));
        QCOMPARE(f.grid.footerText(f.code), QString("450 条记录"));
        QCOMPARE(f.grid.footerText(f.price), QString("合计：1014.75"));
        QCOMPARE(f.grid.loadingNote(), QString());
    }

    // Sort and filter set while rows come take in the later rows.
    void sortAndFilterWhileLoading_data() { engineRows(); }
    void sortAndFilterWhileLoading()
    {
        QFETCH(QString, engine);
        Fixture f(engine);
        f.model.select();
        QVERIFY(f.model.isLoading());
        f.grid.setSortColumn(f.code, Qt::DescendingOrder);
        GridFilter filter;
        GridCondition c;
        c.column = f.code;
        c.op = GridOp::Like;
        c.value = "%5";  // codes ending in 5: i = 5, 15, ..., 445
        filter.conditions << c;
        f.grid.setFilter(filter);
        f.waitLoaded();
        QCOMPARE(f.shownCodes(), codes(445, 5, -10));
        // 5 + 15 + ... + 445 = 45 * 225 = 10125 cents.
        QCOMPARE(f.grid.footerText(f.price), QString("合计：101.25"));
    }

    // The current row placed after a reload follows once every row is in,
    // unless the user has chosen one meanwhile.
    void currentRowOnceLoaded_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("userMoves");
        for (const QString& e : TestBook::engines()) {
            QTest::addRow("%s, left alone", qPrintable(e)) << e << false;
            QTest::addRow("%s, user moves", qPrintable(e)) << e << true;
        }
    }
    void currentRowOnceLoaded()
    {
        QFETCH(QString, engine);
        QFETCH(bool, userMoves);
        Fixture f(engine);
        f.model.select();
        QVERIFY(f.model.isLoading());
        const QVariant lastKey = Database::scalar(f.book.db(), "SELECT MAX(id) FROM Grid_Row");
        f.grid.placeCurrentWhenLoaded([&] { f.grid.setCurrentSourceRow(f.model.rowOfKey(lastKey)); });
        QCOMPARE(f.grid.currentSourceRow(), 0);
        if (userMoves)
            f.grid.setCurrentSourceRow(3);
        f.waitLoaded();
        QCOMPARE(f.grid.displayText(f.grid.view()->currentIndex().row(), f.code),
                 userMoves ? QString("C1004") : QString("C1450"));
    }

    // Adding reads the rest first: the new row follows every loaded row.
    // Deleting at once leaves the rows still to come whole.
    void addAndDeleteWhileLoading_data() { engineRows(); }
    void addAndDeleteWhileLoading()
    {
        QFETCH(QString, engine);
        Fixture f(engine);
        f.model.select();
        QVERIFY(f.model.isLoading());
        f.model.deleteRowsNow({1});  // C1002
        QVERIFY(f.model.isLoading());
        f.waitLoaded();
        QCOMPARE(f.model.rowCount(), kRows - 1);
        QCOMPARE(f.shownCodes().mid(0, 3), (QStringList{"C1001", "C1003", "C1004"}));

        f.model.select();
        QVERIFY(f.model.isLoading());
        const int row = f.model.appendRow();
        QVERIFY(!f.model.isLoading());
        QCOMPARE(row, kRows - 1);
        f.model.setValue(row, "Code", "C9999");
        f.model.setValue(row, "Price", "1.00");
        f.model.submitAll();
        f.model.select();
        f.waitLoaded();
        QCOMPARE(f.shownCodes().last(), QString("C9999"));
        // 1014.75 - 0.02 + 1.00
        QCOMPARE(f.grid.footerText(f.price), QString("合计：1015.73"));
    }

    // A reload while rows come drops the old read: rows are not mixed.
    void reloadWhileLoading_data() { engineRows(); }
    void reloadWhileLoading()
    {
        QFETCH(QString, engine);
        Fixture f(engine);
        f.model.select();
        QVERIFY(f.model.isLoading());
        f.model.setFilter("Price > ?", {4.405});
        f.model.select();
        f.waitLoaded();
        QCOMPARE(f.shownCodes(), codes(441, kRows));
    }

    // On PostgreSQL the rows read beside the list hold what the driver gives,
    // in value and type, for every kind of column read there; a statement
    // that fails part-way fails with the engine's text.
    void rowsReadBesideAsTheDriverGives()
    {
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no PostgreSQL server");
        TestBook book("postgres");
        Database::exec(book.db(), "CREATE TABLE Scratch_Kinds (id INTEGER PRIMARY KEY, s SMALLINT, n INTEGER,"
                                  " ok BOOLEAN, ts TIMESTAMP, p NUMERIC(18,2), v VARCHAR(20), t TEXT, c CHAR(4))");
        const QString bom(QChar(0xFEFF));
        const QVariantList texts{QString("a"), bom + "A", QString(""), QVariant(), QString::fromUtf8("é中𠮷😀"),
                                 QString("tab\tline\n"), QString::fromUtf8("ａｂ　ｃ")};
        // 1,000 rows: many batches, each kind null in some rows.
        QList<QVariantList> rows;
        for (int i = 1; i <= 1000; ++i) {
            const QVariant text = texts[i % texts.size()];
            rows << QVariantList{i,
                                 i % 5 ? QVariant(i % 2 ? -32768 + i : 32767 - i) : QVariant(),
                                 i % 6 ? QVariant(i % 2 ? -2147483647 + i : i * 1000) : QVariant(),
                                 i % 4 ? QVariant(i % 3 == 0) : QVariant(),
                                 i % 7 ? QVariant(QDateTime(QDate(2024, 1 + i % 12, 1 + i % 28),
                                                            QTime(i % 24, i % 60, i % 60, i % 3 ? 0 : i % 1000)))
                                       : QVariant(),
                                 i % 8 ? QVariant(QString("%1.%2").arg(i % 2 ? -i : i).arg(i % 100, 2, 10, QChar('0')))
                                       : QVariant(),
                                 text, text, i % 3 ? QVariant("x") : QVariant()};
        }
        std::deque<QSqlQuery> keep;
        Database::insertRows(keep, book.db(), "INSERT INTO Scratch_Kinds (id, s, n, ok, ts, p, v, t, c)", rows);
        keep.clear();
        const QString sql = "SELECT * FROM Scratch_Kinds ORDER BY id";
        QList<QVariantList> expected;
        {
            QSqlQuery q(book.db());
            q.setForwardOnly(true);
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            QVERIFY(q.exec(sql));
            while (q.next()) {
                QVariantList row;
                for (int c = 0; c < 9; ++c)
                    row << (q.isNull(c) ? QVariant() : q.value(c));
                expected << row;
            }
        }
        QCOMPARE(expected.size(), 1000);
        QCOMPARE(expected[1][3].typeId(), QMetaType::Bool);
        QList<PackedCells> got;
        {
            RowStream stream(book.db(), sql, {}, true);
            while (!stream.read(INT_MAX, 0, [&](PackedCells cells) { got << std::move(cells); })) {
            }
        }
        QCOMPARE(got.size(), expected.size());
        for (int r = 0; r < got.size(); ++r)
            for (int c = 0; c < 9; ++c) {
                const QVariant v = got[r].value(c);
                QVERIFY2(v.typeId() == expected[r][c].typeId() && v == expected[r][c]
                             && v.isValid() == expected[r][c].isValid(),
                         qPrintable(QString("row %1 column %2: %3 against %4")
                                        .arg(r).arg(c).arg(v.toString(), expected[r][c].toString())));
            }

        // A failure after many rows, then the next statement reads as before.
        {
            RowStream failing(book.db(),
                              "SELECT i, CASE WHEN i < 700 THEN i ELSE 1 / (i - i) END FROM generate_series(1, 2000) i",
                              {}, true);
            int read = 0;
            QString error;
            try {
                while (!failing.read(INT_MAX, 0, [&](PackedCells) { ++read; })) {
                }
            } catch (const DbError& e) {
                error = e.message();
            }
            QVERIFY2(error.contains("division by zero"), qPrintable(error));
            QVERIFY(read < 700);
        }
        RowStream next(book.db(), "SELECT n FROM Scratch_Kinds WHERE id <= 3 ORDER BY id", {}, true);
        QList<int> ns;
        QVERIFY(next.read(100, 0, [&](PackedCells cells) { ns << cells.value(0).toInt(); }));
        QCOMPARE(ns, (QList<int>{-2147483646, 2000, -2147483644}));
    }

    // On PostgreSQL the later rows come on one reading connection kept beside
    // the book's: reused by the next read, opened anew once the server drops it.
    void readingConnectionKept()
    {
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no PostgreSQL server");
        Fixture f("postgres");
        const QString others = "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid()";
        for (int i = 0; i < 3; ++i) {
            f.model.select();
            QVERIFY(f.model.isLoading());
            f.waitLoaded();
            QCOMPARE(Database::scalar(f.book.db(), others).toInt(), 1);
        }
        // A read stopped part-way (the server cancels the rest) leaves the
        // same connection to the next one.
        const QString reader = "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid()";
        const int pid = Database::scalar(f.book.db(), reader).toInt();
        {
            RowStream stopped(f.book.db(), "SELECT generate_series(1, 10000000)", {}, true);
            QVERIFY(!stopped.read(10, 0, [](PackedCells) {}));
        }
        {
            RowStream next(f.book.db(), "SELECT generate_series(1, 3)", {}, true);
            int rows = 0;
            QVERIFY(next.read(100, 0, [&](PackedCells) { ++rows; }));
            QCOMPARE(rows, 3);
        }
        QSqlQuery readers = Database::exec(f.book.db(), reader);
        QVERIFY(readers.next());
        QCOMPARE(readers.value(0).toInt(), pid);
        QVERIFY(!readers.next());
        Database::exec(f.book.db(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid <> pg_backend_pid()");
        QTRY_COMPARE(Database::scalar(f.book.db(), others).toInt(), 0);
        f.model.select();
        f.waitLoaded();
        QCOMPARE(f.shownCodes(), codes(1, kRows));
        QCOMPARE(Database::scalar(f.book.db(), others).toInt(), 1);
    }
};

QTEST_MAIN(tst_Progressive)
#include "tst_progressive.moc"
