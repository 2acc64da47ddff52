#pragma once

#include <QString>

// Where a stack's messages go: its own topics under a prefix (qvl/<stack id> by
// default) and Home Assistant's discovery topics under the discovery prefix
// (homeassistant by default).
class StackTopics
{
public:
    static constexpr const char* DefaultDiscoveryPrefix = "homeassistant";

    // The stack id should be stable (the console's barcode or serial): Home
    // Assistant keys its entities on it. Throws AppError for a prefix with MQTT
    // wildcards or an empty level.
    explicit StackTopics(const QString& stackId, const QString& prefix = {},
                         const QString& discoveryPrefix = {});

    // Letters, digits, '_' and '-' stay, everything else becomes '_': the id then
    // fits a topic level and Home Assistant's object ids.
    static QString cleanId(const QString& raw);

    const QString& stackId() const { return m_stackId; }
    const QString& prefix() const { return m_prefix; }
    const QString& discoveryPrefix() const { return m_discoveryPrefix; }

    QString availability() const;
    QString moduleState(int module) const;
    QString stackState() const;
    // <stack id>_<module>_<quantity>, the entity's unique id.
    QString sensorId(int module, const QString& quantity) const;
    QString sensorConfig(int module, const QString& quantity) const;

private:
    QString m_stackId;
    QString m_prefix;
    QString m_discoveryPrefix;
};
