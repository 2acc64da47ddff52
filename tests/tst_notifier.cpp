/*
 * Drives a Notifier with ntfy and webhook channels that post over HTTP to a NotifyTestServer, and
 * judges it by the requests that the server recorded. A test hands updates to take(), waits until
 * the expected number of records is there, then waits a little longer so that a surplus message
 * would show up before the comparison. The Notifier's event lines and its count of waiting alarms
 * tell the other half: what failed, what was dropped and what is still owed to a channel. The last
 * test feeds the notifier from a simulated stack through the monitor and the alarm tracker instead
 * of handmade updates.
 */
#include "NotifyTestServer.h"
#include "SimulatorProcess.h"
#include "TestEnvironment.h"
#include "TestNotices.h"
#include "core/alarms/AlarmTracker.h"
#include "core/console/Poller.h"
#include "core/monitor/StackLink.h"
#include "core/monitor/StackMonitor.h"
#include "core/notify/Notifier.h"
#include "core/notify/NtfyChannel.h"
#include "core/notify/WebhookChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The notifier with real channels against a real HTTP server: bursts,
// the quiet time, a server that is down, the bound of the queue.
namespace {

// Short times keep the tests quick, and the waits below are chosen to match: 600 ms spans three
// burst windows of 200 ms. A quietS of 0 holds nothing back.
Notifier::Settings quick(int quietS = 0)
{
    Notifier::Settings settings;
    settings.burstMs = 200;
    settings.quietS = quietS;
    settings.retryFirstMs = 200;
    settings.retryLongestMs = 800;
    return settings;
}

// The alarms of a webhook's messages, one "+module/cell what" or
// "-module/cell what" each, in the order they were sent.
QStringList webhookAlarms(NotifyTestServer& server)
{
    QStringList alarms;
    for (const QJsonObject& record : server.records()) {
        // Both channels may post to the same server, so ntfy's records are skipped here. Only the
        // start is compared because the recorded path includes the query, as in
        // "/hook?key=hidden".
        if (!record.value("path").toString().startsWith("/hook"))
            continue;
        const QJsonObject message =
            QJsonDocument::fromJson(record.value("body").toString().toUtf8()).object();
        QJsonArray list = message.value("alarms").toArray();
        // A burst carries its alarms in an array, while a message about a single alarm has the
        // same fields at its top level. Wrapping the latter as a list of one lets the loop below
        // read both forms.
        if (message.value("event").toString() != "burst")
            list = {message};
        for (const QJsonValue& alarm : std::as_const(list)) {
            const QJsonObject a = alarm.toObject();
            alarms << QString(a.value("event").toString() == "raised" ? "+" : "-") +
                          a.value("module").toString() + "/" + a.value("cell").toString() + " " +
                          a.value("alarm").toString();
        }
    }
    return alarms;
}

// The text webhookAlarms() yields for a low cell of module 1: low(4, false) gives "-1/4 Cell 4
// Volt. State is Low". One arg() call fills both places marked %1.
QString low(int cell, bool raised = true)
{
    return QString(raised ? "+" : "-") + QString("1/%1 Cell %1 Volt. State is Low").arg(cell);
}

} // namespace

// Qt Test runs the private slots as tests, and the slot ending in _data supplies the rows for the
// slot of the same name. The tests share no state: each builds its own server and notifier.
class TestNotifier : public QObject
{
    Q_OBJECT
private slots:
    void aBurstIsOneMessagePerChannel();
    void quietTimeKeepsBackARepeatedAlarm_data();
    void quietTimeKeepsBackARepeatedAlarm();
    void aServerThatIsDownGetsItsMessagesOnceBack();
    void aFullQueueDropsTheOldestAndSaysSo();
    void aFailingChannelHoldsNoOther();
    void otherUpdatesSendNothing();
    void whatWaitsGoesOnlyToTheChannelsThatStillNeedIt();
    void aCellFaultOnTheSimulatorRaisesAndClears();
};

void TestNotifier::aBurstIsOneMessagePerChannel()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    Notifier notifier(quick());
    notifier.addChannel(std::make_unique<NtfyChannel>(QUrl(server.url("alarms")), QByteArray()));
    notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(server.url("hook")), QByteArray()));
    QSignalSpy lines(&notifier, &Notifier::event);
    // The event loop does not run between these calls, so all twenty alarms are taken before a
    // burst can be closed and sent.
    for (int cell = 0; cell < 20; ++cell)
        notifier.take(lowCell(cell));
    QVERIFY2(server.waitForRecords(2), qPrintable(server.output()));
    // Two records are already there; this wait gives a wrongly split burst time to show itself as
    // a third.
    QTest::qWait(600);
    QCOMPARE(server.records().size(), 2);
    // The two channels send independently, so the records are looked up by path and not by order
    // of arrival.
    QMap<QString, QJsonObject> byPath;
    for (const QJsonObject& record : server.records())
        byPath.insert(record.value("path").toString(), record);
    // An ntfy body has one line per alarm, hence 20 lines for the 20 alarms.
    QCOMPARE(byPath.value("/alarms").value("body").toString().split('\n').size(), 20);
    QCOMPARE(byPath.value("/alarms").value("headers").toObject().value("title").toString(),
             "20 alarms raised on stack SIM0000000000001");
    QCOMPARE(webhookAlarms(server).size(), 20);
    QCOMPARE(webhookAlarms(server).first(), low(0));
    QCOMPARE(webhookAlarms(server).last(), low(19));
    QCOMPARE(notifier.waiting(), 0);

    // What comes after the window goes in a message of its own.
    notifier.take(lowCell(4, false));
    // The count runs from the start of the server: two records from the burst and two for this
    // clear, one per channel.
    QVERIFY(server.waitForRecords(4));
    QCOMPARE(webhookAlarms(server).last(), low(4, false));
    // Two messages on each of two channels make four lines. A line can come later than the
    // server's record, because the notifier has to see the reply first.
    QTRY_COMPARE(lines.size(), 4);
    QStringList said;
    for (const QList<QVariant>& line : std::as_const(lines))
        said << line.first().toString();
    QVERIFY2(said.contains("Notified by ntfy at 127.0.0.1: 20 alarm(s)"), qPrintable(said.join('\n')));
    QVERIFY2(said.contains("Notified by webhook at 127.0.0.1: 1 alarm(s)"), qPrintable(said.join('\n')));
}

void TestNotifier::quietTimeKeepsBackARepeatedAlarm_data()
{
    QTest::addColumn<int>("quietS");
    QTest::addColumn<QStringList>("updates"); // "+cell@second" or "-cell@second"
    QTest::addColumn<QStringList>("sent");
    // The raise at 120 s falls within 600 s of the one at 0 s and is held back. Its clear at 180 s
    // is left out as well, since nobody was told of that raise.
    QTest::newRow("raised again within the quiet time")
        << 600 << QStringList{"+1@0", "-1@60", "+1@120", "-1@180"} << QStringList{low(1), low(1, false)};
    // The quiet time counts from the raise that was sent, not from its clear: 600 s after the
    // raise at 0 s is enough, although the clear is just 540 s old. The limit itself is already
    // outside the quiet time.
    QTest::newRow("raised again after the quiet time")
        << 600 << QStringList{"+1@0", "-1@60", "+1@600", "-1@660"}
        << QStringList{low(1), low(1, false), low(1), low(1, false)};
    // The raise at 120 s is held back, and so its clear at 900 s is not sent either, even though
    // the 600 s have passed by then. The raise at 960 s goes out as a new one.
    QTest::newRow("a kept back alarm still active when the time is over")
        << 600 << QStringList{"+1@0", "-1@60", "+1@120", "-1@900", "+1@960"}
        << QStringList{low(1), low(1, false), low(1)};
    // The quiet time belongs to one alarm, so cell 2 is sent at 120 s while cell 1 would still be
    // held back.
    QTest::newRow("another alarm is not kept back")
        << 600 << QStringList{"+1@0", "-1@60", "+2@120"} << QStringList{low(1), low(1, false), low(2)};
    QTest::newRow("no quiet time") << 0 << QStringList{"+1@0", "-1@60", "+1@120"}
                                   << QStringList{low(1), low(1, false), low(1)};
}

void TestNotifier::quietTimeKeepsBackARepeatedAlarm()
{
    QFETCH(int, quietS);
    QFETCH(QStringList, updates);
    QFETCH(QStringList, sent);
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    Notifier notifier(quick(quietS));
    notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(server.url("hook")), QByteArray()));
    // "+1@120" is read as cell 1, second 120, raised. The second is added to the time inside the
    // update, so 600 s of quiet time can pass without the test waiting for them.
    for (const QString& update : std::as_const(updates)) {
        const int cell = update.mid(1).section('@', 0, 0).toInt();
        const int second = update.section('@', 1).toInt();
        notifier.take(lowCell(cell, update.startsWith('+'), NoticeTime.addSecs(second)));
    }
    QVERIFY(server.waitForRecords(1));
    QTest::qWait(600);
    QCOMPARE(webhookAlarms(server), sent);
}

void TestNotifier::aServerThatIsDownGetsItsMessagesOnceBack()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    // The server is started first so that its address is known, then stopped so that a connection
    // there is refused. The later start() has to come back at the same address for the retries to
    // reach it.
    server.stop();
    Notifier notifier(quick());
    notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(server.url("hook?key=hidden")), QByteArray()));
    QSignalSpy lines(&notifier, &Notifier::event);
    notifier.take(lowCell(1));
    QVERIFY(lines.wait(5000));
    QVERIFY2(lines.last().first().toString().startsWith("Cannot notify by webhook at 127.0.0.1: 127.0.0.1: "
                                                        "connection refused; trying again in "),
             qPrintable(lines.last().first().toString()));
    // Taken while the first alarm is still waiting for its next try, so both have to be delivered
    // once the server is back.
    notifier.take(lowCell(2));
    QTest::qWait(1000);
    // Said once, not at every try; the address's path and query are never said.
    QCOMPARE(lines.size(), 1);
    QVERIFY(!lines.first().first().toString().contains("hidden"));
    QCOMPARE(notifier.waiting(), 2);

    QVERIFY2(server.start(), qPrintable(server.output()));
    QVERIFY(server.waitForRecords(1));
    QTest::qWait(600);
    // Comparing the whole list proves the order and also that the failed tries left no duplicates.
    QCOMPARE(webhookAlarms(server), QStringList({low(1), low(2)}));
    // The query is missing from the event lines but still has to reach the server in full.
    QCOMPARE(server.records().first().value("path").toString(), "/hook?key=hidden");
    QTRY_COMPARE(lines.size(), 2);
    QVERIFY2(
        lines.last().first().toString().startsWith("Notified by webhook at 127.0.0.1: 2 alarm(s), after "),
        qPrintable(lines.last().first().toString()));
    QCOMPARE(notifier.waiting(), 0);
}

void TestNotifier::aFullQueueDropsTheOldestAndSaysSo()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    server.stop();
    Notifier::Settings settings = quick();
    settings.maxQueued = 5;
    Notifier notifier(settings);
    notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(server.url("hook")), QByteArray()));
    QSignalSpy lines(&notifier, &Notifier::event);
    // Eight alarms for five places: cells 0, 1 and 2 are pushed out, and 3 to 7 remain.
    for (int cell = 0; cell < 8; ++cell)
        notifier.take(lowCell(cell));
    QCOMPARE(notifier.waiting(), 5);
    // Three alarms were dropped, yet the full queue is announced once. The number follows in the
    // line about the next delivery.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().first().toString(),
             "Notification queue full (5 alarms): the oldest alarm for webhook at 127.0.0.1 is dropped");
    QVERIFY2(server.start(), qPrintable(server.output()));
    // The longer limit leaves room for the retry delay that has built up while the server was
    // down.
    QVERIFY(server.waitForRecords(1, 10000));
    QTest::qWait(600);
    QCOMPARE(webhookAlarms(server), QStringList({low(3), low(4), low(5), low(6), low(7)}));
    QTRY_VERIFY(
        lines.last().first().toString().endsWith("; 3 older alarm(s) were dropped from the full queue"));
}

void TestNotifier::aFailingChannelHoldsNoOther()
{
    REQUIRE_HTTP();
    NotifyTestServer down(NotifyTestServer::Kind::Http);
    NotifyTestServer up(NotifyTestServer::Kind::Http);
    QVERIFY2(down.start(), qPrintable(down.output()));
    down.stop();
    QVERIFY2(up.start(), qPrintable(up.output()));
    Notifier notifier(quick());
    notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(down.url("hook")), QByteArray()));
    notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(up.url("hook")), QByteArray()));
    notifier.take(lowCell(1));
    QVERIFY(up.waitForRecords(1));
    // Taken after the raise has arrived, so the clear needs a message of its own. It gets through
    // while the other channel is still failing.
    notifier.take(lowCell(1, false));
    QVERIFY(up.waitForRecords(2));
    QCOMPARE(webhookAlarms(up), QStringList({low(1), low(1, false)}));
    // The first channel still keeps both.
    QCOMPARE(notifier.waiting(), 2);
}

void TestNotifier::otherUpdatesSendNothing()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    Notifier notifier(quick());
    notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(server.url("hook")), QByteArray()));
    for (const StackUpdate::Event event : {StackUpdate::Event::ReplyRead, StackUpdate::Event::ConsoleSilent,
                                           StackUpdate::Event::PortOpened, StackUpdate::Event::PortLost}) {
        // The alarm content stays that of a raise, so the kind of event alone decides that nothing
        // is sent.
        StackUpdate update = lowCell(1);
        update.event = event;
        notifier.take(update);
    }
    QCOMPARE(notifier.waiting(), 0);
    // A real alarm from another cell serves as a marker: had one of the four updates above been
    // queued, cell 1 would appear next to cell 9.
    notifier.take(lowCell(9));
    QVERIFY(server.waitForRecords(1));
    QTest::qWait(400);
    QCOMPARE(webhookAlarms(server), QStringList{low(9)});
}

void TestNotifier::whatWaitsGoesOnlyToTheChannelsThatStillNeedIt()
{
    REQUIRE_HTTP();
    NotifyTestServer down(NotifyTestServer::Kind::Http);
    NotifyTestServer up(NotifyTestServer::Kind::Http);
    QVERIFY2(down.start(), qPrintable(down.output()));
    down.stop();
    QVERIFY2(up.start(), qPrintable(up.output()));
    // Declared outside the block so that the list outlives the first notifier, as it would between
    // two runs of the program.
    QList<WaitingNotice> kept;
    {
        Notifier notifier(quick());
        notifier.addChannel(std::make_unique<NtfyChannel>(QUrl(down.url("ntfy")), QByteArray()));
        notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(up.url("hook")), QByteArray()));
        notifier.take(lowCell(1));
        QVERIFY(up.waitForRecords(1));
        QTRY_COMPARE(notifier.waitingNotices().size(), 1);
        // The list is read before the event loop runs again, so neither channel has had a chance
        // to send the clear.
        notifier.take(lowCell(1, false));
        kept = notifier.waitingNotices();
    }
    // The first only by the channel that failed, the second by both.
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[0].channels, QStringList({"ntfy"}));
    QCOMPARE(kept[1].channels, QStringList({"ntfy", "webhook"}));
    QVERIFY(kept[0].notice.raised);
    QCOMPARE(kept[1].notice.alarm.what, "Cell 1 Volt. State is Low");

    // The next start, with the ntfy server up and an e-mail channel it did not have.
    QVERIFY2(down.start(), qPrintable(down.output()));
    Notifier next(quick());
    next.addChannel(std::make_unique<NtfyChannel>(QUrl(down.url("ntfy")), QByteArray()));
    next.addChannel(std::make_unique<WebhookChannel>(QUrl(up.url("hook")), QByteArray()));
    // Three entries go in and two are accepted: the added one names just "e-mail", which this
    // notifier does not have. Channels are matched by name.
    QCOMPARE(next.restore(kept + QList<WaitingNotice>{{kept[0].notice, {"e-mail"}}}), 2);
    QVERIFY(down.waitForRecords(1));
    // One of these two records came from the first notifier. The webhook is still owed the clear
    // alone, whereas ntfy gets raise and clear as two lines of one message.
    QVERIFY(up.waitForRecords(2));
    QTest::qWait(600);
    QCOMPARE(down.records().size(), 1);
    QCOMPARE(down.records().first().value("body").toString().split('\n').size(), 2);
    QCOMPARE(webhookAlarms(up), QStringList({low(1), low(1, false)}));
    QCOMPARE(next.waiting(), 0);
    QVERIFY(next.waitingNotices().isEmpty());
}

void TestNotifier::aCellFaultOnTheSimulatorRaisesAndClears()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    QTemporaryDir folder;
    const QString device = folder.filePath("console");
    // Both simulator runs share these arguments, so the second one appears at the same device path
    // and the port can find it again.
    const QStringList stack{"--firmware", "lv", "--units", "2", "--cells", "16", "--link", device};
    auto simulator = std::make_unique<SimulatorProcess>(stack + QStringList{"--cell-fault", "state:1:3:Low"});

    TestEnvironment clock;
    StackMonitor monitor(clock);
    StackLink& link = monitor.addLink();
    link.setStack("SIM0000000000001");
    AlarmTracker alarms;
    // Updates pass from the link through the monitor, where the tracker turns cell states into
    // alarms, and on to the notifier as an output.
    monitor.addAlarms(alarms);
    Notifier notifier(quick());
    notifier.addChannel(std::make_unique<NtfyChannel>(QUrl(server.url("alarms")), QByteArray()));
    notifier.addChannel(std::make_unique<WebhookChannel>(QUrl(server.url("hook")), QByteArray()));
    monitor.addOutput(notifier);
    ComPortSettings settings = link.port().settings();
    settings.port = device;
    link.port().setSettings(settings);
    // The test does not open the port a second time; after the restart it counts on this to bring
    // the connection back.
    link.session().reconnect().setEnabled(true);
    link.poller().setInterval(1);
    link.poller().setCellInterval(1);
    link.port().open();
    link.poller().startFirstPoll();

    const QString raised = "+1/3 Cell 3 Volt. State is Low";
    QTRY_VERIFY_WITH_TIMEOUT(webhookAlarms(server).contains(raised), 20000);
    // The fault is mended: the cells are listed anew after the console is back.
    simulator.reset();
    // The loss must be seen before the new simulator starts, otherwise the wait for connected()
    // below could be met by the old connection.
    QTRY_VERIFY_WITH_TIMEOUT(!link.port().connected(), 10000);
    simulator = std::make_unique<SimulatorProcess>(stack);
    QTRY_VERIFY_WITH_TIMEOUT(link.port().connected(), 10000);
    // The interval is already 1, so going through 0 makes the second call a real change.
    link.poller().setCellInterval(0);
    link.poller().setCellInterval(1);
    link.poller().startFirstPoll();
    const QString cleared = "-1/3 Cell 3 Volt. State is Low";
    QTRY_VERIFY2_WITH_TIMEOUT(webhookAlarms(server).contains(cleared),
                              qPrintable(webhookAlarms(server).join('\n')), 20000);
    QTest::qWait(600);

    const QStringList sent = webhookAlarms(server);
    // Filtered by text because the stack may report other alarms along with this one.
    QCOMPARE(sent.filter("Cell 3 Volt. State"), QStringList({raised, cleared}));
    // Each alarm raised and cleared once, by either channel.
    QCOMPARE(QSet<QString>(sent.cbegin(), sent.cend()).size(), sent.size());
    // The channels may group alarms differently, so lines are summed over all ntfy messages and
    // compared with the webhook's total, not message by message.
    qsizetype ntfyLines = 0;
    for (const QJsonObject& record : server.records()) {
        if (record.value("path").toString() == "/alarms")
            ntfyLines += record.value("body").toString().split('\n').size();
    }
    QCOMPARE(ntfyLines, sent.size());
}

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
