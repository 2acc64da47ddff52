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
    void refusals_data();
    void refusals();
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
    QCOMPARE(o.database, QString("sqlite:readings.db"));
    QCOMPARE(o.discoveryPrefix, QString("homeassistant"));
    QVERIFY(o.mqttUrl.isEmpty());
    QVERIFY(o.topic.isEmpty());
    QVERIFY(o.stack.isEmpty()); // the console's barcode
    QCOMPARE(o.keepDays, 0);    // everything is kept
    QVERIFY(!o.once);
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
                    "discovery-prefix = ha\nexport = /var/lib/qvl/csv\nstack = garage_2\nkeep-days = 400\n");
    const LoggerOptions o =
        LoggerOptions::parse({"qvl-battery-logger", "--config", conf, "--interval", "5", "--once"}, home(dir.path()));
    QCOMPARE(o.outcome, LoggerOptions::Outcome::Run);
    QCOMPARE(o.configFile, conf);
    QCOMPARE(o.port, QString("tcp://bridge.local:4001"));
    QCOMPARE(o.intervalS, 5);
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
    QTest::newRow("unknown database") << QStringList{"--port", "p", "--database", "mysql://x/y"} << QByteArray()
                                      << "database must be";
    QTest::newRow("unknown broker scheme") << QStringList{"--port", "p", "--mqtt", "http://x"} << QByteArray()
                                           << "mqtt must be";
    QTest::newRow("password on the command line") << QStringList{"--port", "p", "--mqtt-password", "secret"}
                                                  << QByteArray() << "Unknown option 'mqtt-password'";
    QTest::newRow("password in the config") << QStringList{} << QByteArray("port=p\nmqtt-password = secret\n")
                                            << "give the password in a file of its own";
    QTest::newRow("stack with a blank") << QStringList{"--port", "p", "--stack", "tower 2"} << QByteArray()
                                        << "stack must be 1 to 41 letters";
    QTest::newRow("keep-days text") << QStringList{"--port", "p", "--keep-days", "a year"} << QByteArray()
                                    << "keep-days must be 0 (keep all) to 36500";
    QTest::newRow("stack too long") << QStringList{}
                                    << QByteArray("port=p\nstack = " + QByteArray(42, 'x') + "\n")
                                    << "stack must be 1 to 41 letters";
    QTest::newRow("unknown key") << QStringList{} << QByteArray("port=p\ncolour = blue\n")
                                 << "line 2: not a setting of the logger";
    QTest::newRow("missing named config") << QStringList{"--config", "/nonexistent/logger.conf"} << QByteArray()
                                          << "Cannot read /nonexistent/logger.conf";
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
