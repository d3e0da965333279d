/*
 * Checks the rules for typed and stored text: dropping invisible, format and control characters,
 * counting lengths in characters rather than UTF-16 units, looking up column lengths in the
 * schema, and refusing at save time a value longer than its column. The engine-dependent slots run
 * once for each row that TestBook::addEngineRows adds, each on a fresh TestBook.
 * maxLengthAgreesWithTheEngine compares BookSchema::maxLength with the engine's own catalog, read
 * by engineLengths, so the schema lookup and the created tables cannot drift apart unnoticed. The
 * save and error slots drive a BatchTableModel on the unit table and match the exact Chinese
 * messages thrown as AppError or DbError.
 */
#include "AppError.h"
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "Database.h"
#include "Public_data_model.h"
#include "TestBook.h"
#include "TextRules.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

// Rules for typed text: invisible and control characters, lengths from the
// schema, and the last-line length check of a save, on every engine.
class tst_TextRules : public QObject {
    Q_OBJECT

    // "table.column" -> declared length, as the engine itself reports it.
    static QHash<QString, int> engineLengths(const QSqlDatabase& db)
    {
        // Keys are lower-cased on both branches, so comparing them with BookSchema::maxLength does
        // not depend on how each engine spells a table or column name.
        QHash<QString, int> out;
        if (Database::isPostgres(db)) {
            // PostgreSQL reports declared lengths in information_schema; columns without a
            // character limit come back NULL and coalesce turns them into -1, the value maxLength
            // gives for unlimited or unknown columns. The join with information_schema.tables
            // keeps only base tables of the current schema, so views are not counted.
            QSqlQuery q = Database::exec(db, "select table_name, column_name, coalesce(character_maximum_length, -1) "
                                             "from information_schema.columns c join information_schema.tables t "
                                             "using (table_schema, table_name) "
                                             "where table_schema = current_schema() and t.table_type = 'BASE TABLE'");
            while (q.next())
                out.insert(q.value(0).toString().toLower() + "." + q.value(1).toString().toLower(), q.value(2).toInt());
            return out;
        }
        QStringList tables;
        // SQLite keeps no catalog of lengths, so every user table is listed first, leaving out
        // SQLite's own sqlite_ tables, and then its declared types are read one table at a time.
        QSqlQuery t = Database::exec(db, "select name from sqlite_master where type='table' and name not like 'sqlite_%'");
        while (t.next())
            tables << t.value(0).toString();
        // Takes the number out of a declared type such as "varchar ( 50 )" in any letter case, so
        // capture 1 is "50"; types like TEXT or INTEGER do not match and are recorded as -1.
        static const QRegularExpression varchar("^\\s*VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)", QRegularExpression::CaseInsensitiveOption);
        for (const QString& table : tables) {
            QSqlQuery q = Database::exec(db, "PRAGMA table_info(" + table + ")");
            while (q.next()) {
                const auto m = varchar.match(q.value(2).toString());
                out.insert(table.toLower() + "." + q.value(1).toString().toLower(), m.hasMatch() ? m.captured(1).toInt() : -1);
            }
        }
        return out;
    }

private slots:
    void cleanKey_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("clean");
        // Each row gives cleanKey one kind of invisible character: the byte-order mark, zero-width
        // space, joiners, word joiner, soft hyphen, direction mark and a tag character beyond the
        // BMP are removed and the outer blanks trimmed. A CJK character stored as a surrogate pair
        // and the inner blanks are kept.
        QTest::newRow("byte-order mark only") << QString(QChar(0xFEFF)) << QString();
        QTest::newRow("zero width space inside") << QString("A\u200BB") << QString("AB");
        QTest::newRow("joiners, word joiner, blanks") << QString(" \u2060X\u200C\u200D ") << QString("X");
        QTest::newRow("soft hyphen, direction mark") << QString("a\u00ADb\u200E") << QString("ab");
        QTest::newRow("tag character outside the BMP") << (QString("k") + QString::fromUcs4(U"\U000E0041")) << QString("k");
        QTest::newRow("CJK outside the BMP kept") << QString::fromUcs4(U"\U00020BB7 7") << QString::fromUcs4(U"\U00020BB7 7");
        QTest::newRow("inner blanks kept") << QString(" 红 木 ") << QString("红 木");
    }
    void cleanKey()
    {
        QFETCH(QString, typed);
        QFETCH(QString, clean);
        QCOMPARE(TextRules::cleanKey(typed), clean);
    }

    void controlCharacters()
    {
        // The text holds NUL, unit separator, DEL and the C1 character 0x85, then a line feed and
        // a tab. With multiLine false all of them go; with true only the line feed and the tab
        // stay.
        const QString typed = QString("a") + QChar(0) + "b\x1f\x7f" + QChar(0x85) + "c\n\td";
        QCOMPARE(TextRules::withoutControlChars(typed, false), QString("abcd"));
        QCOMPARE(TextRules::withoutControlChars(typed, true), QString("abc\n\td"));
        // Format characters are not control characters: the edits leave them to the key rules.
        QCOMPARE(TextRules::withoutControlChars("A\u200BB", false), QString("A\u200BB"));
    }

    // The one rule of stored text: control characters go everywhere, format
    // characters in single-line text (names, codes); blanks stay.
    void storedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("stored");
        const QString nul(QChar(0));
        // The outer blanks of the name survive while the byte-order mark, NUL, zero-width space
        // and \x01 are dropped: unlike cleanKey, storedText does not trim.
        QTest::newRow("name") << QString(" \uFEFF王" + nul + "先\u200B生\x01 ") << false << QString(" 王先生 ");
        QTest::newRow("line break in a line") << QString("a\nb\tc") << false << QString("abc");
        // Multi-line text keeps its line break, tab and zero-width joiner and still loses NUL and
        // DEL.
        QTest::newRow("memo") << QString("a" + nul + "\nb\t\u200Dc\x7f") << true << QString("a\nb\t\u200Dc");
        QTest::newRow("plain") << QString("平开门 800x2000") << false << QString("平开门 800x2000");
    }
    void storedText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, multiLine);
        QFETCH(QString, stored);
        QCOMPARE(TextRules::storedText(typed, multiLine), stored);
    }

    void lengthsCountCharacters()
    {
        // The middle character lies outside the BMP and takes two UTF-16 units, so size() is 4
        // while TextRules::length is 3. Truncating to 2 keeps the whole pair instead of splitting
        // it, and a negative limit returns the text unchanged.
        const QString s = QString("a") + QString::fromUcs4(U"\U00020BB7") + "b";
        QCOMPARE(s.size(), 4);
        QCOMPARE(TextRules::length(s), 3);
        QCOMPARE(TextRules::truncated(s, 2), QString("a") + QString::fromUcs4(U"\U00020BB7"));
        QCOMPARE(TextRules::truncated(s, 1), QString("a"));
        QCOMPARE(TextRules::truncated(s, -1), s);
    }

    void maxLengthFromSchema_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        // The lookup ignores letter case in table and column names alike. It gives -1 for TEXT,
        // for numbers, and for unknown columns and tables.
        QTest::newRow("unit name") << "unit" << "Unit_name" << 50;
        QTest::newRow("any letter case") << "UNIT" << "UNIT_CODE" << 20;
        QTest::newRow("value-list entry name") << "Sys_Status_Describe" << "StatusName" << 20;
        QTest::newRow("customer code") << "client" << "corp_code" << 20;
        QTest::newRow("system table") << "AccountBook" << "FilePath" << 255;
        QTest::newRow("price sheet remark is TEXT") << "base_Pelmora_Price_Table" << "A_Remark" << -1;
        QTest::newRow("number") << "goods" << "Default_price" << -1;
        QTest::newRow("unknown column") << "goods" << "no_such" << -1;
        QTest::newRow("unknown table") << "no_such" << "code" << -1;
    }
    void maxLengthFromSchema()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, length);
        QCOMPARE(BookSchema::maxLength(table, column), length);
    }

    // Every column of a new book: the lookup says what the engine declared.
    void maxLengthAgreesWithTheEngine_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void maxLengthAgreesWithTheEngine()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        QList<QSqlDatabase> dbs{book.db()};
        // On SQLite the system connection is checked as well, so its tables must agree with
        // BookSchema too; on PostgreSQL only the book's connection is read.
        if (!book.isPostgres())
            dbs << TDataModule1::ADOConnection_system();
        int varchars = 0;
        for (const QSqlDatabase& db : dbs) {
            const QHash<QString, int> lengths = engineLengths(db);
            // The book's own catalog must yield more than 100 columns, so an empty result cannot
            // pass unnoticed; the system connection is exempt from this count.
            QVERIFY(lengths.size() > 100 || db.connectionName() != book.db().connectionName());
            for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
                const QStringList tc = it.key().split('.');
                QVERIFY2(BookSchema::maxLength(tc[0], tc[1]) == it.value(), qPrintable(it.key()));
                // Counts the columns that have a declared length. Together with the check after
                // the loop, this proves that real VARCHAR columns were compared, not only -1
                // against -1.
                varchars += it.value() > 0;
            }
        }
        QVERIFY(varchars > 100);
    }

    // The last line: a value longer than its column is not stored, on SQLite either.
    void saveRefusesTooLongValues_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void saveRefusesTooLongValues()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        // One stored row, so row 0 of the model is UN001 and the row count starts at 1.
        Database::exec(book.db(), "insert into unit (unit_code, Unit_name) values ('UN001', '个')");
        BatchTableModel m;
        m.setTable("unit");
        m.select();
        // The model reads the limit of Unit_name from the schema: 50 characters.
        QCOMPARE(m.maxLength(m.fieldIndex("Unit_name")), 50);

        // Edited row, then a new one: neither reaches the database.
        m.setValue(0, "Unit_name", QString(51, QChar(u'箱')));
        // Fifty-one CJK characters, each a single UTF-16 unit, exceed the limit by one. submitAll
        // must throw AppError before anything is written.
        try {
            m.submitAll();
            QFAIL("a 51-character name was sent");
        } catch (const AppError& e) {
            // Named as the engine reports the column.
            QCOMPARE(e.message().toLower(), QString("“unit_name”最多只能输入50个字符，现在是51个。"));
        }
        // The caption is set with a lower-case field name, yet the last message uses it for
        // Unit_name, so captions are matched regardless of letter case. It cannot show in the next
        // message, which is about unit_code.
        m.setFieldCaption("unit_name", "计量单位");
        const int row = m.appendRow();
        m.setValue(row, "unit_code", QString(21, 'X'));
        // Row 0 gets a valid name again, so the only fault left for submitRow is the new row's
        // 21-character code.
        m.setValue(0, "Unit_name", "个");
        m.setValue(row, "Unit_name", "件");
        try {
            // Only the new row is submitted, and its code is held to unit_code's limit of 20.
            m.submitRow(row);
            QFAIL("a 21-character code was sent");
        } catch (const AppError& e) {
            QCOMPARE(e.message().toLower(), QString("“unit_code”最多只能输入20个字符，现在是21个。"));
        }
        // After the refusal the model still holds its pending edits, and the table still has only
        // the first row.
        QVERIFY(m.isModified());
        QCOMPARE(Database::scalar(book.db(), "select count(*) from unit").toInt(), 1);

        // At the limit, counted in characters (CJK outside the BMP too), it is stored as typed.
        const QString name = QString(48, QChar(u'箱')) + QString::fromUcs4(U"\U00020BB7\U0001F600");
        // 48 BMP characters plus two outside it make 50 characters but 52 UTF-16 units, so this is
        // stored only if the limit counts characters.
        m.setValue(0, "Unit_name", name);
        m.setValue(row, "unit_code", QString(20, 'X'));
        // This submitAll writes the edited row 0 and the pending new row, whose 20-character code
        // is exactly at the limit; that gives two rows.
        m.submitAll();
        QCOMPARE(Database::scalar(book.db(), "select Unit_name from unit where unit_code='UN001'").toString(), name);
        QCOMPARE(Database::scalar(book.db(), "select count(*) from unit").toInt(), 2);

        // Too long in the caption's words once the grid named the field.
        m.setValue(0, "Unit_name", name + "x");
        try {
            // Again 51 characters. The message now uses the caption given to the field instead of
            // the column name, so it is compared without lower-casing.
            m.submitAll();
            QFAIL("a 51-character name was sent");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("“计量单位”最多只能输入50个字符，现在是51个。"));
        }
    }

    // An engine's error reaches the user in Chinese with the engine's text after it.
    void databaseErrorsAreWrittenInChinese_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void databaseErrorsAreWrittenInChinese()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        Database::exec(book.db(), "insert into unit (unit_code, Unit_name) values ('UN001', '个')");
        BatchTableModel m;
        m.setTable("unit");
        m.select();
        // The new row reuses UN001. The engine's unique constraint refuses it, not a check in the
        // model, so the error arrives as DbError.
        const int row = m.appendRow();
        m.setValue(row, "unit_code", "UN001");  // the unique code of the other row
        try {
            m.submitAll();
            QFAIL("a duplicate code was stored");
        } catch (const DbError& e) {
            const QString prefix = "数据库操作失败：";
            // The fixed prefix must be followed by more than a few characters of the engine's own
            // text.
            QVERIFY2(e.message().startsWith(prefix) && e.message().size() > prefix.size() + 5, qPrintable(e.message()));
            QVERIFY2(e.message().contains("unique", Qt::CaseInsensitive), qPrintable(e.message()));
        }
        try {
            // Database::exec throws DbError too, so a plain query against a missing table is
            // reported the same way, with the table name taken from the engine's message.
            Database::exec(book.db(), "select * from no_such_table");
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith("数据库操作失败：") && e.message().contains("no_such_table"),
                     qPrintable(e.message()));
        }
        // Engine text made only of blanks gives just the fixed sentence, which ends in a full stop
        // instead of a colon.
        QCOMPARE(Database::errorMessage("  "), QString("数据库操作失败。"));
    }
};

QTEST_MAIN(tst_TextRules)
#include "tst_textrules.moc"
