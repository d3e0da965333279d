#include "BookSchema.h"

#include "ActionList.h"
#include "AppError.h"
#include "Database.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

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
    };
    for (const Macro& m : macros)
        sql.replace(QLatin1String(m.name), QLatin1String(pg ? m.postgres : m.sqlite));
    return sql;
}

// "table.column" (lower case) -> declared length, from every CREATE TABLE of
// the schema scripts.
QHash<QString, int> readLengths()
{
    QHash<QString, int> out;
    static const QRegularExpression table(QStringLiteral("CREATE\\s+TABLE\\s+(\\w+)\\s*\\((.*?)\\n\\s*\\)\\s*;"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(
        QStringLiteral("(?:^|,)\\s*(\\w+)\\s+(?:VARCHAR|CHAR|CHARACTER\\s+VARYING)\\s*\\(\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (const char* path : {":/sql/book.sql", ":/sql/system.sql"}) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(f.readAll());
        text.remove('\r');
        static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
        text.remove(comment);
        auto tables = table.globalMatch(text);
        while (tables.hasNext()) {
            const auto t = tables.next();
            const QString name = t.captured(1).toLower();
            auto cols = column.globalMatch(t.captured(2));
            while (cols.hasNext()) {
                const auto c = cols.next();
                out.insert(name + '.' + c.captured(1).toLower(), c.captured(2).toInt());
            }
        }
    }
    return out;
}

} // namespace

namespace BookSchema {

int maxLength(const QString& table, const QString& column)
{
    static const QHash<QString, int> lengths = readLengths();
    return lengths.value(table.toLower() + '.' + column.toLower(), -1);
}

int currentVersion() { return 1; }

QStringList statements(const QString& resourcePath, const QSqlDatabase& db)
{
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("缺少数据库脚本“%1”。").arg(resourcePath));
    const bool pg = Database::isPostgres(db);
    QStringList out;
    QString current;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (QString line : lines) {
        line.remove('\r');
        const QString t = line.trimmed();
        // Lines meant for one engine only: "--@sqlite ..." / "--@postgres ...".
        if (t.startsWith(QLatin1String("--@sqlite "))) {
            if (pg)
                continue;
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
            stmt.chop(1);
            out << expand(stmt, pg);
            current.clear();
        }
    }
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
    Database::exec(db, QStringLiteral("INSERT INTO Sys_user_Operation (User_name, Action_id) "
                                      "SELECT ?, o.id FROM Sys_Operation_Table o WHERE o.isControl <> 0 "
                                      "AND NOT EXISTS (SELECT 1 FROM Sys_user_Operation u "
                                      "WHERE u.User_name = ? AND u.Action_id = o.id) ORDER BY o.id"),
                   {QString::fromUtf16(kAdminGroup), QString::fromUtf16(kAdminGroup)});
    tx.commit();
}

} // namespace BookSchema
