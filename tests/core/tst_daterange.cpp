/*
 * Checks that DateRange turns two optional dates into a SQL condition with bound values, and that
 * this condition and the SqlDialect date helpers give the same answers on each engine TestBook
 * offers. Each engine test builds a fresh TestBook, inserts payout rows at chosen local moments,
 * then counts or groups them. main moves the process to UTC+8 before Qt starts, so any conversion
 * to the server's zone would push rows across midnight and change the counts.
 */
#include "Database.h"
#include "DateRange.h"
#include "Public_unit.h"
#include "SqlDialect.h"
#include "TestBook.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

#include <ctime>

// Runs in a time zone eight hours away from the test server's (UTC), so a
// date-time that the session stored in the server's zone would move by a day.
class tst_DateRange : public QObject {
    Q_OBJECT

    static int countIn(const QSqlDatabase& db, const DateRange& range)
    {
        // The placeholders in condition() are bound from values() in order; an empty range gives
        // "1=1" with no values, which counts every row.
        return Database::scalar(db, "SELECT COUNT(*) FROM payout WHERE " + range.condition("paytime"), range.values())
            .toInt();
    }
    static QVariant scalar(const QSqlDatabase& db, const QString& sql)
    {
        return Database::scalar(db, sql);
    }

private slots:
    // Shared by the other _data functions: one "engine" column, with its rows supplied by
    // TestBook::addEngineRows.
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    void condition()
    {
        QCOMPARE(DateRange(QDate(2024, 3, 1), QDate(2024, 3, 31)).condition("paytime"),
                 QString("(paytime >= ? AND paytime < ?)"));
        // The end date becomes an exclusive bound on the next day: 31 March turns into 1 April, so
        // every time on 31 March passes the "<" test.
        QCOMPARE(DateRange(QDate(2024, 3, 1), QDate(2024, 3, 31)).values(),
                 (QVariantList{QDate(2024, 3, 1), QDate(2024, 4, 1)}));
        // A missing bound drops its half of the condition and its value; with neither bound the
        // condition is always true.
        QCOMPARE(DateRange(QDate(), QDate(2024, 3, 31)).condition("t"), QString("(t < ?)"));
        QCOMPARE(DateRange(QDate(2024, 3, 1), QDate()).values(), QVariantList{QDate(2024, 3, 1)});
        QCOMPARE(DateRange().condition("t"), QString("1=1"));
        QVERIFY(DateRange().values().isEmpty());
    }

    // Both bound days count whole; the day after and the day before do not.
    void rangeOnEachEngine_data() { engines_data(); }
    void rangeOnEachEngine()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        const QVariantList moments = {
            QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),       // before
            QDateTime(QDate(2024, 3, 1), QTime(0, 0)),              // first moment
            QDateTime(QDate(2024, 3, 1), QTime(0, 30)),             // 16:30 of the day before in UTC
            QDate(2024, 3, 31),                                     // a date without time
            QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999)),  // last moment
            QDateTime(QDate(2024, 4, 1), QTime(0, 0)),              // after
        };
        for (const QVariant& m : moments)
            Database::exec(db, "INSERT INTO payout (paytime, subject, totalprice) VALUES (?, '0', 1)", {m});
        // Of the six rows, the first and the last fall outside, leaving 4; one day, 1 March, keeps
        // rows 2 and 3; an open end keeps rows 2 to 6, so 5; an open start up to 29 February keeps
        // only row 1.
        QCOMPARE(countIn(db, DateRange(QDate(2024, 3, 1), QDate(2024, 3, 31))), 4);
        QCOMPARE(countIn(db, DateRange(QDate(2024, 3, 1), QDate(2024, 3, 1))), 2);
        QCOMPARE(countIn(db, DateRange(QDate(2024, 3, 1), QDate())), 5);
        QCOMPARE(countIn(db, DateRange(QDate(), QDate(2024, 2, 29))), 1);
        QCOMPARE(countIn(db, DateRange()), 6);

        // Date-times come back as they were written.
        QCOMPARE(Database::scalar(db, "SELECT paytime FROM payout WHERE id = 3").toDateTime(),
                 QDateTime(QDate(2024, 3, 1), QTime(0, 30)));
    }

    void dialect_data() { engines_data(); }
    void dialect()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // The forms without a connection are expected to follow the book just opened: the first
        // pick argument on sqlite, the second elsewhere.
        QCOMPARE(SqlDialect::isAccess(), engine == "sqlite");
        QCOMPARE(SqlDialect::pick("a", "s"), QString(engine == "sqlite" ? "a" : "s"));
        QCOMPARE(SqlDialect::pick(db, "a", "s"), SqlDialect::pick("a", "s"));
        // 00:15 on 5 March is still 4 March in UTC, so grouping by local day must put both 5 March
        // rows together.
        Database::exec(db, "INSERT INTO payout (paytime) VALUES (?)", {QDateTime(QDate(2024, 3, 5), QTime(0, 15))});
        Database::exec(db, "INSERT INTO payout (paytime) VALUES (?)", {QDateTime(QDate(2024, 3, 5), QTime(23, 45))});
        Database::exec(db, "INSERT INTO payout (paytime) VALUES (?)", {QDateTime(QDate(2023, 12, 31), QTime(8, 0))});
        QSqlQuery q = Database::exec(db,
                                     "SELECT " + SqlDialect::yearOf("paytime") + ", " + SqlDialect::monthOf("paytime")
                                         + ", " + SqlDialect::dayOf("paytime") + ", COUNT(*) FROM payout WHERE "
                                         + SqlDialect::dateOf("paytime") + " >= ? GROUP BY 1, 2, 3 ORDER BY 1, 2, 3",
                                     {QDate(2023, 12, 31)});
        QStringList got;
        // Values pass through toInt, so the month prints without a leading zero, as in "2024-3-5".
        while (q.next())
            got << QStringLiteral("%1-%2-%3:%4").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt()).arg(q.value(3).toInt());
        QCOMPARE(got, (QStringList{"2023-12-31:1", "2024-3-5:2"}));
        QCOMPARE(Database::scalar(db, "SELECT COUNT(*) FROM payout WHERE " + SqlDialect::dateOf("paytime") + " = ?",
                                  {QDate(2024, 3, 5)})
                     .toInt(),
                 2);
    }
};

int main(int argc, char* argv[])
{
    // Set and applied with tzset before QApplication exists, so local time is UTC+8 from the first
    // lookup.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QApplication app(argc, argv);
    tst_DateRange tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_daterange.moc"
