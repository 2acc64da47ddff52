/*
 * Describes a battery stack, its modules, cells and alarms as Home Assistant discovery entities.
 * Tables of figures hold the wording and units; figureEntity() turns a row into an EntityConfig,
 * and the entity functions choose the rows and add what no table can express. The DiscoveryContext
 * supplies topics, device blocks and availability lists. The templates read the state messages by
 * key, so a key changed here must change there too. messages() finally turns the collected
 * entities into MQTT messages.
 */
#include "HomeAssistantDiscovery.h"

#include "DeviceText.h"

#include <QJsonArray>

namespace {

const QString Diagnostic = QStringLiteral("diagnostic");
const QString Measurement = QStringLiteral("measurement");
const QString TotalIncreasing = QStringLiteral("total_increasing");

// One figure of a state message: its key, how Home Assistant shows it.
struct Figure
{
    // Serves twice in the tables: as the JSON field the template reads and as the end of the
    // entity's id. Renaming it therefore makes Home Assistant see a new entity.
    const char* key;
    const char* name;
    // An empty text here, or in the unit or state class, leaves that key out of the config.
    const char* deviceClass;
    const char* unit;
    const char* stateClass;
    int precision;
    bool diagnostic = false;
};

// "voltage" gives "{{ value_json.voltage }}"; the braces are literal, as arg() replaces only %1.
QString valueOf(const QString& key)
{
    return QStringLiteral("{{ value_json.%1 }}").arg(key);
}

// Fills a config from a table row plus what its siblings share. Name and unit are read as UTF-8
// because a unit may hold a degree sign. The component stays "sensor", the default.
EntityConfig figureEntity(const Figure& figure, const QString& objectId, const QString& stateTopic,
                          const QStringList& availability, int expireAfterS, const QJsonObject& device)
{
    EntityConfig entity;
    entity.objectId = objectId;
    entity.name = QString::fromUtf8(figure.name);
    entity.stateTopic = stateTopic;
    entity.valueTemplate = valueOf(QString::fromLatin1(figure.key));
    entity.deviceClass = QString::fromLatin1(figure.deviceClass);
    entity.unit = QString::fromUtf8(figure.unit);
    entity.stateClass = QString::fromLatin1(figure.stateClass);
    entity.precision = figure.precision;
    entity.entityCategory = figure.diagnostic ? Diagnostic : QString();
    entity.availability = availability;
    entity.expireAfterS = expireAfterS;
    entity.device = device;
    return entity;
}

// stackEntities() makes an entity of each row without asking whether a value is there. The energy
// rows declare kWh while EnergyMeter counts Wh, so its totals need converting before they are
// published under these keys.
const Figure StackFigures[] = {
    {"voltage", "Voltage", "voltage", "V", "measurement", 2},
    {"current", "Current", "current", "A", "measurement", 2},
    // Signed as the console signs current: positive while charging.
    {"power", "Power", "power", "W", "measurement", 0},
    // The Energy dashboard's pair of non-negative power sensors.
    {"charge_power", "Charging power", "power", "W", "measurement", 0},
    {"discharge_power", "Discharging power", "power", "W", "measurement", 0},
    {"charge", "Charge", "battery", "%", "measurement", 0},
    // Energy into and out of the battery, as the Energy dashboard takes them.
    {"energy_charged", "Energy charged", "energy", "kWh", "total_increasing", 3},
    {"energy_discharged", "Energy discharged", "energy", "kWh", "total_increasing", 3},
    {"cycles", "Cycles", "", "", "total_increasing", 0, true},
    {"resets", "Resets", "", "", "total_increasing", 0, true},
    {"modules", "Modules", "", "", "measurement", 0, true},
    {"polls_answered", "Polls answered", "", "", "total_increasing", 0, true},
};

// The system's health ("pwrsys"): no device class of Home Assistant's fits it.
const Figure SystemHealthFigure = {"health", "Health", "", "%", "measurement", 0};

// Kept apart from the table above because these depend on quantities.temperatures.
const Figure StackTemperatures[] = {
    {"temperature_min", "Lowest module temperature", "temperature", "°C", "measurement", 1},
    {"temperature_max", "Highest module temperature", "temperature", "°C", "measurement", 1},
};

// The spread is declared in mV, the other voltages in V. "weakest" has no unit, state class or
// precision, so Home Assistant takes its value as text and not as a number.
const Figure CellFigures[] = {
    {"lowest", "Lowest cell voltage", "voltage", "V", "measurement", 3},
    {"highest", "Highest cell voltage", "voltage", "V", "measurement", 3},
    {"mean", "Mean cell voltage", "voltage", "V", "measurement", 3},
    {"spread", "Cell voltage spread", "voltage", "mV", "measurement", 0},
    {"weakest", "Weakest cell", "", "", "", -1},
    {"balancing", "Cells balancing", "", "", "measurement", 0},
};

const Figure CellTemperatures[] = {
    {"temperature_min", "Lowest cell temperature", "temperature", "°C", "measurement", 1},
    {"temperature_max", "Highest cell temperature", "temperature", "°C", "measurement", 1},
};

// The state columns with a name of their own; others go by the column's key.
QString stateName(const QString& key)
{
    // The word "state" keeps these names apart from the measured figures of the same module, such
    // as "Voltage" beside "Voltage state".
    if (key == QLatin1String("base"))
        return QStringLiteral("State");
    if (key == QLatin1String("voltage"))
        return QStringLiteral("Voltage state");
    if (key == QLatin1String("current"))
        return QStringLiteral("Current state");
    if (key == QLatin1String("temperature"))
        return QStringLiteral("Temperature state");
    // A key "abc" would be shown as "ABC state".
    return key.toUpper() + QStringLiteral(" state");
}

// These texts become part of the alarm keys and so of the entities' unique ids. Changing one makes
// Home Assistant see a new entity instead of the known one.
QString kindId(AlarmKind kind)
{
    // Without a default branch the compiler can warn about a kind that has no text yet; the return
    // after the switch covers values outside the enum.
    switch (kind) {
    case AlarmKind::ModuleState:
        return QStringLiteral("module_state");
    case AlarmKind::Percentage:
        return QStringLiteral("charge");
    case AlarmKind::CellState:
        return QStringLiteral("cell_state");
    case AlarmKind::CellSpread:
        return QStringLiteral("cell_spread");
    case AlarmKind::SilentStack:
        return QStringLiteral("silent");
    case AlarmKind::PortLost:
        return QStringLiteral("port_lost");
    case AlarmKind::Limit:
        return QStringLiteral("limit");
    case AlarmKind::FullCharge:
        return QStringLiteral("full_charge");
    }
    return QStringLiteral("alarm");
}

// Makes the name people see, while alarmKey() makes the identity. Subject and cell are cleaned and
// shortened first, as they may hold device text.
QString alarmName(const Alarm& alarm)
{
    const QString subject = DeviceText::plain(alarm.subject, 40);
    switch (alarm.kind) {
    case AlarmKind::ModuleState:
        return subject + QStringLiteral(" alarm");
    case AlarmKind::Percentage:
        return subject + QStringLiteral(" out of range");
    case AlarmKind::CellState:
        // Both texts go into one arg() call, so a "%2" inside the cell text is not taken for a
        // placeholder. Cell "5" with the subject "Voltage" gives "Cell 5 Voltage alarm".
        return QStringLiteral("Cell %1 %2 alarm").arg(DeviceText::plain(alarm.cell, 10), subject);
    case AlarmKind::CellSpread:
        return QStringLiteral("Cell spread alarm");
    case AlarmKind::SilentStack:
        return QStringLiteral("Console silent");
    case AlarmKind::PortLost:
        return QStringLiteral("Port lost");
    case AlarmKind::Limit:
        return subject + QStringLiteral(" limit");
    case AlarmKind::FullCharge:
        return QStringLiteral("Full charge due");
    }
    return QStringLiteral("Alarm");
}

} // namespace

// Without a name of its own, a stack with the id "port-ttyUSB0" is called "Battery stack
// port-ttyUSB0". Module devices build their names on this one.
QString DiscoveryContext::stackName() const
{
    return stack.name.isEmpty() ? QStringLiteral("Battery stack ") + topics.stackId() : stack.name;
}

QJsonObject DiscoveryContext::origin() const
{
    return QJsonObject{{"name", "qvl-battery-logger"}, {"sw_version", softwareVersion}};
}

// The identifier is the bare stack id. moduleDevice() gives the same id as via_device, and the two
// must stay equal for Home Assistant to show the modules as connected through the stack.
QJsonObject DiscoveryContext::stackDevice() const
{
    QJsonObject json{{"identifiers", QJsonArray{topics.stackId()}}, {"name", stackName()}};
    const auto add = [&json](const char* key, const QString& value) {
        // A detail that is not known is left out, so no empty field is published.
        if (!value.isEmpty())
            json.insert(QLatin1String(key), value);
    };
    add("manufacturer", stack.manufacturer);
    add("model", stack.model);
    add("sw_version", stack.firmware);
    add("hw_version", stack.hardware);
    add("serial_number", stack.serial);
    return json;
}

// Module 2 of a stack "abc" is identified as "abc_module_2".
QJsonObject DiscoveryContext::moduleDevice(int module) const
{
    QJsonObject json{
        {"identifiers", QJsonArray{QStringLiteral("%1_module_%2").arg(topics.stackId()).arg(module)}},
        {"name", QStringLiteral("%1 module %2").arg(stackName()).arg(module)},
        {"via_device", topics.stackId()}};
    // The manufacturer is taken from the stack; the module's own details below do not supply one.
    if (!stack.manufacturer.isEmpty())
        json.insert("manufacturer", stack.manufacturer);
    // value() gives a default StackDevice for a module without details, and its empty texts are
    // then skipped.
    const StackDevice details = modules.value(module);
    const auto add = [&json](const char* key, const QString& value) {
        if (!value.isEmpty())
            json.insert(QLatin1String(key), value);
    };
    add("model", details.model);
    add("sw_version", details.firmware);
    add("hw_version", details.hardware);
    add("serial_number", details.serial);
    return json;
}

// EntityConfig asks for all listed topics to be online, so either of these two can make the
// stack's entities unavailable.
QStringList DiscoveryContext::stackAvailability() const
{
    return {topics.availability(), topics.stackAvailability()};
}

// The third topic lets one module's entities go unavailable while those of the stack and the other
// modules stay.
QStringList DiscoveryContext::moduleAvailability(int module) const
{
    return {topics.availability(), topics.stackAvailability(), topics.moduleAvailability(module)};
}

// The entities listed here share one state topic, so a single state message updates them together.
QList<EntityConfig> HomeAssistantDiscovery::stackEntities(const DiscoveryContext& context,
                                                          const StackQuantities& quantities)
{
    const StackTopics& topics = context.topics;
    const QJsonObject device = context.stackDevice();
    const QStringList availability = context.stackAvailability();
    QList<EntityConfig> entities;
    for (const Figure& figure : StackFigures)
        entities.append(figureEntity(figure, topics.stackEntityId(QString::fromLatin1(figure.key)),
                                     topics.stackState(), availability, context.expireAfterS, device));
    if (quantities.temperatures) {
        for (const Figure& figure : StackTemperatures)
            entities.append(figureEntity(figure, topics.stackEntityId(QString::fromLatin1(figure.key)),
                                         topics.stackState(), availability, context.expireAfterS, device));
    }
    if (quantities.health)
        entities.append(figureEntity(SystemHealthFigure, topics.stackEntityId(QStringLiteral("health")),
                                     topics.stackState(), availability, context.expireAfterS, device));
    // Filled by hand because it is a text: no unit, state class or precision applies.
    EntityConfig firmware;
    firmware.objectId = topics.stackEntityId(QStringLiteral("firmware"));
    firmware.name = QStringLiteral("Firmware");
    firmware.stateTopic = topics.stackState();
    firmware.valueTemplate = valueOf(QStringLiteral("firmware"));
    firmware.entityCategory = Diagnostic;
    firmware.availability = availability;
    firmware.expireAfterS = context.expireAfterS;
    firmware.device = device;
    entities.append(firmware);
    // Copied to take over the topic, availability, expiry, device and diagnostic category, so the
    // copy has to come after those are set. Id, name, template and device class are then its own.
    EntityConfig lastReading = firmware;
    lastReading.objectId = topics.stackEntityId(QStringLiteral("last_reading"));
    lastReading.name = QStringLiteral("Last reading");
    lastReading.valueTemplate = valueOf(QStringLiteral("last_reading"));
    // For this class Home Assistant expects an ISO 8601 time with its zone.
    lastReading.deviceClass = QStringLiteral("timestamp");
    entities.append(lastReading);
    return entities;
}

// Builds entities from one module's state as it is now. A value that turns up later gets its
// entity when this is called again with the newer state.
QList<EntityConfig> HomeAssistantDiscovery::moduleEntities(const DiscoveryContext& context,
                                                           const ModuleState& state,
                                                           const QMap<QString, QStringList>& options)
{
    static const Figure Figures[] = {
        {"voltage", "Voltage", "voltage", "V", "measurement", 3},
        {"current", "Current", "current", "A", "measurement", 3},
        {"power", "Power", "power", "W", "measurement", 1},
        {"temperature", "Temperature", "temperature", "°C", "measurement", 1},
        {"charge", "Charge", "battery", "%", "measurement", 0},
        // WH %: the share of energy left, beside the share of charge.
        {"energy", "Energy level", "", "%", "measurement", 0},
        // From the module's own counters ("stat N").
        {"cycles", "Cycles", "", "", "total_increasing", 0, true},
        {"health", "Health", "", "%", "measurement", 0},
    };
    // Matched to Figures by position: present[3] decides on Figures[3], the temperature. A row
    // added or moved in one must be added or moved in the other, since the loop runs over the size
    // of Figures and would read past a shorter list.
    const bool present[] = {state.voltageMillivolts.has_value(), state.currentMilliamperes.has_value(),
                            state.powerWatts().has_value(),      state.temperatureMillidegrees.has_value(),
                            state.chargePercent.has_value(),     state.energyPercent.has_value(),
                            state.cycles.has_value(),            state.healthPercent.has_value()};
    const StackTopics& topics = context.topics;
    const int module = state.number;
    const QJsonObject device = context.moduleDevice(module);
    const QStringList availability = context.moduleAvailability(module);
    const QString stateTopic = topics.moduleState(module);
    QList<EntityConfig> entities;
    for (std::size_t i = 0; i < std::size(Figures); ++i) {
        if (present[i])
            entities.append(figureEntity(Figures[i],
                                         topics.sensorId(module, QString::fromLatin1(Figures[i].key)),
                                         stateTopic, availability, context.expireAfterS, device));
    }
    for (auto it = state.states.cbegin(); it != state.states.cend(); ++it) {
        EntityConfig entity;
        // The prefix keeps the ids apart: the voltage column's state ends in "state_voltage", the
        // measured voltage in "voltage".
        entity.objectId = topics.sensorId(module, QStringLiteral("state_") + it.key());
        entity.name = stateName(it.key());
        entity.stateTopic = stateTopic;
        // Written as a subscript, so a key that is no valid identifier still works in the
        // template.
        entity.valueTemplate = QStringLiteral("{{ value_json.states['%1'] }}").arg(it.key());
        entity.deviceClass = QStringLiteral("enum");
        // The caller's list for this column wins, and knownStates() steps in when there is none.
        // Home Assistant refuses an enum state that is missing from the options.
        entity.options = options.value(it.key(), knownStates(it.key()));
        entity.availability = availability;
        entity.expireAfterS = context.expireAfterS;
        entity.device = device;
        entities.append(entity);
    }
    if (state.problem) {
        EntityConfig problem;
        // This component makes message() declare "ON" and "OFF" as payloads, so the "problem"
        // field has to render as one of the two.
        problem.component = QStringLiteral("binary_sensor");
        problem.objectId = topics.sensorId(module, QStringLiteral("problem"));
        problem.name = QStringLiteral("Problem");
        problem.stateTopic = stateTopic;
        problem.valueTemplate = valueOf(QStringLiteral("problem"));
        problem.deviceClass = QStringLiteral("problem");
        problem.availability = availability;
        problem.expireAfterS = context.expireAfterS;
        problem.device = device;
        entities.append(problem);
    }
    return entities;
}

// Returns the summary figures first, then the temperature extremes if there are some, then the
// single cells.
QList<EntityConfig> HomeAssistantDiscovery::cellEntities(const DiscoveryContext& context, int module,
                                                         const QList<CellReading>& cells)
{
    const StackTopics& topics = context.topics;
    // WholeString stands in place of a module number when the cells are counted along the whole
    // string; device, availability and ids then come from the stack.
    const bool string = module == CellReading::WholeString;
    const QJsonObject device = string ? context.stackDevice() : context.moduleDevice(module);
    const QStringList availability =
        string ? context.stackAvailability() : context.moduleAvailability(module);
    const QString stateTopic = topics.cells(module);
    // "3_voltage" becomes "cell_3_voltage" on a module and "string_cell_3_voltage" on the stack.
    // Without the prefix, the cells' "temperature_min" would share its id with the module
    // temperatures' figure of that key on the stack.
    const auto id = [&](const QString& what) {
        return string ? topics.stackEntityId(QStringLiteral("string_cell_") + what)
                      : topics.sensorId(module, QStringLiteral("cell_") + what);
    };
    // One cell with a temperature is enough for the lowest and highest. An empty list gives false
    // and leaves just the summary figures.
    const bool temperatures = std::any_of(
        cells.cbegin(), cells.cend(), [](const CellReading& c) { return c.temperatureMilliC.has_value(); });
    QList<EntityConfig> entities;
    // Cell figures expire after cellExpireAfterS, a time separate from the one for stack and
    // module states.
    for (const Figure& figure : CellFigures)
        entities.append(figureEntity(figure, id(QString::fromLatin1(figure.key)), stateTopic, availability,
                                     context.cellExpireAfterS, device));
    if (temperatures) {
        for (const Figure& figure : CellTemperatures)
            entities.append(figureEntity(figure, id(QString::fromLatin1(figure.key)), stateTopic,
                                         availability, context.cellExpireAfterS, device));
    }
    // Each cell: most owners look at the summary, so these wait to be enabled.
    for (const CellReading& cell : cells) {
        const QString number = QString::number(cell.cell);
        // The name stays empty here because it depends on the cell's number and is set below.
        const Figure voltage{"voltage", "", "voltage", "V", "measurement", 3};
        EntityConfig entity = figureEntity(voltage, id(number + QStringLiteral("_voltage")), stateTopic,
                                           availability, context.cellExpireAfterS, device);
        entity.name = QStringLiteral("Cell %1 voltage").arg(number);
        // Replaces the template figureEntity() made, which would read a top-level "voltage". The
        // cell number is a text key in the JSON object "cells", hence the quotes.
        entity.valueTemplate = QStringLiteral("{{ value_json.cells['%1'].voltage }}").arg(number);
        entity.enabledByDefault = false;
        entities.append(entity);
        if (!cell.temperatureMilliC)
            continue;
        const Figure temperature{"temperature", "", "temperature", "°C", "measurement", 1};
        // The assignment overwrites the whole entity, so the name, the template and the disabled
        // default must be set again.
        entity = figureEntity(temperature, id(number + QStringLiteral("_temperature")), stateTopic,
                              availability, context.cellExpireAfterS, device);
        entity.name = QStringLiteral("Cell %1 temperature").arg(number);
        entity.valueTemplate = QStringLiteral("{{ value_json.cells['%1'].temperature }}").arg(number);
        entity.enabledByDefault = false;
        entities.append(entity);
    }
    return entities;
}

// Builds the key from what identifies an alarm and leaves its times out, so the same alarm raised
// again gets the same key. A CellState alarm with module "2", cell "5" and subject "Voltage" gives
// "alarm_cell_state_2_5_voltage", if level() leaves plain letters and digits as they are.
QString HomeAssistantDiscovery::alarmKey(const Alarm& alarm)
{
    QStringList parts{QStringLiteral("alarm"), kindId(alarm.kind)};
    for (const QString& part : {alarm.module, alarm.cell, alarm.subject}) {
        const QString clean = StackTopics::level(DeviceText::plain(part, 40)).toLower();
        // Empty parts are skipped, so a PortLost alarm without module, cell and subject is just
        // "alarm_port_lost".
        if (!clean.isEmpty())
            parts.append(clean);
    }
    return parts.join(QLatin1Char('_'));
}

// The key must be the one published in "active_keys" for this alarm, or the entity would stay
// "OFF".
EntityConfig HomeAssistantDiscovery::alarmEntity(const DiscoveryContext& context, const Alarm& alarm,
                                                 const QString& key, std::optional<int> module)
{
    EntityConfig entity;
    entity.component = QStringLiteral("binary_sensor");
    entity.objectId = context.topics.stackEntityId(key);
    entity.name = alarmName(alarm);
    entity.stateTopic = context.topics.alarms();
    // Alarm entities share one topic and each looks for its own key in the list. The key stands in
    // single quotes, so it must not contain one.
    entity.valueTemplate = QStringLiteral("{{ 'ON' if '%1' in value_json.active_keys else 'OFF' }}").arg(key);
    entity.deviceClass = QStringLiteral("problem");
    // The line's own alarms must show while the console is silent or gone.
    const bool line = alarm.kind == AlarmKind::SilentStack || alarm.kind == AlarmKind::PortLost;
    entity.availability = line ? QStringList{context.topics.availability()}
                               : (module ? context.moduleAvailability(*module) : context.stackAvailability());
    entity.expireAfterS = context.expireAfterS;
    // An alarm without a module number is shown on the stack's device.
    entity.device = module ? context.moduleDevice(*module) : context.stackDevice();
    return entity;
}

QList<MqttMessage> HomeAssistantDiscovery::messages(const DiscoveryContext& context,
                                                    const QList<EntityConfig>& entities)
{
    QList<MqttMessage> list;
    list.reserve(entities.size());
    // Built once, as it is the same for each config of the batch.
    const QJsonObject origin = context.origin();
    for (const EntityConfig& entity : entities)
        list.append(entity.message(context.topics.discoveryPrefix(), origin));
    return list;
}

// Stands in when the caller has no options for a column. Home Assistant compares states exactly,
// so the spellings, "Dischg" included, must equal the published texts.
QStringList HomeAssistantDiscovery::knownStates(const QString& stateKey)
{
    if (stateKey == QLatin1String("base"))
        return {QStringLiteral("Idle"), QStringLiteral("Charge"), QStringLiteral("Dischg"),
                QStringLiteral("Balance"), QStringLiteral("Absent")};
    return {QStringLiteral("Normal")};
}
