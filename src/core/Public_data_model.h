#pragma once
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

class QSqlTableModel;
class BatchTableModel;

// The data module: the two database connections and the few data-access
// objects that several screens share.
class TDataModule1 : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kMainConnection = "ADOConnection_Main";
    static constexpr const char* kSystemConnection = "ADOConnection_system";

    explicit TDataModule1(QObject* parent = nullptr);
    ~TDataModule1() override;

    // The connections by their fixed names.
    static QSqlDatabase ADOConnection_Main();
    static QSqlDatabase ADOConnection_system();

    // Creation handler: closes the book connection and connects both.
    void DataModuleCreate();
    // (Re)opens the system database, the book and the two shared tables from
    // config.ini. On failure shows the error's message and asks the
    // application to terminate; returns normally either way.
    void ConnectDatabases();
    // The book file (relative to the program folder) for the next connections
    // in place of config.ini's [DB] Path; it is written there only once the
    // book has opened.
    void setBookPath(const QString& relativePath) { m_bookPath = relativePath; }
    // True after the last ConnectDatabases succeeded.
    bool isConnected() const { return m_connected; }

    // Shared queries on the book connection (see OpenQry / ExecQrycmd).
    QSqlQuery& ADOQuery_Qry() { return *m_qry; }
    QSqlQuery& ADOQuery_Qrycmd() { return *m_qrycmd; }

    // The units of measure, a batch table shared by the units screen and
    // every unit look-up.
    BatchTableModel* ADOTable_Unit() const { return m_unit; }
    QSqlTableModel* ADOTable_Sys_user() const { return m_sysUser; }

private:
    void connectOrThrow();
    std::unique_ptr<QSqlQuery> m_qry;
    std::unique_ptr<QSqlQuery> m_qrycmd;
    BatchTableModel* m_unit = nullptr;
    QSqlTableModel* m_sysUser = nullptr;
    bool m_connected = false;
    QString m_bookPath;
};

extern TDataModule1* DataModule1;

// Table names handed to Qt models: PostgreSQL folds unquoted names to lower
// case, and the models quote what they are given.
QString ModelTableName(const QSqlDatabase& db, const QString& table);
