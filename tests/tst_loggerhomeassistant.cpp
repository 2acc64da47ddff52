#include "CurrentProfile.h"
#include "HomeAssistantRules.h"
#include "LoggerProcess.h"
#include "MissingServer.h"
#include "MosquittoBroker.h"
#include "MqttSubscriber.h"
#include "SimulatorProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <csignal>

// The logger binary as Home Assistant sees it, against the simulator and a real broker.
namespace {

const QString Stack = "qvl/SIM0000000000001";
const QString Discovery = "homeassistant/sensor/SIM0000000000001_";

#define REQUIRE_MOSQUITTO()                                                                                  \
    if (!MosquittoBroker::installed())                                                                       \
    SERVER_MISSING("mosquitto is not installed (scripts/install-deps.sh installs it)")

QJsonObject json(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

void setScenario(const QString& file, const char* name)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QByteArray(name) + '\n');
}

qint64 sqliteCount(const QString& file, const QString& sql)
{
    qint64 count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-logger-ha-count");
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000");
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                count = query.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("tst-logger-ha-count");
    return count;
}

QStringList loggerArguments(const QString& port, const QString& state, const MosquittoBroker& broker)
{
    return {"--port", port,     "--interval", "1",        "--state-dir",
            state,    "--mqtt", broker.url(), "--config", "/dev/null"};
}

} // namespace

class TestLoggerHomeAssistant : public QObject
{
    Q_OBJECT
private slots:
    void everythingAtTheBrokerFollowsHomeAssistantsRules();
    void theStackGoesOfflineWhenTheConsoleFallsSilent();
    void energyOfAKnownProfileAndAcrossAKill();
    void cellsAndAlarmsArePublishedAndStored();
    void healthListingsArePublishedAndStored_data();
    void healthListingsArePublishedAndStored();
    void aLaterInfoReplacesThePortsIdAndRemovesItsConfigs();
    void homeAssistantStartingHearsTheConfigsAgain();
};

void TestLoggerHomeAssistant::everythingAtTheBrokerFollowsHomeAssistantsRules()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    SimulatorProcess simulator({"--units", "3"});
    QTemporaryDir state;
    LoggerProcess logger(loggerArguments(simulator.devicePath(), state.path(), broker) +
                         QStringList{"--cell-interval", "1"});
    {
        MqttSubscriber live(broker);
        // The string's cells follow the first poll's module table.
        QVERIFY2(live.waitFor(Stack + "/stack/cells"), qPrintable(logger.journal()));
        QVERIFY(live.waitFor(Stack + "/stack/state"));
    }
    MqttSubscriber homeAssistant(broker);
    const QMap<QString, HomeAssistantRules::Retained> retained = HomeAssistantRules::retained(homeAssistant);
    QCOMPARE(HomeAssistantRules::check(retained), QStringList());
    const QMap<QString, QJsonObject> configs = HomeAssistantRules::configs(retained);
    // A device per module under the stack's; 60 cells of the string each with two entities, disabled.
    QVERIFY2(configs.size() > 3 * 10 + 120, qPrintable(QString::number(configs.size())));
    QCOMPARE(configs.value(Discovery + "3_voltage/config")
                 .value("device")
                 .toObject()
                 .value("via_device")
                 .toString(),
             "SIM0000000000001");
    QCOMPARE(
        configs.value(Discovery + "string_cell_17_voltage/config").value("enabled_by_default").toBool(true),
        false);
    QCOMPARE(
        configs.value(Discovery + "voltage/config").value("device").toObject().value("sw_version").toString(),
        "B69.6");
    QCOMPARE(retained.value(Stack + "/stack/availability").payload, "online");
    const QJsonObject stack = json(retained.value(Stack + "/stack/state").payload);
    QVERIFY2(stack.value("voltage").toDouble() > 3 * 49.0, qPrintable(QJsonDocument(stack).toJson()));
    QCOMPARE(stack.value("firmware").toString(), "B69.6");
    QVERIFY(stack.value("polls_answered").toInt() >= 1);
}

void TestLoggerHomeAssistant::theStackGoesOfflineWhenTheConsoleFallsSilent()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QTemporaryDir state;
    const QString scenario = state.filePath("scenario");
    setScenario(scenario, "normal");
    SimulatorProcess simulator({"--units", "2", "--scenario-file", scenario});
    LoggerProcess logger(loggerArguments(simulator.devicePath(), state.filePath("state"), broker));
    MqttSubscriber homeAssistant(broker);
    const QString availability = Stack + "/stack/availability";
    QVERIFY2(homeAssistant.waitFor(availability, "online"), qPrintable(logger.journal()));
    QVERIFY(homeAssistant.waitFor(Stack + "/module/2/state"));
    const qsizetype before = homeAssistant.on(availability).size();

    setScenario(scenario, "silent");
    QVERIFY(homeAssistant.waitFor(Stack + "/module/2/state", {}, 5000));
    QTRY_VERIFY_WITH_TIMEOUT(homeAssistant.on(availability).size() > before, 40000);
    QCOMPARE(homeAssistant.latest(availability).payload, "offline");
    // Within three intervals: before the console's silences have even raised
    // the alarm of three unanswered polls (each takes the session's silence time).
    QVERIFY2(logger.journal().count("No complete reply to 3 polls") == 0, qPrintable(logger.journal()));
    // The modules' values go with it: each entity needs the console's availability.
    const QJsonObject config = json(homeAssistant.latest(Discovery + "2_voltage/config").payload);
    QStringList topics;
    for (const QJsonValue& a : config.value("availability").toArray())
        topics << a.toObject().value("topic").toString();
    QVERIFY(topics.contains(availability));

    setScenario(scenario, "normal");
    QTRY_COMPARE_WITH_TIMEOUT(homeAssistant.latest(availability).payload, "online", 40000);
    MqttSubscriber later(broker, availability);
    QVERIFY(later.waitFor(availability, "online"));
    QVERIFY(later.latest(availability).retained);
}

void TestLoggerHomeAssistant::energyOfAKnownProfileAndAcrossAKill()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    // Two modules idle while the logger's polls settle (its first two polls
    // come as soon as it can), charged at 30 A for 10 s, idle, discharged at
    // 40 A for 10 s, then idle.
    const QString steps = "0:8,30:10,0:3,-40:10,0:600";
    const CurrentProfile profile = CurrentProfile::parse(steps);
    SimulatorProcess simulator({"--firmware", "lv", "--units", "2", "--current-profile", steps});
    QTemporaryDir state;
    const QStringList arguments = loggerArguments(simulator.devicePath(), state.path(), broker);
    auto logger = std::make_unique<LoggerProcess>(arguments);
    MqttSubscriber homeAssistant(broker, Stack + "/stack/state");
    const auto energy = [&](const char* key) {
        return json(homeAssistant.latest(Stack + "/stack/state").payload).value(key).toDouble(-1);
    };
    // The whole profile, and a few idle polls after it.
    QTRY_VERIFY_WITH_TIMEOUT(energy("energy_discharged") > 0 && energy("power") == 0.0, 60000);
    QTest::qWait(3000);
    const double charged = energy("energy_charged") * 1000;
    const double discharged = energy("energy_discharged") * 1000;
    const double chargedError = 100 * (charged - profile.exactWh(2, true)) / profile.exactWh(2, true);
    const double dischargedError = 100 * (discharged - profile.exactWh(2, false)) / profile.exactWh(2, false);
    qInfo("a poll every 1 s: charged %.3f Wh (%+.3f %%), discharged %.3f Wh (%+.3f %%)", charged,
          chargedError, discharged, dischargedError);
    // The steps change on the simulator's clock, between the logger's polls: a
    // poll that comes late on a busy machine moves an edge by up to one poll
    // interval (1 s of each 10 s step). tst_energy holds the integration
    // itself to 1 % with the clock in hand.
    const double edgeTolerance = 100.0 * 2 * 1.0 / 10.0;
    QVERIFY2(std::abs(chargedError) < edgeTolerance, qPrintable(QString::number(chargedError)));
    QVERIFY2(std::abs(dischargedError) < edgeTolerance, qPrintable(QString::number(dischargedError)));

    // Killed: the totals kept are what was published; the next run goes on from them.
    logger->signal(SIGKILL);
    QVERIFY(logger->waitForExit(5000));
    QVERIFY(QFile::exists(QDir(state.path()).filePath("energy.json")));
    logger = std::make_unique<LoggerProcess>(arguments);
    MqttSubscriber after(broker, Stack + "/stack/state");
    QTRY_VERIFY_WITH_TIMEOUT(after.on(Stack + "/stack/state").size() >= 3, 20000);
    for (const MqttSubscriber::Message& message : after.on(Stack + "/stack/state")) {
        const QJsonObject published = json(message.payload);
        QCOMPARE(published.value("energy_charged").toDouble() * 1000, charged);
        QCOMPARE(published.value("energy_discharged").toDouble() * 1000, discharged);
    }
}

void TestLoggerHomeAssistant::cellsAndAlarmsArePublishedAndStored()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    // Module 2's cell 3 shows a volt state out of the normal.
    SimulatorProcess simulator({"--firmware", "lv", "--units", "2", "--cell-fault", "state:2:3"});
    QTemporaryDir state;
    LoggerProcess logger(loggerArguments(simulator.devicePath(), state.path(), broker) +
                         QStringList{"--cell-interval", "1"});
    MqttSubscriber homeAssistant(broker);
    // "bat N" one module a poll: both within a few polls.
    QVERIFY2(homeAssistant.waitFor(Stack + "/module/2/cells"), qPrintable(logger.journal()));
    QVERIFY(homeAssistant.waitFor(Stack + "/module/1/cells"));
    const QJsonObject cells = json(homeAssistant.latest(Stack + "/module/1/cells").payload);
    QCOMPARE(cells.value("cells").toObject().size(), 15);
    QVERIFY(cells.value("spread").toInt() >= 0);
    QVERIFY(cells.value("lowest").toDouble() > 3.0 && cells.value("highest").toDouble() < 3.7);
    QVERIFY(cells.contains("weakest") && cells.contains("balancing") && cells.contains("temperature_min"));
    // The alarm: its problem sensor, the module's, and the list of active ones.
    const QString cellAlarm =
        "homeassistant/binary_sensor/SIM0000000000001_alarm_cell_state_2_3_volt__state/config";
    QVERIFY(homeAssistant.waitFor(cellAlarm));
    QTRY_VERIFY_WITH_TIMEOUT(
        json(homeAssistant.latest(Stack + "/alarms").payload).value("count").toInt() >= 1, 10000);
    // As Home Assistant finds it when it starts.
    MqttSubscriber later(broker);
    const QMap<QString, HomeAssistantRules::Retained> retained = HomeAssistantRules::retained(later);
    const QStringList problems = HomeAssistantRules::check(retained);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join('\n')));
    const auto shown = [&](const QString& configTopic) {
        const QJsonObject config = json(retained.value(configTopic).payload);
        return HomeAssistantRules::render(config.value("value_template").toString(),
                                          retained.value(config.value("state_topic").toString()).payload)
            .value_or(QJsonValue("none"))
            .toString();
    };
    QCOMPARE(shown(cellAlarm), "ON");
    QCOMPARE(shown("homeassistant/binary_sensor/SIM0000000000001_2_problem/config"), "ON");
    QCOMPARE(shown("homeassistant/binary_sensor/SIM0000000000001_1_problem/config"), "OFF");
    // Stored as the viewer stores them.
    const QString database = QDir(state.path()).filePath("readings.db");
    QTRY_VERIFY_WITH_TIMEOUT(sqliteCount(database, "SELECT COUNT(*) FROM VAVAVURIR_CELLS") >= 30, 10000);
    QVERIFY(sqliteCount(database, "SELECT COUNT(DISTINCT MODULE) FROM VAVAVURIR_CELLS") == 2);
    QTRY_VERIFY_WITH_TIMEOUT(sqliteCount(database, "SELECT COUNT(*) FROM VAVAVURIR_ALARMS") >= 1, 10000);
}

void TestLoggerHomeAssistant::healthListingsArePublishedAndStored_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("knowsThem");
    QTest::newRow("console that knows them") << "lv" << true;
    // Its "pwrsys" and "soh N" are unknown commands.
    QTest::newRow("console that does not") << "described" << false;
}

void TestLoggerHomeAssistant::healthListingsArePublishedAndStored()
{
    QFETCH(QString, firmware);
    QFETCH(bool, knowsThem);
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    SimulatorProcess simulator({"--firmware", firmware, "--units", "2"});
    QTemporaryDir state;
    LoggerProcess logger(loggerArguments(simulator.devicePath(), state.path(), broker) +
                         QStringList{"--health", "10"});
    const QString database = QDir(state.path()).filePath("readings.db");
    const auto rows = [&](const char* listing) {
        return sqliteCount(database, QString("SELECT COUNT(*) FROM VAVAVURIR_HEALTH WHERE LISTING = '%1'")
                                         .arg(listing));
    };
    // One listing a poll: the round is over once both modules' "soh N" (or "stat N") are in.
    QTRY_VERIFY2_WITH_TIMEOUT(rows(knowsThem ? "soh" : "stat") >= 2, qPrintable(logger.journal()), 30000);
    // The listings' configs go out as their replies come: what the broker
    // keeps is looked at afresh until a message caught on its way, not yet
    // retained, has landed, on a busy machine too.
    QMap<QString, HomeAssistantRules::Retained> retained;
    QStringList problems;
    QElapsedTimer waited;
    waited.start();
    do {
        if (waited.elapsed() > 0)
            QTest::qWait(1000);
        MqttSubscriber later(broker);
        retained = HomeAssistantRules::retained(later);
        problems = HomeAssistantRules::check(retained);
    } while ((!problems.isEmpty() ||
              (knowsThem && !HomeAssistantRules::configs(retained).contains(Discovery + "health/config"))) &&
             waited.elapsed() < 30000);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join('\n')));
    const QMap<QString, QJsonObject> configs = HomeAssistantRules::configs(retained);
    QCOMPARE(configs.contains(Discovery + "health/config"), knowsThem);
    QCOMPARE(rows("pwrsys") >= 1, knowsThem);
    QCOMPARE(rows("soh"), knowsThem ? 2 : 0);
    if (!knowsThem)
        return;
    const auto shown = [&](const QString& configTopic) {
        const QJsonObject config = configs.value(configTopic);
        return HomeAssistantRules::render(config.value("value_template").toString(),
                                          retained.value(config.value("state_topic").toString()).payload)
            .value_or(QJsonValue("none"));
    };
    QCOMPARE(shown(Discovery + "health/config").toDouble(), 99.0);
    QCOMPARE(shown(Discovery + "2_health/config").toDouble(), 98.0);
    QVERIFY(shown(Discovery + "2_cycles/config").toInt() > 0);
    QCOMPARE(configs.value(Discovery + "2_cycles/config").value("state_class").toString(), "total_increasing");
    QCOMPARE(configs.value(Discovery + "2_health/config").value("unit_of_measurement").toString(), "%");
    // Stored with what was published.
    QCOMPARE(sqliteCount(database, "SELECT MIN(HEALTH_PERCENT) FROM VAVAVURIR_HEALTH WHERE LISTING = 'pwrsys'"), 99);
    QVERIFY(sqliteCount(database, "SELECT MIN(CYCLES) FROM VAVAVURIR_HEALTH WHERE MODULE = 2 AND LISTING = 'stat'") > 0);
    QCOMPARE(sqliteCount(database, "SELECT COUNT(*) FROM VAVAVURIR_HEALTH WHERE STACK <> 'SIM0000000000001'"), 0);
}

void TestLoggerHomeAssistant::aLaterInfoReplacesThePortsIdAndRemovesItsConfigs()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QTemporaryDir state;
    const QString scenario = state.filePath("scenario");
    const QString link = state.filePath("console");
    // Asleep for the first "info": the stack goes out under its port's name.
    setScenario(scenario, "silent");
    SimulatorProcess simulator({"--units", "2", "--scenario-file", scenario, "--link", link});
    LoggerProcess logger(loggerArguments(link, state.filePath("state"), broker));
    QVERIFY2(logger.waitForLine("the stack is published as port-") >= 0, qPrintable(logger.journal()));
    setScenario(scenario, "normal");
    MqttSubscriber homeAssistant(broker);
    const QString portConfig =
        "homeassistant/sensor/port-" + QDir(state.path()).dirName() + "_console_1_voltage/config";
    QVERIFY2(logger.waitForLine("Publishing stack SIM0000000000001", 0, 40000) >= 0,
             qPrintable(logger.journal()));
    QVERIFY(homeAssistant.waitFor(Discovery + "1_voltage/config"));
    // The port's configs are gone, the barcode's there. The logger sends the
    // new id's configs and states in a burst: what the broker keeps is looked
    // at afresh until the burst is over, on a busy machine too.
    QMap<QString, HomeAssistantRules::Retained> retained;
    QStringList portConfigs;
    QStringList problems;
    QElapsedTimer waited;
    waited.start();
    do {
        if (waited.elapsed() > 0)
            QTest::qWait(1000);
        MqttSubscriber later(broker);
        retained = HomeAssistantRules::retained(later);
        portConfigs.clear();
        for (const QString& topic : HomeAssistantRules::configs(retained).keys()) {
            if (topic.contains("/port-"))
                portConfigs << topic;
        }
        problems = HomeAssistantRules::check(retained);
    } while ((!portConfigs.isEmpty() || !problems.isEmpty()) && waited.elapsed() < 30000);
    QVERIFY2(portConfigs.isEmpty(), qPrintable(portConfigs.join('\n')));
    QVERIFY(retained.contains(Discovery + "1_voltage/config"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join('\n')));
    Q_UNUSED(portConfig);
}

void TestLoggerHomeAssistant::homeAssistantStartingHearsTheConfigsAgain()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    SimulatorProcess simulator({"--units", "2"});
    QTemporaryDir state;
    LoggerProcess logger(loggerArguments(simulator.devicePath(), state.path(), broker));
    MqttSubscriber live(broker);
    const QString config = Discovery + "2_voltage/config";
    QVERIFY2(live.waitFor(config), qPrintable(logger.journal()));
    QVERIFY(live.waitFor(Stack + "/stack/state"));
    QCOMPARE(live.on(config).size(), 1);
    QVERIFY(broker.publish("homeassistant/status", "online"));
    QTRY_COMPARE_WITH_TIMEOUT(live.on(config).size(), 2, 10000);
    // Another status is no start.
    QVERIFY(broker.publish("homeassistant/status", "offline"));
    QTest::qWait(1500);
    QCOMPARE(live.on(config).size(), 2);
}

QTEST_GUILESS_MAIN(TestLoggerHomeAssistant)
#include "tst_loggerhomeassistant.moc"
