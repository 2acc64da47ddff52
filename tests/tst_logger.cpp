#include "LoggerProcess.h"
#include "MissingServer.h"
#include "MosquittoBroker.h"
#include "MqttSubscriber.h"
#include "Ser2NetProcess.h"
#include "SimulatorProcess.h"
#include "SqliteReadings.h"
#include "TestFiles.h"
#include "core/storage/PendingReadings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

// Lets the enum travel through a test data column and back out with QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Ser2NetProcess::Mode)

// The logger binary against the simulator, a real broker and a real ser2net.
namespace {
// The topic prefix the logger uses when no --topic is given. The serial number in it also appears
// in the Home Assistant config topics.
const QString Stack = "qvl/SIM0000000000001";

QJsonObject json(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

#define REQUIRE_MOSQUITTO()                                                                                  \
    if (!MosquittoBroker::installed())                                                                       \
    SERVER_MISSING("mosquitto is not installed (scripts/install-deps.sh installs it)")
} // namespace

class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void helpAndVersionLeaveThePortAlone_data();
    void helpAndVersionLeaveThePortAlone();
    void oncePrintsOnePoll_data();
    void oncePrintsOnePoll();
    void onceFailsClearlyWhenThePortCannotBeRead_data();
    void onceFailsClearlyWhenThePortCannotBeRead();
    void storesPublishesAndExportsEveryPoll();
    void killedLoggerLeavesItsLastWillOffline();
    void brokerRestartResumesPublishingWithTheLatestState();
    void vanishedDeviceIsOpenedAgainWhenItComesBack();
    void healthIsPublishedWithTheStates();
    void sleepingConsoleIsWokenAndStored_data();
    void sleepingConsoleIsWokenAndStored();
    void usr1SaysTheCountsAndIntEndsItAsTermDoes();
    void killedWhileStoringABacklogStoresEachReadingOnce();
    void consoleBehindSer2Net_data();
    void consoleBehindSer2Net();
    void sleepingConsoleBehindACOMPortServerIsWoken();
    void sleepingConsoleBehindARawBridgeIsSaidOnce();
};

void TestLogger::helpAndVersionLeaveThePortAlone_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("printed");
    QTest::newRow("help") << "--help" << "--mqtt-password-file";
    // The two literals are joined by the preprocessor's rules, so the version macro must expand to
    // a string literal. The check thus demands the program name and the exact version together.
    QTest::newRow("version") << "--version" << "qvl-battery-logger " QVL_PROJECT_VERSION;
}

void TestLogger::helpAndVersionLeaveThePortAlone()
{
    QFETCH(QString, option);
    QFETCH(QString, printed);
    // A port that would block anyone who opened it: a FIFO with no writer.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("console");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess logger;
    // The state directory is a path that does not exist yet. Finding it still absent at the end
    // shows that the option was answered before anything was set up.
    logger.start(LoggerProcess::program(), {option, "--port", fifo, "--state-dir", dir.filePath("state")});
    // This limit is what catches an opened port: a logger blocked on the FIFO would not finish in
    // time.
    QVERIFY(logger.waitForFinished(5000));
    QCOMPARE(logger.exitCode(), 0);
    QVERIFY2(logger.readAllStandardOutput().contains(printed.toUtf8()), qPrintable(printed));
    QVERIFY(logger.readAllStandardError().isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("state")));
}

void TestLogger::oncePrintsOnePoll_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("modules");
    QTest::newRow("unit table") << "described" << 16;
    QTest::newRow("pwr table") << "lv" << 3;
}

void TestLogger::oncePrintsOnePoll()
{
    QFETCH(QString, firmware);
    QFETCH(int, modules);
    SimulatorProcess simulator({"--firmware", firmware, "--units", QString::number(modules)});
    QTemporaryDir state;
    QProcess logger;
    // With /dev/null as its configuration the logger reads an empty file, so settings on the
    // machine running the test cannot change the outcome.
    logger.start(LoggerProcess::program(),
                 {"--once", "--port", simulator.devicePath(), "--state-dir", state.path(), "--config",
                  "/dev/null"});
    QVERIFY(logger.waitForFinished(30000));
    const QString out = QString::fromUtf8(logger.readAllStandardOutput());
    QVERIFY2(logger.exitCode() == 0, qPrintable(logger.readAllStandardError()));
    QVERIFY2(out.contains("Battery stack on " + simulator.devicePath()), qPrintable(out));
    // One line per module with its figures in volts, amperes and degrees.
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    int moduleLines = 0;
    for (const QString& line : lines) {
        // A line such as "1  49.512 V  -2.300 A  25.1 °C  87 %" matches. Only the current may be
        // negative, and volts and amperes need exactly three decimals. The pattern is open at the
        // end, so further columns may follow; headings and the summary line do not count.
        if (QRegularExpression("^\\d+\\s+\\d+\\.\\d{3} V\\s+-?\\d+\\.\\d{3} A\\s+\\d+\\.\\d °C\\s+\\d+ %").match(line).hasMatch())
            ++moduleLines;
    }
    QVERIFY2(moduleLines == modules, qPrintable(out));
    QVERIFY2(out.contains(QString("Modules: %1   Cycles: ").arg(modules)), qPrintable(out));
    // Nothing is stored by a look.
    QVERIFY(!QFileInfo::exists(state.filePath("readings.db")));
}

void TestLogger::onceFailsClearlyWhenThePortCannotBeRead_data()
{
    QTest::addColumn<QString>("scenario"); // empty: no device at all
    QTest::addColumn<QString>("said");
    QTest::newRow("no device") << "" << "cannot open /dev/qvl-no-such-console";
    QTest::newRow("silent console") << "silent" << "no reply from the console";
}

void TestLogger::onceFailsClearlyWhenThePortCannotBeRead()
{
    QFETCH(QString, scenario);
    QFETCH(QString, said);
    // Held by pointer so that a simulator starts only for the row that names a scenario, yet lives
    // until the logger has finished.
    std::unique_ptr<SimulatorProcess> simulator;
    QString port = "/dev/qvl-no-such-console";
    if (!scenario.isEmpty()) {
        simulator = std::make_unique<SimulatorProcess>(QStringList{"--scenario", scenario});
        port = simulator->devicePath();
    }
    QTemporaryDir state;
    QProcess logger;
    logger.start(LoggerProcess::program(), {"--once", "--port", port, "--state-dir", state.path()});
    // With a silent console the logger has to give up by itself; the wait leaves it ample time to
    // do so.
    QVERIFY(logger.waitForFinished(30000));
    QCOMPARE(logger.exitCode(), 1);
    QVERIFY(logger.readAllStandardOutput().isEmpty());
    const QStringList errors = QString::fromLocal8Bit(logger.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    // Exactly one line is allowed, so an extra warning beside the error fails the test too.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith("qvl-battery-logger: " + said), qPrintable(errors.first()));
}

void TestLogger::storesPublishesAndExportsEveryPoll()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY(broker.requirePassword("battery", "s3cret-Passw0rd"));
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    SimulatorProcess simulator({"--units", "4"});
    QTemporaryDir state;
    QFile passwordFile(state.filePath("mqtt-password"));
    QVERIFY(passwordFile.open(QIODevice::WriteOnly));
    passwordFile.write("s3cret-Passw0rd\n");
    passwordFile.close();
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                          "--mqtt", broker.url(), "--mqtt-user", "battery", "--mqtt-password-file",
                          passwordFile.fileName(), "--export", state.filePath("csv"), "--config", "/dev/null"});
    QVERIFY2(logger.waitForLine("MQTT connected to") >= 0, qPrintable(logger.journal()));
    {
        MqttSubscriber first(broker);
        QVERIFY(first.waitFor(Stack + "/stack/state"));
    }

    // Home Assistant starting later finds the retained configs and states.
    MqttSubscriber homeAssistant(broker);
    QVERIFY(homeAssistant.waitFor(Stack + "/availability", "online"));
    for (const char* quantity : {"voltage", "current", "temperature", "charge"}) {
        const QString topic = QString("homeassistant/sensor/SIM0000000000001_4_%1/config").arg(quantity);
        QVERIFY2(homeAssistant.waitFor(topic), qPrintable(topic));
        QVERIFY(homeAssistant.latest(topic).retained);
        const QJsonObject config = json(homeAssistant.latest(topic).payload);
        QCOMPARE(config.value("device").toObject().value("identifiers").toArray().first().toString().isEmpty(),
                 false);
        QCOMPARE(config.value("state_class").toString(), "measurement");
    }
    QVERIFY(homeAssistant.waitFor(Stack + "/module/1/state"));
    QVERIFY(homeAssistant.latest(Stack + "/module/1/state").retained);
    const QJsonObject module = json(homeAssistant.latest(Stack + "/module/1/state").payload);
    QVERIFY2(module.value("voltage").toDouble() > 49.0 && module.value("voltage").toDouble() < 50.2,
             qPrintable(QJsonDocument(module).toJson()));
    QVERIFY(module.contains("current"));
    QVERIFY(module.contains("temperature"));
    QVERIFY(module.value("charge").toInt() > 0);
    QCOMPARE(module.value("states").toObject().value("voltage").toString(), "Normal");
    QVERIFY(homeAssistant.waitFor(Stack + "/stack/state"));
    QCOMPARE(json(homeAssistant.latest(Stack + "/stack/state").payload).value("modules").toInt(), 4);

    // Each poll sends new states: the time moves on.
    const QString firstTime = module.value("time").toString();
    QTRY_VERIFY_WITH_TIMEOUT(
        json(homeAssistant.latest(Stack + "/module/1/state").payload).value("time").toString() != firstTime, 10000);

    // Every reading is in the file database and the day's CSV file.
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= 12, 15000);
    const QStringList csv = QDir(state.filePath("csv")).entryList({"*_export.csv"});
    QCOMPARE(csv.size(), 1);
    QFile day(state.filePath("csv/" + csv.first()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    QVERIFY(day.readAll().split('\n').size() >= 9);

    logger.signal(SIGTERM);
    QVERIFY(logger.waitForExit(15000));
    QCOMPARE(logger.exitStatus(), QProcess::NormalExit);
    QCOMPARE(logger.exitCode(), 0);
    QVERIFY(homeAssistant.waitFor(Stack + "/availability", "offline"));
    // No secret in any journal line; the password file was made private, and
    // its way over plain mqtt:// is warned about once.
    QVERIFY(!logger.journal().contains("s3cret"));
    QVERIFY2(logger.journal().contains(passwordFile.fileName() + " was open to other users; it is now readable by "
                                                                 "its owner only"),
             qPrintable(logger.journal()));
    QCOMPARE(logger.lines().filter("goes over mqtt:// unencrypted").size(), 1);
}

// SIGKILL cannot be caught, so the logger has no chance to say goodbye. The "offline" must come
// from the broker, which publishes the will left with it at connect time once the connection
// breaks.
void TestLogger::killedLoggerLeavesItsLastWillOffline()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    SimulatorProcess simulator({"--units", "2"});
    QTemporaryDir state;
    // The given topic replaces the whole default prefix, serial number included.
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                          "--mqtt", broker.url(), "--topic", "garage/battery"});
    MqttSubscriber homeAssistant(broker);
    QVERIFY2(homeAssistant.waitFor("garage/battery/availability", "online"), qPrintable(logger.journal()));
    QVERIFY(homeAssistant.waitFor("garage/battery/module/2/state"));
    logger.signal(SIGKILL);
    QVERIFY(logger.waitForExit(5000));
    QVERIFY(homeAssistant.waitFor("garage/battery/availability", "offline"));
    // Retained: whoever looks later learns it too.
    MqttSubscriber later(broker, "garage/battery/availability");
    QVERIFY(later.waitFor("garage/battery/availability", "offline"));
    QVERIFY(later.latest("garage/battery/availability").retained);
}

void TestLogger::brokerRestartResumesPublishingWithTheLatestState()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    SimulatorProcess simulator({"--units", "2"});
    QTemporaryDir state;
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                          "--mqtt", broker.url()});
    QVERIFY2(logger.waitForLine("MQTT connected to") >= 0, qPrintable(logger.journal()));
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) > 0, 10000);
    // The base for the outage. Counting one row per module and poll, the six more that are waited
    // for below are three polls of two modules made without a broker.
    const int readingsBefore = sqliteReadings(state.filePath("readings.db"));

    broker.stop();
    // Keeps the position of the loss. The journal already holds a "connected" line from the start,
    // and the search after the restart must not find that one.
    const int lost = logger.waitForLine("MQTT connection to");
    QVERIFY2(lost >= 0, qPrintable(logger.journal()));
    // Polling and storing go on without the broker.
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= readingsBefore + 6, 15000);
    QVERIFY(logger.isRunning());

    // A broker without persistence comes back empty: the client brings it everything again.
    const QDateTime restarted = QDateTime::currentDateTime();
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QVERIFY2(logger.waitForLine("MQTT connected to", lost) >= 0, qPrintable(logger.journal()));
    // Created only now, so what it receives comes from the restarted broker.
    MqttSubscriber homeAssistant(broker);
    QVERIFY(homeAssistant.waitFor(Stack + "/availability", "online"));
    QVERIFY(homeAssistant.waitFor("homeassistant/sensor/SIM0000000000001_2_charge/config"));
    QVERIFY(homeAssistant.waitFor(Stack + "/module/2/state"));
    // The second of slack allows for a time written in whole seconds: after a restart at
    // 12:00:05.7, a state stamped 12:00:05 still passes against 12:00:04.7. An older state brought
    // back unchanged would not.
    QTRY_VERIFY_WITH_TIMEOUT(
        QDateTime::fromString(json(homeAssistant.latest(Stack + "/module/2/state").payload).value("time").toString(),
                              Qt::ISODate) >= restarted.addSecs(-1),
        10000);
}

void TestLogger::vanishedDeviceIsOpenedAgainWhenItComesBack()
{
    QTemporaryDir state;
    // The logger is given this link instead of the device path, so a second simulator can turn up
    // under the same name.
    const QString link = state.filePath("console");
    auto simulator = std::make_unique<SimulatorProcess>(QStringList{"--units", "3", "--link", link});
    LoggerProcess logger({"--port", link, "--interval", "1", "--state-dir", state.path()});
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= 3, 15000);

    // Destroyed explicitly first. Assigning the new simulator straight away would start it while
    // the old one still held the link.
    simulator.reset(); // gone, as a pulled adapter
    const int lost = logger.waitForLine("Connection lost");
    QVERIFY2(lost >= 0, qPrintable(logger.journal()));
    // Three seconds at an interval of one second let several polls fall due while the device is
    // away.
    QTest::qWait(3000);
    // Taken during the gap, so the six further rows can only come from the device that returned:
    // two polls of three modules, at one row each.
    const int readingsMeanwhile = sqliteReadings(state.filePath("readings.db"));

    simulator = std::make_unique<SimulatorProcess>(QStringList{"--units", "3", "--link", link});
    QVERIFY2(logger.waitForLine("Reconnected to", lost) >= 0, qPrintable(logger.journal()));
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= readingsMeanwhile + 6, 15000);
    QVERIFY(logger.isRunning());
}

void TestLogger::healthIsPublishedWithTheStates()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    SimulatorProcess simulator({"--firmware", "lv", "--units", "2"});
    QTemporaryDir state;
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--health", "10", "--state-dir",
                          state.path(), "--mqtt", broker.url(), "--config", "/dev/null"});
    MqttSubscriber homeAssistant(broker);
    // The round takes five polls; the module's next state carries what "stat 2" said.
    const auto has = [&](const QString& topic, const char* key) {
        return json(homeAssistant.latest(topic).payload).contains(key);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(has(Stack + "/module/2/state", "health"), qPrintable(logger.journal()), 30000);
    const QJsonObject module = json(homeAssistant.latest(Stack + "/module/2/state").payload);
    QCOMPARE(module.value("health").toDouble(), 98.0);
    QVERIFY(module.value("cycles").toInt() > 0);
    QVERIFY(module.contains("voltage"));
    QTRY_VERIFY_WITH_TIMEOUT(has(Stack + "/stack/state", "health"), 15000);
    QCOMPARE(json(homeAssistant.latest(Stack + "/stack/state").payload).value("health").toDouble(), 99.0);
    QVERIFY(logger.isRunning());
}

void TestLogger::sleepingConsoleIsWokenAndStored_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("silenceFirst");
    QTest::newRow("nothing set: woken after its silence") << QStringList{} << true;
    QTest::newRow("--wake: woken at the opening") << QStringList{"--wake"} << false;
}

void TestLogger::sleepingConsoleIsWokenAndStored()
{
    QFETCH(QStringList, options);
    QFETCH(bool, silenceFirst);
    QTemporaryDir state;
    SimulatorProcess simulator({"--scenario", "sleeps", "--units", "3"});
    LoggerProcess logger(QStringList{"--port", simulator.devicePath(), "--interval", "2", "--state-dir", state.path()} +
                         options);
    const int woken = logger.waitForLine("The wake-up frame went out at 1200 baud", 0, 30000);
    QVERIFY2(woken >= 0, qPrintable(logger.journal()));
    QCOMPARE(logger.lines().mid(0, woken).filter("No reply to").size() > 0, silenceFirst);
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= 3, 20000);
    QVERIFY(logger.isRunning());
}

void TestLogger::usr1SaysTheCountsAndIntEndsItAsTermDoes()
{
    SimulatorProcess simulator({"--units", "2"});
    QTemporaryDir state;
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path()});
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= 4, 15000);
    const int before = logger.lines().size();
    logger.signal(SIGUSR1);
    const int counts = logger.waitForLine("Counts: ", before);
    QVERIFY2(counts >= 0, qPrintable(logger.journal()));
    QVERIFY2(QRegularExpression("Counts: [1-9]\\d* poll\\(s\\) started, \\d+ answered; [1-9]\\d* reading\\(s\\) read")
                 .match(logger.lines()[counts])
                 .hasMatch(),
             qPrintable(logger.lines()[counts]));
    QVERIFY(logger.isRunning()); // it only counts

    logger.signal(SIGINT);
    QVERIFY(logger.waitForExit(15000));
    QCOMPARE(logger.exitStatus(), QProcess::NormalExit);
    QCOMPARE(logger.exitCode(), 0);
    QVERIFY2(logger.waitForLine("Stopping (SIGINT)") >= 0, qPrintable(logger.journal()));
    QCOMPARE(logger.lines().last(), QString("qvl-battery-logger stopped"));
}

void TestLogger::killedWhileStoringABacklogStoresEachReadingOnce()
{
    // A backlog of an earlier outage, stored by runs that are killed again and again.
    QTemporaryDir state;
    const int replies = 12000;
    QByteArray backlog;
    for (int i = 0; i < replies; ++i) {
        QList<ModuleReading> reply;
        for (int unit = 1; unit <= 4; ++unit)
            reply.append({QString::number(unit), "49871", "Normal", "Normal", "87", "85",
                          QDateTime(QDate(2000, 1, 1), QTime(0, 0)).addSecs(i)});
        backlog += PendingReadings::encode(reply) + '\n';
    }
    writeFile(state.filePath(PendingReadings::FileName), backlog);
    SimulatorProcess simulator({"--units", "4"});
    const QStringList arguments{"--port", simulator.devicePath(), "--interval", "3", "--state-dir", state.path()};
    const QString database = state.filePath("readings.db");
    int stored = 0;
    int runs = 0;
    for (; runs < 10 && QFileInfo::exists(state.filePath(PendingReadings::FileName)); ++runs) {
        LoggerProcess logger(arguments);
        // Each run goes on where the one before stopped: it stores more before it is killed.
        QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(database) > stored, 30000);
        QTest::qWait(50 * runs);
        logger.signal(SIGKILL);
        QVERIFY(logger.waitForExit(5000));
        const int now = sqliteReadings(database, true);
        QVERIFY2(now > stored, qPrintable(QString::number(now) + " after " + QString::number(stored) + "\n" +
                                          logger.journal()));
        stored = now;
    }
    QVERIFY(runs >= 3);
    // A run left alone finishes it: each reading once, none lost.
    LoggerProcess logger(arguments);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(state.filePath(PendingReadings::FileName)), 60000);
    logger.signal(SIGTERM);
    QVERIFY(logger.waitForExit(15000));
    QCOMPARE(sqliteNumber(database, "SELECT COUNT(*) FROM (SELECT 1 FROM VAVAVURIR GROUP BY UNIT, CREATED "
                                    "HAVING COUNT(*) > 1) D"),
             0);
    QCOMPARE(sqliteNumber(database, "SELECT COUNT(*) FROM VAVAVURIR WHERE CREATED < '2001'"), replies * 4);
}

void TestLogger::consoleBehindSer2Net_data()
{
    QTest::addColumn<Ser2NetProcess::Mode>("mode");
    QTest::newRow("tcp://") << Ser2NetProcess::Mode::Raw;
    QTest::newRow("rfc2217://") << Ser2NetProcess::Mode::Rfc2217;
}

void TestLogger::consoleBehindSer2Net()
{
    QFETCH(Ser2NetProcess::Mode, mode);
    if (Ser2NetProcess::program().isEmpty())
        SERVER_MISSING("ser2net is not installed; scripts/install-deps.sh installs it");
    SimulatorProcess simulator({"--units", "2"});
    Ser2NetProcess bridge(simulator.devicePath(), mode);
    QVERIFY2(bridge.start(), qPrintable(bridge.error()));
    QTemporaryDir state;

    QProcess once;
    once.start(LoggerProcess::program(), {"--once", "--port", bridge.portName(), "--state-dir", state.path()});
    QVERIFY(once.waitForFinished(30000));
    QVERIFY2(once.exitCode() == 0, qPrintable(once.readAllStandardError()));
    QVERIFY(once.readAllStandardOutput().contains("Modules: 2"));

    LoggerProcess logger({"--port", bridge.portName(), "--interval", "1", "--state-dir", state.path()});
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= 4, 15000);
    // The bridge goes and comes back: the logger finds it again.
    bridge.kill();
    const int lost = logger.waitForLine("Connection lost");
    QVERIFY2(lost >= 0, qPrintable(logger.journal()));
    QVERIFY2(bridge.start(), qPrintable(bridge.error()));
    QVERIFY2(logger.waitForLine("Reconnected to", lost) >= 0, qPrintable(logger.journal()));
    const int after = sqliteReadings(state.filePath("readings.db"));
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= after + 4, 15000);
}

void TestLogger::sleepingConsoleBehindACOMPortServerIsWoken()
{
    if (Ser2NetProcess::program().isEmpty())
        SERVER_MISSING("ser2net is not installed; scripts/install-deps.sh installs it");
    SimulatorProcess simulator({"--scenario", "sleeps", "--units", "3"});
    Ser2NetProcess bridge(simulator.devicePath(), Ser2NetProcess::Mode::Rfc2217);
    QVERIFY2(bridge.start(), qPrintable(bridge.error()));
    QTemporaryDir state;
    LoggerProcess logger({"--port", bridge.portName(), "--interval", "2", "--state-dir", state.path()});
    QVERIFY2(logger.waitForLine("The wake-up frame went out at 1200 baud", 0, 30000) >= 0,
             qPrintable(logger.journal()));
    // The server set the far port to 1200 baud before the frame reached it.
    QTRY_VERIFY2_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= 3,
                              qPrintable(logger.journal()), 30000);
    QVERIFY(logger.isRunning());
}

void TestLogger::sleepingConsoleBehindARawBridgeIsSaidOnce()
{
    if (Ser2NetProcess::program().isEmpty())
        SERVER_MISSING("ser2net is not installed; scripts/install-deps.sh installs it");
    SimulatorProcess simulator({"--scenario", "sleeps", "--units", "3"});
    Ser2NetProcess bridge(simulator.devicePath(), Ser2NetProcess::Mode::Raw);
    QVERIFY2(bridge.start(), qPrintable(bridge.error()));
    QTemporaryDir state;
    LoggerProcess logger({"--port", bridge.portName(), "--interval", "1", "--state-dir", state.path()});
    const int said = logger.waitForLine("cannot be woken", 0, 30000);
    QVERIFY2(said >= 0, qPrintable(logger.journal()));
    // Several polls later it has not been said again, and no frame went out.
    QVERIFY(logger.waitForLine("No reply to", said) >= 0);
    QTest::qWait(4000);
    QCOMPARE(logger.lines().filter("cannot be woken").size(), 1);
    QCOMPARE(logger.lines().filter("wake-up frame").size(), 0);
    QCOMPARE(sqliteReadings(state.filePath("readings.db")), 0);
}

// No window is opened here, so an application without a GUI is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
