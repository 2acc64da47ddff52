#include "LoggerProcess.h"
#include "SimulatorProcess.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"
#include "TestPostgres.h"
#include "core/storage/LeftoverFile.h"
#include "core/storage/PendingReadings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <csignal>

// The logger against the PostgreSQL test server, which these tests stop and
// start again as a restart or a lost network would.
namespace {
const QString PassPhrase = "logger test pass phrase";

int serverReadings()
{
    return TestPostgres::number("SELECT COUNT(*) FROM VAVAVURIR");
}

// Distinct reading times: a reading stored twice or lost shows here.
bool everyPollOnceWithAllModules(int modules, QString* problem)
{
    // Each reading carries its own time, so a poll is not one time: every
    // module as often as the others, and no reading twice, says the same.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "tst-logger-check");
        db.setHostName(qEnvironmentVariable("QVL_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariableIntValue("QVL_TEST_PG_PORT"));
        db.setDatabaseName(qEnvironmentVariable("QVL_TEST_PG_DB"));
        if (db.open(TestPostgres::user(), TestPostgres::password())) {
            QSqlQuery query(db);
            ok = query.exec("SELECT UNIT, COUNT(*) FROM VAVAVURIR GROUP BY UNIT ORDER BY UNIT");
            QStringList counts;
            QSet<int> distinct;
            while (ok && query.next()) {
                counts << query.value(0).toString() + ": " + query.value(1).toString();
                distinct.insert(query.value(1).toInt());
            }
            if (ok && (counts.size() != modules || distinct.size() != 1)) {
                *problem = "readings per module: " + counts.join(", ");
                ok = false;
            }
            if (ok) {
                ok = query.exec("SELECT UNIT, CREATED FROM VAVAVURIR GROUP BY UNIT, CREATED HAVING COUNT(*) > 1");
                if (ok && query.next()) {
                    *problem = QString("%1 at %2 is stored twice").arg(query.value(0).toString(),
                                                                     query.value(1).toString());
                    ok = false;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("tst-logger-check");
    return ok;
}

QProcessEnvironment loggerEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QVL_CIPHER_PASSPHRASE", PassPhrase);
    return environment;
}

// The number in "Counts: N poll(s) started" of the line at `index`; -1 without one.
int pollsStarted(const QStringList& lines, int index)
{
    const QRegularExpressionMatch m = QRegularExpression("Counts: (\\d+) poll\\(s\\) started").match(lines.value(index));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The freeze's length; QVL_TEST_FREEZE_S makes it longer (the figures of a 60 s hang).
int freezeMs(int least)
{
    return std::max(least, qEnvironmentVariableIntValue("QVL_TEST_FREEZE_S") * 1000);
}

// The next start of a logger whose earlier run (`arguments`, the database its
// last) read `readBefore` readings, now with the test server's own address:
// they are stored first, then its own, each once.
void nextStartStoresEachOnce(QStringList arguments, const QString& stateDir, int readBefore,
                             const QProcessEnvironment& environment = loggerEnvironment())
{
    TestPostgres::keepLoggerCredentials(stateDir, PassPhrase);
    arguments.last() = TestPostgres::databaseValue();
    LoggerProcess logger(arguments, environment);
    QVERIFY2(logger.waitForLine("logged on") >= 0, qPrintable(logger.journal()));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QDir(stateDir).filePath(PendingReadings::FileName)), 20000);
    QTest::qWait(1500);
    const int read = logger.stopAndCountReadings();
    QVERIFY2(read > 0, qPrintable(logger.journal()));
    QCOMPARE(serverReadings(), readBefore + read);
    QString problem;
    QVERIFY2(everyPollOnceWithAllModules(3, &problem), qPrintable(problem));
}
} // namespace

class TestLoggerDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void databaseRestartLosesNoReading();
    void sigtermKeepsWhatWaitsForTheNextStart();
    void passwordInTheAddressIsRefused();
    void aDatabaseThatHangsHoldsNeitherPollsNorSignals();
    void sigtermWhileTheDatabaseHangsEndsAndKeepsWhatWaits();
    void aStartWithTheDatabaseAwayPollsOnAndKeepsTheReadings_data();
    void aStartWithTheDatabaseAwayPollsOnAndKeepsTheReadings();
    void whatWaitsOnlyInMemoryIsKeptAtTheEndOrSaidLost();
};

void TestLoggerDatabase::init()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::available());
    QVERIFY(TestPostgres::resetTable());
}

void TestLoggerDatabase::databaseRestartLosesNoReading()
{
    SimulatorProcess simulator({"--units", "3"});
    QTemporaryDir state;
    TestPostgres::keepLoggerCredentials(state.path(), PassPhrase);
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                          "--database", TestPostgres::databaseValue()},
                         loggerEnvironment());
    QVERIFY2(logger.waitForLine("logged on") >= 0, qPrintable(logger.journal()));
    QTRY_VERIFY_WITH_TIMEOUT(serverReadings() >= 6, 15000);

    TestPostgres::RestartGuard server;
    QVERIFY(server.stop());
    const int waiting = logger.waitForLine("wait for the database");
    QVERIFY2(waiting >= 0, qPrintable(logger.journal()));
    QTest::qWait(3000);
    QVERIFY(QFileInfo::exists(state.filePath(PendingReadings::FileName)));
    QVERIFY(server.start());

    // Back: what waited is stored, in order, once each, and the file goes.
    QVERIFY2(logger.waitForLine("stored in the database", waiting, 90000) >= 0, qPrintable(logger.journal()));
    QTest::qWait(2000);
    const int read = int(logger.stopAndCountReadings());
    QVERIFY2(read > 0, qPrintable(logger.journal()));
    QCOMPARE(serverReadings(), read);
    QString problem;
    QVERIFY2(everyPollOnceWithAllModules(3, &problem), qPrintable(problem));
    QVERIFY(!QFileInfo::exists(state.filePath(PendingReadings::FileName)));
    QVERIFY(!logger.journal().contains(TestPostgres::password()));
}

void TestLoggerDatabase::sigtermKeepsWhatWaitsForTheNextStart()
{
    SimulatorProcess simulator({"--units", "3"});
    QTemporaryDir state;
    TestPostgres::keepLoggerCredentials(state.path(), PassPhrase);
    const QStringList arguments{"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                                "--database", TestPostgres::databaseValue()};
    int readFirstRun = 0;
    {
        TestPostgres::RestartGuard server;
        LoggerProcess logger(arguments, loggerEnvironment());
        QVERIFY2(logger.waitForLine("logged on") >= 0, qPrintable(logger.journal()));
        QVERIFY(server.stop());
        QVERIFY2(logger.waitForLine("wait for the database") >= 0, qPrintable(logger.journal()));
        QTest::qWait(2500);
        logger.signal(SIGTERM);
        QVERIFY(logger.waitForExit(15000));
        QCOMPARE(logger.exitStatus(), QProcess::NormalExit);
        QCOMPARE(logger.exitCode(), 0);
        const QStringList lines = logger.lines();
        QVERIFY2(logger.waitForLine("they are stored at the next start") >= 0, qPrintable(logger.journal()));
        const QRegularExpressionMatch m =
            QRegularExpression("(\\d+) reading\\(s\\) read").match(lines.filter("Counts:").value(0));
        QVERIFY2(m.hasMatch(), qPrintable(logger.journal()));
        readFirstRun = m.captured(1).toInt();
        QVERIFY(readFirstRun >= 6);
        QVERIFY(QFileInfo::exists(state.filePath(PendingReadings::FileName)));
        QVERIFY(server.start());
    }
    QCOMPARE(serverReadings(), 0);

    // The next start stores them first, then its own.
    LoggerProcess logger(arguments, loggerEnvironment());
    QVERIFY2(logger.waitForLine("logged on") >= 0, qPrintable(logger.journal()));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(state.filePath(PendingReadings::FileName)), 20000);
    QTest::qWait(1500);
    const int read = int(logger.stopAndCountReadings());
    QVERIFY2(read > 0, qPrintable(logger.journal()));
    QCOMPARE(serverReadings(), readFirstRun + read);
    QString problem;
    QVERIFY2(everyPollOnceWithAllModules(3, &problem), qPrintable(problem));
}

void TestLoggerDatabase::passwordInTheAddressIsRefused()
{
    QTemporaryDir state;
    QProcess logger;
    logger.start(LoggerProcess::program(),
                 {"--port", "/dev/null", "--state-dir", state.path(), "--database",
                  "postgresql://qvl:hunter2@127.0.0.1:5432/qvltest"});
    QVERIFY(logger.waitForFinished(5000));
    QVERIFY(logger.exitCode() != 0);
    const QByteArray said = logger.readAllStandardError();
    QVERIFY(said.contains("holds a password"));
    QVERIFY(!said.contains("hunter2"));
}

void TestLoggerDatabase::aDatabaseThatHangsHoldsNeitherPollsNorSignals()
{
    SimulatorProcess simulator({"--units", "3"});
    QTemporaryDir state;
    const auto proxy = TestPostgres::proxy();
    const QString address = TestPostgres::addressThrough(*proxy);
    TestPostgres::keepLoggerCredentials(state.path(), PassPhrase, address);
    LoggerProcess logger({"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                          "--database", address},
                         loggerEnvironment());
    QVERIFY2(logger.waitForLine("logged on") >= 0, qPrintable(logger.journal()));
    QTRY_VERIFY_WITH_TIMEOUT(serverReadings() >= 6, 15000);

    proxy->freeze();
    // Every count asked for is answered while the database hangs, and the polls go on.
    QElapsedTimer frozen;
    frozen.start();
    qint64 slowestAnswer = 0;
    int firstPolls = -1;
    int lastPolls = -1;
    const int freeze = freezeMs(15000);
    while (frozen.elapsed() < freeze) {
        const int from = logger.lines().size();
        QElapsedTimer asked;
        asked.start();
        logger.signal(SIGUSR1);
        const int answer = logger.waitForLine("Counts: ", from, freeze);
        QVERIFY2(answer >= 0, qPrintable(logger.journal()));
        slowestAnswer = std::max(slowestAnswer, asked.elapsed());
        lastPolls = pollsStarted(logger.lines(), answer);
        if (firstPolls < 0)
            firstPolls = lastPolls;
        QTest::qWait(100);
    }
    qInfo("Database frozen %lld ms: the slowest count answered in %lld ms; %d poll(s) started meanwhile",
          frozen.elapsed(), slowestAnswer, lastPolls - firstPolls);
    QVERIFY2(lastPolls - firstPolls >= freeze / 2000, qPrintable(logger.journal()));
    QVERIFY2(logger.waitForLine("wait for the database") >= 0, qPrintable(logger.journal()));

    // Thawed: every reading is stored once.
    proxy->thaw();
    QVERIFY2(logger.waitForLine("stored in the database", 0, 3 * 64000) >= 0, qPrintable(logger.journal()));
    const int read = logger.stopAndCountReadings();
    QVERIFY2(read > 0, qPrintable(logger.journal()));
    QCOMPARE(serverReadings(), read);
    QString problem;
    QVERIFY2(everyPollOnceWithAllModules(3, &problem), qPrintable(problem));
}

void TestLoggerDatabase::sigtermWhileTheDatabaseHangsEndsAndKeepsWhatWaits()
{
    SimulatorProcess simulator({"--units", "3"});
    QTemporaryDir state;
    const auto proxy = TestPostgres::proxy();
    const QString address = TestPostgres::addressThrough(*proxy);
    TestPostgres::keepLoggerCredentials(state.path(), PassPhrase, address);
    const QStringList arguments{"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                                "--database", address};
    int readFirstRun = 0;
    {
        LoggerProcess logger(arguments, loggerEnvironment());
        QVERIFY2(logger.waitForLine("logged on") >= 0, qPrintable(logger.journal()));
        QTRY_VERIFY_WITH_TIMEOUT(serverReadings() >= 3, 15000);
        proxy->freeze();
        QTest::qWait(3000);
        QElapsedTimer ending;
        ending.start();
        logger.signal(SIGTERM);
        // It ends while the database still hangs (the freeze lasts until after
        // the wait), within the 5 s the service is given, and a margin for a busy machine.
        QVERIFY2(logger.waitForExit(5000 + 2000), qPrintable(logger.journal()));
        qInfo("SIGTERM to exit while the database hangs: %lld ms", ending.elapsed());
        QCOMPARE(logger.exitCode(), 0);
        QVERIFY2(logger.waitForLine("they are stored at the next start") >= 0, qPrintable(logger.journal()));
        QCOMPARE(logger.lines().last(), QString("qvl-battery-logger stopped"));
        const QRegularExpressionMatch m =
            QRegularExpression("(\\d+) reading\\(s\\) read").match(logger.lines().filter("Counts:").value(0));
        QVERIFY2(m.hasMatch(), qPrintable(logger.journal()));
        readFirstRun = m.captured(1).toInt();
    }
    proxy->thaw();
    // The next start stores them first, then its own, once each.
    nextStartStoresEachOnce(arguments, state.path(), readFirstRun);
}

void TestLoggerDatabase::aStartWithTheDatabaseAwayPollsOnAndKeepsTheReadings_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("refusing") << true;
    QTest::newRow("never answering") << false;
}

void TestLoggerDatabase::aStartWithTheDatabaseAwayPollsOnAndKeepsTheReadings()
{
    QFETCH(bool, answers);
    SimulatorProcess simulator({"--units", "3"});
    QTemporaryDir state;
    // Stopped, it refuses; the frozen proxy accepts and never answers.
    TestPostgres::RestartGuard server;
    if (answers)
        QVERIFY(server.stop());
    const auto proxy = TestPostgres::proxy();
    proxy->freeze();
    const QString away =
        answers ? TestPostgres::databaseValue() : TestPostgres::addressThrough(*proxy);
    TestPostgres::keepLoggerCredentials(state.path(), PassPhrase, away);
    const QStringList arguments{"--port", simulator.devicePath(), "--interval", "1", "--state-dir", state.path(),
                                "--database", away};
    int readFirstRun = 0;
    {
        LoggerProcess logger(arguments, loggerEnvironment());
        // The port is opened and polled while the logon waits.
        const int open = logger.waitForLine("Port " + simulator.devicePath() + " open");
        QVERIFY2(open >= 0, qPrintable(logger.journal()));
        if (answers)
            QVERIFY2(logger.waitForLine("cannot be used") >= 0, qPrintable(logger.journal()));
        // Polls go on; the counts asked for meanwhile are answered.
        QElapsedTimer asking;
        asking.start();
        int polls = 0;
        while (polls < 3 && asking.elapsed() < 30000) {
            const int from = logger.lines().size();
            logger.signal(SIGUSR1);
            polls = pollsStarted(logger.lines(), logger.waitForLine("Counts: ", from));
            QVERIFY2(polls >= 0, qPrintable(logger.journal()));
            QTest::qWait(500);
        }
        QVERIFY2(polls >= 3, qPrintable(logger.journal()));
        // Never answering: all that while within the first logon, which the end cannot cut short.
        if (!answers)
            QVERIFY2(logger.lines().filter("cannot be used").isEmpty(), qPrintable(logger.journal()));
        QElapsedTimer ending;
        ending.start();
        logger.signal(SIGTERM);
        QVERIFY2(logger.waitForExit(5000 + 2000), qPrintable(logger.journal()));
        qInfo("SIGTERM to exit with the database %s: %lld ms", answers ? "refusing" : "never answering",
              ending.elapsed());
        QCOMPARE(logger.exitCode(), 0);
        QVERIFY2(logger.waitForLine("they are stored at the next start") >= 0, qPrintable(logger.journal()));
        const QRegularExpressionMatch m =
            QRegularExpression("(\\d+) reading\\(s\\) read").match(logger.lines().filter("Counts:").last());
        QVERIFY2(m.hasMatch(), qPrintable(logger.journal()));
        readFirstRun = m.captured(1).toInt();
        QVERIFY(readFirstRun >= 9);
    }
    if (answers)
        QVERIFY(server.start());
    QCOMPARE(serverReadings(), 0);

    // With the database there: everything from before the first logon is stored, once each.
    nextStartStoresEachOnce(arguments, state.path(), readFirstRun);
}

void TestLoggerDatabase::whatWaitsOnlyInMemoryIsKeptAtTheEndOrSaidLost()
{
    SmallFileSystem disk(256);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    SimulatorProcess simulator({"--units", "3"});
    QTemporaryDir elsewhere;
    TestPostgres::keepLoggerCredentials(disk.path(), PassPhrase);
    const QStringList arguments{"--port", simulator.devicePath(), "--interval", "1", "--state-dir", disk.path(),
                                "--database", TestPostgres::databaseValue()};
    int keptFirstRun = 0;
    for (const bool spare : {false, true}) {
        // A full disk and a server that is away: the readings wait in memory only.
        TestPostgres::RestartGuard server;
        QVERIFY(server.stop());
        QVERIFY(disk.fill());
        QProcessEnvironment environment = loggerEnvironment();
        environment.insert("TMPDIR", spare ? elsewhere.path() : "/proc/qvl-none");
        LoggerProcess logger(arguments, environment);
        QVERIFY2(logger.waitForLine("only in memory", 0, 30000) >= 0, qPrintable(logger.journal()));
        QTest::qWait(1500);
        logger.signal(SIGTERM);
        QVERIFY2(logger.waitForExit(15000), qPrintable(logger.journal()));
        const QRegularExpressionMatch read =
            QRegularExpression("(\\d+) reading\\(s\\) read").match(logger.lines().filter("Counts:").value(0));
        QVERIFY2(read.hasMatch(), qPrintable(logger.journal()));
        const QString last = logger.lines().last();
        if (spare) {
            // Kept in the temporary folder, and said so.
            keptFirstRun = read.captured(1).toInt();
            QVERIFY2(logger.waitForLine(QString("%1 reading(s) wait for the database").arg(keptFirstRun)) >= 0,
                     qPrintable(logger.journal()));
            QCOMPARE(last, QString("qvl-battery-logger stopped"));
        } else {
            // Nowhere to keep them: the last line says how many are lost and why.
            QVERIFY2(last.startsWith(QString("qvl-battery-logger stopped; %1 reading(s) lost: Cannot keep the "
                                             "readings in")
                                         .arg(read.captured(1))),
                     qPrintable(logger.journal()));
            QVERIFY2(last.contains("No space left on device"), qPrintable(last));
        }
        QFile::remove(disk.path() + "/filler");
        QVERIFY(server.start());
    }

    // With room and the server back, the next start stores what was kept elsewhere.
    QProcessEnvironment environment = loggerEnvironment();
    environment.insert("TMPDIR", elsewhere.path());
    nextStartStoresEachOnce(arguments, disk.path(), keptFirstRun, environment);
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestLoggerDatabase)
#include "tst_loggerdatabase.moc"
