/*
 * Works out the program folder in this order: an override from setPath, then the KELVORA_HOME
 * variable, then the executable's folder, then the current directory. Every answer ends with '/'.
 * resolveRelative turns a relative path from the settings into a path under that folder, refusing
 * anything that could lead outside it.
 */
#include "ProgramFolder.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// Empty means no override; setPath sets it and clears it.
QString g_override;

QString withSlash(QString p)
{
    if (!p.endsWith('/'))
        p += '/';
    return p;
}
}

QString ProgramFolder::path()
{
    if (!g_override.isEmpty())
        return g_override;
    // The variable is read again on each call, so a change takes effect at once.
    const QByteArray env = qgetenv("KELVORA_HOME");
    if (!env.isEmpty())
        return withSlash(QDir(QString::fromLocal8Bit(env)).absolutePath());
    // applicationDirPath needs an application object; without one, the current directory is used.
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

void ProgramFolder::setPath(const QString& folder)
{
    g_override = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

QString ProgramFolder::resolveRelative(const QString& relative)
{
    QString rel = relative;
    // Backslashes become '/' before the checks, so "..\\x" is caught as a ".." part.
    rel.replace('\\', '/');
    if (rel.trimmed().isEmpty())
        throw AppError(QStringLiteral("没有指定数据库文件的路径。"));
    // A drive letter such as "C:" is refused on every platform, not only where QDir counts it as
    // absolute.
    const bool drive = rel.size() >= 2 && rel[1] == ':';
    if (rel.startsWith('/') || drive || QDir::isAbsolutePath(rel))
        throw AppError(QStringLiteral("数据库路径“%1”不是程序目录下的相对路径。").arg(relative));
    // Empty parts are skipped, so "db//a.db" passes. Only a whole ".." part is refused, so "..a"
    // is allowed.
    const QStringList parts = rel.split('/', Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("..")))
        throw AppError(QStringLiteral("数据库路径“%1”不能指向程序目录之外。").arg(relative));
    // path() already ends with '/', so for example "db/Book1.db" becomes "<folder>/db/Book1.db".
    return path() + rel;
}
