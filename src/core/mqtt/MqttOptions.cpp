#include "MqttOptions.h"

#include "core/storage/OwnerOnlyFile.h"

#include "ground/AppError.h"

#include <QFile>

QByteArray MqttOptions::readPasswordFile(const QString& path, const std::function<void(const QString&)>& notice)
{
    // As the credential files are: private, or not used at all.
    if (const auto said = OwnerOnlyFile::restrict(path)) {
        if (!OwnerOnlyFile::isPrivate(path))
            throw AppError(*said);
        if (notice)
            notice(*said);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("Cannot read the MQTT password file %1: %2").arg(path, file.errorString()));
    // A password file holds one line; a second line would be a mistake, not part of it.
    QByteArray password = file.readLine(4096);
    while (password.endsWith('\n') || password.endsWith('\r'))
        password.chop(1);
    if (password.isEmpty())
        throw AppError(QStringLiteral("The MQTT password file %1 is empty").arg(path));
    return password;
}
