/*
 * Feeds scripted console replies to a HomeAssistantOutput and compares what it publishes with Home
 * Assistant's discovery rules and with this logger's own. In most tests begin() names the stack's
 * topics and a RecordingSink, take() hands in one reply or event at a time, and the sink is then
 * read like a broker's retained topics. Three tests go through a real Mosquitto broker and an
 * MqttClient instead, and read back with subscribers. The tests share only constants and helpers:
 * each has its own state directory, which stands for the disk when several outputs run one after
 * another.
 */
#include "core/alarms/AlarmTracker.h"
#include "core/monitor/StackMonitor.h"
#include "core/mqtt/HomeAssistantOutput.h"
#include "core/mqtt/MqttBrokerAddress.h"
#include "core/mqtt/MqttClient.h"
#include "core/mqtt/StackTopics.h"
#include "ground/AppError.h"

#include "FileSizeLimit.h"
#include "HomeAssistantRules.h"
#include "MissingServer.h"
#include "MosquittoBroker.h"
#include "MqttSubscriber.h"
#include "RecordingSink.h"
#include "StackUpdates.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>

// The Home Assistant output: what it tells of a stack, checked against Home
// Assistant's rules, and how it follows the console.
using namespace StackUpdates;

namespace {

// The macro ends in an if whose body the caller's semicolon closes, so it must stand as a
// statement of its own: an else written after it would bind to this if. It comes before the broker
// is made.
#define REQUIRE_MOSQUITTO()                                                                                  \
    if (!MosquittoBroker::installed())                                                                       \
    SERVER_MISSING("mosquitto is not installed (scripts/install-deps.sh installs it)")

// A fixed offset of two hours, so 12:00 here is 10:00 UTC whatever the machine's time zone. The
// replies are stamped with T0 plus seconds, which makes energy sums and gaps exact.
const QDateTime T0(QDate(2026, 6, 1), QTime(12, 0), QTimeZone(7200));
// The id S1 is also written out in the config topics the tests look up, such as
// homeassistant/sensor/S1_voltage/config, so the two must change together.
const StackTopics Topics("S1");

// With the default poll of 10 s, three polls are the 30 s that the tests pass to
// conventionProblems(). The version here is the one that function looks for in each config's
// origin.
HomeAssistantOutput::Settings settings(const QString& stateDir, int intervalS = 10, int cellIntervalMin = 5)
{
    return {intervalS, cellIntervalMin, stateDir, "1.2.3"};
}

// The logger's client of the test's broker.
MqttOptions clientOptions(const MosquittoBroker& broker)
{
    MqttOptions options;
    options.broker = MqttBrokerAddress::fromUrl(broker.url());
    // Must be the topic the entity configs are bound to, or the entities would wait for a logger
    // that reports itself elsewhere.
    options.availabilityTopic = Topics.availability();
    return options;
}

// The value Home Assistant would show for the entity of this config.
QJsonValue shown(const RecordingSink& sink, const QString& configTopic)
{
    // Takes Home Assistant's own path: the config names the state topic and the template, and the
    // template is rendered on that topic's latest payload. A wrong topic or a wrong key in the
    // template therefore shows up here, even when the state itself is right.
    const QJsonObject config = sink.json(configTopic);
    const std::optional<QJsonValue> value =
        HomeAssistantRules::render(config.value("value_template").toString(),
                                   sink.broker.value(config.value("state_topic").toString()).payload);
    // Undefined reads as 0 or an empty string through toInt() and toString(), so callers compare
    // with values that differ from those.
    return value.value_or(QJsonValue(QJsonValue::Undefined));
}

QStringList configTopics(const QMap<QString, HomeAssistantRules::Retained>& broker)
{
    // The keys of a QMap come sorted, so lists taken at two moments can be compared directly,
    // whatever the order of publishing.
    return HomeAssistantRules::configs(broker).keys();
}

// The conventions of this logger beyond Home Assistant's rules: every entity
// needs the logger's and the console's availability and goes stale after
// about three polls, but the line's own alarms, which must show while the
// console is away.
QStringList conventionProblems(const QMap<QString, HomeAssistantRules::Retained>& broker,
                               const StackTopics& topics, int expireAfterS)
{
    // Goes through all configs and adds a line for each breach instead of stopping at the first.
    // An empty list means every convention is kept, which is what the tests compare with.
    QStringList problems;
    const QMap<QString, QJsonObject> configs = HomeAssistantRules::configs(broker);
    for (auto it = configs.cbegin(); it != configs.cend(); ++it) {
        const QJsonObject& c = it.value();
        QStringList availability;
        for (const QJsonValue& a : c.value("availability").toArray())
            availability << a.toObject().value("topic").toString();
        // The two alarms of the line itself are known by their topic alone. They are excused from
        // the console's availability and from expiry, but not from the checks on the logger's
        // availability, the ids and the version.
        const bool line = it.key().contains("_alarm_silent") || it.key().contains("_alarm_port_lost");
        if (!availability.contains(topics.availability()))
            problems << it.key() + ": not bound to the logger's availability";
        if (!line && !availability.contains(topics.stackAvailability()))
            problems << it.key() + ": not bound to the console's availability";
        // Without "all", Home Assistant goes by the latest message on any of the topics, so
        // "online" from the logger could hide "offline" from the console.
        if (availability.size() > 1 && c.value("availability_mode").toString() != "all")
            problems << it.key() + ": availability not \"all\"";
        // An absent expire_after reads as 0 and is reported too. With a limit of 30, 29 is a
        // problem and 30 is not.
        if (!line && c.value("expire_after").toInt() < expireAfterS)
            problems << it.key() + ": expires after " + QString::number(c.value("expire_after").toInt()) +
                            " s";
        if (!c.contains("default_entity_id") || !c.contains("object_id"))
            problems << it.key() + ": not both object_id and default_entity_id";
        if (c.value("origin").toObject().value("sw_version").toString() != "1.2.3")
            problems << it.key() + ": origin without the logger's version";
    }
    return problems;
}

// A "pwr" stack of two modules (slot 3 empty), one answer of each kind.
void feedPowerStack(HomeAssistantOutput& output, const QDateTime& time)
{
    // The tests rely on these figures: the barcode BAR1 at device address 1 becomes module 1's
    // serial number, the 12 in stat() is the stack's cycle count, and cells at 3390 and 3301 mV
    // give a spread of 89 mV with cell 2 the weakest.
    output.take(
        info(time, QStringList{"Device address      : 1", "Manufacturer        : QVL Systems test console",
                               "Main Soft version   : V2.1", "Barcode             : BAR1"}));
    output.take(powerTable({powerRow(1), powerRow(2, true, 49800, 1200), powerRow(3, false)}, time));
    output.take(stat(12, 3, time));
    output.take(cellTable(1, {cellRow(0), cellRow(1, 3390), cellRow(2, 3301)}, time));
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name. No state passes between them through members, so one can be
// added or moved freely.
class TestHomeAssistant : public QObject
{
    Q_OBJECT
private slots:
    void everyConfigFollowsHomeAssistantsRules_data();
    void everyConfigFollowsHomeAssistantsRules();
    void configsAtTheBrokerFollowTheRules();
    void healthSensorsComeOnceTheConsoleAnswersTheListings_data();
    void healthSensorsComeOnceTheConsoleAnswersTheListings();
    void stackTotalsAndEnergyAreInTheStackState();
    void theConsoleGoingSilentOrLostMakesTheStackOffline();
    void aConsoleThatStopsAnsweringGoesOfflineWithinThreeIntervals();
    void anAbsentModuleGoesUnavailableAndKeepsItsEntities();
    void moduleZeroIsAModule();
    void configsOfAStackIdGivenUpAreRemoved();
    void laterInfoSendsTheDeviceDetailsAgain();
    void homeAssistantStartingHearsEverythingAgain();
    void whateverTheDeviceSendsTopicsAreSafeAndPayloadsJson();
    void moduleStateAndCellFaultRaiseAndClearTheirProblemSensors();
    void energyTotalsNeverGoBackAcrossAFullDiskOrARestart();
};

void TestHomeAssistant::everyConfigFollowsHomeAssistantsRules_data()
{
    // The word in the column picks the replies to feed. The test compares it with "unit" only, so
    // any other word would take the "pwr" branch.
    QTest::addColumn<QString>("stack");
    QTest::newRow("unit table") << "unit";
    QTest::newRow("pwr table with cells") << "pwr";
}

void TestHomeAssistant::everyConfigFollowsHomeAssistantsRules()
{
    QFETCH(QString, stack);
    QTemporaryDir state;
    HomeAssistantOutput output(settings(state.path()));
    RecordingSink sink;
    // Called before any reply is taken, so the configs have to appear as the replies reveal
    // modules and cells.
    output.begin(Topics, sink);
    if (stack == "unit") {
        output.take(info(T0));
        output.take(
            unitTable({unitRow(1), unitRow(2, 49100, -1500), unitRow(3, 49000, -1400, 26000, "Dischg")}, T0));
        output.take(stat(245, 17, T0));
    } else {
        feedPowerStack(output, T0);
    }
    // One alarm of a module and one of the line, so that both kinds of alarm config are there for
    // the checks below.
    Alarm alarm;
    alarm.kind = AlarmKind::ModuleState;
    alarm.module = "2";
    alarm.subject = "Volt.St";
    alarm.value = "Low";
    output.take(alarmUpdate(StackUpdate::Event::AlarmRaised, alarm, T0));
    alarm.kind = AlarmKind::SilentStack;
    // The same object is used again, so the module must be emptied, or the silent stack would be
    // reported as a matter of module 2.
    alarm.module.clear();
    alarm.subject = "reply";
    output.take(alarmUpdate(StackUpdate::Event::AlarmRaised, alarm, T0));

    QCOMPARE(HomeAssistantRules::check(sink.broker), QStringList());
    QCOMPARE(conventionProblems(sink.broker, Topics, 30), QStringList());
    const QStringList configs = configTopics(sink.broker);
    // The two checks above would also pass on a broker with nothing in it, so this makes sure
    // there was something to check.
    QVERIFY2(configs.size() > 30, qPrintable(configs.join('\n')));
    // The Energy dashboard's battery: energy in and out, and the pair of powers.
    for (const char* entity : {"energy_charged", "energy_discharged", "charge_power", "discharge_power"})
        QVERIFY2(configs.contains(QString("homeassistant/sensor/S1_%1/config").arg(entity)), entity);
    // This state class tells Home Assistant that the value is a meter that only rises and that a
    // drop means it started anew.
    QCOMPARE(sink.json("homeassistant/sensor/S1_energy_charged/config").value("state_class").toString(),
             "total_increasing");
    // Diagnostics.
    for (const char* entity : {"cycles", "resets", "firmware", "last_reading", "polls_answered"})
        QCOMPARE(sink.json(QString("homeassistant/sensor/S1_%1/config").arg(entity))
                     .value("entity_category")
                     .toString(),
                 "diagnostic");
    QCOMPARE(sink.json("homeassistant/sensor/S1_cycles/config").value("state_class").toString(),
             "total_increasing");
    // 245 comes from the stat() fed for the "unit" row, 12 from feedPowerStack().
    QCOMPARE(shown(sink, "homeassistant/sensor/S1_cycles/config").toInt(), stack == "unit" ? 245 : 12);
    // QDateTime compares moments, not their notation, so a state written as 10:00 UTC equals 12:00
    // at +02:00.
    QVERIFY(QDateTime::fromString(shown(sink, "homeassistant/sensor/S1_last_reading/config").toString(),
                                  Qt::ISODate) == T0);
    // Each module: its device under the stack, its WH % where the table has it, power, states, problem.
    QCOMPARE(sink.json("homeassistant/sensor/S1_2_voltage/config")
                 .value("device")
                 .toObject()
                 .value("via_device")
                 .toString(),
             "S1");
    QCOMPARE(configs.contains("homeassistant/sensor/S1_2_energy/config"), stack == "unit");
    QCOMPARE(sink.json("homeassistant/sensor/S1_2_state_base/config").value("device_class").toString(),
             "enum");
    // Module 2 is ON through its own alarm. Module 1 stays OFF although the silent stack alarm is
    // up, as that one names no module.
    QCOMPARE(shown(sink, "homeassistant/binary_sensor/S1_2_problem/config").toString(), "ON");
    QCOMPARE(shown(sink, "homeassistant/binary_sensor/S1_1_problem/config").toString(), "OFF");
    // The entity's name is built from the alarm's kind, module and subject, with "Volt.St" lowered
    // and its dot turned into an underscore.
    QCOMPARE(shown(sink, "homeassistant/binary_sensor/S1_alarm_module_state_2_volt_st/config").toString(),
             "ON");
    if (stack == "pwr") {
        // Cells: the summary enabled, each cell there but disabled.
        QCOMPARE(shown(sink, "homeassistant/sensor/S1_1_cell_spread/config").toInt(), 3390 - 3301);
        // Cell 2 has the lowest voltage fed, 3301 mV. The spread above is shown in millivolts, the
        // lowest cell below in volts.
        QCOMPARE(shown(sink, "homeassistant/sensor/S1_1_cell_weakest/config").toInt(), 2);
        QCOMPARE(shown(sink, "homeassistant/sensor/S1_1_cell_lowest/config").toDouble(), 3.301);
        // The default of true matters: with a plain toBool() a config lacking the key would read
        // as false and pass, while Home Assistant would enable the entity.
        QCOMPARE(sink.json("homeassistant/sensor/S1_1_cell_1_voltage/config")
                     .value("enabled_by_default")
                     .toBool(true),
                 false);
        QCOMPARE(shown(sink, "homeassistant/sensor/S1_1_cell_1_voltage/config").toDouble(), 3.390);
        // "info" at device address 1 names module 1 of a low-voltage stack.
        QCOMPARE(sink.json("homeassistant/sensor/S1_1_voltage/config")
                     .value("device")
                     .toObject()
                     .value("serial_number")
                     .toString(),
                 "BAR1");
    }
}

void TestHomeAssistant::configsAtTheBrokerFollowTheRules()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QTemporaryDir state;
    MqttClient client(clientOptions(broker));
    HomeAssistantOutput output(settings(state.path()));
    // Fed before begin() and before the client runs, so nothing can go out at this point. The
    // output has to keep what it took and publish it once it has topics and a connection.
    feedPowerStack(output, T0);
    output.begin(Topics, client);
    client.start();
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
    {
        // Waits until the cells have reached the broker and then leaves, so that the next
        // subscriber comes after the publishing and gets its messages from what the broker
        // retained.
        MqttSubscriber live(broker);
        QVERIFY(live.waitFor(Topics.cells(1)));
    }
    // What Home Assistant finds when it starts later.
    MqttSubscriber homeAssistant(broker);
    QVERIFY(homeAssistant.waitFor(Topics.stackState()));
    const QMap<QString, HomeAssistantRules::Retained> retained = HomeAssistantRules::retained(homeAssistant);
    QCOMPARE(HomeAssistantRules::check(retained), QStringList());
    QCOMPARE(conventionProblems(retained, Topics, 30), QStringList());
    QVERIFY2(configTopics(retained).size() > 30, qPrintable(retained.keys().join('\n')));
    // The console's availability and the logger's are separate topics, and an entity bound to both
    // needs "online" on each.
    QCOMPARE(retained.value(Topics.stackAvailability()).payload, "online");
    QCOMPARE(retained.value(Topics.availability()).payload, "online");
}

void TestHomeAssistant::healthSensorsComeOnceTheConsoleAnswersTheListings_data()
{
    QTest::addColumn<bool>("known");
    QTest::newRow("console answers") << true;
    QTest::newRow("console does not know them") << false;
}

void TestHomeAssistant::healthSensorsComeOnceTheConsoleAnswersTheListings()
{
    QFETCH(bool, known);
    QTemporaryDir state;
    HomeAssistantOutput output(settings(state.path()));
    RecordingSink sink;
    output.begin(Topics, sink);
    feedPowerStack(output, T0);
    // The order counts: the checks below use index 0 for the module's cycles, 1 for the module's
    // health and 2 for the stack's health.
    const QStringList health = {"homeassistant/sensor/S1_1_cycles/config", "homeassistant/sensor/S1_1_health/config",
                                "homeassistant/sensor/S1_health/config"};
    // The replies so far hold neither "stat 1" nor "pwrsys", so these entities must not be
    // announced yet: they would stay without a value on a console that lacks the commands.
    for (const QString& topic : health)
        QVERIFY2(!configTopics(sink.broker).contains(topic), qPrintable(topic));
    // Put after the echoed command, these lines make a complete reply that only says the command
    // is unknown. The output must tell it from a listing by its text, not by its being empty.
    const QStringList unknown{"@", "Unknown command 'stat' - try 'help'", "$$"};
    const QDateTime later = T0.addSecs(10);
    output.take(reply("stat 1", known ? consoleFixture("stat-module.txt") : QStringList{"stat 1"} + unknown, later));
    output.take(reply("pwrsys", known ? consoleFixture("pwrsys.txt") : QStringList{"pwrsys"} + unknown, later));
    // Another poll at T0 + 11 s, so the configs are checked as they stand once polling has gone on
    // after the listings.
    output.take(powerTable({powerRow(1), powerRow(2, true, 49800, 1200), powerRow(3, false)}, later.addSecs(1)));
    QCOMPARE(HomeAssistantRules::check(sink.broker), QStringList());
    QCOMPARE(conventionProblems(sink.broker, Topics, 30), QStringList());
    // Comparing with known tests both ways: the configs are there when the listings were answered
    // and absent when they were not.
    for (const QString& topic : health)
        QVERIFY2(configTopics(sink.broker).contains(topic) == known, qPrintable(topic));
    // Module 2 gave no counters: none of its own.
    QVERIFY(!configTopics(sink.broker).contains("homeassistant/sensor/S1_2_cycles/config"));
    if (!known)
        return;
    const QJsonObject cycles = sink.json(health[0]);
    QCOMPARE(cycles.value("state_class").toString(), "total_increasing");
    // A count of cycles is a bare number, so neither a device class nor a unit may be claimed for
    // it.
    QVERIFY(!cycles.contains("device_class"));
    QVERIFY(!cycles.contains("unit_of_measurement"));
    QCOMPARE(cycles.value("entity_category").toString(), "diagnostic");
    // 231 is module 1's count from the fixture, while the stack's own count from stat() is 12.
    // With different numbers, a mix-up of module and stack would show.
    QCOMPARE(shown(sink, health[0]).toInt(), 231);
    for (const QString& topic : health.mid(1)) {
        const QJsonObject config = sink.json(topic);
        QCOMPARE(config.value("unit_of_measurement").toString(), "%");
        QCOMPARE(config.value("state_class").toString(), "measurement");
        QVERIFY(!config.contains("entity_category"));
    }
    // Module 1's health is 97 and the system's 98, again different so that neither can pass for
    // the other.
    QCOMPARE(shown(sink, health[1]).toDouble(), 97.0);
    QCOMPARE(shown(sink, health[2]).toDouble(), 98.0);
    QCOMPARE(sink.json(health[1]).value("device").toObject().value("via_device").toString(), "S1");
    // The stack's own figures keep their values beside the system's health.
    QCOMPARE(shown(sink, "homeassistant/sensor/S1_cycles/config").toInt(), 12);
}

void TestHomeAssistant::stackTotalsAndEnergyAreInTheStackState()
{
    QTemporaryDir state;
    HomeAssistantOutput output(settings(state.path(), 10));
    // start() reads the energy totals kept in the state directory, so it comes before the first
    // table. Here the directory is empty and the totals begin at zero.
    output.start();
    RecordingSink sink;
    output.begin(Topics, sink);
    // Two modules side by side: 50 V, +10 A and 52 V, +10 A; then both -20 A.
    output.take(powerTable({powerRow(1, true, 50000, 10000), powerRow(2, true, 52000, 10000)}, T0));
    QJsonObject stack = sink.json(Topics.stackState());
    // Modules in parallel share a voltage, so it is averaged: (50 + 52) / 2 = 51 V. Their currents
    // add up to 20 A, and the power is 50 x 10 + 52 x 10 = 1020 W.
    QCOMPARE(stack.value("voltage").toDouble(), 51.0);
    QCOMPARE(stack.value("current").toDouble(), 20.0);
    QCOMPARE(stack.value("power").toDouble(), 1020.0);
    // The sign of the power decides which of the two figures carries it. Both are published
    // without a sign and the other one is 0.
    QCOMPARE(stack.value("charge_power").toDouble(), 1020.0);
    QCOMPARE(stack.value("discharge_power").toDouble(), 0.0);
    QCOMPARE(stack.value("charge").toDouble(), 96.0);
    QCOMPARE(stack.value("temperature_min").toDouble(), 29.3);
    // Energy needs a stretch between two readings, so the first table only sets the starting
    // point.
    QCOMPARE(stack.value("energy_charged").toDouble(), 0.0);
    // 10 s later the same: 1020 W for 10 s.
    output.take(
        powerTable({powerRow(1, true, 50000, 10000), powerRow(2, true, 52000, 10000)}, T0.addSecs(10)));
    // 1020 W for 10 s are 10200 Ws, or 2.83 Wh, published as about 0.00283 kWh.
    QVERIFY(qAbs(sink.json(Topics.stackState()).value("energy_charged").toDouble() -
                 1020.0 * 10 / 3600 / 1000) < 1e-6);
    QCOMPARE(sink.json(Topics.stackState()).value("energy_discharged").toDouble(), 0.0);
    // Then to -2040 W: the line crosses zero a third of the way.
    output.take(
        powerTable({powerRow(1, true, 50000, -20000), powerRow(2, true, 52000, -20000)}, T0.addSecs(40)));
    stack = sink.json(Topics.stackState());
    QCOMPARE(stack.value("discharge_power").toDouble(), 2040.0);
    // The power falls by 3060 W in 30 s and reaches zero after 1020 / 3060 of it, 10 s. That
    // leaves a charging triangle of 1020 x 10 / 2 and a discharging one of 2040 x 20 / 2
    // watt-seconds. Taking the mean power of the stretch instead would book discharge only.
    const double chargedWh = 1020.0 * 10 / 3600 + 1020.0 * 10 / 2 / 3600;
    const double dischargedWh = 2040.0 * 20 / 2 / 3600;
    QVERIFY(qAbs(stack.value("energy_charged").toDouble() - chargedWh / 1000) < 1e-6);
    QVERIFY(qAbs(stack.value("energy_discharged").toDouble() - dischargedWh / 1000) < 1e-6);
    // A high-voltage string: its voltage the sum, its current the one it shares.
    output.take(unitTable({unitRow(1, 50000, 4000), unitRow(2, 51000, 4000)}, T0.addSecs(50)));
    stack = sink.json(Topics.stackState());
    // Now in series: 50 + 51 = 101 V at the common 4 A gives 404 W. The kind of table decides
    // between this sum and the average above.
    QCOMPARE(stack.value("voltage").toDouble(), 101.0);
    QCOMPARE(stack.value("current").toDouble(), 4.0);
    QCOMPARE(stack.value("power").toDouble(), 404.0);
}

void TestHomeAssistant::theConsoleGoingSilentOrLostMakesTheStackOffline()
{
    QTemporaryDir state;
    HomeAssistantOutput output(settings(state.path()));
    RecordingSink sink;
    output.begin(Topics, sink);
    const auto availability = [&] { return sink.broker.value(Topics.stackAvailability()).payload; };
    // Nothing heard yet: not known to answer.
    QCOMPARE(availability(), "offline");
    output.take(unitTable({unitRow(1)}, T0));
    QCOMPARE(availability(), "online");
    // A single missed answer must not take the entities away. The silences at 10 and 20 s are
    // borne, and the third in a row at 30 s turns the stack offline.
    output.take(linkEvent(StackUpdate::Event::ConsoleSilent, T0.addSecs(10)));
    output.take(linkEvent(StackUpdate::Event::ConsoleSilent, T0.addSecs(20)));
    QCOMPARE(availability(), "online");
    output.take(linkEvent(StackUpdate::Event::ConsoleSilent, T0.addSecs(30)));
    QCOMPARE(availability(), "offline");
    // Online again at the first reply read.
    output.take(stat(1, 1, T0.addSecs(35)));
    QCOMPARE(availability(), "online");
    // A lost port counts at once, without waiting for three silences.
    output.take(linkEvent(StackUpdate::Event::PortLost, T0.addSecs(40)));
    QCOMPARE(availability(), "offline");
    // An open port does not prove that a console answers, so the stack stays offline until the
    // table a second later.
    output.take(linkEvent(StackUpdate::Event::PortOpened, T0.addSecs(42)));
    QCOMPARE(availability(), "offline");
    output.take(unitTable({unitRow(1)}, T0.addSecs(43)));
    QCOMPARE(availability(), "online");
    // Retained: Home Assistant starting later knows.
    QVERIFY(sink.broker.value(Topics.stackAvailability()).retained);
}

void TestHomeAssistant::aConsoleThatStopsAnsweringGoesOfflineWithinThreeIntervals()
{
    QTemporaryDir state;
    // An interval of 1 s keeps the wait short. This timeout runs in real time while the test waits
    // with the event loop running, so the times in the replies play no part in it.
    HomeAssistantOutput output(settings(state.path(), 1));
    RecordingSink sink;
    output.begin(Topics, sink);
    output.take(unitTable({unitRow(1)}, T0));
    QCOMPARE(sink.broker.value(Topics.stackAvailability()).payload, "online");
    // No reply, no silence told: three intervals of nothing.
    QTRY_COMPARE_WITH_TIMEOUT(sink.broker.value(Topics.stackAvailability()).payload, "offline", 10000);
    // Any reply brings the stack back, not only a table.
    output.take(stat(1, 1, T0.addSecs(5)));
    QCOMPARE(sink.broker.value(Topics.stackAvailability()).payload, "online");
}

void TestHomeAssistant::anAbsentModuleGoesUnavailableAndKeepsItsEntities()
{
    QTemporaryDir state;
    HomeAssistantOutput output(settings(state.path()));
    RecordingSink sink;
    output.begin(Topics, sink);
    output.take(powerTable({powerRow(1), powerRow(2)}, T0));
    QCOMPARE(sink.broker.value(Topics.moduleAvailability(2)).payload, "online");
    // Taken while both modules are present, to show later that absence changes availability only.
    const QStringList before = configTopics(sink.broker);
    output.take(powerTable({powerRow(1), powerRow(2, false)}, T0.addSecs(10)));
    QCOMPARE(sink.broker.value(Topics.moduleAvailability(2)).payload, "offline");
    QCOMPARE(sink.broker.value(Topics.moduleAvailability(1)).payload, "online");
    // A module the table no longer lists at all, likewise.
    output.take(powerTable({powerRow(2, false)}, T0.addSecs(20)));
    QCOMPARE(sink.broker.value(Topics.moduleAvailability(1)).payload, "offline");
    QCOMPARE(configTopics(sink.broker), before);
    // An empty retained payload is how a config is deleted in MQTT discovery, so no message of
    // this test may have one.
    for (const MqttMessage& message : sink.sent)
        QVERIFY2(!message.payload.isEmpty(), qPrintable(message.topic));
    // Slot 3, never present, has no entity.
    QVERIFY(configTopics(sink.broker).filter("S1_3_").isEmpty());
}

void TestHomeAssistant::moduleZeroIsAModule()
{
    QTemporaryDir state;
    HomeAssistantOutput output(settings(state.path()));
    RecordingSink sink;
    output.begin(Topics, sink);
    // Guards against 0 being read as "no module", for instance in a truth test on the number:
    // module 0 needs its state, its config and its place in the count of 2.
    output.take(unitTable({unitRow(0, 49500), unitRow(1)}, T0));
    QCOMPARE(sink.json(Topics.moduleState(0)).value("voltage").toDouble(), 49.5);
    QVERIFY(sink.broker.contains("homeassistant/sensor/S1_0_voltage/config"));
    QCOMPARE(shown(sink, "homeassistant/sensor/S1_0_voltage/config").toDouble(), 49.5);
    QCOMPARE(sink.json(Topics.stackState()).value("modules").toInt(), 2);
}

void TestHomeAssistant::configsOfAStackIdGivenUpAreRemoved()
{
    // The directory and the sink outlive the outputs below, as the disk and the broker outlive a
    // run of the logger. What a later run knows of earlier configs has to come from that
    // directory.
    QTemporaryDir state;
    RecordingSink sink;
    QStringList portConfigs;
    {
        // A console that did not answer "info": published under the port's name.
        HomeAssistantOutput output(settings(state.path()));
        output.begin(StackTopics("port-ttyUSB0"), sink);
        output.take(unitTable({unitRow(1), unitRow(2)}, T0));
        portConfigs = configTopics(sink.broker);
        QVERIFY(portConfigs.size() > 20);
    }
    {
        // The same stack under its own id again: nothing to remove.
        HomeAssistantOutput output(settings(state.path()));
        // begin() alone, without a table: the configs of the same id must survive until the first
        // reply comes.
        output.begin(StackTopics("port-ttyUSB0"), sink);
        QCOMPARE(configTopics(sink.broker), portConfigs);
    }
    // The next run reads its barcode.
    HomeAssistantOutput output(settings(state.path()));
    // A different id from the one last published. The old configs must go, or Home Assistant would
    // keep a second, dead set of entities beside the new one.
    output.begin(StackTopics("BAR1"), sink);
    output.take(unitTable({unitRow(1), unitRow(2)}, T0.addSecs(10)));
    const QStringList now = configTopics(sink.broker);
    QVERIFY(now.filter("port-ttyUSB0").isEmpty());
    QVERIFY(now.size() >= portConfigs.size());
    // Each old config was sent at least twice, once filled and once more to remove it, and the
    // last message of all belongs to another topic.
    for (const QString& topic : portConfigs)
        QVERIFY2(sink.count(topic) >= 2 && sink.sent.constLast().topic != topic, qPrintable(topic));
    // And a later run under the barcode leaves the barcode's configs alone.
    HomeAssistantOutput again(settings(state.path()));
    // Marks where the new run's messages start, as the sink still holds those of the runs before.
    // An empty payload after this point would be a removal.
    const int before = int(sink.sent.size());
    again.begin(StackTopics("BAR1"), sink);
    for (qsizetype i = before; i < sink.sent.size(); ++i)
        QVERIFY(!sink.sent.at(i).payload.isEmpty());
}

void TestHomeAssistant::laterInfoSendsTheDeviceDetailsAgain()
{
    QTemporaryDir state;
    HomeAssistantOutput output(settings(state.path()));
    RecordingSink sink;
    output.begin(Topics, sink);
    output.take(unitTable({unitRow(1)}, T0));
    const QString config = "homeassistant/sensor/S1_voltage/config";
    // Without "info" the config goes out with the device details left out, so entities do not have
    // to wait for it.
    QVERIFY(!sink.json(config).value("device").toObject().contains("sw_version"));
    // The console answers "info" late.
    output.take(info(T0.addSecs(60)));
    QJsonObject device = sink.json(config).value("device").toObject();
    QCOMPARE(device.value("sw_version").toString(), "B69.6");
    QCOMPARE(device.value("model").toString(), "SC0500A-100S");
    QCOMPARE(device.value("hw_version").toString(), "H48050");
    QCOMPARE(device.value("serial_number").toString(), "SIM0000000000001");
    QCOMPARE(sink.json(Topics.stackState()).value("firmware").toString(), "B69.6");
    // A firmware update shows at the next "info".
    QStringList updated = InfoLines;
    updated.replace(4, "Main Soft version   : B70.1");
    output.take(info(T0.addSecs(120), updated));
    QCOMPARE(sink.json(config).value("device").toObject().value("sw_version").toString(), "B70.1");
    // The module devices take details from "info" too, not just the stack's device.
    QCOMPARE(sink.json("homeassistant/sensor/S1_1_voltage/config")
                 .value("device")
                 .toObject()
                 .value("manufacturer")
                 .toString(),
             "QVL Systems test console");
}

void TestHomeAssistant::homeAssistantStartingHearsEverythingAgain()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QTemporaryDir state;
    MqttClient client(clientOptions(broker));
    HomeAssistantOutput output(settings(state.path()));
    output.begin(Topics, client);
    client.start();
    output.take(unitTable({unitRow(1)}, T0));
    MqttSubscriber live(broker);
    const QString config = "homeassistant/sensor/S1_1_voltage/config";
    QVERIFY(live.waitFor(Topics.stackState()));
    // One copy before the call below, so that a count of 2 afterwards proves a second sending.
    QCOMPARE(live.on(config).size(), 1);
    output.homeAssistantOnline();
    QTRY_COMPARE_WITH_TIMEOUT(live.on(config).size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(live.on(Topics.moduleState(1)).size(), 2, 10000);
    // Configs before states.
    const QList<MqttSubscriber::Message>& all = live.messages();
    // The resend repeats the first sending, so it is looked for in the latter half of the
    // messages. lastConfig moves on with every config, firstState stays at the first module state
    // after one, so a config arriving after that state puts lastConfig above it and the test
    // fails.
    qsizetype lastConfig = -1;
    qsizetype firstState = -1;
    for (qsizetype i = all.size() / 2; i < all.size(); ++i) {
        if (all.at(i).topic.endsWith("/config"))
            lastConfig = i;
        else if (firstState < 0 && all.at(i).topic == Topics.moduleState(1) && lastConfig >= 0)
            firstState = i;
    }
    QVERIFY(lastConfig >= 0);
    QVERIFY(firstState > lastConfig || firstState < 0);
}

void TestHomeAssistant::whateverTheDeviceSendsTopicsAreSafeAndPayloadsJson()
{
    QTemporaryDir state;
    HomeAssistantOutput output(settings(state.path()));
    RecordingSink sink;
    output.begin(Topics, sink);
    // Each character breaks something: the slash adds a topic level, + and # are MQTT wildcards,
    // character 1 is a control character, 0xD800 is half a surrogate pair with no valid UTF-8, and
    // the quote and backslash need escaping in JSON.
    const QString garbage = QString("Lo/w+#") + QChar(1) + QChar(0xD800) + "\"\\";
    output.take(info(T0, {"Manufacturer : Ma\"ker\\" + QString(QChar(7)), "Main Soft version : " + garbage,
                          "Barcode : " + garbage}));
    // A state column with slashes and wildcards in its name and its value.
    const QString header = UnitHeader + "  Fan/+#.St";
    output.take(reply("unit", {header, unitRow(1, 48996, 0, 27000, garbage, garbage) + "  " + garbage}, T0));
    Alarm alarm;
    // An alarm's cell and subject become part of an entity's topic, so they need the same cleaning
    // as a column's name.
    alarm.kind = AlarmKind::CellState;
    alarm.module = "1";
    alarm.cell = "7/+#";
    alarm.subject = garbage;
    alarm.value = garbage;
    output.take(alarmUpdate(StackUpdate::Event::AlarmRaised, alarm, T0));
    for (const MqttMessage& message : sink.sent) {
        const QString after = message.topic.mid(Topics.prefix().size());
        QVERIFY2(!message.topic.contains('+') && !message.topic.contains('#'), qPrintable(message.topic));
        for (const QChar c : message.topic)
            QVERIFY2(c.unicode() >= 32 && c.unicode() < 127, qPrintable(message.topic));
        // Two slashes in a row would mean an empty topic level, which could be left when a name
        // loses all its characters.
        QVERIFY2(!after.contains("//"), qPrintable(message.topic));
        // Availability is sent as a bare word, not as JSON, so it is left out of the parsing.
        if (message.payload == "online" || message.payload == "offline")
            continue;
        QJsonParseError error;
        QJsonDocument::fromJson(message.payload, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, message.payload.constData());
        QVERIFY2(!message.payload.contains('\x01') && !message.payload.contains("\\u0001"),
                 message.payload.constData());
    }
    QCOMPARE(HomeAssistantRules::check(sink.broker), QStringList());
}

void TestHomeAssistant::moduleStateAndCellFaultRaiseAndClearTheirProblemSensors()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QTemporaryDir state;
    MqttClient client(clientOptions(broker));
    // As the logger wires them: the alarm tracker before the broker's output.
    TestEnvironment clock;
    // Replies go through the monitor here instead of straight to the output, so the alarms are
    // raised and cleared by the tracker from the tables themselves.
    StackMonitor monitor(clock);
    AlarmTracker alarms;
    HomeAssistantOutput output(settings(state.path()));
    monitor.addAlarms(alarms);
    monitor.addOutput(output);
    output.begin(Topics, client);
    client.start();
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
    // Subscribed before the first table is delivered, because the lambda below counts the messages
    // on this topic. A later start would find at most the retained one.
    MqttSubscriber live(broker, Topics.alarms());
    const auto retained = [&](int alarms) {
        // Once the alarms' state went out that many times: then as Home Assistant finds it.
        const QDeadlineTimer deadline(10000);
        // The count covers all messages since the subscription, hence 4 and later 7. Waiting with
        // qWait() keeps the event loop running, without which neither the client nor the
        // subscriber would move. After 10 s it goes on regardless, and the comparisons show what
        // is lacking.
        while (live.on(Topics.alarms()).size() < alarms && !deadline.hasExpired())
            QTest::qWait(50);
        MqttSubscriber homeAssistant(broker);
        return HomeAssistantRules::retained(homeAssistant);
    };
    // Gives "none" when the template yields no value, so a config that has vanished is neither ON
    // nor OFF.
    const auto problem = [](const QMap<QString, HomeAssistantRules::Retained>& at, const QString& entity) {
        const QJsonObject config =
            HomeAssistantRules::configs(at).value("homeassistant/binary_sensor/S1_" + entity + "/config");
        return HomeAssistantRules::render(config.value("value_template").toString(),
                                          at.value(config.value("state_topic").toString()).payload)
            .value_or(QJsonValue("none"))
            .toString();
    };
    const QString moduleAlarm = "alarm_module_state_2_volt_st";
    // The first number is the module, the second the cell: cell 2 of module 1.
    const QString cellAlarm = "alarm_cell_state_1_2_volt__state";
    // Module 2's volt state Low, then a cell of module 1.
    monitor.deliver(powerTable({powerRow(1), powerRow(2)}, T0));
    // "Low" is padded to the six characters of "Normal" so that the columns after it keep their
    // places. If the row's text changed, replace() would find nothing and no alarm would be
    // raised.
    monitor.deliver(
        reply("pwr", {PowerHeader, powerRow(1), powerRow(2).replace("Dischg   Normal", "Dischg   Low   ")},
              T0.addSecs(10)));
    monitor.deliver(cellTable(1, {cellRow(0), cellRow(1), cellRow(2, 3379, "High")}, T0.addSecs(11)));
    // The tables' two and the two alarms raised.
    QMap<QString, HomeAssistantRules::Retained> at = retained(4);
    QCOMPARE(problem(at, "2_problem"), "ON");
    QCOMPARE(problem(at, moduleAlarm), "ON");
    QCOMPARE(problem(at, cellAlarm), "ON");
    // No column of module 1's own row is bad. Its problem sensor is ON because of its cell.
    QCOMPARE(problem(at, "1_problem"), "ON");
    QCOMPARE(HomeAssistantRules::check(at), QStringList());
    QCOMPARE(QJsonDocument::fromJson(at.value(Topics.alarms()).payload).object().value("count").toInt(), 2);
    // Both gone in the next tables.
    monitor.deliver(powerTable({powerRow(1), powerRow(2)}, T0.addSecs(20)));
    monitor.deliver(cellTable(1, {cellRow(0), cellRow(1), cellRow(2)}, T0.addSecs(21)));
    at = retained(7);
    // OFF and not "none": the entity of an alarm that is over stays announced.
    QCOMPARE(problem(at, moduleAlarm), "OFF");
    QCOMPARE(problem(at, cellAlarm), "OFF");
    QCOMPARE(problem(at, "1_problem"), "OFF");
    QCOMPARE(problem(at, "2_problem"), "OFF");
    QCOMPARE(HomeAssistantRules::check(at), QStringList());
}

void TestHomeAssistant::energyTotalsNeverGoBackAcrossAFullDiskOrARestart()
{
    QTemporaryDir state;
    RecordingSink sink;
    double lastPublished = 0;
    {
        HomeAssistantOutput output(settings(state.path(), 10));
        output.start();
        output.begin(Topics, sink);
        // 50 V at 20 A is 1000 W, so each further 10 s add 2.78 Wh. The lambda returns the
        // published total, not the one in memory.
        const auto charge = [&](int second) {
            output.take(powerTable({powerRow(1, true, 50000, 20000)}, T0.addSecs(second)));
            return sink.json(Topics.stackState()).value("energy_charged").toDouble();
        };
        // Sets the starting point only, as no stretch lies before it.
        charge(0);
        const double kept = charge(10);
        QVERIFY(kept > 0);
        {
            // The disk is full: the totals go on in memory, what is published stays what the file holds.
            FileSizeLimit full(0);
            QVERIFY(full.active());
            QSignalSpy said(&output, &HomeAssistantOutput::event);
            QCOMPARE(charge(20), kept);
            QCOMPARE(charge(30), kept);
            QCOMPARE(said.count(), 1); // said once
            // After 30 s memory holds 8.33 Wh against the 2.78 Wh published. Publishing the higher
            // figure would make the total fall back after a restart, as the file does not have it.
            QVERIFY(output.energy().chargedWh / 1000 > kept);
        }
        // The first write that succeeds brings in the stretches the disk refused: 1000 W for the
        // whole 40 s is 11.1 Wh.
        lastPublished = charge(40);
        QVERIFY(std::abs(lastPublished - 1000.0 * 40 / 3600 / 1000) < 1e-6);
    }
    // A restart goes on from the file.
    HomeAssistantOutput output(settings(state.path(), 10));
    // Reads the file left by the output above, which has ended with its block. Without this call
    // before the first table the total would start from zero.
    output.start();
    RecordingSink after;
    output.begin(Topics, after);
    output.take(powerTable({powerRow(1, true, 50000, 20000)}, T0.addSecs(3600)));
    // The hour since the last reading would be almost 1 kWh at 1000 W. It must not be added, since
    // nobody measured it, and only the 10 s after this table count again.
    QCOMPARE(after.json(Topics.stackState()).value("energy_charged").toDouble(), lastPublished);
    // Long after the last poll: that stretch is not counted.
    output.take(powerTable({powerRow(1, true, 50000, 20000)}, T0.addSecs(3610)));
    QVERIFY(after.json(Topics.stackState()).value("energy_charged").toDouble() > lastPublished);
    // A damaged file is said, and nothing else breaks.
    QFile file(QDir(state.path()).filePath(EnergyFile::FileName));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not totals");
    file.close();
    HomeAssistantOutput damaged(settings(state.path(), 10));
    // The spy is attached before start(), which reads the file and reports the damage while it
    // runs.
    QSignalSpy said(&damaged, &HomeAssistantOutput::event);
    damaged.start();
    QCOMPARE(said.count(), 1);
    QVERIFY(said.first().first().toString().contains("holds no energy totals"));
}

// Needs no display but gives the event loop that the timers and sockets rely on. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestHomeAssistant)
#include "tst_homeassistant.moc"
