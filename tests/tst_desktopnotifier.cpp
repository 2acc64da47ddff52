/*
 * Checks what DesktopNotifier sends over D-Bus, on a private session bus that runs as a child
 * process. initTestCase must succeed first, since it points this process at that bus and opens the
 * shared session connection. One test then puts a fake notification service on a second connection
 * and reads what arrives, and the next leaves the service name unowned and watches the unavailable
 * signal. The text tests call the static summary and body functions directly and expect no
 * traffic.
 */
#include "MissingServer.h"
#include "core/records/Alarm.h"
#include "core/alarms/DesktopNotifier.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the desktop's notification service on a bus of the test's own.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Both lists grow together in Notify, so entries at the same index come from the same call.
    QStringList summaries;
    QStringList bodies;
public slots:
    // Qt matches an incoming call to this slot by its argument types, here susssasa{sv}i, so
    // unused parameters must keep their types and order.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        summaries << summary;
        bodies << body;
        // The size is taken after the append, so the first notification gets id 1, not 0.
        return uint(summaries.size());
    }
};

Alarm lowModule()
{
    Alarm alarm;
    alarm.module = "3";
    alarm.what = "Volt.St is Low";
    alarm.value = "Low";
    return alarm;
}

} // namespace

class TestDesktopNotifier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void offByDefaultSendsNothing();
    void raisedAlarmReachesTheService();
    void missingServiceIsSaidOnceAndIsNoError();
    void texts_data();
    void texts();

private:
    QProcess m_bus;
    QString m_address;
};

void TestDesktopNotifier::initTestCase()
{
    // With --nofork the daemon stays this QProcess's own child, so kill() reaches it; the address
    // goes to standard output.
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!m_bus.waitForStarted(5000))
        SERVER_MISSING("dbus-daemon is not installed");
    QVERIFY(m_bus.waitForReadyRead(5000));
    // The address ends with a newline, which must go before it is used to connect.
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    // Before the session bus is first used.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    // The first sessionBus() call makes a connection that Qt keeps for the process; changing the
    // variable afterwards would not move it.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestDesktopNotifier::cleanupTestCase()
{
    m_bus.kill();
    m_bus.waitForFinished(2000);
}

void TestDesktopNotifier::offByDefaultSendsNothing()
{
    DesktopNotifier notifier;
    QVERIFY(!notifier.enabled());
    QVERIFY(!notifier.notify(lowModule()));
}

void TestDesktopNotifier::raisedAlarmReachesTheService()
{
    FakeNotifications service;
    // A second named connection makes the service a separate peer on the bus.
    QDBusConnection own = QDBusConnection::connectToBus(m_address, "fake-notifications");
    QVERIFY(own.registerObject(DesktopNotifier::Path, &service, QDBusConnection::ExportAllSlots));
    QVERIFY(own.registerService(DesktopNotifier::Service));
    DesktopNotifier notifier;
    QSignalSpy unavailable(&notifier, &DesktopNotifier::unavailable);
    notifier.setEnabled(true);
    Alarm alarm = lowModule();
    alarm.what = "Volt.St is <b>Low</b>";
    QVERIFY(notifier.notify(alarm));
    // The fake's slot runs in this thread, so it needs the event loop, which QTRY_COMPARE keeps
    // turning while it waits.
    QTRY_COMPARE(service.summaries.size(), 1);
    QCOMPARE(service.summaries.first(), QString("Battery alarm: module 3"));
    // Device text reaches the server escaped, never as markup.
    QCOMPARE(service.bodies.first(), QString("Volt.St is &lt;b&gt;Low&lt;/b&gt;"));
    QCOMPARE(unavailable.size(), 0);
    // Later tests share this bus, and the missing-service test needs the name to have no owner.
    own.unregisterService(DesktopNotifier::Service);
    QDBusConnection::disconnectFromBus("fake-notifications");
}

void TestDesktopNotifier::missingServiceIsSaidOnceAndIsNoError()
{
    DesktopNotifier notifier;
    QSignalSpy unavailable(&notifier, &DesktopNotifier::unavailable);
    notifier.setEnabled(true);
    // Both calls return true although nobody owns the name; the failure shows in the signal alone.
    QVERIFY(notifier.notify(lowModule()));
    QVERIFY(notifier.notify(lowModule()));
    QTRY_COMPARE(unavailable.size(), 1);
    // QTRY_COMPARE stops at the first signal, so this wait gives a second one time to appear.
    QTest::qWait(200);
    QCOMPARE(unavailable.size(), 1);
}

void TestDesktopNotifier::texts_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::newRow("module state") << "2" << "" << "Temp.St is High" << "High" << "Battery alarm: module 2"
                                  << "Temp.St is High";
    // The value is appended here because the text lacks "134 mV"; in the other two rows the text
    // already contains it.
    QTest::newRow("cell") << "1" << "7" << "Cell spread above 100 mV" << "134 mV" << "Battery alarm: module 1"
                          << "Cell 7: Cell spread above 100 mV (134 mV)";
    QTest::newRow("stack") << "" << "" << "No complete reply to 3 polls in a row" << "3" << "Battery alarm"
                           << "No complete reply to 3 polls in a row";
}

void TestDesktopNotifier::texts()
{
    QFETCH(QString, module);
    QFETCH(QString, cell);
    QFETCH(QString, what);
    QFETCH(QString, value);
    Alarm alarm;
    alarm.module = module;
    alarm.cell = cell;
    alarm.what = what;
    alarm.value = value;
    QTEST(DesktopNotifier::summary(alarm), "summary");
    QTEST(DesktopNotifier::body(alarm), "body");
}

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"
