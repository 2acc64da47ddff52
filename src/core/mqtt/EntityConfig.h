#pragma once

#include "MqttMessage.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One entity as Home Assistant's MQTT discovery is told of it. Empty texts
// are left out of the config.
struct EntityConfig
{
    QString component = QStringLiteral("sensor"); // or "binary_sensor"
    // The unique id, also the object id: "<stack id>_...", made of topic-safe texts.
    QString objectId;
    // Without the device's name: Home Assistant shows "Device Entity".
    QString name;
    QString stateTopic;
    QString valueTemplate;
    QString deviceClass;
    QString unit;
    QString stateClass;
    QString entityCategory; // "diagnostic" or empty
    int precision = -1;     // suggested display precision; -1: none
    bool enabledByDefault = true;
    QStringList options; // an enum sensor's states
    // Every one must say "online" for the entity to be available.
    QStringList availability;
    int expireAfterS = 0; // 0: never expires
    QJsonObject device;

    // The retained config under `discoveryPrefix`, with `origin` naming who sent it.
    MqttMessage message(const QString& discoveryPrefix, const QJsonObject& origin) const;
    QString topic(const QString& discoveryPrefix) const;
    // "sensor.<object id>" in the lower case Home Assistant's entity ids take.
    QString defaultEntityId() const;
};
