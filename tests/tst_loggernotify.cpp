#include "LoggerProcess.h"
#include "NotifyTestServer.h"
#include "SimulatorProcess.h"
#include "SqliteReadings.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The logger binary tells the owner of its alarms: a console that falls
// silent and answers again, against real servers for each channel.
namespace {

const QString Silent = "+ No complete reply to 3 polls in a row";
const QString Answering = "- No complete reply to 3 polls in a row";

// "+module what" / "-module what" of every alarm the server took, by ntfy
// (a line each) or by the webhook (one object or a burst's list).
QStringList alarmsTaken(NotifyTestServer& server, const QString& path)
{
    QStringList alarms;
    for (const QJsonObject& record : server.records()) {
        if (record.value("path").toString() != path)
            continue;
        const QString body = record.value("body").toString();
        if (path.startsWith("/ntfy")) {
            for (const QString& line : body.split('\n')) {
                const QString what = line.section("  ", 1);
                alarms << (line.startsWith("raised") ? "+ " : "- ") + what.section(" (", 0, 0);
            }
            continue;
        }
        const QJsonObject message = QJsonDocument::fromJson(body.toUtf8()).object();
        QJsonArray list = message.value("alarms").toArray();
        if (message.value("event").toString() != "burst")
            list = {message};
        for (const QJsonValue& value : std::as_const(list)) {
            const QJsonObject alarm = value.toObject();
            alarms << (alarm.value("event").toString() == "raised" ? "+" : "-") +
                          alarm.value("module").toString() + " " + alarm.value("alarm").toString();
        }
    }
    return alarms;
}

} // namespace

class TestLoggerNotify : public QObject
{
    Q_OBJECT
private slots:
    void aSilentConsoleRaisesAndClearsOnEveryChannel();
    void aServerThatIsDownCostsNoPollAndGetsItsMessagesLater();
    void whatWaitsAtTheEndIsSentOnceAtTheNextStart();
    void aDamagedWaitingFileIsSetAside();
    void anOwnLimitOfTheConfigIsSent();
    void secretsOnlyFromFiles_data();
    void secretsOnlyFromFiles();
};

void TestLoggerNotify::aSilentConsoleRaisesAndClearsOnEveryChannel()
{
    REQUIRE_HTTP();
    REQUIRE_SMTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    NotifyTestServer mail(NotifyTestServer::Kind::SmtpStartTls);
    mail.requireLogin("battery@example.org", "m41l-s3cret");
    QVERIFY2(mail.start(), qPrintable(mail.output()));
    QTemporaryDir state;
    const QString scenario = writeFile(state.filePath("scenario"), "normal\n");
    SimulatorProcess simulator({"--units", "2", "--scenario-file", scenario});
    const QString token = writeFile(state.filePath("ntfy-token"), "tk_s3cret-token\n");
    const QString secret = writeFile(state.filePath("hook-secret"), "hook-s3cret\n");
    const QString password = writeFile(state.filePath("smtp-password"), "m41l-s3cret\n");
    const QString config =
        writeFile(state.filePath("logger.conf"),
                  QString("notify-email = owner@example.org, neighbour@example.net\nsmtp = %1\n"
                          "smtp-user = battery@example.org\nsmtp-password-file = %2\nsmtp-ca-file = %3\n")
                      .arg(mail.url(), password, mail.caFile())
                      .toUtf8());
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                          "--config", config, "--notify-ntfy", server.url("ntfy-battery"),
                          "--notify-ntfy-token-file", token, "--notify-webhook", server.url("hook"),
                          "--notify-webhook-secret-file", secret});
    QVERIFY2(logger.waitForLine(
                 "Alarms are sent by ntfy at 127.0.0.1, webhook at 127.0.0.1, e-mail by localhost") >= 0,
             qPrintable(logger.journal()));
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) > 0, 10000);

    writeFile(scenario, "silent\n");
    QVERIFY2(logger.waitForLine("Alarm raised: No complete reply", 0, 40000) >= 0,
             qPrintable(logger.journal()));
    QVERIFY2(server.waitForRecords(2), qPrintable(logger.journal()));
    writeFile(scenario, "normal\n");
    QVERIFY2(server.waitForRecords(4, 40000), qPrintable(logger.journal()));
    QVERIFY2(mail.waitForRecords(2), qPrintable(logger.journal()));
    QTest::qWait(4000);

    QCOMPARE(alarmsTaken(server, "/ntfy-battery"), QStringList({Silent, Answering}));
    QCOMPARE(alarmsTaken(server, "/hook"), QStringList({Silent, Answering}));
    for (const QJsonObject& record : server.records()) {
        const QJsonObject headers = record.value("headers").toObject();
        if (record.value("path").toString() == "/hook")
            QCOMPARE(headers.value("x-webhook-secret").toString(), "hook-s3cret");
        else
            QCOMPARE(headers.value("authorization").toString(), "Bearer tk_s3cret-token");
    }
    QCOMPARE(mail.records().size(), 2);
    QStringList subjects;
    for (const QJsonObject& record : mail.records()) {
        QCOMPARE(record.value("login").toString(), "battery@example.org");
        QCOMPARE(record.value("from").toString(), "battery@example.org");
        QCOMPARE(record.value("to").toArray().size(), 2);
        QVERIFY(!record.value("data").toString().contains("s3cret"));
        subjects << record.value("data").toString().section("\r\nSubject: ", 1).section("\r\n", 0, 0);
    }
    // The stack is named by "info" without a broker too: the readings are stored under it.
    QCOMPARE(subjects, QStringList({"Alarm raised on stack SIM0000000000001: No complete reply to 3 polls in a row",
                                    "Alarm cleared on stack SIM0000000000001: No complete reply to 3 polls in a row"}));
    logger.signal(SIGTERM);
    QVERIFY(logger.waitForExit(15000));
    QCOMPARE(logger.exitCode(), 0);
    QVERIFY2(logger.journal().contains("Notified by e-mail by localhost: 1 alarm(s)"),
             qPrintable(logger.journal()));
    QVERIFY(!logger.journal().contains("s3cret"));
}

void TestLoggerNotify::aServerThatIsDownCostsNoPollAndGetsItsMessagesLater()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    server.stop();
    QTemporaryDir state;
    const QString link = state.filePath("console");
    auto simulator = std::make_unique<SimulatorProcess>(QStringList{"--units", "2", "--link", link});
    LoggerProcess logger({"--port", link, "--interval", "1", "--state-dir", state.path(), "--config",
                          "/dev/null", "--notify-webhook", server.url("hook")});
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) > 0, 10000);

    // The device goes and comes back while nobody takes the messages.
    simulator.reset();
    QVERIFY2(logger.waitForLine("Alarm raised: Connection lost") >= 0, qPrintable(logger.journal()));
    const int failed =
        logger.waitForLine("Cannot notify by webhook at 127.0.0.1: 127.0.0.1: connection refused");
    QVERIFY2(failed >= 0, qPrintable(logger.journal()));
    simulator = std::make_unique<SimulatorProcess>(QStringList{"--units", "2", "--link", link});
    QVERIFY2(logger.waitForLine("Alarm cleared: Connection lost") >= 0, qPrintable(logger.journal()));
    // Polls go on at their pace while the messages wait.
    const int readings = sqliteReadings(state.filePath("readings.db"));
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) >= readings + 6, 15000);

    QVERIFY2(server.start(), qPrintable(server.output()));
    QVERIFY2(server.waitForRecords(1, 60000), qPrintable(logger.journal()));
    QTest::qWait(1000);
    QCOMPARE(alarmsTaken(server, "/hook").filter("Connection lost"),
             QStringList({"+ Connection lost", "- Connection lost"}));
    QVERIFY2(logger.waitForLine("Notified by webhook at 127.0.0.1: 2 alarm(s), after ", failed) >= 0,
             qPrintable(logger.journal()));
}

void TestLoggerNotify::whatWaitsAtTheEndIsSentOnceAtTheNextStart()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    server.stop();
    QTemporaryDir state;
    const QString scenario = writeFile(state.filePath("scenario"), "normal\n");
    SimulatorProcess simulator({"--units", "2", "--scenario-file", scenario});
    const QString secret = writeFile(state.filePath("hook-secret"), "hook-s3cret\n");
    const QStringList arguments{"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                                "--config", "/dev/null", "--notify-webhook", server.url("hook"),
                                "--notify-webhook-secret-file", secret};
    const QString waitingFile = state.filePath("notify-waiting.json");
    {
        LoggerProcess logger(arguments);
        QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) > 0, 10000);
        writeFile(scenario, "silent\n");
        QVERIFY2(logger.waitForLine("Alarm raised: No complete reply", 0, 40000) >= 0,
                 qPrintable(logger.journal()));
        QVERIFY2(logger.waitForLine("Cannot notify by webhook at 127.0.0.1") >= 0, qPrintable(logger.journal()));
        logger.signal(SIGTERM);
        QVERIFY(logger.waitForExit(15000));
        QCOMPARE(logger.exitCode(), 0);
        QCOMPARE(logger.lines().last(),
                 QString("qvl-battery-logger stopped; 1 alarm(s) wait to be notified in %1; they are sent at "
                         "the next start")
                     .arg(waitingFile));
    }
    const QByteArray kept = readFile(waitingFile);
    QVERIFY2(kept.contains("No complete reply"), kept.constData());
    QVERIFY(!kept.contains("s3cret"));

    QVERIFY2(server.start(), qPrintable(server.output()));
    writeFile(scenario, "normal\n");
    LoggerProcess logger(arguments);
    QVERIFY2(logger.waitForLine("1 alarm(s) kept at the last end wait to be notified; they are sent now") >= 0,
             qPrintable(logger.journal()));
    QVERIFY2(server.waitForRecords(1), qPrintable(logger.journal()));
    QVERIFY(!QFile::exists(waitingFile));
    QTest::qWait(3000);
    QCOMPARE(alarmsTaken(server, "/hook"), QStringList({Silent}));
    QCOMPARE(server.records().first().value("headers").toObject().value("x-webhook-secret").toString(),
             "hook-s3cret");
    logger.signal(SIGTERM);
    QVERIFY(logger.waitForExit(15000));
    QCOMPARE(logger.lines().last(), QString("qvl-battery-logger stopped"));
    QVERIFY(!QFile::exists(waitingFile));
}

void TestLoggerNotify::aDamagedWaitingFileIsSetAside()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    QTemporaryDir state;
    const QString waitingFile = writeFile(state.filePath("notify-waiting.json"), "{\"waiting\": [{\"stack\"");
    SimulatorProcess simulator({"--units", "2"});
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                          "--config", "/dev/null", "--notify-webhook", server.url("hook")});
    QVERIFY2(logger.waitForLine(QString("The waiting notifications in %1 are damaged and not sent; the file is "
                                        "kept as %1.damaged")
                                    .arg(waitingFile)) >= 0,
             qPrintable(logger.journal()));
    QTRY_VERIFY_WITH_TIMEOUT(sqliteReadings(state.filePath("readings.db")) > 0, 10000);
    QVERIFY(logger.isRunning());
    QCOMPARE(readFile(waitingFile + ".damaged"), QByteArray("{\"waiting\": [{\"stack\""));
    QVERIFY(!QFile::exists(waitingFile));
    QCOMPARE(server.records().size(), 0);
}

void TestLoggerNotify::anOwnLimitOfTheConfigIsSent()
{
    REQUIRE_HTTP();
    NotifyTestServer server(NotifyTestServer::Kind::Http);
    QVERIFY2(server.start(), qPrintable(server.output()));
    QTemporaryDir state;
    SimulatorProcess simulator({"--units", "2"});
    const QString config = writeFile(state.filePath("logger.conf"), "limit-module-temperature-high = 10\n");
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                          "--config", config, "--notify-webhook", server.url("hook")});
    QVERIFY2(server.waitForRecords(1), qPrintable(logger.journal()));
    QTest::qWait(500);
    const QStringList taken = alarmsTaken(server, "/hook");
    QCOMPARE(taken.size(), 2);
    for (const QString& alarm : taken)
        QVERIFY2(QRegularExpression("^\\+[12] Module [12] temperature [0-9.]+ \u00b0C above 10\\.0 \u00b0C$")
                     .match(alarm)
                     .hasMatch(),
                 qPrintable(alarm));
    // The full-charge reminder counts from the first table, kept in the state folder.
    QVERIFY(QDate::fromString(QString::fromLatin1(readFile(state.filePath("last-full-charge")).trimmed()),
                              Qt::ISODate)
                .isValid());
}

void TestLoggerNotify::secretsOnlyFromFiles_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("said");
    QTest::newRow("a token in the config file")
        << "port = /dev/null\nnotify-ntfy = https://ntfy.sh/t\nnotify-ntfy-token = tk_s3cret-token\n"
        << "give the token in a file of its own (notify-ntfy-token-file)";
    QTest::newRow("a webhook secret in the config file")
        << "port = /dev/null\nnotify-webhook-secret = hook-s3cret\n"
        << "give the secret in a file of its own (notify-webhook-secret-file)";
    QTest::newRow("a token file that is not there")
        << "port = /dev/null\nnotify-ntfy = https://ntfy.sh/t\nnotify-ntfy-token-file = /nonexistent/s3cret\n"
        << "Cannot read the ntfy token file /nonexistent/s3cret";
}

void TestLoggerNotify::secretsOnlyFromFiles()
{
    QFETCH(QString, config);
    QFETCH(QString, said);
    QTemporaryDir state;
    const QString file = writeFile(state.filePath("logger.conf"), config.toUtf8());
    LoggerProcess logger({"--config", file, "--state-dir", state.path()});
    QVERIFY(logger.waitForExit(15000));
    QVERIFY(logger.exitCode() != 0);
    QVERIFY2(logger.journal().contains(said), qPrintable(logger.journal()));
    QVERIFY2(!logger.journal().contains("tk_s3cret") && !logger.journal().contains("hook-s3cret"),
             qPrintable(logger.journal()));
}

QTEST_GUILESS_MAIN(TestLoggerNotify)
#include "tst_loggernotify.moc"
