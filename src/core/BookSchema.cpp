/*
 * Builds and upgrades the book and system databases from SQL scripts stored as Qt resources, for
 * both SQLite and PostgreSQL. statementsOfText splits script text into statements, keeps only the
 * lines tagged for the current engine, and lets expand replace the {{...}} macros with each
 * engine's type words. upgradeBook reads the stored version and, in one transaction, runs every
 * pending upgrade step, recreates the views and writes the new version. fileNewCommands files any
 * screen commands that the operation table lacks and grants only those to the administrators'
 * group. readTypes and readLengths parse the scripts' CREATE TABLE statements into lookup tables,
 * which declaredType and maxLength build on first use.
 */
#include "BookSchema.h"

#include "ActionCatalog.h"
#include "AppError.h"
#include "Database.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace {

using ActionCatalog::asciiLower;

// Plain text replacement of every macro token, in table order, e.g. "id {{AUTOID}}" becomes "id
// SERIAL PRIMARY KEY" on PostgreSQL and "id INTEGER PRIMARY KEY AUTOINCREMENT" on SQLite; a macro
// whose text is empty for the engine simply vanishes and leaves its surrounding spaces.
QString expand(QString sql, bool pg)
{
    struct Macro {
        const char* name;
        const char* sqlite;
        const char* postgres;
    };
    static const Macro macros[] = {
        {"{{AUTOID}}", "INTEGER PRIMARY KEY AUTOINCREMENT", "SERIAL PRIMARY KEY"},
        {"{{DATETIME}}", "DATETIME", "TIMESTAMP"},
        {"{{FLOAT}}", "REAL", "DOUBLE PRECISION"},
        {"{{BLOB}}", "BLOB", "BYTEA"},
        {"{{NOCASE}}", "COLLATE NOCASE", ""},
        // A stored ROUND(SUM(..), 2): the type that expression has on each engine.
        {"{{SUM}}", "REAL", "NUMERIC"},
        {"{{WITHOUT_ROWID}}", "WITHOUT ROWID", ""},
    };
    // No replacement text contains "{{", so a later macro name can never match text that an
    // earlier replacement produced.
    for (const Macro& m : macros)
        sql.replace(QLatin1String(m.name), QLatin1String(pg ? m.postgres : m.sqlite));
    return sql;
}

// Throws AppError when the resource cannot be opened; the content is decoded as UTF-8.
QString resourceText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("缺少数据库脚本“%1”。").arg(path));
    return QString::fromUtf8(f.readAll());
}

// The program's upgrade steps. Append a step for every change of the book
// schema (and make the same change in book.sql); never alter a step that has
// been released.
const QList<BookSchema::UpgradeStep>& ownSteps()
{
    // Entry i moves a book from version i+1 to i+2, so the first entry is step 2, and
    // currentVersion is 1 plus the number of steps. An entry with empty SQL and no run still
    // raises the version, and the views are recreated after every upgrade. If resourceText throws
    // while this list is being built, the static stays uninitialized and the next call tries
    // again.
    static const QList<BookSchema::UpgradeStep> steps = {
        // 2: covering indexes for the per-quotation sums of the views.
        {QStringLiteral(
             "DROP INDEX IF EXISTS ix_Quotation_Detail_HeadNo;\n"
             "CREATE INDEX ix_Quotation_Detail_HeadNo_sums ON Quotation_Detail "
             "(HeadNo, Total_Price, Gain_Money, QTY, purchase_Price);\n"
             "DROP INDEX IF EXISTS ix_Receipt_Head_QuotationNo;\n"
             "CREATE INDEX ix_Receipt_Head_QuotationNo_sums ON Receipt_Head (QuotationNo, keyin_Date, TotalPrice);\n"),
         {}},
        // 3: the customer's name with the id, for searches by a part of the name;
        // and receipt lines inserted whole are not written a second time.
        {QStringLiteral("CREATE INDEX ix_Quotation_Head_Add_ClientName ON Quotation_Head (Add_ClientName, id);\n"
                        "--@sqlite DROP TRIGGER tr_Receipt_Detail_whole_ins;\n"
                        "--@sqlite CREATE TRIGGER tr_Receipt_Detail_whole_ins AFTER INSERT ON Receipt_Detail WHEN typeof(NEW.QTY) NOT IN ('integer', 'null') OR typeof(NEW.Price) NOT IN ('integer', 'null') OR typeof(NEW.Total_Price) NOT IN ('integer', 'null') BEGIN UPDATE Receipt_Detail SET QTY = CAST(ROUND(QTY) AS INTEGER), Price = CAST(ROUND(Price) AS INTEGER), Total_Price = CAST(ROUND(Total_Price) AS INTEGER) WHERE id = NEW.id; END;\n"), {}},
        // 4: the distinct customer names of the quotation heads, kept by triggers,
        // for searches by a part of the name.
        {QStringLiteral(
             "CREATE TABLE Quotation_Head_ClientName (\n  Add_ClientName VARCHAR(50) PRIMARY KEY\n);\n"
             "INSERT INTO Quotation_Head_ClientName (Add_ClientName) "
             "SELECT DISTINCT Add_ClientName FROM Quotation_Head WHERE Add_ClientName IS NOT NULL;\n"
             "--@sqlite CREATE TRIGGER tr_Quotation_Head_ClientName_ins AFTER INSERT ON Quotation_Head WHEN NEW.Add_ClientName IS NOT NULL BEGIN INSERT INTO Quotation_Head_ClientName (Add_ClientName) SELECT NEW.Add_ClientName WHERE NOT EXISTS (SELECT 1 FROM Quotation_Head_ClientName WHERE Add_ClientName = NEW.Add_ClientName); END;\n"
             "--@sqlite CREATE TRIGGER tr_Quotation_Head_ClientName_upd AFTER UPDATE OF Add_ClientName ON Quotation_Head WHEN NEW.Add_ClientName IS NOT NULL BEGIN INSERT INTO Quotation_Head_ClientName (Add_ClientName) SELECT NEW.Add_ClientName WHERE NOT EXISTS (SELECT 1 FROM Quotation_Head_ClientName WHERE Add_ClientName = NEW.Add_ClientName); END;\n"
             "--@postgres CREATE FUNCTION fn_Quotation_Head_ClientName() RETURNS trigger AS $$ BEGIN INSERT INTO Quotation_Head_ClientName (Add_ClientName) VALUES (NEW.Add_ClientName) ON CONFLICT DO NOTHING; RETURN NULL; END $$ LANGUAGE plpgsql;\n"
             "--@postgres CREATE TRIGGER tr_Quotation_Head_ClientName_ins AFTER INSERT ON Quotation_Head FOR EACH ROW WHEN (NEW.Add_ClientName IS NOT NULL) EXECUTE FUNCTION fn_Quotation_Head_ClientName();\n"
             "--@postgres CREATE TRIGGER tr_Quotation_Head_ClientName_upd AFTER UPDATE OF Add_ClientName ON Quotation_Head FOR EACH ROW WHEN (NEW.Add_ClientName IS NOT NULL AND NEW.Add_ClientName IS DISTINCT FROM OLD.Add_ClientName) EXECUTE FUNCTION fn_Quotation_Head_ClientName();\n"),
         {}},
        // 5: the quotation sums computed once per quotation (views only).
        {QString(), {}},
        // 6: the quotation list read whole through its own view; the order-form
        // lines' sums read from an index.
        {QStringLiteral("DROP INDEX IF EXISTS ix_Pelmora_Order_Form_Detail_head;\n"
                        "CREATE INDEX IF NOT EXISTS ix_Pelmora_Order_Form_Detail_head_sums ON Pelmora_Order_Form_Detail "
                        "(Head_Code, Total_Price);\n"),
         {}},
        // 7: the per-quotation sums stored in Quotation_Sums, kept by triggers.
        {resourceText(QStringLiteral(":/sql/book_upgrade_7.sql")), {}},
        // 8: receipts read in date and amount order from an index alone (the
        // profit statistics stream in their order); it replaces the date index.
        {QStringLiteral("DROP INDEX IF EXISTS ix_Receipt_Head_keyin_Date;\n"
                        "CREATE INDEX IF NOT EXISTS ix_Receipt_Head_keyin_Date_sums ON Receipt_Head "
                        "(keyin_Date, TotalPrice, QuotationNo);\n"),
         {}},
    };
    return steps;
}

// Steps appended after the program's own steps; only testing::setExtraUpgradeSteps fills this
// list.
QList<BookSchema::UpgradeStep>& extraSteps()
{
    static QList<BookSchema::UpgradeStep> steps;
    return steps;
}

// Drops the book's views and creates them again from book.sql, so that they
// see the columns of the upgraded tables.
void recreateViews(const QSqlDatabase& db)
{
    // Anchored at the start: statementsOfText returns trimmed statements, so a view's CREATE
    // begins at position 0.
    static const QRegularExpression viewName(QStringLiteral("^CREATE\\s+VIEW\\s+(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList creates, names;
    for (const QString& s : BookSchema::statements(QStringLiteral(":/sql/book.sql"), db)) {
        const QRegularExpressionMatch m = viewName.match(s);
        if (m.hasMatch()) {
            creates << s;
            names << m.captured(1);
        }
    }
    // Later views may read earlier ones: drop in reverse order.
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        Database::exec(db, QStringLiteral("DROP VIEW IF EXISTS ") + names[i]);
    // Created in script order, so a view that reads an earlier one finds it already present.
    for (const QString& s : creates)
        Database::exec(db, s);
}

// The declared type of every column of the book and system tables
// ("NUMERIC(18,2)", "INTEGER", "DATETIME"), upper case, by "table.column" (lower case), from every CREATE TABLE of the schema scripts.
QHash<QString, QString> readTypes()
{
    // The table pattern lazily takes the body up to a line that holds only ")", optionally
    // followed by the WITHOUT_ROWID macro, and then ";"; a table whose closing parenthesis is not
    // on its own line is not read.
    QHash<QString, QString> out;
    static const QRegularExpression table(
        QStringLiteral("CREATE\\s+TABLE\\s+(\\w+)\\s*\\((.*?)\\n\\s*\\)\\s*(?:\\{\\{WITHOUT_ROWID\\}\\}\\s*)?;"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    // A column is a name at the start of a line or after a comma, followed by a macro token or by
    // a word with an optional (n) or (n,m); constraints after the type are ignored. For example,
    // "Price NUMERIC(18, 2) NOT NULL" yields "NUMERIC(18,2)" once the spaces are removed.
    static const QRegularExpression column(
        QStringLiteral("(?:^|,)\\s*(\\w+)\\s+(\\{\\{\\w+\\}\\}|\\w+(?:\\s*\\(\\s*\\d+\\s*(?:,\\s*\\d+\\s*)?\\))?)"),
        QRegularExpression::MultilineOption);
    for (const char* path : {":/sql/book.sql", ":/sql/system.sql"}) {
        QFile f(QString::fromLatin1(path));
        // A missing script is skipped silently here, unlike resourceText, which throws.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(f.readAll());
        // Carriage returns are removed so that the table pattern's "\n\s*\)" also matches files
        // with CRLF line ends.
        text.remove('\r');
        static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
        // Comments, including the engine-only "--@" lines, are removed, so parentheses or
        // semicolons in them cannot end a table early, and engine-only statements are never read.
        text.remove(comment);
        auto tables = table.globalMatch(text);
        while (tables.hasNext()) {
            const auto t = tables.next();
            const QString name = t.captured(1).toLower();
            auto cols = column.globalMatch(t.captured(2));
            while (cols.hasNext()) {
                const auto c = cols.next();
                QString type = c.captured(2).toUpper();
                type.remove(QLatin1Char(' '));
                // Macro types are stored by macro name, not engine text: "{{DATETIME}}" becomes
                // "DATETIME", and "{{FLOAT}}" becomes "FLOAT".
                type.remove(QLatin1String("{{"));
                type.remove(QLatin1String("}}"));
                // Keys are "table.column" in lower case; since system.sql is read after book.sql,
                // an equal key from it replaces the earlier entry.
                out.insert(name + '.' + c.captured(1).toLower(), type);
            }
        }
    }
    return out;
}

// The declared length of every text column, by "table.column".
QHash<QString, int> readLengths()
{
    QHash<QString, int> out;
    // Only types that are exactly VARCHAR(n) or CHAR(n) count, e.g. "VARCHAR(50)" gives 50;
    // "NUMERIC(18,2)" gives no entry.
    static const QRegularExpression text(QStringLiteral("^(?:VARCHAR|CHAR)\\((\\d+)\\)$"));
    const QHash<QString, QString> types = readTypes();
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        if (const auto m = text.match(it.value()); m.hasMatch())
            out.insert(it.key(), m.captured(1).toInt());
    return out;
}

} // namespace

namespace BookSchema {

QList<UpgradeStep> upgradeSteps() { return ownSteps() + extraSteps(); }

// Version 1 is the base schema, which no step produces.
int currentVersion() { return 1 + int(upgradeSteps().size()); }

void testing::setExtraUpgradeSteps(const QList<UpgradeStep>& steps) { extraSteps() = steps; }

int bookVersion(const QSqlDatabase& db)
{
    // MAX over an empty table returns NULL, which is refused here; a value that is not a number
    // reads as 0 and is refused later by the check for versions below 1.
    const QVariant v = Database::scalar(db, QStringLiteral("SELECT MAX(version) FROM Sys_Schema_Version"));
    if (v.isNull())
        throw DbError(QStringLiteral("帐套数据库中没有版本记录（表 Sys_Schema_Version 为空）。"));
    return v.toInt();
}

bool upgradeBook(const QSqlDatabase& db)
{
    // The first read happens outside any transaction, so a book that is already current opens
    // none.
    const int target = currentVersion();
    auto refuseNewer = [&](int version) {
        if (version > target)
            throw AppError(QStringLiteral("该帐套的数据库版本（%1）比本程序支持的版本（%2）新，"
                                          "请使用新版本的程序打开。")
                               .arg(version)
                               .arg(target));
    };
    int version = bookVersion(db);
    refuseNewer(version);
    if (version == target)
        return false;

    // The second read, every step and the version row all share this transaction; the commit comes
    // only after the version row is written.
    Database::Transaction tx(db);
    // Another program may have upgraded meanwhile: look again under the lock.
    if (Database::isPostgres(db))
        Database::exec(db, QStringLiteral("LOCK TABLE Sys_Schema_Version IN SHARE ROW EXCLUSIVE MODE"));
    version = bookVersion(db);
    refuseNewer(version);
    if (version == target)
        return false;
    // A version below 1 has no step to start from, since steps[v - 1] would fall before the list.
    if (version < 1)
        throw AppError(QStringLiteral("帐套数据库的版本（%1）无效。").arg(version));
    try {
        const QList<UpgradeStep> steps = upgradeSteps();
        // For example, a book at version 3 with a target of 8 runs steps[2] through steps[6], the
        // SQL of each before its run function.
        for (int v = version; v < target; ++v) {
            const UpgradeStep& step = steps[v - 1];
            for (const QString& s : statementsOfText(step.sql, db))
                Database::exec(db, s);
            if (step.run)
                step.run(db);
        }
        recreateViews(db);
        // Sys_Schema_Version holds a single row afterward, with the target version.
        Database::exec(db, QStringLiteral("DELETE FROM Sys_Schema_Version"));
        Database::exec(db, QStringLiteral("INSERT INTO Sys_Schema_Version (version) VALUES (?)"), {target});
        tx.commit();
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("帐套数据库从版本 %1 升级到版本 %2 失败，帐套未作任何修改：%3")
                          .arg(version)
                          .arg(target)
                          .arg(e.message()));
    }
    return true;
}

int fileNewCommands(const QSqlDatabase& db)
{
    // Each filed command becomes "action/form" in ASCII lower case, so filed rows and catalog
    // entries compare regardless of letter case.
    auto filed = [&] {
        QSet<QString> out;
        QSqlQuery q = Database::exec(db, QStringLiteral("SELECT Action_Name, Form_Name FROM Sys_Operation_Table"));
        while (q.next())
            out.insert(asciiLower(q.value(0).toString()) + QLatin1Char('/') + asciiLower(q.value(1).toString()));
        return out;
    };
    // Stops at the first catalog command whose "action/form" key is not yet filed.
    auto missing = [&](const QSet<QString>& have) {
        for (const ActionCatalog::Screen& s : ActionCatalog::all())
            for (const ActionInfo& a : s.actions())
                if (!have.contains(asciiLower(a.name) + QLatin1Char('/') + asciiLower(s.formName)))
                    return true;
        return false;
    };
    // Usually everything is filed: one read and done.
    if (!missing(filed()))
        return 0;

    Database::Transaction tx(db);
    // Serializes programs that file at the same moment, as the lock in upgradeBook does.
    if (Database::isPostgres(db))
        Database::exec(db, QStringLiteral("LOCK TABLE Sys_Operation_Table IN SHARE ROW EXCLUSIVE MODE"));
    const int before = Database::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Sys_Operation_Table")).toInt();
    // Taken before registerAll, so the grant below covers only ids above it; an empty table gives
    // NULL, which is treated as 0 so that every filed row is granted.
    const QVariant maxId = Database::scalar(db, QStringLiteral("SELECT MAX(id) FROM Sys_Operation_Table"));
    ActionCatalog::registerAll(db);
    // Only the rows filed just now: a right that an administrator took away
    // from the group stays taken away.
    Database::exec(db,
                   QStringLiteral("INSERT INTO Sys_user_Operation (User_name, Action_id) "
                                  "SELECT ?, o.id FROM Sys_Operation_Table o "
                                  "WHERE o.id > ? AND COALESCE(o.isControl, 1) <> 0 ORDER BY o.id"),
                   {QString::fromUtf16(kAdminGroup), maxId.isNull() ? 0 : maxId.toInt()});
    const int after = Database::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Sys_Operation_Table")).toInt();
    tx.commit();
    // The number of rows registerAll added, e.g. 40 before and 43 after returns 3.
    return after - before;
}

// The upgrade runs first and the filing after it; each opens its own transaction, and filing
// happens even when no upgrade was needed.
void prepareBook(const QSqlDatabase& db)
{
    upgradeBook(db);
    fileNewCommands(db);
}

int maxLength(const QString& table, const QString& column)
{
    // Built on the first call; lookups ignore letter case through toLower, and a column with no
    // text length gives -1.
    static const QHash<QString, int> lengths = readLengths();
    return lengths.value(table.toLower() + '.' + column.toLower(), -1);
}

QString declaredType(const QString& table, const QString& column)
{
    // Returns an empty string for an unknown table or column.
    static const QHash<QString, QString> types = readTypes();
    return types.value(table.toLower() + '.' + column.toLower());
}


QStringList statements(const QString& resourcePath, const QSqlDatabase& db)
{
    return statementsOfText(resourceText(resourcePath), db);
}

// A statement ends at a line whose trimmed text ends with ";". A ";" inside a line does not split
// it, so a one-line trigger with "BEGIN ...; END;" stays one statement.
QStringList statementsOfText(const QString& sql, const QSqlDatabase& db)
{
    const bool pg = Database::isPostgres(db);
    QStringList out;
    QString current;
    const QStringList lines = sql.split('\n');
    for (QString line : lines) {
        line.remove('\r');
        const QString t = line.trimmed();
        // Lines meant for one engine only: "--@sqlite ..." / "--@postgres ...".
        if (t.startsWith(QLatin1String("--@sqlite "))) {
            if (pg)
                continue;
            // 10 is the length of "--@sqlite ", so the rest of the line is kept as ordinary SQL;
            // 12 below is the length of "--@postgres ".
            line = t.mid(10);
        } else if (t.startsWith(QLatin1String("--@postgres "))) {
            if (!pg)
                continue;
            line = t.mid(12);
        } else if (t.startsWith(QLatin1String("--")) || t.isEmpty()) {
            continue;
        }
        current += line + '\n';
        if (line.trimmed().endsWith(';')) {
            QString stmt = current.trimmed();
            // The final ";" is removed before the macros are expanded.
            stmt.chop(1);
            out << expand(stmt, pg);
            current.clear();
        }
    }
    // Text after the last ";" still becomes a statement of its own.
    if (!current.trimmed().isEmpty())
        out << expand(current.trimmed(), pg);
    return out;
}

void createSystemDatabase(const QSqlDatabase& db)
{
    Database::Transaction tx(db);
    for (const QString& s : statements(QStringLiteral(":/sql/system.sql"), db))
        Database::exec(db, s);
    tx.commit();
}

// Builds the tables and the seed in one transaction, sets the super user's password hash and
// records currentVersion, so a new book never needs an upgrade.
void createBook(const QSqlDatabase& db, const QString& adminPasswordHash)
{
    Database::Transaction tx(db);
    for (const QString& s : statements(QStringLiteral(":/sql/book.sql"), db))
        Database::exec(db, s);
    for (const QString& s : statements(QStringLiteral(":/sql/book_seed.sql"), db))
        Database::exec(db, s);
    Database::exec(db,
                   QStringLiteral("UPDATE Sys_user SET password=? WHERE User_name=? AND type=1"),
                   {adminPasswordHash, QString::fromUtf16(kSuperUser)});
    Database::exec(db, QStringLiteral("INSERT INTO Sys_Schema_Version (version) VALUES (?)"),
                   {currentVersion()});
    // The commands of every screen that the seed does not list yet; the
    // administrators' group holds every controlled one of them too.
    ActionCatalog::registerAll(db);
    // Here "isControl <> 0" leaves out rows whose isControl is NULL, unlike the COALESCE in
    // fileNewCommands. NOT EXISTS skips grants that the seed already lists.
    Database::exec(db, QStringLiteral("INSERT INTO Sys_user_Operation (User_name, Action_id) "
                                      "SELECT ?, o.id FROM Sys_Operation_Table o WHERE o.isControl <> 0 "
                                      "AND NOT EXISTS (SELECT 1 FROM Sys_user_Operation u "
                                      "WHERE u.User_name = ? AND u.Action_id = o.id) ORDER BY o.id"),
                   {QString::fromUtf16(kAdminGroup), QString::fromUtf16(kAdminGroup)});
    tx.commit();
}

} // namespace BookSchema
