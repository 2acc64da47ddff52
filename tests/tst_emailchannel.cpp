/*
 * Sends notices through EmailChannel to a local SMTP server, then checks the signal the channel
 * emits and what the server recorded. Both tests set the required login and start the server
 * before settingsFor copies its URL and CA file into the client's settings. The delivery test runs
 * once per encryption kind and compares envelope, headers and body. The refusal test spoils one
 * condition per row and expects a readable reason without the password, and no recorded mail.
 */
#include "NotifyTestServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TestNotices.h"
#include "core/notify/EmailChannel.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

// The e-mail channel against a real SMTP server (aiosmtpd) with STARTTLS or
// TLS and a login.
namespace {

const QString User = "battery@example.org";
const QString Password = "m41l-s3cret";

// The password may differ from the one the server requires, which is how the login refusal is
// produced.
SmtpSettings settingsFor(const NotifyTestServer& server, const QString& password = Password)
{
    SmtpSettings smtp;
    smtp.url = server.url();
    smtp.user = User;
    smtp.password = password.toUtf8();
    smtp.caFile = server.caFile();
    smtp.from = "Battery <battery@example.org>";
    smtp.to = {"owner@example.org", "neighbour@example.net"};
    return smtp;
}

} // namespace

// Makes the enum a metatype, so it can be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(NotifyTestServer::Kind)

class TestEmailChannel : public QObject
{
    Q_OBJECT
private slots:
    void aMailReachesEveryRecipient_data();
    void aMailReachesEveryRecipient();
    void refusals_data();
    void refusals();
};

void TestEmailChannel::aMailReachesEveryRecipient_data()
{
    QTest::addColumn<NotifyTestServer::Kind>("kind");
    QTest::newRow("STARTTLS") << NotifyTestServer::Kind::SmtpStartTls;
    QTest::newRow("TLS") << NotifyTestServer::Kind::SmtpTls;
}

void TestEmailChannel::aMailReachesEveryRecipient()
{
    QFETCH(NotifyTestServer::Kind, kind);
    REQUIRE_SMTP();
    NotifyTestServer server(kind);
    server.requireLogin(User, Password);
    QVERIFY2(server.start(), qPrintable(server.output()));
    TestEnvironment clock;
    EmailChannel channel(settingsFor(server), clock);
    QCOMPARE(channel.name(), "e-mail by localhost");
    QSignalSpy delivered(&channel, &NotifyChannel::delivered);
    QSignalSpy failed(&channel, &NotifyChannel::failed);
    channel.send({testNotice(true, "1", "3", "Cell 3 Volt. State is Low", "Low"),
                  testNotice(false, "2", "", "Volt.St is Over", "Over")});
    // This waits for delivered alone, so a refusal still uses up the 20 seconds; the message then
    // prefers the channel's own reason to the server's output.
    QVERIFY2(delivered.wait(20000),
             failed.isEmpty() ? qPrintable(server.output()) : qPrintable(failed.first().first().toString()));
    // Two notices to two recipients make one mail, not one per notice or per address.
    QCOMPARE(server.records().size(), 1);
    const QJsonObject mail = server.records().first();
    // The envelope has the bare address, while the From header checked below keeps the display
    // name.
    QCOMPARE(mail.value("from").toString(), User);
    QCOMPARE(mail.value("to").toArray().toVariantList(),
             QVariantList({"owner@example.org", "neighbour@example.net"}));
    QCOMPARE(mail.value("login").toString(), User);
    const QString data = mail.value("data").toString();
    // The first argument of testNotice decides the count: one true gives "1 alarm raised", one
    // false gives "1 cleared".
    QVERIFY2(data.contains("Subject: 1 alarm raised, 1 cleared on stack SIM0000000000001\r\n"),
             qPrintable(data));
    QVERIFY(data.contains("From: Battery <battery@example.org>\r\n"));
    QVERIFY(data.contains("To: owner@example.org, neighbour@example.net\r\n"));
    // The leading empty line ends the headers, which pins the first notice to the start of the
    // body. The second notice has an empty cell, so its line goes from "module 2" straight to the
    // colon.
    QVERIFY(data.contains(
        "\r\n\r\nraised 2026-12-16 12:00:05  module 1 cell 3: Cell 3 Volt. State is Low (Low)\r\n"
        "cleared 2026-12-16 12:00:05  module 2: Volt.St is Over (Over)\r\n"));
    QVERIFY(!data.contains("s3cret"));
}

void TestEmailChannel::refusals_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("strangeCa");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QString>("says");
    QTest::newRow("a wrong password") << "wrong-s3cret" << false << false << "localhost: Login denied";
    // The password is right in this row, so the certificate is the one thing left to refuse.
    QTest::newRow("a certificate of another authority")
        << Password << true << false
        << "localhost: SSL certificate problem: unable to get local issuer certificate";
    QTest::newRow("no server") << Password << false << true << "localhost: Failed to connect";
}

void TestEmailChannel::refusals()
{
    QFETCH(QString, password);
    QFETCH(bool, strangeCa);
    QFETCH(bool, serverDown);
    QFETCH(QString, says);
    REQUIRE_SMTP();
    NotifyTestServer server(NotifyTestServer::Kind::SmtpStartTls);
    server.requireLogin(User, Password);
    QVERIFY2(server.start(), qPrintable(server.output()));
    // Starting and then stopping the server leaves settings that point to where it was, with
    // nothing answering there.
    if (serverDown)
        server.stop();
    SmtpSettings smtp = settingsFor(server, password);
    // Declared at this level so that the directory, and the CA file in it, still exist when the
    // channel connects.
    QTemporaryDir other;
    if (strangeCa)
        smtp.caFile = TestCertificates::stranger(other.filePath("stranger"));
    TestEnvironment clock;
    EmailChannel channel(smtp, clock);
    QSignalSpy failed(&channel, &NotifyChannel::failed);
    channel.send({testNotice(true, "1", "3", "Cell 3 Volt. State is Low", "Low")});
    QVERIFY(failed.wait(30000));
    const QString reason = failed.first().first().toString();
    // Only the beginning is compared, so details after it may differ between systems.
    QVERIFY2(reason.startsWith(says), qPrintable(reason));
    // Both passwords used in the rows contain this fragment, so one check covers them.
    QVERIFY(!reason.contains("s3cret"));
    QVERIFY(server.records().isEmpty());
}

QTEST_GUILESS_MAIN(TestEmailChannel)
#include "tst_emailchannel.moc"
