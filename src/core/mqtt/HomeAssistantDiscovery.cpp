/*
 * Builds the MQTT messages from which Home Assistant sets up the sensors of one battery module.
 * moduleSensors() walks the Quantities table, skips what the module's state does not hold, and
 * writes a JSON config for the rest with topics and ids from StackTopics. The configs carry the
 * same device object, which groups the sensors under one device.
 */
#include "HomeAssistantDiscovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One kind of sensor. A new kind needs a row in the table below and a value under the same key in
// the state message.
struct Quantity
{
    const char* key; // in the state message and the sensor's id
    const char* caption;
    const char* deviceClass;
    // Held as UTF-8 because of the degree sign, hence the fromUtf8() where the config is built.
    const char* unit;
    int precision;
    bool (*present)(const ModuleState&);
};

const Quantity Quantities[] = {
    {"voltage", "voltage", "voltage", "V", 3,
     [](const ModuleState& s) { return s.voltageMillivolts.has_value(); }},
    {"current", "current", "current", "A", 3,
     [](const ModuleState& s) { return s.currentMilliamperes.has_value(); }},
    {"temperature", "temperature", "temperature", "°C", 1,
     [](const ModuleState& s) { return s.temperatureMillidegrees.has_value(); }},
    {"charge", "charge", "battery", "%", 0, [](const ModuleState& s) { return s.chargePercent.has_value(); }},
};

QJsonObject deviceObject(const StackTopics& topics, const StackDevice& device)
{
    // The identifier ties the sensors to one device, so it is set even when the descriptive fields
    // are empty and left out.
    QJsonObject json{{"identifiers", QJsonArray{topics.stackId()}},
                     {"name", device.name.isEmpty() ? "Battery stack " + topics.stackId() : device.name}};
    if (!device.manufacturer.isEmpty())
        json.insert("manufacturer", device.manufacturer);
    if (!device.model.isEmpty())
        json.insert("model", device.model);
    if (!device.firmware.isEmpty())
        json.insert("sw_version", device.firmware);
    return json;
}

} // namespace

QList<MqttMessage> HomeAssistantDiscovery::moduleSensors(const StackTopics& topics, const StackDevice& device,
                                                         const ModuleState& state)
{
    QList<MqttMessage> messages;
    const QJsonObject deviceJson = deviceObject(topics, device);
    for (const Quantity& quantity : Quantities) {
        if (!quantity.present(state))
            continue;
        const QString id = topics.sensorId(state.number, quantity.key);
        // The module's sensors share one state topic, and the template picks the value: the key
        // voltage gives {{ value_json.voltage }}.
        const QJsonObject config{
            {"name", QStringLiteral("Module %1 %2").arg(state.number).arg(quantity.caption)},
            {"unique_id", id},
            {"object_id", id},
            {"state_topic", topics.moduleState(state.number)},
            {"value_template", QStringLiteral("{{ value_json.%1 }}").arg(quantity.key)},
            {"availability_topic", topics.availability()},
            {"payload_available", "online"},
            {"payload_not_available", "offline"},
            {"device_class", quantity.deviceClass},
            {"unit_of_measurement", QString::fromUtf8(quantity.unit)},
            {"state_class", "measurement"},
            {"suggested_display_precision", quantity.precision},
            {"device", deviceJson},
        };
        messages.append(MqttMessage{topics.sensorConfig(state.number, quantity.key),
                                    QJsonDocument(config).toJson(QJsonDocument::Compact), true});
    }
    return messages;
}
