#pragma once
#include <QString>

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
