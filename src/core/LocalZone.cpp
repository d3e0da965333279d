/*
 * Points TZ at /etc/localtime once, unless TZ is already set or the file is missing.
 */
#include "LocalZone.h"

#include <QFileInfo>
#include <QtGlobal>

#include <time.h>

namespace LocalZone {

void pinSystemZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace LocalZone
