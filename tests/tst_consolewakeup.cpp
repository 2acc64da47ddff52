/*
 * Runs a wake-up over a pseudo-terminal and checks what reaches the far end and at which line
 * speed. Most cases build an open port with a session on it, start the session's wake-up, then
 * compare the bytes read and the terminal's own speed with the port's kept settings. The last case
 * uses a plain buffer as the device, to cover a line whose speed cannot be set.
 */
#include "PtyPair.h"
#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/console/ConsoleWakeUp.h"
#include "ground/AppError.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

namespace {
speed_t speedOf(const PtyPair& pty)
{
    // Asks the terminal itself, since the port's kept settings stay at 115200 even while the line
    // runs at 1200.
    const termios line = pty.lineSettings();
    return ::cfgetispeed(&line);
}

// Member order matters: the session refers to the port, so it is built after it and destroyed
// before it.
struct OpenLine
{
    PtyPair pty;
    ComPort port;
    ConsoleSession session{port};

    OpenLine()
    {
        // Only the port name is changed, so the line opens at the default speed, which the tests
        // expect to be 115200.
        ComPortSettings settings = port.settings();
        settings.port = pty.slavePath();
        port.setSettings(settings);
        port.open();
    }
};
} // namespace

class TestConsoleWakeUp : public QObject
{
    Q_OBJECT
private slots:
    void frameGoesOutAt1200BaudAndTheSetSpeedComesBack();
    void commandSentMeanwhileWaitsForTheSetSpeed();
    void closedPortOpensAgainAtItsSetSpeed();
    void lineWithoutASpeedOfOursCannotBeWoken();
};

void TestConsoleWakeUp::frameGoesOutAt1200BaudAndTheSetSpeedComesBack()
{
    OpenLine line;
    QCOMPARE(speedOf(line.pty), speed_t(B115200));
    QSignalSpy finished(&line.session.wakeUp(), &ConsoleWakeUp::finished);
    line.session.wakeUp().start();
    QVERIFY(line.session.wakeUp().running());
    // The frame, and nothing else, while the line is at 1200 baud.
    QCOMPARE(line.pty.read(), QByteArray("~20014682C0048520FCC3\r"));
    QCOMPARE(speedOf(line.pty), speed_t(B1200));
    QVERIFY(finished.wait(5000));
    QCOMPARE(speedOf(line.pty), speed_t(B115200));
    QVERIFY(!line.session.wakeUp().running());
    // The kept settings never changed: a save writes the set speed.
    QCOMPARE(line.port.settings().baudRate, 115200);
}

void TestConsoleWakeUp::commandSentMeanwhileWaitsForTheSetSpeed()
{
    OpenLine line;
    QSignalSpy sending(&line.session, &ConsoleSession::sending);
    line.session.wakeUp().start();
    QCOMPARE(line.pty.read(), QByteArray("~20014682C0048520FCC3\r"));
    line.session.send("unit");
    // The command is held, not dropped: sending is emitted once, after the set speed is back.
    QCOMPARE(sending.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(sending.count(), 1, 5000);
    QCOMPARE(speedOf(line.pty), speed_t(B115200));
    QCOMPARE(line.pty.read(), QByteArray("unit\r\n"));
}

void TestConsoleWakeUp::closedPortOpensAgainAtItsSetSpeed()
{
    OpenLine line;
    QSignalSpy finished(&line.session.wakeUp(), &ConsoleWakeUp::finished);
    line.session.wakeUp().start();
    line.port.close();
    QVERIFY(!line.session.wakeUp().running());
    line.port.open();
    QCOMPARE(speedOf(line.pty), speed_t(B115200));
    // Closing ends the wake-up at once, without the finished signal.
    QCOMPARE(finished.count(), 0);
    // A closed port is not woken.
    line.port.close();
    try {
        line.session.wakeUp().start();
        QFAIL("no error");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), QString("Port Not Open"));
    }
}

void TestConsoleWakeUp::lineWithoutASpeedOfOursCannotBeWoken()
{
    // A device that is no serial line, as a raw network bridge is not.
    QBuffer device;
    ComPort port(&device);
    port.open();
    QVERIFY(!port.canSetLineSpeed());
    ConsoleWakeUp wakeUp(port);
    try {
        wakeUp.start();
        QFAIL("no error");
    } catch (const AppError& error) {
        QVERIFY2(error.text().contains("cannot be woken"), qPrintable(error.text()));
    }
    QVERIFY(!wakeUp.running());
    // The refusal comes before any byte of the frame is written.
    QCOMPARE(device.data(), QByteArray());
}

QTEST_GUILESS_MAIN(TestConsoleWakeUp)
#include "tst_consolewakeup.moc"
