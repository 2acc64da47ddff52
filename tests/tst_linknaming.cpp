/*
 * Runs replies through a StackMonitor to a LinkNaming that is registered as one of its outputs,
 * then reads the resulting name from the link and from the named signal. The settings are given
 * first, as they carry the port that the fallback name is made of. A reply may then replace that
 * name, and a second call with settings may bring it back.
 */
#include "TestEnvironment.h"
#include "core/monitor/LinkNaming.h"
#include "core/monitor/StackLink.h"
#include "core/monitor/StackMonitor.h"
#include "core/updates/StackUpdate.h"

#include <QSignalSpy>
#include <QTest>

// The viewer's link is named by the settings, else by the barcode "info"
// named on this port, else by the port; each new name is said.
class TestLinkNaming : public QObject
{
    Q_OBJECT
private slots:
    void namesTheLink_data();
    void namesTheLink();
    void otherRepliesLeaveTheNameAlone();
};

namespace {
// Wraps the lines as the parsed answer to "info"; the other fields of the update keep their
// defaults.
StackUpdate infoUpdate(const QStringList& lines)
{
    StackUpdate update;
    update.reading.content = DeviceInfo{lines};
    return update;
}
} // namespace

void TestLinkNaming::namesTheLink_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("info");
    QTest::addColumn<QString>("portAfter");
    QTest::addColumn<QString>("expected");
    const QStringList barcode{"Device address : 1", "Barcode        : SIM0000000000007"};
    QTest::newRow("the port alone") << "" << QStringList() << "" << "port-ttyUSB0";
    QTest::newRow("the barcode of info") << "" << barcode << "" << "SIM0000000000007";
    // Stands in when there is no barcode line, and the space in "SN 42" becomes an underscore.
    QTest::newRow("a serial number without a barcode")
        << "" << QStringList{"Serial Number : SN 42"} << "" << "SN_42";
    QTest::newRow("the settings' name wins") << "garage" << barcode << "" << "garage";
    // Another port is another stack: the barcode of the last one goes.
    QTest::newRow("another port") << "" << barcode << "/dev/ttyUSB1" << "port-ttyUSB1";
    // Setting the port again without changing it must not drop the barcode already learned.
    QTest::newRow("the same port again") << "" << barcode << "/dev/ttyUSB0" << "SIM0000000000007";
}

void TestLinkNaming::namesTheLink()
{
    QFETCH(QString, configured);
    QFETCH(QStringList, info);
    QFETCH(QString, portAfter);
    QFETCH(QString, expected);
    TestEnvironment environment;
    StackMonitor monitor(environment);
    StackLink& link = monitor.addLink();
    LinkNaming naming(link);
    // Connected before the first settings, since a row without info or a second port has no later
    // step that could name the link.
    QSignalSpy named(&naming, &LinkNaming::named);
    monitor.addOutput(naming);
    naming.setSettings(configured, "/dev/ttyUSB0");
    if (!info.isEmpty())
        monitor.deliver(infoUpdate(info));
    if (!portAfter.isEmpty())
        naming.setSettings(configured, portAfter);
    QCOMPARE(link.stack(), expected);
    QVERIFY(!named.isEmpty());
    // Only the last signal is compared, as the name may change on the way: "another port" goes
    // from the barcode to port-ttyUSB1.
    QCOMPARE(named.last().at(0).toString(), expected);
}

void TestLinkNaming::otherRepliesLeaveTheNameAlone()
{
    TestEnvironment environment;
    StackMonitor monitor(environment);
    StackLink& link = monitor.addLink();
    LinkNaming naming(link);
    monitor.addOutput(naming);
    naming.setSettings("", "/dev/ttyUSB0");
    // Attached after the settings, so the naming by port is not counted and any signal seen comes
    // from the table reply.
    QSignalSpy named(&naming, &LinkNaming::named);
    StackUpdate table;
    table.reading.content = ModuleTableReading{};
    monitor.deliver(table);
    QCOMPARE(named.size(), 0);
    QCOMPARE(link.stack(), QString("port-ttyUSB0"));
}

QTEST_GUILESS_MAIN(TestLinkNaming)
#include "tst_linknaming.moc"
