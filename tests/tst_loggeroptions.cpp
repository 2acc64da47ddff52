#include "TestFiles.h"
#include "core/program/LoggerOptions.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
QMap<QString, QString> home(const QString& dir)
{
    return {{"HOME", dir}};
}
} // namespace

class TestLoggerOptions : public QObject
{
    Q_OBJECT
private slots:
    void commandLineAndDefaults();
    void configFileKeysAndCommandLineWins();
    void notificationKeys();
    void limitKeys();
    void refusals_data();
    void refusals();
    void yesOrNoSettings_data();
    void yesOrNoSettings();
    void stateFolderFollowsTheService();
    void helpAndVersionNeedNoPort();
};

void TestLoggerOptions::commandLineAndDefaults()
{
    QTemporaryDir dir;
    const LoggerOptions o = LoggerOptions::parse({"qvl-battery-logger", "--port", "/dev/ttyUSB0"}, home(dir.path()));
    QCOMPARE(o.outcome, LoggerOptions::Outcome::Run);
    QCOMPARE(o.port, QString("/dev/ttyUSB0"));
    QCOMPARE(o.intervalS, 10);
    QCOMPARE(o.cellIntervalMin, 5);
    QCOMPARE(o.database, QString("sqlite:readings.db"));
    QCOMPARE(o.discoveryPrefix, QString("homeassistant"));
    QVERIFY(o.mqttUrl.isEmpty());
    QVERIFY(o.topic.isEmpty());
    QVERIFY(o.stack.isEmpty()); // the console's barcode
    QCOMPARE(o.keepDays, 0);    // everything is kept
    QVERIFY(!o.once);
    QVERIFY(!o.wake);
    QCOMPARE(o.healthMin, 0);
    QCOMPARE(o.stateDir, dir.path() + "/.local/state/qvl-battery-logger");
    QVERIFY(o.configFile.isEmpty());
}

void TestLoggerOptions::configFileKeysAndCommandLineWins()
{
    QTemporaryDir dir;
    const QString conf = dir.filePath("logger.conf");
    writeFile(conf, "# the stack in the garage\nport = tcp://bridge.local:4001\ninterval=30\n"
                    "database = postgresql://db.local:5432/batteries\n; broker\nmqtt = mqtts://broker:8883\n"
                    "mqtt-user = logger\nmqtt-password-file = /etc/qvl/mqtt.pw\ntopic = home/battery\n"
                    "discovery-prefix = ha\nexport = /var/lib/qvl/csv\nwake = yes\ncell-interval = 0\nhealth = 30\n"
                    "stack = garage_2\nkeep-days = 400\n");
    const LoggerOptions o =
        LoggerOptions::parse({"qvl-battery-logger", "--config", conf, "--interval", "5", "--once"}, home(dir.path()));
    QCOMPARE(o.outcome, LoggerOptions::Outcome::Run);
    QCOMPARE(o.configFile, conf);
    QCOMPARE(o.port, QString("tcp://bridge.local:4001"));
    QCOMPARE(o.intervalS, 5);
    QCOMPARE(o.cellIntervalMin, 0);
    QCOMPARE(o.database, QString("postgresql://db.local:5432/batteries"));
    QCOMPARE(o.mqttUrl, QString("mqtts://broker:8883"));
    QCOMPARE(o.mqttUser, QString("logger"));
    QCOMPARE(o.mqttPasswordFile, QString("/etc/qvl/mqtt.pw"));
    QCOMPARE(o.topic, QString("home/battery"));
    QCOMPARE(o.discoveryPrefix, QString("ha"));
    QCOMPARE(o.exportDir, QString("/var/lib/qvl/csv"));
    QCOMPARE(o.stack, QString("garage_2"));
    QCOMPARE(o.keepDays, 400);
    QVERIFY(o.once);
    QVERIFY(o.wake);
    QCOMPARE(o.healthMin, 30);
    // The flag on the command line alone.
    QVERIFY(LoggerOptions::parse({"qvl-battery-logger", "--port", "p", "--wake"}, home(dir.path())).wake);
    QVERIFY(!o.notify.any());
}

void TestLoggerOptions::notificationKeys()
{
    QTemporaryDir dir;
    const QString conf =
        writeFile(dir.filePath("logger.conf"),
                  "port = p\nnotify-ntfy = https://ntfy.sh/garage\nnotify-ntfy-token-file = /etc/t\n"
                  "notify-webhook = http://ha.local:8123/api/webhook/x\nnotify-quiet = 0\n");
    const LoggerOptions o = LoggerOptions::parse(
        {"qvl-battery-logger", "--config", conf, "--notify-webhook-secret-file", "/etc/s"}, home(dir.path()));
    QCOMPARE(o.outcome, LoggerOptions::Outcome::Run);
    QVERIFY(o.notify.any());
    QCOMPARE(o.notify.ntfyUrl, "https://ntfy.sh/garage");
    QCOMPARE(o.notify.ntfyTokenFile, "/etc/t");
    QCOMPARE(o.notify.webhookUrl, "http://ha.local:8123/api/webhook/x");
    QCOMPARE(o.notify.webhookSecretFile, "/etc/s");
    QCOMPARE(o.notify.quietMin, 0);
    QVERIFY(o.notify.emailTo.isEmpty());

    const LoggerOptions mail = LoggerOptions::parse(
        {"qvl-battery-logger", "--port", "p", "--notify-email", "me@example.org, you@example.net", "--smtp",
         "smtps://mail.example.org:465", "--smtp-user", "battery@example.org", "--smtp-password-file",
         "/etc/pw", "--smtp-ca-file", "/etc/ca.pem"},
        home(dir.path()));
    QCOMPARE(mail.outcome, LoggerOptions::Outcome::Run);
    QVERIFY(mail.notify.any());
    QCOMPARE(mail.notify.emailTo, QStringList({"me@example.org", "you@example.net"}));
    QCOMPARE(mail.notify.smtpUrl, "smtps://mail.example.org:465");
    QCOMPARE(mail.notify.smtpPasswordFile, "/etc/pw");
    QCOMPARE(mail.notify.smtpCaFile, "/etc/ca.pem");
    // The login names the sender when it is an address.
    QCOMPARE(mail.notify.from, "battery@example.org");
    QCOMPARE(LoggerOptions::parse({"qvl-battery-logger", "--port", "p"}, home(dir.path())).notify.quietMin,
             30);
}

void TestLoggerOptions::limitKeys()
{
    QTemporaryDir dir;
    const QString conf =
        writeFile(dir.filePath("logger.conf"), "port = p\nlimit-cell-voltage-high = 3550, 15\n"
                                               "limit-charge-low = 15\nlimit-module-temperature-low = -5\n");
    const LoggerOptions o = LoggerOptions::parse(
        {"qvl-battery-logger", "--config", conf, "--limit-cell-spread", "80,5"}, home(dir.path()));
    QCOMPARE(o.outcome, LoggerOptions::Outcome::Run);
    QCOMPARE(o.alarms.limits[LimitKind::CellVoltageHigh], (AlarmLimit{true, 3550, 15}));
    QCOMPARE(o.alarms.limits[LimitKind::ChargeLow], (AlarmLimit{true, 15, 5}));
    QCOMPARE(o.alarms.limits[LimitKind::ModuleTemperatureLow], (AlarmLimit{true, -5, 2}));
    QVERIFY(!o.alarms.limits[LimitKind::CellVoltageLow].on);
    QCOMPARE(o.alarms.cellSpreadMv, 80);
    QCOMPARE(o.alarms.spreadHysteresisMv, 5);
    QCOMPARE(o.alarms.fullChargeDays, 30);
    QCOMPARE(LoggerOptions::parse({"qvl-battery-logger", "--port", "p", "--full-charge-days", "0"},
                                  home(dir.path()))
                 .alarms.fullChargeDays,
             0);
    QCOMPARE(LoggerOptions::parse({"qvl-battery-logger", "--port", "p"}, home(dir.path())).alarms,
             AlarmOptions());
}

void TestLoggerOptions::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("config"); // written to the default config file when not empty
    QTest::addColumn<QString>("says");
    QTest::newRow("no port") << QStringList{} << QByteArray() << "no port";
    QTest::newRow("interval zero") << QStringList{"--port", "p", "--interval", "0"} << QByteArray()
                                   << "interval must be 1 to 3600 seconds";
    QTest::newRow("interval text") << QStringList{"--port", "p", "--interval", "often"} << QByteArray()
                                   << "not \"often\"";
    QTest::newRow("cell interval beyond a day") << QStringList{"--port", "p", "--cell-interval", "1441"}
                                                << QByteArray() << "cell-interval must be 0 to 1440 minutes";
    QTest::newRow("cell interval text") << QStringList{"--port", "p", "--cell-interval", "-1"} << QByteArray()
                                        << "not \"-1\"";
    QTest::newRow("health too long") << QStringList{"--port", "p", "--health", "1441"} << QByteArray()
                                     << "health must be 0 to 1440 minutes";
    QTest::newRow("unknown database") << QStringList{"--port", "p", "--database", "mysql://x/y"} << QByteArray()
                                      << "database must be";
    QTest::newRow("unknown broker scheme") << QStringList{"--port", "p", "--mqtt", "http://x"} << QByteArray()
                                           << "mqtt must be";
    QTest::newRow("password on the command line") << QStringList{"--port", "p", "--mqtt-password", "secret"}
                                                  << QByteArray() << "Unknown option 'mqtt-password'";
    QTest::newRow("password in the config") << QStringList{} << QByteArray("port=p\nmqtt-password = secret\n")
                                            << "give the password in a file of its own";
    QTest::newRow("token in the config")
        << QStringList{} << QByteArray("port=p\nnotify-ntfy-token = secret\n")
        << "give the token in a file of its own (notify-ntfy-token-file)";
    QTest::newRow("ntfy not over http")
        << QStringList{"--port", "p", "--notify-ntfy", "ntfy.sh/topic"} << QByteArray()
        << "notify-ntfy must be an http:// or https:// address";
    QTest::newRow("quiet time beyond a week") << QStringList{"--port", "p", "--notify-quiet", "20000"}
                                              << QByteArray() << "notify-quiet must be 0 to 10080 minutes";
    QTest::newRow("mail without a server") << QStringList{"--port", "p", "--notify-email", "me@example.org"}
                                           << QByteArray() << "notify-email needs a mail server";
    QTest::newRow("mail without a sender")
        << QStringList{"--port", "p", "--notify-email", "me@example.org", "--smtp", "smtp://mail:587"}
        << QByteArray() << "notify-email needs a sender address";
    QTest::newRow("not a mail address") << QStringList{"--port", "p", "--notify-email", "me at home"}
                                        << QByteArray() << "\"me at home\" is no mail address";
    QTest::newRow("mail server over http")
        << QStringList{"--port", "p", "--smtp", "http://mail"} << QByteArray()
        << "smtp must be smtp://host:port or smtps://host:port";
    QTest::newRow("a login in the mail server's address")
        << QStringList{"--port", "p", "--smtp", "smtp://me:pw@mail:587"} << QByteArray()
        << "give the login with smtp-user and smtp-password-file";
    QTest::newRow("mail password in the config")
        << QStringList{} << QByteArray("port=p\nsmtp-password = secret\n")
        << "give the password in a file of its own (smtp-password-file)";
    QTest::newRow("a limit out of range")
        << QStringList{"--port", "p", "--limit-cell-voltage-high", "9000"} << QByteArray()
        << "limit-cell-voltage-high must be 1000 to 5000 mV, with a hysteresis of 0 "
           "to 500 after a comma, not \"9000\"";
    QTest::newRow("a limit that is no number")
        << QStringList{} << QByteArray("port=p\nlimit-charge-low = low\n")
        << "limit-charge-low must be 1 to 99 %";
    QTest::newRow("a reminder beyond a year")
        << QStringList{"--port", "p", "--full-charge-days", "400"} << QByteArray()
        << "full-charge-days must be 0 to 365 days, not \"400\"";
    QTest::newRow("a spread with two hystereses")
        << QStringList{"--port", "p", "--limit-cell-spread", "80,5,5"} << QByteArray()
        << "limit-cell-spread must be 1 to 2000 mV";
    QTest::newRow("stack with a blank") << QStringList{"--port", "p", "--stack", "tower 2"} << QByteArray()
                                        << "stack must be 1 to 41 letters";
    QTest::newRow("keep-days text") << QStringList{"--port", "p", "--keep-days", "a year"} << QByteArray()
                                    << "keep-days must be 0 to 36500 days";
    QTest::newRow("stack too long") << QStringList{}
                                    << QByteArray("port=p\nstack = " + QByteArray(42, 'x') + "\n")
                                    << "stack must be 1 to 41 letters";
    QTest::newRow("unknown key") << QStringList{} << QByteArray("port=p\ncolour = blue\n")
                                 << "line 2: not a setting of the logger";
    QTest::newRow("missing named config") << QStringList{"--config", "/nonexistent/logger.conf"} << QByteArray()
                                          << "Cannot read /nonexistent/logger.conf";
    // A password belongs in the credential file; the address is refused without quoting it.
    QTest::newRow("password in the database address")
        << QStringList{"--port", "p", "--database", "postgresql://qvl:secret@db.local/batteries"} << QByteArray()
        << "the database address holds a password or a query part";
    QTest::newRow("query part in the database address")
        << QStringList{"--port", "p", "--database", "postgresql://db.local/batteries?password=secret"}
        << QByteArray() << "the database address holds a password or a query part";
    QTest::newRow("connect string with a password")
        << QStringList{} << QByteArray("port=p\ndatabase = host=db.local password=secret\n")
        << "the database address holds a password or a query part";
    QTest::newRow("broker address with a password")
        << QStringList{"--port", "p", "--mqtt", "http://user:secret@broker"} << QByteArray() << "mqtt must be";
    // Nothing quoted beyond a line, and not much of it.
    QTest::newRow("a huge unknown line")
        << QStringList{} << QByteArray("port=p\n" + QByteArray(1 << 20, 'c') + " = secret\n")
        << "line 2: not a setting of the logger: \"cccc";
    QTest::newRow("a huge interval") << QStringList{"--port", "p", "--interval", QString(1 << 20, '9')}
                                     << QByteArray() << "interval must be 1 to 3600 seconds, not \"9999";
    QTest::newRow("a yes or no that is neither")
        << QStringList{} << QByteArray("port=p\nonce = maybe\n") << "once must be yes or no, not \"maybe\"";
}

void TestLoggerOptions::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, config);
    QFETCH(QString, says);
    QTemporaryDir dir;
    if (!config.isEmpty()) {
        QDir().mkpath(dir.filePath(".config"));
        writeFile(dir.filePath(".config/qvl-battery-logger.conf"), config);
    }
    const LoggerOptions o = LoggerOptions::parse(QStringList{"qvl-battery-logger"} + arguments, home(dir.path()));
    QCOMPARE(o.outcome, LoggerOptions::Outcome::Error);
    QVERIFY2(o.text.contains(says), qPrintable(o.text));
    QVERIFY(!o.text.contains("secret"));
    QVERIFY2(o.text.size() < 400 && o.text.count('\n') <= 2, qPrintable(o.text.left(400)));
}

void TestLoggerOptions::yesOrNoSettings_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("once");
    for (const char* yes : {"1", "yes", "YES", "true", "on"})
        QTest::newRow(yes) << yes << true;
    for (const char* no : {"0", "no", "false", "Off"})
        QTest::newRow(no) << no << false;
}

void TestLoggerOptions::yesOrNoSettings()
{
    QFETCH(QString, value);
    QFETCH(bool, once);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(".config"));
    writeFile(dir.filePath(".config/qvl-battery-logger.conf"), "port=p\nonce = " + value.toUtf8() + "\n");
    const LoggerOptions o = LoggerOptions::parse({"qvl-battery-logger"}, home(dir.path()));
    QCOMPARE(o.outcome, LoggerOptions::Outcome::Run);
    QCOMPARE(o.once, once);
}

void TestLoggerOptions::stateFolderFollowsTheService()
{
    const LoggerOptions o = LoggerOptions::parse({"qvl-battery-logger", "--port", "p"},
                                                 {{"HOME", "/root"}, {"STATE_DIRECTORY", "/var/lib/qvl-battery-logger"}});
    QCOMPARE(o.stateDir, QString("/var/lib/qvl-battery-logger"));
    const LoggerOptions xdg =
        LoggerOptions::parse({"qvl-battery-logger", "--port", "p"}, {{"HOME", "/home/me"}, {"XDG_STATE_HOME", "/s"}});
    QCOMPARE(xdg.stateDir, QString("/s/qvl-battery-logger"));
}

void TestLoggerOptions::helpAndVersionNeedNoPort()
{
    const LoggerOptions help = LoggerOptions::parse({"qvl-battery-logger", "--help"}, {});
    QCOMPARE(help.outcome, LoggerOptions::Outcome::Help);
    for (const QString& key : LoggerOptions::keys())
        QVERIFY2(help.text.contains("--" + key), qPrintable(key));
    const LoggerOptions version = LoggerOptions::parse({"qvl-battery-logger", "--version"}, {});
    QCOMPARE(version.outcome, LoggerOptions::Outcome::Version);
    QVERIFY(version.text.startsWith("qvl-battery-logger "));
}

QTEST_GUILESS_MAIN(TestLoggerOptions)
#include "tst_loggeroptions.moc"
