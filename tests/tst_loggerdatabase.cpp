#include "LoggerProcess.h"
#include "SimulatorProcess.h"
#include "TestPostgres.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "core/storage/PendingReadings.h"

#include <QDir>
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
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "tst-logger-count");
        db.setHostName(qEnvironmentVariable("QVL_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariableIntValue("QVL_TEST_PG_PORT"));
        db.setDatabaseName(qEnvironmentVariable("QVL_TEST_PG_DB"));
        if (db.open(TestPostgres::user(), TestPostgres::password())) {
            QSqlQuery query(db);
            if (query.exec("SELECT COUNT(*) FROM VAVAVURIR") && query.next())
                count = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("tst-logger-count");
    return count;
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

// The credential file as the viewer leaves it after a logon.
void keepCredentials(const QString& stateDir)
{
    const CredentialCipher cipher(PassPhrase);
    CredentialFile(QDir(stateDir).filePath(CredentialFile::FileName), cipher)
        .write({TestPostgres::databaseValue(), TestPostgres::user(), CredentialCipher::DefaultPrefix,
                TestPostgres::password()});
}

// Ends the logger as systemd does and reads its last count line:
// "Counts: 12 poll(s) started, 11 answered; 44 reading(s) read, ..."
int readingsReadAtExit(LoggerProcess& logger)
{
    logger.signal(SIGTERM);
    if (!logger.waitForExit(15000) || logger.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression("(\\d+) reading\\(s\\) read").match(logger.lines().filter("Counts:").value(0));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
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
    keepCredentials(state.path());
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
    const int read = readingsReadAtExit(logger);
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
    keepCredentials(state.path());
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
    const int read = readingsReadAtExit(logger);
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

QTEST_GUILESS_MAIN(TestLoggerDatabase)
#include "tst_loggerdatabase.moc"
