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
    // Expects these commands one after the other and answers each; the first
    // that did not come, or an empty text.
    QString converse(const QStringList& commands)
    {
        for (const QString& command : commands) {
            const QString got = nextCommand();
            if (got != command)
                return QString("%1 (instead: \"%2\")").arg(command, got);
            answer(command);
        }
        return QString();
    }
    // Lets the program take in what was written.
    static void settle(int ms = 100) { QTest::qWait(ms); }

private:
    PtyPair m_pty;
    QByteArray m_pending;
};

// A session polling every second on the device the test plays, first poll done.
struct Polled
{
    Device device;
    ConsoleLine line{device.path()};

    Polled()
    {
        line.poller.setInterval(1);
        line.connectPort();
    }
};
} // namespace

class TestPoller : public QObject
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

void TestPoller::offByDefaultTheFirstPollIsAll()
{
    Device device;
    ConsoleLine line(device.path());
    QCOMPARE(line.poller.interval(), 0);
    line.connectPort();
    QCOMPARE(device.converse({"unit", "stat"}), QString());
    QCOMPARE(device.nextCommand(2500), QString());
}

void TestPoller::pollsTheSimulatorAgainWithoutOverlap()
{
    // Replies at the real pace of the line, so each one is in flight for a while.
    SimulatorProcess sim({"--scenario", "slow", "--units", "16"});
    ConsoleLine line(sim.devicePath());
    QSignalSpy started(&line.poller, &Poller::pollStarted);
    line.poller.setInterval(1);
    line.connectPort();
    QTRY_VERIFY_WITH_TIMEOUT(started.count() >= 3 && line.count("reply stat") >= 4, 15000);
    QCOMPARE(line.overlap(), -1);
    const QStringList poll = {"send unit", "reply unit", "send stat", "reply stat"};
    QCOMPARE(line.events.mid(0, 4), poll);
    QCOMPARE(line.events.mid(4, 4), poll);
}

void TestPoller::lateReplyDelaysTheNextPoll()
{
    Polled p;
    QCOMPARE(p.device.converse({"unit", "stat"}), QString());
    QCOMPARE(p.device.nextCommand(), QString("unit"));
    // The poll's "unit" is not answered for longer than the interval: nothing else goes out.
    QCOMPARE(p.device.nextCommand(2500), QString());
    p.device.answer("unit");
    QCOMPARE(p.device.converse({"stat", "unit"}), QString());
    Device::settle();
    QCOMPARE(p.line.overlap(), -1);
}

void TestPoller::operatorCommandWaitingIsAnsweredFirst()
{
    Polled p;
    QCOMPARE(p.device.converse({"unit", "stat"}), QString());
    Device::settle();
    // The operator sends before the next poll is due; the device takes its time.
    p.line.session.send("info");
    QCOMPARE(p.device.nextCommand(), QString("info"));
    QCOMPARE(p.device.nextCommand(2000), QString());
    p.device.answer("info");
    QCOMPARE(p.device.converse({"unit", "stat"}), QString());
    Device::settle();
    QCOMPARE(p.line.events.mid(4),
             QStringList({"send info", "reply info", "send unit", "reply unit", "send stat", "reply stat"}));
}

void TestPoller::operatorCommandOverAPollIsFollowedByThePollAgain()
{
    Polled p;
    QCOMPARE(p.device.converse({"unit", "stat"}), QString());
    QCOMPARE(p.device.nextCommand(), QString("unit"));
    // The operator's command goes out at once and the poll's reply is not awaited any more.
    p.line.session.send("pwr");
    QCOMPARE(p.device.converse({"pwr", "unit", "stat"}), QString());
    Device::settle();
    QCOMPARE(p.line.overlap(), 5); // the operator's own send, and only that
}

void TestPoller::closedPortStopsPollingAndOpeningResumesIt()
{
    Polled p;
    QCOMPARE(p.device.converse({"unit", "stat"}), QString());
    Device::settle();
    p.line.port.close();
    QCOMPARE(p.device.nextCommand(2000), QString());
    QVERIFY(!p.line.port.connected()); // polling never opens the port itself
    p.line.port.open();
    QCOMPARE(p.device.nextCommand(), QString("unit"));
}

QTEST_GUILESS_MAIN(TestPoller)
#include "tst_poller.moc"
