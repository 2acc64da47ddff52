/*
 * Drives the complete main window through its buttons, fields and scripted dialogs, and watches
 * both the views and the bytes on the line. The far end is either a simulator process, which
 * answers by itself, or a pty pair, where the test reads each command and writes each reply by
 * hand. A reply is collected until the terminator "$$", then interpreted, and this starts the
 * delay that leads to the next step of the first poll. Tests that want no poll therefore stop this
 * delay or open the port directly. A device is declared before the window, so it outlives the
 * window at the end of a test.
 */
#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "TestWindow.h"
#include "UnansweringListener.h"
#include "core/console/ComPort.h"
#include "ui/console/ConsoleView.h"
#include "ui/console/PortSetupDialog.h"
#include "ui/settings/LineConfigDialog.h"
#include "ui/storage/BatteryGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using Fixture = TestWindow;

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void startsInItsInitialState();
    void textViewsAndTheCommandLineWriteFixedWidth();
    void tabMovesDownTheWindow();
    void connectRunsTheFirstPoll();
    void aNetworkConsoleIsWaitedForWithoutHoldingTheWindow();
    void firstPollTable_data();
    void firstPollTable();
    void laterConnectSendsNothing();
    void terminatorSplitAcrossPiecesCompletesOnce();
    void textBeforeAnySendIsAReplyToo();
    void commandLinesGoOutAsTyped_data();
    void commandLinesGoOutAsTyped();
    void receivedBytesAreLatin1WithoutNul();
    void missingPortReportsOnceAndChangesNothing();
    void disconnectDuringUnfinishedPollReopens();
    void vanishingDeviceClosesThePortAndSaysSoOnce();
    void misbehavingDevicesStillGiveTheirReadings_data();
    void misbehavingDevicesStillGiveTheirReadings();
    void replyWithoutTerminatorHoldsThePoll_data();
    void replyWithoutTerminatorHoldsThePoll();
    void consoleThatWakesLateFillsTheReadings_data();
    void consoleThatWakesLateFillsTheReadings();
    void sleepingConsoleIsWokenAndRead();
    void configWakesTheConsoleOnDemand();
    void catalogueChoiceFillsTheCommandLine();
    void hintFollowsTheCommandLine();
    void enterInTheThreeFieldsSendsTheCommandLine();
    void enterWhileDisconnectedReportsPortNotOpen();
    void closeButtonClosesThePort();
    void portSetupDialogMovesTheConnection();
    void realFramingsReachEveryViewWhole();
};

void TestMainWindow::startsInItsInitialState()
{
    Fixture f;
    // Everything below is read before any port is opened, so the values come from the window's
    // construction alone.
    QCOMPARE(f.window.windowTitle(), QString("QVL Battery-Viewer for Pylontec SC0500A-100S (H48050)"));
    QCOMPARE(f.ui().hintLabel->text(), QString("select or enter a command"));
    QCOMPARE(f.ui().commandEdit->text(), QString("help"));
    QCOMPARE(f.ui().cycleCountLabel->text(), QString("0"));
    QCOMPARE(f.ui().resetCountLabel->text(), QString("0"));
    QCOMPARE(f.ui().exportFileLabel->text(), QString("-"));
    QCOMPARE(f.ui().quoteEdit->text(), QString("'"));
    QCOMPARE(f.ui().catalogueBox->count(), 59);
    QCOMPARE(f.ui().catalogueBox->currentIndex(), -1);
    QCOMPARE(f.ui().readingPages->currentWidget(), f.ui().unitsPage);
    // The buttons that need an open port are missing from this list; Battery Details, Disconnect,
    // Info, Send and Statistics join it after a connect.
    QCOMPARE(f.enabledButtons(),
             QStringList({"Close", "Config", "Connect", "Export (csv)", "Load", "Port Settings", "Save"}));
    QCOMPARE(f.window.unitNumbers().size(), 100);
    QCOMPARE(f.window.unitNumbers().first(), QString("0"));
    QCOMPARE(f.window.unitNumbers().last(), QString("99"));
    QCOMPARE(f.window.terminator(), QString("$$"));
    QVERIFY(!f.window.unitReceived() && !f.window.statReceived() && !f.window.databaseLoggedOn());
    QVERIFY(!f.window.firstPollDelay().isActive());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::textViewsAndTheCommandLineWriteFixedWidth()
{
    Fixture f;
    // QFontInfo tells about the font that is really used, while QFont gives only what was asked
    // for. The pitch is therefore taken from the first and the size from the second.
    const auto fixed = [](const QWidget* w, int pixelSize) {
        return QFontInfo(w->font()).fixedPitch() && w->font().pixelSize() == pixelSize;
    };
    QVERIFY(fixed(f.ui().commandEdit, 16));
    for (const QWidget* view :
         {static_cast<QWidget*>(f.ui().replyConsole), static_cast<QWidget*>(f.ui().sessionConsole),
          static_cast<QWidget*>(f.ui().infoView), static_cast<QWidget*>(f.ui().exportPreview)})
        QVERIFY2(fixed(view, 13), qPrintable(view->objectName()));
    // "MS Sans Serif" where it is installed, else the system's own.
    const QFont windowFont = f.window.font();
    // Which font is right depends on the machine, so the expected family is chosen by the same
    // question: is the font installed?
    if (QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")))
        QCOMPARE(windowFont.family(), QString("MS Sans Serif"));
    else
        QCOMPARE(windowFont.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

void TestMainWindow::tabMovesDownTheWindow()
{
    Fixture f;
    QList<QWidget*> chain;
    // The focus chain is a ring, so the walk ends when it meets a widget it already has.
    for (QWidget* w = f.ui().commandEdit; w && !chain.contains(w); w = w->nextInFocusChain())
        chain << w;
    // Command panel, reading panel, reading pages, then the consoles with their tabs.
    const QList<QWidget*> order = {f.ui().commandEdit,
                                   f.ui().catalogueBox,
                                   f.ui().quoteEdit,
                                   f.ui().readingPages->findChild<QTabBar*>(),
                                   f.ui().batteryGrid,
                                   f.ui().consolePages->findChild<QTabBar*>(),
                                   f.ui().replyConsole,
                                   f.ui().sessionConsole};
    // Only the relative order counts; other widgets may lie between two of these. A widget that is
    // not in the chain has index -1 and fails the comparison on its turn as order[i].
    for (int i = 1; i < order.size(); ++i)
        QVERIFY2(chain.indexOf(order[i - 1]) < chain.indexOf(order[i]), qPrintable(order[i]->objectName()));
}

void TestMainWindow::connectRunsTheFirstPoll()
{
    SimulatorProcess sim({"--units", "4"});
    Fixture f;
    f.usePort(sim.devicePath());
    // The signal comes twice for one write, as the lamp goes on and off, so the tests compare its
    // count rather than take it as a number of commands.
    QSignalSpy sends(&f.window.comPort(), &ComPort::transmitting);
    f.ui().connectButton->click();
    QVERIFY(f.window.comPort().connected());
    QCOMPARE(f.enabledButtons(),
             QStringList({"Battery Details", "Close", "Config", "Disconnect", "Export (csv)", "Info", "Load",
                          "Port Settings", "Save", "Send", "Statistics"}));
    QVERIFY(f.window.firstPollDelay().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(f.window.unitReceived(), 5000);
    // The poll puts its command into the command line before it sends it, so the field shows how
    // far the poll has come: "unit" first, "stat" after that.
    QCOMPARE(f.ui().commandEdit->text(), QString("unit"));
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 5000);
    QCOMPARE(f.ui().commandEdit->text(), QString("stat"));
    QCOMPARE(f.ui().hintLabel->text(), QString("Statistic data show - stat"));
    // Both replies are in, so the first poll is complete and the count must stand still for the
    // next 2.5 s.
    const auto sent = sends.count();
    QTest::qWait(2500);
    QCOMPARE(sends.count(), sent);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::aNetworkConsoleIsWaitedForWithoutHoldingTheWindow()
{
    UnansweringListener silent;
    // Port 0 would mean that nothing is listening, and the connection would then be refused at
    // once instead of being left to wait.
    QVERIFY(silent.port() != 0);
    Fixture f;
    const QString name = QString("tcp://127.0.0.1:%1").arg(silent.port());
    f.usePort(name);
    f.ui().connectButton->click();
    // Checked straight after the click, before events are processed again. That the text is
    // already there shows that click() returned without waiting for the connection.
    QCOMPARE(f.ui().statusLabel->text(), "Connecting to " + name);
    QVERIFY(f.dialogs.messages.isEmpty()); // nothing said yet: the window goes on
    // Processes events while it waits. The 6 s leave room beyond the 3 s after which the attempt
    // is given up.
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.messages.size(), 1, 6000);
    QCOMPARE(f.dialogs.messages.first().text,
             QString("Unable to open com port (Error: 110). %1 did not answer within 3 s.").arg(name));
    QVERIFY(!f.window.comPort().connected());
    QVERIFY(!f.window.firstPollDelay().isActive());
    QVERIFY(f.enabledButtons().contains("Connect"));
}

// The four rows cover each combination of the two replies. What is missing is asked for, "unit"
// before "stat", and nothing is sent once both are there.
void TestMainWindow::firstPollTable_data()
{
    QTest::addColumn<QString>("answered"); // replies interpreted before the tick
    QTest::addColumn<QByteArray>("tickSends");
    QTest::newRow("neither") << "" << QByteArray("unit\r\n");
    QTest::newRow("unit only") << "unit" << QByteArray("stat\r\n");
    QTest::newRow("stat only") << "stat" << QByteArray("unit\r\n");
    QTest::newRow("both") << "unit,stat" << QByteArray();
}

void TestMainWindow::firstPollTable()
{
    QFETCH(QString, answered);
    QFETCH(QByteArray, tickSends);
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.connectPort();
    // The delay is stopped so that the tick comes only from the direct call further down and
    // cannot add a command of its own.
    f.window.firstPollDelay().stop();
    // Empty parts are skipped, so the row "neither" runs no round at all.
    for (const QString& command : answered.split(',', Qt::SkipEmptyParts)) {
        f.ui().commandEdit->setText(command);
        f.ui().sendButton->click();
        QCOMPARE(device.read(), (command + "\r\n").toLatin1());
        // The shortest reply that counts: no data, only the terminator that makes the window
        // interpret it, followed by a prompt.
        device.write("@\r\n$$\r\npylon>");
        QTRY_VERIFY(command == "unit" ? f.window.unitReceived() : f.window.statReceived());
        // The interpreted reply has started the delay again, so it must be stopped after each
        // round too.
        f.window.firstPollDelay().stop();
    }
    f.window.firstPollDelay().stop();
    f.window.poller().continueFirstPoll();
    QCOMPARE(device.read(200), tickSends);
}

void TestMainWindow::laterConnectSendsNothing()
{
    SimulatorProcess sim({"--units", "2"});
    Fixture f;
    f.usePort(sim.devicePath());
    f.ui().connectButton->click();
    // Both replies must have arrived before the port is closed; with one still missing the second
    // connect would go on with the poll.
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 6000);
    f.ui().disconnectButton->click();
    QVERIFY(!f.window.comPort().connected());
    // Set up only after the disconnect, so it counts nothing of the first connection.
    QSignalSpy sends(&f.window.comPort(), &ComPort::transmitting);
    f.ui().connectButton->click();
    QTest::qWait(1500);
    QCOMPARE(sends.count(), 0);
    QVERIFY(f.window.unitReceived() && f.window.statReceived());
}

void TestMainWindow::terminatorSplitAcrossPiecesCompletesOnce()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.connectPort();
    f.window.firstPollDelay().stop();
    f.ui().infoButton->click();
    QCOMPARE(device.read(), QByteArray("info\r\n"));
    // The reply ends with only the first "$". Nothing may be shown yet, although all the data is
    // there.
    device.write("info\r\n@\r\nDevice name : SC0500A\r\n$");
    QTest::qWait(300);
    QVERIFY(f.ui().infoView->lines().isEmpty());
    // Completes "$$" across the two pieces. The view then shows the echo and the reply up to the
    // terminator, without the blank lines and the prompt that follow.
    device.write("$\r\n\r\npylon>");
    QTRY_COMPARE(f.ui().infoView->lines(), QStringList({"info", "@", "Device name : SC0500A", "$$"}));
    QCOMPARE(f.ui().readingPages->currentWidget(), f.ui().infoPage);
    // A piece after the terminator does not interpret the reply again.
    f.ui().infoView->setLines({"marker"});
    // The reply was already interpreted, so even a second "$$" must leave the marker in the view
    // alone.
    device.write("\r\nmore text $$\r\n");
    QTest::qWait(300);
    QCOMPARE(f.ui().infoView->lines(), QStringList({"marker"}));
}

void TestMainWindow::textBeforeAnySendIsAReplyToo()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    // Opens the port below the level of the Connect button, so the delay does not start by itself.
    // That it runs later can then only come from the interpreted text.
    f.window.comPort().open();
    device.write("boot banner\r\n");
    QTRY_COMPARE(f.window.receiveBuffer().buffer(), QString("boot banner\r\n"));
    QVERIFY(!f.window.firstPollDelay().isActive());
    device.write("ready $$\r\n");
    QTRY_VERIFY(f.window.firstPollDelay().isActive()); // the interpreter ran and re-armed the poll
    QCOMPARE(f.ui().replyConsole->lines(), QStringList({"boot banner", "ready $$"}));
    // Only the first two lines are compared, as the session console may hold more after them.
    QCOMPARE(f.ui().sessionConsole->lines().mid(0, 2), QStringList({"boot banner", "ready $$"}));
}

void TestMainWindow::commandLinesGoOutAsTyped_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << "" << QByteArray("\r\n");
    QTest::newRow("padded") << "  unit " << QByteArray("  unit \r\n");
    // Only the low byte of a character is sent: 0x0141 gives 0x41, which is "A", so the line goes
    // out as "AA".
    QTest::newRow("above 255 keeps its low byte") << QString("A") + QChar(0x0141) << QByteArray("AA\r\n");
    QTest::newRow("latin-1") << QString("caf") + QChar(0xE9) << QByteArray("caf\xE9\r\n");
}

void TestMainWindow::commandLinesGoOutAsTyped()
{
    QFETCH(QString, commandLine);
    QFETCH(QByteArray, bytes);
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.ui().connectButton->click();
    f.window.firstPollDelay().stop();
    device.write("old text");
    // Waits until the old text is really in the buffer; otherwise finding the buffer empty after
    // the send would prove nothing.
    QTRY_VERIFY(!f.window.receiveBuffer().buffer().isEmpty());
    f.ui().commandEdit->setText(commandLine);
    f.ui().sendButton->click();
    QCOMPARE(device.read(), bytes);
    QVERIFY(f.window.receiveBuffer().buffer().isEmpty());
    QVERIFY(f.ui().replyConsole->lines().isEmpty());
}

void TestMainWindow::receivedBytesAreLatin1WithoutNul()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.comPort().open();
    // The length is given because the text holds a NUL byte, at which a plain C string would end:
    // c, a, f, 0xE9, NUL and ! make 6 bytes. The NUL is dropped on the way to the view.
    device.write(QByteArray("caf\xE9\0!", 6));
    QTRY_COMPARE(f.ui().replyConsole->lines(), QStringList({QString("caf") + QChar(0xE9) + "!"}));
}

void TestMainWindow::missingPortReportsOnceAndChangesNothing()
{
    Fixture f;
    f.usePort("/dev/qvl-no-such-port");
    // Kept to show that the failed attempt leaves each button as it was.
    const QStringList before = f.enabledButtons();
    f.ui().connectButton->click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, QString("QVLVavAvurir"));
    QCOMPARE(f.dialogs.messages[0].text, QString("Unable to open com port (Error: 2)"));
    QCOMPARE(f.dialogs.messages[0].icon, UserDialogs::Icon::Error);
    QCOMPARE(f.enabledButtons(), before);
    QVERIFY(!f.window.firstPollDelay().isActive());
}

void TestMainWindow::disconnectDuringUnfinishedPollReopens()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.ui().connectButton->click();
    // Disconnect closes the port but leaves the delay running. When it ends, the poll is still
    // unfinished, so it opens the port again and sends "unit".
    f.ui().disconnectButton->click();
    QVERIFY(!f.window.comPort().connected());
    QVERIFY(f.window.firstPollDelay().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(f.window.comPort().connected(), 3000);
    QCOMPARE(device.read(), QByteArray("unit\r\n"));
    QVERIFY(!f.ui().connectButton->isEnabled());
    QVERIFY(f.ui().disconnectButton->isEnabled());
    // The poll opened the port, not the Connect button: Connect and Disconnect follow the port,
    // while these four stay disabled.
    for (QToolButton* b :
         {f.ui().sendButton, f.ui().batteryDetailsButton, f.ui().infoButton, f.ui().statisticsButton})
        QVERIFY(!b->isEnabled());
}

void TestMainWindow::vanishingDeviceClosesThePortAndSaysSoOnce()
{
    SimulatorProcess sim({"--scenario", "vanish"});
    Fixture f;
    f.usePort(sim.devicePath());
    QSignalSpy problems(&f.window, &MainWindow::deviceProblem);
    f.ui().connectButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.comPort().connected(), 5000);
    // Waits separately from the closed port, as the message need not come at the same moment.
    QTRY_COMPARE(problems.count(), 1);
    QVERIFY(problems[0][0].toString().startsWith("Connection lost"));
    QVERIFY(f.ui().statusLabel->text().startsWith("Connection lost"));
    QVERIFY(f.ui().connectButton->isEnabled());
    QVERIFY(!f.ui().disconnectButton->isEnabled());
    QVERIFY(!f.window.firstPollDelay().isActive());
    // Longer than the usual pause between two polls would not be needed; the wait gives a second
    // message or a new attempt time to show itself.
    QTest::qWait(1500);
    QCOMPARE(problems.count(), 1);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::misbehavingDevicesStillGiveTheirReadings_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("replies in small pieces") << "split";
    QTest::newRow("real line pace") << "slow";
    QTest::newRow("garbage and NUL bytes between replies") << "garbage";
}

void TestMainWindow::misbehavingDevicesStillGiveTheirReadings()
{
    QFETCH(QString, scenario);
    SimulatorProcess sim({"--scenario", scenario, "--units", "3"});
    Fixture f;
    f.usePort(sim.devicePath());
    f.ui().connectButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 8000);
    // Rows count from 0, so row 2 is the third of the three modules and must carry unit "3".
    QCOMPARE(f.window.memoryStore().rowCount(), 3);
    QCOMPARE(f.window.memoryStore().valueText(2, ReadingColumn::Unit), QString("3"));
    QVERIFY(f.ui().cycleCountLabel->text().toInt() > 0);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::replyWithoutTerminatorHoldsThePoll_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("no terminator") << "noterm";
    QTest::newRow("silent device") << "silent";
}

void TestMainWindow::replyWithoutTerminatorHoldsThePoll()
{
    QFETCH(QString, scenario);
    SimulatorProcess sim({"--scenario", scenario});
    Fixture f;
    f.usePort(sim.devicePath());
    QSignalSpy sends(&f.window.comPort(), &ComPort::transmitting);
    f.ui().connectButton->click();
    // The field changes when the first tick sends its command; the wait for the missing reply is
    // counted from here.
    QTRY_COMPARE_WITH_TIMEOUT(f.ui().commandEdit->text(), QString("unit"), 3000);
    QTest::qWait(2500);
    // Within the silence time nothing times out: the poll waits for a terminator.
    QVERIFY(!f.window.unitReceived());
    // The delay is started again only by an interpreted reply. Without a terminator there is none,
    // so the next command is held back.
    QVERIFY(!f.window.firstPollDelay().isActive());
    QCOMPARE(sends.count(), 2); // one write of "unit": lamp on, lamp off
    QCOMPARE(f.window.memoryStore().rowCount(), 0);
    // In this scenario the whole text has arrived and stays in the buffer; only the terminator is
    // missing. The silent device leaves nothing to look at.
    if (scenario == "noterm")
        QVERIFY(f.window.receiveBuffer().buffer().contains("Command completed successfully"));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::consoleThatWakesLateFillsTheReadings_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("Poll once") << 0;
    QTest::newRow("Poll every 2 s") << 2;
}

void TestMainWindow::consoleThatWakesLateFillsTheReadings()
{
    QFETCH(int, interval);
    SimulatorProcess sim({"--scenario", "wakes", "--wake-after", "1", "--units", "3"});
    Fixture f;
    f.usePort(sim.devicePath());
    // Shortened to 1.5 s so that the silence is noticed soon; the same value appears in the
    // message compared below.
    f.window.session().setSilenceMs(1500);
    f.ui().pollIntervalBox->setValue(interval);
    QSignalSpy problems(&f.window, &MainWindow::deviceProblem);
    f.ui().connectButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 10000);
    QVERIFY(f.window.unitReceived());
    QCOMPARE(f.window.memoryStore().rowCount(), 3);
    QVERIFY(f.ui().cycleCountLabel->text().toInt() > 0);
    // Silent since the port opened: it is woken before it is asked again.
    QCOMPARE(problems.count(), 2);
    QCOMPARE(problems[0][0].toString(), QString("No reply to \"unit\" within 1.5 s; still listening"));
    QCOMPARE(problems[1][0].toString(),
             QString("The wake-up frame went out at 1200 baud; the console is asked again at 115200 baud"));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::sleepingConsoleIsWokenAndRead()
{
    // Nothing set but the port: the silence after opening wakes it.
    SimulatorProcess sim({"--scenario", "sleeps", "--units", "3"});
    Fixture f;
    f.usePort(sim.devicePath());
    f.window.session().setSilenceMs(1500);
    f.ui().connectButton->click();
    // A longer limit than in the other tests, because the silence, the wake-up and the repeated
    // question all come before the first reading.
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 15000);
    QCOMPARE(f.window.memoryStore().rowCount(), 3);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::configWakesTheConsoleOnDemand()
{
    SimulatorProcess sim({"--scenario", "sleeps", "--units", "2"});
    Fixture f;
    f.usePort(sim.devicePath());
    // Opened directly, so no first poll is under way that could wake the console by itself.
    f.window.comPort().open();
    bool wakeOffered = false;
    // The dialog is pressed on "wake" and then left with Rejected, so waking must work at once and
    // must not depend on the settings being accepted.
    f.dialogs.answerNext([&](QDialog& d) {
        auto& dialog = static_cast<LineConfigDialog&>(d);
        wakeOffered = dialog.wakeButton->isEnabled();
        dialog.wakeButton->click();
        return int(QDialog::Rejected);
    });
    f.window.configureLine();
    QVERIFY(wakeOffered);
    // Asked again once the set speed is back: the first poll's module table.
    QTRY_COMPARE_WITH_TIMEOUT(f.window.memoryStore().rowCount(), 2, 10000);
    // The wake-up frame goes out at another speed, so the set one must be back on the port before
    // the console is asked again.
    QCOMPARE(f.window.comPort().settings().baudRate, 115200);
    QVERIFY(f.dialogs.messages.isEmpty());
    // A closed port has nothing to wake.
    f.window.comPort().close();
    // The flag is still true from the first dialog, so finding it false afterwards also proves
    // that this second dialog was shown.
    f.dialogs.answerNext([&](QDialog& d) {
        wakeOffered = static_cast<LineConfigDialog&>(d).wakeButton->isEnabled();
        return int(QDialog::Rejected);
    });
    f.window.configureLine();
    QVERIFY(!wakeOffered);
}

void TestMainWindow::catalogueChoiceFillsTheCommandLine()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.comPort().open();
    f.window.show();
    // A widget can hold the keyboard focus only in a window that is shown and active; without this
    // focusWidget() could not name the command line.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    struct Case
    {
        int index;
        QString command;
        QString description;
    };
    for (const Case& c : {Case{0, "dc", "Addr show - adc"}, Case{51, "tdsgcmd", "Test Dsg Cmd - tchgcmd"}}) {
        // Moves the focus away first, as the check below would otherwise pass even if the choice
        // did not move it.
        f.ui().sendButton->setFocus();
        f.ui().catalogueBox->setCurrentIndex(c.index);
        // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the test sends it by itself.
        emit f.ui().catalogueBox->activated(c.index);
        QCOMPARE(f.ui().commandEdit->text(), c.command);
        QCOMPARE(f.ui().hintLabel->text(), c.description);
        QCOMPARE(QApplication::focusWidget(), f.ui().commandEdit);
    }
    // Choosing an entry only fills in the line; nothing goes to the device until it is sent.
    QCOMPARE(device.read(200), QByteArray());
}

void TestMainWindow::hintFollowsTheCommandLine()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.connectPort();
    f.window.firstPollDelay().stop();
    QLineEdit* edit = f.ui().commandEdit;
    // The command is found whatever its case, but only as a whole: "unit 1" is no entry of the
    // catalogue and empties the hint.
    edit->setText("UNIT");
    QCOMPARE(f.ui().hintLabel->text(), QString("Unit data show - unit"));
    edit->setText("unit 1");
    QCOMPARE(f.ui().hintLabel->text(), QString());
    // The same text again is no change: the hint stays as it is.
    edit->setText("info");
    f.ui().hintLabel->setText("kept");
    // The button writes "info" into a field that already holds it. QLineEdit reports a change only
    // when the text differs, so the hint is not set anew.
    f.ui().infoButton->click();
    QCOMPARE(f.ui().hintLabel->text(), QString("kept"));
    // A tick before any reply sets "stat", then "unit".
    f.window.poller().continueFirstPoll();
    // The hint belongs to the last text set: "unit" is written after "stat", as neither reply is
    // in and "unit" comes first.
    QCOMPARE(f.ui().hintLabel->text(), QString("Unit data show - unit"));
}

void TestMainWindow::enterInTheThreeFieldsSendsTheCommandLine()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.comPort().open();
    f.ui().commandEdit->setText("pwr");
    for (QLineEdit* field : {f.ui().commandEdit, f.ui().promptMark, f.ui().quoteEdit}) {
        // Sending on the release means that a held key, which repeats its press, must not be
        // relied on here; the press alone has to leave the line silent.
        QTest::keyPress(field, Qt::Key_Return);
        QCOMPARE(device.read(150), QByteArray()); // the release counts, not the press
        // Shift is held to show that a modifier does not stop the sending. All three fields send
        // the same command line, not their own text.
        QTest::keyRelease(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(device.read(), QByteArray("pwr\r\n"));
        QTest::keyRelease(field, Qt::Key_A);
        QCOMPARE(device.read(150), QByteArray());
    }
}

void TestMainWindow::enterWhileDisconnectedReportsPortNotOpen()
{
    Fixture f;
    // Uses the Enter key of the number pad, which Qt reports apart from Return, in a field other
    // than the command line.
    QTest::keyRelease(f.ui().quoteEdit, Qt::Key_Enter);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, QString("Port Not Open."));
}

void TestMainWindow::closeButtonClosesThePort()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.ui().connectButton->click();
    f.ui().closeButton->click();
    QVERIFY(!f.window.comPort().connected());
    // Closing by the button saves no settings; the file appears only when it is written on
    // purpose.
    QVERIFY(!QFile::exists(f.environment.programDir() + "/QVLVAVAvurir.INI"));
}

void TestMainWindow::portSetupDialogMovesTheConnection()
{
    PtyPair first;
    PtyPair second;
    Fixture f;
    f.usePort(first.slavePath());
    f.ui().connectButton->click();
    // Stopped so that "help" is the first thing the second device gets, and not a command of the
    // poll.
    f.window.firstPollDelay().stop();
    QStringList offered;
    f.dialogs.answerNext([&](QDialog& d) {
        auto& dlg = static_cast<PortSetupDialog&>(d);
        // Records what the dialog opened with before anything is changed, which shows that it
        // starts from the current port and not from the defaults.
        offered << dlg.windowTitle() << dlg.portCombo()->currentText() << dlg.baudCombo()->currentText()
                << dlg.flowCombo()->currentText();
        dlg.portCombo()->setCurrentText(second.slavePath()); // any path can be typed
        dlg.baudCombo()->setCurrentText("57600");
        return int(QDialog::Accepted);
    });
    f.ui().portSettingsButton->click();
    QCOMPARE(offered, QStringList({"Setup", first.slavePath(), "115200", "None"}));
    QVERIFY(f.window.comPort().connected());
    QCOMPARE(f.window.comPort().settings().baudRate, 57600);
    // The command line still holds its first text, so "help" arriving at the second device proves
    // that the connection has moved there.
    f.ui().sendButton->click();
    QCOMPARE(second.read(), QByteArray("help\r\n"));
    // Cancel changes nothing; the file is not written either way.
    f.dialogs.answerNext([](QDialog& d) {
        // Changes a value and then cancels; the speed accepted before, 57600, must stay.
        static_cast<PortSetupDialog&>(d).baudCombo()->setCurrentText("300");
        return int(QDialog::Rejected);
    });
    f.ui().portSettingsButton->click();
    QCOMPARE(f.window.comPort().settings().baudRate, 57600);
    QVERIFY(!QFile::exists(f.environment.programDir() + "/QVLVAVAvurir.INI"));
}

void TestMainWindow::realFramingsReachEveryViewWhole()
{
    SimulatorProcess sim({"--line-ends", "mixed", "--debug-prompt", "--page", "20", "--units", "3"});
    Fixture f;
    f.usePort(sim.devicePath());
    f.ui().connectButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 8000);
    QCOMPARE(f.window.memoryStore().rowCount(), 3);
    // Konsole 2 is single-spaced: the unit rows follow each other.
    const QStringList transcript = f.ui().sessionConsole->lines();
    // Takes the first line with "Index" as the heading of the unit table. The next two lines must
    // be units 1 and 2, so a blank line between rows would fail the check.
    const qsizetype header = transcript.indexOf(transcript.filter("Index").value(0));
    QVERIFY(header >= 0);
    QVERIFY(transcript[header + 1].startsWith("1 ") && transcript[header + 2].startsWith("2 "));
    f.ui().infoButton->click();
    QTRY_COMPARE(f.ui().readingPages->currentWidget(), f.ui().infoPage);
    const QStringList info = f.ui().infoView->lines();
    QCOMPARE(info.last(), QString("$$"));
    // No line may hold the prompt, whichever form of it the device sends.
    QVERIFY(info.filter("pylon").isEmpty());
    // A paged help shows whole in Konsole 1 without anyone pressing a key.
    f.ui().commandEdit->setText("help");
    f.ui().sendButton->click();
    // Waits for an entry of a later page first and for the terminator after that; together with "
    // dc" this shows that the pages were joined without a gap at either end.
    QTRY_VERIFY_WITH_TIMEOUT(f.ui().replyConsole->lines().contains("  tvolt"), 5000);
    QTRY_VERIFY(f.ui().replyConsole->lines().contains("$$"));
    QVERIFY(f.ui().replyConsole->lines().contains("  dc"));
    QVERIFY(f.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
