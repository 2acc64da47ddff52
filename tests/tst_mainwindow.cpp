#include "PtyPair.h"
#include "ScriptedDialogs.h"
#include "SimulatorProcess.h"
#include "TestEnvironment.h"
#include "app/MainWindow.h"
#include "console/ComPort.h"
#include "console/ConsoleView.h"
#include "console/PortSetupDialog.h"
#include "storage/DatabaseModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {
struct Fixture
{
    TestEnvironment environment;
    ScriptedDialogs dialogs;
    DM_GlobalSession session{environment.programDir()};
    MainWindow window{environment, dialogs, session};

    void usePort(const QString& path)
    {
        ComPortSettings s = window.comPort().settings();
        s.port = path;
        window.comPort().setSettings(s);
    }
    const MainWindowUi& ui() const { return window.ui(); }
    QStringList enabledButtons() const
    {
        QStringList names;
        for (QToolButton* b : window.findChildren<QToolButton*>()) {
            if (b->isEnabled() && !b->text().isEmpty())
                names << b->text();
        }
        names.sort();
        return names;
    }
};
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void startsInItsInitialState();
    void connectRunsTheFirstPoll();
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
    QCOMPARE(f.window.windowTitle(), QString("QVL Battery-Viewer for Pylontec SC0500A-100S (H48050)"));
    QCOMPARE(f.ui().HinweisLabel->text(), QString("select or enter a command"));
    QCOMPARE(f.ui().CommandEdit->text(), QString("help"));
    QCOMPARE(f.ui().CycleTimesLabel->text(), QString("0"));
    QCOMPARE(f.ui().ResetTimeLabel->text(), QString("0"));
    QCOMPARE(f.ui().ExportfilenameLabel->text(), QString("-"));
    QCOMPARE(f.ui().FieldDelimEdit->text(), QString("'"));
    QCOMPARE(f.ui().selCommandCB->count(), 59);
    QCOMPARE(f.ui().selCommandCB->currentIndex(), -1);
    QCOMPARE(f.ui().RzPageControl1->currentWidget(), f.ui().UnitStatPage);
    QCOMPARE(f.enabledButtons(),
             QStringList({"Close", "Config", "Connect", "Export (csv)", "Load", "Port Settings", "Save"}));
    QCOMPARE(f.window.unitNumberList().size(), 100);
    QCOMPARE(f.window.unitNumberList().first(), QString("0"));
    QCOMPARE(f.window.unitNumberList().last(), QString("99"));
    QCOMPARE(f.window.commandEndChars(), QString("$$"));
    QVERIFY(!f.window.unitReceived() && !f.window.statReceived() && !f.window.oracleLoggedOn());
    QVERIFY(!f.window.timer1().isActive());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::connectRunsTheFirstPoll()
{
    SimulatorProcess sim({"--units", "4"});
    Fixture f;
    f.usePort(sim.devicePath());
    QSignalSpy sends(&f.window.comPort(), &ComPort::transmitting);
    f.ui().ConnectBtn->click();
    QVERIFY(f.window.comPort().connected());
    QCOMPARE(f.enabledButtons(),
             QStringList({"Battery Details", "Close", "Config", "Disconnect", "Export (csv)", "Info", "Load",
                          "Port Settings", "Save", "Send", "Statistics"}));
    QVERIFY(f.window.timer1().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(f.window.unitReceived(), 5000);
    QCOMPARE(f.ui().CommandEdit->text(), QString("unit"));
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 5000);
    QCOMPARE(f.ui().CommandEdit->text(), QString("stat"));
    QCOMPARE(f.ui().HinweisLabel->text(), QString("Statistic data show - stat"));
    const auto sent = sends.count();
    QTest::qWait(2500);
    QCOMPARE(sends.count(), sent);
    QVERIFY(f.dialogs.messages.isEmpty());
}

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
    f.window.ConnectBtnClick();
    f.window.timer1().stop();
    for (const QString& command : answered.split(',', Qt::SkipEmptyParts)) {
        f.ui().CommandEdit->setText(command);
        f.ui().SendCmdBtn->click();
        QCOMPARE(device.read(), (command + "\r\n").toLatin1());
        device.write("@\r\n$$\r\npylon>");
        QTRY_VERIFY(command == "unit" ? f.window.unitReceived() : f.window.statReceived());
        f.window.timer1().stop();
    }
    f.window.timer1().stop();
    f.window.Timer1Timer();
    QCOMPARE(device.read(200), tickSends);
}

void TestMainWindow::laterConnectSendsNothing()
{
    SimulatorProcess sim({"--units", "2"});
    Fixture f;
    f.usePort(sim.devicePath());
    f.ui().ConnectBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 6000);
    f.ui().DisconnectBtn->click();
    QVERIFY(!f.window.comPort().connected());
    QSignalSpy sends(&f.window.comPort(), &ComPort::transmitting);
    f.ui().ConnectBtn->click();
    QTest::qWait(1500);
    QCOMPARE(sends.count(), 0);
    QVERIFY(f.window.unitReceived() && f.window.statReceived());
}

void TestMainWindow::terminatorSplitAcrossPiecesCompletesOnce()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.ConnectBtnClick();
    f.window.timer1().stop();
    f.ui().InfoBtn->click();
    QCOMPARE(device.read(), QByteArray("info\r\n"));
    device.write("info\r\n@\r\nDevice name : SC0500A\r\n$");
    QTest::qWait(300);
    QVERIFY(f.ui().BatInfoSummaryEdit->lines().isEmpty());
    device.write("$\r\n\r\npylon>");
    QTRY_COMPARE(f.ui().BatInfoSummaryEdit->lines(),
                 QStringList({"info", "@", "Device name : SC0500A", "$$"}));
    QCOMPARE(f.ui().RzPageControl1->currentWidget(), f.ui().BatInfoPage);
    // A piece after the terminator does not interpret the reply again.
    f.ui().BatInfoSummaryEdit->setLines({"marker"});
    device.write("\r\nmore text $$\r\n");
    QTest::qWait(300);
    QCOMPARE(f.ui().BatInfoSummaryEdit->lines(), QStringList({"marker"}));
}

void TestMainWindow::textBeforeAnySendIsAReplyToo()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.comPort().open();
    device.write("boot banner\r\n");
    QTRY_COMPARE(f.window.receiveBuffer().buffer(), QString("boot banner\r\n"));
    QVERIFY(!f.window.timer1().isActive());
    device.write("ready $$\r\n");
    QTRY_VERIFY(f.window.timer1().isActive()); // the interpreter ran and re-armed the poll
    QCOMPARE(f.ui().ConsoleEdit->lines(), QStringList({"boot banner", "ready $$"}));
    QCOMPARE(f.ui().Console2Edit->lines().mid(0, 2), QStringList({"boot banner", "ready $$"}));
}

void TestMainWindow::commandLinesGoOutAsTyped_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << "" << QByteArray("\r\n");
    QTest::newRow("padded") << "  unit " << QByteArray("  unit \r\n");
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
    f.ui().ConnectBtn->click();
    f.window.timer1().stop();
    device.write("old text");
    QTRY_VERIFY(!f.window.receiveBuffer().buffer().isEmpty());
    f.ui().CommandEdit->setText(commandLine);
    f.ui().SendCmdBtn->click();
    QCOMPARE(device.read(), bytes);
    QVERIFY(f.window.receiveBuffer().buffer().isEmpty());
    QVERIFY(f.ui().ConsoleEdit->lines().isEmpty());
}

void TestMainWindow::receivedBytesAreLatin1WithoutNul()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.comPort().open();
    device.write(QByteArray("caf\xE9\0!", 6));
    QTRY_COMPARE(f.ui().ConsoleEdit->lines(), QStringList({QString("caf") + QChar(0xE9) + "!"}));
}

void TestMainWindow::missingPortReportsOnceAndChangesNothing()
{
    Fixture f;
    f.usePort("/dev/qvl-no-such-port");
    const QStringList before = f.enabledButtons();
    f.ui().ConnectBtn->click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, QString("QVLVavAvurir"));
    QCOMPARE(f.dialogs.messages[0].text, QString("Unable to open com port (Error: 2)"));
    QCOMPARE(f.dialogs.messages[0].icon, UserDialogs::Icon::Error);
    QCOMPARE(f.enabledButtons(), before);
    QVERIFY(!f.window.timer1().isActive());
}

void TestMainWindow::disconnectDuringUnfinishedPollReopens()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.ui().ConnectBtn->click();
    f.ui().DisconnectBtn->click();
    QVERIFY(!f.window.comPort().connected());
    QVERIFY(f.window.timer1().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(f.window.comPort().connected(), 3000);
    QCOMPARE(device.read(), QByteArray("unit\r\n"));
    QVERIFY(!f.ui().ConnectBtn->isEnabled());
    QVERIFY(f.ui().DisconnectBtn->isEnabled());
    for (QToolButton* b : {f.ui().SendCmdBtn, f.ui().BatteryDataBtn, f.ui().InfoBtn, f.ui().StatsBtn})
        QVERIFY(!b->isEnabled());
}

void TestMainWindow::vanishingDeviceClosesThePortAndSaysSoOnce()
{
    SimulatorProcess sim({"--scenario", "vanish"});
    Fixture f;
    f.usePort(sim.devicePath());
    QSignalSpy problems(&f.window, &MainWindow::deviceProblem);
    f.ui().ConnectBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.comPort().connected(), 5000);
    QTRY_COMPARE(problems.count(), 1);
    QVERIFY(problems[0][0].toString().startsWith("Connection lost"));
    QVERIFY(f.ui().StatusMessage->text().startsWith("Connection lost"));
    QVERIFY(f.ui().ConnectBtn->isEnabled());
    QVERIFY(!f.ui().DisconnectBtn->isEnabled());
    QVERIFY(!f.window.timer1().isActive());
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
    f.ui().ConnectBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 8000);
    QCOMPARE(f.window.memoryStore().rowCount(), 3);
    QCOMPARE(f.window.memoryStore().valueText(2, "Unit"), QString("3"));
    QVERIFY(f.ui().CycleTimesLabel->text().toInt() > 0);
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
    f.ui().ConnectBtn->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.ui().CommandEdit->text(), QString("unit"), 3000);
    QTest::qWait(2500);
    // Nothing times out: the poll waits for a terminator that never comes.
    QVERIFY(!f.window.unitReceived());
    QVERIFY(!f.window.timer1().isActive());
    QCOMPARE(sends.count(), 2); // one write of "unit": lamp on, lamp off
    QCOMPARE(f.window.memoryStore().rowCount(), 0);
    if (scenario == "noterm")
        QVERIFY(f.window.receiveBuffer().buffer().contains("Command completed successfully"));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestMainWindow::catalogueChoiceFillsTheCommandLine()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.comPort().open();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    struct Case
    {
        int index;
        QString command;
        QString description;
    };
    for (const Case& c : {Case{0, "dc", "Addr show - adc"}, Case{51, "tdsgcmd", "Test Dsg Cmd - tchgcmd"}}) {
        f.ui().SendCmdBtn->setFocus();
        f.ui().selCommandCB->setCurrentIndex(c.index);
        emit f.ui().selCommandCB->activated(c.index);
        QCOMPARE(f.ui().CommandEdit->text(), c.command);
        QCOMPARE(f.ui().HinweisLabel->text(), c.description);
        QCOMPARE(QApplication::focusWidget(), f.ui().CommandEdit);
    }
    QCOMPARE(device.read(200), QByteArray());
}

void TestMainWindow::hintFollowsTheCommandLine()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.ConnectBtnClick();
    f.window.timer1().stop();
    QLineEdit* edit = f.ui().CommandEdit;
    edit->setText("UNIT");
    QCOMPARE(f.ui().HinweisLabel->text(), QString("Unit data show - unit"));
    edit->setText("unit 1");
    QCOMPARE(f.ui().HinweisLabel->text(), QString());
    // The same text again is no change: the hint stays as it is.
    edit->setText("info");
    f.ui().HinweisLabel->setText("kept");
    f.ui().InfoBtn->click();
    QCOMPARE(f.ui().HinweisLabel->text(), QString("kept"));
    // A tick before any reply sets "stat", then "unit".
    f.window.Timer1Timer();
    QCOMPARE(f.ui().HinweisLabel->text(), QString("Unit data show - unit"));
}

void TestMainWindow::enterInTheThreeFieldsSendsTheCommandLine()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.window.comPort().open();
    f.ui().CommandEdit->setText("pwr");
    for (QLineEdit* field : {f.ui().CommandEdit, f.ui().RzEdit1, f.ui().FieldDelimEdit}) {
        QTest::keyPress(field, Qt::Key_Return);
        QCOMPARE(device.read(150), QByteArray()); // the release counts, not the press
        QTest::keyRelease(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(device.read(), QByteArray("pwr\r\n"));
        QTest::keyRelease(field, Qt::Key_A);
        QCOMPARE(device.read(150), QByteArray());
    }
}

void TestMainWindow::enterWhileDisconnectedReportsPortNotOpen()
{
    Fixture f;
    QTest::keyRelease(f.ui().FieldDelimEdit, Qt::Key_Enter);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, QString("Port Not Open."));
}

void TestMainWindow::closeButtonClosesThePort()
{
    PtyPair device;
    Fixture f;
    f.usePort(device.slavePath());
    f.ui().ConnectBtn->click();
    f.ui().CloseBtn->click();
    QVERIFY(!f.window.comPort().connected());
    QVERIFY(!QFile::exists(f.environment.programDir() + "/QVLVAVAvurir.INI"));
}

void TestMainWindow::portSetupDialogMovesTheConnection()
{
    PtyPair first;
    PtyPair second;
    Fixture f;
    f.usePort(first.slavePath());
    f.ui().ConnectBtn->click();
    f.window.timer1().stop();
    QStringList offered;
    f.dialogs.answerNext([&](QDialog& d) {
        auto& dlg = static_cast<PortSetupDialog&>(d);
        offered << dlg.windowTitle() << dlg.portCombo()->currentText() << dlg.baudCombo()->currentText()
                << dlg.flowCombo()->currentText();
        dlg.portCombo()->setCurrentText(second.slavePath()); // any path can be typed
        dlg.baudCombo()->setCurrentText("57600");
        return int(QDialog::Accepted);
    });
    f.ui().SettingsBtn->click();
    QCOMPARE(offered, QStringList({"Setup", first.slavePath(), "115200", "None"}));
    QVERIFY(f.window.comPort().connected());
    QCOMPARE(f.window.comPort().settings().baudRate, 57600);
    f.ui().SendCmdBtn->click();
    QCOMPARE(second.read(), QByteArray("help\r\n"));
    // Cancel changes nothing; the file is not written either way.
    f.dialogs.answerNext([](QDialog& d) {
        static_cast<PortSetupDialog&>(d).baudCombo()->setCurrentText("300");
        return int(QDialog::Rejected);
    });
    f.ui().SettingsBtn->click();
    QCOMPARE(f.window.comPort().settings().baudRate, 57600);
    QVERIFY(!QFile::exists(f.environment.programDir() + "/QVLVAVAvurir.INI"));
}

void TestMainWindow::realFramingsReachEveryViewWhole()
{
    SimulatorProcess sim({"--line-ends", "mixed", "--debug-prompt", "--page", "20", "--units", "3"});
    Fixture f;
    f.usePort(sim.devicePath());
    f.ui().ConnectBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 8000);
    QCOMPARE(f.window.memoryStore().rowCount(), 3);
    // Konsole 2 is single-spaced: the unit rows follow each other.
    const QStringList transcript = f.ui().Console2Edit->lines();
    const qsizetype header = transcript.indexOf(transcript.filter("Index").value(0));
    QVERIFY(header >= 0);
    QVERIFY(transcript[header + 1].startsWith("1 ") && transcript[header + 2].startsWith("2 "));
    f.ui().InfoBtn->click();
    QTRY_COMPARE(f.ui().RzPageControl1->currentWidget(), f.ui().BatInfoPage);
    const QStringList info = f.ui().BatInfoSummaryEdit->lines();
    QCOMPARE(info.last(), QString("$$"));
    QVERIFY(info.filter("pylon").isEmpty());
    // A paged help shows whole in Konsole 1 without anyone pressing a key.
    f.ui().CommandEdit->setText("help");
    f.ui().SendCmdBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.ui().ConsoleEdit->lines().contains("  tvolt"), 5000);
    QTRY_VERIFY(f.ui().ConsoleEdit->lines().contains("$$"));
    QVERIFY(f.ui().ConsoleEdit->lines().contains("  dc"));
    QVERIFY(f.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
