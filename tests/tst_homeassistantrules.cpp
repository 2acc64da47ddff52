/*
 * Builds maps of topic to retained message, as a broker would hold them, and runs
 * HomeAssistantRules::check over them, comparing the problems it returns with those expected. The
 * cases for broken rules start from one config that passes, change a single key or the state, and
 * look for a piece of text among the problems. A second config, for the stack itself, is in the
 * map because the rules also reach across configs. Templates are tested on their own through
 * render, with one template and one payload at a time.
 */
#include "HomeAssistantRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The checker of Home Assistant's discovery rules: what it accepts, and each
// rule it must catch when broken.
namespace {

// The topic under which broker() files the config being varied. The one below is used twice, as
// the key of the state message and as state_topic in goodConfig(), so that the config points at a
// message that exists.
const QString Config = "homeassistant/sensor/S1_1_voltage/config";
const QString State = "qvl/S1/module/1/state";

// The baseline of the broken-rule rows. It has to pass as it stands, or a row could find its text
// without its own change having caused it. It carries both object_id and default_entity_id, so
// that removing the second leaves the deprecated key alone.
QJsonObject goodConfig()
{
    return QJsonObject{
        {"name", "Voltage"},
        {"unique_id", "S1_1_voltage"},
        {"object_id", "S1_1_voltage"},
        {"default_entity_id", "sensor.s1_1_voltage"},
        {"state_topic", State},
        {"value_template", "{{ value_json.voltage }}"},
        {"device_class", "voltage"},
        {"unit_of_measurement", "V"},
        {"state_class", "measurement"},
        {"availability", QJsonArray{QJsonObject{{"topic", "qvl/S1/availability"},
                                                {"payload_available", "online"},
                                                {"payload_not_available", "offline"}}}},
        {"availability_mode", "all"},
        {"expire_after", 35},
        {"origin", QJsonObject{{"name", "qvl-battery-logger"}, {"sw_version", "1.0"}}},
        {"device", QJsonObject{{"identifiers", QJsonArray{"S1_module_1"}},
                               {"name", "Stack module 1"},
                               {"via_device", "S1"}}},
    };
}

// Its identifier "S1" is what via_device in goodConfig() names; without this config the baseline
// would point to a device that no config describes. It has no object_id, default_entity_id or
// availability, and must pass without them.
QJsonObject stackConfig()
{
    return QJsonObject{
        {"name", "Energy charged"},
        {"unique_id", "S1_energy_charged"},
        {"state_topic", "qvl/S1/stack/state"},
        {"value_template", "{{ value_json.energy_charged }}"},
        {"device_class", "energy"},
        {"unit_of_measurement", "kWh"},
        {"state_class", "total_increasing"},
        {"origin", QJsonObject{{"name", "qvl-battery-logger"}}},
        {"device", QJsonObject{{"identifiers", QJsonArray{"S1"}}, {"name", "Stack"}}},
    };
}

QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The state is taken as raw bytes, not as an object, so that a row can hand in text that is no
// JSON. The stack's state and the availability message stay the same in each case.
QMap<QString, HomeAssistantRules::Retained> broker(const QJsonObject& config, const QByteArray& state)
{
    return {{Config, {bytes(config), true}},
            {"homeassistant/sensor/S1_energy_charged/config", {bytes(stackConfig()), true}},
            {State, {state, true}},
            {"qvl/S1/stack/state", {R"({"energy_charged":1.5})", true}},
            {"qvl/S1/availability", {"online", true}}};
}

// Each part serves a kind of template: voltage is a plain number, states has a key with a dot that
// can only be reached in brackets, and its value "Normal" is a text where a unit calls for a
// number.
const QByteArray GoodState = R"({"voltage":48.996,"states":{"b.v":"Normal"},"active_keys":["a"]})";

} // namespace

class TestHomeAssistantRules : public QObject
{
    Q_OBJECT
private slots:
    void aConfigKeepingEveryRulePasses();
    // Qt Test calls the function without the suffix once for each row made here, matching the two
    // by name.
    void eachBrokenRuleIsNamed_data();
    void eachBrokenRuleIsNamed();
    void templatesAreReadAsHomeAssistantWould_data();
    void templatesAreReadAsHomeAssistantWould();
    void uniqueIdsMustBeUnique();
};

void TestHomeAssistantRules::aConfigKeepingEveryRulePasses()
{
    // Compared with an empty list, so a problem in the stack's config or in any other message of
    // the map fails this too.
    QCOMPARE(HomeAssistantRules::check(broker(goodConfig(), GoodState)), QStringList());
}

void TestHomeAssistantRules::eachBrokenRuleIsNamed_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: the key removed
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("said");
    // Undefined marks a key to take out. Null would not do, since it is a JSON value that a config
    // could hold.
    const QJsonValue removed(QJsonValue::Undefined);
    QTest::newRow("no unique id") << "unique_id" << removed << GoodState << "no unique_id";
    QTest::newRow("deprecated key alone")
        << "default_entity_id" << removed << GoodState << "object_id (deprecated since 2025.10) without";
    // The component is right here and only the capital S breaks the rule; the next row has the
    // lower case right and the component wrong.
    QTest::newRow("entity id not lower case") << "default_entity_id" << QJsonValue("sensor.S1_1") << GoodState
                                              << "is not \"sensor.<lower case id>\"";
    QTest::newRow("entity id of another component")
        << "default_entity_id" << QJsonValue("binary_sensor.s1") << GoodState << "is not \"sensor.";
    QTest::newRow("no origin") << "origin" << removed << GoodState << "no origin with a name";
    QTest::newRow("unit of another class")
        << "unit_of_measurement" << QJsonValue("A") << GoodState << "device_class voltage in \"A\"";
    // Only the class changes, so the unit is still "V" from goodConfig(), and that is the unit the
    // message quotes.
    QTest::newRow("energy measured") << "device_class" << QJsonValue("energy") << GoodState
                                     << "device_class energy in \"V\"";
    QTest::newRow("unknown state class")
        << "state_class" << QJsonValue("sum") << GoodState << "is none of measurement";
    // The device in goodConfig() is called "Stack module 1", so this name begins with the whole of
    // it.
    QTest::newRow("name repeats the device")
        << "name" << QJsonValue("Stack module 1 voltage") << GoodState << "repeats the device's name";
    QTest::newRow("no name") << "name" << removed << GoodState << "no name";
    QTest::newRow("unknown option") << "expire" << QJsonValue(30) << GoodState << "does not know: expire";
    // Zero is the boundary: the smallest value that has to be refused without being negative.
    QTest::newRow("expiry not positive")
        << "expire_after" << QJsonValue(0) << GoodState << "expire_after is no positive";
    QTest::newRow("sensor as configuration") << "entity_category" << QJsonValue("config") << GoodState
                                             << "entity_category \"config\" is not allowed";
    // The map then describes the devices "M" and "S1", and "nobody" is neither.
    QTest::newRow("via a device nobody has")
        << "device"
        << QJsonValue(QJsonObject{{"identifiers", QJsonArray{"M"}}, {"name", "M"}, {"via_device", "nobody"}})
        << GoodState << "names no device of any config";
    QTest::newRow("device without identifiers")
        << "device" << QJsonValue(QJsonObject{{"name", "M"}}) << GoodState << "a device without identifiers";
    QTest::newRow("availability not a list")
        << "availability" << QJsonValue("qvl/S1/availability") << GoodState << "availability is no list";
    // The template is well formed, but GoodState has voltage and no volts, so the fault shows only
    // when config and state are read together.
    QTest::newRow("state key missing") << "value_template" << QJsonValue("{{ value_json.volts }}")
                                       << GoodState << "the state has no \"volts\"";
    QTest::newRow("state no number") << "value_template" << QJsonValue("{{ value_json.states['b.v'] }}")
                                     << GoodState << "of a sensor with a unit is no number";
    // The template put in equals the one already there, so the config stays good and the cut-off
    // payload is the only thing wrong.
    QTest::newRow("state no JSON") << "value_template" << QJsonValue("{{ value_json.voltage }}")
                                   << QByteArray("{\"voltage\":") << "the state is no JSON object";
    // A filter is ordinary template syntax, but the checker has to report a form it does not read
    // instead of passing over it.
    QTest::newRow("template of another form")
        << "value_template" << QJsonValue("{{ value_json.voltage | float }}") << GoodState
        << "not of a form this checker reads";
    QTest::newRow("no state topic") << "state_topic" << removed << GoodState << "no state_topic";
}

void TestHomeAssistantRules::eachBrokenRuleIsNamed()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, state);
    QFETCH(QString, said);
    QJsonObject config = goodConfig();
    if (value.isUndefined())
        config.remove(key);
    else
        config.insert(key, value);
    const QStringList problems = HomeAssistantRules::check(broker(config, state));
    // filter keeps the problems containing the text, so one match is enough and further problems
    // caused by the same change are allowed. On failure the whole list is printed.
    QVERIFY2(!problems.filter(said).isEmpty(), qPrintable(problems.join('\n')));
}

void TestHomeAssistantRules::templatesAreReadAsHomeAssistantWould_data()
{
    QTest::addColumn<QString>("valueTemplate");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QJsonValue>("value"); // undefined: cannot be read
    QTest::newRow("a key") << "{{ value_json.voltage }}" << QByteArray(R"({"voltage":48.9})")
                           << QJsonValue(48.9);
    // A null in the payload is a value that was read, unlike a missing key, which is a failure to
    // read.
    QTest::newRow("null is unknown") << "{{ value_json.voltage }}" << QByteArray(R"({"voltage":null})")
                                     << QJsonValue(QJsonValue::Null);
    QTest::newRow("a key in brackets") << "{{ value_json.cells['3'].voltage }}"
                                       << QByteArray(R"({"cells":{"3":{"voltage":3.3}}})") << QJsonValue(3.3);
    // The path breaks at '4', before voltage is looked up, and must give a problem instead of a
    // null.
    QTest::newRow("a missing key") << "{{ value_json.cells['4'].voltage }}"
                                   << QByteArray(R"({"cells":{"3":{"voltage":3.3}}})")
                                   << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("in the list") << "{{ 'ON' if 'k' in value_json.active_keys else 'OFF' }}"
                                 << QByteArray(R"({"active_keys":["j","k"]})") << QJsonValue("ON");
    // A key that is not in the list chooses the else branch; it is an answer, not an error.
    QTest::newRow("not in the list") << "{{ 'ON' if 'x' in value_json.active_keys else 'OFF' }}"
                                     << QByteArray(R"({"active_keys":["j","k"]})") << QJsonValue("OFF");
}

void TestHomeAssistantRules::templatesAreReadAsHomeAssistantWould()
{
    QFETCH(QString, valueTemplate);
    QFETCH(QByteArray, payload);
    QFETCH(QJsonValue, value);
    QString problem;
    const std::optional<QJsonValue> read = HomeAssistantRules::render(valueTemplate, payload, &problem);
    if (value.isUndefined()) {
        QVERIFY(!read);
        QVERIFY(!problem.isEmpty());
    } else {
        // A failed QVERIFY2 returns from the function, so the value below is dereferenced only
        // when there is one.
        QVERIFY2(read, qPrintable(problem));
        QCOMPARE(*read, value);
    }
}

void TestHomeAssistantRules::uniqueIdsMustBeUnique()
{
    QMap<QString, HomeAssistantRules::Retained> twice = broker(goodConfig(), GoodState);
    // The same config under a second topic: the topics differ and the unique_id "S1_1_voltage"
    // occurs twice.
    twice.insert("homeassistant/sensor/S1_1_voltage_again/config", {bytes(goodConfig()), true});
    const QStringList problems = HomeAssistantRules::check(twice);
    QVERIFY2(!problems.filter("is not unique").isEmpty(), qPrintable(problems.join('\n')));
    // A removed config (an empty retained message) is no entity.
    twice.insert("homeassistant/sensor/S1_1_voltage_again/config", {QByteArray(), true});
    // insert replaced the message under that topic, so one holder of the id is left. The empty
    // payload must not be reported as broken JSON either.
    QCOMPARE(HomeAssistantRules::check(twice), QStringList());
}

QTEST_GUILESS_MAIN(TestHomeAssistantRules)
#include "tst_homeassistantrules.moc"
