// What happens to a book each time it is opened: the schema upgrade, the
// refusal of newer books, the filing of new commands and the check of the
// file itself.
#include "AppTerminate.h"
#include "BookSchema.h"
#include "Database.h"
#include "IniFile.h"
#include "Public_data_model.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// Reads the query's first value through Database::scalar as an int; by QVariant::toInt a null or
// non-numeric result reads as 0, so callers that look up an id treat 0 as "not found".
int count(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    return Database::scalar(db, sql, values).toInt();
}

// On PostgreSQL the table name is lowered before the lookup, because unquoted names are stored in
// lower case there; on SQLite it is passed as written.
bool hasColumn(const QSqlDatabase& db, const QString& table, const QString& column)
{
    return db.record(Database::isPostgres(db) ? table.toLower() : table).indexOf(column) >= 0;
}

// An empty record means the driver found no columns under that name, which is read here as the
// table not existing.
bool hasTable(const QSqlDatabase& db, const QString& table)
{
    return !db.record(Database::isPostgres(db) ? table.toLower() : table).isEmpty();
}

// Step 2: a new table, a new column of an existing table, a row written by code.
BookSchema::UpgradeStep newTableAndColumn()
{
    // The SQL text uses the {{AUTOID}} placeholder for the key column; the added column's default
    // of 7 is what olderBookIsUpgradedOnce reads back on a head written before the upgrade.
    return {QStringLiteral("CREATE TABLE Upgrade_Note (\n  id {{AUTOID}},\n  note VARCHAR(20)\n);\n"
                           "ALTER TABLE Quotation_Head ADD COLUMN Upgrade_Flag INTEGER DEFAULT 7;\n"),
            [](const QSqlDatabase& db) {
                // The code callback writes the 'code' note; the test expects it before the
                // engine's note in id order, so the callback runs before step 3's SQL.
                Database::exec(db, QStringLiteral("INSERT INTO Upgrade_Note (note) VALUES ('code')"));
            }};
}

// Step 3: one statement per engine.
BookSchema::UpgradeStep enginesOwnLines()
{
    // Both lines carry an engine prefix; the tests expect exactly one of them to run, the one
    // whose note equals the book's engine name.
    return {QStringLiteral("--@sqlite INSERT INTO Upgrade_Note (note) VALUES ('sqlite');\n"
                           "--@postgres INSERT INTO Upgrade_Note (note) VALUES ('postgres');\n"),
            {}};
}

// Installs the extra upgrade steps for its lifetime and clears them in the destructor, so a
// failing QCOMPARE, which returns early from the test, still leaves later tests with the program's
// own steps only.
struct ExtraSteps {
    explicit ExtraSteps(const QList<BookSchema::UpgradeStep>& steps) { BookSchema::testing::setExtraUpgradeSteps(steps); }
    ~ExtraSteps() { BookSchema::testing::setExtraUpgradeSteps({}); }
};

// There is no WHERE, so every row of Sys_Schema_Version gets the version; olderBookIsUpgradedOnce
// checks that the table keeps a single row.
void setVersion(const QSqlDatabase& db, int version)
{
    Database::exec(db, QStringLiteral("UPDATE Sys_Schema_Version SET version=?"), {version});
}

// Takes away what version 4 added: the customer names of the heads and
// their triggers.
void dropClientNames(const QSqlDatabase& db)
{
    // PostgreSQL's DROP TRIGGER needs the table named with ON, while SQLite's form takes none, so
    // the suffix is empty there.
    const QString on = Database::isPostgres(db) ? QStringLiteral(" ON Quotation_Head") : QString();
    Database::exec(db, QStringLiteral("DROP TRIGGER tr_Quotation_Head_ClientName_ins") + on);
    Database::exec(db, QStringLiteral("DROP TRIGGER tr_Quotation_Head_ClientName_upd") + on);
    // On PostgreSQL the trigger body is a separate function, which has to be dropped on its own
    // after the triggers that use it.
    if (Database::isPostgres(db))
        Database::exec(db, QStringLiteral("DROP FUNCTION fn_Quotation_Head_ClientName()"));
    Database::exec(db, QStringLiteral("DROP TABLE Quotation_Head_ClientName"));
}

// Takes away what version 7 added: the stored quotation sums, their triggers
// and (on the server, with the views that read them) their functions.
void dropQuotationSums(const QSqlDatabase& db)
{
    // On PostgreSQL each function is dropped with CASCADE, which also takes the triggers and views
    // built on it, so no trigger is named here; the table then goes with CASCADE as well.
    if (Database::isPostgres(db)) {
        for (const char* f : {"fn_Quotation_Sums_lines()", "fn_Quotation_Sums_receipts()", "fn_Quotation_Sums_truncate()",
                              "fn_Quotation_Sums_renew(VARCHAR[])"})
            Database::exec(db, QStringLiteral("DROP FUNCTION %1 CASCADE").arg(QLatin1String(f)));
        Database::exec(db, QStringLiteral("DROP TABLE Quotation_Sums CASCADE"));
        return;
    }
    // On SQLite the six triggers are dropped by name: insert, update and delete on the lines and
    // on the receipts.
    for (const char* t : {"lines_ins", "lines_upd", "lines_del", "receipts_ins", "receipts_upd", "receipts_del"})
        Database::exec(db, QStringLiteral("DROP TRIGGER tr_Quotation_Sums_%1").arg(QLatin1String(t)));
    Database::exec(db, QStringLiteral("DROP TABLE Quotation_Sums"));
}

// Makes a new book one of an older version: takes away what later versions
// added (as far as the tests need) and records the version.
void makeVersion(const QSqlDatabase& db, int version)
{
    // Later additions are removed first. For example, makeVersion(db, 3) drops both the sums and
    // the client names, while makeVersion(db, 5) drops only the sums; the version is written last.
    if (version < 7)
        dropQuotationSums(db);
    if (version < 4)
        dropClientNames(db);
    setVersion(db, version);
}

QStringList clientNames(const QSqlDatabase& db)
{
    QStringList out;
    // Sorting the names makes comparisons independent of the order in which the engine returns
    // rows.
    QSqlQuery q = Database::exec(db, QStringLiteral("SELECT Add_ClientName FROM Quotation_Head_ClientName"));
    while (q.next())
        out << q.value(0).toString();
    out.sort();
    return out;
}

// Takes the list by value and sorts that copy, so expected lists can be written inline in any
// order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

// Most tests reuse engines_data, so each runs once for every engine TestBook offers, and each
// builds its own book.
class tst_BookOpen : public QObject {
    Q_OBJECT

private slots:
    // Failed opens set AppTerminate::requested(); resetting it after every test keeps one test's
    // failure from showing up in the next test's checks.
    void cleanup() { AppTerminate::reset(); }

    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        // Adds one row per engine under the "engine" column, the value each test fetches to build
        // its TestBook.
        TestBook::addEngineRows();
    }

    void olderBookIsUpgradedOnce_data() { engines_data(); }
    void olderBookIsUpgradedOnce()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        // The head is written before the upgrade, so the checks below show that the new column's
        // default reaches existing rows and that the rebuilt views read them.
        Database::exec(book.db(), "INSERT INTO Quotation_Head (BillNo, Freight, state) VALUES ('BJ1', 5, TRUE)");
        // The program's own version is taken before the extra steps are installed, so it is the
        // version the new book was made at.
        const int own = BookSchema::currentVersion();

        // The book is of the program's version; the program now knows two more steps.
        ExtraSteps steps({newTableAndColumn(), enginesOwnLines()});
        QCOMPARE(BookSchema::currentVersion(), own + 2);
        // ScriptedPrompter records every message shown while it is in scope; a count of zero means
        // the upgrade neither asked anything nor reported an error.
        ScriptedPrompter prompter;
        QVERIFY(book.reconnect());
        QCOMPARE(prompter.shown.size(), 0);
        const QSqlDatabase db = book.db();
        QCOMPARE(BookSchema::bookVersion(db), own + 2);
        // A single row shows that the upgrade updates the version row instead of adding one per
        // step.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_Schema_Version"), 1);
        QCOMPARE(count(db, "SELECT Upgrade_Flag FROM Quotation_Head WHERE BillNo='BJ1'"), 7);
        auto notes = [&] {
            QStringList out;
            QSqlQuery q = Database::exec(db, "SELECT note FROM Upgrade_Note ORDER BY id");
            while (q.next())
                out << q.value(0).toString();
            return out;
        };
        QCOMPARE(notes(), QStringList({"code", engine}));
        // The views were made again and read the upgraded tables.
        QCOMPARE(Database::scalar(db, "SELECT Head_Total_Price FROM Query_tmp WHERE BillNo='BJ1'").toInt(), 5);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Query_Quotation_Head_list"), 1);

        // Opened again: nothing runs twice.
        QVERIFY(book.reconnect());
        QCOMPARE(notes(), QStringList({"code", engine}));
        QCOMPARE(BookSchema::bookVersion(book.db()), own + 2);
    }

    // A book of the first version, with the narrow link indexes it had, gets
    // the covering indexes of the per-quotation and per-order-form sums and the name index, and
    // keeps its sums.
    void firstVersionBookGetsSumIndexes_data() { engines_data(); }
    void firstVersionBookGetsSumIndexes()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        // Turns the book's indexes back into the first version's set: the covering _sums indexes
        // and the name index are dropped, and the narrow single-column indexes are created under
        // their old names.
        for (const char* s : {"DROP INDEX ix_Quotation_Detail_HeadNo_sums", "DROP INDEX ix_Receipt_Head_QuotationNo_sums",
                              "DROP INDEX ix_Quotation_Head_Add_ClientName",
                              "DROP INDEX ix_Pelmora_Order_Form_Detail_head_sums",
                              "DROP INDEX ix_Receipt_Head_keyin_Date_sums",
                              "CREATE INDEX ix_Receipt_Head_keyin_Date ON Receipt_Head (keyin_Date)",
                              "CREATE INDEX ix_Pelmora_Order_Form_Detail_head ON Pelmora_Order_Form_Detail (Head_Code)",
                              "CREATE INDEX ix_Quotation_Detail_HeadNo ON Quotation_Detail (HeadNo)",
                              "CREATE INDEX ix_Receipt_Head_QuotationNo ON Receipt_Head (QuotationNo)"})
            Database::exec(db, s);
        // Version 1 is below both 4 and 7, so this also removes the client-name table and the
        // stored sums, leaving the upgrade to rebuild them from the rows inserted next.
        makeVersion(db, 1);
        Database::exec(db, "INSERT INTO Quotation_Head (BillNo, Freight, state) VALUES ('BJ1', 5, TRUE)");
        Database::exec(db, "INSERT INTO Quotation_Detail (HeadNo, Total_Price) VALUES ('BJ1', 10)");
        Database::exec(db, "INSERT INTO Receipt_Head (QuotationNo, BillNo, TotalPrice) VALUES ('BJ1', 'AA1', 4)");

        ScriptedPrompter prompter;
        QVERIFY(book.reconnect());
        db = book.db();
        // Every step from version 1 to the current version has run.
        QCOMPARE(BookSchema::bookVersion(db), BookSchema::currentVersion());
        const QString indexes = Database::isPostgres(db)
            ? "SELECT LOWER(indexname) FROM pg_indexes WHERE LOWER(indexname) LIKE 'ix_%quotationno%' "
              "OR LOWER(indexname) LIKE 'ix_quotation_detail_headno%' OR LOWER(indexname) LIKE 'ix_pelmora_order_form_detail_head%' "
              "OR LOWER(indexname) LIKE 'ix_receipt_head_keyin_date%' ORDER BY 1"
            : "SELECT LOWER(name) FROM sqlite_master WHERE type = 'index' AND (LOWER(name) LIKE 'ix_%quotationno%' "
              "OR LOWER(name) LIKE 'ix_quotation_detail_headno%' OR LOWER(name) LIKE 'ix_pelmora_order_form_detail_head%' "
              "OR LOWER(name) LIKE 'ix_receipt_head_keyin_date%') ORDER BY 1";
        QStringList names;
        QSqlQuery q = Database::exec(db, indexes);
        while (q.next())
            names << q.value(0).toString();
        // Only the _sums names match the patterns, which shows the narrow indexes were replaced
        // rather than kept beside the new ones; names are lowered so both engines compare alike.
        QCOMPARE(names, (QStringList{"ix_pelmora_order_form_detail_head_sums", "ix_quotation_detail_headno_sums",
                                     "ix_receipt_head_keyin_date_sums", "ix_receipt_head_quotationno_sums"}));
        // The name index of searches by a part of the customer's name.
        const QString nameIndex = Database::isPostgres(db)
            ? "SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_quotation_head_add_clientname'"
            : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ix_Quotation_Head_Add_ClientName'";
        QCOMPARE(count(db, nameIndex), 1);
        QCOMPARE(Database::scalar(db, "SELECT Leave_money FROM Query_Quotation_Head_list WHERE ClientNo IS NULL").toInt(), 11);
        // Receipt lines are still made whole after the upgrade.
        Database::exec(db, "INSERT INTO Receipt_Detail (HeadNo, QTY, Price, Total_Price) VALUES ('BJ1', 2.5, 7, NULL)");
        // A quantity of 2.5 reads back as "3" and the price as "7", while the NULL total stays
        // NULL; receipt lines thus keep their whole-number handling after the upgrade.
        q = Database::exec(db, "SELECT QTY, Price, Total_Price FROM Receipt_Detail WHERE HeadNo = 'BJ1'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("3"));
        QCOMPARE(q.value(1).toString(), QString("7"));
        QVERIFY(q.value(2).isNull());
    }

    // The customer names of the heads, in a new book and in a book upgraded
    // from version 3 (filled from its heads): each name once, none for a head
    // without one; a head written later adds its name, a renamed head its new
    // name; names stay when their heads change or go.
    void clientNamesAreKept_data()
    {
        QTest::addColumn<QString>("engine");
        // Each engine gets two rows: a fresh book, and a book turned back to version 3 and
        // upgraded.
        QTest::addColumn<bool>("upgraded");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/new")) << e << false;
            QTest::newRow(qPrintable(e + "/from version 3")) << e << true;
        }
    }
    void clientNamesAreKept()
    {
        QFETCH(QString, engine);
        QFETCH(bool, upgraded);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        // At version 3 the name table and its triggers are gone, so the heads written next reach
        // the name table only through the upgrade's fill.
        if (upgraded)
            makeVersion(db, 3);
        const QString zhang = QString::fromUtf16(u"Karl张三");
        const QString li = QString::fromUtf16(u"李四");
        const QString insert = "INSERT INTO Quotation_Head (BillNo, Add_ClientName, state) VALUES (?, ?, TRUE)";
        // Five heads: the same name twice, a NULL name, a second name, and an empty string. The
        // expected list below keeps the empty string as a name, skips NULL and holds the repeated
        // name once.
        for (const auto& [no, name] : {std::pair<const char*, QVariant>{"BJ1", zhang}, {"BJ2", zhang}, {"BJ3", QVariant()},
                                       {"BJ4", li}, {"BJ5", QString("")}})
            Database::exec(db, insert, {no, name});
        if (upgraded) {
            ScriptedPrompter prompter;
            QVERIFY(book.reconnect());
            QCOMPARE(prompter.shown.size(), 0);
            db = book.db();
            QCOMPARE(BookSchema::bookVersion(db), BookSchema::currentVersion());
        }
        QCOMPARE(clientNames(db), sorted({"", zhang, li}));

        const QString wang = QString::fromUtf16(u"王五");
        const QString zhao = QString::fromUtf16(u"赵六");
        // Each write tests one rule: a new name is added, a repeated one is not, a rename adds the
        // new name but keeps the old one, NULL and unrelated updates remove nothing, and deleting
        // heads keeps their names.
        Database::exec(db, insert, {"BJ6", wang});
        Database::exec(db, insert, {"BJ7", zhang});
        Database::exec(db, "UPDATE Quotation_Head SET Add_ClientName = ? WHERE BillNo = 'BJ4'", {zhao});
        Database::exec(db, "UPDATE Quotation_Head SET Add_ClientName = ? WHERE BillNo = 'BJ3'", {wang});
        Database::exec(db, "UPDATE Quotation_Head SET Add_ClientName = NULL WHERE BillNo = 'BJ1'");
        Database::exec(db, "UPDATE Quotation_Head SET Freight = 1");
        Database::exec(db, "DELETE FROM Quotation_Head WHERE BillNo IN ('BJ2', 'BJ7')");
        QCOMPARE(clientNames(db), sorted({"", zhang, li, wang, zhao}));
    }

    void failingStepChangesNothing_data() { engines_data(); }
    void failingStepChangesNothing()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const int own = BookSchema::currentVersion();
        // In the second step the first statement succeeds and the second fails; the checks below
        // expect no trace of either step.
        ExtraSteps steps({newTableAndColumn(),
                          {QStringLiteral("INSERT INTO Upgrade_Note (note) VALUES ('x');\n"
                                          "INSERT INTO No_Such_Table (a) VALUES (1);\n"),
                           {}}});
        ScriptedPrompter prompter;
        // A failed upgrade makes reconnect return false, asks the application to end and shows
        // exactly one message.
        QVERIFY(!book.reconnect());
        QVERIFY(AppTerminate::requested());
        QCOMPARE(prompter.shown.size(), 1);
        // The message gives the span of the whole run, from own to own + 2, not just the failing
        // step, and ends with the engine's error; the table name is matched case-insensitively
        // because engines may fold its case.
        QVERIFY2(prompter.lastText().startsWith(
                     QStringLiteral("帐套数据库从版本 %1 升级到版本 %2 失败，帐套未作任何修改：").arg(own).arg(own + 2)),
                 qPrintable(prompter.lastText()));
        QVERIFY2(prompter.lastText().contains("no_such_table", Qt::CaseInsensitive), qPrintable(prompter.lastText()));

        // Not a trace of the first step.
        QSqlDatabase db = book.db();
        // The version is still own, and neither the first step's table nor its column exists, so
        // both steps were undone together; the list view still opens and is empty.
        QCOMPARE(BookSchema::bookVersion(db), own);
        QVERIFY(!hasTable(db, "Upgrade_Note"));
        QVERIFY(!hasColumn(db, "Quotation_Head", "upgrade_flag"));
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Query_Quotation_Head_list"), 0);
    }

    void newerBookIsRefused_data() { engines_data(); }
    void newerBookIsRefused()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const int own = BookSchema::currentVersion();
        // A book one version ahead of the program is enough to be refused.
        setVersion(book.db(), own + 1);
        ScriptedPrompter prompter;
        QVERIFY(!book.reconnect());
        QVERIFY(AppTerminate::requested());
        // The refusal is the only message shown, and it names the book's version first and the
        // program's second.
        QCOMPARE(prompter.texts(),
                 QStringList{QStringLiteral("该帐套的数据库版本（%1）比本程序支持的版本（%2）新，请使用新版本的程序打开。")
                                 .arg(own + 1)
                                 .arg(own)});
        // The refused book's version is left unchanged.
        QCOMPARE(BookSchema::bookVersion(book.db()), own + 1);
    }

    // A command missing from the book (added to the program after the book
    // was made) is filed and granted to the administrators' group only; a
    // right the administrator took away stays away; nothing is filed twice.
    void missingCommandsAreFiled_data() { engines_data(); }
    void missingCommandsAreFiled()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        // Looks up a command's id by action and form; through count() a missing row reads as 0.
        const QString idOf = "SELECT id FROM Sys_Operation_Table WHERE Action_Name=? AND Form_Name=?";
        const int total = count(db, "SELECT COUNT(*) FROM Sys_Operation_Table");
        // Removing action16's grants and then its row makes it look like a command added to the
        // program after this book was made.
        const int removed = count(db, idOf, {"action16", "main_frm"});
        QVERIFY(removed > 0);
        Database::exec(db, "DELETE FROM Sys_user_Operation WHERE Action_id=?", {removed});
        Database::exec(db, "DELETE FROM Sys_Operation_Table WHERE id=?", {removed});
        // action17 stays filed but loses all its grants, standing for a right the administrator
        // took away.
        const int revoked = count(db, idOf, {"action17", "main_frm"});
        Database::exec(db, "DELETE FROM Sys_user_Operation WHERE Action_id=?", {revoked});
        // Another group holds something, the group "财务组" nothing new.
        Database::exec(db, "INSERT INTO Sys_user (User_name, User_Group, type) VALUES ('财务组', '0', 0)");

        QVERIFY(book.reconnect());
        db = book.db();
        // The same total shows that exactly one row was filed, replacing the one removed.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_Operation_Table"), total);
        const int filed = count(db, idOf, {"action16", "main_frm"});
        // A new id, different from the removed one, shows the command was inserted again rather
        // than restored.
        QVERIFY(filed > 0 && filed != removed);
        // A filed command sits under main_frm with Parent_ID '-1'.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_Operation_Table WHERE Action_Name='action16' AND Form_Name='main_frm' "
                           "AND Parent_Model='main_frm' AND Parent_ID='-1'"),
                 1);
        QSqlQuery q = Database::exec(db, "SELECT User_name FROM Sys_user_Operation WHERE Action_id=?", {filed});
        QStringList holders;
        while (q.next())
            holders << q.value(0).toString();
        // Only the group 管理员组 holds the new command; the group added above gets nothing.
        QCOMPARE(holders, QStringList{QStringLiteral("管理员组")});
        // action17 still has no grants, so filing adds only commands missing from
        // Sys_Operation_Table and leaves existing rights alone.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_user_Operation WHERE Action_id=?", {revoked}), 0);

        // Opened again: nothing new.
        const int grants = count(db, "SELECT COUNT(*) FROM Sys_user_Operation");
        // fileNewCommands returns how many commands it filed; on a book already complete it is 0,
        // and the reopen below adds neither commands nor grants.
        QCOMPARE(BookSchema::fileNewCommands(db), 0);
        QVERIFY(book.reconnect());
        QCOMPARE(count(book.db(), "SELECT COUNT(*) FROM Sys_Operation_Table"), total);
        QCOMPARE(count(book.db(), "SELECT COUNT(*) FROM Sys_user_Operation"), grants);
    }

    // A book file that is damaged is named as such, with the engine's text.
    void damagedBookFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("detail");
        // Each row pairs a kind of damage with the text the message must contain; for the empty
        // file that text is the program's own rather than the engine's.
        QTest::newRow("truncated") << "truncate" << "malformed";
        QTest::newRow("garbage") << "garbage" << "not a database";
        QTest::newRow("bad header") << "header" << "not a database";
        QTest::newRow("empty file") << "empty" << "没有 SQLite 数据库的文件头";
    }
    void damagedBookFile()
    {
        QFETCH(QString, damage);
        QFETCH(QString, detail);
        TestBook book("sqlite", false);
        const QString path = book.folder() + "db/UserAccountBook001.db";
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray data = f.readAll();
        // The book file must be large enough that halving it still leaves a partial database, not
        // an empty file.
        QVERIFY(data.size() > 40000);
        if (damage == "truncate") {
            data.truncate(data.size() / 2);
        } else if (damage == "garbage") {
            // Every byte is overwritten with a fixed pattern, so no valid header or page is left.
            for (qsizetype i = 0; i < data.size(); ++i)
                data[i] = char((i * 7919 + 13) & 0xFF);
        } else if (damage == "header") {
            // Only the first six bytes of the header are replaced, leaving the rest of the file
            // intact.
            data.replace(0, 6, "SQLote");
        } else {
            data.clear();
        }
        // The file is emptied and then written from the start, so the damaged bytes replace the
        // old content fully, and the empty case leaves a zero-length file.
        QVERIFY(f.resize(0));
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(data), data.size());
        f.close();

        ScriptedPrompter prompter;
        QVERIFY(!book.reconnect());
        QVERIFY(AppTerminate::requested());
        QCOMPARE(prompter.shown.size(), 1);
        const QString text = prompter.lastText();
        // The message names the book's file and then adds the detail text.
        QVERIFY2(text.startsWith(QStringLiteral("帐套数据库文件“")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("UserAccountBook001.db”已损坏，不能使用：")), qPrintable(text));
        QVERIFY2(text.contains(detail), qPrintable(text));
    }

    // Books of versions 4 to 6 get the views of today: the quotation sums
    // (stored from the rows the book had) and the prints' totals as before,
    // deleted quotations left out, and the whole list's view with the same
    // figures, on SQLite in id order; the sums then follow new writes.
    void olderBookGetsTodaysViews_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("version");
        for (const QString& e : TestBook::engines())
            for (int v : {4, 5, 6})
                QTest::newRow(qPrintable(QString("%1/from version %2").arg(e).arg(v))) << e << v;
    }
    void olderBookGetsTodaysViews()
    {
        QFETCH(QString, engine);
        QFETCH(int, version);
        TestBook book(engine);
        QSqlDatabase db = book.db();
        Database::exec(db, "DROP VIEW Query_Quotation_Head_all");
        if (version == 4) {
            Database::exec(db, "DROP VIEW Query_tmp");
            Database::exec(db, "DROP VIEW Query_Quotation_Head_list");
            Database::exec(db, "CREATE VIEW Query_Quotation_Head_list AS SELECT id FROM Quotation_Head");
            Database::exec(db, "CREATE VIEW Query_tmp AS SELECT BillNo FROM Quotation_Head");
        }
        // All three versions are below 7, so only the stored sums are removed here and the upgrade
        // must fill them from the rows written next.
        makeVersion(db, version);
        // Ids 1..4; later ids have earlier dates. BJ4 is deleted.
        Database::exec(db, "INSERT INTO Quotation_Head (BillNo, Keyin_Date, Freight, preferential, IsDelete, state) VALUES "
                           "('BJ3', '2024-03-04 10:00:00', 5, 1, 0, TRUE), ('BJ1', '2024-03-03 10:00:00', NULL, NULL, NULL, TRUE), "
                           "('BJ2', '2024-03-02 10:00:00', 0, 0, 0, FALSE), ('BJ4', '2024-03-01 10:00:00', 0, 0, 1, TRUE)");
        // BJ4's line belongs to a deleted quotation, so it must not show up in any total.
        Database::exec(db, "INSERT INTO Quotation_Detail (HeadNo, Total_Price, Gain_Money, QTY, purchase_Price) VALUES "
                           "('BJ3', 10.10, 2, 2, 3.5), ('BJ3', 20.25, 0.5, 1, 10), ('BJ4', 9, 1, 1, 1)");
        Database::exec(db, "INSERT INTO Receipt_Head (QuotationNo, BillNo, TotalPrice) VALUES ('BJ3', 'AA1', 4), ('BJ3', 'AA2', 30)");

        ScriptedPrompter prompter;
        QVERIFY(book.reconnect());
        db = book.db();
        QCOMPARE(BookSchema::bookVersion(db), BookSchema::currentVersion());
        // NULL cells become empty strings, so a row of NULL sums reads like "BJ4||||".
        auto rows = [&](const QString& sql) {
            QStringList out;
            QSqlQuery q = Database::exec(db, sql);
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << (q.isNull(i) ? QString() : q.value(i).toString());
                out << cells.join('|');
            }
            return out;
        };
        // BJ3: goods 30.35, total 30.35 + 5 - 1 = 34.35, gain 2.5 - 1 = 1.5,
        // cost 2 * 3.5 + 10 = 17, paid 4 + 30 = 34, 0.35 left.
        const QString cols = "SELECT BillNo, sum_Goods_Price, Total_Price, total_Gain_Money, sum_goods_cost_price, "
                             "sum_payed_money, Leave_money, isPayAll, state_desc FROM ";
        // BJ1, whose freight and discount are NULL, and BJ2, which has no lines, both come out as
        // zeros; BJ2 differs only in its state text.
        const QStringList bj1{"BJ1|0|0|0|0|0|0|未收款|单据生效"}, bj2{"BJ2|0|0|0|0|0|0|未收款|单据失效"},
            bj3{"BJ3|30.35|34.35|1.5|17|34|0.35|部分收款|单据生效"};
        QCOMPARE(rows(cols + "Query_Quotation_Head_list ORDER BY BillNo"), bj1 + bj2 + bj3);
        // On PostgreSQL the order is asked for explicitly; on SQLite the view itself must return
        // id order, so BJ3 (id 1) comes first.
        const QString whole = cols + "Query_Quotation_Head_all" + (book.isPostgres() ? " ORDER BY id" : "");
        QCOMPARE(rows(whole), bj3 + bj1 + bj2);
        QCOMPARE(rows(cols + "Query_Quotation_Head_all WHERE BillNo = 'BJ1'"), bj1);
        // Query_tmp still lists the deleted BJ4, but with NULL sums, because the stored sums leave
        // deleted quotations out.
        QCOMPARE(rows("SELECT BillNo, Head_Goods_Price, Head_Total_Price, Head_Payed_Money, Head_Leave_Money "
                      "FROM Query_tmp ORDER BY BillNo"),
                 (QStringList{"BJ1|0|0|0|0", "BJ2|0|0|0|0", "BJ3|30.35|34.35|34|0.35", "BJ4||||"}));

        // The stored sums follow the writes after the upgrade.
        Database::exec(db, "INSERT INTO Quotation_Detail (HeadNo, Total_Price, Gain_Money, QTY, purchase_Price) "
                           "VALUES ('BJ1', 5.5, 1, 2, 2)");
        // Deleting AA2 lowers BJ3's payments to 4, so 34.35 - 4 = 30.35 is left.
        Database::exec(db, "DELETE FROM Receipt_Head WHERE BillNo = 'AA2'");
        QCOMPARE(rows(cols + "Query_Quotation_Head_list WHERE BillNo IN ('BJ1', 'BJ3') ORDER BY BillNo"),
                 (QStringList{"BJ1|5.5|5.5|1|4|0|5.5|未收款|单据生效", "BJ3|30.35|34.35|1.5|17|4|30.35|部分收款|单据生效"}));
    }
};

// QTEST_MAIN supplies main, which runs every private slot once per data row and calls cleanup
// after each.
QTEST_MAIN(tst_BookOpen)
#include "tst_bookopen.moc"
