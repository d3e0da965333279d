// The shared query helpers and message boxes of Public_unit.
#include "Public_unit.h"

#include "AppError.h"
#include "Database.h"
#include "Numbering.h"
#include "Public_data_model.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// Each helper starts here, so a closed book connection fails with DbError before any statement is
// built.
QSqlDatabase mainConnection()
{
    QSqlDatabase db = TDataModule1::ADOConnection_Main();
    if (!db.isOpen())
        throw DbError(QStringLiteral("帐套数据库没有连接。"));
    return db;
}

TDataModule1& dataModule()
{
    // A missing data module and a disconnected one give the same error.
    if (!DataModule1 || !DataModule1->isConnected())
        throw DbError(QStringLiteral("帐套数据库没有连接。"));
    return *DataModule1;
}

// Table and column names that go into the statement text must be plain
// identifiers of the schema.
void checkNames(const QSqlDatabase& db, const QString& table, const QStringList& columns)
{
    // Table and column names are spliced into the statement text, so only these plain identifiers
    // are accepted.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A table name that is not an identifier gets an empty record and is reported as a missing
    // table. On PostgreSQL it is looked up in lower case, the form unquoted names take there.
    const QSqlRecord record = identifier.match(table).hasMatch()
                                  ? db.record(Database::isPostgres(db) ? table.toLower() : table)
                                  : QSqlRecord();
    if (record.isEmpty())
        throw DbError(QStringLiteral("数据库中没有表“%1”。").arg(table));
    for (const QString& c : columns) {
        // Every column must be an identifier and present in the table's record; the first that
        // fails names itself in the error.
        if (!identifier.match(c).hasMatch() || record.indexOf(c) < 0)
            throw DbError(QStringLiteral("表“%1”中没有字段“%2”。").arg(table, c));
    }
}

void runOn(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    // A fresh query replaces the one held, so the previous result is dropped. Without values the
    // text runs directly; with values it is prepared, and value i is bound to the i-th '?'.
    q = QSqlQuery(mainConnection());
    if (values.isEmpty()) {
        if (!q.exec(sql))
            Database::fail(q);
        return;
    }
    if (!q.prepare(sql))
        Database::fail(q);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        Database::fail(q);
}

} // namespace

QString GetAutoIncrementValue(const QString& TableName, const QString& FieldName, bool IsStatus)
{
    if (IsStatus)
        return NextStatusValue(TableName, FieldName);
    return Numbering::draw(mainConnection(), TableName, FieldName);
}

QString NextStatusValue(const QString& TableName, const QString& FieldName)
{
    return Numbering::nextStatusValue(mainConnection(), TableName, FieldName);
}

QVariant GetFieldValueByKey(const QString& TableName, const QString& KeyField, const QVariant& KeyValue,
                            const QString& ResultField)
{
    QSqlDatabase db = mainConnection();
    // Only KeyValue is bound; the three names go into the text and are checked first.
    checkNames(db, TableName, {KeyField, ResultField});
    // For example, ("Goods", "ID", 5, "Name") runs "SELECT Name FROM Goods WHERE ID = ? LIMIT 1"
    // with 5 bound.
    QSqlQuery q = Database::exec(db,
                                 QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1").arg(ResultField, TableName, KeyField),
                                 {KeyValue});
    if (!q.next())
        return QVariant();
    return q.value(0);
}

void OpenQry(const QString& sql, const QVariantList& values)
{
    // Checks the connection itself as well as the data module's own state.
    mainConnection();
    runOn(dataModule().ADOQuery_Qry(), sql, values);
}

void ExecQrycmd(const QString& sql, const QVariantList& values)
{
    mainConnection();
    runOn(dataModule().ADOQuery_Qrycmd(), sql, values);
}

QString ValueListLookupSql()
{
    // Ordering by length first sorts numeric texts by value: "2" comes before "10".
    return QStringLiteral("SELECT d.StatusValue, d.StatusName FROM Sys_Status_Describe d, Sys_Status_Describe_head h "
                          "WHERE d.ParamentName = h.paramentName "
                          "AND LOWER(h.TableName) = LOWER(?) AND LOWER(h.FieldName) = LOWER(?) "
                          "ORDER BY LENGTH(d.StatusValue), d.StatusValue");
}
