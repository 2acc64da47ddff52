#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class MqttSubscriber;

// Home Assistant's documented rules for MQTT discovery, written down once
// (../shared/home-assistant.md gathers them from its MQTT and Energy
// documentation and its source): every config found at the broker is
// checked, and the state each entity would show is worked out from the
// retained state messages, as Home Assistant would read them.
class HomeAssistantRules
{
public:
    struct Retained
    {
        QByteArray payload;
        bool retained = true;
    };

    // The broker's retained messages by topic; those under `discoveryPrefix`
    // ending in "/config" are the configs (an empty one is a removed entity).
    // Returns one sentence per rule broken, naming the config; empty when all hold.
    static QStringList check(const QMap<QString, Retained>& broker,
                             const QString& discoveryPrefix = "homeassistant");
    // What a subscriber that came after the messages holds: the broker's
    // retained messages, the latest of each topic.
    static QMap<QString, Retained> retained(MqttSubscriber& subscriber);

    // What one of the value templates the logger writes gives for a JSON
    // payload: "{{ value_json.a.b }}", "{{ value_json.a['k'] }}" and
    // "{{ 'ON' if 'k' in value_json.a else 'OFF' }}". Null for a JSON null (Home
    // Assistant's "unknown"); nothing, with `problem` set, for a key the
    // payload lacks or a template of another form.
    static std::optional<QJsonValue> render(const QString& valueTemplate, const QByteArray& payload,
                                            QString* problem = nullptr);

    // The configs among the broker's messages, by topic.
    static QMap<QString, QJsonObject> configs(const QMap<QString, Retained>& broker,
                                              const QString& discoveryPrefix = "homeassistant");
};
