#include "MqttOptions.h"

#include "ground/SecretFile.h"

QByteArray MqttOptions::readPasswordFile(const QString& path)
{
    return SecretFile::read(path, QStringLiteral("the MQTT password file"));
}
