/*
 * Creates a new account book as a SQLite copy of an existing one, and clears away copies that were
 * cut off. VACUUM INTO writes the copy into a uniquely named temporary file beside the target,
 * which stays under an flock while create runs. The file is then renamed to db/<DatabaseName>.db,
 * and only after that is the book's row inserted into the system database. A failure before the
 * rename removes the temporary file, and a failure after it removes the renamed file.
 * removeStaleCopies deletes only temporary files whose lock it can take, so a copy another process
 * still holds is left alone.
 */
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

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Gives each copy its own uniquely named connection, so two copies never share one, and removes
// that connection when the scope ends.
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

const QLatin1String kPartSuffix(".newbook");

// An exclusive lock on a file for as long as the object lives: a copy in
// progress holds it, so that no other program takes its file for stale.
struct FileLock {
    int fd = -1;
    explicit FileLock(const QString& file)
    {
        fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes the attempt fail at once instead of waiting while another process holds
        // the lock; the descriptor is then closed and held() is false. A missing or unopenable
        // file also leaves held() false.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~FileLock()
    {
        // Closing the descriptor releases the flock.
        if (fd >= 0)
            ::close(fd);
    }
    bool held() const { return fd >= 0; }
};

} // namespace

namespace AccountBookCopy {

void removeStaleCopies(const QString& folder)
{
    const QDir dir(folder);
    const QStringList parts = dir.entryList({QStringLiteral("*") + kPartSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : parts) {
        const QString file = dir.filePath(name);
        // The file is removed while this lock is held. A file whose lock is held elsewhere is
        // skipped.
        const FileLock lock(file);
        if (lock.held())
            Database::removeSqliteFile(file);
    }
}

void copyDatabase(const QString& sourceFile, const QString& targetFile)
{
    ScopedConnection c;
    {
        // The handle lives in an inner block so it is destroyed before ScopedConnection's
        // destructor calls removeDatabase; Qt expects no handle to a connection to remain when it
        // is removed.
        QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.name);
        // mode=ro: a missing source is an error, never a new empty file.
        src.setDatabaseName(QUrl::fromLocalFile(QFileInfo(sourceFile).absoluteFilePath())
                                .toString(QUrl::FullyEncoded)
                            + QStringLiteral("?mode=ro"));
        src.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (!src.open())
            throw DbError(src.lastError().text());
        // If a writer holds the source locked, the copy waits up to 10000 ms before VACUUM INTO
        // fails.
        Database::exec(src, QStringLiteral("PRAGMA busy_timeout=10000"));
        // The target path is made absolute and bound as a parameter. SQLite requires the VACUUM
        // INTO target to be missing or empty, and the empty file that create makes meets this.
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

    // isSymLink is checked as well because exists() follows links and reports false for a link
    // whose target is missing.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw AppError(QStringLiteral("帐册文件“%1”已经存在，未创建新帐册。").arg(filePath));

    // The copy is made under a name of its own in the same folder and gets
    // the book's name only when complete: a copy that is cut off never looks
    // like a book.
    const QString part = target + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(12)
                         + kPartSuffix;
    QFile file(part);
    // NewOnly fails if the name already exists, and the file is readable and writable only by its
    // owner. The empty file is closed at once; it serves only as the copy target and the thing the
    // lock is taken on.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw AppError(QStringLiteral("不能创建帐册文件“%1”：%2").arg(filePath, file.errorString()));
    file.close();
    // The lock is held until create returns, so removeStaleCopies in another program skips this
    // file during the copy.
    const FileLock lock(part);

    try {
        try {
            copyDatabase(source, part);
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("复制帐册文件失败，未创建新帐册：") + e.message());
        }
        // Never over an existing file (renamed without replacing).
        if (!file.rename(target)) {
            // A rename that failed because the target appeared gets the "already exists" message;
            // any other failure gets the file's error text.
            if (QFileInfo::exists(target))
                throw AppError(QStringLiteral("帐册文件“%1”已经存在，未创建新帐册。").arg(filePath));
            throw AppError(QStringLiteral("不能创建帐册文件“%1”：%2").arg(filePath, file.errorString()));
        }
    } catch (...) {
        // Only the temporary file exists at this point, because nothing in this block throws after
        // a successful rename.
        Database::removeSqliteFile(part);
        throw;
    }

    try {
        TAccountBook book;
        try {
            // The row is committed only after the returned id has been read. finish() releases the
            // query before the commit.
            Database::Transaction t(systemDb);
            QSqlQuery q = Database::exec(
                systemDb,
                QStringLiteral("INSERT INTO AccountBook (AccountBookName, DatabaseName, FilePath, description,"
                               " version, Builtdate, Type) VALUES (?,?,?,?,?,?,0) RETURNING id"),
                {name, databaseName, filePath, description, 1, QDate::currentDate().toString(Qt::ISODate)});
            if (!q.next())
                throw DbError(QStringLiteral("数据库没有返回新帐册的编号。"));
            book.ID = q.value(0).toInt();
            q.finish();
            t.commit();
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("新帐册登记失败：") + e.message());
        }
        book.AccountBookName = name;
        book.FilePath = filePath;
        book.type = 0;
        return book;
    } catch (...) {
        // The book file is removed so that no file is left without a row. The drawn DatabaseName
        // stays used.
        Database::removeSqliteFile(target);
        throw;
    }
}

} // namespace AccountBookCopy
