/*
 * Checks that a console port lost while in use is opened again without help, and that it stays
 * closed when it should. The serial tests start a simulator process whose "vanish" scenario takes
 * the device away, wait for the port to close, then start a second simulator behind the same name
 * and watch whether the port opens. The network test leaves out the console line and works on a
 * port and its reconnector alone, against a local TCP listener. The waits keep the event loop
 * turning, so losses and attempts are handled during them. The first simulator must have ended
 * before its link is used again.
 */
#include "ConsoleLine.h"
#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "UnansweringListener.h"
#include "core/console/ComPort.h"
#include "core/console/PortReconnect.h"
#include "core/console/StablePortName.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

class TestPortReconnect : public QObject
{
    Q_OBJECT
private slots:
    void reopensTheLinkOnceADeviceIsBehindItAgain();
    void findsTheAdapterUnderItsStableName();
    void offOrDisconnectedItStaysClosed_data();
    void offOrDisconnectedItStaysClosed();
    void stableNameOfADevice();
    void aNetworkConsoleThatDoesNotAnswerHoldsNothingUp();
};

void TestPortReconnect::reopensTheLinkOnceADeviceIsBehindItAgain()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("battery");
    auto first = std::make_unique<SimulatorProcess>(QStringList{"--scenario", "vanish", "--link", link});
    ConsoleLine line(link);
    // The spy is attached before the port is opened, so the count of 0 checked further down covers
    // the whole time up to the second simulator.
    QSignalSpy reconnected(&line.session.reconnect(), &PortReconnect::reconnected);
    line.session.reconnect().setEnabled(true);
    line.poller.setInterval(1);
    line.connectPort();
    // The device goes in the middle of the first "unit" reply.
    QTRY_VERIFY_WITH_TIMEOUT(!line.port.connected(), 5000);
    QVERIFY(line.session.reconnect().trying());
    // Only the start and the end of the notice are compared; the reason between them is left open.
    QVERIFY(line.notices.last().startsWith("Connection lost: "));
    QVERIFY(line.notices.last().endsWith(". Trying to reconnect every 2 s"));
    QTRY_VERIFY_WITH_TIMEOUT(!first->isRunning(), 3000); // its link goes with it
    // 2.5 s is longer than the 2 s named in the notice, so at least one attempt falls due with
    // nothing to open. It has to fail without ending the retries.
    QTest::qWait(2500); // nothing behind the link yet: still closed, still trying, no box
    QVERIFY(!line.port.connected());
    QVERIFY(line.session.reconnect().trying());
    QCOMPARE(reconnected.count(), 0);

    // The second simulator takes over the same link path but runs without the "vanish" scenario,
    // so polling can continue on it.
    SimulatorProcess second({"--link", link});
    QTRY_VERIFY_WITH_TIMEOUT(line.port.connected(), 5000);
    QCOMPARE(reconnected.count(), 1);
    QVERIFY(!line.session.reconnect().trying());
    QVERIFY(line.notices.last().startsWith("Reconnected to " + link));
    // The first poll goes on where it stopped, and the polls follow.
    QTRY_VERIFY_WITH_TIMEOUT(line.count("reply unit") >= 2 && line.count("reply stat") >= 2, 10000);
    // An empty list means that the first poll, broken off by the loss, was completed and not
    // dropped.
    QVERIFY(line.poller.firstPollPending().isEmpty());
}

void TestPortReconnect::findsTheAdapterUnderItsStableName()
{
    // A temporary folder takes the place of the system's folder of stable names, so the test can
    // point a name at whatever device it likes.
    QTemporaryDir byId;
    const QString stable = byId.filePath("usb-QVL_Test_Adapter_0001-if00-port0");
    auto first = std::make_unique<SimulatorProcess>(QStringList{"--scenario", "vanish"});
    QVERIFY(QFile::link(first->devicePath(), stable));
    // The line is set up with the plain device path. The stable name has to be found by the
    // reconnector itself, through the folder given next.
    ConsoleLine line(first->devicePath());
    line.session.reconnect().setStableFolder(byId.path());
    line.session.reconnect().setEnabled(true);
    line.connectPort();
    // The name must be known while the first device is still there: once that has gone, nothing
    // ties its old path to the link.
    QCOMPARE(line.session.reconnect().stableName(), stable);
    QTRY_VERIFY_WITH_TIMEOUT(!line.port.connected(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!first->isRunning(), 3000); // its link goes with it

    // The adapter comes back under another device name: hold the old one so the new differs.
    PtyPair holdsTheOldNumber;
    auto second = std::make_unique<SimulatorProcess>();
    // Keeps a replacement that landed on the old number alive until the test ends. Ending it here
    // would free that number for the next simulator to take again.
    std::unique_ptr<SimulatorProcess> heldBack;
    if (second->devicePath() == first->devicePath()) {
        // A test beside this one took the old number and gave it back meanwhile.
        heldBack = std::move(second);
        second = std::make_unique<SimulatorProcess>();
    }
    QVERIFY(second->devicePath() != first->devicePath());
    // QFile::link does not replace an existing entry, so the old link has to go before the name
    // can point to the new device.
    QFile::remove(stable);
    QVERIFY(QFile::link(second->devicePath(), stable));
    QTRY_VERIFY_WITH_TIMEOUT(line.port.connected(), 5000);
    // The port is now set to the stable name, although it was configured with a device path.
    QCOMPARE(line.port.settings().port, stable);
    QCOMPARE(line.notices.last(), QString("Reconnected to %1 (%2)").arg(stable, second->devicePath()));
    QTRY_VERIFY_WITH_TIMEOUT(line.poller.firstPollPending().isEmpty(), 5000);
}

void TestPortReconnect::offOrDisconnectedItStaysClosed_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Reconnect off") << false;
    // With true, the retries do start after the loss and the test then cancels them, as a
    // disconnecting operator would.
    QTest::newRow("operator disconnected") << true;
}

void TestPortReconnect::offOrDisconnectedItStaysClosed()
{
    QFETCH(bool, enabled);
    QTemporaryDir dir;
    const QString link = dir.filePath("battery");
    auto first = std::make_unique<SimulatorProcess>(QStringList{"--scenario", "vanish", "--link", link});
    ConsoleLine line(link);
    line.session.reconnect().setEnabled(enabled);
    line.connectPort();
    QTRY_VERIFY_WITH_TIMEOUT(!line.port.connected(), 5000);
    // Before any cancelling, the retries run exactly when the option is on.
    QCOMPARE(line.session.reconnect().trying(), enabled);
    if (enabled)
        line.session.reconnect().cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!first->isRunning(), 3000); // its link goes with it
    SimulatorProcess second({"--link", link});
    // A live device is behind the link by now and 3 s is longer than the pause between attempts,
    // so a retry left running would have opened the port.
    QTest::qWait(3000);
    QVERIFY(!line.port.connected());
    QVERIFY(!line.session.reconnect().trying());
}

void TestPortReconnect::stableNameOfADevice()
{
    QTemporaryDir byId;
    PtyPair adapter;
    PtyPair other;
    const QString stable = byId.filePath("usb-Maker_Model_42-if00-port0");
    // A link to another device is there from the start, so the empty answer below must come from
    // comparing link targets and not from finding an empty folder.
    QVERIFY(QFile::link(other.slavePath(), byId.filePath("usb-Other-if00-port0")));
    QCOMPARE(StablePortName::of(adapter.slavePath(), byId.path()), QString()); // none yet
    QVERIFY(QFile::link(adapter.slavePath(), stable));
    QCOMPARE(StablePortName::of(adapter.slavePath(), byId.path()), stable);
    // A stable name passed in comes back unchanged.
    QCOMPARE(StablePortName::of(stable, byId.path()), stable);
    QCOMPARE(StablePortName::of("/dev/does-not-exist", byId.path()), QString());
}

void TestPortReconnect::aNetworkConsoleThatDoesNotAnswerHoldsNothingUp()
{
    UnansweringListener console;
    // The number is kept because the bridge that replaces this listener later has to use the same
    // one.
    const quint16 tcpPort = console.port();
    QVERIFY(tcpPort != 0);

    ComPort port;
    ComPortSettings settings = port.settings();
    settings.port = QString("tcp://127.0.0.1:%1").arg(tcpPort);
    port.setSettings(settings);
    PortReconnect reconnect(port);
    reconnect.setEnabled(true);
    // The loss is signalled by hand, without the port ever having been open. The signal alone must
    // start the retries.
    emit port.deviceLost("Connection reset by peer");
    QVERIFY(reconnect.trying());

    // Attempts come and go while the window's event loop keeps turning.
    QElapsedTimer sinceTick;
    qint64 longestMs = 0;
    QTimer tick;
    // Records the longest gap between two ticks that should come every 10 ms. If an attempt
    // blocked the loop for 800 ms, the next tick would record at least 800 and break the limit of
    // 500.
    QObject::connect(&tick, &QTimer::timeout, [&] { longestMs = std::max(longestMs, sinceTick.restart()); });
    sinceTick.start();
    tick.start(10);
    // Three retry periods give room for more than one attempt while the loop is being measured.
    QTest::qWait(3 * PortReconnect::RetryMs);
    tick.stop();
    QVERIFY2(longestMs < 500, qPrintable(QString("the event loop stood still for %1 ms").arg(longestMs)));
    QVERIFY(!port.connected());
    QVERIFY(reconnect.trying());

    // The bridge is back: the next attempt opens the line.
    console.stop();
    QTcpServer bridge;
    // The listener had to stop first: the port settings name this number, and two servers could
    // not both hold it.
    QVERIFY(bridge.listen(QHostAddress::LocalHost, tcpPort));
    QSignalSpy reconnected(&reconnect, &PortReconnect::reconnected);
    QTRY_VERIFY_WITH_TIMEOUT(port.connected(), 4 * PortReconnect::RetryMs + 4000);
    QCOMPARE(reconnected.size(), 1);
    QVERIFY(!reconnect.trying());
}

QTEST_GUILESS_MAIN(TestPortReconnect)
#include "tst_portreconnect.moc"
