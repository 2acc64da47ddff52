/*
 * Checks how a NotifierSwitch creates, replaces and drops its notifier as setups are applied.
 * Alarms go in through take() before, between and after calls of apply(), and the server's records
 * show which setup, if any, delivered them. A setup that cannot work is reported by an AppError
 * and leaves notifications off. When one working setup replaces another, undelivered alarms travel
 * through a file that is written by the old one and used up by the new one.
 */
#include "NotifyTestServer.h"
#include "TestEnvironment.h"
#include "TestNotices.h"
#include "core/notify/NotifierSwitch.h"
#include "ground/AppError.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Lets a NotifySetup be a column of test data and be read back with QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(NotifySetup)

// The viewer's notifier as its settings ask for it: off, on, a setup that
// cannot work, and what waits carried to the next setup.
namespace {
Notifier::Settings quick()
{
    Notifier::Settings settings;
    settings.burstMs = 200;
    settings.retryFirstMs = 200;
    settings.retryLongestMs = 400;
    return settings;
}

NotifySetup webhook(const QString& url, bool on = true)
{
    NotifySetup setup;
    setup.on = on;
    setup.channels.webhookUrl = url;
    return setup;
}

// Reads the alarm from the top level of each message, which suits messages about a single alarm; a
// burst holds its alarms in an array instead.
QStringList hookAlarms(NotifyTestServer& server)
{
    QStringList alarms;
    for (const QJsonObject& record : server.records()) {
        const QJsonObject message = QJsonDocument::fromJson(record.value("body").toString().toUtf8()).object();
        alarms << message.value("event").toString() + " " + message.value("alarm").toString();
    }
    return alarms;
}
} // namespace

class TestNotifierSwitch : public QObject
{
    Q_OBJECT
private slots:
    void offSendsNothing();
    void aSetupThatCannotWorkLeavesItOff_data();
    void aSetupThatCannotWorkLeavesItOff();
    void whatWaitsGoesOnToTheNextSetup();
};

void TestNotifierSwitch::offSendsNothing()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    TestEnvironment environment;
    NotifierSwitch notifier(environment, environment.root() + "/waiting.json", quick());
    // No setup has been applied yet, so this alarm has nowhere to go. Like cell 2 below, it is
    // dropped and not saved up for the moment when notifications are turned on.
    notifier.take(lowCell(1));
    // The address would work; on = false alone keeps the notifier from being created.
    notifier.apply(webhook(server.url("hook"), false));
    QVERIFY(!notifier.on());
    QVERIFY(!notifier.notifier());
    notifier.take(lowCell(2));
    notifier.apply(webhook(server.url("hook")));
    QVERIFY(notifier.on());
    notifier.take(lowCell(3));
    QVERIFY(server.waitForRecords(1));
    QTest::qWait(500);
    // Cells 1 and 2 would show up here if the switch had remembered them while it was off.
    QCOMPARE(hookAlarms(server), QStringList({"raised Cell 3 Volt. State is Low"}));
    QCOMPARE(notifier.keepWaiting(), QString());
}

void TestNotifierSwitch::aSetupThatCannotWorkLeavesItOff_data()
{
    QTest::addColumn<NotifySetup>("setup");
    QTest::addColumn<QString>("said");
    NotifySetup none;
    none.on = true;
    QTest::newRow("no channel") << none
                                << "Alarms are not sent: no channel is given: an ntfy topic, a webhook or a mail address";
    QTest::newRow("not an address") << webhook("hook.example.org")
                                    << "Alarms are not sent: notify-webhook must be an http:// or https:// address";
    // The address is valid, so the secret file is the one thing that can fail, and the error has
    // to name its path.
    NotifySetup secret = webhook("http://127.0.0.1:9/hook");
    secret.channels.webhookSecretFile = "/nonexistent/hook-secret";
    QTest::newRow("a secret file that is not there") << secret << "/nonexistent/hook-secret";
}

void TestNotifierSwitch::aSetupThatCannotWorkLeavesItOff()
{
    QFETCH(NotifySetup, setup);
    QFETCH(QString, said);
    TestEnvironment environment;
    NotifierSwitch notifier(environment, environment.root() + "/waiting.json", quick());
    // A working setup comes first, to show that a failed apply() also ends the notifier that was
    // running. No alarm is taken under it, so nothing needs to listen at that address.
    notifier.apply(webhook("http://127.0.0.1:9/hook"));
    QVERIFY(notifier.on());
    try {
        notifier.apply(setup);
        QFAIL("no error");
    } catch (const AppError& error) {
        QVERIFY2(error.text().contains(said), qPrintable(error.text()));
    }
    QVERIFY(!notifier.on());
    // After the failure an alarm is dropped as in the off state, and keepWaiting() finds nothing
    // to keep.
    notifier.take(lowCell(1));
    QCOMPARE(notifier.keepWaiting(), QString());
}

void TestNotifierSwitch::whatWaitsGoesOnToTheNextSetup()
{
    REQUIRE_HTTP();
    NotifyTestServer down(NotifyTestServer::Kind::Http);
    QVERIFY2(down.start(), qPrintable(down.output()));
    down.stop();
    NotifyTestServer up(NotifyTestServer::Kind::Http);
    QVERIFY2(up.start(), qPrintable(up.output()));
    TestEnvironment environment;
    const QString file = environment.root() + "/waiting.json";
    NotifierSwitch notifier(environment, file, quick());
    QSignalSpy said(&notifier, &NotifierSwitch::event);
    notifier.apply(webhook(down.url("hook")));
    notifier.take(lowCell(1));
    notifier.take(lowCell(1, false));
    // The second argument of the event is true for the failure line. Waiting for it makes sure
    // that delivery was tried and both alarms are still undelivered when the setup changes.
    QTRY_VERIFY(!said.isEmpty() && said.last().at(1).toBool());
    QVERIFY2(said.last().first().toString().startsWith("Cannot notify by webhook at 127.0.0.1"),
             qPrintable(said.last().first().toString()));

    // Another server: the two alarms go there once, by way of the file.
    notifier.apply(webhook(up.url("hook")));
    QVERIFY(up.waitForRecords(1));
    QTest::qWait(500);
    QCOMPARE(up.records().size(), 1);
    // Raise and clear arrive together as one burst with a count of 2, not as one message each.
    QCOMPARE(QJsonDocument::fromJson(up.records().first().value("body").toString().toUtf8())
                 .object()
                 .value("count")
                 .toInt(),
             2);
    // The file has to be gone once its alarms are taken over, or the next start would send them
    // again.
    QVERIFY(!QFile::exists(file));
    QStringList lines;
    for (const QList<QVariant>& line : std::as_const(said))
        lines << line.first().toString();
    // This line comes from the end of the old notifier and the one checked after it from the start
    // of the new one; together they show that the alarms went through the file.
    QVERIFY2(lines.contains(QString("2 alarm(s) wait to be notified in %1; they are sent when notifications next "
                                    "start")
                                .arg(file)),
             qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains("2 alarm(s) kept at the last end wait to be notified; they are sent now"),
             qPrintable(lines.join('\n')));
}

QTEST_GUILESS_MAIN(TestNotifierSwitch)
#include "tst_notifierswitch.moc"
