#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

class IniFile;

// The logged-in user. The password is never kept in memory after the check.
class TUser {
public:
    TUser(const QString& user_name = QString(), const QString& User_Group = QString())
        : user_name(user_name), User_Group(User_Group) {}
    void SetValues(const QString& name, const QString& group)
    {
        user_name = name;
        User_Group = group;
    }
    QString user_name;
    QString User_Group;
};

// The chosen account book: a copy of one AccountBook row.
class TAccountBook {
public:
    qint32 ID = 0;
    QString AccountBookName;
    QString FilePath;
    qint32 type = 0;
};

// Fixed facts about the running program.
class TSoftwareInfo {
public:
    QString SoftName;
    bool IsAccess = true;   // true: the embedded (file) back end; false: the server
    QString VersionText;
    QString FullTitle;
    quint8 Edition = 0;
};

extern TUser* CurrUser;
extern TAccountBook* CurrAccountBook;
extern TSoftwareInfo* SoftwareInfo;
extern IniFile* SysIniFile;
extern QString PictureFolder;

// Application title before the main window exists.
inline constexpr const char* kStartupTitle = "Minvesk";

// Creates the session records and opens config.ini in the program folder.
void InitSession();
// Frees them again (reverse of InitSession).
void FinalizeSession();

// The rules of the start-up settings, exposed for the few callers that need
// them on a value at hand.
bool DBTypeSelectsServer(const QString& dbType);
QString PictureFolderFromSetting(const QString& picPath);
bool ShowCustomFilterOn(const QString& value);
bool IsShowCustomFilter();

// ---------------------------------------------------------------------------
// Shared helpers on the book connection (DataModule1->ADOConnection_Main).
// Database errors are thrown as DbError with the engine's message; refusals
// meant for the user as AppError.
// ---------------------------------------------------------------------------

// The next code or document number of the key (TableName, FieldName), stored
// at once as the key's counter (see Numbering). With IsStatus, the pair names
// a value list instead and the result is NextStatusValue; nothing is stored.
QString GetAutoIncrementValue(const QString& TableName, const QString& FieldName, bool IsStatus = false);
// The highest entry number of the value list bound to the pair, plus one.
QString NextStatusValue(const QString& TableName, const QString& FieldName);
// digits + 1, with zeros in front up to `width` digits; a longer result is
// returned whole. Throws AppError when `digits` is not a number.
QString IncZeroPad(const QString& digits, int width);

// The value of ResultField in the first row of TableName whose KeyField
// equals KeyValue (bound), or a null QVariant when there is no such row.
// The names are checked against the schema first.
QVariant GetFieldValueByKey(const QString& TableName, const QString& KeyField, const QVariant& KeyValue,
                            const QString& ResultField);
// Runs a select on DataModule1->ADOQuery_Qry(), which holds the result until
// the next call. Values are bound to the '?' placeholders in order.
void OpenQry(const QString& sql, const QVariantList& values = {});
// Runs a command on DataModule1->ADOQuery_Qrycmd().
void ExecQrycmd(const QString& sql, const QVariantList& values = {});

// The entries (StatusValue, StatusName) of the value list bound to a
// (table, column) pair, in number order; bind the table and the column name.
// The pair matches in any letter case on both engines.
QString ValueListLookupSql();

