/*
 * Sends notices through a WebhookChannel to a local test server and examines the request the
 * server recorded. A single notice must arrive as a flat JSON object, several as one burst object
 * holding the same objects in a list. The secret may appear in its header and nowhere else in the
 * recorded headers or body, and an unreachable server must end in the failed signal with a short
 * text.
 */
#include "NotifyTestServer.h"
#include "TestNotices.h"
#include "core/notify/WebhookChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

// The webhook channel against a real HTTP server: one JSON object a
// message, the secret header, a server that is not there.
namespace {

// Sends `notices` and hands back the one request the server took.
QJsonObject sent(NotifyTestServer& server, const QList<AlarmNotice>& notices, const QByteArray& secret = {})
{
    WebhookChannel channel(QUrl(server.url("api/webhook/battery")), secret);
    // The spy has to exist before send, or a signal could be missed.
    QSignalSpy delivered(&channel, &NotifyChannel::delivered);
    channel.send(notices);
    // With no delivery within ten seconds, or with a number of requests other than one, the result
    // is an empty object, and the comparisons in the calling test fail on it.
    if (!delivered.wait(10000) || server.records().size() != 1)
        return {};
    return server.records().first();
}

QJsonObject body(const QJsonObject& record)
{
    // Text that is not a JSON object also ends as an empty object here.
    return QJsonDocument::fromJson(record.value("body").toString().toUtf8()).object();
}
} // namespace

class TestWebhookChannel : public QObject
{
    Q_OBJECT
private slots:
    void oneAlarmIsOneJsonObject_data();
    void oneAlarmIsOneJsonObject();
    void severalAreOneBurstWithTheList();
    void theSecretGoesOnlyInItsHeader();
    void aServerThatIsNotThereFails();
};

void TestWebhookChannel::oneAlarmIsOneJsonObject_data()
{
    QTest::addColumn<AlarmNotice>("notice");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("kind");
    // The first argument of testNotice decides between raised and cleared. The kind follows from
    // the cell: "3" gives "Cell state", and the empty cell in the second row gives "Module state".
    QTest::newRow("a cell raised") << testNotice(true, "1", "3", "Cell 3 Volt. State is Low", "Low")
                                   << "raised"
                                   << "Cell state";
    QTest::newRow("a module cleared") << testNotice(false, "2", "", "Volt.St is Over", "Over") << "cleared"
                                      << "Module state";
}

void TestWebhookChannel::oneAlarmIsOneJsonObject()
{
    QFETCH(AlarmNotice, notice);
    QFETCH(QString, event);
    QFETCH(QString, kind);
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    const QJsonObject record = sent(server, {notice});
    QCOMPARE(record.value("path").toString(), "/api/webhook/battery");
    QCOMPARE(record.value("headers").toObject().value("content-type").toString(), "application/json");
    const QJsonObject object = body(record);
    // QJsonObject returns its keys sorted, so the expected names are in alphabetical order. The
    // whole list is compared, which means that an added key fails the test as well as a missing
    // one.
    QCOMPARE(object.keys(),
             QStringList({"alarm", "cell", "event", "kind", "module", "stack", "time", "value"}));
    QCOMPARE(object.value("event").toString(), event);
    QCOMPARE(object.value("stack").toString(), "SIM0000000000001");
    QCOMPARE(object.value("module").toString(), notice.alarm.module);
    QCOMPARE(object.value("cell").toString(), notice.alarm.cell);
    QCOMPARE(object.value("alarm").toString(), notice.alarm.what);
    QCOMPARE(object.value("value").toString(), notice.alarm.value);
    QCOMPARE(object.value("kind").toString(), kind);
    // The same moment, with its offset from UTC.
    const QString time = object.value("time").toString();
    // A date such as 2025-03-16 fills the positions 0 to 9 and has minus signs of its own, so a
    // minus counts as an offset when it lies beyond position 10. Without an offset the text would
    // be read as local time, and the comparison below would depend on the zone of the machine.
    QVERIFY2(time.endsWith('Z') || time.contains('+') || time.lastIndexOf('-') > 10, qPrintable(time));
    QCOMPARE(QDateTime::fromString(time, Qt::ISODate), NoticeTime);
}

void TestWebhookChannel::severalAreOneBurstWithTheList()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    const QList<AlarmNotice> notices{testNotice(true, "1", "3", "Cell 3 Volt. State is Low", "Low"),
                                     testNotice(true, "1", "4", "Cell 4 Volt. State is Low", "Low"),
                                     testNotice(false, "2", "", "Volt.St is Over", "Over")};
    const QJsonObject object = body(sent(server, notices));
    // The word burst takes the place of raised or cleared at the top, since the list mixes both;
    // the single alarms keep their own event.
    QCOMPARE(object.value("event").toString(), "burst");
    QCOMPARE(object.value("stack").toString(), "SIM0000000000001");
    QCOMPARE(object.value("count").toInt(), 3);
    const QJsonArray alarms = object.value("alarms").toArray();
    QCOMPARE(alarms.size(), 3);
    // Position by position, so the order of the notices must be kept too.
    for (qsizetype i = 0; i < alarms.size(); ++i)
        QCOMPARE(alarms.at(i).toObject(), WebhookChannel::object(notices.at(i)));
}

void TestWebhookChannel::theSecretGoesOnlyInItsHeader()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    const QJsonObject record =
        sent(server, {testNotice(true, "1", "", "Volt.St is Low", "Low")}, "hook-s3cret");
    QJsonObject headers = record.value("headers").toObject();
    // take removes the header from the copy, so that the search in the next line covers the
    // remaining ones.
    QCOMPARE(headers.take("x-webhook-secret").toString(), "hook-s3cret");
    QVERIFY(!QJsonDocument(headers).toJson().contains("s3cret"));
    QVERIFY(!record.value("body").toString().contains("s3cret"));
}

void TestWebhookChannel::aServerThatIsNotThereFails()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    // Starting the server first and then stopping it gives a URL on which nobody listens any more.
    server.stop();
    WebhookChannel channel(QUrl(server.url("hook?token=hidden")), "hook-s3cret");
    QSignalSpy failed(&channel, &NotifyChannel::failed);
    channel.send({testNotice(true, "1", "", "Volt.St is Low", "Low")});
    QVERIFY(failed.wait(10000));
    // The whole text is compared, so the path and the token in the query of the URL must not show
    // up in the message.
    QCOMPARE(failed.first().first().toString(), "127.0.0.1: connection refused");
}

// The channel and the spies need an event loop, which the core application gives them without a
// GUI.
QTEST_GUILESS_MAIN(TestWebhookChannel)
#include "tst_webhookchannel.moc"
