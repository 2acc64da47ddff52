#pragma once

#include "EntityConfig.h"
#include "ModuleState.h"
#include "StackDevice.h"
#include "StackTopics.h"

#include "core/records/Alarm.h"
#include "core/records/CellReading.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

// What every entity of one stack shares: where its messages go, the devices
// it belongs to, who sends it, how long a state holds.
struct DiscoveryContext
{
    StackTopics topics;
    StackDevice stack;
    // Details "info" gave of single modules, by number.
    QMap<int, StackDevice> modules;
    QString softwareVersion;
    // About three poll intervals, and three cell sweeps.
    int expireAfterS = 0;
    int cellExpireAfterS = 0;

    QString stackName() const;
    QJsonObject origin() const;
    QJsonObject stackDevice() const;
    // A module under its stack (via_device).
    QJsonObject moduleDevice(int module) const;
    // The logger's and the console's availability, and the module's own.
    QStringList stackAvailability() const;
    QStringList moduleAvailability(int module) const;
};

// Home Assistant's MQTT discovery configs of a stack: one device for the
// stack and one for each module under it, entities named without their
// device's name. Retained, so that Home Assistant finds them whenever it
// starts. An entity reads its value from one of the state messages
// (StateMessages) by a template that names its key.
class HomeAssistantDiscovery
{
public:
    // The stack's totals, energy, diagnostics and the alarms of the line.
    // Quantities never read (no temperatures, no system health) get no entity.
    struct StackQuantities
    {
        bool temperatures = true;
        bool health = false;
    };
    static QList<EntityConfig> stackEntities(const DiscoveryContext& context,
                                             const StackQuantities& quantities);
    // A module's figures and power, its cycles and health where its counters
    // gave them, each state column as an enum sensor with `options` (by state
    // key), and its problem sensor. A figure the reading lacks gets no entity.
    static QList<EntityConfig> moduleEntities(const DiscoveryContext& context, const ModuleState& state,
                                              const QMap<QString, QStringList>& options);
    // The summary of a module's cells, and each cell's voltage and
    // temperature (disabled until the owner enables them). `module`
    // CellReading::WholeString: the string of the stack.
    static QList<EntityConfig> cellEntities(const DiscoveryContext& context, int module,
                                            const QList<CellReading>& cells);
    // The problem sensor of one kind of alarm on one subject (`key`, from alarmKey()).
    static EntityConfig alarmEntity(const DiscoveryContext& context, const Alarm& alarm, const QString& key,
                                    std::optional<int> module);
    // The entity key of an alarm: its kind, module, cell and subject, topic-safe;
    // a state that changes from one bad value to another stays the same entity.
    static QString alarmKey(const Alarm& alarm);

    static QList<MqttMessage> messages(const DiscoveryContext& context, const QList<EntityConfig>& entities);

    // The states an enum sensor of this state column offers before any is seen.
    static QStringList knownStates(const QString& stateKey);
};
