#include "core/mqtt/MqttBrokerAddress.h"
#include "core/mqtt/MqttClient.h"
#include "core/mqtt/MqttOptions.h"
#include "ground/AppError.h"

#include "MissingServer.h"
#include "MosquittoBroker.h"
#include "MqttSubscriber.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/mount.h>

namespace {

const QString Availability = QStringLiteral("qvl/test/availability");
const QString StateTopic = QStringLiteral("qvl/test/module/1/state");

#define REQUIRE_MOSQUITTO()                                                                                  \
    if (!MosquittoBroker::installed())                                                                       \
    SERVER_MISSING("mosquitto is not installed (scripts/install-deps.sh installs it)")

MqttOptions optionsFor(const QString& url)
{
    MqttOptions options;
    options.broker = MqttBrokerAddress::fromUrl(url);
    options.availabilityTopic = Availability;
    options.keepAliveSeconds = 5;
    return options;
}

QStringList allNotices(const QSignalSpy& spy)
{
    QStringList lines;
    for (const QList<QVariant>& arguments : spy)
        lines << arguments.at(0).toString();
    return lines;
}

// The client in a process of its own, so that the test can kill it as a power cut would.
constexpr const char* ChildUrlVariable = "QVL_TEST_MQTT_CHILD_URL";

int runChildClient(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MqttClient client(optionsFor(qEnvironmentVariable(ChildUrlVariable)));
    QObject::connect(&client, &MqttClient::connected, [&client] {
        client.publish(StateTopic, "from the child");
        std::fputs("connected\n", stdout);
        std::fflush(stdout);
    });
    client.start();
    return app.exec();
}

} // namespace

class TestMqttClient : public QObject
{
    Q_OBJECT
private slots:
    void brokerAddressReadsUrls_data();
    void brokerAddressReadsUrls();
    void brokerAddressRefusesOtherTexts_data();
    void brokerAddressRefusesOtherTexts();
    void brokerAddressRefusesPasswordWithoutRepeatingIt();
    void passwordFileGivesItsFirstLine();
    void unreadablePasswordFileNamesTheFileOnly();
    void aPasswordFileOpenToOthersIsMadePrivateOrRefused();

    void connectsSaysOnlineAndPublishesRetained_data();
    void connectsSaysOnlineAndPublishesRetained();
    void sameRetainedPayloadIsNotSentAgain();
    void sendAgainRepeatsWhatTheBrokerHas();
    void subscriptionsHearMessagesAlsoAfterABrokerRestart();
    void stopSaysOfflineAndLeavesCleanly();
    void killedClientLeavesOfflineAsLastWill();
    void brokerRestartIsFollowedByReconnectWithLatestState();
    void absentBrokerIsRetriedWithBackOffAndOneNotice();
    void heldTopicsStayBounded();
    void passwordDecidesAdmission_data();
    void passwordDecidesAdmission();
    void tlsTrustsOnlyTheGivenCa_data();
    void tlsTrustsOnlyTheGivenCa();
};

void TestMqttClient::brokerAddressReadsUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "mqtt://broker.local:1884"
                           << "broker.local" << 1884 << false << "mqtt://broker.local:1884";
    QTest::newRow("plain default port") << "mqtt://10.0.0.5"
                                        << "10.0.0.5" << 1883 << false << "mqtt://10.0.0.5:1883";
    QTest::newRow("tls default port") << "mqtts://broker.local/"
                                      << "broker.local" << 8883 << true << "mqtts://broker.local:8883";
    QTest::newRow("scheme in capitals") << " MQTTS://h:9000 "
                                        << "h" << 9000 << true << "mqtts://h:9000";
    QTest::newRow("ipv6") << "mqtt://[::1]:1883"
                          << "::1" << 1883 << false << "mqtt://[::1]:1883";
}

void TestMqttClient::brokerAddressReadsUrls()
{
    QFETCH(QString, url);
    const MqttBrokerAddress address = MqttBrokerAddress::fromUrl(url);
    QTEST(address.host, "host");
    QTEST(int(address.port), "port");
    QTEST(address.tls, "tls");
    QTEST(address.url(), "written");
}

void TestMqttClient::brokerAddressRefusesOtherTexts_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << "";
    QTest::newRow("no scheme") << "broker.local:1883";
    QTest::newRow("other scheme") << "http://broker.local";
    QTest::newRow("no host") << "mqtt://:1883";
    QTest::newRow("path") << "mqtt://broker.local/topic";
    QTest::newRow("port out of range") << "mqtt://broker.local:70000";
}

void TestMqttClient::brokerAddressRefusesOtherTexts()
{
    QFETCH(QString, url);
    try {
        MqttBrokerAddress::fromUrl(url);
        QFAIL("accepted");
    } catch (const AppError& error) {
        QVERIFY2(error.text().contains("mqtt://host:port"), qPrintable(error.text()));
    }
}

void TestMqttClient::brokerAddressRefusesPasswordWithoutRepeatingIt()
{
    try {
        MqttBrokerAddress::fromUrl("mqtt://logger:s3cret-word@broker.local:1883");
        QFAIL("accepted");
    } catch (const AppError& error) {
        QVERIFY(error.text().contains("password file"));
        QVERIFY(!error.text().contains("s3cret-word"));
    }
}

void TestMqttClient::passwordFileGivesItsFirstLine()
{
    QTemporaryDir dir;
    QCOMPARE(MqttOptions::readPasswordFile(writeFile(dir.filePath("a"), "pa ss\r\nsecond\n")), "pa ss");
    QCOMPARE(MqttOptions::readPasswordFile(writeFile(dir.filePath("b"), "no line end")), "no line end");
}

void TestMqttClient::aPasswordFileOpenToOthersIsMadePrivateOrRefused()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("password"), "pw\n");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    QStringList said;
    QCOMPARE(MqttOptions::readPasswordFile(path, [&said](const QString& text) { said << text; }), "pw");
    QCOMPARE(said, QStringList({path + " was open to other users; it is now readable by its owner only"}));
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::ReadOwner),
             QFile::ReadOwner);
    said.clear();
    MqttOptions::readPasswordFile(path, [&said](const QString& text) { said << text; });
    QVERIFY(said.isEmpty()); // private already: nothing to say

    // One that cannot be made private (a read-only file system) is not used.
    SmallFileSystem disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString open = writeFile(disk.path() + "/password", "pw\n");
    QVERIFY(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(::mount(nullptr, QFile::encodeName(disk.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) ==
            0);
    try {
        MqttOptions::readPasswordFile(open);
        QFAIL("a password file open to others was used");
    } catch (const AppError& error) {
        QVERIFY2(error.text().startsWith(open + " is open to other users and could not be made private"),
                 qPrintable(error.text()));
    }
}

void TestMqttClient::unreadablePasswordFileNamesTheFileOnly()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing");
    QVERIFY_THROWS_EXCEPTION(AppError, MqttOptions::readPasswordFile(missing));
    try {
        MqttOptions::readPasswordFile(missing);
    } catch (const AppError& error) {
        QVERIFY(error.text().contains(missing));
    }
    const QString empty = writeFile(dir.filePath("empty"), "\n");
    try {
        MqttOptions::readPasswordFile(empty);
        QFAIL("an empty file was taken");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), QString("The MQTT password file %1 is empty").arg(empty));
    }
}

void TestMqttClient::connectsSaysOnlineAndPublishesRetained_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("address") << "127.0.0.1";
    QTest::newRow("name, looked up aside") << "localhost";
}

void TestMqttClient::connectsSaysOnlineAndPublishesRetained()
{
    REQUIRE_MOSQUITTO();
    QFETCH(QString, host);
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    MqttSubscriber live(broker);
    QVERIFY(live.subscribed());

    MqttClient client(optionsFor(QString("mqtt://%1:%2").arg(host).arg(broker.port())));
    QSignalSpy connected(&client, &MqttClient::connected);
    QSignalSpy notices(&client, &MqttClient::notice);
    client.publish(StateTopic, R"({"voltage":48.996})"); // before the connection: held, sent on connect
    client.start();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    QCOMPARE(allNotices(notices),
             QStringList{QString("MQTT connected to mqtt://%1:%2").arg(host).arg(broker.port())});
    QVERIFY(live.waitFor(Availability, "online"));
    QVERIFY(live.waitFor(StateTopic, R"({"voltage":48.996})"));

    // Someone who looks later is given both, marked retained.
    MqttSubscriber later(broker);
    QVERIFY(later.waitFor(StateTopic));
    QVERIFY(later.waitFor(Availability));
    QVERIFY(later.latest(StateTopic).retained);
    QCOMPARE(later.latest(Availability).payload, "online");
    QVERIFY(later.latest(Availability).retained);
}

void TestMqttClient::sameRetainedPayloadIsNotSentAgain()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    MqttSubscriber live(broker);
    MqttClient client(optionsFor(broker.url()));
    client.start();
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
    client.publish("qvl/test/config", "same");
    client.publish("qvl/test/config", "same");
    client.publish("qvl/test/config", "changed");
    QVERIFY(live.waitFor("qvl/test/config", "changed"));
    QCOMPARE(live.on("qvl/test/config").size(), 2);
    QCOMPARE(client.heldTopicCount(), 1);
}

void TestMqttClient::sendAgainRepeatsWhatTheBrokerHas()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    MqttSubscriber live(broker);
    MqttClient client(optionsFor(broker.url()));
    client.start();
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
    client.publish("qvl/test/config", "same");
    client.publish("qvl/test/other", "kept");
    QVERIFY(live.waitFor("qvl/test/other", "kept"));
    // A topic never published is no message.
    client.sendAgain({"qvl/test/config", "qvl/test/never"});
    QTRY_COMPARE_WITH_TIMEOUT(live.on("qvl/test/config").size(), 2, 10000);
    QCOMPARE(live.latest("qvl/test/config").payload, "same");
    QTest::qWait(300);
    QCOMPARE(live.on("qvl/test/other").size(), 1);
    QVERIFY(live.on("qvl/test/never").isEmpty());
}

void TestMqttClient::subscriptionsHearMessagesAlsoAfterABrokerRestart()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QVERIFY(broker.publish("homeassistant/status", "online", true));
    MqttClient client(optionsFor(broker.url()));
    QList<MqttMessage> heard;
    connect(&client, &MqttClient::received, this, [&heard](const MqttMessage& m) { heard.append(m); });
    client.subscribe("homeassistant/status");
    client.start();
    // The retained one first, marked so.
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 10000);
    QCOMPARE(heard.first(), (MqttMessage{"homeassistant/status", "online", true}));
    QVERIFY(broker.publish("homeassistant/status", "offline"));
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 2, 10000);
    QCOMPARE(heard.last(), (MqttMessage{"homeassistant/status", "offline", false}));
    // Not subscribed: not heard.
    QVERIFY(broker.publish("homeassistant/other", "x"));

    QSignalSpy connected(&client, &MqttClient::connected);
    broker.stop();
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
    // Subscribed anew, without being asked again.
    QTRY_VERIFY_WITH_TIMEOUT((broker.publish("homeassistant/status", "online"), heard.size() >= 3), 10000);
    QCOMPARE(heard.at(2), (MqttMessage{"homeassistant/status", "online", false}));
    for (const MqttMessage& m : heard)
        QCOMPARE(m.topic, "homeassistant/status");
}

void TestMqttClient::stopSaysOfflineAndLeavesCleanly()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    MqttSubscriber live(broker);
    MqttClient client(optionsFor(broker.url()));
    QSignalSpy stopped(&client, &MqttClient::stopped);
    QSignalSpy notices(&client, &MqttClient::notice);
    client.start();
    QVERIFY(live.waitFor(Availability, "online"));
    // More than may be in flight at once, published just before the stop: none is lost.
    const int waiting = MqttClient::MaxInFlight * 3;
    for (int i = 0; i < waiting; ++i)
        client.publish(QString("qvl/test/module/%1/state").arg(i), "last words");
    client.stop();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 5000);
    QVERIFY(live.waitFor(QString("qvl/test/module/%1/state").arg(waiting - 1)));
    int arrived = 0;
    for (const MqttSubscriber::Message& message : live.messages())
        arrived += message.topic.startsWith("qvl/test/module/");
    QCOMPARE(arrived, waiting);
    QCOMPARE(client.state(), MqttClient::State::Stopped);
    QCOMPARE(notices.last().at(0).toString(), QString("MQTT disconnected from %1").arg(broker.url()));
    QVERIFY(live.waitFor(Availability, "offline"));
    MqttSubscriber later(broker);
    QVERIFY(later.waitFor(Availability, "offline"));
    QVERIFY(later.latest(Availability).retained);
    // It stays away: no "online" after the stop.
    QTest::qWait(1500);
    QCOMPARE(live.latest(Availability).payload, "offline");
}

void TestMqttClient::killedClientLeavesOfflineAsLastWill()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    MqttSubscriber live(broker);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildUrlVariable, broker.url());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(5000));
    QVERIFY(child.waitForReadyRead(10000));
    QCOMPARE(child.readLine(), "connected\n");
    QVERIFY(live.waitFor(Availability, "online"));
    QVERIFY(live.waitFor(StateTopic, "from the child"));
    child.kill();
    QVERIFY(child.waitForFinished(5000));
    QVERIFY(live.waitFor(Availability, "offline"));
    MqttSubscriber later(broker);
    QVERIFY(later.waitFor(Availability, "offline"));
    QVERIFY(later.latest(Availability).retained);
}

void TestMqttClient::brokerRestartIsFollowedByReconnectWithLatestState()
{
    REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    MqttClient client(optionsFor(broker.url()));
    QSignalSpy connected(&client, &MqttClient::connected);
    QSignalSpy disconnected(&client, &MqttClient::disconnected);
    QSignalSpy notices(&client, &MqttClient::notice);
    client.start();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
    client.publish(StateTopic, "first");
    {
        MqttSubscriber live(broker);
        QVERIFY(live.waitFor(StateTopic, "first"));
    }

    broker.stop(); // keeps nothing: the broker runs without persistence
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 10000);
    QVERIFY(!client.isConnected());
    client.publish(StateTopic, "second");
    client.publish(StateTopic, "latest");
    client.publish("qvl/test/stack/state", "while away");
    QCOMPARE(client.heldTopicCount(), 2);

    QVERIFY2(broker.start(), qPrintable(broker.output()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 20000);
    MqttSubscriber after(broker);
    QVERIFY(after.waitFor(StateTopic, "latest"));
    QVERIFY(after.waitFor("qvl/test/stack/state", "while away"));
    QVERIFY(after.waitFor(Availability, "online"));
    QCOMPARE(after.on(StateTopic).size(), 1); // the latest only, not what it replaced

    const QStringList lines = allNotices(notices);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(1).startsWith(QString("MQTT connection to %1 lost: ").arg(broker.url())),
             qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QString("MQTT connected to %1").arg(broker.url()));
}

void TestMqttClient::absentBrokerIsRetriedWithBackOffAndOneNotice()
{
    REQUIRE_MOSQUITTO();
    // Bound but not listening: connections are refused, and no other test takes the port.
    QTcpSocket closedPort;
    QVERIFY(closedPort.bind(QHostAddress::LocalHost, 0));
    const quint16 port = closedPort.localPort();

    MqttClient client(optionsFor(QString("mqtt://127.0.0.1:%1").arg(port)));
    QSignalSpy notices(&client, &MqttClient::notice);
    QSignalSpy disconnected(&client, &MqttClient::disconnected);
    client.start();
    client.publish(StateTopic, "kept for later");
    QCOMPARE(client.heldTopicCount(), 1);
    // Three refusals: after 1 s and 2 s it tried again, next time it waits 8 s.
    QTRY_COMPARE_WITH_TIMEOUT(client.retryDelayMs(), 8000, 15000);
    QCOMPARE(client.state(), MqttClient::State::Waiting);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(disconnected.count(), 1);
    const QString line = notices.at(0).at(0).toString();
    QVERIFY2(line.startsWith(QString("MQTT cannot connect to mqtt://127.0.0.1:%1: ").arg(port)),
             qPrintable(line));
    QVERIFY2(line.endsWith("; trying again in 1 s"), qPrintable(line));
}

void TestMqttClient::heldTopicsStayBounded()
{
    MqttOptions options = optionsFor("mqtt://127.0.0.1:1");
    MqttClient client(options);
    QSignalSpy notices(&client, &MqttClient::notice);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < MqttClient::MaxHeldTopics + 10; ++i)
            client.publish(QString("qvl/test/module/%1/state").arg(i), QByteArray::number(round));
    QCOMPARE(client.heldTopicCount(), MqttClient::MaxHeldTopics);
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.at(0).at(0).toString().contains("not kept"));
    QCOMPARE(client.droppedCount(), quint64(3 * 10));
}

void TestMqttClient::passwordDecidesAdmission_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("right") << QByteArray("right-Pa55") << true;
    QTest::newRow("wrong") << QByteArray("wrong-Pa55") << false;
}

void TestMqttClient::passwordDecidesAdmission()
{
    REQUIRE_MOSQUITTO();
    QFETCH(QByteArray, password);
    QFETCH(bool, admitted);
    MosquittoBroker broker;
    QVERIFY(broker.requirePassword("logger", "right-Pa55"));
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    MqttSubscriber live(broker);
    QVERIFY(live.subscribed());

    QTemporaryDir dir;
    MqttOptions options = optionsFor(broker.url());
    options.user = "logger";
    options.password = MqttOptions::readPasswordFile(writeFile(dir.filePath("password"), password + "\n"));
    MqttClient client(options);
    QSignalSpy notices(&client, &MqttClient::notice);
    client.start();
    if (admitted) {
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
        QVERIFY(live.waitFor(Availability, "online"));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    const QString line = notices.at(0).at(0).toString();
    QVERIFY2(line.contains("refused"), qPrintable(line));
    QVERIFY(!line.contains("Pa55"));
    QTest::qWait(2500); // a second refusal, said no more
    QCOMPARE(notices.count(), 1);
    QVERIFY(!client.isConnected());
    QVERIFY(!live.waitFor(Availability, "online", 100));
}

void TestMqttClient::tlsTrustsOnlyTheGivenCa_data()
{
    QTest::addColumn<bool>("rightCa");
    QTest::newRow("its CA") << true;
    QTest::newRow("another CA") << false;
}

void TestMqttClient::tlsTrustsOnlyTheGivenCa()
{
    REQUIRE_MOSQUITTO();
    QFETCH(bool, rightCa);
    MosquittoBroker broker;
    if (!broker.enableTls())
        SERVER_MISSING("openssl is not installed");
    QVERIFY2(broker.start(), qPrintable(broker.output()));
    MqttSubscriber live(broker); // on the plain listener
    MqttOptions options = optionsFor(broker.tlsUrl());
    options.caFile = rightCa ? broker.caFile() : broker.strangerCaFile();
    QVERIFY(!options.caFile.isEmpty());
    MqttClient client(options);
    QSignalSpy notices(&client, &MqttClient::notice);
    client.start();
    client.publish(StateTopic, "over TLS");
    if (rightCa) {
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
        QVERIFY(live.waitFor(StateTopic, "over TLS"));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    const QString line = notices.at(0).at(0).toString();
    QVERIFY2(line.contains("TLS error"), qPrintable(line));
    QVERIFY(!client.isConnected());
    QVERIFY(!live.waitFor(StateTopic, {}, 100));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(ChildUrlVariable))
        return runChildClient(argc, argv);
    QCoreApplication app(argc, argv);
    TestMqttClient test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mqttclient.moc"
