#include "ui/console/PortSetupDialog.h"
#include "core/console/SerialPortList.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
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

private:
    QString device(const QString& name);
    void link(const QString& stableName, const QString& target);
    QStringList rows(const SerialPortList& list, int role) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_byId;
    QStringList m_systemDevices;
};

void TestPortSetup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_byId = m_dir->filePath("serial/by-id");
    QVERIFY(QDir().mkpath(m_byId));
    m_systemDevices.clear();
}

QString TestPortSetup::device(const QString& name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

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
    QAbstractItemModelTester tester(const_cast<SerialPortList*>(&list),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString acmStable = m_byId + "/usb-Prolific_B2-if00";
    const QString usbStable = m_byId + "/usb-FTDI_FT232R_A1-if00-port0";
    QCOMPARE(rows(list, Qt::EditRole), (QStringList{acm, acmStable, builtin, usb, usbStable}));
    QCOMPARE(rows(list, Qt::DisplayRole),
             (QStringList{acm + "   (usb-Prolific_B2-if00)", acmStable + "   (" + acm + ")", builtin,
                          usb + "   (usb-FTDI_FT232R_A1-if00-port0)", usbStable + "   (" + usb + ")"}));
}

void TestPortSetup::emptyOrMissingStableFolder()
{
    const QString usb = device("ttyUSB0");
    m_systemDevices = {usb};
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
    for (const auto& relation : QAccessible::queryAccessibleInterface(port)->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    QVERIFY2(labels.contains("Port"), qPrintable(labels.join(" | ")));
}

void TestPortSetup::refreshFindsANewAdapterAndKeepsTheTypedPort()
{
    ComPortSettings current;
    current.port = "/dev/ttyUSB0";
    PortSetupDialog dialog(current, new SerialPortList([this] { return m_systemDevices; }, m_byId));
    QCOMPARE(dialog.portCombo()->count(), 0);
    dialog.portCombo()->setCurrentText("/dev/typed");
    const QString acm = device("ttyACM0");
    link("usb-Arduino_C3-if00", acm);
    QVERIFY(dialog.refreshButton());
    QCOMPARE(dialog.refreshButton()->text(), QString("&Refresh"));
    dialog.refreshButton()->click();
    QCOMPARE(dialog.portCombo()->count(), 2);
    QCOMPARE(dialog.portCombo()->itemText(1), m_byId + "/usb-Arduino_C3-if00");
    QCOMPARE(dialog.portCombo()->currentText(), QString("/dev/typed"));
}

QTEST_MAIN(TestPortSetup)
#include "tst_portsetup.moc"
