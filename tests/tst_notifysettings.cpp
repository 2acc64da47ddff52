/*
 * Checks that a NotifySetup survives the trip through the settings file and that the file's bytes
 * change only where they have to. The round-trip tests put a small INI file in a folder of their
 * own, write a setup through IniFile and NotifySettings, and look at the result as raw bytes, as
 * what a fresh IniFile reads back, or both. The last test goes the other way, from hand-written
 * text to a setup, and hands that to the check made before sending.
 */
#include "TestFiles.h"
#include "core/settings/IniFile.h"
#include "core/settings/NotifySettings.h"

#include <QTemporaryDir>
#include <QTest>

// The viewer's messages to the owner in the settings file: a section of its
// own, written only once used, under the logger's option names, no secret.
namespace {
// Ends in a line end, so a section added behind it starts on its own line and Saved can be
// compared as a prefix. The CR LF pairs count too: the untouched test compares byte for byte.
const QByteArray Saved = "[ComPort]\r\nPort=/dev/ttyUSB0\r\n[Config]\r\ncmdEndChar=$$\r\n";

// Each call opens the file anew, so a second call on the same path works on what the first one
// saved, as a later session would.
QByteArray written(const QString& path, const NotifySetup& setup)
{
    IniFile ini(path);
    NotifySettings::write(ini, setup);
    ini.save();
    return readFile(path);
}

NotifySetup everyChannel()
{
    NotifySetup setup;
    setup.on = true;
    NotifyOptions& o = setup.channels;
    o.ntfyUrl = "https://ntfy.sh/garage-battery";
    o.ntfyTokenFile = "/home/owner/.ntfy-token";
    o.webhookUrl = "http://homeassistant.local:8123/api/webhook/battery";
    o.webhookSecretFile = "/home/owner/.hook-secret";
    o.emailTo = {"me@example.org", "neighbour@example.net"};
    o.smtpUrl = "smtp://mail.example.org:587";
    o.smtpUser = "battery@example.org";
    o.smtpPasswordFile = "/home/owner/.smtp-password";
    o.smtpCaFile = "/etc/ssl/mail-ca.pem";
    // Must differ from NotifyOptions::DefaultQuietMin: the default is written as an empty value,
    // and then no line would hold the 5 looked for later.
    o.quietMin = 5;
    return setup;
}
} // namespace

class TestNotifySettings : public QObject
{
    Q_OBJECT
private slots:
    void untouchedLeavesTheFileAsItWas();
    void everyChannelReadsBackAsWritten();
    void turnedOffStaysOffAndKeepsItsChannels();
    void aClearedKeyIsWrittenEmpty();
    void whatMakesNoSenseIsReadAsItIs_data();
    void whatMakesNoSenseIsReadAsItIs();
};

void TestNotifySettings::untouchedLeavesTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("QVLVAVAvurir.INI"), Saved);
    // A default setup may add nothing, not even an empty [Notify] section.
    QCOMPARE(written(path, NotifySetup()), Saved);
    QCOMPARE(NotifySettings::read(IniFile(path)), NotifySetup());
}

void TestNotifySettings::everyChannelReadsBackAsWritten()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("QVLVAVAvurir.INI"), Saved);
    const QByteArray file = written(path, everyChannel());
    QVERIFY2(file.startsWith(Saved + "[Notify]\r\non=1\r\n"), file.constData());
    // The CR LF on both sides makes this match a whole line, so a longer key or a value that goes
    // on would not pass.
    QVERIFY2(file.contains("\r\nnotify-email=me@example.org, neighbour@example.net\r\n"), file.constData());
    QVERIFY2(file.contains("\r\nsmtp-password-file=/home/owner/.smtp-password\r\n"), file.constData());
    QVERIFY2(file.contains("\r\nnotify-quiet=5\r\n"), file.constData());
    // Not given, not written: the sender stays the login's.
    QVERIFY2(!file.contains("notify-from"), file.constData());
    QCOMPARE(NotifySettings::read(IniFile(path)), everyChannel());
    // Saved again unchanged, the file stays as it is.
    IniFile ini(path);
    NotifySettings::write(ini, everyChannel());
    QVERIFY(!ini.hasChanges());
}

void TestNotifySettings::turnedOffStaysOffAndKeepsItsChannels()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("QVLVAVAvurir.INI"), Saved);
    // Puts the section into the file first, so that turning off has to change on=1 where it
    // stands.
    written(path, everyChannel());
    NotifySetup off = everyChannel();
    off.on = false;
    QVERIFY(written(path, off).contains("[Notify]\r\non=0\r\n"));
    QCOMPARE(NotifySettings::read(IniFile(path)), off);
}

void TestNotifySettings::aClearedKeyIsWrittenEmpty()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("QVLVAVAvurir.INI"), Saved);
    written(path, everyChannel());
    NotifySetup fewer = everyChannel();
    // The key is already in the file. If write() skipped empty values, the old path would stay
    // there and be read back as still set.
    fewer.channels.ntfyTokenFile.clear();
    // Going back to the default empties notify-quiet too, and an empty value reads as the default
    // again.
    fewer.channels.quietMin = NotifyOptions::DefaultQuietMin;
    const QByteArray file = written(path, fewer);
    QVERIFY2(file.contains("\r\nnotify-ntfy-token-file=\r\n"), file.constData());
    QVERIFY2(file.contains("\r\nnotify-quiet=\r\n"), file.constData());
    QCOMPARE(NotifySettings::read(IniFile(path)), fewer);
}

void TestNotifySettings::whatMakesNoSenseIsReadAsItIs_data()
{
    // The columns on, webhook and quietMin hold what is read, before any check; said is what
    // checkToSend() answers, empty when it has no objection.
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("webhook");
    QTest::addColumn<int>("quietMin");
    QTest::addColumn<QString>("said");
    QTest::newRow("not an address") << QByteArray("on=1\nnotify-webhook=ftp://x\n") << true << "ftp://x" << 30
                                    << "notify-webhook must be an http:// or https:// address";
    // Neither value is a number: on=yes reads as off, and notify-quiet=soon falls back to 30. In
    // the next row on=2 reads as on.
    QTest::newRow("a quiet time that is no number")
        << QByteArray("on=yes\nnotify-webhook=http://h/x\nnotify-quiet=soon\n") << false << "http://h/x" << 30
        << "";
    QTest::newRow("blanks around") << QByteArray("on=2\nnotify-webhook=  http://h/x  \n") << true
                                   << "http://h/x" << 30 << "";
    QTest::newRow("mail without a server")
        << QByteArray("on=1\nnotify-email=me@example.org\nnotify-quiet=9\n") << true << "" << 9
        << "notify-email needs a mail server: smtp smtp://host:port";
}

void TestNotifySettings::whatMakesNoSenseIsReadAsItIs()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, on);
    QFETCH(QString, webhook);
    QFETCH(int, quietMin);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("QVLVAVAvurir.INI"), "[Notify]\n" + section);
    const NotifySetup setup = NotifySettings::read(IniFile(path));
    QCOMPARE(setup.on, on);
    QCOMPARE(setup.channels.webhookUrl, webhook);
    QCOMPARE(setup.channels.quietMin, quietMin);
    // What is wrong is said when it is used.
    NotifyOptions options = setup.channels;
    QCOMPARE(NotifyOptions::checkToSend(options), said);
}

QTEST_GUILESS_MAIN(TestNotifySettings)
#include "tst_notifysettings.moc"
