/*
 * Works on a map from topic to retained message and reports broken rules as sentences. retained()
 * collects that map from a subscriber, configs() picks the configs out of it as JSON objects, and
 * check() goes through the map itself, with the tables and small helpers at the top. Where a
 * config's state topic is in the map, check() has render() work out the state, and render()
 * follows the template's path with walk(). Bad input leads to a report or an empty result, and
 * nothing but constant tables and patterns is kept between calls.
 */
#include "HomeAssistantRules.h"

#include "MqttSubscriber.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The table of classes, units and state classes.
struct ClassRule
{
    const char* deviceClass;
    // Compared letter by letter with the config. A config without a unit reads as an empty text,
    // which is in none of these lists, so a class in the table makes a unit compulsory; the same
    // goes for the state class.
    QStringList units;
    QStringList stateClasses;
};

// Built on the first call and returned by reference, so the iterators that check() takes in
// separate calls belong to one and the same list.
const QList<ClassRule>& sensorClasses()
{
    // A sensor class without a row here is reported as unknown, except "enum" and "timestamp",
    // which check() handles itself. "energy" takes only totals and "energy_storage" only a
    // measurement: an "energy" sensor in kWh with state_class "measurement" has a fitting unit and
    // is still reported.
    static const QList<ClassRule> rules = {
        {"voltage", {"V", "mV"}, {"measurement"}},
        {"current", {"A", "mA"}, {"measurement"}},
        {"temperature", {"°C"}, {"measurement"}},
        {"battery", {"%"}, {"measurement"}},
        {"power", {"W", "kW"}, {"measurement"}},
        {"energy", {"kWh", "Wh"}, {"total_increasing", "total"}},
        {"energy_storage", {"kWh", "Wh"}, {"measurement"}},
    };
    return rules;
}

// Tested whenever a config has a state_class, also for sensors without a device class, which no
// row of the table covers.
const QStringList StateClasses = {"measurement", "total", "total_increasing"};

// The options a config may have at its top level. A key that is not listed is reported, so a new
// option must be added here before a config uses it. Only full names are listed, no abbreviated
// ones.
const QStringList ConfigKeys = {"name",
                                "unique_id",
                                "object_id",
                                "default_entity_id",
                                "state_topic",
                                "value_template",
                                "device",
                                "origin",
                                "availability",
                                "availability_mode",
                                "availability_topic",
                                "payload_available",
                                "payload_not_available",
                                "device_class",
                                "unit_of_measurement",
                                "state_class",
                                "entity_category",
                                "suggested_display_precision",
                                "enabled_by_default",
                                "options",
                                "payload_on",
                                "payload_off",
                                "expire_after",
                                "icon",
                                "json_attributes_topic",
                                "json_attributes_template",
                                "force_update",
                                "qos",
                                "encoding",
                                "platform"};

// The same for the keys inside "device".
const QStringList DeviceKeys = {"identifiers",   "connections", "name",           "manufacturer",
                                "model",         "model_id",    "sw_version",     "hw_version",
                                "serial_number", "via_device",  "suggested_area", "configuration_url"};

// A topic one can publish to: "+" and "#" are wildcards that belong in subscriptions only, and
// MQTT forbids the null character. A missing key reads as an empty text and so fails here too.
bool isTopic(const QString& topic)
{
    return !topic.isEmpty() && !topic.contains('+') && !topic.contains('#') && !topic.contains(QChar(0));
}

// Parsing alone is not enough, as Qt also takes a time without an offset and reads it as local
// time: "2024-05-01T12:00:00+02:00" passes, the same text without "+02:00" is valid to Qt but
// fails the pattern.
bool isTimestamp(const QString& text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // With its offset from UTC: a time that means one moment.
    static const QRegularExpression zone("(Z|[+-]\\d\\d:\\d\\d)$");
    return time.isValid() && zone.match(text).hasMatch();
}

// Identifiers may be a single text or a list. A missing value gives an empty list and an entry
// that is no text gives an empty string; check() reports both.
QStringList identifiersOf(const QJsonObject& device)
{
    const QJsonValue value = device.value("identifiers");
    if (value.isString())
        return {value.toString()};
    QStringList list;
    for (const QJsonValue& id : value.toArray())
        list << id.toString();
    return list;
}

// Walks "a.b['c'].d" through a JSON value.
std::optional<QJsonValue> walk(const QJsonValue& root, const QString& path, QString* problem)
{
    // One step at the start of the path: group 1 holds a dotted name, group 2 a quoted key, which
    // may contain dots or spaces. ".a['k.x'].b" is taken as ".a", then "['k.x']", then ".b".
    static const QRegularExpression step("^(?:\\.([A-Za-z_][A-Za-z0-9_]*)|\\['([^']*)'\\])");
    QJsonValue value = root;
    QString rest = path;
    while (!rest.isEmpty()) {
        const QRegularExpressionMatch m = step.match(rest);
        if (!m.hasMatch()) {
            if (problem)
                *problem = "the template's path \"" + path + "\" is not one this checker reads";
            return std::nullopt;
        }
        // A dotted name has at least one character, so an empty group 1 means the quoted form
        // matched.
        const QString key = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        // A list, number or text on the way counts as lacking the key. A key that is there with a
        // JSON null passes, so the caller can tell "unknown" from "missing".
        if (!value.isObject() || !value.toObject().contains(key)) {
            if (problem)
                *problem = "the state has no \"" + key + "\" (template path \"" + path + "\")";
            return std::nullopt;
        }
        value = value.toObject().value(key);
        // A match takes at least two characters, so the rest gets shorter each time and the loop
        // ends.
        rest = rest.mid(m.capturedLength());
    }
    return value;
}

} // namespace

// The payload is parsed before the template is looked at, so a broken payload is what gets
// reported when both are bad. Each way out without a value sets `problem` if one was given;
// check() relies on that for its report.
std::optional<QJsonValue> HomeAssistantRules::render(const QString& valueTemplate, const QByteArray& payload,
                                                     QString* problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (problem)
            *problem = "the state is no JSON object: " + error.errorString();
        return std::nullopt;
    }
    const QJsonValue root = document.object();
    // Both patterns are anchored at both ends, so a template with filters or text around it is
    // refused rather than half read. Group 1 is the whole path: "{{ value_json.a.b }}" gives
    // ".a.b", ready for walk().
    static const QRegularExpression plain(
        "^\\{\\{\\s*value_json((?:\\.[A-Za-z_][A-Za-z0-9_]*|\\['[^']*'\\])+)\\s*\\}\\}$");
    // For "{{ 'ON' if 'k' in value_json.a else 'OFF' }}" the groups are "ON", "k", ".a" and "OFF":
    // the result if found, the entry sought, the path of the list and the result otherwise.
    static const QRegularExpression member("^\\{\\{\\s*'([^']*)'\\s+if\\s+'([^']*)'\\s+in\\s+value_json((?:"
                                           "\\.[A-Za-z_][A-Za-z0-9_]*|\\['[^']*'\\])+)"
                                           "\\s+else\\s+'([^']*)'\\s*\\}\\}$");
    if (const QRegularExpressionMatch m = plain.match(valueTemplate); m.hasMatch())
        return walk(root, m.captured(1), problem);
    if (const QRegularExpressionMatch m = member.match(valueTemplate); m.hasMatch()) {
        const std::optional<QJsonValue> list = walk(root, m.captured(3), problem);
        if (!list)
            return std::nullopt;
        if (!list->isArray()) {
            if (problem)
                *problem = "\"in\" looks into something that is no list";
            return std::nullopt;
        }
        // The entry is sought as a JSON text, so '1' is not found in a list that holds the number
        // 1.
        return QJsonValue(list->toArray().contains(m.captured(2)) ? m.captured(1) : m.captured(4));
    }
    if (problem)
        *problem = "the template \"" + valueTemplate + "\" is not of a form this checker reads";
    return std::nullopt;
}

QMap<QString, HomeAssistantRules::Retained> HomeAssistantRules::retained(MqttSubscriber& subscriber)
{
    // The broker hands retained messages on behind its in-flight window, so
    // they may still come after the subscription stands: until a pause.
    const QDeadlineTimer deadline(15000);
    // No count equals -1, so the loop waits at least once even if nothing has come yet.
    qsizetype seen = -1;
    // Ends after the first half second that brings nothing new, or at the deadline. With counts of
    // 0, 40, 90 and 90 it waits three times, about 1.5 seconds.
    while (subscriber.messages().size() != seen && !deadline.hasExpired()) {
        seen = subscriber.messages().size();
        QTest::qWait(500);
    }
    QMap<QString, Retained> latest;
    // Goes through the messages in the order the subscriber lists them: a later one replaces an
    // earlier one on its topic, together with its retained flag.
    for (const MqttSubscriber::Message& message : subscriber.messages()) {
        // An empty retained message removes what the topic held.
        if (message.payload.isEmpty())
            latest.remove(message.topic);
        else
            latest.insert(message.topic, Retained{message.payload, message.retained});
    }
    return latest;
}

// Selects by the ends of the topic alone. A payload that is no JSON object still gets an entry,
// with an empty object, so the number of entries is not a number of valid configs.
QMap<QString, QJsonObject> HomeAssistantRules::configs(const QMap<QString, Retained>& broker,
                                                       const QString& discoveryPrefix)
{
    QMap<QString, QJsonObject> found;
    for (auto it = broker.cbegin(); it != broker.cend(); ++it) {
        // The slash belongs to the test: without it "homeassistant2/..." would count as being
        // under "homeassistant".
        if (it.key().startsWith(discoveryPrefix + "/") && it.key().endsWith("/config") &&
            !it->payload.isEmpty())
            found.insert(it.key(), QJsonDocument::fromJson(it->payload).object());
    }
    return found;
}

// One pass over the configs, then one over the parent devices they name. Most broken rules are
// noted and the checks go on, so one config can give several sentences; only where the rest could
// not be judged does it move on to the next config. A config given up before its device is read
// adds no identifiers, so a device naming it as parent may be reported as well.
QStringList HomeAssistantRules::check(const QMap<QString, Retained>& broker, const QString& discoveryPrefix)
{
    QStringList problems;
    // Shared by both components: a sensor and a binary sensor with the same unique_id are
    // reported, at the one whose topic sorts later.
    QSet<QString> uniqueIds;
    QSet<QString> entityIds;
    QSet<QString> deviceIds;
    QList<QPair<QString, QString>> viaDevices; // topic, parent
    // Matched against the topic without its prefix. The node id is optional, so
    // "sensor/volt/config" and "sensor/node/volt/config" both fit, and group 1 is "sensor" in
    // each.
    static const QRegularExpression topicShape("^([a-z_]+)/(?:([A-Za-z0-9_-]+)/)?([A-Za-z0-9_-]+)/config$");
    static const QRegularExpression entityId("^[a-z_]+\\.[a-z0-9_]+$");
    for (auto it = broker.cbegin(); it != broker.cend(); ++it) {
        const QString& topic = it.key();
        if (!topic.startsWith(discoveryPrefix + "/") || !topic.endsWith("/config") || it->payload.isEmpty())
            continue;
        const auto say = [&](const QString& text) { problems << topic + ": " + text; };
        // The one more is the slash after the prefix: for "homeassistant" 14 characters are
        // dropped.
        const QRegularExpressionMatch shape = topicShape.match(topic.mid(discoveryPrefix.size() + 1));
        if (!shape.hasMatch()) {
            say("the topic is not <prefix>/<component>/[<node id>/]<object id>/config");
            continue;
        }
        if (!it->retained)
            say("the config is not retained: Home Assistant would not find it after a restart");
        const QString component = shape.captured(1);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(it->payload, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            say("the payload is no JSON object: " + error.errorString());
            continue;
        }
        const QJsonObject config = document.object();
        // The rules further down are written for these two components only, so another one is not
        // judged by them.
        if (component != "sensor" && component != "binary_sensor") {
            say("a component this checker does not know: " + component);
            continue;
        }
        for (const QString& key : config.keys()) {
            if (!ConfigKeys.contains(key))
                say("an option Home Assistant does not know: " + key);
        }
        // Identity.
        const QString uniqueId = config.value("unique_id").toString();
        // Emptiness is tested first, so several configs without an id are each reported as lacking
        // one, not as sharing one.
        if (uniqueId.isEmpty())
            say("no unique_id");
        else if (uniqueIds.contains(uniqueId))
            say("the unique_id " + uniqueId + " is not unique");
        uniqueIds.insert(uniqueId);
        if (config.contains("object_id") && !config.contains("default_entity_id"))
            say("object_id (deprecated since 2025.10) without its replacement default_entity_id");
        // The part before the dot must be the component: "sensor.pack_voltage" fits a sensor but
        // not a binary sensor.
        if (config.contains("default_entity_id")) {
            const QString id = config.value("default_entity_id").toString();
            if (!entityId.match(id).hasMatch() || !id.startsWith(component + "."))
                say("default_entity_id \"" + id + "\" is not \"" + component + ".<lower case id>\"");
            else if (entityIds.contains(id))
                say("default_entity_id " + id + " is not unique");
            entityIds.insert(id);
        }
        if (config.contains("availability_topic") && config.contains("availability"))
            say("availability_topic and availability together");
        // Who sent it.
        const QJsonObject origin = config.value("origin").toObject();
        if (origin.value("name").toString().isEmpty())
            say("no origin with a name");
        if (origin.contains("sw_version") && !origin.value("sw_version").isString())
            say("origin's sw_version is no text");
        // The device.
        const QJsonObject device = config.value("device").toObject();
        const QStringList ids = identifiersOf(device);
        // The second test catches a list with an entry that is empty or no text, even beside good
        // ones.
        if (ids.isEmpty() || ids.contains(QString()))
            say("a device without identifiers");
        for (const QString& key : device.keys()) {
            if (!DeviceKeys.contains(key))
                say("a device option Home Assistant does not know: " + key);
        }
        for (const QString& id : ids)
            deviceIds.insert(id);
        // Only noted here, as the parent's config may come later in the order of topics.
        if (device.contains("via_device"))
            viaDevices.append({topic, device.value("via_device").toString()});
        const QString deviceName = device.value("name").toString();
        const QString name = config.value("name").toString();
        // Home Assistant puts the device's name before the entity's, so "Battery voltage" on a
        // device "battery" would show it twice. An empty device name is left out because every
        // text contains the empty one.
        if (name.isEmpty())
            say("no name");
        else if (!deviceName.isEmpty() && name.contains(deviceName, Qt::CaseInsensitive))
            say("the name \"" + name + "\" repeats the device's name \"" + deviceName + "\"");
        // Availability.
        if (config.contains("availability")) {
            const QJsonValue list = config.value("availability");
            if (!list.isArray() || list.toArray().isEmpty())
                say("availability is no list of topics");
            for (const QJsonValue& entry : list.toArray()) {
                const QJsonObject a = entry.toObject();
                const QString availabilityTopic = a.value("topic").toString();
                if (!isTopic(availabilityTopic))
                    say("an availability entry without a topic");
                // Home Assistant's defaults when the config names no payloads of its own.
                const QString on = a.value("payload_available").toString("online");
                const QString off = a.value("payload_not_available").toString("offline");
                // A topic without a message is no fault here. One with a message must hold one of
                // the two payloads byte for byte, so "Online" is reported where "online" is
                // expected.
                if (broker.contains(availabilityTopic)) {
                    const QByteArray said = broker.value(availabilityTopic).payload;
                    if (said != on.toUtf8() && said != off.toUtf8())
                        say("the availability topic " + availabilityTopic + " holds \"" +
                            QString::fromUtf8(said) + "\", neither \"" + on + "\" nor \"" + off + "\"");
                }
            }
            const QString mode = config.value("availability_mode").toString("latest");
            if (!QStringList{"all", "any", "latest"}.contains(mode))
                say("availability_mode \"" + mode + "\" is not all, any or latest");
        }
        // Numbers in JSON are doubles to Qt, so "60" in quotes fails the first test. toInt() gives
        // 0 for a number that is not whole, so 1.5 fails the second.
        if (config.contains("expire_after") &&
            (!config.value("expire_after").isDouble() || config.value("expire_after").toInt() <= 0))
            say("expire_after is no positive number of seconds");
        if (config.contains("entity_category")) {
            const QString category = config.value("entity_category").toString();
            // A sensor cannot be a configuration entity.
            if (category != "diagnostic" && !(category == "config" && component != "sensor"))
                say("entity_category \"" + category + "\" is not allowed here");
        }
        if (config.contains("enabled_by_default") && !config.value("enabled_by_default").isBool())
            say("enabled_by_default is no true or false");
        // Zero is allowed here, unlike for expire_after.
        if (config.contains("suggested_display_precision") &&
            (!config.value("suggested_display_precision").isDouble() ||
             config.value("suggested_display_precision").toInt() < 0))
            say("suggested_display_precision is no count of decimals");
        // Classes, units and state classes.
        const QString deviceClass = config.value("device_class").toString();
        const QString unit = config.value("unit_of_measurement").toString();
        const QString stateClass = config.value("state_class").toString();
        // Whether the key is there matters apart from its value: an enum sensor with an empty unit
        // is still reported.
        const bool hasUnit = config.contains("unit_of_measurement");
        const bool hasStateClass = config.contains("state_class");
        if (hasStateClass && !StateClasses.contains(stateClass))
            say("state_class \"" + stateClass + "\" is none of measurement, total, total_increasing");
        // Set for a sensor with a unit or a state class; its state must then be a number, which is
        // tested at the end.
        bool numeric = false;
        if (component == "sensor") {
            numeric = hasUnit || hasStateClass;
            if (deviceClass == "enum") {
                const QJsonArray options = config.value("options").toArray();
                if (options.isEmpty())
                    say("an enum sensor without options");
                if (hasUnit || hasStateClass)
                    say("an enum sensor with a unit or state class");
            } else if (deviceClass == "timestamp") {
                if (hasUnit || hasStateClass)
                    say("a timestamp sensor with a unit or state class");
            } else if (!deviceClass.isEmpty()) {
                const auto rule =
                    std::find_if(sensorClasses().cbegin(), sensorClasses().cend(),
                                 [&](const ClassRule& r) { return deviceClass == r.deviceClass; });
                if (rule == sensorClasses().cend()) {
                    say("a device_class this checker does not know: " + deviceClass);
                } else {
                    if (!rule->units.contains(unit))
                        say("device_class " + deviceClass + " in \"" + unit + "\", not " +
                            rule->units.join(" or "));
                    if (!rule->stateClasses.contains(stateClass))
                        say("device_class " + deviceClass + " with state_class \"" + stateClass + "\", not " +
                            rule->stateClasses.join(" or "));
                }
            }
            if (config.contains("options") && deviceClass != "enum")
                say("options without device_class enum");
        } else {
            if (!deviceClass.isEmpty() && deviceClass != "problem")
                say("a binary sensor class this checker does not know: " + deviceClass);
            if (hasUnit || hasStateClass)
                say("a binary sensor with a unit or state class");
        }
        // The state it would show now.
        const QString stateTopic = config.value("state_topic").toString();
        if (!isTopic(stateTopic)) {
            say("no state_topic");
            continue;
        }
        if (!broker.contains(stateTopic))
            continue; // no state yet: Home Assistant shows "unknown"
        // Without a template the payload itself is the state. It is handled apart from render(),
        // which takes only JSON objects.
        const QString valueTemplate = config.value("value_template").toString("{{ value }}");
        QString problem;
        std::optional<QJsonValue> value;
        if (valueTemplate == "{{ value }}")
            value = QJsonValue(QString::fromUtf8(broker.value(stateTopic).payload));
        else
            value = render(valueTemplate, broker.value(stateTopic).payload, &problem);
        if (!value) {
            say(problem);
            continue;
        }
        // Must come before the tests below, which would report a null as a wrong state.
        if (value->isNull())
            continue; // "None": unknown
        // toString() gives an empty text for a JSON true or number, so such a state matches
        // neither payload. The message goes through toVariant() to show what was really there.
        if (component == "binary_sensor") {
            const QString on = config.value("payload_on").toString("ON");
            const QString off = config.value("payload_off").toString("OFF");
            if (value->toString() != on && value->toString() != off)
                say("the state \"" + value->toVariant().toString() + "\" is neither " + on + " nor " + off);
        } else if (deviceClass == "enum") {
            QStringList options;
            for (const QJsonValue& option : config.value("options").toArray())
                options << option.toString();
            if (!options.contains(value->toString()))
                say("the state \"" + value->toString() + "\" is not among the options " + options.join(", "));
        } else if (deviceClass == "timestamp") {
            if (!isTimestamp(value->toString()))
                say("the state \"" + value->toString() + "\" is no ISO 8601 time with its offset");
        } else if (numeric && !value->isDouble()) {
            // The number must be a JSON number: "12.5" in quotes is reported, 12.5 is not.
            say("the state \"" + value->toVariant().toString() + "\" of a sensor with a unit is no number");
        } else if (deviceClass == "energy" && value->toDouble() < 0) {
            // Reached only once the state has passed as a number where one is needed. Zero passes,
            // and "energy_storage" is not held to this.
            say("an energy total below zero: the Energy dashboard takes a drop for a meter reset");
        } else if (!value->isDouble() && !value->isString()) {
            // What is left for this are true, false, lists and objects, in sensors without a unit
            // or state class.
            say("the state is neither a number nor a text");
        }
    }
    // Only now are the identifiers of all the configs known. Any one identifier of the parent is
    // enough.
    for (const auto& [topic, parent] : viaDevices) {
        if (!deviceIds.contains(parent))
            problems << topic + ": via_device \"" + parent + "\" names no device of any config";
    }
    return problems;
}
