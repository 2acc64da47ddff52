/*
 * Sends notices through an NtfyChannel to a local HTTP server that records each request, then
 * compares the record with the title, body, priority, tags and token expected. Sending is
 * asynchronous: a QSignalSpy on delivered or failed is set up before send(), and the records or
 * the error text are looked at only after it has fired. One test needs no server and checks the
 * encoding of header text alone.
 */
#include "NotifyTestServer.h"
#include "TestNotices.h"
#include "core/notify/NtfyChannel.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

// The ntfy channel against a real HTTP server: ntfy's form of a message,
// the token, a server that refuses.
namespace {

// A record without headers gives an empty object, and a header that is not there reads as an empty
// string, so a missing one fails the comparison. Names are looked up in lower case.
QJsonObject headers(const QJsonObject& record)
{
    return record.value("headers").toObject();
}
} // namespace

class TestNtfyChannel : public QObject
{
    Q_OBJECT
private slots:
    void aMessageInNtfysForm_data();
    void aMessageInNtfysForm();
    void theTokenGoesOnlyInItsHeader();
    void headerTextBeyondAsciiIsEncoded_data();
    void headerTextBeyondAsciiIsEncoded();
    void aRefusalNamesTheHostAlone();
};

void TestNtfyChannel::aMessageInNtfysForm_data()
{
    QTest::addColumn<QList<AlarmNotice>>("notices");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<QString>("tags");
    const AlarmNotice cell = testNotice(true, "1", "3", "Cell 3 Volt. State is Low", "Low");
    // No cell is given, so its body line names the module alone.
    const AlarmNotice module = testNotice(false, "2", "", "Volt.St is Over", "Over");
    // A single notice puts its text into the title. The body line holds the event, the time, two
    // blanks, the place, the text and the value in brackets.
    QTest::newRow("raised") << QList<AlarmNotice>{cell}
                            << "Alarm raised on stack SIM0000000000001: Cell 3 Volt. State is Low"
                            << "raised 2026-12-16 12:00:05  module 1 cell 3: Cell 3 Volt. State is Low (Low)"
                            << "4"
                            << "warning";
    QTest::newRow("cleared") << QList<AlarmNotice>{module}
                             << "Alarm cleared on stack SIM0000000000001: Volt.St is Over"
                             << "cleared 2026-12-16 12:00:05  module 2: Volt.St is Over (Over)"
                             << "3"
                             << "white_check_mark";
    // With several notices the title gives counts. One raised alarm among them is enough for
    // priority 4 and the warning tag, over the 3 and the check mark of a cleared one.
    QTest::newRow("both, one a line")
        << QList<AlarmNotice>{cell, module} << "1 alarm raised, 1 cleared on stack SIM0000000000001"
        << "raised 2026-12-16 12:00:05  module 1 cell 3: Cell 3 Volt. State is Low (Low)\n"
           "cleared 2026-12-16 12:00:05  module 2: Volt.St is Over (Over)"
        << "4"
        << "warning";
}

void TestNtfyChannel::aMessageInNtfysForm()
{
    QFETCH(QList<AlarmNotice>, notices);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, priority);
    QFETCH(QString, tags);
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    // The token is empty, so the request must carry no authorization header at all, as the last
    // check wants.
    NtfyChannel channel(QUrl(server.url("garage-battery")), QByteArray());
    QCOMPARE(channel.name(), "ntfy at 127.0.0.1");
    QSignalSpy delivered(&channel, &NotifyChannel::delivered);
    channel.send(notices);
    QVERIFY(delivered.wait(10000));
    // One request holds all the notices of a send(), also in the row with two.
    QCOMPARE(server.records().size(), 1);
    const QJsonObject record = server.records().first();
    QCOMPARE(record.value("method").toString(), "POST");
    QCOMPARE(record.value("path").toString(), "/garage-battery");
    QCOMPARE(record.value("body").toString(), body);
    QCOMPARE(headers(record).value("title").toString(), title);
    QCOMPARE(headers(record).value("priority").toString(), priority);
    QCOMPARE(headers(record).value("tags").toString(), tags);
    QVERIFY(!headers(record).contains("authorization"));
}

void TestNtfyChannel::theTokenGoesOnlyInItsHeader()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    NtfyChannel channel(QUrl(server.url("t")), "tk_s3cret-token");
    QSignalSpy delivered(&channel, &NotifyChannel::delivered);
    channel.send({testNotice(true, "1", "", "Volt.St is Low", "Low")});
    QVERIFY(delivered.wait(10000));
    const QJsonObject record = server.records().first();
    QCOMPARE(headers(record).value("authorization").toString(), "Bearer tk_s3cret-token");
    // Takes the one permitted place out of a copy and searches the rest for a piece of the token,
    // which also finds it inside longer text.
    QJsonObject others = headers(record);
    others.remove("authorization");
    QVERIFY(!QJsonDocument(others).toJson().contains("s3cret"));
    QVERIFY(!record.value("body").toString().contains("s3cret"));
    QVERIFY(!channel.name().contains("s3cret"));
}

void TestNtfyChannel::headerTextBeyondAsciiIsEncoded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("encoded");
    QTest::newRow("ascii") << "Alarm raised: Cell 3" << false;
    QTest::newRow("degree sign") << "Cell 3 above 45 \u00b0C" << true;
    // Plain ASCII, but a line end inside a header value would end the header, so it has to be
    // encoded as well.
    QTest::newRow("a line end") << "two\nlines" << true;
}

void TestNtfyChannel::headerTextBeyondAsciiIsEncoded()
{
    QFETCH(QString, text);
    QFETCH(bool, encoded);
    const QByteArray header = NtfyChannel::headerText(text);
    if (!encoded) {
        QCOMPARE(header, text.toLatin1());
        return;
    }
    QVERIFY(header.startsWith("=?UTF-8?B?") && header.endsWith("?="));
    // The text stands between a mark of 10 characters and one of 2, hence mid(10, size - 12). The
    // 9 bytes of "two\nlines" become 12 Base64 characters in a header of 24, and mid(10, 12) cuts
    // out just those.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(header.mid(10, header.size() - 12))), text);
}

void TestNtfyChannel::aRefusalNamesTheHostAlone()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    server.answerWith(403);
    QVERIFY2(server.start(), qPrintable(server.output()));
    NtfyChannel channel(QUrl(server.url("secret-topic-name")), "tk_s3cret-token");
    QSignalSpy failed(&channel, &NotifyChannel::failed);
    channel.send({testNotice(true, "1", "", "Volt.St is Low", "Low")});
    QVERIFY(failed.wait(10000));
    // The whole text is compared, so neither the topic from the URL's path nor the token can be
    // part of it.
    QCOMPARE(failed.first().first().toString(), "127.0.0.1 answered HTTP 403 Forbidden");
}

QTEST_GUILESS_MAIN(TestNtfyChannel)
#include "tst_ntfychannel.moc"
