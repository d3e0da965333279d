/*
 * Drives the customer price-sheet form against a real book and checks the rows it leaves in the
 * default and customer price tables. Most tests build a book, set the current user, fill the
 * default sheet with fillDefault and install a ScriptedPrompter that records and answers message
 * boxes. They then open a TBase_CustomerPrice_Frm either for a customer code or in default mode.
 * The helpers rows, text and type read a table, read an editor's text and type into an editor, so
 * assertions compare formatted strings such as "00001|12.50|7.00|含税". Screens the form opens are
 * caught by a ScriptOpener, which records each form name and the fields handed to it.
 */
#include "Base_CustomerPrice.h"
#include "Database.h"
#include "GuiSupport.h"
#include "MasterdataFixture.h"
#include "Money.h"
#include "PriceSheet.h"
#include "RowBinder.h"
#include "Public_unit.h"
#include "Report_Pelmora_CustomerPrice.h"
#include "ScriptedPrompter.h"
#include "frm_Client_List.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace fixture;

// The price-sheet screen and its copy rules on a real book.
class tst_CustomerPrice : public QObject {
    Q_OBJECT

    static void login() { CurrUser->SetValues("总控账户", "管理员组"); }

    // The default sheet: A101 12.5, B203 7, D204 1234.56, remarks.
    static void fillDefault(TestBook& book)
    {
        // Only the columns named here are set, and the update changes every default row present;
        // price columns left out, such as A102, later read empty on the screen.
        Database::exec(book.db(), "update base_Pelmora_Price_Table set A101=12.5, B203=7, D204=1234.56, "
                                  "A_Remark='含税', All_Remark='价格以最新为准'");
        // Adds the client row for 00001, whose linkman name the sheet label shows; no customer
        // price row is created here.
        Database::exec(book.db(), "insert into Client (Corp_code, Linkman_name) values ('00001', '王先生')");
    }

    // "Corp_code|A101|B203|A_Remark" of each row of `table` for the code (all rows when empty).
    static QStringList rows(TestBook& book, const QString& table, const QString& code = QString())
    {
        QStringList out;
        // The parameter is always bound so the placeholder count matches; with an empty code the
        // "1=1 or" makes the condition true for every row, otherwise only rows of that code match.
        QSqlQuery q = Database::exec(book.db(), "select Corp_code, A101, B203, A_Remark from " + table
                                                    + (code.isEmpty() ? QString(" where 1=1 or Corp_code=?")
                                                                      : QString(" where Corp_code=?")),
                                     {code});
        while (q.next()) {
            // Money columns are formatted to two decimals and SQL NULL becomes the word null, so
            // 12.5 reads 12.50 and an emptied cell reads null rather than 0.00.
            auto money = [&](int i) { return q.isNull(i) ? QString("null") : Money::fromVariant(q.value(i)).toString(2); };
            out << q.value(0).toString() + "|" + money(1) + "|" + money(2) + "|"
                       + (q.isNull(3) ? QString("null") : q.value(3).toString());
        }
        return out;
    }

    static QString text(TBase_CustomerPrice_Frm& f, const QString& column)
    {
        // Reads what the editor bound to the column shows, so both the screen's formatting, such
        // as 12.50, and unsaved typing, such as a bare 8, appear as typed or formatted.
        return RowBinder::editorText(f.editorOf(column));
    }

    static void type(TBase_CustomerPrice_Frm& f, const QString& column, const QString& value)
    {
        QWidget* e = f.editorOf(column);
        // Line editors get real key clicks after select-all, so the typed text replaces the old
        // value and reaches the form as user input; any other editor is taken to be a
        // QPlainTextEdit and has its whole text replaced.
        if (auto* line = qobject_cast<QLineEdit*>(e)) {
            line->selectAll();
            QTest::keyClicks(line, value);
        } else {
            auto* memo = qobject_cast<QPlainTextEdit*>(e);
            memo->selectAll();
            memo->insertPlainText(value);
        }
    }

private slots:
    void firstOpeningCopiesOnce_data()
    {
        QTest::addColumn<QString>("engine");
        // Adds one row per database engine the fixture supports, so the test runs once on each.
        TestBook::addEngineRows();
    }
    void firstOpeningCopiesOnce()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        login();
        fillDefault(book);
        ScriptedPrompter prompter;
        {
            TBase_CustomerPrice_Frm f;
            f.CorpCode = "00001";
            f.show();
            QVERIFY(f.isOpened());
            // cxButton1, which takes the default sheet over the customer's, is visible for a
            // customer; saveStoresTheScreen shows it hidden in default mode.
            QVERIFY(f.cxButton1->isVisible());
            QCOMPARE(text(f, "A101"), QString("12.50"));
            QCOMPARE(text(f, "D204"), QString("1234.56"));
            // fillDefault sets no A102, so its editor shows nothing rather than 0.00.
            QCOMPARE(text(f, "A102"), QString());
            QCOMPARE(text(f, "A_Remark"), QString("含税"));
            QCOMPARE(text(f, "All_Remark"), QString("价格以最新为准"));
            QVERIFY(f.Label_Sheet->text().contains("王先生"));
            // The block destroys the form before the tables are read, so the checks below see only
            // what opening and closing stored.
            f.close();
        }
        // Opening with no customer row copied the default into the customer table under 00001.
        QCOMPARE(rows(book, PriceSheet::kCustomerTable), QStringList{"00001|12.50|7.00|含税"});
        // The default row carries the code of the customer copied last.
        QCOMPARE(rows(book, PriceSheet::kDefaultTable), QStringList{"00001|12.50|7.00|含税"});

        // Changing the default and blanking its code makes a second copy detectable: a re-copy
        // would show 99.00 and stamp 00001 on the default row again.
        Database::exec(book.db(), "update base_Pelmora_Price_Table set A101=99, Corp_code=''");
        {
            TBase_CustomerPrice_Frm f;
            f.CorpCode = "00001";
            f.show();
            // Still 12.50, because the existing customer row is kept and the changed default is
            // not copied.
            QCOMPARE(text(f, "A101"), QString("12.50"));
        }
        QCOMPARE(rows(book, PriceSheet::kCustomerTable), QStringList{"00001|12.50|7.00|含税"});
        // The default row keeps the blank code, so the copy and its stamp happen only when the
        // customer has no row yet.
        QCOMPARE(rows(book, PriceSheet::kDefaultTable), QStringList{"|99.00|7.00|含税"});

        // Another customer gets its own copy.
        QCOMPARE(PriceSheet::copyDefaultIfMissing(book.db(), "00002"), 1);
        // The first call copied one row; the second finds 00002's row and copies none, returning
        // 0.
        QCOMPARE(PriceSheet::copyDefaultIfMissing(book.db(), "00002"), 0);
        QCOMPARE(rows(book, PriceSheet::kCustomerTable, "00002"), QStringList{"00002|99.00|7.00|含税"});
        // The copy for 00002 stamps its code on the default row, as the first opening did for
        // 00001.
        QCOMPARE(rows(book, PriceSheet::kDefaultTable), QStringList{"00002|99.00|7.00|含税"});
        // No opening or copy above asked the user anything.
        QVERIFY(prompter.shown.isEmpty());
    }

    // Rows cover a customer sheet and the default sheet on each engine, plus a customer whose
    // default table is empty.
    void saveStoresTheScreen_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("defaultMode");
        QTest::addColumn<bool>("emptyDefault");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("stored");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/customer")) << e << false << false << PriceSheet::kCustomerTable
                                                       << QStringList{"00001|3.50|7.00|不含运费"};
            // In default mode the row saved is the default row itself, whose Corp_code stays
            // blank.
            QTest::newRow(qPrintable(e + "/default sheet"))
                << e << true << false << PriceSheet::kDefaultTable << QStringList{"|3.50|7.00|不含运费"};
        }
        // Without a default row there is nothing to copy; saving inserts the customer's row.
        QTest::newRow("customer, empty default table")
            << "sqlite" << false << true << PriceSheet::kCustomerTable << QStringList{"00001|3.50|null|不含运费"};
    }
    void saveStoresTheScreen()
    {
        QFETCH(QString, engine);
        QFETCH(bool, defaultMode);
        QFETCH(bool, emptyDefault);
        QFETCH(QString, table);
        QFETCH(QStringList, stored);
        TestBook book(engine);
        login();
        fillDefault(book);
        // With every default row deleted, opening the customer's sheet has nothing to copy.
        if (emptyDefault)
            Database::exec(book.db(), "delete from base_Pelmora_Price_Table");
        ScriptedPrompter prompter;
        TBase_CustomerPrice_Frm f;
        // DefaultMode makes the form edit the default table; otherwise CorpCode picks the
        // customer's sheet.
        if (defaultMode)
            f.DefaultMode = 1;
        else
            f.CorpCode = "00001";
        f.show();
        QCOMPARE(f.cxButton1->isVisible(), !defaultMode);
        // A customer row exists after opening only in customer mode with a default row present: 1
        // for the plain customer row, 0 for the default-sheet and empty-default rows.
        QCOMPARE(rows(book, PriceSheet::kCustomerTable).size(), emptyDefault || defaultMode ? 0 : 1);
        type(f, "A101", "3.5");
        type(f, "A_Remark", "不含运费");
        QVERIFY(f.isModified());
        // cxButton3 saves; the prompter records the single success message.
        f.cxButton3->click();
        QCOMPARE(prompter.texts(), QStringList{"保存成功"});
        QVERIFY(!f.isModified());
        // After the save the editor shows the stored value in money format, so the typed 3.5 reads
        // 3.50.
        QCOMPARE(text(f, "A101"), QString("3.50"));
        // B203 is 7.00 where the copy supplied it and null in the empty-default case, because the
        // inserted row carries only the typed cells.
        QCOMPARE(rows(book, table), stored);
        // Closing after a save asks nothing.
        f.close();
        QVERIFY(!f.isVisible());
        // Still one recorded prompt: the close added none because the save cleared the modified
        // flag.
        QCOMPARE(prompter.shown.size(), 1);
    }

    // A default table of several rows: a save changes the row shown, never
    // the others (the tables have no key column).
    void saveWritesOnlyTheRowShown_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("defaultMode");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + "/default sheet")) << e << true;
            QTest::newRow(qPrintable(e + "/customer")) << e << false;
        }
    }
    void saveWritesOnlyTheRowShown()
    {
        QFETCH(QString, engine);
        QFETCH(bool, defaultMode);
        TestBook book(engine);
        login();
        fillDefault(book);
        // Two more default rows with blank codes and B203 values 8 and 9, so each of the three
        // rows can be told apart by B203 alone.
        Database::exec(book.db(), "insert into base_Pelmora_Price_Table (Corp_code, A101, B203) values ('', 20, 8)");
        Database::exec(book.db(), "insert into base_Pelmora_Price_Table (Corp_code, A101, B203) values ('', 30, 9)");
        // The table the form writes: the default table in default mode, the customer table
        // otherwise.
        const QString table = defaultMode ? PriceSheet::kDefaultTable : PriceSheet::kCustomerTable;
        // Lists A101|B203 of every row of that table, sorted so the comparison does not depend on
        // row order.
        auto cells = [&] {
            QStringList out;
            QSqlQuery q = Database::exec(book.db(), "select A101, B203 from " + table);
            while (q.next())
                out << Money::fromVariant(q.value(0)).toString(2) + "|" + Money::fromVariant(q.value(1)).toString(2);
            out.sort();
            return out;
        };
        ScriptedPrompter prompter;
        TBase_CustomerPrice_Frm f;
        if (defaultMode)
            f.DefaultMode = 1;
        else
            f.CorpCode = "00001";
        f.show();
        QStringList expected{"12.50|7.00", "20.00|8.00", "30.00|9.00"};
        QCOMPARE(cells(), expected);  // the customer got a copy of every row
        // Which of the three rows the form shows is not fixed here, so the shown row is identified
        // by its B203 text.
        const QString shownB203 = text(f, "B203");
        type(f, "A101", "3.5");
        f.cxButton3->click();
        QCOMPARE(prompter.texts(), QStringList{"保存成功"});
        // Only the expected entry with the shown B203 gets the new A101; for example a shown B203
        // of 8.00 turns 20.00|8.00 into 3.50|8.00 and leaves 12.50|7.00 and 30.00|9.00 as they
        // were.
        for (QString& row : expected)
            if (row.endsWith("|" + shownB203))
                row = "3.50|" + shownB203;
        // Sorted again, since the changed entry may now sort elsewhere.
        expected.sort();
        QCOMPARE(cells(), expected);
        // Saved again (the row's identity read anew), still only that row.
        const QString shownAgain = text(f, "B203");
        type(f, "A101", "4");
        f.cxButton3->click();
        // The same replacement for the second save with 4, so the row that held 3.50 becomes 4.00
        // when the same row is still shown.
        for (QString& row : expected)
            if (row.endsWith("|" + shownAgain))
                row = "4.00|" + shownAgain;
        expected.sort();
        QCOMPARE(cells(), expected);
    }

    // Columns: the answer to the overwrite question, whether the copy is made to fail, and the
    // A101 shown and stored afterwards.
    void takingTheDefault_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("stored");
        for (const QString& e : TestBook::engines()) {
            // Yes overwrites the customer's 1.00 with the default's 12.50.
            QTest::newRow(qPrintable(e + "/yes")) << e << "yes" << false << "12.50" << QStringList{"00001|12.50|7.00|含税"};
            // Yes with a failing copy leaves both the screen and the stored row at 1.00.
            QTest::newRow(qPrintable(e + "/failing copy keeps the old sheet"))
                << e << "yes" << true << "1.00" << QStringList{"00001|1.00|7.00|含税"};
        }
        // No leaves the sheet untouched; this case runs on SQLite only.
        QTest::newRow("no") << "sqlite" << "no" << false << "1.00" << QStringList{"00001|1.00|7.00|含税"};
    }
    void takingTheDefault()
    {
        QFETCH(QString, engine);
        QFETCH(QString, answer);
        QFETCH(bool, failing);
        QFETCH(QString, shown);
        QFETCH(QStringList, stored);
        TestBook book(engine);
        login();
        fillDefault(book);
        // Creates 00001's sheet and then sets its A101 to 1, so a successful take-over shows as a
        // change back to 12.50.
        PriceSheet::copyDefaultIfMissing(book.db(), "00001");
        Database::exec(book.db(), "update base_Pelmora_Customer_price_Table set A101=1 where Corp_code='00001'");
        if (failing) {
            // Another customer's sheet holds the default's A101, and A101 must be unique: the copy fails.
            PriceSheet::copyDefaultIfMissing(book.db(), "00009");
            // The index is built while the stored A101 values are still distinct (1 for 00001,
            // 12.5 for 00009); only the later overwrite of 00001 with 12.5 collides.
            Database::exec(book.db(), "create unique index ux_test_a101 on base_Pelmora_Customer_price_Table (A101)");
        }
        ScriptedPrompter prompter;
        // The queued answer goes to the overwrite question.
        prompter.answer(answer == "yes" ? QMessageBox::Yes : QMessageBox::No);
        TBase_CustomerPrice_Frm f;
        f.CorpCode = "00001";
        f.show();
        QCOMPARE(text(f, "A101"), QString("1.00"));
        // cxButton1 asks before overwriting the customer's sheet with the default.
        f.cxButton1->click();
        QCOMPARE(prompter.shown.first().text,
                 QString("该操作会获取单价表默认值，客户当前的单价表会覆盖，是否要继续操作？"));
        QCOMPARE(prompter.shown.size(), failing ? 2 : 1);  // the database's message
        if (failing)
            QCOMPARE(prompter.shown.last().icon, QMessageBox::Critical);
        // 12.50 only after a successful copy; a refused or failed copy keeps 1.00 on screen.
        QCOMPARE(text(f, "A101"), shown);
        QCOMPARE(rows(book, PriceSheet::kCustomerTable, "00001"), stored);
        // No outcome leaves the form marked modified, so closing would not ask to save.
        QVERIFY(!f.isModified());
    }

    void emptyingThenClosing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("stored");
        // No: the close drops the emptied screen and the stored values stay.
        QTest::newRow("no keeps the stored values") << "no" << QStringList{"00001|12.50|7.00|含税"};
        // Yes: the emptied sheet is saved, so every compared cell is null.
        QTest::newRow("yes stores the empty sheet") << "yes" << QStringList{"00001|null|null|null"};
    }
    void emptyingThenClosing()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, stored);
        TestBook book;
        login();
        fillDefault(book);
        ScriptedPrompter prompter;
        prompter.answer(answer == "yes" ? QMessageBox::Yes : QMessageBox::No);
        TBase_CustomerPrice_Frm f;
        f.CorpCode = "00001";
        f.show();
        // cxButton2 empties every editor except Corp_code and marks the sheet modified.
        f.cxButton2->click();
        for (const QString& c : PriceSheet::columns())
            if (c != "Corp_code")
                QCOMPARE(text(f, c), QString());
        QVERIFY(f.isModified());
        // cxButton4 closes; since the sheet is modified, the form first asks whether to save.
        f.cxButton4->click();
        QVERIFY(!f.isVisible());
        // The save question always appears; the success message follows only when it is answered
        // yes.
        QStringList expected{"该单价表已修改，是否要保存？"};
        if (answer == "yes")
            expected << "保存成功";
        QCOMPARE(prompter.texts(), expected);
        QCOMPARE(rows(book, PriceSheet::kCustomerTable), stored);
    }

    // Each row gives the form mode, whether the sheet is emptied first, the scripted answer, the
    // prompts expected, whether the report screen opens and the customer codes handed to it.
    void printing_data()
    {
        QTest::addColumn<bool>("defaultMode");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QStringList>("codes");
        // Asked by the print button when the sheet has unsaved edits.
        const QString ask = "该单价表已修改，保存前要先保存。是否要保存？";
        QTest::newRow("clean customer sheet") << false << false << "" << QStringList{} << true << QStringList{"00001"};
        // Refusing that save cancels printing, so no report screen is opened.
        QTest::newRow("emptied, no") << false << true << "no" << QStringList{ask} << false << QStringList{};
        QTest::newRow("emptied, yes") << false << true << "yes" << QStringList{ask, "保存成功"} << true
                                      << QStringList{"00001"};
        // The default sheet belongs to no customer and prints with an empty code list.
        QTest::newRow("default sheet") << true << false << "" << QStringList{} << true << QStringList{};
    }
    void printing()
    {
        QFETCH(bool, defaultMode);
        QFETCH(bool, emptied);
        QFETCH(QString, answer);
        QFETCH(QStringList, prompts);
        QFETCH(bool, printed);
        QFETCH(QStringList, codes);
        TestBook book;
        login();
        fillDefault(book);
        ScriptedPrompter prompter;
        // Rows that expect no prompt queue no answer.
        if (!answer.isEmpty())
            prompter.answer(answer == "yes" ? QMessageBox::Yes : QMessageBox::No);
        // Records each screen the form opens together with the fields handed over.
        ScriptOpener opener;
        TBase_CustomerPrice_Frm f;
        if (defaultMode)
            f.DefaultMode = 1;
        else
            f.CorpCode = "00001";
        f.show();
        if (emptied)
            f.cxButton2->click();
        // cxButton5 prints.
        f.cxButton5->click();
        QCOMPARE(prompter.texts(), prompts);
        QCOMPARE(opener.screens(), printed ? QStringList{"TReport_Pelmora_CustomerPrice_Frm"} : QStringList{});
        if (printed) {
            // The report receives the customers through the CorpCodes field as a string list.
            QCOMPARE(opener.opened.first().fields.value("CorpCodes").toStringList(), codes);
            if (emptied)  // saved before printing
                QCOMPARE(rows(book, PriceSheet::kCustomerTable), QStringList{"00001|null|null|null"});
        }
    }

    void noCustomerOpensNothing()
    {
        TestBook book;
        login();
        fillDefault(book);
        ScriptedPrompter prompter;
        TBase_CustomerPrice_Frm f;
        // Without CorpCode or DefaultMode the form shows the need-a-customer message and closes
        // instead of opening.
        f.show();
        QCOMPARE(prompter.texts(), QStringList{"请指定一个客户!"});
        // QTRY_VERIFY keeps processing events until the form is hidden or the wait runs out, so a
        // close posted after show() still counts.
        QTRY_VERIFY(!f.isVisible());
        QVERIFY(!f.isOpened());
        QCOMPARE(rows(book, PriceSheet::kCustomerTable), QStringList{});
        // No customer row was copied and the default row's code was not stamped.
        QCOMPARE(rows(book, PriceSheet::kDefaultTable), QStringList{"|12.50|7.00|含税"});
    }

    void refusedSaveKeepsTheScreen()
    {
        TestBook book;
        fillDefault(book);
        // Adds a user in a group other than the administrators and makes it current, so the rights
        // check refuses its save.
        Database::exec(book.db(), "insert into Sys_user (User_name, User_Group, type) values ('Bob', '销售组', 1)");
        CurrUser->SetValues("Bob", "销售组");
        ScriptedPrompter prompter;
        // Yes answers the save question asked on close, which leads into the rights check.
        prompter.answer(QMessageBox::Yes);
        TBase_CustomerPrice_Frm f;
        f.CorpCode = "00001";
        f.show();
        type(f, "B203", "8");
        // Closing with the unsaved B203 edit asks to save.
        f.close();
        // The save is refused by the rights check: the screen and its edits stay.
        QCOMPARE(prompter.texts(), QStringList({"该单价表已修改，是否要保存？", kNoRightText}));
        // The refused save also cancels the close.
        QVERIFY(f.isVisible());
        // The typed 8 is still shown unformatted, as it never went through a save.
        QCOMPARE(text(f, "B203"), QString("8"));
        QCOMPARE(rows(book, PriceSheet::kCustomerTable), QStringList{"00001|12.50|7.00|含税"});
        // No for the second close drops the edits, and the form goes.
        prompter.answer(QMessageBox::No);
        f.close();
        QVERIFY(!f.isVisible());
    }

    void reachedFromTheCustomerListAndPrinted()
    {
        Book book;
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        fillDefault(book);
        ScriptedPrompter prompter;
        ScriptOpener opener;
        QStringList printed;
        // Stays true only while every handed-over field sets a declared property.
        bool fieldsTaken = true;
        QString shownA101;
        opener.on("TReport_Pelmora_CustomerPrice_Frm", [&](const QVariantMap& fields) {
            // The print screen takes the field as it is handed over.
            TReport_Pelmora_CustomerPrice_Frm report;
            // QObject::setProperty returns false for a name that is not a declared Q_PROPERTY, so
            // any field the report cannot take clears fieldsTaken.
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                fieldsTaken = report.setProperty(it.key().toUtf8().constData(), it.value()) && fieldsTaken;
            printed = report.CorpCodes;
            // Reports the report screen as opened and ended with Rejected.
            return ScreenOpener::Result{true, QDialog::Rejected, {}};
        });
        // The price handler really shows the form, so its copy-on-open runs; cxButton5 then
        // prints, which reaches the report handler above, and cxButton4 closes the form.
        opener.on("TBase_CustomerPrice_Frm", [&](const QVariantMap& fields) {
            TBase_CustomerPrice_Frm f;
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                fieldsTaken = f.setProperty(it.key().toUtf8().constData(), it.value()) && fieldsTaken;
            f.show();
            shownA101 = text(f, "A101");
            f.cxButton5->click();
            f.cxButton4->click();
            // Passes on how the price form ended.
            return ScreenOpener::Result{true, f.result(), {}};
        });
        TForm_Client_List list;
        list.show();
        // Focuses a node of the client tree, then scans the rows shown, maps each to its source
        // row and makes the one with code 00002 current.
        list.cxDBTreeList2->focusId(t.A);
        DataGrid* g = list.cxGrid1DBTableView1;
        for (int r = 0; r < g->rowCountShown(); ++r)
            if (g->sourceValue(g->sourceRow(r), "Corp_code").toString() == "00002")
                g->setCurrentSourceRow(g->sourceRow(r));
        // Opens the price form for the current client through the screen opener.
        list.SpeedButton_CustomerPrice->click();
        // Two screens in order: the price form, then the report it printed.
        QCOMPARE(opener.screens(), QStringList({"TBase_CustomerPrice_Frm", "TReport_Pelmora_CustomerPrice_Frm"}));
        QCOMPARE(opener.opened.first().fields.value("CorpCode").toString(), QString("00002"));
        QVERIFY(fieldsTaken);
        QCOMPARE(shownA101, QString("12.50"));
        QCOMPARE(printed, QStringList{"00002"});
        // Only 00002 got a customer row; 00001 has a client row but its sheet was never opened.
        QCOMPARE(rows(book, PriceSheet::kCustomerTable), QStringList{"00002|12.50|7.00|含税"});
        QVERIFY(prompter.shown.isEmpty());
    }

    // A new book registers the screens and files the price form's actions under their parent
    // entries in Sys_Operation_Table.
    void newBookFilesTheScreens()
    {
        Book book;
        QVERIFY(ScreenOpener::isRegistered("TBase_CustomerPrice_Frm"));
        QVERIFY(ScreenOpener::isRegistered("TSys_TableFieldStatus_frm"));
        QVERIFY(ScreenOpener::isRegistered("TSys_TableFieldStatus_Edit_Frm"));
        // Lists one form's operation rows in id order as action<parent model@parent form, taking
        // the parent's form name from a self-join on Parent_ID.
        auto filed = [&](const char* form) {
            // On Postgres p.id is cast to text before the comparison with Parent_ID; with a left
            // join an unmatched parent leaves the part after @ empty.
            QSqlQuery q = Database::exec(book.db(), "select o.Action_Name, o.Parent_Model, p.Form_Name "
                                                    "from Sys_Operation_Table o left join Sys_Operation_Table p "
                                                    "on " + QString(book.isPostgres() ? "CAST(p.id AS VARCHAR(50))" : "p.id")
                                                        + " = o.Parent_ID where o.Form_Name=? order by o.id",
                                         {QString(form)});
            QStringList out;
            while (q.next())
                out << q.value(0).toString() + "<" + q.value(1).toString() + "@" + q.value(2).toString();
            return out;
        };
        // Four actions of the price form, each filed under the same parent entry on the client
        // list's form.
        QCOMPARE(filed("base_customerprice_frm"),
                 QStringList({"action_save<action_customerprice@form_client_list",
                              "action_setasdefault<action_customerprice@form_client_list",
                              "action_empty<action_customerprice@form_client_list",
                              "action_print<action_customerprice@form_client_list"}));
        QCOMPARE(filed("sys_tablefieldstatus_frm"),
                 QStringList({"action_add<action13@main_frm", "action_delete<action13@main_frm"}));
    }

    void rendered()
    {
        TestBook book;
        login();
        fillDefault(book);
        // More cells and remarks are filled so the shot shows values spread over the sheet.
        Database::exec(book.db(), "update base_Pelmora_Price_Table set B101=88, C201=1500, E203=0.5, "
                                  "D_Remark='五金另计', E_Remark='安装费另计'");
        ScriptedPrompter prompter;
        TBase_CustomerPrice_Frm f;
        f.CorpCode = "00001";
        f.show();
        // Lets layout and painting settle before the shot and the size checks.
        QTest::qWait(20);
        QVERIFY(GuiSupport::saveShot(&f, "customer_price"));
        // A visible captioned button may be at most 2 pixels narrower than its size hint; labels
        // below must reach their full hint width.
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                QVERIFY2(b->width() >= b->sizeHint().width() - 2, qPrintable(b->text()));
        for (QLabel* l : f.findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        // Every cell and remark is on the screen without scrolling.
        for (const QString& c : PriceSheet::columns()) {
            if (c == "Corp_code")
                continue;
            QWidget* e = f.editorOf(c);
            QVERIFY2(e && e->isVisible(), qPrintable(c));
            // The editor's rectangle, mapped into form coordinates, must lie inside the form.
            const QRect r(e->mapTo(&f, QPoint(0, 0)), e->size());
            QVERIFY2(f.rect().contains(r), qPrintable(c));
        }
        // A second form in default mode, shot on its own.
        TBase_CustomerPrice_Frm d;
        d.DefaultMode = 1;
        d.show();
        QTest::qWait(20);
        QVERIFY(GuiSupport::saveShot(&d, "default_price"));
    }
};

QTEST_MAIN(tst_CustomerPrice)
#include "tst_customerprice.moc"
