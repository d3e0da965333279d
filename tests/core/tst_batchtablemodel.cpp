/*
 * Exercises BatchTableModel, a row cache over one table or query that keeps edits, inserts and
 * deletes pending until submitAll, submitRow, submitGroup or deleteRowsNow write them. Most tests
 * run once per engine that TestBook offers: they create a fresh book, often with the three-row
 * Scratch_Item table, drive the model, and read the outcome back with separate queries through
 * Database, never through the model. The cases cover one transaction per save and rollback with
 * every edit kept pending, multi-row statements split into chunks by Database::rowsPerInsert,
 * conflict checks against another connection, savepoints inside an outer transaction, and whether
 * loaded values keep the driver's exact value and type.
 */
#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "Money.h"
#include "PackedCells.h"
#include "TestBook.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// The shared batch table on a scratch table of a real book, on every engine.
class tst_BatchTableModel : public QObject {
    Q_OBJECT

    static void createScratch(TestBook& book)
    {
        // Each engine's own way of declaring an auto-numbered key, so new rows get an id from
        // their insert.
        const QString autoId = book.isPostgres() ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
        Database::exec(book.db(), "CREATE TABLE Scratch_Item (id " + autoId
                                      + ", Item_Code VARCHAR(20) NOT NULL UNIQUE, Item_Name VARCHAR(50),"
                                        " GroupClass INTEGER, Price NUMERIC(18,2))");
        // Three rows, A1 and A2 in group 1 and B1 in group 2, with no price. Tests that sort by
        // item_code rely on row 0 being A1, row 1 A2 and row 2 B1.
        for (const auto& [code, name, group] : {std::tuple{"A1", "甲", 1}, {"A2", "乙", 1}, {"B1", "丙", 2}})
            Database::exec(book.db(), "insert into scratch_item (item_code, item_name, groupclass) values (?,?,?)",
                           {code, name, group});
    }

    // Reads the codes straight from the table, bypassing the model, so a test sees what was
    // actually committed. The where text is pasted in as it is and is only given constants by the
    // tests.
    static QStringList dbCodes(TestBook& book, const QString& where = "1=1")
    {
        QStringList out;
        // The table name in upper case still finds Scratch_Item, because unquoted names are
        // case-insensitive on both engines.
        QSqlQuery q = Database::exec(book.db(), "select Item_Code from SCRATCH_ITEM where " + where + " order by Item_Code");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private slots:
    // Reloads that replace thousands of rows, back to back and before the
    // event loop runs (the replaced rows are freed later): each shows
    // exactly its own rows, and a model closed at once is fine.
    void reloadsReplacingManyRows_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void reloadsReplacingManyRows()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        {
            // One transaction for 2500 inserts keeps the setup fast.
            Database::Transaction tx(book.db());
            for (int i = 0; i < 2500; ++i)
                Database::exec(book.db(), "insert into scratch_item (item_code, item_name, groupclass) values (?,?,?)",
                               {QString("C%1").arg(i, 4, 10, QChar('0')), QString("名%1").arg(i), 3});
            tx.commit();
        }
        // Made on the heap so it can be deleted right after its last select, before the event loop
        // has run.
        auto* m = new BatchTableModel;
        m->setTable("Scratch_Item");
        m->setSort("Item_Code");
        // Three full reloads back to back, each replacing all 2503 rows before the event loop
        // runs.
        for (int round = 0; round < 3; ++round) {
            m->setFilter(QString());
            m->select();
            QCOMPARE(m->rowCount(), 2503);
            QCOMPARE(m->value(2502, "Item_Code").toString(), QString("C2499"));
        }
        // A bound filter on group 1 leaves A1 and A2 in that order, so row 1 is A2's name.
        m->setFilter("GroupClass = ?", {1});
        m->select();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->value(1, "Item_Name").toString(), QString("乙"));
        m->setFilter(QString());
        m->select();
        QCOMPARE(m->rowCount(), 2503);
        delete m;
        // Gives the event loop time to free the replaced rows after the model itself is gone.
        QTest::qWait(50);
    }

    void batchSavesInOneTransaction_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void batchSavesInOneTransaction()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);

        BatchTableModel m;
        m.setTable("Scratch_Item");  // any letter case reaches the table
        m.setSort("item_code");
        m.select();
        QCOMPARE(m.rowCount(), 3);
        QVERIFY(!m.isModified());
        // Counts every change of the modified flag, so only real transitions are seen.
        QSignalSpy modified(&m, &BatchTableModel::modifiedChanged);

        // An edit, an insert and a delete: each one counts as a change.
        m.setValue(0, "ITEM_NAME", "O'Brien \"甲\"");
        QVERIFY(m.isModified());
        const int row = m.appendRow();
        m.setValue(row, "Item_Code", "C1");
        m.setValue(row, "item_name", "  blanks kept  ");
        m.setValue(row, "Price", "12.5");
        // Marks B1 for deletion; it stays in the database until the save.
        m.removeRowList({2});
        QCOMPARE(m.pendingUpdates(), 1);
        QCOMPARE(m.pendingInserts(), 1);
        QCOMPARE(m.pendingDeletes(), 1);
        QCOMPARE(modified.count(), 1);
        // Nothing reaches the database before the save.
        QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "B1"}));

        // One save writes the update, insert and delete together and turns the flag off, which is
        // the second signal.
        m.submitAll();
        QVERIFY(!m.isModified());
        QCOMPARE(modified.count(), 2);
        // B1 is gone and C1 is added; A1 keeps its code with a new name.
        QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "C1"}));
        QCOMPARE(Database::scalar(book.db(), "select item_name from scratch_item where item_code='A1'").toString(),
                 QString("O'Brien \"甲\""));
        QCOMPARE(Database::scalar(book.db(), "select item_name from scratch_item where item_code='C1'").toString(),
                 QString("  blanks kept  "));
        // The new row's id comes from its own insert.
        const int newId = Database::scalar(book.db(), "select id from scratch_item where item_code='C1'").toInt();
        // rowOfKey finds the new row by the id the insert gave it.
        QCOMPARE(m.key(m.rowOfKey(newId)).toInt(), newId);
        QCOMPARE(m.value(m.rowOfKey(newId), "item_code").toString(), QString("C1"));
    }

    void failedBatchWritesNothingAndKeepsEdits_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void failedBatchWritesNothingAndKeepsEdits()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        BatchTableModel m;
        m.setTable("scratch_item");
        m.setSort("item_code");
        m.select();

        m.setValue(0, "item_name", "changed");
        // Marks A2 for deletion. B1 is still in the table when the second new row asks for its
        // code.
        m.removeRowList({1});
        const int a = m.appendRow();
        m.setValue(a, "item_code", "D1");
        const int b = m.appendRow();
        m.setValue(b, "item_code", "B1");  // the unique code of another row
        // The unique code fails inside the save, and the whole save is rolled back.
        QVERIFY_THROWS_EXCEPTION(DbError, m.submitAll());

        // Rolled back: the database is as before, every edit is still pending.
        QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "B1"}));
        QCOMPARE(Database::scalar(book.db(), "select item_name from scratch_item where item_code='A1'").toString(),
                 QString("甲"));
        // One update, one delete and two inserts are still held after the failure.
        QCOMPARE(m.pendingUpdates(), 1);
        QCOMPARE(m.pendingDeletes(), 1);
        QCOMPARE(m.pendingInserts(), 2);

        // Mended and sent again, all of it arrives once.
        m.setValue(b, "item_code", "D2");
        m.submitAll();
        // A2 is gone, D1 and D2 are added, and B1 is untouched.
        QCOMPARE(dbCodes(book), QStringList({"A1", "B1", "D1", "D2"}));
        QCOMPARE(Database::scalar(book.db(), "select item_name from scratch_item where item_code='A1'").toString(),
                 QString("changed"));
    }

    void cancelRestoresTheLoadedRows_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void cancelRestoresTheLoadedRows()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        BatchTableModel m;
        m.setTable("scratch_item");
        m.setSort("item_code");
        m.select();

        // One row: an appended row vanishes, an edited row gets its values back.
        const int r = m.appendRow();
        m.revertRow(r);
        QCOMPARE(m.rowCount(), 3);
        // An edited loaded row goes back to its loaded value on revertRow, and the model is clean
        // again.
        m.setValue(1, "item_name", "x");
        m.revertRow(1);
        QCOMPARE(m.value(1, "item_name").toString(), QString("乙"));
        QVERIFY(!m.isModified());

        // Everything: deleted rows come back in their places.
        m.removeRowList({0, 2});
        m.setValue(0, "item_name", "y");
        m.appendRow();
        m.revertAll();
        QVERIFY(!m.isModified());
        QStringList codes;
        for (int i = 0; i < m.rowCount(); ++i)
            codes << m.value(i, "item_code").toString() + m.value(i, "item_name").toString();
        QCOMPARE(codes, QStringList({"A1甲", "A2乙", "B1丙"}));
    }

    void masterFilterIsBoundAndFillsNewRows_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void masterFilterIsBoundAndFillsNewRows()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        BatchTableModel m;
        m.setTable("scratch_item");
        // The column is found whatever its letter case. The filter restricts select to group 1.
        m.setMasterFilter("GROUPCLASS", 1);
        m.select();
        QCOMPARE(m.rowCount(), 2);
        // The statement compares with a placeholder, so the value is bound and never pasted into
        // the SQL text.
        QVERIFY(m.lastSelectStatement().contains("=?"));

        // A new master filter replaces the old one; group 2 holds B1 only.
        m.setMasterFilter("groupclass", 2);
        m.select();
        QCOMPARE(m.rowCount(), 1);
        // A new row under a master filter gets the master value, here 2, without being set.
        const int r = m.appendRow();
        QCOMPARE(m.value(r, "groupclass").toInt(), 2);
        m.setValue(r, "item_code", "B2");
        m.submitAll();
        QCOMPARE(dbCodes(book, "groupclass=2"), QStringList({"B1", "B2"}));

        // A column that is not in the table is refused, not sent.
        QVERIFY_THROWS_EXCEPTION(AppError, m.setMasterFilter("groupclass; drop table x", 1));
        m.clearMasterFilter();
        m.select();
        // Without a master filter all four rows are read: the three seeded rows and B2.
        QCOMPARE(m.rowCount(), 4);
    }

    // Many new rows in one go: one insertion for the views, the master value
    // filled, saved as appended rows are, and dropped again by revertAll.
    void manyNewRowsAtOnce_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void manyNewRowsAtOnce()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        BatchTableModel m;
        m.setTable("scratch_item");
        m.setMasterFilter("groupclass", 2);
        m.setSort("item_code");
        m.select();
        // The columns the value lists below fill, in the same order.
        const QList<int> cols{m.fieldIndex("item_code"), m.fieldIndex("item_name"), m.fieldIndex("price")};
        // The second row leaves item_name null on purpose.
        const QList<QVariantList> rows{{"B2", "丁", "1.50"}, {"B3", QVariant(), "2"}};
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        // Returns the index of the first new row, here 1 because only B1 was loaded. One
        // rowsInserted covering rows 1 to 2, and no dataChanged, show that the values arrive with
        // the insert rather than afterwards.
        QCOMPARE(m.appendRows(cols, rows), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 1);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m.pendingInserts(), 2);
        // Row 2 got the master value 2 although groupclass was not among the given columns.
        QCOMPARE(m.value(2, "groupclass").toInt(), 2);
        QVERIFY(m.value(2, "item_name").isNull());

        // The appended rows are unsent, so revertAll drops both and the model is clean.
        m.revertAll();
        QCOMPARE(m.rowCount(), 1);
        QVERIFY(!m.isModified());

        m.appendRows(cols, rows);
        m.submitAll();
        QCOMPARE(dbCodes(book, "groupclass=2"), QStringList({"B1", "B2", "B3"}));
        QCOMPARE(Database::scalar(book.db(), "select price from scratch_item where item_code='B2'").toDouble(), 1.5);
        QVERIFY(Database::scalar(book.db(), "select item_name from scratch_item where item_code='B3'").isNull());
        // A column index outside the table is refused with AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, m.appendRows({99}, {{1}}));
    }

    void rowByRowWritesAtOnce_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void rowByRowWritesAtOnce()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        BatchTableModel m;
        m.setTable("scratch_item");
        // In this mode a row is written on its own by submitRow, and deleteRowsNow writes its
        // deletes at once.
        m.setWriteMode(BatchTableModel::WriteMode::RowByRow);
        m.setSort("item_code");
        m.select();

        const int r = m.appendRow();
        m.setValue(r, "item_code", "E1");
        m.setValue(r, "groupclass", "");  // an empty text in a number column is stored as NULL
        // Writes this row alone. The model is clean again and the row holds the id from its
        // insert.
        m.submitRow(r);
        QVERIFY(!m.isModified());
        QVERIFY(m.key(r).toInt() > 0);
        QCOMPARE(Database::scalar(book.db(), "select count(*) from scratch_item where item_code='E1' and groupclass is null")
                     .toInt(),
                 1);

        // A1 and A2 are deleted in the database at once and leave the model, which keeps B1 and
        // E1.
        m.deleteRowsNow({0, 1});
        QCOMPARE(dbCodes(book), QStringList({"B1", "E1"}));
        QCOMPARE(m.rowCount(), 2);
    }

    // Rows with different sets of changed columns each write only their own
    // columns, whatever statement the rows before them used.
    void mixedColumnSetsWriteTheirOwnColumns_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void mixedColumnSetsWriteTheirOwnColumns()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        // Every row starts with price 1, so an update that wrongly wrote price would show.
        Database::exec(book.db(), "update scratch_item set price=1");
        BatchTableModel m;
        m.setTable("scratch_item");
        m.setSort("item_code");
        m.select();
        m.setValue(0, "item_name", "n0");           // A1: name
        m.setValue(1, "price", "2.5");              // A2: price
        m.setValue(2, "item_name", "n2");           // B1: name and price
        m.setValue(2, "price", "3");
        // Four new rows; only N1 and N3 set a name, so new rows also differ in their column sets.
        for (int i = 0; i < 4; ++i) {
            const int r = m.appendRow();
            m.setValue(r, "item_code", QString("N%1").arg(i));
            if (i % 2)
                m.setValue(r, "item_name", QString("odd%1").arg(i));
        }
        m.submitAll();
        QStringList got;
        QSqlQuery q = Database::exec(book.db(),
                                     "select item_code, coalesce(item_name,'-'), coalesce(cast(price as varchar(20)),'-') "
                                     "from scratch_item order by item_code");
        while (q.next())
            got << q.value(0).toString() + "|" + q.value(1).toString() + "|"
                       + QString::number(q.value(2).toDouble());
        QCOMPARE(got, QStringList({"A1|n0|1", "A2|乙|2.5", "B1|n2|3", "N0|-|0", "N1|odd1|0", "N2|-|0", "N3|odd3|0"}));
    }

    // A document's head and lines: one transaction, and the caches count as
    // saved only once it has committed.
    void groupSaveIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("engine");
        // "lines" fails in the lines table, "inside" fails in the callback, and an empty value
        // saves.
        QTest::addColumn<QString>("failing");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/lines")) << e << "lines";
            QTest::newRow(qPrintable(e + "/inside")) << e << "inside";
            QTest::newRow(qPrintable(e + "/none")) << e << "";
        }
    }
    void groupSaveIsAllOrNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, failing);
        // Statements freed after the rollback, not inside the failed transaction.
        QTest::failOnWarning(QRegularExpression("Unable to free statement"));
        TestBook book(engine);
        createScratch(book);
        // Qty is NOT NULL, which the failing case uses.
        Database::exec(book.db(), "CREATE TABLE Scratch_Line (id " + QString(book.isPostgres() ? "SERIAL PRIMARY KEY"
                                                                                            : "INTEGER PRIMARY KEY AUTOINCREMENT")
                                      + ", Item_Code VARCHAR(20) NOT NULL, Qty INTEGER NOT NULL)");
        BatchTableModel head, lines;
        head.setTable("scratch_item");
        head.setSort("item_code");
        head.select();
        lines.setTable("scratch_line");
        lines.select();
        // submitted is watched on the head to see when the cache counts as saved; modifiedChanged
        // is watched on the lines.
        QSignalSpy headSaved(&head, &BatchTableModel::submitted);
        QSignalSpy linesClean(&lines, &BatchTableModel::modifiedChanged);

        head.setValue(0, "item_name", "head edit");
        const int h = head.appendRow();
        head.setValue(h, "item_code", "H1");
        for (int i = 0; i < 3; ++i) {
            // Three lines for H1 with quantities 1, 2 and 3, except that the third gets no
            // quantity in the failing case.
            const int r = lines.appendRow();
            lines.setValue(r, "item_code", "H1");
            // The last line breaks a NOT NULL rule when the lines are to fail.
            if (!(failing == "lines" && i == 2))
                lines.setValue(r, "qty", i + 1);
        }
        // The first line made the lines model modified, once.
        QCOMPARE(linesClean.count(), 1);
        // Runs inside the group's transaction with its connection. Its update must commit or roll
        // back together with the two caches.
        auto inside = [&](QSqlDatabase& db) {
            Database::exec(db, "update scratch_item set groupclass=9 where item_code='A2'");
            if (failing == "inside")
                Database::exec(db, "insert into no_such_table values (1)");
        };
        if (failing.isEmpty()) {
            // Success: the lines' quantities sum to 1 + 2 + 3 = 6, the callback's update is in,
            // and the lines model signalled modified and then clean, two in all.
            BatchTableModel::submitGroup({&head, &lines}, inside);
            QVERIFY(!head.isModified());
            QVERIFY(!lines.isModified());
            QCOMPARE(headSaved.count(), 1);
            QCOMPARE(linesClean.count(), 2);
            QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "B1", "H1"}));
            QCOMPARE(Database::scalar(book.db(), "select sum(qty) from scratch_line").toInt(), 6);
            QCOMPARE(Database::scalar(book.db(), "select groupclass from scratch_item where item_code='A2'").toInt(), 9);
            QVERIFY(head.key(h).toInt() > 0);
            return;
        }
        // Either failure must leave the database as it was and every pending edit in both caches.
        QVERIFY_THROWS_EXCEPTION(DbError, BatchTableModel::submitGroup({&head, &lines}, inside));
        // Nothing written, both caches still hold every edit.
        QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "B1"}));
        QCOMPARE(Database::scalar(book.db(), "select count(*) from scratch_line").toInt(), 0);
        QCOMPARE(Database::scalar(book.db(), "select item_name from scratch_item where item_code='A1'").toString(),
                 QString("甲"));
        QCOMPARE(Database::scalar(book.db(), "select groupclass from scratch_item where item_code='A2'").toInt(), 1);
        QCOMPARE(head.pendingUpdates(), 1);
        QCOMPARE(head.pendingInserts(), 1);
        QCOMPARE(lines.pendingInserts(), 3);
        // No submitted signal and no clean signal while the transaction failed.
        QCOMPARE(headSaved.count(), 0);
        QCOMPARE(linesClean.count(), 1);
        // The new head row has no id, because its insert was rolled back.
        QVERIFY(head.key(h).isNull());

        // Mended, the same caches are saved once.
        if (failing == "lines")
            lines.setValue(2, "qty", 3);
        // The lambda captures failing by reference, so clearing it stops the callback from
        // failing.
        failing.clear();
        BatchTableModel::submitGroup({&head, &lines}, inside);
        QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "B1", "H1"}));
        QCOMPARE(Database::scalar(book.db(), "select count(*) from scratch_line").toInt(), 3);
        QVERIFY(!head.isModified());
        QVERIFY(!lines.isModified());
    }

    // Many new lines go in multi-row statements: at and just past a chunk's
    // size every row arrives once, with the values it was given and the id
    // that its place among the rows gives it; a last row with other columns
    // keeps its place.
    void newRowsInChunks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("beyond");  // rows past one chunk
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/one chunk")) << e << 0;
            QTest::newRow(qPrintable(e + "/one row more")) << e << 1;
        }
    }
    void newRowsInChunks()
    {
        QFETCH(QString, engine);
        QFETCH(int, beyond);
        TestBook book(engine);
        // A row already in the table, so the new ids start after it. The test expects them to be
        // consecutive from max(id) + 1.
        Database::exec(book.db(), "insert into Quotation_Detail (HeadNo, GoodsNo) values ('OLD', 'X')");
        const int firstId = Database::scalar(book.db(), "select max(id) from Quotation_Detail").toInt() + 1;
        // HeadNo, GoodsNo, QTY, Price, Remark, SortNo
        const int n = Database::rowsPerInsert(book.db(), 6) + beyond + 1;
        const int odd = n - 1;  // writes GoodsNo and SortNo only
        BatchTableModel m;
        m.setTable("Quotation_Detail");
        m.setMasterFilter("HeadNo", "BJ1");
        m.select();
        for (int i = 0; i < n; ++i) {
            const int r = m.appendRow();
            m.setValue(r, "GoodsNo", QString("G%1").arg(i));
            m.setValue(r, "SortNo", i);
            if (i == odd)
                continue;
            // Quantities such as 3.5 are checked with four decimals below.
            m.setValue(r, "QTY", QString("%1.5").arg(i % 7));
            m.setValue(r, "Price", "12.345");  // stored as 12.35
            m.setValue(r, "Remark", QString("第%1行").arg(i));
        }
        m.submitAll();
        QVERIFY(!m.isModified());

        QSqlQuery q(book.db());
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVERIFY(q.exec("select id, GoodsNo, QTY, Price, Remark, SortNo from Quotation_Detail where HeadNo = 'BJ1' order by id"));
        int i = 0;
        // Ids must follow the model's row order, so the rows were inserted in that order even
        // across chunks.
        for (; q.next(); ++i) {
            QCOMPARE(q.value(0).toInt(), firstId + i);
            QCOMPARE(q.value(1).toString(), QString("G%1").arg(i));
            QCOMPARE(q.value(5).toInt(), i);
            if (i == odd) {
                QVERIFY(q.isNull(2) && q.isNull(3) && q.isNull(4));
            } else {
                QCOMPARE(Money::fromVariant(q.value(2)).toString(4), QString("%1.5000").arg(i % 7));
                QCOMPARE(Money::fromVariant(q.value(3)).toString(2), QString("12.35"));
                QCOMPARE(q.value(4).toString(), QString("第%1行").arg(i));
            }
            // The model's row holds the id and the stored values.
            QCOMPARE(m.key(i).toInt(), firstId + i);
            QCOMPARE(m.value(i, "GoodsNo").toString(), QString("G%1").arg(i));
            if (i != odd)
                QCOMPARE(Money::fromVariant(m.value(i, "Price")).toString(2), QString("12.35"));
        }
        // Every row arrived once, no more and no fewer.
        QCOMPARE(i, n);
    }

    // New rows sent together and read back as stored: texts that need
    // escaping, a value set and cleared again (null), a column set that
    // holds a date (sent as bound values), and a saved row edited again.
    void newRowsComeBackAsStored_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void newRowsComeBackAsStored()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        BatchTableModel m;
        m.setTable("Quotation_Detail");
        m.setMasterFilter("HeadNo", "BJ1");
        m.select();
        // A double quote, a backslash, a tab with a line break, and an apostrophe. Index 3 is
        // cleared before the save.
        const QStringList remarks{"说\"明\"", "a\\b", "tab\there\nnext", "cleared", "it's"};
        const QList<int> cols{m.fieldIndex("GoodsNo"), m.fieldIndex("Price"), m.fieldIndex("Remark"),
                              m.fieldIndex("SortNo")};
        QList<QVariantList> rows;
        for (int i = 0; i < remarks.size(); ++i)
            rows << QVariantList{QString("G%1").arg(i), "2.50", remarks[i], i};
        m.appendRows(cols, rows);
        // Clearing the value after the append must send a null, not the old text or an empty
        // string.
        m.setValue(3, "Remark", QVariant());
        m.submitAll();
        QVERIFY(!m.isModified());
        QSqlQuery q(book.db());
        QVERIFY(q.exec("select id, GoodsNo, Price, Remark, SortNo from Quotation_Detail where HeadNo = 'BJ1' order by id"));
        for (int i = 0; i < remarks.size(); ++i) {
            QVERIFY(q.next());
            QCOMPARE(q.value(1).toString(), QString("G%1").arg(i));
            QCOMPARE(Money::fromVariant(q.value(2)).toString(2), QString("2.50"));
            // Only row 3 is null; the others come back exactly as given.
            QCOMPARE(q.isNull(3), i == 3);
            QCOMPARE(q.value(3).toString(), i == 3 ? QString() : remarks[i]);
            QCOMPARE(q.value(4).toInt(), i);
            // The row's key is the id the insert got, in the same form PackedCells gives for a
            // loaded value.
            QCOMPARE(m.key(i), PackedCells::loadedValue(q, 0));
            QCOMPARE(m.value(i, "Remark").toString(), q.value(3).toString());
            QCOMPARE(m.value(i, "Remark").isNull(), i == 3);
        }
        QVERIFY(!q.next());

        // Saved rows are as read: an edit of one finds it unchanged.
        m.setValue(4, "Remark", "改过");
        // Edits to two different saved rows, one for the remark and one for the price.
        m.setValue(0, "Price", "3.10");
        m.submitAll();
        QCOMPARE(Database::scalar(book.db(), "select Remark from Quotation_Detail where GoodsNo = 'G4'").toString(),
                 QString("改过"));
        QCOMPARE(Money::fromVariant(Database::scalar(book.db(), "select Price from Quotation_Detail where GoodsNo = 'G0'"))
                     .toString(2),
                 QString("3.10"));

        // A date among the values goes as bound values.
        BatchTableModel h;
        h.setTable("Quotation_Head");
        h.select();
        const QList<int> hc{h.fieldIndex("BillNo"), h.fieldIndex("Keyin_Date")};
        // A date among the values, saved through the same appendRows path.
        h.appendRows(hc, {{"BJ8", QDate(2024, 3, 1)}, {"BJ9", QDate(2024, 3, 2)}});
        h.submitAll();
        QCOMPARE(Database::scalar(book.db(), "select Keyin_Date from Quotation_Head where BillNo = 'BJ9'").toDate(),
                 QDate(2024, 3, 2));
        // The last new head row holds its id after the save.
        QVERIFY(h.key(h.rowCount() - 1).isValid());
    }

    // A row refused in the last chunk, or a text too long for its column,
    // leaves the table as it was and every new row pending.
    void failedChunkWritesNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fault");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/refused")) << e << "refused";
            QTest::newRow(qPrintable(e + "/too long")) << e << "too long";
        }
    }
    void failedChunkWritesNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, fault);
        TestBook book(engine);
        // The unique index makes a repeated GoodsNo fail in the engine; TAKEN is already used.
        Database::exec(book.db(), "create unique index ux_test_goods on Quotation_Detail (GoodsNo)");
        Database::exec(book.db(), "insert into Quotation_Detail (HeadNo, GoodsNo) values ('OLD', 'TAKEN')");
        // Two full chunks of three columns plus one row. For example, with 50 rows a chunk, 101
        // rows are sent and the bad last row stands alone in the third chunk, after two chunks
        // have already run.
        const int n = Database::rowsPerInsert(book.db(), 3) * 2 + 1;
        BatchTableModel m;
        m.setTable("Quotation_Detail");
        m.setMasterFilter("HeadNo", "BJ1");
        m.select();
        for (int i = 0; i < n; ++i) {
            const int r = m.appendRow();
            m.setValue(r, "GoodsNo", QString("G%1").arg(i));
            m.setValue(r, "SortNo", i);
        }
        // TAKEN repeats a stored code. The 21-character text is too long for the column.
        const QString bad = fault == "refused" ? QString("TAKEN") : QString(21, 'x');
        m.setValue(n - 1, "GoodsNo", bad);
        // The refused row must raise DbError; the over-long text only has to raise an AppError.
        if (fault == "refused")
            QVERIFY_THROWS_EXCEPTION(DbError, m.submitAll());
        else
            QVERIFY_THROWS_EXCEPTION(AppError, m.submitAll());
        // Only the TAKEN row remains, so both earlier chunks were rolled back.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Quotation_Detail").toInt(), 1);
        QCOMPARE(m.pendingInserts(), n);
        // No new row keeps an id from the failed attempt, and the bad value is still in place to
        // be mended.
        QVERIFY(m.key(0).isNull());
        QCOMPARE(m.value(n - 1, "GoodsNo").toString(), bad);

        // Once mended, all n rows arrive, and the last one keeps its SortNo of n - 1.
        m.setValue(n - 1, "GoodsNo", "LAST");
        m.submitAll();
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Quotation_Detail where HeadNo = 'BJ1'").toInt(), n);
        QCOMPARE(Database::scalar(book.db(), "select SortNo from Quotation_Detail where GoodsNo = 'LAST'").toInt(), n - 1);
    }

    // Two tables of the same shape saved together, each with the same kind of
    // edit, delete and insert: every statement reaches its own table.
    void groupOfLikeTablesWritesEachItsOwn_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void groupOfLikeTablesWritesEachItsOwn()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        // A second table of the same shape, filled with the same three rows in the same order.
        Database::exec(book.db(), "create table Scratch_Copy (id " + QString(book.isPostgres() ? "SERIAL PRIMARY KEY"
                                                                                         : "INTEGER PRIMARY KEY AUTOINCREMENT")
                                      + ", Item_Code VARCHAR(20) NOT NULL UNIQUE, Item_Name VARCHAR(50),"
                                        " GroupClass INTEGER, Price NUMERIC(18,2))");
        Database::exec(book.db(), "insert into scratch_copy (item_code, item_name, groupclass) "
                                  "select item_code, item_name, groupclass from scratch_item order by id");
        BatchTableModel a, b;
        int n = 0;
        // Both models get the same kind of edits: names on rows 0 and 1, a delete of B1, and two
        // new rows tagged a or b.
        for (BatchTableModel* m : {&a, &b}) {
            const QString tag = n++ ? "b" : "a";
            m->setTable(tag == "a" ? "scratch_item" : "scratch_copy");
            m->setSort("item_code");
            m->select();
            m->setValue(0, "item_name", "edit " + tag);
            m->setValue(1, "item_name", "edit " + tag);
            m->removeRowList({2});
            for (int i = 0; i < 2; ++i) {
                const int r = m->appendRow();
                m->setValue(r, "item_code", QString("%1%2").arg(tag).arg(i));
            }
        }
        // One group save without a callback, for both models.
        BatchTableModel::submitGroup({&a, &b});
        for (const QString& table : {"scratch_item", "scratch_copy"}) {
            const QString tag = table == "scratch_item" ? "a" : "b";
            QStringList got;
            QSqlQuery q = Database::exec(book.db(), "select item_code, coalesce(item_name, '-') from " + table + " order by item_code");
            while (q.next())
                got << q.value(0).toString() + "|" + q.value(1).toString();
            // Each table shows only its own tag. If any statement had been sent to the wrong
            // table, one table would show the other's names or codes.
            QCOMPARE(got, QStringList({"A1|edit " + tag, "A2|edit " + tag, tag + "0|-", tag + "1|-"}));
        }
    }

    // Many edited rows (two sets of columns, past one chunk) arrive each
    // with its values; a row deleted meanwhile by someone else stops the
    // whole save.
    void editedRowsInChunks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("goneMeanwhile");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/saved")) << e << false;
            QTest::newRow(qPrintable(e + "/row gone")) << e << true;
        }
    }
    void editedRowsInChunks()
    {
        QFETCH(QString, engine);
        QFETCH(bool, goneMeanwhile);
        TestBook book(engine);
        // Two rows past one chunk of two columns, so the updates need more than one statement.
        const int n = Database::rowsPerInsert(book.db(), 2) + 2;
        {
            Database::Transaction tx(book.db());
            // Loaded rows G0 to Gn-1, each with price 1 and SortNo equal to its number.
            for (int i = 0; i < n; ++i)
                Database::exec(book.db(), "insert into Quotation_Detail (HeadNo, GoodsNo, Price, SortNo) values ('BJ1', ?, '1', ?)",
                               {QString("G%1").arg(i), i});
            tx.commit();
        }
        BatchTableModel m;
        m.setTable("Quotation_Detail");
        m.setMasterFilter("HeadNo", "BJ1");
        m.setSort("SortNo");
        m.select();
        for (int i = 0; i < n; ++i) {
            m.setValue(i, "Price", QString("%1.005").arg(i));  // rounded half away from zero
            // Odd rows also set a remark, so two sets of columns are updated.
            if (i % 2)
                m.setValue(i, "Remark", QString("行%1").arg(i));
        }
        if (goneMeanwhile) {
            // Another change deletes the last row before the save, so its update finds nothing.
            Database::exec(book.db(), "delete from Quotation_Detail where GoodsNo = ?", {QString("G%1").arg(n - 1)});
            QVERIFY_THROWS_EXCEPTION(DbError, m.submitAll());
            // No price differs from 1, so the chunks already run were rolled back too.
            QCOMPARE(Database::scalar(book.db(), "select count(*) from Quotation_Detail where Price <> 1").toInt(), 0);
            // All n updates are still held after the refused save.
            QCOMPARE(m.pendingUpdates(), n);
            return;
        }
        m.submitAll();
        QSqlQuery q(book.db());
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVERIFY(q.exec("select GoodsNo, Price, Remark from Quotation_Detail order by SortNo"));
        for (int i = 0; i < n; ++i) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QString("G%1").arg(i));
            // "3.005" is stored as 3.01, so each row reads back as its number followed by .01.
            QCOMPARE(Money::fromVariant(q.value(1)).toString(2), QString("%1.01").arg(i));
            QCOMPARE(q.isNull(2) ? QString("-") : q.value(2).toString(), i % 2 ? QString("行%1").arg(i) : QString("-"));
        }
        QVERIFY(!m.isModified());
    }

    // An update is written only where the columns it writes, and the columns
    // its values come from, still hold what was read; another connection's
    // change to any of them refuses the whole save. One edited row takes the
    // single-row statement, two the chunked one on PostgreSQL.
    void updatesFindWhatWasRead_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("edited");
        QTest::addColumn<QString>("meanwhile");  // another connection's statement
        QTest::addColumn<QString>("refusal");    // empty: saved
        // The refusal text the model is expected to raise when a row it read has been changed by
        // someone else.
        const QString changed = "数据已被其他用户修改，请关闭后重新打开再保存。";
        // The refusal text expected when a row it read has been deleted.
        const QString gone = "要保存的记录已被其他用户删除，无法保存。";
        for (const QString& e : TestBook::engines()) {
            for (int edited : {1, 2}) {
                // Returns the address of the new data row so that each case can chain its values.
                auto row = [&](const char* tag) {
                    return &QTest::newRow(qPrintable(QString("%1/%2 rows/%3").arg(e).arg(edited).arg(tag)));
                };
                *row("nothing") << e << edited << "" << "";
                *row("other column") << e << edited << "update Quotation_Detail set SortNo = 9" << "";
                *row("same value again") << e << edited << "update Quotation_Detail set QTY = 7" << "";
                *row("written column") << e << edited << "update Quotation_Detail set Total_Price = 15" << changed;
                *row("source column") << e << edited << "update Quotation_Detail set Price = 3" << changed;
                *row("null source filled") << e << edited << "update Quotation_Detail set purchase_Price = 1" << changed;
                *row("null written filled") << e << edited << "update Quotation_Detail set Remark = 'x'" << changed;
                *row("row gone") << e << edited << "delete from Quotation_Detail where GoodsNo = 'G1'" << gone;
            }
        }
    }
    void updatesFindWhatWasRead()
    {
        QFETCH(QString, engine);
        QFETCH(int, edited);
        QFETCH(QString, meanwhile);
        QFETCH(QString, refusal);
        TestBook book(engine);
        // QTY 7 x Price 2 = 14; no purchase price, no remark.
        for (const char* goods : {"G0", "G1"})
            Database::exec(book.db(), "insert into Quotation_Detail (HeadNo, GoodsNo, QTY, Price, Total_Price, SortNo) "
                                      "values ('BJ1', ?, 7, 2, 14, 0)",
                           {QString(goods)});
        BatchTableModel m;
        m.setTable("Quotation_Detail");
        // Besides the columns an edit writes, these columns must still hold what was read when the
        // save runs.
        m.setConflictColumns({"QTY", "Price", "purchase_Price"});
        m.setMasterFilter("HeadNo", "BJ1");
        m.setSort("GoodsNo");
        m.select();
        // With edited 1, only row 1 (G1) is changed; with 2, both rows are. Rows sort as G0, G1,
        // so G1 is always among the edited rows.
        for (int r = 2 - edited; r < 2; ++r) {
            m.setValue(r, "Total_Price", "10");
            m.setValue(r, "Remark", "改");
        }
        {
            // A second connection to the same book stands in for another user. It is closed and
            // leaves scope before removeDatabase, which only removes a connection no handle still
            // uses.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(book.db(), "other");
            QVERIFY(other.open());
            if (!meanwhile.isEmpty())
                Database::exec(other, meanwhile);
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
        QString message;
        // The message stays empty when the save succeeds; otherwise it is compared with the
        // expected refusal.
        try {
            m.submitAll();
        } catch (const DbError& e) {
            message = e.message();
        }
        QCOMPARE(message, refusal);
        const int written = Database::scalar(book.db(), "select count(*) from Quotation_Detail where Remark = '改'").toInt();
        // A refusal writes no row at all, even when only one of two rows conflicts.
        QCOMPARE(written, refusal.isEmpty() ? edited : 0);
        QCOMPARE(m.pendingUpdates(), refusal.isEmpty() ? 0 : edited);
        if (!refusal.isEmpty())
            return;
        // What was sent counts as read: the same rows save again.
        for (int r = 2 - edited; r < 2; ++r) {
            m.setValue(r, "Total_Price", "9.50");
            m.setValue(r, "Remark", "再改");
        }
        m.submitAll();
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Quotation_Detail where Remark = '再改'").toInt(), edited);
    }

    // A number that SQLite keeps as a REAL which 15 digits do not restore
    // (written by another program) still counts as unchanged.
    void inexactRealCountsAsRead()
    {
        TestBook book("sqlite");
        // The sum is stored as a REAL that is not exactly 0.3, which the next line confirms.
        Database::exec(book.db(), "insert into Quotation_Detail (HeadNo, GoodsNo, QTY, Price) values ('BJ1', 'G0', 1, 0.1 + 0.2)");
        QVERIFY(Database::scalar(book.db(), "select count(*) from Quotation_Detail where Price = 0.3").toInt() == 0);
        BatchTableModel m;
        m.setTable("Quotation_Detail");
        // Price is watched, so a comparison that printed or rounded the double differently would
        // wrongly refuse the save.
        m.setConflictColumns({"QTY", "Price"});
        m.select();
        m.setValue(0, "Remark", "改");
        m.submitAll();
        QCOMPARE(Database::scalar(book.db(), "select Remark from Quotation_Detail").toString(), QString("改"));
    }

    // Dates, date-times, flags and money edited in several rows together come
    // back as they were given.
    void editedRowsOfEveryKind_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void editedRowsOfEveryKind()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        for (const char* no : {"BJ1", "BJ2", "BJ3"})
            Database::exec(book.db(), "insert into Quotation_Head (BillNo, state, IsDelete) values (?, ?, 0)", {QString(no), true});
        BatchTableModel m;
        m.setTable("Quotation_Head");
        m.setSort("BillNo");
        m.select();
        for (int r = 0; r < 3; ++r) {
            // Each row gets its own date, date-time, flag, money amount and remark, so a chunked
            // update that mixed rows up would show.
            m.setValue(r, "Send_Date", QDate(2024, 2, 27 + r));
            m.setValue(r, "Keyin_Date", QDateTime(QDate(2024, 3, r + 1), QTime(23, 30, 5)));
            m.setValue(r, "state", r == 1);
            // "-1.125" is stored as -1.13: the amount is rounded half away from zero to two
            // places.
            m.setValue(r, "Freight", QString("-%1.125").arg(r));
            // The third row clears the remark, which must read back as null.
            m.setValue(r, "Remark", r == 2 ? QVariant() : QVariant(QString("备注'%1").arg(r)));
        }
        m.submitAll();
        QSqlQuery q(book.db());
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVERIFY(q.exec("select Send_Date, Keyin_Date, state, Freight, Remark from Quotation_Head order by BillNo"));
        QStringList got;
        while (q.next())
            got << q.value(0).toDateTime().toString("yyyy-MM-dd hh:mm:ss") + "|"
                       + q.value(1).toDateTime().toString("yyyy-MM-dd hh:mm:ss") + "|" + (q.value(2).toBool() ? "1" : "0")
                       + "|" + Money::fromVariant(q.value(3)).toString(2) + "|"
                       + (q.isNull(4) ? QString("-") : q.value(4).toString());
        // A date-only value reads back with a zero time, and only the middle row's flag is set.
        QCOMPARE(got, (QStringList{"2024-02-27 00:00:00|2024-03-01 23:30:05|0|-0.13|备注'0",
                                   "2024-02-28 00:00:00|2024-03-02 23:30:05|1|-1.13|备注'1",
                                   "2024-02-29 00:00:00|2024-03-03 23:30:05|0|-2.13|-"}));
    }

    // A plain save inside someone else's transaction is only a savepoint:
    // the cache stays pending until the outer commit, and a rollback keeps it.
    void saveInsideAnOuterTransaction_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void saveInsideAnOuterTransaction()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        BatchTableModel m;
        m.setTable("scratch_item");
        m.setSort("item_code");
        m.select();
        m.setValue(0, "item_name", "edit");
        m.removeRowList({2});
        const int r = m.appendRow();
        m.setValue(r, "item_code", "Z1");
        {
            // With an outer transaction open, submitAll only sets a savepoint. The cache stays
            // modified because nothing has been committed yet.
            Database::Transaction outer(book.db());
            m.submitAll();
            QVERIFY(m.isModified());
            QCOMPARE(m.pendingDeletes(), 1);
        }  // rolled back
        QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "B1"}));
        QVERIFY(m.isModified());
        QCOMPARE(m.pendingUpdates(), 1);
        QCOMPARE(m.pendingInserts(), 1);
        QCOMPARE(m.pendingDeletes(), 1);

        // A failed savepoint inside a transaction that commits keeps the cache too.
        {
            Database::Transaction outer(book.db());
            // Z1 is taken inside the outer transaction, so the model's insert of Z1 fails. Only
            // its savepoint is undone, and the outer transaction goes on.
            Database::exec(book.db(), "insert into scratch_item (item_code) values ('Z1')");
            QVERIFY_THROWS_EXCEPTION(DbError, m.submitAll());
            Database::exec(book.db(), "delete from scratch_item where item_code='Z1'");
            outer.commit();
        }
        // The failed savepoint left the pending insert in the cache although the outer transaction
        // committed.
        QVERIFY(m.isModified());
        QCOMPARE(m.pendingInserts(), 1);

        {
            Database::Transaction outer(book.db());
            m.submitAll();
            QVERIFY(m.isModified());
            // Still modified before the outer commit; clean only after it.
            outer.commit();
        }
        QVERIFY(!m.isModified());
        QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "Z1"}));
        QVERIFY(m.key(m.rowCount() - 1).toInt() > 0);
    }

    // Rows deleted at once inside someone else's transaction stay shown until
    // it commits; a rollback leaves them in the cache as they are in the book.
    // A new row that was never sent goes at once.
    void deleteNowInsideAnOuterTransaction_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void deleteNowInsideAnOuterTransaction()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        BatchTableModel m;
        m.setTable("scratch_item");
        m.setSort("item_code");
        m.select();
        // Codes as the model holds them, as opposed to dbCodes, which reads the table.
        auto cached = [&] {
            QStringList out;
            for (int r = 0; r < m.rowCount(); ++r)
                out << m.value(r, "item_code").toString();
            return out;
        };
        QSignalSpy submitted(&m, &BatchTableModel::submitted);
        {
            Database::Transaction outer(book.db());
            // Inside the outer transaction the delete is already visible in the table, but the
            // model keeps showing the rows until a commit.
            m.deleteRowsNow({0, 2});
            QCOMPARE(dbCodes(book), QStringList({"A2"}));
            QCOMPARE(cached(), QStringList({"A1", "A2", "B1"}));
        }  // rolled back
        QCOMPARE(dbCodes(book), QStringList({"A1", "A2", "B1"}));
        QCOMPARE(cached(), QStringList({"A1", "A2", "B1"}));
        // After the rollback no submitted signal was sent, and the cache matches the table.
        QCOMPARE(submitted.count(), 0);

        const int r = m.appendRow();
        m.setValue(r, "item_code", "N1");
        {
            Database::Transaction outer(book.db());
            // The indexes are in no particular order. The unsent new row N1 leaves the cache at
            // once, while A1 and B1 stay shown until the commit.
            m.deleteRowsNow({r, 2, 0});
            QCOMPARE(cached(), QStringList({"A1", "A2", "B1"}));
            outer.commit();
        }
        QCOMPARE(dbCodes(book), QStringList({"A2"}));
        QCOMPARE(cached(), QStringList({"A2"}));
        QCOMPARE(m.value(0, "item_name").toString(), QString("乙"));
        QVERIFY(!m.isModified());
        // One submitted signal, sent at the outer commit; A2 keeps its loaded name.
        QCOMPARE(submitted.count(), 1);

        // Without an outer transaction the rows go as the delete commits.
        m.deleteRowsNow({0});
        QCOMPARE(dbCodes(book), QStringList());
        QCOMPARE(m.rowCount(), 0);
    }

    void querySourceIsReadOnly()
    {
        // TestBook on its default engine; this case does not run per engine.
        TestBook book;
        createScratch(book);
        BatchTableModel m;
        // A query source with a bound parameter. Group 1 gives two codes, A1 and A2, each counted
        // once.
        m.setQuery("select item_code, count(*) as n from scratch_item where groupclass=? group by item_code", {1});
        m.select();
        QCOMPARE(m.rowCount(), 2);
        QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY_THROWS_EXCEPTION(AppError, m.setValue(0, "item_code", "x"));
        QVERIFY_THROWS_EXCEPTION(AppError, m.appendRow());
        // An unknown table is refused when it is set, not when select runs.
        QVERIFY_THROWS_EXCEPTION(AppError, m.setTable("no_such_table"));
    }
    // A statement that fails on a later row shows the engine's error and no
    // rows, not the rows read before the failure.
    void failingReadShowsNoRows_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void failingReadShowsNoRows()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        createScratch(book);
        BatchTableModel m;
        // Only B1, the last row in code order, computes the absolute value of the smallest 64-bit
        // integer, which overflows. The rows before it read without error.
        m.setQuery("select item_code, case when item_code = 'B1' then abs(-9223372036854775807 - 1) else 0 end as v "
                   "from scratch_item order by item_code");
        try {
            m.select();
            QFAIL("no error");
        } catch (const DbError& e) {
            // The message must start with the model's fixed prefix for database errors and still
            // contain the engine's own overflow wording.
            QVERIFY2(e.message().startsWith(QString::fromUtf8("数据库操作失败：")), qPrintable(e.message()));
            QVERIFY2(e.message().contains("overflow", Qt::CaseInsensitive)
                         || e.message().contains("out of range", Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        // The rows read before the failing row must not be shown.
        QCOMPARE(m.rowCount(), 0);
    }

    // Loaded rows give back exactly what the database returns, in value and
    // type, also after an edit is saved or cancelled.
    void loadedValuesKeepTheirTypes_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void loadedValuesKeepTheirTypes()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const bool pg = book.isPostgres();
        // Column types are chosen per engine: a timestamp is text on SQLite, bytes are BYTEA or
        // BLOB, and the flag is BOOLEAN or INTEGER.
        Database::exec(book.db(), QString("CREATE TABLE Scratch_Types (id %1, n INTEGER, big BIGINT, t VARCHAR(20),"
                                          " e TEXT, z VARCHAR(20), p NUMERIC(18,2), r %2, ts %3, b %4, ok %5)")
                                      .arg(pg ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT",
                                           pg ? "DOUBLE PRECISION" : "REAL", pg ? "TIMESTAMP" : "TEXT",
                                           pg ? "BYTEA" : "BLOB", pg ? "BOOLEAN" : "INTEGER"));
        // A full first row: negative and large integers, characters beyond the Basic Multilingual
        // Plane, an empty text next to a null, an exact decimal, bytes with NUL, and a true flag.
        Database::exec(book.db(), "insert into scratch_types (n, big, t, e, z, p, r, ts, b, ok) values (?,?,?,?,?,?,?,?,?,?)",
                       {-7, Q_INT64_C(9000000000), QString::fromUtf8("汉字𠮷😀"), QString(""), QVariant(), "12.30", 2.5,
                        QDateTime(QDate(2024, 2, 29), QTime(13, 45, 6)), QByteArray("\0\1ab", 4), true});
        // A row with only n set, so most of its cells are null.
        Database::exec(book.db(), "insert into scratch_types (n) values (1)");
        // Rows after the first are read another way on SQLite: a third full one.
        Database::exec(book.db(), "insert into scratch_types (n, big, t, e, z, p, r, ts, b, ok) values (?,?,?,?,?,?,?,?,?,?)",
                       {8, Q_INT64_C(-9000000001), QString::fromUtf8("第三行😀\t"), QString(""), QVariant(), "0.10", -0.1,
                        QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QByteArray(), false});
        // Whole numbers at the edges of the sizes they are kept in, texts of
        // one byte a character or more, exact numbers as their text, and a
        // row longer than 64 KB (wider cell offsets).
        struct Edge {
            qlonglong big;
            QString t;
            QVariant p;
            double r;
        };
        // Whole numbers at and just past the 8-bit and 32-bit limits (127, -128, 128, -129 and so
        // on). The 70000-character text makes a row longer than 64 KB. The 0xFF character needs
        // two bytes in UTF-8.
        const QList<Edge> edges{{127, "AB-12 x", "-0.50", 1e300},
                                {-128, QString::fromUtf8("é"), "1234567890123456.78", 0.0},
                                {128, QString::fromUtf8("Ωmega"), "0.00", -2.5},
                                {-129, QString(70000, QLatin1Char('a')), QVariant(), 3.25},
                                {Q_INT64_C(2147483647), "", "-1234567890123456.78", 1.0},
                                {Q_INT64_C(-2147483648), QString(QChar(0xFF)), "100", 2.0},
                                {Q_INT64_C(2147483648), "x", "0.01", 4.0},
                                {Q_INT64_C(-2147483649), "y", "5", 8.0}};
        for (const Edge& e : edges)
            Database::exec(book.db(), "insert into scratch_types (n, big, t, e, p, r, ok) values (?,?,?,?,?,?,?)",
                           {int(e.big % 1000), e.big, e.t.size() > 20 ? QString("long") : e.t,
                            e.t.size() > 20 ? QVariant(e.t) : QVariant(), e.p, e.r, e.big > 0});
        // Reads the table straight, with nulls as invalid variants and numbers at high precision.
        // This is the reference the model is compared with.
        auto bare = [&] {
            QSqlQuery q(book.db());
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            q.exec("select * from scratch_types order by id");
            QList<QVariantList> rows;
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << (q.isNull(i) ? QVariant() : q.value(i));
                rows << row;
            }
            return rows;
        };
        // Compares each cell's type id as well as its value. A number that came back as text, or a
        // date that came back as a string, fails.
        auto same = [&](BatchTableModel& m) {
            const QList<QVariantList> rows = bare();
            QCOMPARE(m.rowCount(), rows.size());
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows[r].size(); ++c) {
                    const QVariant got = m.value(r, c);
                    QVERIFY2(got.typeId() == rows[r][c].typeId() && got == rows[r][c],
                             qPrintable(QString("row %1 %2: %3 against %4").arg(r).arg(m.fieldName(c),
                                 got.toString(), rows[r][c].toString())));
                }
        };
        BatchTableModel m;
        m.setTable("Scratch_Types");
        m.setSort("id");
        m.select();
        same(m);
        QCOMPARE(m.value(0, "t").toString(), QString::fromUtf8("汉字𠮷😀"));
        QCOMPARE(m.value(0, "e").toString(), QString(""));
        QVERIFY(m.value(0, "z").isNull());
        // Edited, cancelled: as loaded again.
        m.setValue(0, "t", "other");
        m.setValue(1, "e", "x");
        QCOMPARE(m.value(0, "t").toString(), QString("other"));
        QCOMPARE(m.value(0, "n").toInt(), -7);
        m.revertAll();
        same(m);
        // Edited and saved: the saved values, then a further cancel keeps them.
        m.setValue(0, "t", QString::fromUtf8("新"));
        m.setValue(1, "z", "z1");
        m.submitAll();
        // Column 3 is t, after id, n and big.
        QCOMPARE(bare()[0][3].toString(), QString::fromUtf8("新"));
        m.setValue(0, "t", "again");
        // After a save, revertRow goes back to the saved values, not to those first loaded.
        m.revertRow(0);
        QCOMPARE(m.value(0, "t").toString(), QString::fromUtf8("新"));
        QCOMPARE(m.value(1, "z").toString(), QString("z1"));
        QCOMPARE(m.value(0, "n").toInt(), -7);
        // A fresh select must again match the straight read.
        m.select();
        same(m);
    }

    // SQLite texts as stored bytes, well-formed or not: the rows read
    // straight from the statement hold what the driver gives.
    void sqliteTextsAsTheDriverGives()
    {
        TestBook book("sqlite");
        Database::exec(book.db(), "CREATE TABLE Scratch_Texts (id INTEGER PRIMARY KEY, t TEXT)");
        const QStringList stored{
            "61",              // first row, read by the driver itself
            "EFBBBF41",        // a byte-order mark first
            "C3A9E4B8AD",      // two and three bytes
            "F0A0AEB7F09F9880",  // four bytes
            "4100420043",      // NUL inside
            "",                // empty
            "C0AF",            // overlong
            "E080AF",          // overlong, three bytes
            "EDA080",          // a surrogate
            "F4908080",        // past U+10FFFF
            "8041",            // a lone continuation byte
            "41E4B8",          // cut short
            "FF41",            // never in UTF-8
            "F888808080",      // five bytes
        };
        for (int i = 0; i < stored.size(); ++i)
            Database::exec(book.db(), QString("insert into scratch_texts (id, t) values (%1, CAST(X'%2' AS TEXT))")
                                          .arg(i + 1)
                                          .arg(stored[i]));
        // What QSqlQuery reads for each row is the reference the model must match.
        QSqlQuery q(book.db());
        q.exec("select t from scratch_texts order by id");
        QStringList expected;
        while (q.next())
            expected << q.value(0).toString();
        QCOMPARE(expected.size(), stored.size());
        QCOMPARE(expected[1], QString(QChar(0xFEFF)) + "A");
        QCOMPARE(expected[3], QString::fromUtf8("𠮷😀"));
        QCOMPARE(expected[4].size(), 5);
        BatchTableModel m;
        m.setTable("Scratch_Texts");
        m.setSort("id");
        m.select();
        QCOMPARE(m.rowCount(), stored.size());
        for (int r = 0; r < stored.size(); ++r) {
            const QVariant got = m.value(r, "t");
            QVERIFY2(got.typeId() == QMetaType::QString && got.toString() == expected[r],
                     qPrintable(QString("%1: %2").arg(stored[r], got.toString())));
            QAnyStringView view;
            // textAt gives a view of the cell's text without a QVariant, and it must match as
            // well.
            QVERIFY(m.textAt(r, m.fieldIndex("t"), &view));
            QCOMPARE(view.toString(), expected[r]);
        }
    }

    // The columns of a PostgreSQL table are read once per server session: a
    // new session sees a column added since.
    void tableColumnsOfANewSession()
    {
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no PostgreSQL server");
        TestBook book("postgres");
        createScratch(book);
        {
            BatchTableModel m;
            m.setTable("Scratch_Item");
            // Extra_Flag does not exist yet, so it is refused as a master filter column.
            QVERIFY_THROWS_EXCEPTION(AppError, m.setMasterFilter("Extra_Flag", 1));
        }
        Database::exec(book.db(), "ALTER TABLE Scratch_Item ADD COLUMN Extra_Flag INTEGER");
        Database::exec(book.db(), "UPDATE Scratch_Item SET Extra_Flag = 1 WHERE Item_Code = 'A2'");
        // A new server session, which must read the table's columns again and find Extra_Flag.
        QVERIFY(book.reconnect());
        BatchTableModel m;
        m.setTable("Scratch_Item");
        m.setMasterFilter("Extra_Flag", 1);
        m.select();
        QCOMPARE(m.rowCount(), 1);
        // Only A2 has the flag set, so the filter must find exactly that row.
        QCOMPARE(m.value(0, "Item_Code").toString(), QString("A2"));
    }

    // PostgreSQL timestamps are kept as the server's text until read: they
    // come back as the driver's own values, edge cases included. (The table
    // has a text column: rows are then read from the driver's result.)
    void postgresTimestampsAsTheDriverGives()
    {
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no PostgreSQL server");
        TestBook book("postgres");
        Database::exec(book.db(), "CREATE TABLE Scratch_Times (id INTEGER PRIMARY KEY, t TIMESTAMP, n INTEGER, s VARCHAR(10))");
        // Literals with fractional seconds, PostgreSQL's infinity and -infinity, a BC value and
        // values far apart in range. The model must return what the driver returns for each of
        // them.
        const QStringList literals{"2024-01-02 03:04:05",        "2024-06-30 23:59:59.5",   "2024-02-29 12:00:00.123456",
                                   "2023-12-31 23:59:59.9996",   "1970-01-01 00:00:00",     "0099-03-04 05:06:07",
                                   "2038-01-19 03:14:08",        "9999-12-31 23:59:59.999999", "2024-03-10 02:30:00",
                                   "2024-03-31 02:30:00",        "2024-10-27 02:30:00",     "1900-01-01 00:00:00",
                                   "infinity",                   "-infinity",               "0001-01-01 00:00:00 BC"};
        for (int i = 0; i < literals.size(); ++i)
            Database::exec(book.db(), "insert into scratch_times (id, t, n) values (?, CAST(? AS TIMESTAMP), ?)",
                           {i + 1, literals[i], i});
        // A null timestamp as the last row, which must stay null.
        Database::exec(book.db(), "insert into scratch_times (id, t, n) values (100, NULL, NULL)");
        QSqlQuery q(book.db());
        // Forward-only, as the model reads the driver's result.
        q.setForwardOnly(true);
        QVERIFY(q.exec("select * from scratch_times order by id"));
        QList<QVariant> expected;
        while (q.next())
            expected << (q.isNull(1) ? QVariant() : q.value(1));
        QCOMPARE(expected.size(), literals.size() + 1);
        QCOMPARE(expected[0].toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        BatchTableModel m;
        m.setTable("Scratch_Times");
        m.setSort("id");
        m.select();
        QCOMPARE(m.rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            // dateTimeDifference returns an empty string when the two values agree.
            const QString difference = TestBook::dateTimeDifference(m.value(r, "t"), expected[r]);
            QVERIFY2(difference.isEmpty(), qPrintable(QString("row %1: %2").arg(r).arg(difference)));
        }
    }

    // PostgreSQL texts are read from the driver's result: they come back as
    // the driver's own values, for every kind of text column.
    void postgresTextsAsTheDriverGives()
    {
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no PostgreSQL server");
        TestBook book("postgres");
        Database::exec(book.db(), "CREATE TABLE Scratch_Texts (id INTEGER PRIMARY KEY, v VARCHAR(20), t TEXT,"
                                  " c CHAR(4), n INTEGER, p NUMERIC(18,2))");
        const QString bom(QChar(0xFEFF));
        // A byte-order mark at the start and at the end, an empty text next to a null, characters
        // beyond the Basic Multilingual Plane, control characters and full-width characters.
        const QVariantList texts{QString("a"),       bom + "A",         "A" + bom,     QString(""),
                                 QVariant(),         QString::fromUtf8("é中𠮷😀"), QString("tab\tline\n"),
                                 QString::fromUtf8("ａｂ　ｃ")};
        for (int i = 0; i < texts.size(); ++i)
            Database::exec(book.db(), "insert into scratch_texts (id, v, t, c, n, p) values (?,?,?,?,?,?)",
                           {i + 1, texts[i], texts[i], i % 2 ? QVariant("x") : QVariant(), i, i % 3 ? QVariant("1.50") : QVariant()});
        QSqlQuery q(book.db());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec("select * from scratch_texts order by id");
        QList<QVariantList> expected;
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < 6; ++c)
                row << (q.isNull(c) ? QVariant() : q.value(c));
            expected << row;
        }
        QCOMPARE(expected.size(), texts.size());
        QCOMPARE(expected[2][1].toString(), "A" + bom);
        // CHAR(4) pads "x" with three spaces, and the model must keep that padding.
        QCOMPARE(expected[3][3].toString(), QString("x   "));
        BatchTableModel m;
        m.setTable("Scratch_Texts");
        m.setSort("id");
        m.select();
        QCOMPARE(m.rowCount(), texts.size());
        for (int r = 0; r < texts.size(); ++r)
            for (int c = 0; c < 6; ++c) {
                const QVariant got = m.value(r, c);
                // Validity is compared as well, so an empty text and a null must not be mixed up.
                QVERIFY2(got.typeId() == expected[r][c].typeId() && got == expected[r][c]
                             && got.isValid() == expected[r][c].isValid(),
                         qPrintable(QString("row %1 %2: %3 against %4").arg(r).arg(m.fieldName(c), got.toString(),
                                                                                  expected[r][c].toString())));
            }
    }
};

QTEST_MAIN(tst_BatchTableModel)
#include "tst_batchtablemodel.moc"
