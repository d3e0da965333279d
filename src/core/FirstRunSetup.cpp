/*
 * Prepares a program folder for its first run. ensure() creates the db and picture folders,
 * default config.ini entries, and System.db with its first book listed. It then picks the book
 * config.ini names and creates that SQLite book when its file is missing. writeServerSettings()
 * stores scrambled server credentials in config.ini, and initServerBook() reads them back to build
 * a book on an empty server database.
 */
#include "FirstRunSetup.h"

#include "AppError.h"
#include "BookSchema.h"
#include "Database.h"
#include "Encode.h"
#include "IniFile.h"
#include "PasswordHash.h"
#include "ProgramFolder.h"

#include <QDate>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

namespace {

const QString kFirstBookName = QStringLiteral("默认帐套");
const QString kFirstDatabaseName = QStringLiteral("UserAccountBook001");

QString tempConnectionName()
{
    return QStringLiteral("setup_") + QUuid::createUuid().toString(QUuid::Id128);
}

// Closes and removes the named connection when the scope ends. Every function declares it before
// its QSqlDatabase handle, so that handle is destroyed first and removeDatabase finds no copy
// still in use.
struct ScopedConnection {
    QString name = tempConnectionName();
    ~ScopedConnection()
    {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
};

QString checkedPassword(const std::function<QString()>& askPassword)
{
    const QString pw = askPassword();
    if (pw.isEmpty())
        throw AppError(QStringLiteral("总控账户的密码不能为空。"));
    return pw;
}

} // namespace

namespace FirstRunSetup {

void createBookFile(const QString& filePath, const QString& adminPassword)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Hashing runs before the file exists, so a failure here leaves nothing on disk.
    const QString hash = PasswordHash::hash(adminPassword);
    {
        ScopedConnection c;
        QSqlDatabase db = Database::createSqlite(c.name, filePath);
        try {
            BookSchema::createBook(db, hash);
        } catch (...) {
            db.close();
            Database::removeSqliteFile(filePath);
            throw;
        }
    }
}

Result ensure(const QString& programFolder, const std::function<QString()>& askPassword)
{
    Result r;
    QString folder = QDir(programFolder).absolutePath() + '/';
    QDir().mkpath(folder + QStringLiteral("db"));
    QDir().mkpath(folder + QStringLiteral("Pic/Goods"));
    const QString savedFolder = ProgramFolder::path();
    // resolveRelative below resolves against this folder. Restore puts the previous path back on
    // every exit, including a throw.
    ProgramFolder::setPath(folder);
    struct Restore {
        QString f;
        ~Restore() { ProgramFolder::setPath(f); }
    } restore{savedFolder};

    IniFile ini(folder + QStringLiteral("config.ini"));
    // The defaults are written only into a new config.ini, so existing settings stay as they are.
    if (!QFileInfo::exists(ini.fileName())) {
        ini.WriteString(QStringLiteral("SYS_Setting"), QStringLiteral("picPath"), QStringLiteral("default"));
        ini.WriteString(QStringLiteral("SYS_Setting"), QStringLiteral("ShowCustomFilter"), QStringLiteral("false"));
    }

    const QString systemPath = folder + QStringLiteral("db/System.db");
    ScopedConnection sys;
    QSqlDatabase sysDb;
    // A new System.db gets its schema and one book row of Type 0, whose relative file is
    // db/UserAccountBook001.db. A failure deletes the file again.
    if (!QFileInfo::exists(systemPath)) {
        sysDb = Database::createSqlite(sys.name, systemPath);
        try {
            BookSchema::createSystemDatabase(sysDb);
            Database::exec(sysDb,
                           QStringLiteral("INSERT INTO AccountBook (AccountBookName, DatabaseName, FilePath, "
                                          "description, version, Builtdate, Type) VALUES (?,?,?,?,?,?,0)"),
                           {kFirstBookName, kFirstDatabaseName,
                            QStringLiteral("db/") + kFirstDatabaseName + QStringLiteral(".db"),
                            QStringLiteral("首个帐套"), 1, QDate::currentDate().toString(Qt::ISODate)});
        } catch (...) {
            sysDb.close();
            Database::removeSqliteFile(systemPath);
            throw;
        }
        r.createdSystemDatabase = true;
    } else {
        sysDb = Database::openSqlite(sys.name, systemPath);
    }

    // The book that config.ini names, else the remembered or the first listed one.
    QString rel = ini.ReadString(QStringLiteral("DB"), QStringLiteral("Path"));
    if (rel.isEmpty()) {
        const QString rememberedId = ini.ReadString(QStringLiteral("DefaultSetting"), QStringLiteral("AccountBook"));
        // The CASE ordering puts the remembered id first and otherwise takes the lowest id. An
        // empty or non-numeric remembered value gives toInt() 0 and so just the lowest id: with a
        // remembered "3" and rows 1 and 3 it picks 3. Both values are written back, so the next
        // run reads DB/Path directly.
        QSqlQuery q = Database::exec(
            sysDb, QStringLiteral("SELECT id, FilePath FROM AccountBook WHERE Type=0 ORDER BY "
                                  "CASE WHEN id=? THEN 0 ELSE 1 END, id LIMIT 1"),
            {rememberedId.toInt()});
        if (!q.next())
            throw AppError(QStringLiteral("系统数据库中没有可用的帐套。"));
        rel = q.value(1).toString();
        ini.WriteString(QStringLiteral("DefaultSetting"), QStringLiteral("AccountBook"), q.value(0).toString());
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Path"), rel);
    }
    r.bookPath = rel;
    const QString bookFile = ProgramFolder::resolveRelative(rel);
    const QString iniType = ini.ReadString(QStringLiteral("SYS_Setting"), QStringLiteral("DBType"));
    // DBType is compared without regard to case. For a server book no file is checked or created
    // here.
    const bool server = iniType.toUpper() == QLatin1String("SQLSERVER");
    if (!server && !QFileInfo::exists(bookFile)) {
        // askPassword is called only when the book file must be created.
        createBookFile(bookFile, checkedPassword(askPassword));
        r.createdBook = true;
    }
    return r;
}

void writeServerSettings(const QString& programFolder, const QString& server, const QString& database,
                         const QString& user, const QByteArray& password)
{
    // Only the server value is trimmed before this check; database and user must be non-empty as
    // given.
    if (server.trimmed().isEmpty() || database.isEmpty() || user.isEmpty())
        throw AppError(QStringLiteral("服务器、数据库和用户名都不能为空。"));
    auto stored = [](const QByteArray& plain, const QString& what) {
        const QByteArray s = ScrambleIniValue(plain);
        // An empty result for a non-empty input means the scrambled form would hold a line break
        // or NUL. An empty input stays empty and is stored as such.
        if (s.isEmpty() && !plain.isEmpty())
            throw AppError(QStringLiteral("%1无法以加密形式保存在 config.ini 中，请换一个值。").arg(what));
        return s;
    };
    const QByteArray db = stored(database.toUtf8(), QStringLiteral("数据库名"));
    const QByteArray usr = stored(user.toUtf8(), QStringLiteral("用户名"));
    const QByteArray pw = stored(password, QStringLiteral("密码"));
    // The server address is written as plain text, so line breaks are rejected here instead.
    if (server.contains('\n') || server.contains('\r'))
        throw AppError(QStringLiteral("服务器地址无效。"));

    const QString file = QDir(programFolder).absolutePath() + QStringLiteral("/config.ini");
    IniFile ini(file);
    const QString section = QStringLiteral("SQL_SERVER");
    ini.WriteString(section, QStringLiteral("server"), server.trimmed());
    ini.WriteBytes(section, QStringLiteral("Database"), db);
    ini.WriteBytes(section, QStringLiteral("Username"), usr);
    ini.WriteBytes(section, QStringLiteral("password"), pw);
    // It holds the server password now.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

void initServerBook(const QString& programFolder, const std::function<QString()>& askPassword)
{
    IniFile ini(QDir(programFolder).absolutePath() + QStringLiteral("/config.ini"));
    auto plain = [&](const QString& key) {
        // UnscrambleIniValue reverses the scrambling that writeServerSettings applied.
        return QString::fromUtf8(UnscrambleIniValue(ini.ReadBytes(QStringLiteral("SQL_SERVER"), key)));
    };
    ScopedConnection c;
    QSqlDatabase db = Database::openPostgres(c.name, ini.ReadString(QStringLiteral("SQL_SERVER"), QStringLiteral("server")),
                                             plain(QStringLiteral("Database")), plain(QStringLiteral("Username")),
                                             plain(QStringLiteral("password")));
    // An existing sys_user table in the current schema is taken as an existing book, and the
    // database is left untouched.
    const QVariant n = Database::scalar(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                           "WHERE table_schema=current_schema() AND table_name='sys_user'"));
    if (n.toInt() > 0)
        throw AppError(QStringLiteral("服务器数据库中已经有帐套数据，未作任何修改。"));
    // The password is asked for only after that check passes, so no prompt appears when setup is
    // refused.
    BookSchema::createBook(db, PasswordHash::hash(checkedPassword(askPassword)));
}

} // namespace FirstRunSetup
