/*
 * Holds the program's global data module: the system SQLite database, the book database (SQLite or
 * PostgreSQL, per the settings), two shared queries and the unit and Sys_user models.
 * ConnectDatabases wraps connectOrThrow and turns an AppError into a notice and a request to
 * terminate. connectOrThrow first drops the objects bound to old connections, then opens both
 * databases, prepares the book's schema and builds the shared objects. The global DataModule1
 * pointer is cleared when the instance it names is destroyed.
 */
#include "Public_data_model.h"

#include "AppError.h"
#include "AppTerminate.h"
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "CoreNotice.h"
#include "Database.h"
#include "Encode.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "Public_unit.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlTableModel>

TDataModule1* DataModule1 = nullptr;

QString ModelTableName(const QSqlDatabase& db, const QString& table)
{
    // For example, "Sys_user" becomes "sys_user" on PostgreSQL and stays as it is on SQLite.
    return Database::isPostgres(db) ? table.toLower() : table;
}

TDataModule1::TDataModule1(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1"));
}

TDataModule1::~TDataModule1()
{
    // Queries and models go first, so none still uses a connection when it is removed below.
    m_qry.reset();
    m_qrycmd.reset();
    delete m_unit;
    delete m_sysUser;
    for (const char* name : {kMainConnection, kSystemConnection}) {
        if (QSqlDatabase::contains(QLatin1String(name))) {
            QSqlDatabase::database(QLatin1String(name), false).close();
            QSqlDatabase::removeDatabase(QLatin1String(name));
        }
    }
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

QSqlDatabase TDataModule1::ADOConnection_Main()
{
    return QSqlDatabase::database(QLatin1String(kMainConnection), false);
}

QSqlDatabase TDataModule1::ADOConnection_system()
{
    return QSqlDatabase::database(QLatin1String(kSystemConnection), false);
}

void TDataModule1::DataModuleCreate()
{
    // The old book connection is closed before it is opened again under the same name.
    if (QSqlDatabase::contains(QLatin1String(kMainConnection)))
        ADOConnection_Main().close();
    ConnectDatabases();
}

void TDataModule1::ConnectDatabases()
{
    // Stays false when connecting fails.
    m_connected = false;
    try {
        connectOrThrow();
        m_connected = true;
    } catch (const AppError& e) {
        // A pending book path is dropped on failure, so it is neither tried again nor written to
        // config.ini.
        m_bookPath.clear();
        // SoftwareInfo may not exist yet this early; the startup title stands in for it.
        CoreNotice::show(SoftwareInfo ? SoftwareInfo->FullTitle : QString::fromLatin1(kStartupTitle), e.message());
        AppTerminate::request();
    }
}

void TDataModule1::connectOrThrow()
{
    // Models and queries hold the old connections; drop them first.
    m_qry.reset();
    m_qrycmd.reset();
    delete m_unit;
    m_unit = nullptr;
    delete m_sysUser;
    m_sysUser = nullptr;

    // A damaged file says so, with the engine's own words.
    auto checkFile = [](const QSqlDatabase& db, const QString& file, const QString& what) {
        const QString damage = Database::sqliteDamage(db, file);
        if (!damage.isEmpty())
            throw DbError(QStringLiteral("%1文件“%2”已损坏，不能使用：%3").arg(what, file, damage));
    };
    const QString folder = ProgramFolder::path();
    // The system database always lives at db/System.db under the program folder.
    const QString systemFile = folder + QStringLiteral("db/System.db");
    checkFile(Database::openSqlite(QLatin1String(kSystemConnection), systemFile), systemFile,
              QStringLiteral("系统数据库"));

    QSqlDatabase book;
    // isNull rather than isEmpty: only a path that was never set, or was cleared, falls back to
    // config.ini.
    const bool newPath = !m_bookPath.isNull();
    const QString rel = newPath ? m_bookPath : SysIniFile->ReadString(QStringLiteral("db"), QStringLiteral("path"));
    // An IsAccess setup keeps its book as an SQLite file under the program folder.
    if (SoftwareInfo->IsAccess) {
        const QString file = ProgramFolder::resolveRelative(rel);
        book = Database::openSqlite(QLatin1String(kMainConnection), file);
        checkFile(book, file, QStringLiteral("帐套数据库"));
    } else {
        const QString server = SysIniFile->ReadString(QStringLiteral("SQL_SERVER"), QStringLiteral("server"));
        auto plain = [](const QString& key) {
            // These server settings are stored scrambled and are read as bytes, unscrambled, then
            // decoded as UTF-8.
            return QString::fromUtf8(UnscrambleIniValue(SysIniFile->ReadBytes(QStringLiteral("SQL_SERVER"), key)));
        };
        book = Database::openPostgres(QLatin1String(kMainConnection), server, plain(QStringLiteral("Database")),
                                      plain(QStringLiteral("Username")), plain(QStringLiteral("password")));
    }

    // An older book is upgraded and new commands are filed before any use.
    BookSchema::prepareBook(book);

    m_qry = std::make_unique<QSqlQuery>(book);
    m_qrycmd = std::make_unique<QSqlQuery>(book);

    auto openTable = [&](const QString& table) {
        auto* model = new QSqlTableModel(nullptr, book);
        model->setTable(ModelTableName(book, table));
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
        // A failed select deletes the model and throws its error, or says the table is missing
        // when the error has no text.
        if (!model->select()) {
            const QString msg = model->lastError().text().trimmed();
            delete model;
            throw DbError(msg.isEmpty() ? QStringLiteral("帐套数据库中没有表“%1”。").arg(table) : msg);
        }
        return model;
    };
    m_unit = new BatchTableModel();
    m_unit->setDatabase(book);
    // A unit model that failed to set up is deleted here, so m_unit never points at a half-built
    // model.
    try {
        m_unit->setTable(QStringLiteral("unit"));
        m_unit->select();
    } catch (...) {
        delete m_unit;
        m_unit = nullptr;
        throw;
    }
    m_sysUser = openTable(QStringLiteral("Sys_user"));

    if (newPath) {
        // The new book path is saved only after every step above has succeeded.
        SysIniFile->WriteString(QStringLiteral("DB"), QStringLiteral("Path"), rel);
        m_bookPath.clear();
    }
}
