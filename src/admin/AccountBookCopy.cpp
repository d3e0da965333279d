#include "AccountBookCopy.h"

#include "AppError.h"
#include "Database.h"
#include "ProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace {

struct ScopedConnection {
    QString name = QStringLiteral("bookcopy_") + QUuid::createUuid().toString(QUuid::Id128);
    ~ScopedConnection()
    {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
};

} // namespace

namespace AccountBookCopy {

void copyDatabase(const QString& sourceFile, const QString& targetFile)
{
    ScopedConnection c;
    {
        QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.name);
        // mode=ro: a missing source is an error, never a new empty file.
        src.setDatabaseName(QUrl::fromLocalFile(QFileInfo(sourceFile).absoluteFilePath())
                                .toString(QUrl::FullyEncoded)
                            + QStringLiteral("?mode=ro"));
        src.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (!src.open())
            throw DbError(src.lastError().text());
        Database::exec(src, QStringLiteral("PRAGMA busy_timeout=10000"));
        Database::exec(src, QStringLiteral("VACUUM INTO ?"), {QFileInfo(targetFile).absoluteFilePath()});
        src.close();
    }
}

TAccountBook create(const QSqlDatabase& systemDb, const QString& name, const QString& description,
                    const QString& sourceFilePath)
{
    const QString source = ProgramFolder::resolveRelative(sourceFilePath);
    if (!QFileInfo(source).isFile())
        throw AppError(QStringLiteral("找不到帐册文件“%1”，未创建新帐册。").arg(sourceFilePath));

    const QString databaseName =
        GetAutoIncrementValue(QStringLiteral("AccountBook"), QStringLiteral("DatabaseName"));
    const QString filePath = QStringLiteral("db/") + databaseName + QStringLiteral(".db");
    const QString target = ProgramFolder::resolveRelative(filePath);
    QDir().mkpath(QFileInfo(target).absolutePath());

    // Created here, exclusively and for the owner only: the copy fills it.
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            throw AppError(QStringLiteral("帐册文件“%1”已经存在，未创建新帐册。").arg(filePath));
        throw AppError(QStringLiteral("不能创建帐册文件“%1”：%2").arg(filePath, file.errorString()));
    }
    file.close();

    try {
        try {
            copyDatabase(source, target);
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("复制帐册文件失败，未创建新帐册：") + e.message());
        }
        TAccountBook book;
        try {
            QSqlQuery q = Database::exec(
                systemDb,
                QStringLiteral("INSERT INTO AccountBook (AccountBookName, DatabaseName, FilePath, description,"
                               " version, Builtdate, Type) VALUES (?,?,?,?,?,?,0) RETURNING id"),
                {name, databaseName, filePath, description, 1, QDate::currentDate().toString(Qt::ISODate)});
            if (!q.next())
                throw DbError(QStringLiteral("数据库没有返回新帐册的编号。"));
            book.ID = q.value(0).toInt();
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("新帐册登记失败：") + e.message());
        }
        book.AccountBookName = name;
        book.FilePath = filePath;
        book.type = 0;
        return book;
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

} // namespace AccountBookCopy
