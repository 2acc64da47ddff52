#include "ConsoleLine.h"
#include "PtyPair.h"
#include "SimulatorProcess.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The test plays the console on the master end of a pseudo terminal.
class Device
{
public:
    const QString& path() const { return m_pty.slavePath(); }

    // The next command line the program sent, or an empty text when none
    // came within `ms` (events keep running meanwhile).
    QString nextCommand(int ms = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_pending.contains("\r\n") && timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            m_pending += m_pty.read(10);
        }
        const qsizetype end = m_pending.indexOf("\r\n");
        if (end < 0)
            return QString();
        const QString command = QString::fromLatin1(m_pending.left(end));
        m_pending.remove(0, end + 2);
        return command;
    }
    void answer(const QString& command)
    {
        m_pty.write(command.toLatin1() + "\r\n@\r\nanswer to " + command.toLatin1() + "\r\n$$\r\n\r\npylon>");
    }
    // Lets the program take in what was written.
    static void settle(int ms = 100) { QTest::qWait(ms); }

private:
    PtyPair m_pty;
    QByteArray m_pending;
};
} // namespace

class TestPeriodicPoll : public QObject
{
    Q_OBJECT
private slots:
    void offByDefaultTheFirstPollIsAll();
    void pollsTheSimulatorAgainWithoutOverlap();
    void lateReplyDelaysTheNextPoll();
    void operatorCommandWaitingIsAnsweredFirst();
    void operatorCommandOverAPollIsFollowedByThePollAgain();
    void closedPortStopsPollingAndOpeningResumesIt();
};

void TestPeriodicPoll::offByDefaultTheFirstPollIsAll()
{
    Device device;
    ConsoleLine line(device.path());
    QCOMPARE(line.session.periodicPoll().interval(), 0);
    line.connectPort();
    for (const char* command : {"unit", "stat"}) {
        QCOMPARE(device.nextCommand(), QString(command));
        device.answer(command);
    }
    QCOMPARE(device.nextCommand(2500), QString());
}

void TestPeriodicPoll::pollsTheSimulatorAgainWithoutOverlap()
{
    // Replies at the real pace of the line, so each one is in flight for a while.
    SimulatorProcess sim({"--scenario", "slow", "--units", "16"});
    ConsoleLine line(sim.devicePath());
    QSignalSpy started(&line.session.periodicPoll(), &PeriodicPoll::pollStarted);
    line.session.periodicPoll().setInterval(1);
    line.connectPort();
    QTRY_VERIFY_WITH_TIMEOUT(started.count() >= 3 && line.count("reply stat") >= 4, 15000);
    QCOMPARE(line.overlap(), -1);
    QCOMPARE(line.events.mid(0, 4), QStringList({"send unit", "reply unit", "send stat", "reply stat"}));
    QCOMPARE(line.events.mid(4, 4), QStringList({"send unit", "reply unit", "send stat", "reply stat"}));
}

void TestPeriodicPoll::lateReplyDelaysTheNextPoll()
{
    Device device;
    ConsoleLine line(device.path());
    line.session.periodicPoll().setInterval(1);
    line.connectPort();
    for (const char* command : {"unit", "stat"}) {
        QCOMPARE(device.nextCommand(), QString(command));
        device.answer(command);
    }
    QCOMPARE(device.nextCommand(), QString("unit"));
    // The poll's "unit" is not answered for longer than the interval: nothing else goes out.
    QCOMPARE(device.nextCommand(2500), QString());
    device.answer("unit");
    QCOMPARE(device.nextCommand(), QString("stat"));
    device.answer("stat");
    QCOMPARE(device.nextCommand(), QString("unit"));
    device.answer("unit");
    Device::settle();
    QCOMPARE(line.overlap(), -1);
}

void TestPeriodicPoll::operatorCommandWaitingIsAnsweredFirst()
{
    Device device;
    ConsoleLine line(device.path());
    line.session.periodicPoll().setInterval(1);
    line.connectPort();
    for (const char* command : {"unit", "stat"}) {
        QCOMPARE(device.nextCommand(), QString(command));
        device.answer(command);
    }
    Device::settle();
    // The operator sends before the next poll is due; the device takes its time.
    line.session.send("info");
    QCOMPARE(device.nextCommand(), QString("info"));
    QCOMPARE(device.nextCommand(2000), QString());
    device.answer("info");
    QCOMPARE(device.nextCommand(), QString("unit"));
    device.answer("unit");
    QCOMPARE(device.nextCommand(), QString("stat"));
    device.answer("stat");
    Device::settle();
    QCOMPARE(line.events.mid(4),
             QStringList({"send info", "reply info", "send unit", "reply unit", "send stat", "reply stat"}));
}

void TestPeriodicPoll::operatorCommandOverAPollIsFollowedByThePollAgain()
{
    Device device;
    ConsoleLine line(device.path());
    line.session.periodicPoll().setInterval(1);
    line.connectPort();
    for (const char* command : {"unit", "stat"}) {
        QCOMPARE(device.nextCommand(), QString(command));
        device.answer(command);
    }
    QCOMPARE(device.nextCommand(), QString("unit"));
    // The operator's command goes out at once and the poll's reply is not awaited any more.
    line.session.send("pwr");
    QCOMPARE(device.nextCommand(), QString("pwr"));
    device.answer("pwr");
    QCOMPARE(device.nextCommand(), QString("unit"));
    device.answer("unit");
    QCOMPARE(device.nextCommand(), QString("stat"));
    device.answer("stat");
    Device::settle();
    QCOMPARE(line.overlap(), 5); // the operator's own send, and only that
}

void TestPeriodicPoll::closedPortStopsPollingAndOpeningResumesIt()
{
    Device device;
    ConsoleLine line(device.path());
    line.session.periodicPoll().setInterval(1);
    line.connectPort();
    for (const char* command : {"unit", "stat"}) {
        QCOMPARE(device.nextCommand(), QString(command));
        device.answer(command);
    }
    Device::settle();
    line.port.close();
    QCOMPARE(device.nextCommand(2000), QString());
    QVERIFY(!line.port.connected()); // polling never opens the port itself
    line.port.open();
    QCOMPARE(device.nextCommand(), QString("unit"));
}

QTEST_GUILESS_MAIN(TestPeriodicPoll)
#include "tst_periodicpoll.moc"
