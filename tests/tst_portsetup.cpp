/*
 * Checks the model behind the serial port list and the setup dialog that shows it in an editable
 * combo box. init() gives each test a new temporary folder; the tests put device files and links
 * into it and hand the model a lambda returning m_systemDevices together with the path of the link
 * folder. The model's rows are compared directly first, then through the dialog's combo box and
 * the settings the dialog returns. A test has to fill the folder and the device list before it
 * builds the list, or refresh the dialog afterwards.
 */
#include "ui/console/PortSetupDialog.h"
#include "ui/console/SerialPortList.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFile.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The port list: devices and their stable names side by side, against a
// folder standing in for /dev/serial/by-id.
class TestPortSetup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void listsDevicesBesideStableNames();
    void emptyOrMissingStableFolder();
    void dialogChoosesARowsOwnName();
    void refreshFindsANewAdapterAndKeepsTheTypedPort();
    void networkPortIsKeptShownAndSavedAsTyped_data();
    void networkPortIsKeptShownAndSavedAsTyped();
    void typingANetworkPortSetsTheLineFields();

private:
    QString device(const QString& name);
    void link(const QString& stableName, const QString& target);
    QStringList rows(const SerialPortList& list, int role) const;

    // Held by pointer so that init() can put a new folder in its place; replacing it deletes the
    // old folder with its files and links.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_byId;
    // The lambdas capture this and not a copy, so a list sees the value at the moment it asks.
    QStringList m_systemDevices;
};

// Qt Test runs this before each test function and before each data row, so the two network port
// rows do not share files either.
void TestPortSetup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Derived from the new folder, so m_dir must be replaced first.
    m_byId = m_dir->filePath("serial/by-id");
    QVERIFY(QDir().mkpath(m_byId));
    m_systemDevices.clear();
}

// An empty ordinary file is enough to stand for a device. It is closed when the QFile goes out of
// scope and stays until m_dir is replaced.
QString TestPortSetup::device(const QString& name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// The target need not exist: a symbolic link is made all the same, which the test of a pulled
// adapter relies on. A failed check leaves this helper, not the calling test.
void TestPortSetup::link(const QString& stableName, const QString& target)
{
    QVERIFY(QFile::link(target, m_byId + "/" + stableName));
}

QStringList TestPortSetup::rows(const SerialPortList& list, int role) const
{
    QStringList out;
    for (int row = 0; row < list.rowCount(); ++row)
        out << list.data(list.index(row), role).toString();
    return out;
}

void TestPortSetup::listsDevicesBesideStableNames()
{
    const QString usb = device("ttyUSB0");
    const QString acm = device("ttyACM0");
    const QString builtin = device("ttyS0");
    m_systemDevices = {usb, builtin};
    link("usb-FTDI_FT232R_A1-if00-port0", usb);
    link("usb-Prolific_B2-if00", acm);                 // found only through its stable name
    link("usb-gone-if00", m_dir->filePath("ttyUSB9")); // dangling: the adapter was pulled
    const SerialPortList list([this] { return m_systemDevices; }, m_byId);
    // The tester checks the model against Qt's rules for item models and turns a breach into a
    // test failure.
    QAbstractItemModelTester tester(const_cast<SerialPortList*>(&list),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString acmStable = m_byId + "/usb-Prolific_B2-if00";
    const QString usbStable = m_byId + "/usb-FTDI_FT232R_A1-if00-port0";
    // The rows come sorted by device path, not in the order given: ttyACM0, ttyS0, ttyUSB0. A
    // stable name follows its device, so three devices and two names make five rows, and the
    // dangling link adds none.
    QCOMPARE(rows(list, Qt::EditRole), (QStringList{acm, acmStable, builtin, usb, usbStable}));
    // A row shows its counterpart in brackets; ttyS0 has no stable name and stands alone.
    QCOMPARE(rows(list, Qt::DisplayRole),
             (QStringList{acm + "   (usb-Prolific_B2-if00)", acmStable + "   (" + acm + ")", builtin,
                          usb + "   (usb-FTDI_FT232R_A1-if00-port0)", usbStable + "   (" + usb + ")"}));
}

void TestPortSetup::emptyOrMissingStableFolder()
{
    const QString usb = device("ttyUSB0");
    m_systemDevices = {usb};
    // init() made this folder, and nothing was linked into it.
    const SerialPortList empty([this] { return m_systemDevices; }, m_byId);
    QCOMPARE(rows(empty, Qt::DisplayRole), QStringList{usb});
    // No USB adapter was ever plugged in: udev has not made the folder.
    const SerialPortList missing([this] { return m_systemDevices; }, m_dir->filePath("no/such/folder"));
    QCOMPARE(rows(missing, Qt::EditRole), QStringList{usb});
}

void TestPortSetup::dialogChoosesARowsOwnName()
{
    const QString usb = device("ttyUSB0");
    m_systemDevices = {usb};
    link("usb-FTDI_A1-if00-port0", usb);
    ComPortSettings current;
    current.port = "/dev/ttyS4"; // not listed: stays as typed
    PortSetupDialog dialog(current, new SerialPortList([this] { return m_systemDevices; }, m_byId));
    QComboBox* port = dialog.portCombo();
    QCOMPARE(port->currentText(), QString("/dev/ttyS4"));
    QCOMPARE(dialog.settings().port, QString("/dev/ttyS4"));
    // The device and its stable name; the port from the settings added no row of its own.
    QCOMPARE(port->count(), 2);
    port->setCurrentIndex(1);
    // The edit holds the stable name alone; the list showed the device beside it.
    QCOMPARE(port->currentText(), m_byId + "/usb-FTDI_A1-if00-port0");
    QCOMPARE(dialog.settings().port, m_byId + "/usb-FTDI_A1-if00-port0");
    QVERIFY(port->itemData(1, Qt::DisplayRole).toString().endsWith("(" + usb + ")"));
    port->setCurrentIndex(0);
    QCOMPARE(dialog.settings().port, usb);
    // Named by its label, as a screen reader on Linux names a combo box.
    QStringList labels;
    // Each relation pairs an interface with the kind of relation; the first half is the label that
    // names the combo box.
    for (const auto& relation : QAccessible::queryAccessibleInterface(port)->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    QVERIFY2(labels.contains("Port"), qPrintable(labels.join(" | ")));
}

void TestPortSetup::refreshFindsANewAdapterAndKeepsTheTypedPort()
{
    ComPortSettings current;
    current.port = "/dev/ttyUSB0";
    PortSetupDialog dialog(current, new SerialPortList([this] { return m_systemDevices; }, m_byId));
    // No device and no link exists yet, so the list starts empty although the settings name a
    // port.
    QCOMPARE(dialog.portCombo()->count(), 0);
    // Differs from the port in the settings, so the last check can tell kept typing from a reset
    // to the old value.
    dialog.portCombo()->setCurrentText("/dev/typed");
    const QString acm = device("ttyACM0");
    link("usb-Arduino_C3-if00", acm);
    QVERIFY(dialog.refreshButton());
    QCOMPARE(dialog.refreshButton()->text(), QString("&Refresh"));
    dialog.refreshButton()->click();
    // m_systemDevices is still empty: both rows come from the one link, the device at 0 and its
    // stable name at 1.
    QCOMPARE(dialog.portCombo()->count(), 2);
    QCOMPARE(dialog.portCombo()->itemText(1), m_byId + "/usb-Arduino_C3-if00");
    QCOMPARE(dialog.portCombo()->currentText(), QString("/dev/typed"));
}

void TestPortSetup::networkPortIsKeptShownAndSavedAsTyped_data()
{
    // rawBridge says whether the line fields must be disabled for that name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rawBridge");
    QTest::newRow("raw bridge") << "tcp://192.168.1.20:4001" << true;
    QTest::newRow("telnet com port") << "rfc2217://bridge.local:2217" << false;
}

void TestPortSetup::networkPortIsKeptShownAndSavedAsTyped()
{
    QFETCH(QString, name);
    QFETCH(bool, rawBridge);
    m_systemDevices = {device("ttyUSB0")};
    ComPortSettings current;
    current.port = name;
    PortSetupDialog dialog(current, new SerialPortList([this] { return m_systemDevices; }, m_byId));
    QCOMPARE(dialog.portCombo()->currentText(), name);
    // A raw bridge keeps its own line settings; a COM-port server takes ours.
    for (QComboBox* field : {dialog.baudCombo(), dialog.dataBitsCombo(), dialog.stopBitsCombo(),
                             dialog.parityCombo(), dialog.flowCombo()})
        QCOMPARE(field->isEnabled(), !rawBridge);
    // Disabling a widget stops the user's input, not these setters, so the same values can be
    // chosen and read back for both kinds of port.
    dialog.baudCombo()->setCurrentText("9600");
    // Index 2 stands for two stop bits here and, in the parity box below, for even parity, as the
    // checks on chosen show.
    dialog.stopBitsCombo()->setCurrentIndex(2);
    dialog.parityCombo()->setCurrentIndex(2);
    const ComPortSettings chosen = dialog.settings();
    QCOMPARE(chosen.port, name);
    QCOMPARE(chosen.baudRate, 9600);
    QCOMPARE(chosen.stopBits, StopBits::Two);
    QCOMPARE(chosen.parity, Parity::Even);

    const QString path = m_dir->filePath(SettingsFile::FileName);
    IniFile written(path);
    SettingsFile::writePort(written, chosen);
    // The file has to be on disk before a second IniFile reads it below.
    written.save();
    QVERIFY(written.lines().contains("Port=" + name));
    // Read through a new IniFile and fresh settings, so the port name can have come from nowhere
    // but the file.
    const ComPortSettings read = SettingsFile::readPort(IniFile(path), ComPortSettings());
    QCOMPARE(read.port, name);
    QCOMPARE(read.baudRate, 9600);
    PortSetupDialog again(read, new SerialPortList([this] { return m_systemDevices; }, m_byId));
    QCOMPARE(again.portCombo()->currentText(), name);
}

void TestPortSetup::typingANetworkPortSetsTheLineFields()
{
    m_systemDevices = {device("ttyUSB0")};
    ComPortSettings current;
    current.port = "/dev/ttyUSB0";
    PortSetupDialog dialog(current, new SerialPortList([this] { return m_systemDevices; }, m_byId));
    QVERIFY(dialog.baudCombo()->isEnabled());
    QLineEdit* edit = dialog.portCombo()->lineEdit();
    edit->clear();
    // The keys arrive one at a time, so the dialog also sees unfinished names such as "tcp:" on
    // the way.
    QTest::keyClicks(edit, "tcp://10.0.0.7:23");
    // By default an editable combo box adds the entered text to its list on Return, which is why
    // the count is checked below.
    QTest::keyClick(edit, Qt::Key_Return);
    // Used as typed, not added to the list of devices.
    QCOMPARE(dialog.portCombo()->currentText(), QString("tcp://10.0.0.7:23"));
    QCOMPARE(dialog.portCombo()->count(), 1);
    QVERIFY(!dialog.baudCombo()->isEnabled());
    QVERIFY(!dialog.flowCombo()->isEnabled());
    QCOMPARE(dialog.settings().port, QString("tcp://10.0.0.7:23"));
    // With all text selected the first key replaces the old name. No Return follows this time: the
    // fields must follow the typing alone.
    edit->selectAll();
    QTest::keyClicks(edit, "rfc2217://10.0.0.7:2217");
    QVERIFY(dialog.baudCombo()->isEnabled());
    QVERIFY(dialog.flowCombo()->isEnabled());
    QCOMPARE(dialog.settings().port, QString("rfc2217://10.0.0.7:2217"));
    edit->selectAll();
    QTest::keyClicks(edit, "/dev/ttyS1");
    QVERIFY(dialog.baudCombo()->isEnabled());
    QCOMPARE(dialog.settings().port, QString("/dev/ttyS1"));
}

QTEST_MAIN(TestPortSetup)
#include "tst_portsetup.moc"
