#include "Database.h"
#include "StreamedQuery.h"
#include "TestBook.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

// Reads with values: the same rows as a prepared read on both engines; on
// PostgreSQL no statement is prepared, so the server sends rows as they come.
class tst_StreamedQuery : public QObject {
    Q_OBJECT

private slots:
    void valuesReachTheStatement_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void valuesReachTheStatement()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        Database::exec(db, "INSERT INTO unit (unit_code, Unit_name) VALUES (?, ?)", {"U1", "O'Brien \\ 50%?"});
        Database::exec(db, "INSERT INTO unit (unit_code, Unit_name) VALUES (?, ?)", {"U2", "plain"});
        Database::exec(db, "INSERT INTO unit (unit_code, Unit_name) VALUES (?, ?)", {"U3", QVariant()});
        const auto read = [&](const QString& sql, const QVariantList& values) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!execStreamed(q, sql, values))
                return QStringList{"failed"};
            QStringList rows;
            while (q.next())
                rows << q.value(0).toString();
            if (book.isPostgres()) {
                // the read has ended; its query is still alive here
                QSqlQuery p(db);
                p.exec("SELECT COUNT(*) FROM pg_prepared_statements");
                p.next();
                rows << "prepared " + p.value(0).toString();
            }
            return rows;
        };
        const QString prep = book.isPostgres() ? "prepared 0" : QString();
        auto with = [&](QStringList rows) {
            if (!prep.isEmpty())
                rows << prep;
            return rows;
        };
        // A quote, a backslash and a question mark in a value; '?' inside a
        // quoted text and a comment are no marks.
        QCOMPARE(read("SELECT unit_code FROM unit WHERE Unit_name = ? /* ? */ AND '?' <> ? -- ?\n ORDER BY unit_code",
                      {"O'Brien \\ 50%?", "x"}),
                 with({"U1"}));
        QCOMPARE(read("SELECT unit_code FROM unit WHERE Unit_name LIKE ? OR (? IS NULL AND Unit_name IS NULL) "
                      "ORDER BY unit_code",
                      {"%Brien%", QVariant()}),
                 with({"U1", "U3"}));
        QCOMPARE(read("SELECT ?", {QDate(2024, 2, 29)}).first(), QString("2024-02-29"));
        QCOMPARE(read("SELECT ? + 1", {41}).first(), QString("42"));
        // Marks and values that differ in number fail as a prepared read does.
        QCOMPARE(read("SELECT unit_code FROM unit WHERE Unit_name = ?", {"a", "b"}).first(), QString("failed"));
    }

    void marksOutsideQuotes()
    {
        {
            const QSqlDriver* d = QSqlDatabase::addDatabase("QSQLITE", "marks").driver();
            QCOMPARE(sqlWithValues(d, "SELECT '?''?', \"a?\", ? -- ?\n, ?", {1, "it's"}),
                     QString("SELECT '?''?', \"a?\", 1 -- ?\n, 'it''s'"));
            QCOMPARE(sqlWithValues(d, "SELECT ?, ?", {1}), QString());
            QCOMPARE(sqlWithValues(d, "SELECT ?", {1, 2}), QString());
        }
        QSqlDatabase::removeDatabase("marks");
    }
};

QTEST_MAIN(tst_StreamedQuery)
#include "tst_streamedquery.moc"
