/*
 * Checks the MQTT messages that describe a battery stack to Home Assistant: their topics, the JSON
 * state of modules and stack, and the discovery configs that point at those states. Most tests
 * build messages in memory from a sample module and parse the payload back. The last one sends
 * them through a real mosquitto broker and reads them with a second client. Topics tie the parts
 * together: a config is of use only if the state topic, the availability topics and the field in
 * its template match what is published elsewhere.
 */
#include "core/mqtt/HomeAssistantDiscovery.h"
#include "core/mqtt/HomeAssistantOutput.h"
#include "core/mqtt/MqttBrokerAddress.h"
#include "core/mqtt/MqttClient.h"
#include "core/mqtt/StackTopics.h"
#include "core/mqtt/StateMessages.h"
#include "ground/AppError.h"

#include "MissingServer.h"
#include "MosquittoBroker.h"
#include "MqttSubscriber.h"
#include "StackUpdates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>

namespace {

// A payload that does not parse gives an empty object, so the comparisons that follow fail, and
// the warning puts the payload in the log. Valid JSON that is no object, such as an array, gives
// an empty object without a warning.
QJsonObject json(const QByteArray& payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "not JSON:" << payload << error.errorString();
    return document.object();
}

// A row of the described module table: 48996 mV, -144 mA, 27 °C, 20 % and 51 %.
ModuleState firstModule()
{
    // Every reading that the tests look for is set here; tests for missing values reset fields of
    // this copy or start from a blank ModuleState.
    ModuleState state;
    state.number = 1;
    state.name = "1";
    state.voltageMillivolts = 48996;
    state.currentMilliamperes = -144;
    state.temperatureMillidegrees = 27000;
    state.chargePercent = 20;
    state.energyPercent = 51;
    state.states = {
        {"base", "Idle"}, {"current", "Normal"}, {"voltage", "Normal"}, {"temperature", "Normal"}};
    state.problem = false;
    // A fixed offset of 3600 seconds makes the expected "+01:00" independent of the time zone of
    // the machine that runs the test.
    state.time = QDateTime(QDate(2025, 12, 5), QTime(5, 10, 38), QTimeZone(3600));
    return state;
}

StackDevice device()
{
    // The first four values come back in the device objects as name, manufacturer, model and
    // sw_version.
    return StackDevice{"Garage batteries", "QVL Systems test console", "SC0500A-100S", "V2.8", "", "", {}};
}

DiscoveryContext context(const StackTopics& topics, const StackDevice& stack = device())
{
    // The 35 is what the configs are expected to carry as expire_after.
    return DiscoveryContext{topics, stack, {}, "1.0", 35, 935};
}

// Goes the two steps of discovery: moduleEntities() picks the entities the state has readings for,
// and messages() turns them into config messages. Calling it with a reduced state therefore shows
// which configs disappear.
QList<MqttMessage> moduleConfigs(const StackTopics& topics, const StackDevice& stack, const ModuleState& state)
{
    const DiscoveryContext c = context(topics, stack);
    return HomeAssistantDiscovery::messages(c, HomeAssistantDiscovery::moduleEntities(c, state, {}));
}

} // namespace

class TestStackMessages : public QObject
{
    Q_OBJECT
private slots:
    void topicsFollowTheirPrefixes_data();
    void topicsFollowTheirPrefixes();
    void prefixesThatAreNoTopicAreRefused_data();
    void prefixesThatAreNoTopicAreRefused();
    void moduleStateIsOneJsonMessageInSiUnits_data();
    void moduleStateIsOneJsonMessageInSiUnits();
    void moduleStateSaysNullForWhatTheConsoleDidNotGive();
    void stackStateCarriesTheStackFigures();
    void discoveryDescribesEachQuantity_data();
    void discoveryDescribesEachQuantity();
    void discoveryLeavesOutQuantitiesWithoutReading();
    void discoveryGivesEachModuleADeviceUnderTheStack();
    void publishedMessagesArriveRetainedAtTheBroker();
};

void TestStackMessages::topicsFollowTheirPrefixes_data()
{
    QTest::addColumn<QString>("stackId");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("discovery");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("availability");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("stackAvailability");
    // An empty prefix gives "qvl/" and the stack identifier, and an empty discovery prefix gives
    // "homeassistant".
    QTest::newRow("defaults") << "QVLBH02012345"
                              << ""
                              << ""
                              << "qvl/QVLBH02012345/module/3/state"
                              << "qvl/QVLBH02012345/availability"
                              << "homeassistant/sensor/QVLBH02012345_3_voltage/config"
                              << "qvl/QVLBH02012345/stack/availability";
    // The slash at the end is dropped. An own prefix replaces the identifier too, so two stacks
    // given the same one would share their state topics; the discovery topic still holds the
    // identifier.
    QTest::newRow("own prefixes") << "S1"
                                  << "home/battery/"
                                  << "ha"
                                  << "home/battery/module/3/state"
                                  << "home/battery/availability"
                                  << "ha/sensor/S1_3_voltage/config"
                                  << "home/battery/stack/availability";
    // The outer blanks are trimmed, then the inner blank, "/", "#" and "+" each become an
    // underscore. The identifier thus ends in one, which is why the config topic has two in a row
    // before the 3.
    QTest::newRow("id with blanks and wildcards")
        << " QVLBH 0201/23#45+ "
        << ""
        << ""
        << "qvl/QVLBH_0201_23_45_/module/3/state"
        << "qvl/QVLBH_0201_23_45_/availability"
        << "homeassistant/sensor/QVLBH_0201_23_45__3_voltage/config"
        << "qvl/QVLBH_0201_23_45_/stack/availability";
    // Without an identifier the word "stack" takes its place, hence "stack/stack" in the last
    // topic.
    QTest::newRow("no id") << ""
                           << ""
                           << ""
                           << "qvl/stack/module/3/state"
                           << "qvl/stack/availability"
                           << "homeassistant/sensor/stack_3_voltage/config"
                           << "qvl/stack/stack/availability";
}

void TestStackMessages::topicsFollowTheirPrefixes()
{
    QFETCH(QString, stackId);
    QFETCH(QString, prefix);
    QFETCH(QString, discovery);
    const StackTopics topics(stackId, prefix, discovery);
    // QTEST compares with the data column named in its second argument, so these strings must
    // match the addColumn() names.
    QTEST(topics.moduleState(3), "state");
    QTEST(topics.availability(), "availability");
    QTEST(topics.sensorConfig(3, "voltage"), "config");
    QTEST(topics.stackAvailability(), "stackAvailability");
    // Compared with the prefix as the object reports it, so the same lines hold for each data row.
    QCOMPARE(topics.stackState(), topics.prefix() + "/stack/state");
    QCOMPARE(topics.moduleAvailability(3), topics.prefix() + "/module/3/availability");
    QCOMPARE(topics.alarms(), topics.prefix() + "/alarms");
    QCOMPARE(topics.homeAssistantStatus(), topics.discoveryPrefix() + "/status");
    // A device's text that names a quantity stays one topic level.
    QCOMPARE(topics.sensorId(3, "state_a/b+c#"), topics.stackId() + "_3_state_a_b_c_");
}

void TestStackMessages::prefixesThatAreNoTopicAreRefused_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("discovery");
    // MQTT reserves "+" and "#" for subscriptions; a message cannot be published to a topic that
    // contains them.
    QTest::newRow("wildcard") << "qvl/+"
                              << "";
    QTest::newRow("multi-level wildcard") << "qvl/#"
                                          << "";
    // MQTT itself would allow an empty level; the refusal is this program's own rule. One slash at
    // the end is accepted, as the row with own prefixes shows.
    QTest::newRow("empty level") << "qvl//stack"
                                 << "";
    QTest::newRow("discovery wildcard") << ""
                                        << "home#";
}

void TestStackMessages::prefixesThatAreNoTopicAreRefused()
{
    QFETCH(QString, prefix);
    QFETCH(QString, discovery);
    // The constructor itself must throw, so no object with an unusable prefix ever exists.
    QVERIFY_THROWS_EXCEPTION(AppError, StackTopics("S1", prefix, discovery));
}

void TestStackMessages::moduleStateIsOneJsonMessageInSiUnits_data()
{
    QTest::addColumn<qint64>("millivolts");
    QTest::addColumn<qint64>("milliamperes");
    QTest::addColumn<qint64>("millidegrees");
    QTest::addColumn<double>("volts");
    QTest::addColumn<double>("amperes");
    QTest::addColumn<double>("degrees");
    QTest::newRow("idle") << qint64(48996) << qint64(0) << qint64(27000) << 48.996 << 0.0 << 27.0;
    // Voltage and current keep their thousandths, temperature is rounded to a tenth: 25125 becomes
    // 25.125 and then 25.1.
    QTest::newRow("discharging") << qint64(49545) << qint64(-144) << qint64(25125) << 49.545 << -0.144
                                 << 25.1;
    // Below zero the rounding goes to the nearest tenth as well: -1560 is -1.56 and becomes -1.6.
    QTest::newRow("charging, frost") << qint64(3379) << qint64(4076) << qint64(-1560) << 3.379 << 4.076
                                     << -1.6;
}

void TestStackMessages::moduleStateIsOneJsonMessageInSiUnits()
{
    QFETCH(qint64, millivolts);
    QFETCH(qint64, milliamperes);
    QFETCH(qint64, millidegrees);
    ModuleState state = firstModule();
    // Only these three readings vary by row; the fields checked further down keep the sample's
    // values.
    state.voltageMillivolts = millivolts;
    state.currentMilliamperes = milliamperes;
    state.temperatureMillidegrees = millidegrees;
    const MqttMessage message = StateMessages::module(StackTopics("S1"), state);
    QCOMPARE(message.topic, "qvl/S1/module/1/state");
    // Retained, so that a subscriber who comes later gets the last state at once and need not wait
    // for the next poll.
    QVERIFY(message.retain);
    const QJsonObject object = json(message.payload);
    QTEST(object.value("voltage").toDouble(), "volts");
    QTEST(object.value("current").toDouble(), "amperes");
    QTEST(object.value("temperature").toDouble(), "degrees");
    QCOMPARE(object.value("module").toInt(), 1);
    QCOMPARE(object.value("name").toString(), "1");
    QCOMPARE(object.value("charge").toInt(), 20);
    QCOMPARE(object.value("energy").toInt(), 51);
    QCOMPARE(object.value("states").toObject(),
             (QJsonObject{
                 {"base", "Idle"}, {"current", "Normal"}, {"voltage", "Normal"}, {"temperature", "Normal"}}));
    QCOMPARE(object.value("time").toString(), "2025-12-05T05:10:38+01:00");
    // Volts times amperes, to a tenth of a watt.
    QFETCH(double, volts);
    QFETCH(double, amperes);
    // Discharging: 49.545 times -0.144 is -7.13448, times ten and rounded is -71, so -7.1 W.
    // Charging: 3.379 times 4.076 is 13.772804, so 13.8 W. Adding 0.0 turns a negative zero into a
    // plain one.
    QCOMPARE(object.value("power").toDouble(), std::round(volts * amperes * 10) / 10 + 0.0);
    // Written as short as the figure is: what a person reading the broker sees.
    QVERIFY2(!message.payload.contains("00000"), message.payload.constData());
}

void TestStackMessages::moduleStateSaysNullForWhatTheConsoleDidNotGive()
{
    ModuleState state;
    state.number = 4;
    state.name = "4";
    // Only voltage and charge are known. Power needs the current as well, so it has to be null
    // too.
    state.voltageMillivolts = 49124;
    state.chargePercent = 57;
    const QJsonObject object = json(StateMessages::module(StackTopics("S1"), state).payload);
    // Every template finds its key; what is not known is null, never guessed.
    QCOMPARE(object.value("voltage").toDouble(), 49.124);
    QCOMPARE(object.value("charge").toInt(), 57);
    // A missing key reads as undefined in Qt, not as null, so both conditions together prove that
    // the key was written with a null value.
    for (const char* key : {"current", "power", "temperature", "energy", "time"})
        QVERIFY2(object.contains(key) && object.value(key).isNull(), key);
    // The problem flag is the exception: when unknown, its key is left out altogether.
    QVERIFY(!object.contains("problem"));
}

void TestStackMessages::stackStateCarriesTheStackFigures()
{
    StackFigures figures;
    figures.cycles = 345;
    figures.resets = 12;
    figures.moduleCount = 3;
    figures.time = QDateTime(QDate(2025, 12, 5), QTime(5, 11), QTimeZone(0));
    const MqttMessage message = StateMessages::stack(StackTopics("S1"), figures);
    QCOMPARE(message.topic, "qvl/S1/stack/state");
    QVERIFY(message.retain);
    const QJsonObject object = json(message.payload);
    QCOMPARE(object.value("cycles").toInt(), 345);
    QCOMPARE(object.value("resets").toInt(), 12);
    QCOMPARE(object.value("modules").toInt(), 3);
    // Compared as points in time, so it does not matter whether the offset is written as "Z" or
    // "+00:00".
    QVERIFY(QDateTime::fromString(object.value("time").toString(), Qt::ISODate) == figures.time);
    // Before the first "stat" only the count is known; the rest is null.
    StackFigures early;
    early.moduleCount = 2;
    const QJsonObject earlyJson = json(StateMessages::stack(StackTopics("S1"), early).payload);
    QCOMPARE(earlyJson.value("modules").toInt(), 2);
    // Goes through whatever keys the message has, so a figure added later has to be null here as
    // well.
    for (const QString& key : earlyJson.keys()) {
        if (key != "modules")
            QVERIFY2(earlyJson.value(key).isNull(), qPrintable(key));
    }
}

void TestStackMessages::discoveryDescribesEachQuantity_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("deviceClass");
    QTest::addColumn<QString>("unit");
    QTest::newRow("voltage") << "voltage"
                             << "voltage"
                             << "V";
    QTest::newRow("current") << "current"
                             << "current"
                             << "A";
    QTest::newRow("temperature") << "temperature"
                                 << "temperature"
                                 << "°C";
    // The one row where quantity and device class differ: Home Assistant's class for a charge
    // level is "battery".
    QTest::newRow("charge") << "charge"
                            << "battery"
                            << "%";
}

void TestStackMessages::discoveryDescribesEachQuantity()
{
    QFETCH(QString, quantity);
    const StackTopics topics("QVLBH02012345");
    const QList<MqttMessage> configs = moduleConfigs(topics, device(), firstModule());
    const QString topic = QString("homeassistant/sensor/QVLBH02012345_1_%1/config").arg(quantity);
    // Looked up by topic, so this test does not depend on the order of the configs. The list is a
    // named local because the iterator points into it.
    const auto found = std::find_if(configs.cbegin(), configs.cend(),
                                    [&](const MqttMessage& message) { return message.topic == topic; });
    QVERIFY2(found != configs.cend(), qPrintable(topic));
    QVERIFY(found->retain);
    const QJsonObject config = json(found->payload);
    QTEST(config.value("device_class").toString(), "deviceClass");
    QTEST(config.value("unit_of_measurement").toString(), "unit");
    QCOMPARE(config.value("state_class").toString(), "measurement");
    QCOMPARE(config.value("state_topic").toString(), "qvl/QVLBH02012345/module/1/state");
    // The logger's, the console's and the module's availability, all needed.
    QCOMPARE(config.value("availability").toArray().size(), 3);
    QStringList availability;
    for (const QJsonValue& entry : config.value("availability").toArray())
        availability << entry.toObject().value("topic").toString();
    // Comparing whole lists fixes the order too: logger, console, module.
    QCOMPARE(availability, (QStringList{"qvl/QVLBH02012345/availability", "qvl/QVLBH02012345/stack/availability",
                                        "qvl/QVLBH02012345/module/1/availability"}));
    // With "all", Home Assistant shows the entity as available only while every listed topic says
    // so.
    QCOMPARE(config.value("availability_mode").toString(), "all");
    // The value passed in by context(). After that many seconds without a new state, Home
    // Assistant takes the entity as unavailable.
    QCOMPARE(config.value("expire_after").toInt(), 35);
    QCOMPARE(config.value("unique_id").toString(), "QVLBH02012345_1_" + quantity);
    QCOMPARE(config.value("object_id").toString(), "QVLBH02012345_1_" + quantity);
    // Lower case with the "sensor." domain in front, as entity ids are written, while unique_id
    // keeps the capitals of the identifier.
    QCOMPARE(config.value("default_entity_id").toString(), "sensor.qvlbh02012345_1_" + quantity);
    QCOMPARE(config.value("origin").toObject().value("name").toString(), "qvl-battery-logger");
    // The device's name is not repeated: Home Assistant shows "Device Entity".
    QCOMPARE(config.value("name").toString(), quantity.left(1).toUpper() + quantity.mid(1));
    // The template names a field the module's state message has.
    const QString valueTemplate = config.value("value_template").toString();
    // For "voltage" this is "{{ value_json.voltage }}". The line after it looks for the same key
    // in a real state message, so renaming the field on one side alone fails here.
    QCOMPARE(valueTemplate, QString("{{ value_json.%1 }}").arg(quantity));
    QVERIFY(json(StateMessages::module(topics, firstModule()).payload).contains(quantity));
    // The module's own device, under its stack's.
    const QJsonObject device = config.value("device").toObject();
    QCOMPARE(device.value("identifiers").toArray(), QJsonArray{"QVLBH02012345_module_1"});
    QCOMPARE(device.value("name").toString(), "Garage batteries module 1");
    // Must equal the identifier of the stack device checked below; by this match Home Assistant
    // places the module under its stack.
    QCOMPARE(device.value("via_device").toString(), "QVLBH02012345");
    QCOMPARE(device.value("manufacturer").toString(), "QVL Systems test console");
    const QJsonObject stack = context(topics).stackDevice();
    QCOMPARE(stack.value("identifiers").toArray(), QJsonArray{"QVLBH02012345"});
    QCOMPARE(stack.value("name").toString(), "Garage batteries");
    QCOMPARE(stack.value("model").toString(), "SC0500A-100S");
    QCOMPARE(stack.value("sw_version").toString(), "V2.8");
}

void TestStackMessages::discoveryLeavesOutQuantitiesWithoutReading()
{
    ModuleState state = firstModule();
    // Takes away three figures, the states and the problem flag, leaving voltage and charge.
    state.currentMilliamperes.reset();
    state.temperatureMillidegrees.reset();
    state.energyPercent.reset();
    state.states.clear();
    state.problem.reset();
    QStringList topics;
    for (const MqttMessage& message : moduleConfigs(StackTopics("S1"), {}, state))
        topics << message.topic;
    // No current: no power either.
    QCOMPARE(topics, (QStringList{"homeassistant/sensor/S1_1_voltage/config",
                                  "homeassistant/sensor/S1_1_charge/config"}));
    // Nothing known of the device but its id: the name says which stack it is.
    const QJsonObject device = json(moduleConfigs(StackTopics("S1"), {}, state).first().payload).value("device").toObject();
    // Compared as a whole object: manufacturer, model and version must be absent when unknown, not
    // sent as empty strings.
    QCOMPARE(device, (QJsonObject{{"identifiers", QJsonArray{"S1_module_1"}},
                                  {"name", "Battery stack S1 module 1"},
                                  {"via_device", "S1"}}));
}

void TestStackMessages::discoveryGivesEachModuleADeviceUnderTheStack()
{
    ModuleState second = firstModule();
    second.number = 2;
    second.name = "2";
    const QList<MqttMessage> first = moduleConfigs(StackTopics("S1"), device(), firstModule());
    const QList<MqttMessage> both = first + moduleConfigs(StackTopics("S1"), device(), second);
    // Six figures (power among them), four states, a problem sensor.
    QCOMPARE(first.size(), 6 + 4 + 1);
    // Sets drop duplicates, so a repeated identifier shows up below as a smaller size.
    QSet<QString> uniqueIds;
    QSet<QString> devices;
    for (const MqttMessage& message : both) {
        const QJsonObject config = json(message.payload);
        uniqueIds << config.value("unique_id").toString();
        devices << config.value("device").toObject().value("identifiers").toArray().first().toString();
        QCOMPARE(config.value("device").toObject().value("via_device").toString(), "S1");
    }
    // Two modules with 11 configs each must give 22 different identifiers; a shared one would make
    // Home Assistant refuse the second entity.
    QCOMPARE(uniqueIds.size(), both.size());
    // The same 22 messages name just two devices, one for each module.
    QCOMPARE(devices, (QSet<QString>{"S1_module_1", "S1_module_2"}));
    // Each state column is an enum sensor whose options hold its state.
    const auto base = std::find_if(first.cbegin(), first.cend(), [](const MqttMessage& m) {
        return m.topic == "homeassistant/sensor/S1_1_state_base/config";
    });
    // Checked before the iterator is used, as the end iterator must not be dereferenced.
    QVERIFY(base != first.cend());
    QCOMPARE(json(base->payload).value("device_class").toString(), "enum");
    QVERIFY(json(base->payload).value("options").toArray().contains("Idle"));
}

void TestStackMessages::publishedMessagesArriveRetainedAtTheBroker()
{
    if (!MosquittoBroker::installed())
        SERVER_MISSING("mosquitto is not installed (scripts/install-deps.sh installs it)");
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    // Locals are destroyed in reverse order, so the output goes before the client and the folder
    // it was given, and the broker stays until last.
    QTemporaryDir state;
    const StackTopics topics("QVLBH02012345");
    MqttOptions options;
    options.broker = MqttBrokerAddress::fromUrl(broker.url());
    // The topic that the configs list first. The "online" awaited further down arrives on it.
    options.availabilityTopic = topics.availability();
    MqttClient client(options);
    HomeAssistantOutput output({10, 0, state.path(), "1.0"});
    const QDateTime t0 = QDateTime::currentDateTime();
    output.take(StackUpdates::unitTable({StackUpdates::unitRow(1)}, t0));
    output.take(StackUpdates::stat(345, 12, t0));
    // What came before publishing goes out once it starts.
    output.begin(topics, client);
    // Started after begin(), so the messages taken so far are waiting when the connection comes
    // up.
    client.start();
    // The connection is made in the event loop, which this macro keeps running for up to ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);

    // Home Assistant starting later finds all of it, retained.
    MqttSubscriber homeAssistant(broker);
    // This subscriber is created after the client has connected, so it stands for a Home Assistant
    // that was not there from the start.
    const QString voltageConfig = "homeassistant/sensor/QVLBH02012345_1_voltage/config";
    QVERIFY(homeAssistant.waitFor(voltageConfig));
    QVERIFY(homeAssistant.waitFor("qvl/QVLBH02012345/module/1/state"));
    QVERIFY(homeAssistant.waitFor("qvl/QVLBH02012345/stack/state"));
    QVERIFY(homeAssistant.waitFor("qvl/QVLBH02012345/availability", "online"));
    for (const char* quantity : {"voltage", "current", "temperature", "charge"})
        QVERIFY(
            homeAssistant.waitFor(QString("homeassistant/sensor/QVLBH02012345_1_%1/config").arg(quantity)));
    const MqttSubscriber::Message config = homeAssistant.latest(voltageConfig);
    // A broker sets this flag on what it hands from its store to a new subscription, not on
    // messages it passes on live. It therefore proves that the config was kept.
    QVERIFY(config.retained);
    QCOMPARE(json(config.payload).value("unit_of_measurement").toString(), "V");
    const MqttSubscriber::Message module = homeAssistant.latest("qvl/QVLBH02012345/module/1/state");
    QVERIFY(module.retained);
    QCOMPARE(json(module.payload).value("voltage").toDouble(), 48.996);
    QCOMPARE(json(homeAssistant.latest("qvl/QVLBH02012345/stack/state").payload).value("cycles").toInt(),
             345);

    // The next poll sends the new state; the unchanged configs are not sent again.
    output.take(StackUpdates::unitTable({StackUpdates::unitRow(1, 49001)}, t0.addSecs(10)));
    // The expression is evaluated again on each try, since latest() goes on giving the old 48.996
    // until the new message is in.
    QTRY_COMPARE_WITH_TIMEOUT(
        json(homeAssistant.latest("qvl/QVLBH02012345/module/1/state").payload).value("voltage").toDouble(),
        49.001, 10000);
    // Counted once the new state has arrived; before that, a repeated config could still be on its
    // way. The single message is the one received at the start.
    QCOMPARE(homeAssistant.on(voltageConfig).size(), 1);
}

// No widgets are made here, so a QCoreApplication is enough to run the sockets and timers.
QTEST_GUILESS_MAIN(TestStackMessages)
#include "tst_stackmessages.moc"
