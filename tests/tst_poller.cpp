#include "ConsoleLine.h"
#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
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
            const QByteArray got = m_pty.read(10);
            // Listening at its own speed, it hears nothing sent at the wake-up speed.
            const termios line = m_pty.lineSettings();
            if (::cfgetispeed(&line) != B1200)
                m_pending += got;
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
    // As real consoles answer a command they lack.
    void answerUnknown(const QString& command)
    {
        m_pty.write(command.toLatin1() + "\n\r@\r\r\nUnknown command '" + command.toLatin1() +
                    "' - try 'help'\r\n\r$$\r\n\rpylon>");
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
    void firstPollAsksTheTableTheConsoleKnows_data();
    void firstPollAsksTheTableTheConsoleKnows();
    void consoleThatWakesLateIsAskedAgain_data();
    void consoleThatWakesLateIsAskedAgain();
    void silentConsoleGetsTheFirstPollOnceMoreOnly();
    void lateReplyIsReadAndThePollGoesOn();
    void cellSweepAsksBatAfterTheModuleTable();
    void lowVoltageSweepAsksOneModuleAPoll();
    void consoleWithoutCellTablesIsNotAskedAgain();
    void cellSweepOnTheSimulatorNeverOverlaps();
    void healthRoundRidesOnThePolls();
    void healthListingTheConsoleLacksIsNotAskedAgain();
    void consoleThatAnswersIsNeverWoken();
    void silentConsoleIsWokenOnceAnOpening();
};

namespace {
constexpr int ShortSilenceMs = 1500;

int noReplyNotices(const ConsoleLine& line)
{
    return int(line.notices.filter("No reply to \"").size());
}

// What the simulator heard, a line each: the line's speed, then the text.
QStringList heard(const QString& record)
{
    return QString::fromLatin1(readFile(record)).split('\n', Qt::SkipEmptyParts);
}

const QString WakeUpHeard = "1200 ~20014682C0048520FCC3";
} // namespace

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

void TestPoller::firstPollAsksTheTableTheConsoleKnows_data()
{
    QTest::addColumn<QStringList>("unknown"); // what the console calls unknown
    QTest::addColumn<QStringList>("firstPoll");
    QTest::addColumn<QString>("table");
    QTest::newRow("knows unit") << QStringList() << QStringList({"unit", "stat"}) << "unit";
    QTest::newRow("knows only pwr") << QStringList({"unit"}) << QStringList({"unit", "pwr", "stat"}) << "pwr";
    QTest::newRow("knows neither") << QStringList({"unit", "pwr"}) << QStringList({"unit", "pwr", "stat"})
                                   << "unit";
}

void TestPoller::firstPollAsksTheTableTheConsoleKnows()
{
    QFETCH(QStringList, unknown);
    QFETCH(QStringList, firstPoll);
    QFETCH(QString, table);
    Polled p;
    for (const QString& expected : firstPoll) {
        QCOMPARE(p.device.nextCommand(), expected);
        if (unknown.contains(expected))
            p.device.answerUnknown(expected);
        else
            p.device.answer(expected);
    }
    QTRY_VERIFY(p.line.poller.firstPollPending().isEmpty());
    QCOMPARE(p.line.poller.moduleTable(), table);
    // The polls ask the table the console knows, and nothing is asked twice over.
    QCOMPARE(p.device.converse({table, "stat"}), QString());
    Device::settle();
    QCOMPARE(p.line.overlap(), -1);
}

void TestPoller::consoleThatWakesLateIsAskedAgain_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("heard"); // the first lines the console heard
    // It sleeps through the first "unit" and answers from a second later on;
    // the wake-up frame is noise to it.
    const QStringList late{"115200 unit", WakeUpHeard, "115200 unit", "115200 stat"};
    QTest::newRow("polling off: the first poll once more") << 0 << "wakes" << late;
    QTest::newRow("polling on: the polls from Connect") << 1 << "wakes" << late;
    // Deaf to the first "unit"; woken by the frame at 1200 baud, it hears the rest at the set speed.
    const QStringList sleeping{WakeUpHeard, "115200 unit", "115200 stat"};
    QTest::newRow("sleeping at 1200 baud, polling off") << 0 << "sleeps" << sleeping;
    QTest::newRow("sleeping at 1200 baud, polling on") << 1 << "sleeps" << sleeping;
}

void TestPoller::consoleThatWakesLateIsAskedAgain()
{
    QFETCH(int, interval);
    QFETCH(QString, scenario);
    QFETCH(QStringList, heard);
    QTemporaryDir dir;
    const QString record = dir.filePath("heard");
    SimulatorProcess sim({"--scenario", scenario, "--wake-after", "1", "--units", "3", "--record", record});
    ConsoleLine line(sim.devicePath());
    line.session.setSilenceMs(ShortSilenceMs);
    line.poller.setInterval(interval);
    line.connectPort();
    QTRY_VERIFY_WITH_TIMEOUT(line.poller.firstPollPending().isEmpty(), 10000);
    QCOMPARE(line.events.mid(0, 5),
             QStringList({"send unit", "send unit", "reply unit", "send stat", "reply stat"}));
    QCOMPARE(noReplyNotices(line), 1);
    // Silent since the opening: woken once before it is asked again.
    QCOMPARE(line.notices.filter("wake-up frame").size(), 1);
    QCOMPARE(::heard(record).mid(0, heard.size()), heard);
    if (interval > 0) {
        QTRY_VERIFY_WITH_TIMEOUT(line.count("reply stat") >= 2, 5000);
    } else {
        QTest::qWait(2000);
        QCOMPARE(line.events.size(), 5);
    }
}

void TestPoller::silentConsoleGetsTheFirstPollOnceMoreOnly()
{
    SimulatorProcess sim({"--scenario", "silent"});
    ConsoleLine line(sim.devicePath());
    line.session.setSilenceMs(ShortSilenceMs);
    line.connectPort();
    QTRY_COMPARE_WITH_TIMEOUT(noReplyNotices(line), 2, 8000);
    QTest::qWait(ShortSilenceMs + 1500);
    QCOMPARE(line.events, QStringList({"send unit", "send unit"}));
    QCOMPARE(noReplyNotices(line), 2);
}

void TestPoller::lateReplyIsReadAndThePollGoesOn()
{
    Device device;
    ConsoleLine line(device.path());
    line.session.setSilenceMs(ShortSilenceMs);
    line.connectPort();
    QCOMPARE(device.nextCommand(), QString("unit"));
    QTRY_COMPARE_WITH_TIMEOUT(noReplyNotices(line), 1, 3000);
    // In before the first poll asks again: read as the reply, and "stat" follows.
    device.answer("unit");
    QCOMPARE(device.converse({"stat"}), QString());
    QTRY_VERIFY(line.poller.firstPollPending().isEmpty());
    QCOMPARE(device.nextCommand(1500), QString());
    QCOMPARE(line.events, QStringList({"send unit", "reply unit", "send stat", "reply stat"}));
}

void TestPoller::cellSweepAsksBatAfterTheModuleTable()
{
    Polled p;
    QCOMPARE(p.line.poller.cellInterval(), 0);
    p.line.poller.setCellInterval(5);
    QCOMPARE(p.device.converse({"unit", "stat"}), QString());
    // Due with the first poll, then not for five minutes.
    QCOMPARE(p.device.converse({"unit", "bat", "stat", "unit", "stat", "unit", "stat"}), QString());
    Device::settle();
    QCOMPARE(p.line.overlap(), -1);
}

void TestPoller::lowVoltageSweepAsksOneModuleAPoll()
{
    Polled p;
    p.line.poller.setCellInterval(5);
    QCOMPARE(p.device.nextCommand(), QString("unit"));
    p.device.answerUnknown("unit");
    QCOMPARE(p.device.converse({"pwr", "stat"}), QString());
    // What the interpreter tells from the pwr table: modules 1, 2 and 4 are present.
    p.line.poller.setCellModules({1, 2, 4});
    QCOMPARE(p.device.converse({"pwr", "bat 1", "stat", "pwr", "bat 2", "stat", "pwr", "bat 4", "stat", "pwr", "stat"}),
             QString());
    Device::settle();
    QCOMPARE(p.line.overlap(), -1);
}

void TestPoller::consoleWithoutCellTablesIsNotAskedAgain()
{
    Polled p;
    p.line.poller.setCellInterval(5);
    QCOMPARE(p.device.nextCommand(), QString("unit"));
    p.device.answerUnknown("unit");
    QCOMPARE(p.device.converse({"pwr", "stat"}), QString());
    p.line.poller.setCellModules({1, 2});
    QCOMPARE(p.device.converse({"pwr"}), QString());
    QCOMPARE(p.device.nextCommand(), QString("bat 1"));
    p.device.answerUnknown("bat 1");
    // Not "bat 2": the console has no cell table at all.
    QCOMPARE(p.device.converse({"stat", "pwr", "stat"}), QString());
    QVERIFY(p.line.poller.cellSweep().givenUp());
}

void TestPoller::healthRoundRidesOnThePolls()
{
    Polled p;
    QCOMPARE(p.line.poller.healthInterval(), 0);
    QCOMPARE(p.device.converse({"unit", "stat"}), QString());
    p.line.poller.setCellModules({2, 1});
    p.line.poller.setHealthInterval(10);
    // One listing a poll, after the cells' place, before "stat"; then not for ten minutes.
    QCOMPARE(p.device.converse({"unit", "pwrsys", "stat", "unit", "stat 1", "stat", "unit", "soh 1", "stat", "unit",
                                "stat 2", "stat", "unit", "soh 2", "stat", "unit", "stat"}),
             QString());
    // With the cell sweep on as well, both ride on one poll.
    p.line.poller.setCellInterval(5);
    QCOMPARE(p.device.converse({"unit", "bat", "stat"}), QString());
    QCOMPARE(p.line.overlap(), -1);
}

void TestPoller::healthListingTheConsoleLacksIsNotAskedAgain()
{
    Polled p;
    QCOMPARE(p.device.converse({"unit", "stat"}), QString());
    p.line.poller.setCellModules({1, 2});
    p.line.poller.setHealthInterval(1);
    QCOMPARE(p.device.converse({"unit"}), QString());
    QCOMPARE(p.device.nextCommand(), QString("pwrsys"));
    p.device.answerUnknown("pwrsys");
    QCOMPARE(p.device.converse({"stat", "unit"}), QString());
    QCOMPARE(p.device.nextCommand(), QString("stat 1"));
    p.device.answerUnknown("stat 1");
    // Neither "pwrsys" nor any "stat N" again: "soh N" goes on.
    QCOMPARE(p.device.converse({"stat", "unit", "soh 1", "stat", "unit", "soh 2", "stat", "unit", "stat"}),
             QString());
}

void TestPoller::cellSweepOnTheSimulatorNeverOverlaps()
{
    // A low-voltage stack of three whose replies come at the line's pace.
    SimulatorProcess sim({"--scenario", "slow", "--firmware", "lv", "--units", "3", "--cells", "16"});
    ConsoleLine line(sim.devicePath());
    line.poller.setInterval(1);
    line.poller.setCellInterval(1);
    line.poller.setCellModules({1, 2, 3});
    line.connectPort();
    QTRY_VERIFY_WITH_TIMEOUT(line.count("reply bat 3") == 1 && line.count("reply stat") >= 5, 20000);
    QCOMPARE(line.overlap(), -1);
    const QStringList cellSends = line.events.filter("send bat");
    QCOMPARE(cellSends, QStringList({"send bat 1", "send bat 2", "send bat 3"}));
    // Each listing right after the module table of its poll.
    for (const QString& send : cellSends) {
        const qsizetype at = line.events.indexOf(send);
        QCOMPARE(line.events.mid(at - 2, 4),
                 QStringList({"send pwr", "reply pwr", send, "reply " + send.mid(5)}));
    }
}

void TestPoller::consoleThatAnswersIsNeverWoken()
{
    QTemporaryDir dir;
    const QString record = dir.filePath("heard");
    const QString scenario = writeFile(dir.filePath("scenario"), "normal");
    SimulatorProcess sim({"--scenario-file", scenario, "--units", "3", "--record", record});
    ConsoleLine line(sim.devicePath());
    line.session.setSilenceMs(ShortSilenceMs);
    line.connectPort();
    QTRY_VERIFY_WITH_TIMEOUT(line.poller.firstPollPending().isEmpty(), 10000);
    // Silent later on: it has answered since the opening, so it is not woken.
    writeFile(scenario, "silent");
    line.session.send("unit");
    QTRY_COMPARE_WITH_TIMEOUT(noReplyNotices(line), 1, 5000);
    QVERIFY(!line.session.wakeUp().running());
    line.session.send("stat");
    QTRY_COMPARE_WITH_TIMEOUT(noReplyNotices(line), 2, 5000);
    QCOMPARE(line.notices.filter("wake-up frame"), QStringList());
    QCOMPARE(heard(record), QStringList({"115200 unit", "115200 stat", "115200 unit", "115200 stat"}));
}

void TestPoller::silentConsoleIsWokenOnceAnOpening()
{
    QTemporaryDir dir;
    const QString record = dir.filePath("heard");
    SimulatorProcess sim({"--scenario", "silent", "--record", record});
    ConsoleLine line(sim.devicePath());
    line.session.setSilenceMs(ShortSilenceMs);
    line.connectPort();
    // Woken after the first silence, asked again, silent again: not woken twice.
    QTRY_COMPARE_WITH_TIMEOUT(noReplyNotices(line), 2, 10000);
    QCOMPARE(heard(record), QStringList({"115200 unit", WakeUpHeard, "115200 unit"}));
    QCOMPARE(line.events, QStringList({"send unit", "send unit"}));
    // A new opening: the console may have gone back to sleep.
    line.port.close();
    line.connectPort();
    QTRY_COMPARE_WITH_TIMEOUT(int(heard(record).count(WakeUpHeard)), 2, 10000);
}

QTEST_GUILESS_MAIN(TestPoller)
#include "tst_poller.moc"
