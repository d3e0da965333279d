#include "AppError.h"
#include "Database.h"
#include "QueryTexts.h"
#include "TestBook.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// Rows read as texts give what the driver's values give as texts, on every
// engine, and a read that fails part-way is an error.
class tst_QueryTexts : public QObject {
    Q_OBJECT

    // The rows of `sql`, read through the driver's values or as texts.
    static QList<QStringList> rows(const QSqlDatabase& db, const QString& sql, QSql::NumericalPrecisionPolicy policy,
                                   bool asTexts)
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(policy);
        if (!q.exec(sql))
            qFatal("%s", qPrintable(q.lastError().text()));
        QList<QStringList> out;
        if (asTexts) {
            QueryTexts::forEachRow(q, [&](const QString* cells, int n) { out << QStringList(cells, cells + n); });
            return out;
        }
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row;
        }
        return out;
    }

private slots:
    void sameAsTheDriversValues_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void sameAsTheDriversValues()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        const bool pg = book.isPostgres();
        Database::exec(db, pg ? "CREATE TABLE Scratch_T (id INTEGER, v VARCHAR(20), t TEXT, n INTEGER, p NUMERIC(18,4), f "
                                "DOUBLE PRECISION)"
                              : "CREATE TABLE Scratch_T (id INTEGER, v VARCHAR(20), t TEXT, n INTEGER, p NUMERIC(18,4), f REAL)");
        const QString bom(QChar(0xFEFF));
        const QVariantList texts{QString("abc"), QString::fromUtf8("中文𠮷😀"), QString(""), QVariant(),
                                 bom + "x",      bom + bom + "y",               QString(" 00012 ")};
        for (int i = 0; i < texts.size(); ++i)
            Database::exec(db, "INSERT INTO Scratch_T (id, v, t, n, p, f) VALUES (?,?,?,?,?,?)",
                           {i, texts[i], texts[i], i % 3 ? QVariant(i * 1000003) : QVariant(),
                            i % 2 ? QVariant("12.5000") : QVariant(), i % 2 ? QVariant(0.1 + 0.2) : QVariant(-1e-7)});
        if (!pg) {
            // A text that is not UTF-8, a blob, a float in a text column.
            Database::exec(db, "INSERT INTO Scratch_T (id, v, t, n, p, f) VALUES (7, CAST(x'ff41c3' AS TEXT), x'414243', "
                               "'12', 3.25, 'z')");
        }
        const QString sql = "SELECT id, v, t, n, p, f FROM Scratch_T ORDER BY id";
        for (QSql::NumericalPrecisionPolicy policy : {QSql::LowPrecisionDouble, QSql::HighPrecision}) {
            const QList<QStringList> expected = rows(db, sql, policy, false);
            QCOMPARE(expected.size(), pg ? 7 : 8);
            // A hand check of a few: the values path itself is the driver's.
            QCOMPARE(expected[1][1], QString::fromUtf8("中文𠮷😀"));
            QCOMPARE(expected[3][1], QString());
            QCOMPARE(expected[6][2], QString(" 00012 "));
            const QList<QStringList> got = rows(db, sql, policy, true);
            QCOMPARE(got.size(), expected.size());
            for (int r = 0; r < got.size(); ++r)
                QCOMPARE(got[r], expected[r]);
        }
    }

    // A read that fails after some rows throws; no rows are taken as all.
    void failedReadThrows_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void failedReadThrows()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        Database::exec(db, "CREATE TABLE Scratch_T (id INTEGER)");
        for (int i = 1; i <= 5; ++i)
            Database::exec(db, "INSERT INTO Scratch_T (id) VALUES (?)", {i});
        // Rows in the order written (no sort, so the first rows go out before the failure).
        const QString sql = book.isPostgres()
                                ? "SELECT CASE WHEN id = 4 THEN 1 / (id - 4) ELSE id END FROM Scratch_T"
                                : "SELECT CASE WHEN id = 4 THEN abs(id - 4 - 9223372036854775807 - 1) ELSE id END "
                                  "FROM Scratch_T";
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        int rows = 0;
        QVERIFY_THROWS_EXCEPTION(DbError, QueryTexts::forEachRow(q, [&](const QString*, int) { ++rows; }));
        QVERIFY(rows < 4);
    }
};

QTEST_MAIN(tst_QueryTexts)
#include "tst_querytexts.moc"
