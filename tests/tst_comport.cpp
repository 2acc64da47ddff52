/*
 * Tests ComPort without serial hardware: a PtyPair supplies a pseudo terminal, ComPort opens its
 * slave path, and the test plays the device at the other end. Settings go in through
 * setSettings(), before opening or on the open port, and failures come back as AppError exceptions
 * whose text is compared. Incoming data is announced by bytesArrived and fetched with readText(),
 * and large output is queued and sent on, both of which need a running event loop. The last tests
 * check the flow control settings alone, with no port at all.
 */
#include "PtyPair.h"
#include "ReadOnlyFolder.h"
#include "core/console/ComPort.h"
#include "core/console/SerialErrorText.h"
#include "ground/AppError.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Changes only the port's name: it edits a copy of the current settings and hands that back, so
// the other values stay as they were.
void usePort(ComPort& port, const QString& path)
{
    ComPortSettings s = port.settings();
    s.port = path;
    port.setSettings(s);
}
} // namespace

class TestComPort : public QObject
{
    Q_OBJECT
private slots:
    void openingAMissingPortFailsWithSystemCode();
    void openErrorSaysWhatToDo_data();
    void openErrorSaysWhatToDo();
    void portWithoutRightsNamesItsGroup();
    void portHeldByAnotherProgramSaysSo();
    void writingWhileClosedSaysPortNotOpen();
    void writesLowEightBitsOfEveryCharacter();
    void writeReturnsWhileThePeerReadsNothing();
    void queuedOutputGoesOutWhileTheEventLoopRuns();
    void peerVanishingWithOutputWaitingIsALostDevice();
    void readsOneCharacterPerByteAndDropsNul();
    void keepsNulWhenAskedTo();
    void piecesInQuickSuccessionAreReadTogetherAndNoneIsLost();
    void receiveHandlerIsNeverReentered();
    void vanishedDeviceClosesThePortOnce();
    void newPortNameMovesAnOpenConnection();
    void bufferSizesAreMadeEven();
    void lineSettingsReachTheDriver();
    void flowSummary_data();
    void flowSummary();
    void applyingASummaryResetsItsFlags();
};

void TestComPort::openingAMissingPortFailsWithSystemCode()
{
    ComPort port;
    ComPortSettings s = port.settings();
    s.port = "/dev/does-not-exist-qvl";
    port.setSettings(s);
    QSignalSpy opened(&port, &ComPort::opened);
    try {
        port.open();
        QFAIL("open succeeded");
    } catch (const AppError& error) {
        // 2 is the system's ENOENT, no such file. The number is part of the message, so the text
        // comparison checks the code too.
        QCOMPARE(error.text(), QString("Unable to open com port (Error: 2)"));
    }
    QVERIFY(!port.connected());
    // A failed attempt must not announce an opened port.
    QCOMPARE(opened.count(), 0);
}

void TestComPort::openErrorSaysWhatToDo_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("text");
    // The codes are Linux errno values: 2 no such file, 13 permission denied, 16 busy, 5
    // input/output error. Only 13 and 16 come with advice; the others end after the code.
    QTest::newRow("missing") << 2 << "dialout"
                             << "Unable to open com port (Error: 2)";
    QTest::newRow("no right")
        << 13 << "dialout"
        << "Unable to open com port (Error: 13). You may not open /dev/ttyUSB0: join the "
           "dialout group with 'sudo adduser ann dialout', then log out and in again";
    QTest::newRow("no right, other group")
        << 13 << "uucp"
        << "Unable to open com port (Error: 13). You may not open /dev/ttyUSB0: join the uucp group with "
           "'sudo adduser ann uucp', then log out and in again";
    // Joining the root group is no advice to give, so a device owned by root has dialout named
    // instead.
    QTest::newRow("no right, root's device")
        << 13 << "root"
        << "Unable to open com port (Error: 13). You may not open /dev/ttyUSB0: join the dialout group with "
           "'sudo adduser ann dialout', then log out and in again";
    QTest::newRow("busy")
        << 16 << "dialout"
        << "Unable to open com port (Error: 16). Another program holds /dev/ttyUSB0: close it, "
           "then connect again";
    QTest::newRow("other") << 5 << "dialout"
                           << "Unable to open com port (Error: 5)";
}

void TestComPort::openErrorSaysWhatToDo()
{
    QFETCH(int, code);
    QFETCH(QString, group);
    QFETCH(QString, text);
    QCOMPARE(openErrorText(code, "/dev/ttyUSB0", "ann", group), text);
}

void TestComPort::portWithoutRightsNamesItsGroup()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    // Write permission taken away (and root's override with it) for the test.
    ReadOnlyFolder readOnly(pty.slavePath());
    try {
        port.open();
        QFAIL("open succeeded");
    } catch (const AppError& error) {
        // A pseudo terminal belongs to tty, or to root in a container, which stands for dialout.
        const QString group = QFileInfo(pty.slavePath()).group();
        // The expected text stops before the user's name, which differs from machine to machine;
        // the end of the sentence is checked on its own below.
        const QString expected =
            QString("Unable to open com port (Error: 13). You may not open %1: join the %2 "
                    "group with 'sudo adduser ")
                .arg(pty.slavePath(), group == "root" ? QString("dialout") : group);
        QVERIFY2(error.text().startsWith(expected), qPrintable(error.text()));
        QVERIFY(error.text().endsWith("then log out and in again"));
    }
    QVERIFY(!port.connected());
}

void TestComPort::portHeldByAnotherProgramSaysSo()
{
    PtyPair pty;
    ComPort holder;
    usePort(holder, pty.slavePath());
    holder.open();
    // The second port lives in this same process, so the hold has to work between two separate
    // opens and not only between programs.
    ComPort second;
    usePort(second, pty.slavePath());
    try {
        second.open();
        QFAIL("open succeeded");
    } catch (const AppError& error) {
        QCOMPARE(error.text(),
                 QString("Unable to open com port (Error: 16). Another program holds %1: close it, "
                         "then connect again")
                     .arg(pty.slavePath()));
    }
    QVERIFY(!second.connected());
    // The refused attempt must leave the first connection alone.
    QVERIFY(holder.connected());
}

void TestComPort::writingWhileClosedSaysPortNotOpen()
{
    ComPort port;
    try {
        port.writeText("unit\r\n");
        QFAIL("write succeeded");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), QString("Port Not Open"));
    }
}

void TestComPort::writesLowEightBitsOfEveryCharacter()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    QSignalSpy opened(&port, &ComPort::opened);
    port.open();
    QCOMPARE(opened.count(), 1);
    // U+00E9 goes out as the byte E9, while U+0141 loses its high byte and becomes 41, the letter
    // A. The space, carriage return and line feed pass unchanged, so the terminal must not
    // translate line ends.
    port.writeText(QString("A") + QChar(0xE9) + QChar(0x0141) + " \r\n");
    QCOMPARE(pty.read(), QByteArray("A\xE9\x41 \r\n"));
}

void TestComPort::writeReturnsWhileThePeerReadsNothing()
{
    PtyPair pty;
    ComPort port;
    ComPortSettings s = port.settings();
    s.port = pty.slavePath();
    // The multiplier is 0, so the limit does not grow with the megabyte written below. The
    // time-out has to fall within the five seconds for which QTRY_COMPARE waits by default.
    s.writeTotalConstant = 300;
    s.writeTotalMultiplier = 0;
    port.setSettings(s);
    port.open();
    QSignalSpy transmitting(&port, &ComPort::transmitting);
    // Far more than the terminal's buffer holds: the line is full and stays full.
    port.writeText(QString(1 << 20, QLatin1Char('x')));
    QVERIFY(port.bytesToWrite() > 0);
    QCOMPARE(transmitting.last().at(0).toBool(), true);
    // The time-out drops the rest without a word; the port stays usable.
    QTRY_COMPARE(port.bytesToWrite(), qint64(0));
    QCOMPARE(transmitting.last().at(0).toBool(), false);
    QVERIFY(port.connected());
    // Takes out the part the terminal had accepted, so that the read after "next" finds nothing
    // but "next". Less than the full megabyte shows that the rest was dropped.
    const QByteArray taken = pty.read(200);
    QVERIFY(taken.size() < (1 << 20));
    port.writeText("next\r\n");
    QCOMPARE(pty.read(), QByteArray("next\r\n"));
}

void TestComPort::queuedOutputGoesOutWhileTheEventLoopRuns()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    port.open();
    QSignalSpy transmitting(&port, &ComPort::transmitting);
    QByteArray sent(1 << 20, Qt::Uninitialized);
    // The letters repeat every 26 bytes, so a piece lost or out of place shows up as a mismatch,
    // unless it is out by a multiple of 26.
    for (int i = 0; i < sent.size(); ++i)
        sent[i] = char('a' + i % 26);
    port.writeText(QString::fromLatin1(sent));
    QVERIFY(port.bytesToWrite() > 0);
    // A peer that reads slowly gets every byte, in order.
    QByteArray received;
    // qWait() runs the event loop, in which the port sends more of its queue; read() then makes
    // room in the terminal. The 2000 rounds keep a stuck port from hanging the test.
    for (int round = 0; round < 2000 && received.size() < sent.size(); ++round) {
        QTest::qWait(1);
        received += pty.read(5);
    }
    QCOMPARE(received.size(), sent.size());
    QVERIFY(received == sent);
    QTRY_COMPARE(transmitting.last().at(0).toBool(), false);
    // One true at the start and one false at the end: the signal marks the whole transmission, not
    // each piece of it.
    QCOMPARE(transmitting.count(), 2);
}

void TestComPort::peerVanishingWithOutputWaitingIsALostDevice()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    QSignalSpy lost(&port, &ComPort::deviceLost);
    QSignalSpy transmitting(&port, &ComPort::transmitting);
    port.open();
    port.writeText(QString(1 << 20, QLatin1Char('x')));
    QVERIFY(port.bytesToWrite() > 0);
    // The port still has bytes queued here, so the loss meets it in the middle of sending.
    pty.closeAll();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!port.connected());
    QCOMPARE(transmitting.last().at(0).toBool(), false);
    // Keeps the event loop running a while longer, in which a second report of the same loss would
    // arrive.
    QTest::qWait(300);
    QCOMPARE(lost.count(), 1);
}

void TestComPort::readsOneCharacterPerByteAndDropsNul()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    QString received;
    connect(&port, &ComPort::bytesArrived, this, [&](qint64 count) { received += port.readText(count); });
    port.open();
    // The literal is split because "\xE9b" would be read as one hexadecimal escape. The length 4
    // is given because the text contains a NUL, at which a plain C string would end.
    pty.write(QByteArray("a\0\xE9"
                         "b",
                         4));
    QTRY_COMPARE(received, QString("a") + QChar(0xE9) + "b");
}

// A line delivering a piece a millisecond is read a few times, not once per
// piece; every byte arrives in order; a piece after a quiet spell is read at once.
void TestComPort::piecesInQuickSuccessionAreReadTogetherAndNoneIsLost()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    QString received;
    int reads = 0;
    connect(&port, &ComPort::bytesArrived, this, [&](qint64 count) {
        ++reads;
        received += port.readText(count);
    });
    port.open();
    QString sent;
    QElapsedTimer clock;
    clock.start();
    for (int piece = 0; piece < 100; ++piece) {
        // Each piece is five bytes with its own number, "0042-" for piece 42, so the comparison
        // reveals a lost, doubled or swapped piece.
        const QByteArray bytes = QByteArray::number(piece).rightJustified(4, '0') + "-";
        sent += QString::fromLatin1(bytes);
        pty.write(bytes);
        QTest::qWait(1);
    }
    QTRY_COMPARE(received, sent);
    const qint64 spent = clock.elapsed();
    // At most one read per rest period, plus three for the edges. If RestMs were 20, then 200 ms
    // would allow 200 / 20 + 3 = 13 reads for the 100 pieces.
    QVERIFY2(reads <= spent / ReadPacing::RestMs + 3,
             qPrintable(QString("%1 reads in %2 ms").arg(reads).arg(spent)));

    // Three rest periods without data let the pacing run out, so "late" arrives at a port that is
    // no longer resting.
    QTest::qWait(ReadPacing::RestMs * 3);
    received.clear();
    QElapsedTimer quiet;
    quiet.start();
    pty.write("late");
    QTRY_COMPARE(received, QString("late"));
    QVERIFY2(quiet.elapsed() < 500, qPrintable(QString::number(quiet.elapsed())));

    // Closed while resting, opened again: it listens from the start.
    pty.write("x");
    // received is not cleared from here on: "late" grows to "latex" and then to "latexy".
    QTRY_COMPARE(received, QString("latex"));
    port.close();
    port.open();
    pty.write("y");
    QTRY_COMPARE(received, QString("latexy"));
}

void TestComPort::keepsNulWhenAskedTo()
{
    PtyPair pty;
    ComPort port;
    ComPortSettings s = port.settings();
    s.port = pty.slavePath();
    // The counterpart of the default, under which readText() leaves NUL bytes out.
    s.discardNull = false;
    port.setSettings(s);
    QString received;
    connect(&port, &ComPort::bytesArrived, this, [&](qint64 count) { received += port.readText(count); });
    port.open();
    pty.write(QByteArray("a\0b", 3));
    QTRY_COMPARE(received, QString("a") + QChar(0) + "b");
}

// Shows that bytesArrived is held back while its handler still runs, and that data arriving in the
// meantime is announced afterwards.
void TestComPort::receiveHandlerIsNeverReentered()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    int depth = 0;
    int maxDepth = 0;
    int calls = 0;
    QString received;
    connect(&port, &ComPort::bytesArrived, this, [&](qint64 count) {
        ++depth;
        ++calls;
        maxDepth = std::max(maxDepth, depth);
        received += port.readText(count);
        // Only the first call nests a loop. "second" is written after 50 ms and the loop ends
        // after 400, so the data arrives while depth is still 1. If the port signalled then,
        // maxDepth would reach 2.
        if (calls == 1) {
            // A modal box in the handler runs a nested event loop; more data arrives meanwhile.
            QTimer::singleShot(50, [&] { pty.write("second"); });
            QEventLoop loop;
            QTimer::singleShot(400, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
    });
    port.open();
    pty.write("first ");
    QTRY_COMPARE(received, QString("first second"));
    QCOMPARE(maxDepth, 1);
    // No more bytes follow "second", so its announcement must come from the port itself once the
    // first handler has returned.
    QVERIFY(calls >= 2);
}

void TestComPort::vanishedDeviceClosesThePortOnce()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    QSignalSpy lost(&port, &ComPort::deviceLost);
    // The handler fetches whatever is announced, as a real receiver would. Unlike the test with
    // output waiting, this port is idle when the device goes.
    connect(&port, &ComPort::bytesArrived, this, [&](qint64 count) { port.readText(count); });
    port.open();
    pty.closeAll();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!port.connected());
    QTest::qWait(300);
    QCOMPARE(lost.count(), 1);
}

void TestComPort::newPortNameMovesAnOpenConnection()
{
    PtyPair first;
    PtyPair second;
    ComPort port;
    ComPortSettings s = port.settings();
    s.port = first.slavePath();
    port.setSettings(s);
    port.open();
    // Set up after the first open, so the count of 1 below is the opening of the second terminal.
    QSignalSpy opened(&port, &ComPort::opened);
    s.port = second.slavePath();
    port.setSettings(s);
    QVERIFY(port.connected());
    QCOMPARE(opened.count(), 1);
    port.writeText("x");
    QCOMPARE(second.read(), QByteArray("x"));
    // The old terminal gets nothing: the connection has moved and was not doubled.
    QCOMPARE(first.read(100), QByteArray());
}

void TestComPort::lineSettingsReachTheDriver()
{
    PtyPair pty;
    ComPort port;
    usePort(port, pty.slavePath());
    port.open();
    // Read from the terminal itself and not from the port's settings, so it shows what the driver
    // really took.
    termios tio = pty.lineSettings();
    QCOMPARE(cfgetospeed(&tio), speed_t(B115200));
    // The data bits are a field of several bits in c_cflag, so it is masked with CSIZE and
    // compared as a whole. Parity is a single flag and can be tested directly.
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(!(tio.c_cflag & PARENB));
    // Changed on the open port: applied at once.
    ComPortSettings s = port.settings();
    s.baudRate = 9600;
    s.stopBits = StopBits::Two;
    // Software flow control shows up as IXON in the input flags, the two stop bits as CSTOPB.
    s.applyFlowSummary(FlowSummary::Software);
    port.setSettings(s);
    tio = pty.lineSettings();
    QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    QVERIFY(tio.c_cflag & CSTOPB);
    QVERIFY(tio.c_iflag & IXON);
    // A pseudo terminal keeps 8 data bits without parity; what a driver
    // refuses is reported with the system's code, the port stays usable.
    s.dataBits = 7;
    try {
        port.setSettings(s);
        QFAIL("the driver took 7 data bits");
    } catch (const AppError& error) {
        QVERIFY(error.text().startsWith("SetCommState function failed (Error: "));
    }
    QVERIFY(port.connected());
}

void TestComPort::bufferSizesAreMadeEven()
{
    ComPort port;
    ComPortSettings s = port.settings();
    s.outputSize = 2049;
    s.inputSize = 4095;
    port.setSettings(s);
    // Odd sizes are rounded down, not up: 2049 becomes 2048 and 4095 becomes 4094.
    QCOMPARE(port.settings().outputSize, 2048);
    QCOMPARE(port.settings().inputSize, 4094);
}

void TestComPort::flowSummary_data()
{
    QTest::addColumn<int>("rts");
    QTest::addColumn<bool>("cts");
    QTest::addColumn<bool>("xonIn");
    QTest::addColumn<bool>("xonOut");
    QTest::addColumn<int>("summary");
    // Enum values travel through the int columns and are turned back in the test. Hardware needs
    // the RTS handshake together with CTS, and software needs XON/XOFF in both directions; a
    // partial mix, or RTS simply enabled, counts as custom.
    QTest::newRow("defaults") << int(RtsControl::Disable) << false << false << false
                              << int(FlowSummary::None);
    QTest::newRow("hardware") << int(RtsControl::Handshake) << true << false << false
                              << int(FlowSummary::Hardware);
    QTest::newRow("software") << int(RtsControl::Disable) << false << true << true
                              << int(FlowSummary::Software);
    QTest::newRow("handshake without cts")
        << int(RtsControl::Handshake) << false << false << false << int(FlowSummary::Custom);
    QTest::newRow("xon one way") << int(RtsControl::Disable) << false << true << false
                                 << int(FlowSummary::Custom);
    QTest::newRow("rts enabled") << int(RtsControl::Enable) << false << false << false
                                 << int(FlowSummary::Custom);
}

void TestComPort::flowSummary()
{
    QFETCH(int, rts);
    QFETCH(bool, cts);
    QFETCH(bool, xonIn);
    QFETCH(bool, xonOut);
    QFETCH(int, summary);
    // Starts from the default settings, so flags that have no column here keep their defaults.
    ComPortSettings s;
    s.controlRts = RtsControl(rts);
    s.outCtsFlow = cts;
    s.xonXoffIn = xonIn;
    s.xonXoffOut = xonOut;
    QCOMPARE(int(s.flowSummary()), summary);
}

void TestComPort::applyingASummaryResetsItsFlags()
{
    ComPortSettings s;
    s.controlRts = RtsControl::Toggle;
    s.xonXoffIn = true;
    s.outDsrFlow = true;
    s.applyFlowSummary(FlowSummary::Hardware);
    // Toggle is overwritten, CTS is switched on and XON/XOFF is switched off: a summary sets its
    // flags both ways and does not merely add its own.
    QCOMPARE(s.controlRts, RtsControl::Handshake);
    QVERIFY(s.outCtsFlow);
    QVERIFY(!s.xonXoffIn);
    QVERIFY(s.outDsrFlow); // not part of the summary
    const ComPortSettings before = s;
    // Custom stands for no fixed set of flags, so applying it changes nothing.
    s.applyFlowSummary(FlowSummary::Custom);
    QVERIFY(s == before);
    s.applyFlowSummary(FlowSummary::Software);
    QCOMPARE(s.controlRts, RtsControl::Disable);
    QVERIFY(!s.outCtsFlow && s.xonXoffIn && s.xonXoffOut);
}

// An application object without a GUI is enough: no widgets are used, only the event loop that the
// port's signals and the waits depend on.
QTEST_GUILESS_MAIN(TestComPort)
#include "tst_comport.moc"
