#include "LocalTimeZone.h"

#include <QFileInfo>
#include <QtGlobal>

void readLocalTimeZoneOnce()
{
    static const char* const SystemZoneFile = "/etc/localtime";
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QString::fromLatin1(SystemZoneFile)))
        return;
    // The leading colon tells both glibc and Qt that a file follows.
    qputenv("TZ", QByteArray(":") + SystemZoneFile);
}
