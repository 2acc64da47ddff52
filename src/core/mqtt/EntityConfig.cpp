/*
 * Builds the topic and the JSON payload of one Home Assistant discovery config. Names, ids, state
 * topic, device and origin go in unconditionally; an optional key is added when its field differs
 * from "not set", which otherwise leaves Home Assistant's own default in force.
 */
#include "EntityConfig.h"

#include <QJsonArray>
#include <QJsonDocument>

QString EntityConfig::topic(const QString& discoveryPrefix) const
{
    return QStringLiteral("%1/%2/%3/config").arg(discoveryPrefix, component, objectId);
}

QString EntityConfig::defaultEntityId() const
{
    QString id = objectId.toLower();
    // "sensor" with the object id "AB-12_voltage" gives "sensor.ab_12_voltage".
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    return component + QLatin1Char('.') + id;
}

MqttMessage EntityConfig::message(const QString& discoveryPrefix, const QJsonObject& origin) const
{
    QJsonObject json{
        {"name", name},
        {"unique_id", objectId},
        // Both: object_id for Home Assistant before 2025.10, default_entity_id after.
        {"object_id", objectId},
        {"default_entity_id", defaultEntityId()},
        {"state_topic", stateTopic},
        {"device", device},
        {"origin", origin},
    };
    if (!valueTemplate.isEmpty())
        json.insert("value_template", valueTemplate);
    if (!availability.isEmpty()) {
        QJsonArray list;
        for (const QString& topic : availability)
            list.append(QJsonObject{
                {"topic", topic}, {"payload_available", "online"}, {"payload_not_available", "offline"}});
        json.insert("availability", list);
        // With "all", a single topic saying "offline" makes the entity unavailable.
        json.insert("availability_mode", "all");
    }
    if (!deviceClass.isEmpty())
        json.insert("device_class", deviceClass);
    if (!unit.isEmpty())
        json.insert("unit_of_measurement", unit);
    if (!stateClass.isEmpty())
        json.insert("state_class", stateClass);
    if (!entityCategory.isEmpty())
        json.insert("entity_category", entityCategory);
    // Zero is a real precision, so only negative values are left out.
    if (precision >= 0)
        json.insert("suggested_display_precision", precision);
    if (!enabledByDefault)
        json.insert("enabled_by_default", false);
    if (!options.isEmpty())
        json.insert("options", QJsonArray::fromStringList(options));
    // The alarm entities' template renders exactly these two texts, so they must change together.
    if (component == QLatin1String("binary_sensor")) {
        json.insert("payload_on", "ON");
        json.insert("payload_off", "OFF");
    }
    if (expireAfterS > 0)
        json.insert("expire_after", expireAfterS);
    // Retained, so the broker hands the config to a Home Assistant that subscribes later.
    return MqttMessage{topic(discoveryPrefix), QJsonDocument(json).toJson(QJsonDocument::Compact), true};
}
