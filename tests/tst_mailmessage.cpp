/*
 * Builds alarm mails and single header texts and takes them apart again, as a receiver would, to
 * check them byte by byte. The message is cut at its first blank line into headers and body, and
 * encoded header words are decoded and joined to give back the original text.
 */
#include "core/notify/MailMessage.h"

#include <QRegularExpression>
#include <QTest>

// The alarm mail as it is submitted: header lines, encoded words, CRLF.
class TestMailMessage : public QObject
{
    Q_OBJECT
private slots:
    void headersThenTheBodyWithCrlf();
    void headerWordsBeyondAscii_data();
    void headerWordsBeyondAscii();
    void transferEncodingFollowsTheBody_data();
    void transferEncodingFollowsTheBody();
};

void TestMailMessage::headersThenTheBodyWithCrlf()
{
    // A fixed offset of 3600 s gives "+0100" whatever the zone of the machine is.
    const QDateTime date(QDate(2026, 12, 16), QTime(12, 0, 5), Qt::OffsetFromUTC, 3600);
    const QByteArray mail =
        MailMessage::make("Battery <battery@example.org>", {"a@example.org", "b@example.net"}, "Alarm raised",
                          "line one\nline two", date);
    const qsizetype split = mail.indexOf("\r\n\r\n");
    QVERIFY(split > 0);
    // Splitting at the line feed leaves the carriage return on each line, which is why the
    // expected headers end in "\r".
    const QList<QByteArray> headers = mail.left(split).split('\n');
    QCOMPARE(headers.size(), 9);
    QCOMPARE(headers.at(0), "Date: 16 Dec 2026 12:00:05 +0100\r");
    QCOMPARE(headers.at(1), "From: Battery <battery@example.org>\r");
    QCOMPARE(headers.at(2), "To: a@example.org, b@example.net\r");
    QCOMPARE(headers.at(3), "Subject: Alarm raised\r");
    // The 36 characters are hex digits and hyphens, and the part after the @ is the domain of the
    // sender's address.
    QVERIFY2(QRegularExpression("^Message-ID: <[0-9a-f-]{36}@example\\.org>\\r$")
                 .match(QString::fromLatin1(headers.at(4)))
                 .hasMatch(),
             headers.at(4).constData());
    QCOMPARE(headers.at(5), "Auto-Submitted: auto-generated\r");
    QCOMPARE(mail.mid(split + 4), "line one\r\nline two\r\n");
    // No line end but CRLF.
    QCOMPARE(mail.count('\n'), mail.count("\r\n"));
    QCOMPARE(mail.count('\r'), mail.count("\r\n"));
}

void TestMailMessage::headerWordsBeyondAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a degree sign") << "Cell 3 above 45 \u00b0C";
    QTest::newRow("long, past one encoded word")
        << QString("Zelle %1 \u00fcber der Grenze; ").repeated(6).arg(3);
    // Eleven letters come before the sign, so its two UTF-16 halves are at positions 11 and 12,
    // and a cut after 12 units would separate them.
    QTest::newRow("a pair of surrogates at a piece's edge") << QString("abcdefghijk\U0001F50B battery");
}

void TestMailMessage::headerWordsBeyondAscii()
{
    QFETCH(QString, text);
    const QByteArray header = MailMessage::headerWords(text);
    QByteArray utf8;
    for (const QByteArray& line : header.split('\n')) {
        const QByteArray word = line.trimmed();
        // RFC 2047 allows an encoded word at most 75 characters, with its delimiters.
        QVERIFY2(word.size() <= 75, word.constData());
        QVERIFY(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // Takes off the 10 characters of "=?UTF-8?B?" and the 2 of "?=". A piece that ended inside
        // a character would decode to a replacement character and no longer match its own bytes.
        const QByteArray piece = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // Each word holds whole characters.
        QCOMPARE(QString::fromUtf8(piece).toUtf8(), piece);
        utf8 += piece;
    }
    QCOMPARE(QString::fromUtf8(utf8), text);
    QCOMPARE(MailMessage::headerWords("plain words"), "plain words");
}

void TestMailMessage::transferEncodingFollowsTheBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("ascii") << "Cell 3 Volt. State is Low" << QByteArray("7bit");
    // The degree sign takes two bytes above 127 in UTF-8, so "7bit" would be untrue for this body.
    QTest::newRow("a degree sign") << "Cell 3 above 45 \u00b0C" << QByteArray("8bit");
}

void TestMailMessage::transferEncodingFollowsTheBody()
{
    QFETCH(QString, body);
    QFETCH(QByteArray, encoding);
    const QByteArray mail = MailMessage::make("a@b.c", {"d@e.f"}, "s", body, QDateTime::currentDateTime());
    QVERIFY(mail.contains("\r\nContent-Transfer-Encoding: " + encoding + "\r\n"));
    QVERIFY(mail.endsWith(body.toUtf8() + "\r\n"));
}

QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
