#include "MissingServer.h"
#include "ConsoleLine.h"
#include "PtyPair.h"
#include "Ser2NetProcess.h"
#include "SimulatorProcess.h"
#include "UnansweringListener.h"
#include "core/console/ComPort.h"
#include "core/console/NetworkPortAddress.h"
#include "core/console/PortOpening.h"
#include "ground/AppError.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

Q_DECLARE_METATYPE(Ser2NetProcess::Mode)

namespace {
void usePort(ComPort& port, const QString& name)
{
    ComPortSettings s = port.settings();
    s.port = name;
    port.setSettings(s);
}

// What arrives at the pseudo terminal until `done` says enough or nothing more comes.
QByteArray readUntil(PtyPair& pty, const std::function<bool(const QByteArray&)>& done)
{
    QByteArray got;
    for (int quiet = 0; quiet < 100 && !done(got); ++quiet) {
        QTest::qWait(10);
        const QByteArray piece = pty.read(10);
        if (!piece.isEmpty())
            quiet = 0;
        got += piece;
    }
    return got;
}

speed_t speedOf(const PtyPair& device)
{
    const termios tio = device.lineSettings();
    return cfgetospeed(&tio);
}

void addModes()
{
    QTest::addColumn<Ser2NetProcess::Mode>("mode");
    QTest::newRow("tcp://") << Ser2NetProcess::Mode::Raw;
    QTest::newRow("rfc2217://") << Ser2NetProcess::Mode::Rfc2217;
}
} // namespace

// Consoles behind a real ser2net, raw and as a telnet COM port.
#define REQUIRE_SER2NET()                                                                                    \
    if (Ser2NetProcess::program().isEmpty())                                                                 \
    SERVER_MISSING("ser2net is not installed; scripts/install-deps.sh installs it")

class TestNetworkPort : public QObject
{
    Q_OBJECT
private slots:
    void networkNames_data();
    void networkNames();
    void nothingListeningIsAnOpenError();
    void openingWaitsForAConsoleOnTheEventLoop();
    void asksUnitOverTheNetwork_data() { addModes(); }
    void asksUnitOverTheNetwork();
    void everyByteValuePassesBothWays_data() { addModes(); }
    void everyByteValuePassesBothWays();
    void lineSettingsReachTheDeviceBehindAComPortServer();
    void rawBridgeKeepsItsOwnLineSettings();
    void writeReturnsWhileTheDeviceReadsNothing();
    void killedServerIsALostConnectionAndReconnectFindsItAgain_data() { addModes(); }
    void killedServerIsALostConnectionAndReconnectFindsItAgain();
};

void TestNetworkPort::networkNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("parsed"); // protocol host port, or "error"
    QTest::newRow("raw") << "tcp://192.168.1.20:4001" << true << "raw 192.168.1.20 4001";
    QTest::newRow("telnet com port") << "rfc2217://bridge.local:2217" << true << "rfc2217 bridge.local 2217";
    QTest::newRow("capitals and a slash") << "TCP://Bridge:23/" << true << "raw bridge 23";
    QTest::newRow("blanks around") << "  rfc2217://10.0.0.5:7000 " << true << "rfc2217 10.0.0.5 7000";
    QTest::newRow("ipv6") << "tcp://[::1]:4001" << true << "raw ::1 4001";
    QTest::newRow("no port") << "tcp://bridge" << true << "error";
    QTest::newRow("no host") << "tcp://:4001" << true << "error";
    QTest::newRow("port too big") << "tcp://bridge:70000" << true << "error";
    QTest::newRow("a path") << "rfc2217://bridge:4001/dev/ttyS0" << true << "error";
    QTest::newRow("a user") << "tcp://ann@bridge:4001" << true << "error";
    QTest::newRow("serial device") << "/dev/ttyUSB0" << false << "";
    QTest::newRow("stable name") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << false << "";
    QTest::newRow("other scheme") << "udp://bridge:4001" << false << "";
}

void TestNetworkPort::networkNames()
{
    QFETCH(QString, name);
    QFETCH(bool, network);
    QFETCH(QString, parsed);
    QCOMPARE(NetworkPortAddress::isNetworkName(name), network);
    if (!network) {
        QVERIFY(!NetworkPortAddress::isRawBridgeName(name));
        return;
    }
    QCOMPARE(NetworkPortAddress::isRawBridgeName(name),
             name.trimmed().startsWith("tcp", Qt::CaseInsensitive));
    try {
        const NetworkPortAddress address = NetworkPortAddress::parse(name);
        QCOMPARE(QString("%1 %2 %3")
                     .arg(address.protocol == NetworkPortAddress::Protocol::Rfc2217 ? "rfc2217" : "raw",
                          address.host)
                     .arg(address.port),
                 parsed);
    } catch (const AppError& error) {
        QCOMPARE(QString("error"), parsed);
        QCOMPARE(error.text(), QString("Unable to open com port (Error: 22). '%1' is no network port: "
                                       "write tcp://host:port or rfc2217://host:port")
                                   .arg(name));
    }
}

void TestNetworkPort::nothingListeningIsAnOpenError()
{
    quint16 free = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        free = probe.serverPort();
    }
    ComPort port;
    const QString name = QString("tcp://127.0.0.1:%1").arg(free);
    usePort(port, name);
    QSignalSpy opened(&port, &ComPort::opened);
    try {
        port.open();
        QFAIL("open succeeded");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), QString("Unable to open com port (Error: 111). Nothing answers at %1: start "
                                       "the network console there, then connect again")
                                   .arg(name));
    }
    QVERIFY(!port.connected());
    QCOMPARE(opened.count(), 0);
    try {
        port.writeText("unit\r\n");
        QFAIL("write succeeded");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), QString("Port Not Open"));
    }
}

void TestNetworkPort::asksUnitOverTheNetwork()
{
    REQUIRE_SER2NET();
    QFETCH(Ser2NetProcess::Mode, mode);
    SimulatorProcess sim({"--units", "4"});
    Ser2NetProcess server(sim.devicePath(), mode);
    QVERIFY2(server.start(), qPrintable(server.error()));
    ConsoleLine line(server.portName());
    QList<ConsoleReply> replies;
    connect(&line.session, &ConsoleSession::replyReceived, this,
            [&](const ConsoleReply& reply) { replies << reply; });
    QSignalSpy opened(&line.port, &ComPort::opened);
    line.connectPort();
    QCOMPARE(opened.count(), 1);
    QVERIFY(!line.port.lineSignalsSupported());
    QTRY_VERIFY_WITH_TIMEOUT(line.poller.firstPollPending().isEmpty(), 10000);
    QCOMPARE(line.events.mid(0, 4), (QStringList{"send unit", "reply unit", "send stat", "reply stat"}));
    const QStringList unit = replies.first().lines;
    const auto header =
        std::find_if(unit.begin(), unit.end(), [](const QString& l) { return l.contains("Index"); });
    QVERIFY2(header != unit.end(), qPrintable(unit.join('\n')));
    // The table's four rows follow the header, numbered from 1.
    for (int row = 1; row <= 4; ++row)
        QVERIFY2(unit.filter(QRegularExpression(QString("^%1\\s+\\d{5}\\s").arg(row))).size() == 1,
                 qPrintable(unit.join('\n')));

    // Closed and opened again, it answers again.
    line.port.close();
    QVERIFY(!line.port.connected());
    line.port.open();
    line.session.send("stat");
    QTRY_COMPARE_WITH_TIMEOUT(line.count("reply stat"), 2, 5000);
}

void TestNetworkPort::everyByteValuePassesBothWays()
{
    REQUIRE_SER2NET();
    QFETCH(Ser2NetProcess::Mode, mode);
    PtyPair device;
    Ser2NetProcess server(device.slavePath(), mode);
    QVERIFY2(server.start(), qPrintable(server.error()));
    ComPort port;
    ComPortSettings s = port.settings();
    s.port = server.portName();
    s.discardNull = false;
    port.setSettings(s);
    QByteArray received;
    connect(&port, &ComPort::bytesArrived, this, [&](qint64 count) { received += port.readText(count).toLatin1(); });
    port.open();
    // A first word both ways: the server has opened the device and said its say.
    device.write("ready");
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("ready"), 5000);
    received.clear();

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    all += QByteArray("\r\xFF\xFF\r\0\r\n", 7);
    device.write(all);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), all.size(), 5000);
    QCOMPARE(received, all);
    port.writeText(QString::fromLatin1(all));
    QCOMPARE(readUntil(device, [&](const QByteArray& got) { return got.size() >= all.size(); }), all);
}

void TestNetworkPort::lineSettingsReachTheDeviceBehindAComPortServer()
{
    REQUIRE_SER2NET();
    PtyPair device;
    Ser2NetProcess server(device.slavePath(), Ser2NetProcess::Mode::Rfc2217);
    QVERIFY2(server.start(), qPrintable(server.error()));
    ComPort port;
    ComPortSettings s = port.settings();
    s.port = server.portName();
    s.baudRate = 9600;
    s.stopBits = StopBits::Two;
    port.setSettings(s);
    port.open();
    QTRY_VERIFY_WITH_TIMEOUT(speedOf(device) == B9600, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(device.lineSettings().c_cflag & CSTOPB, 5000); // each setting is its own command
    // Changed on the open port: applied at once, as on a serial port.
    s.baudRate = 0;
    s.customBaudRate = 19200;
    s.stopBits = StopBits::One;
    s.applyFlowSummary(FlowSummary::Software);
    port.setSettings(s);
    QTRY_VERIFY_WITH_TIMEOUT(speedOf(device) == B19200, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!(device.lineSettings().c_cflag & CSTOPB), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(device.lineSettings().c_iflag & IXON, 5000);
    QVERIFY(port.connected());
}

void TestNetworkPort::rawBridgeKeepsItsOwnLineSettings()
{
    REQUIRE_SER2NET();
    PtyPair device;
    Ser2NetProcess server(device.slavePath(), Ser2NetProcess::Mode::Raw);
    QVERIFY2(server.start(), qPrintable(server.error()));
    ComPort port;
    ComPortSettings s = port.settings();
    s.port = server.portName();
    s.baudRate = 9600;
    port.setSettings(s);
    port.open();
    port.writeText("x");
    QCOMPARE(readUntil(device, [](const QByteArray& got) { return !got.isEmpty(); }), QByteArray("x"));
    // The bridge's own 115200 stays; the kept settings are not lost either.
    QCOMPARE(speedOf(device), speed_t(B115200));
    QCOMPARE(port.settings().baudRate, 9600);
}

void TestNetworkPort::writeReturnsWhileTheDeviceReadsNothing()
{
    REQUIRE_SER2NET();
    PtyPair device;
    Ser2NetProcess server(device.slavePath(), Ser2NetProcess::Mode::Rfc2217);
    QVERIFY2(server.start(), qPrintable(server.error()));
    ComPort port;
    ComPortSettings s = port.settings();
    s.port = server.portName();
    s.writeTotalConstant = 500;
    s.writeTotalMultiplier = 0;
    port.setSettings(s);
    QSignalSpy transmitting(&port, &ComPort::transmitting);
    port.open();
    // More than the terminal, ser2net and both sockets hold while nobody reads.
    const int size = 16 << 20;
    port.writeText(QString(size, QLatin1Char('x')));
    QVERIFY(port.bytesToWrite() > 0);
    QCOMPARE(transmitting.last().at(0).toBool(), true);
    // The rest is dropped at the time-out; the line stays open and usable.
    QTRY_COMPARE_WITH_TIMEOUT(transmitting.last().at(0).toBool(), false, 5000);
    QVERIFY(port.connected());
    QVERIFY(port.bytesToWrite() < size / 2);
    port.writeText("next\r\n");
    const QByteArray got = readUntil(device, [](const QByteArray& got) { return got.endsWith("next\r\n"); });
    QVERIFY(got.endsWith("next\r\n"));
    QVERIFY(got.size() < size);
}

void TestNetworkPort::killedServerIsALostConnectionAndReconnectFindsItAgain()
{
    REQUIRE_SER2NET();
    QFETCH(Ser2NetProcess::Mode, mode);
    SimulatorProcess sim({"--units", "4"});
    Ser2NetProcess server(sim.devicePath(), mode);
    QVERIFY2(server.start(), qPrintable(server.error()));
    ConsoleLine line(server.portName());
    QSignalSpy lost(&line.port, &ComPort::deviceLost);
    QSignalSpy reconnected(&line.session.reconnect(), &PortReconnect::reconnected);
    line.session.reconnect().setEnabled(true);
    line.connectPort();
    QTRY_VERIFY_WITH_TIMEOUT(line.poller.firstPollPending().isEmpty(), 10000);

    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QCOMPARE(lost.first().at(0).toString(), QString("The network console closed the connection"));
    QVERIFY(!line.port.connected());
    QCOMPARE(line.notices.last(), QString("Connection lost: The network console closed the connection. "
                                          "Trying to reconnect every 2 s"));
    QTest::qWait(2500); // nothing listens: still closed, still trying, quietly
    QVERIFY(!line.port.connected());
    QVERIFY(line.session.reconnect().trying());
    QCOMPARE(lost.count(), 1);
    QCOMPARE(reconnected.count(), 0);

    QVERIFY2(server.start(), qPrintable(server.error()));
    QTRY_VERIFY_WITH_TIMEOUT(line.port.connected(), 5000);
    QCOMPARE(reconnected.count(), 1);
    QCOMPARE(line.notices.last(), QString("Reconnected to %1").arg(server.portName()));
    const int before = line.count("reply unit");
    line.session.send("unit");
    QTRY_COMPARE_WITH_TIMEOUT(line.count("reply unit"), before + 1, 5000);
}

void TestNetworkPort::openingWaitsForAConsoleOnTheEventLoop()
{
    UnansweringListener silent;
    QVERIFY(silent.port() != 0);
    ComPort port;
    const QString name = QString("tcp://127.0.0.1:%1").arg(silent.port());
    usePort(port, name);
    PortOpening opening(port);
    QSignalSpy opened(&opening, &PortOpening::opened);
    QSignalSpy failed(&opening, &PortOpening::failed);
    QElapsedTimer clock;
    clock.start();
    opening.open();
    QVERIFY2(clock.elapsed() < 500, "open() waited for the console");
    QVERIFY(opening.waiting());
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 2 * NetworkProbe::TimeoutMs);
    QCOMPARE(failed.first().first().toString(),
             QString("Unable to open com port (Error: 110). %1 did not answer within 3 s").arg(name));
    QCOMPARE(opened.size(), 0);
    QVERIFY(!port.connected());

    // A console that answers is opened.
    silent.stop();
    QTcpServer bridge;
    QVERIFY(bridge.listen(QHostAddress::LocalHost, 0));
    usePort(port, QString("tcp://127.0.0.1:%1").arg(bridge.serverPort()));
    opening.open();
    QTRY_COMPARE(opened.size(), 1);
    QVERIFY(port.connected());
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(TestNetworkPort)
#include "tst_networkport.moc"
