#include "MqttOptions.h"

#include "ground/SecretFile.h"
#include "core/storage/OwnerOnlyFile.h"
#include "ground/AppError.h"

QByteArray MqttOptions::readPasswordFile(const QString& path, const std::function<void(const QString&)>& notice)
{
    // As the credential files are: private, or not used at all.
    if (const auto said = OwnerOnlyFile::restrict(path)) {
        if (!OwnerOnlyFile::isPrivate(path))
            throw AppError(*said);
        if (notice)
            notice(*said);
    }
    return SecretFile::read(path, QStringLiteral("the MQTT password file"));
}
