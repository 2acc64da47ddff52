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
    // A text of the device as one level of a topic or an id: ASCII letters
    // and digits, '_' and '-' kept, every other character (a '/', '+', '#',
    // a control character) '_'; empty stays empty.
    static QString level(const QString& raw);

    const QString& stackId() const { return m_stackId; }
    const QString& prefix() const { return m_prefix; }
    const QString& discoveryPrefix() const { return m_discoveryPrefix; }

    // The logger's own: "online" while connected to the broker, else "offline".
    QString availability() const;
    // The console's: "online" while it answers, "offline" once it stopped.
    QString stackAvailability() const;
    QString moduleState(int module) const;
    // A module's: "online" while the module table lists it, "offline" when absent.
    QString moduleAvailability(int module) const;
    // The cells of a module's last listing; CellReading::WholeString: the string's.
    QString cells(int module) const;
    QString stackState() const;
    // The active alarms.
    QString alarms() const;
    // Where Home Assistant says "online" when it starts.
    QString homeAssistantStatus() const;
    // <stack id>_<module>_<quantity>, the entity's unique id.
    QString sensorId(int module, const QString& quantity) const;
    QString sensorConfig(int module, const QString& quantity) const;
    // <stack id>_<what>, an entity of the stack.
    QString stackEntityId(const QString& what) const;
    // <discovery prefix>/<component>/<object id>/config
    QString config(const QString& component, const QString& objectId) const;

private:
    QString m_stackId;
    QString m_prefix;
    QString m_discoveryPrefix;
};
