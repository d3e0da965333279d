/*
 * Holds the process-wide session records and fills them from config.ini in the program folder.
 * InitSession first calls FinalizeSession, so a repeated call frees the earlier records instead of
 * leaking them. It then derives the back end, the picture folder and the full title from the
 * SYS_Setting section. The small rule functions each map one setting text, and IsShowCustomFilter
 * applies one of them to the open ini file.
 */
#include "Public_unit.h"

#include "IniFile.h"
#include "ProgramFolder.h"

TUser* CurrUser = nullptr;
TAccountBook* CurrAccountBook = nullptr;
TSoftwareInfo* SoftwareInfo = nullptr;
IniFile* SysIniFile = nullptr;
QString PictureFolder;

bool DBTypeSelectsServer(const QString& dbType)
{
    // Upper-casing makes the match case-insensitive, so "sqlserver" also selects the server; any
    // other text, an empty one included, keeps the embedded back end.
    return dbType.toUpper() == QLatin1String("SQLSERVER");
}

QString PictureFolderFromSetting(const QString& picPath)
{
    // Only the exact lower-case "default" maps to Pic/Goods/ under the program folder; any other
    // text, empty included, is used as given.
    if (picPath == QLatin1String("default"))
        return ProgramFolder::path() + QStringLiteral("Pic/Goods/");
    return picPath;
}

bool ShowCustomFilterOn(const QString& value)
{
    return value.toLower() == QLatin1String("true");
}

bool IsShowCustomFilter()
{
    // Outside a session (SysIniFile null) this is false without reading anything.
    return SysIniFile && ShowCustomFilterOn(SysIniFile->ReadString("SYS_Setting", "ShowCustomFilter"));
}

void InitSession()
{
    FinalizeSession();
    CurrUser = new TUser();
    CurrAccountBook = new TAccountBook();
    SysIniFile = new IniFile(ProgramFolder::path() + QStringLiteral("config.ini"));
    SoftwareInfo = new TSoftwareInfo();
    SoftwareInfo->SoftName = QStringLiteral("Kelvora");
    SoftwareInfo->VersionText = QStringLiteral("3.0");
    SoftwareInfo->Edition = 0;
    SoftwareInfo->SoftName += QStringLiteral("单机版");
    // IsAccess is the negation: true for every value except SQLSERVER.
    SoftwareInfo->IsAccess = !DBTypeSelectsServer(SysIniFile->ReadString("SYS_Setting", "DBType"));
    PictureFolder = PictureFolderFromSetting(SysIniFile->ReadString("SYS_Setting", "picPath"));
    // Built last, so the title carries the edition suffix appended to SoftName before the version
    // text.
    SoftwareInfo->FullTitle = SoftwareInfo->SoftName + SoftwareInfo->VersionText;
}

void FinalizeSession()
{
    // Each pointer is nulled after deletion, so a second call, or the one InitSession makes first,
    // deletes nothing twice.
    delete CurrUser;
    CurrUser = nullptr;
    delete SysIniFile;
    SysIniFile = nullptr;
    delete CurrAccountBook;
    CurrAccountBook = nullptr;
    delete SoftwareInfo;
    SoftwareInfo = nullptr;
    PictureFolder.clear();
}
