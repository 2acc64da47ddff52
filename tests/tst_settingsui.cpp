/*
 * Drives the settings part of the main window through its buttons: saving, loading, and the line
 * configuration dialog. A fixture builds a window around a settings file, a test clicks, and the
 * results are read from the file, the port settings, the widgets and the messages that the
 * fixture's dialogs object collects. Dialog tests register a handler with answerNext() before the
 * click that opens the dialog; the handler edits or inspects it and returns the result code.
 * Pseudo-terminal pairs stand in for serial devices, and special folders make writes fail.
 */
#include "PtyPair.h"
#include "ReadOnlyFolder.h"
#include "SmallFileSystem.h"
#include "TestWindow.h"
#include "ui/widgets/SplitterPosition.h"
#include "core/console/ComPort.h"
#include "ui/widgets/EnterEdit.h"
#include "ui/settings/LineConfigDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

#include "TestFiles.h"
#include <QToolButton>

namespace {
// Compared byte for byte, so a changed default, a renamed key or a new order of keys shows up in
// the save tests. It also serves as a valid starting file.
const QByteArray ExampleFile = "[ComPort]\n"
                               "Port=/dev/ttyUSB0\n"
                               "BaudRate=115200\n"
                               "StopBits=1\n"
                               "DataBits=8\n"
                               "Parity=None\n"
                               "FlowControl=None\n"
                               "EventChar=#0\n"
                               "DiscardNull=Yes\n"
                               "Parity.Check=No\n"
                               "Parity.Replace=No\n"
                               "Parity.ReplaceChar=#0\n"
                               "Buffer.OutputSize=2048\n"
                               "Buffer.InputSize=2048\n"
                               "Timeouts.ReadInterval=-1\n"
                               "Timeouts.ReadTotalConstant=0\n"
                               "Timeouts.ReadTotalMultiplier=0\n"
                               "Timeouts.WriteTotalConstant=1000\n"
                               "Timeouts.WriteTotalMultiplier=100\n"
                               "FlowControl.ControlRTS=Disable\n"
                               "FlowControl.ControlDTR=Enable\n"
                               "FlowControl.DSRSensitivity=No\n"
                               "FlowControl.OutCTSFlow=No\n"
                               "FlowControl.OutDSRFlow=No\n"
                               "FlowControl.TxContinueOnXoff=No\n"
                               "FlowControl.XonXoffIn=No\n"
                               "FlowControl.XonXoffOut=No\n"
                               "FlowControl.XoffChar=#19\n"
                               "FlowControl.XonChar=#17\n"
                               "[ORACLE]\n"
                               "useOracleDatabase=0\n"
                               "autoExport=0\n"
                               "[UI_Details]\n"
                               "TopVertSplitter=745\n"
                               "BottomSplitter=528\n"
                               "[Config]\n"
                               "cmdEndChar=$$\n";

using Fixture = TestWindow;
using DialogStep = std::function<void(LineConfigDialog&)>;
} // namespace

class TestSettingsUi : public QObject
{
    Q_OBJECT
private slots:
    void saveAfterFirstStartWritesTheExampleFile();
    void unknownLinesSurviveASave();
    void readOnlyFolderKeepsTheOldFile();
    void fullDiskKeepsTheOldFile();
    void valueWithALineBreakIsNotSaved_data();
    void valueWithALineBreakIsNotSaved();
    void loadSetsOptionsAndDefaults();
    void loadWhileConnectedMovesThePort();
    void loadToAMissingPortFailsAndStops();
    void dialogOpensOnTheCurrentValues();
    void dialogFieldsWriteBoldFixedWidth();
    void dialogAdjustAppliesCancelKeeps();
    void dialogConversionErrorStopsAtTheField();
    void dialogEnterAndArrowsMoveTheFocus();
};

void TestSettingsUi::saveAfterFirstStartWritesTheExampleFile()
{
    // Built without file contents, so the values saved are the program's defaults.
    Fixture f;
    f.ui().saveButton->click();
    QCOMPARE(readFile(f.settingsPath()), ExampleFile);
    // The second save meets a file that already exists and must neither repeat keys nor move them.
    f.ui().saveButton->click();
    QCOMPARE(readFile(f.settingsPath()), ExampleFile);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestSettingsUi::unknownLinesSurviveASave()
{
    // Holds a comment line, two keys and a section that the program does not write itself, and
    // leaves out most of the keys it does.
    Fixture f(QByteArray(
        "; written by hand\n[ComPort]\nPort=/dev/ttyS1\nMyKey=keep me\nCustomBaudRate=57600\n[Mine]\na=b\n"));
    QCOMPARE(f.window.comPort().settings().port, QString("/dev/ttyS1"));
    f.ui().saveButton->click();
    const QByteArray saved = readFile(f.settingsPath());
    // Existing lines keep their place, and missing keys are added at the end of their section:
    // BaudRate follows CustomBaudRate, the last line of [ComPort] in the old file.
    QVERIFY(saved.startsWith("; written by hand\n[ComPort]\nPort=/dev/ttyS1\nMyKey=keep "
                             "me\nCustomBaudRate=57600\nBaudRate=115200\n"));
    QVERIFY(saved.contains("[Mine]\na=b\n"));
}

void TestSettingsUi::readOnlyFolderKeepsTheOldFile()
{
    Fixture f(QByteArray("[Config]\ncmdEndChar=##\n"));
    {
        // The inner block limits the guard to the save, so it is gone before the file is read
        // back.
        ReadOnlyFolder readOnly(f.environment.programDir());
        f.ui().saveButton->click();
    }
    QCOMPARE(f.dialogs.messages.size(), 1);
    const QString text = f.dialogs.messages[0].text;
    // Only the start of the message and the system's reason are checked; what else surrounds the
    // reason is left open.
    QVERIFY2(
        text.startsWith(QString("Failed to store settings: Cannot write \"%1\": ").arg(f.settingsPath())),
        qPrintable(text));
    QVERIFY2(text.contains("Permission denied", Qt::CaseInsensitive), qPrintable(text));
    // The old bytes must survive in full: a save that emptied or shortened the file before failing
    // would be caught here.
    QCOMPARE(readFile(f.settingsPath()), QByteArray("[Config]\ncmdEndChar=##\n"));
}

void TestSettingsUi::fullDiskKeepsTheOldFile()
{
    SmallFileSystem disk;
    // Without the small file system there is nothing to fill, so the test is skipped with the
    // reason and not failed.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    Fixture f;
    const QByteArray old = "[ComPort]\nPort=/dev/ttyS1\nMyKey=keep me\n[Config]\ncmdEndChar=##\n";
    const QString path = writeFile(disk.path() + "/QVLVAVAvurir.INI", old);
    // Changed after the window was built. The save has to ask for the folder when the button is
    // clicked, as the path in the expected message shows.
    f.environment.setProgramDir(disk.path());
    // Filled only after the old file has been written, which itself needs space.
    QVERIFY(disk.fill());
    f.ui().saveButton->click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QString("Failed to store settings: Cannot write \"%1\": No space left on device.").arg(path));
    QCOMPARE(readFile(path), old);
    // A failed save must not leave the success text in the status line.
    QVERIFY(!f.ui().statusLabel->text().startsWith("Settings saved"));
}

// Each row makes one value unwritable and leaves the other normal. The messages differ in their
// beginning: the port's carries "Failed to store settings:", the terminator's does not. The %1 is
// filled with the settings path later, since it is not known here.
void TestSettingsUi::valueWithALineBreakIsNotSaved_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("endChars");
    QTest::addColumn<QString>("message");
    // Written as it is, the text after the break would be read back as the start of an [ORACLE]
    // section.
    QTest::newRow("port name") << "/dev/ttyUSB0\n[ORACLE]"
                               << "$$"
                               << "Failed to store settings: Cannot write Port in [ComPort] of \"%1\": "
                                  "the value holds a line break, which would split it.";
    QTest::newRow("reply terminator") << "/dev/ttyUSB0"
                                      << "$$\r\n"
                                      << "Cannot write cmdEndChar in [Config] of \"%1\": "
                                         "the value holds a line break, which would split it.";
}

void TestSettingsUi::valueWithALineBreakIsNotSaved()
{
    QFETCH(QString, port);
    QFETCH(QString, endChars);
    QFETCH(QString, message);
    Fixture f(ExampleFile);
    ComPortSettings settings = f.window.comPort().settings();
    settings.port = port;
    // Set directly on the port, so the bad value reaches the save without passing through the
    // dialog.
    f.window.comPort().setSettings(settings);
    f.window.setTerminator(endChars);
    f.ui().saveButton->click();
    // One refused value gives one message, not a further one for each section.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, message.arg(f.settingsPath()));
    // Whatever was saved before the refused value, the file still reads as it did.
    f.window.setTerminator("%%");
    f.ui().loadButton->click();
    QCOMPARE(f.window.terminator(), QString("$$"));
    QCOMPARE(readFile(f.settingsPath()), ExampleFile);
}

void TestSettingsUi::loadSetsOptionsAndDefaults()
{
    // Leaves out both splitter keys, so the positions checked below are the defaults 745 and 528.
    Fixture f(QByteArray("[ORACLE]\nautoExport=1\n[Config]\ncmdEndChar=##\n"));
    QVERIFY(f.ui().autoExportBox->isChecked());
    QCOMPARE(f.window.terminator(), QString("##"));
    QCOMPARE(f.window.topVertSplitter().position(), 745);
    QCOMPARE(f.window.bottomSplitter().position(), 528);
    writeFile(f.settingsPath(), "[Config]\ncmdEndChar=%%\n[UI_Details]\nBottomSplitter=300\n");
    f.ui().loadButton->click();
    // The new file has no autoExport, and loading it switches the box off: a missing key brings
    // back the default and does not keep the current value.
    QVERIFY(!f.ui().autoExportBox->isChecked());
    QCOMPARE(f.window.terminator(), QString("%%"));
    QCOMPARE(f.window.bottomSplitter().position(), 300);
    QVERIFY(f.dialogs.messages.isEmpty());
}

// Connects to one pseudo-terminal, then loads a file that names another. The open connection has
// to move to the new port with the new baud rate.
void TestSettingsUi::loadWhileConnectedMovesThePort()
{
    // Declared before the fixture, so both pairs outlive the window that has their ports open;
    // locals are destroyed in reverse order.
    PtyPair first;
    PtyPair second;
    Fixture f;
    writeFile(f.settingsPath(), "[ComPort]\nPort=" + first.slavePath().toLatin1() + "\n");
    f.ui().loadButton->click();
    f.ui().connectButton->click();
    // Stopped so that nothing this delay would start can mix with the bytes compared below.
    f.window.firstPollDelay().stop();
    writeFile(f.settingsPath(), "[ComPort]\nPort=" + second.slavePath().toLatin1() + "\nBaudRate=9600\n");
    f.ui().loadButton->click();
    QVERIFY(f.window.comPort().connected());
    QCOMPARE(f.window.comPort().settings().baudRate, 9600);
    f.ui().sendButton->click();
    // The test types no command: help is what the window sends by itself, ended by CR LF.
    QCOMPARE(second.read(), QByteArray("help\r\n"));
    // Nothing was read from the first pair before, so this also shows that no byte went there
    // between connecting and the load.
    QCOMPARE(first.read(100), QByteArray());
}

void TestSettingsUi::loadToAMissingPortFailsAndStops()
{
    PtyPair device;
    Fixture f;
    writeFile(f.settingsPath(), "[ComPort]\nPort=" + device.slavePath().toLatin1() + "\n");
    f.ui().loadButton->click();
    f.ui().connectButton->click();
    f.window.firstPollDelay().stop();
    // Changes the terminator along with the port, so that the last check can tell how far the load
    // got.
    writeFile(f.settingsPath(), "[ComPort]\nPort=/dev/qvl-gone\n[Config]\ncmdEndChar=##\n");
    f.ui().loadButton->click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, QString("Failed to load settings."));
    // The old device still exists, yet the connection is closed: a failed move does not fall back
    // to the previous port.
    QVERIFY(!f.window.comPort().connected());
    QCOMPARE(f.window.terminator(), QString("$$")); // the own sections were not read
}

void TestSettingsUi::dialogOpensOnTheCurrentValues()
{
    Fixture f;
    QStringList shown;
    // Reads the dialog while it is open and leaves plain texts behind, so that the checks can run
    // after it has closed. The cast is unchecked and relies on lineConfigButton opening a
    // LineConfigDialog.
    const auto capture = [&shown](QDialog& d) {
        auto& dlg = static_cast<LineConfigDialog&>(d);
        shown = QStringList{dlg.windowTitle(),
                            dlg.terminatorEdit->text(),
                            dlg.outputBufferSizeEdit->text(),
                            dlg.readIntervalEdit->text(),
                            dlg.flowControlBox->currentText(),
                            dlg.dtrControlBox->currentText(),
                            dlg.rtsControlBox->currentText()};
        // Adds the check boxes after the seven texts, which puts the flow, DTR and RTS choices at
        // positions 4 to 6.
        for (QCheckBox* c : dlg.findChildren<QCheckBox*>())
            shown << (c->isChecked() ? "on" : "off");
    };
    // Registered before the click because the dialog is answered during it. For the same reason
    // the handler may hold references to locals of the test.
    f.dialogs.answerNext([&](QDialog& d) {
        capture(d);
        return int(QDialog::Rejected);
    });
    f.ui().lineConfigButton->click();
    QCOMPARE(shown, QStringList({"QVLVavAvurir Settings", "$$", "2048", "-1", "None", "Enable", "Disable",
                                 "off", "off", "off", "off", "off", "off"}));
    // A port whose flags fit no summary opens with "None"; Adjust without changes keeps the flags.
    ComPortSettings s = f.window.comPort().settings();
    // The summary box has no entry for this combination, so it shows the same "None" as before
    // although the RTS control differs.
    s.controlRts = RtsControl::Toggle;
    f.window.comPort().setSettings(s);
    f.dialogs.answerNext([&](QDialog& d) {
        capture(d);
        return int(QDialog::Accepted);
    });
    f.ui().lineConfigButton->click();
    QCOMPARE(shown.mid(4, 3), QStringList({"None", "Enable", "Toggle"}));
    // Accepting must write the detail fields. Deriving the flags from the "None" in the summary
    // box would lose Toggle.
    QCOMPARE(f.window.comPort().settings().controlRts, RtsControl::Toggle);
}

void TestSettingsUi::dialogFieldsWriteBoldFixedWidth()
{
    LineConfigDialog dialog;
    const QList<QWidget*> fields = {dialog.terminatorEdit,          dialog.outputBufferSizeEdit,
                                    dialog.readIntervalEdit, dialog.flowControlBox,
                                    dialog.dtrControlBox,           dialog.rtsControlBox};
    for (const QWidget* field : fields) {
        // QFontInfo describes the font actually used, not the one asked for, so a replacement font
        // without fixed pitch fails here.
        const QFontInfo shown(field->font());
        QVERIFY2(shown.fixedPitch() && shown.bold() && shown.pixelSize() == 15,
                 qPrintable(field->objectName() + ": " + shown.family()));
    }
}

void TestSettingsUi::dialogAdjustAppliesCancelKeeps()
{
    Fixture f;
    // Shared by both runs, so that cancelling and accepting are tested with the same edits.
    const DialogStep changeAll = [](LineConfigDialog& dlg) {
        dlg.terminatorEdit->clear();
        dlg.outputBufferSizeEdit->setText("2049");
        dlg.readIntervalEdit->setText("0x10");
        // Chosen before the detail fields, because picking a summary may change them; the edits
        // that follow have the last word.
        dlg.flowControlBox->setCurrentText("Hardware");
        dlg.dtrControlBox->setCurrentText("Handshake");
        dlg.rtsControlBox->setCurrentText("Disable");
        dlg.ctsOutFlowBox->setChecked(false);
        dlg.xonXoffInBox->setChecked(true);
    };
    // A copy, so it still holds the old values after the dialog has closed.
    const ComPortSettings before = f.window.comPort().settings();
    f.dialogs.answerNext([&](QDialog& d) {
        changeAll(static_cast<LineConfigDialog&>(d));
        return int(QDialog::Rejected);
    });
    f.ui().lineConfigButton->click();
    QVERIFY(f.window.comPort().settings() == before);
    QCOMPARE(f.window.terminator(), QString("$$"));

    f.dialogs.answerNext([&](QDialog& d) {
        changeAll(static_cast<LineConfigDialog&>(d));
        return int(QDialog::Accepted);
    });
    f.ui().lineConfigButton->click();
    const ComPortSettings& s = f.window.comPort().settings();
    // An empty terminator is a legal value and does not fall back to "$$".
    QCOMPARE(f.window.terminator(), QString());
    // 2049 was typed and 2048 is the result, whereas the 4096 in the next test is taken as typed.
    QCOMPARE(s.outputSize, 2048);
    // The field accepts hexadecimal: 0x10 is 16.
    QCOMPARE(s.readInterval, 16);
    QCOMPARE(s.controlDtr, DtrControl::Handshake);
    QCOMPARE(s.controlRts, RtsControl::Disable); // the details win over "Hardware"
    QVERIFY(!s.outCtsFlow);
    QVERIFY(s.xonXoffIn);
    f.ui().saveButton->click();
    // The line breaks on both sides prove that the key is written with nothing after the equals
    // sign and is not dropped.
    QVERIFY(readFile(f.settingsPath()).contains("\ncmdEndChar=\n"));
}

// The fields are applied one after another and the first that does not convert ends the run. What
// was applied before it stays: nothing is rolled back.
void TestSettingsUi::dialogConversionErrorStopsAtTheField()
{
    Fixture f;
    f.dialogs.answerNext([](QDialog& d) {
        auto& dlg = static_cast<LineConfigDialog&>(d);
        dlg.terminatorEdit->setText("#");
        dlg.outputBufferSizeEdit->setText("4096");
        // The two fields set before this one are valid and the DTR choice after it is too, so the
        // results show where applying stopped.
        dlg.readIntervalEdit->setText("soon");
        dlg.dtrControlBox->setCurrentText("Disable");
        return int(QDialog::Accepted);
    });
    f.ui().lineConfigButton->click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, QString("'soon' is not a valid integer value."));
    QCOMPARE(f.window.terminator(), QString("#"));
    QCOMPARE(f.window.comPort().settings().outputSize, 4096);
    // The field that failed keeps its old value, -1, and the DTR control is never reached and
    // stays at Enable.
    QCOMPARE(f.window.comPort().settings().readInterval, -1);
    QCOMPARE(f.window.comPort().settings().controlDtr, DtrControl::Enable);
}

void TestSettingsUi::dialogEnterAndArrowsMoveTheFocus()
{
    Fixture f;
    // The handler only collects results, and the checks follow after the click: QVERIFY and
    // QCOMPARE leave their function with a plain return, which does not fit a lambda that returns
    // int.
    QList<QWidget*> focus;
    QList<bool> moves;
    bool stayedOpen = false;
    QString typed;
    LineConfigDialog* seen = nullptr;
    f.dialogs.answerNext([&](QDialog& d) {
        auto& dlg = static_cast<LineConfigDialog&>(d);
        // Serves as proof that the handler ran; after the dialog has closed, the pointer is tested
        // for null but not followed.
        seen = &dlg;
        dlg.show();
        // Keyboard focus needs an active window. If the dialog does not become active, moves stays
        // empty and the comparison after the click fails.
        if (!QTest::qWaitForWindowActive(&dlg))
            return int(QDialog::Rejected);
        dlg.terminatorEdit->setFocus();
        QTest::keyClick(dlg.terminatorEdit, Qt::Key_Return);
        focus << QApplication::focusWidget();
        // Noted right after Return, since that key would normally press a dialog's default button
        // and close it.
        stayedOpen = dlg.isVisible();
        QTest::keyClick(dlg.outputBufferSizeEdit, Qt::Key_Down);
        focus << QApplication::focusWidget();
        QTest::keyClick(dlg.readIntervalEdit, Qt::Key_Up);
        focus << QApplication::focusWidget();
        dlg.outputBufferSizeEdit->clear();
        // Typed key by key, because setText() would bypass the filter on key presses; the x is
        // dropped and 21 remains.
        QTest::keyClicks(dlg.outputBufferSizeEdit, "2x1");
        typed = dlg.outputBufferSizeEdit->text();
        // Compared while the dialog and its fields still exist.
        moves = {focus[0] == dlg.outputBufferSizeEdit, focus[1] == dlg.readIntervalEdit,
                 focus[2] == dlg.outputBufferSizeEdit};
        return int(QDialog::Rejected);
    });
    f.ui().lineConfigButton->click();
    QVERIFY(seen);
    // Enter: to the output buffer size; Down: to the read interval; Up: back.
    QCOMPARE(moves, QList<bool>({true, true, true}));
    QVERIFY(stayedOpen);            // Enter did not close the dialog
    QCOMPARE(typed, QString("21")); // digits only
}

// Widgets need a QApplication, which this macro creates, unlike the guiless variant.
QTEST_MAIN(TestSettingsUi)
#include "tst_settingsui.moc"
