/*
 * Runs the real window with a device on a pseudo-terminal and local HTTP and SMTP servers, and
 * follows an alarm from a cell table to the messages that arrive. A canned answer to "bat 1"
 * raises or clears one alarm, and alarmsTaken() boils the servers' records down to the same short
 * lines, so that the channels can be compared. Settings come in through the dialog or a [Notify]
 * section. To show that nothing is sent, the tests wait longer than the notifier's burst time
 * before they count.
 */
#include "NotifyTestServer.h"
#include "PtyPair.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "core/notify/NotifierSwitch.h"
#include "ui/alarms/AlarmPage.h"
#include "ui/alarms/AlarmViews.h"
#include "ui/alarms/OwnerMessagesDialog.h"
#include "ui/widgets/StatusLine.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The viewer's messages to the owner, in the real window against real
// servers: off until turned on on the Alarms page, then every alarm of a cell
// fault by ntfy, a webhook and e-mail; the test message; what waits at the end.
namespace {

const QByteArray CellsHeader =
    "Battery  Volt     Curr     Tempr    Base State   Volt. State  Curr. State  Temp. State  Coulomb\r\n";

// Two rows, of which only cell 0 changes. Its state is passed six characters wide, like "Normal",
// so the columns behind it stay under their headings; cellFault() pads "Low" with three blanks for
// that.
QByteArray cells(const QByteArray& firstState)
{
    return CellsHeader + "0        3380     4076     14000    Charge       " + firstState +
           "       Normal       Normal        89%      42586 mAH\r\n"
           "1        3381     4076     13000    Charge       Normal       Normal       Normal        89%      42586 "
           "mAH\r\n";
}

// In the form alarmsTaken() returns, plus for raised and minus for cleared, so whole lists can be
// compared.
const QString Raised = "+ Cell 0 Volt. State is Low";
const QString Cleared = "- Cell 0 Volt. State is Low";

struct Fixture : TestWindow
{
    PtyPair device;

    // The TestWindow base is built before the device, so the window already has its settings when
    // the body points it at the terminal and connects.
    explicit Fixture(const QByteArray& settings = QByteArray()) : TestWindow(settings)
    {
        usePort(device.slavePath());
        window.connectPort();
        // Without this the window's own first poll could ask the device in between; now the first
        // question comes from a test.
        window.firstPollDelay().stop();
    }
    // Module 1's cell 0 reads low, or normal again.
    void cellFault(bool low) { answerCommand(window, device, "bat 1", cells(low ? "Low   " : "Normal")); }
    QString status() const { return window.ui().statusLine->text(); }
};

// "+ what" or "- what" of every alarm the server took: ntfy's lines, the
// webhook's objects, the mails' subjects.
QStringList alarmsTaken(NotifyTestServer& server, const QString& path = QString())
{
    // Filled in the order of the records, so comparing the list also shows that no alarm came
    // twice. The path picks one HTTP channel; mail records are taken whatever it says.
    QStringList alarms;
    for (const QJsonObject& record : server.records()) {
        if (record.value("kind").toString() == "smtp") {
            // Takes what follows the header's name and cuts it at the line end. From "Alarm raised
            // on stack X: Cell 0 Volt. State is Low" the text behind the first ": " is left.
            const QString subject =
                record.value("data").toString().section("\r\nSubject: ", 1).section("\r\n", 0, 0);
            alarms << (subject.startsWith("Alarm raised") ? "+ " : "- ") + subject.section(": ", 1);
            continue;
        }
        if (record.value("path").toString() != path)
            continue;
        const QString body = record.value("body").toString();
        if (path.startsWith("/ntfy")) {
            for (const QString& line : body.split('\n')) {
                // Behind the two blanks after the time stands "module 1 cell 0: Cell 0 Volt. State
                // is Low (Low)". Cutting at ": " drops the place and cutting at " (" the value,
                // which leaves "Cell 0 Volt. State is Low".
                QString what = line.section("  ", 1);
                // Only a line that names a module loses the part before the colon. The test
                // message names none, and its own text has a colon that must stay.
                if (what.startsWith("module "))
                    what = what.section(": ", 1);
                alarms << (line.startsWith("raised") ? "+ " : "- ") + what.section(" (", 0, 0);
            }
            continue;
        }
        const QJsonObject message = QJsonDocument::fromJson(body.toUtf8()).object();
        QJsonArray list = message.value("alarms").toArray();
        // A message about a single alarm is itself the alarm object, while a burst carries an
        // array of them. Wrapping the single one lets the same loop read both.
        if (message.value("event").toString() != "burst")
            list = {message};
        for (const QJsonValue& value : std::as_const(list)) {
            const QJsonObject alarm = value.toObject();
            alarms << (alarm.value("event").toString() == "raised" ? "+ " : "- ") + alarm.value("alarm").toString();
        }
    }
    return alarms;
}

} // namespace

class TestOwnerMessages : public QObject
{
    Q_OBJECT
private slots:
    void aCellFaultGoesByEveryChannelOnlyOnceTurnedOn();
    void aTestMessageThatCannotGoIsReported();
    void whatWaitsAtTheEndIsSentWhenNotificationsNextStart();
};

void TestOwnerMessages::aCellFaultGoesByEveryChannelOnlyOnceTurnedOn()
{
    REQUIRE_HTTP();
    REQUIRE_SMTP();
    NotifyTestServer http(NotifyTestServer::Kind::Http);
    QVERIFY2(http.start(), qPrintable(http.output()));
    NotifyTestServer mail(NotifyTestServer::Kind::SmtpStartTls);
    mail.requireLogin("battery@example.org", "m41l-s3cret");
    QVERIFY2(mail.start(), qPrintable(mail.output()));
    Fixture f;
    // The secret files end in a line end, which must not reach the servers: the header checks
    // below expect the bare secret.
    const QString token = writeFile(f.environment.root() + "/ntfy-token", "tk_s3cret-token\n");
    const QString secret = writeFile(f.environment.root() + "/hook-secret", "hook-s3cret\n");
    const QString password = writeFile(f.environment.root() + "/smtp-password", "m41l-s3cret\n");

    // Off, as at first: a fault raised and cleared goes nowhere.
    QVERIFY(!f.window.ownerNotifier().on());
    f.cellFault(true);
    // The window itself counts the alarm although sending is off.
    QCOMPARE(f.window.alarms().activeCount(), 1);
    f.cellFault(false);
    QCOMPARE(f.window.alarms().activeCount(), 0);
    // Longer than a burst is collected, so a message held back would have gone out by now.
    QTest::qWait(Notifier::Settings().burstMs + 1000);
    QCOMPARE(http.records().size(), 0);
    QCOMPARE(mail.records().size(), 0);

    // Turned on in the dialog of the Alarms page, tried first with a test message.
    bool tested = false;
    // Set before the click below, which opens the dialog. The function runs while the dialog is
    // up, and the locals it fills are checked once click() has returned.
    f.dialogs.answerNext([&](QDialog& shown) {
        // A static_cast makes no check: it relies on the button opening an OwnerMessagesDialog and
        // nothing else.
        auto& dialog = static_cast<OwnerMessagesDialog&>(shown);
        dialog.onBox->setChecked(true);
        dialog.ntfyEdit->setText(http.url("ntfy-battery"));
        dialog.ntfyTokenFileEdit->setText(token);
        dialog.webhookEdit->setText(http.url("hook"));
        dialog.webhookSecretFileEdit->setText(secret);
        dialog.emailEdit->setText("owner@example.org, neighbour@example.net");
        dialog.smtpEdit->setText(mail.url());
        dialog.smtpUserEdit->setText("battery@example.org");
        dialog.smtpPasswordFileEdit->setText(password);
        dialog.smtpCaFileEdit->setText(mail.caFile());
        dialog.testButton->click();
        // Sending takes a while and its outcome comes as a message box. The event loop runs here
        // until that is there, and only then is the dialog accepted.
        tested = QTest::qWaitFor([&] { return !f.dialogs.messages.isEmpty(); }, 30000);
        dialog.accept();
        return dialog.result();
    });
    f.window.alarmViews().page()->ownerMessagesButton()->click();
    QVERIFY(tested);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages.first().icon, UserDialogs::Icon::Information);
    QCOMPARE(f.dialogs.messages.first().text,
             "The test message was sent by ntfy at 127.0.0.1, webhook at 127.0.0.1, e-mail by localhost.");
    // Each server path has the test message once, before any real alarm was raised with the
    // notifier on.
    QCOMPARE(alarmsTaken(http, "/ntfy-battery"), QStringList({"+ Test message: alarms reach you this way"}));
    QCOMPARE(alarmsTaken(http, "/hook"), QStringList({"+ Test message: alarms reach you this way"}));
    QCOMPARE(alarmsTaken(mail), QStringList({"+ Test message: alarms reach you this way"}));
    QVERIFY(f.window.ownerNotifier().on());
    QCOMPARE(f.status(), "Alarms are sent by ntfy at 127.0.0.1, webhook at 127.0.0.1, e-mail by localhost");

    // On: the fault raised and cleared, once by each channel.
    f.cellFault(true);
    // Records count from the server's start: the test message made 2, one for each HTTP channel,
    // and the raised fault adds 2 for a total of 4. The mail server serves one channel, so it goes
    // from 1 to 2. Clearing brings them to 6 and 3.
    QVERIFY2(http.waitForRecords(4), qPrintable(f.status()));
    QVERIFY2(mail.waitForRecords(2), qPrintable(f.status()));
    // Cleared only after every server has the raised alarm: both changes within one burst could
    // travel in one message, and the counts would not hold.
    f.cellFault(false);
    QVERIFY2(http.waitForRecords(6), qPrintable(f.status()));
    QVERIFY2(mail.waitForRecords(3), qPrintable(f.status()));
    // Time for a repeat to arrive, which would then show up in the lists compared next.
    QTest::qWait(Notifier::Settings().burstMs + 1000);
    const QStringList expected{"+ Test message: alarms reach you this way", Raised, Cleared};
    QCOMPARE(alarmsTaken(http, "/ntfy-battery"), expected);
    QCOMPARE(alarmsTaken(http, "/hook"), expected);
    QCOMPARE(alarmsTaken(mail), expected);
    for (const QJsonObject& record : http.records()) {
        const QJsonObject headers = record.value("headers").toObject();
        // Two paths are in use on this server, so what did not go to the hook went to ntfy. Each
        // request has to show the secret of its own channel.
        if (record.value("path").toString() == "/hook")
            QCOMPARE(headers.value("x-webhook-secret").toString(), "hook-s3cret");
        else
            QCOMPARE(headers.value("authorization").toString(), "Bearer tk_s3cret-token");
    }
    for (const QJsonObject& record : mail.records()) {
        QCOMPARE(record.value("login").toString(), "battery@example.org");
        // Both recipients are in one record: a mail goes out once for the two of them, which is
        // why three messages make three records.
        QCOMPARE(record.value("to").toArray().size(), 2);
        QVERIFY(!record.value("data").toString().contains("s3cret"));
    }
    // What the notifier says goes to the status line.
    QVERIFY2(f.status().startsWith("Notified by ") && f.status().endsWith(": 1 alarm(s)"), qPrintable(f.status()));

    // Kept by Save, in a section of its own, the secrets' files named and never what they hold.
    f.window.saveSettings();
    const QString saved = QString::fromUtf8(readFile(f.settingsPath()));
    // Either kind of line end will do here; the section and its first key are what counts.
    QVERIFY2(saved.contains("[Notify]\r\non=1\r\n") || saved.contains("[Notify]\non=1\n"), qPrintable(saved));
    QVERIFY2(saved.contains("notify-ntfy-token-file=" + token), qPrintable(saved));
    QVERIFY2(saved.contains("smtp-password-file=" + password), qPrintable(saved));
    QVERIFY2(saved.contains("notify-email=owner@example.org, neighbour@example.net"), qPrintable(saved));
    QVERIFY2(!saved.contains("s3cret"), qPrintable(saved));

    // Turned off again: nothing more is sent.
    QString webhookShown;
    f.dialogs.answerNext([&](QDialog& shown) {
        auto& dialog = static_cast<OwnerMessagesDialog&>(shown);
        // The dialog is made anew, so its field shows whether the settings in use came back into
        // it.
        webhookShown = dialog.webhookEdit->text();
        dialog.onBox->setChecked(false);
        dialog.accept();
        return dialog.result();
    });
    f.window.alarmViews().page()->ownerMessagesButton()->click();
    QCOMPARE(webhookShown, http.url("hook"));
    QVERIFY(!f.window.ownerNotifier().on());
    QCOMPARE(f.status(), "Alarms are no longer sent to the owner");
    f.cellFault(true);
    QTest::qWait(Notifier::Settings().burstMs + 1000);
    // The counts from before turning off, although the fault was raised once more.
    QCOMPARE(http.records().size(), 6);
    QCOMPARE(mail.records().size(), 3);
}

void TestOwnerMessages::aTestMessageThatCannotGoIsReported()
{
    REQUIRE_HTTP();
    NotifyTestServer http(NotifyTestServer::Kind::Http);
    QVERIFY2(http.start(), qPrintable(http.output()));
    NotifyTestServer down(NotifyTestServer::Kind::Http);
    QVERIFY2(down.start(), qPrintable(down.output()));
    // Started and stopped to get an address where nothing listens any more. The connection is then
    // refused at once, which is the reason the message below has to give.
    down.stop();
    Fixture f;
    bool tested = false;
    QString problem;
    f.dialogs.answerNext([&](QDialog& shown) {
        auto& dialog = static_cast<OwnerMessagesDialog&>(shown);
        // A channel that makes no sense is said in the dialog, which stays open.
        dialog.onBox->setChecked(true);
        dialog.emailEdit->setText("owner@example.org");
        dialog.accept();
        // Read while the dialog is still open, as the label goes with it.
        problem = dialog.problemLabel->text();
        // Takes away the cause of the complaint, so that the test message concerns ntfy and the
        // webhook alone.
        dialog.emailEdit->clear();
        dialog.ntfyEdit->setText(http.url("ntfy"));
        dialog.webhookEdit->setText(down.url("hook"));
        dialog.testButton->click();
        tested = QTest::qWaitFor([&] { return !f.dialogs.messages.isEmpty(); }, 30000);
        // Answers as Cancel would, though onBox is ticked and the channels are filled in; the
        // checks after the click show that none of it was taken over.
        return int(QDialog::Rejected);
    });
    f.window.alarmViews().page()->ownerMessagesButton()->click();
    QCOMPARE(problem, "notify-email needs a mail server: smtp smtp://host:port");
    QVERIFY(tested);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages.first().icon, UserDialogs::Icon::Error);
    // One message box covers both outcomes, first the channel that failed with its reason and then
    // the one that worked, so the owner need not guess whether anything arrived.
    QCOMPARE(f.dialogs.messages.first().text,
             "The test message could not be sent by webhook at 127.0.0.1: 127.0.0.1: connection refused\n"
             "It was sent by ntfy at 127.0.0.1.");
    QCOMPARE(alarmsTaken(http, "/ntfy"), QStringList({"+ Test message: alarms reach you this way"}));
    // Cancelled: nothing is kept, nothing is on.
    QVERIFY(!f.window.ownerNotifier().on());
    QVERIFY(!f.window.ui().statusLine->text().contains("Alarms are sent"));

    // A secret file that is not there: the test says so and sends nothing.
    f.dialogs.answerNext([&](QDialog& shown) {
        auto& dialog = static_cast<OwnerMessagesDialog&>(shown);
        dialog.ntfyEdit->setText(http.url("ntfy"));
        dialog.ntfyTokenFileEdit->setText("/nonexistent/ntfy-token");
        dialog.testButton->click();
        // Returns without waiting: the unreadable file is found before anything is sent, so the
        // message is already there after the click.
        return int(QDialog::Rejected);
    });
    f.window.alarmViews().page()->ownerMessagesButton()->click();
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages.last().icon, UserDialogs::Icon::Error);
    QVERIFY2(f.dialogs.messages.last().text.contains("/nonexistent/ntfy-token"),
             qPrintable(f.dialogs.messages.last().text));
    // Time in which a request sent in spite of the error would arrive. The one record counted is
    // that of the first test message.
    QTest::qWait(500);
    QCOMPARE(http.records().size(), 1);
}

void TestOwnerMessages::whatWaitsAtTheEndIsSentWhenNotificationsNextStart()
{
    REQUIRE_HTTP();
    NotifyTestServer http(NotifyTestServer::Kind::Http);
    QVERIFY2(http.start(), qPrintable(http.output()));
    // Stopped after its address is known. The settings name that address, and the server has to be
    // reachable there again once it is restarted below.
    http.stop();
    const QByteArray settings = "[Notify]\non=1\nnotify-webhook=" + http.url("hook").toUtf8() + "\n";
    // Declared outside the block, so it outlives the first window and carries its file over to the
    // second.
    QTemporaryDir carried;
    QString kept;
    {
        // Read from the file at the start: on, with the server down.
        Fixture f(settings);
        QVERIFY(f.window.ownerNotifier().on());
        f.cellFault(true);
        // Waits for the attempt to fail, so that the alarm is surely still undelivered when the
        // window is asked to keep it.
        QTRY_VERIFY_WITH_TIMEOUT(f.status().startsWith("Cannot notify by webhook at 127.0.0.1"), 15000);
        kept = QDir(f.environment.programDir()).filePath("qvl-notify-waiting.json");
        // The returned text names the file and the number of alarms. With nothing waiting it is
        // empty, as the last check of this test shows.
        QCOMPARE(f.window.keepWaitingNotices(),
                 QString("1 alarm(s) wait to be notified in %1; they are sent when notifications next start")
                     .arg(kept));
        const QByteArray content = readFile(kept);
        QVERIFY2(content.contains("Cell 0 Volt. State is Low"), content.constData());
        // Beside the settings of the next start.
        QVERIFY(QFile::copy(kept, carried.filePath("waiting.json")));
    }

    // Has to run before the settings are loaded, or the carried alarm would meet a dead server
    // again.
    QVERIFY2(http.start(), qPrintable(http.output()));
    Fixture next(settings);
    // The next start is this window's Load, which reads the settings and
    // starts the notifier anew, as the window's making does.
    const QString waiting = QDir(next.environment.programDir()).filePath("qvl-notify-waiting.json");
    // QFile::copy() does not overwrite, so this also shows that the new window has no such file of
    // its own yet.
    QVERIFY(QFile::copy(carried.filePath("waiting.json"), waiting));
    next.window.loadSettings();
    QVERIFY(http.waitForRecords(1));
    QTRY_COMPARE(next.status(), "Notified by webhook at 127.0.0.1: 1 alarm(s)");
    // Gone once delivered; left in place, it would have the same alarm sent again at another
    // start.
    QVERIFY(!QFile::exists(waiting));
    QTest::qWait(Notifier::Settings().burstMs + 1000);
    // No cellFault() was called for this window, so the alarm can only have come from the carried
    // file, and it came once.
    QCOMPARE(alarmsTaken(http, "/hook"), QStringList({Raised}));
    QCOMPARE(next.window.keepWaitingNotices(), QString());
}

QTEST_MAIN(TestOwnerMessages)
#include "tst_ownermessages.moc"
