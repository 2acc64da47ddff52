/*
 * Runs real logger processes against simulated battery consoles and then checks, with SQL queries
 * of its own, what reached the database. The simulators and directories are declared before the
 * loggers that use them, so they are destroyed after them. A logger is first watched through its
 * journal, then ended so that its own count of readings is final, and only then is that count
 * compared with the stored rows. The tests are therefore sensitive to order: counting while a
 * logger still writes would give numbers that do not agree.
 */
#include "LoggerProcess.h"
#include "SimulatorProcess.h"
#include "TestPostgres.h"
#include "core/storage/ReadingArchive.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <climits>
#include <csignal>
#include <memory>

// Loggers of two stacks whose modules have the same numbers, writing into one
// database: each reading is stored once, under its own stack.
namespace {
const QString PassPhrase = "stacks test pass phrase";
constexpr int Units = 3;

// A logger at a site in the zone `zone`.
QProcessEnvironment loggerEnvironment(const QString& zone)
{
    // Built on the system environment so that the child keeps its other variables. TZ sets the
    // local time of one process, which lets two loggers on the same machine behave as if they
    // stood in different zones.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QVL_CIPHER_PASSPHRASE", PassPhrase);
    environment.insert("TZ", zone);
    return environment;
}

// Ends the logger as systemd does; the readings it said it read, -1 when it
// did not end well or readings still wait.
qint64 readingsReadAtExit(LoggerProcess& logger)
{
    // Starts at -1 rather than 0, so a stop that leaves it unset is not taken for an empty queue.
    // A count is passed on only when exactly 0 readings wait.
    qint64 waiting = -1;
    const qint64 read = logger.stopAndCountReadings(&waiting);
    return waiting == 0 ? read : -1;
}

// The rows of the readings table a query of `sql` gives, as texts joined by '|'.
QStringList rowsOf(const QString& database, const QString& sql)
{
    QStringList rows;
    const QString name = "tst-stacks-check";
    {
        // The connection and the query live in this inner block because Qt wants every object that
        // uses a named connection gone before removeDatabase() is called. Removing it on each call
        // lets the next call use the same name again.
        QSqlDatabase db;
        if (database.startsWith("sqlite:")) {
            db = QSqlDatabase::addDatabase("QSQLITE", name);
            // Skips the seven characters of "sqlite:", so "sqlite:/tmp/x/stacks.db" opens
            // /tmp/x/stacks.db.
            db.setDatabaseName(database.mid(7));
            db.open();
        } else {
            db = QSqlDatabase::addDatabase("QPSQL", name);
            // For a server the text in `database` only selects this branch; the host, port and
            // database name come from the environment.
            db.setHostName(qEnvironmentVariable("QVL_TEST_PG_HOST"));
            db.setPort(qEnvironmentVariableIntValue("QVL_TEST_PG_PORT"));
            db.setDatabaseName(qEnvironmentVariable("QVL_TEST_PG_DB"));
            db.open(TestPostgres::user(), TestPostgres::password());
        }
        QSqlQuery query(db);
        // A failed query becomes a row of its own, so the comparison in the test fails with the
        // database's error text. The loop below then adds nothing, since next() is false for a
        // query that did not run.
        if (!query.exec(sql))
            rows << "error: " + query.lastError().text();
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            rows << values.join('|');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}
} // namespace

class TestLoggerStacks : public QObject
{
    Q_OBJECT
private slots:
    void twoStacksIntoOneDatabase_data();
    void twoStacksIntoOneDatabase();
    void keepDaysPrunesOnlyItsOwnStack();
};

void TestLoggerStacks::twoStacksIntoOneDatabase_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestLoggerStacks::twoStacksIntoOneDatabase()
{
    QFETCH(QString, backend);
    QTemporaryDir shared;
    QString database = "sqlite:" + shared.filePath("stacks.db");
    // The counts further down are compared exactly over the whole table, so it must hold no rows
    // of an earlier run. The SQLite file needs no such step, as it lies in a new temporary
    // directory.
    if (backend == "postgresql") {
        SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
        database = TestPostgres::databaseValue();
    }
    // The first names its stack by the barcode "info" gives, the second by its options.
    SimulatorProcess towerA({"--units", QString::number(Units), "--barcode", "SIM-TOWER-A", "--seed", "1"});
    SimulatorProcess towerB({"--units", QString::number(Units), "--barcode", "SIM-TOWER-B", "--seed", "2"});
    const QMap<QString, QString> expected = {{"SIM-TOWER-A", towerA.devicePath()},
                                             {"tower-b", towerB.devicePath()}};
    // Each logger gets a state directory of its own; the database is the only storage the two are
    // given in common.
    QTemporaryDir stateA;
    QTemporaryDir stateB;
    if (backend == "postgresql") {
        TestPostgres::keepLoggerCredentials(stateA.path(), PassPhrase);
        TestPostgres::keepLoggerCredentials(stateB.path(), PassPhrase);
    }
    const QStringList common{"--interval", "1", "--database", database};
    // At sites in different zones.
    const QMap<QString, QString> zones = {{"SIM-TOWER-A", "Europe/Berlin"}, {"tower-b", "America/New_York"}};
    LoggerProcess loggerA(QStringList{"--port", towerA.devicePath(), "--state-dir", stateA.path()} + common,
                          loggerEnvironment(zones["SIM-TOWER-A"]));
    LoggerProcess loggerB(
        QStringList{"--port", towerB.devicePath(), "--state-dir", stateB.path(), "--stack", "tower-b"} +
            common,
        loggerEnvironment(zones["tower-b"]));
    QVERIFY2(loggerA.waitForLine("stored under the stack SIM-TOWER-A") >= 0, qPrintable(loggerA.journal()));
    QVERIFY2(loggerB.waitForLine("logged on") >= 0, qPrintable(loggerB.journal()));
    const QString perStack = "SELECT STACK, COUNT(*) FROM VAVAVURIR GROUP BY STACK ORDER BY STACK";
    const auto fewestOfAStack = [&] {
        const QStringList rows = rowsOf(database, perStack);
        // Exactly two stacks must be present, otherwise the result is 0 and the wait goes on; this
        // also covers a query that failed and gave one error row. INT_MAX lets the first row set
        // the minimum: "SIM-TOWER-A|15" and "tower-b|12" give 12, which is just enough for 4 polls
        // of 3 units.
        int fewest = rows.size() == 2 ? INT_MAX : 0;
        for (const QString& row : rows)
            fewest = std::min(fewest, row.section('|', 1).toInt());
        return fewest;
    };
    // Some polls of each, written at the same time.
    QTRY_VERIFY_WITH_TIMEOUT(fewestOfAStack() >= 4 * Units, 30000);

    // Both loggers are ended before any row is counted. While one still ran, the table could grow
    // between its count and the query.
    const qint64 readA = readingsReadAtExit(loggerA);
    const qint64 readB = readingsReadAtExit(loggerB);
    QVERIFY2(readA > 0, qPrintable(loggerA.journal()));
    QVERIFY2(readB > 0, qPrintable(loggerB.journal()));
    // Every reading read is stored once, under the stack that read it.
    QCOMPARE(rowsOf(database, perStack),
             QStringList({"SIM-TOWER-A|" + QString::number(readA), "tower-b|" + QString::number(readB)}));
    // A group with more than one row would be the same unit of the same stack stored twice for one
    // moment, so no group may come back.
    QCOMPARE(rowsOf(database, "SELECT STACK, UNIT, CREATED FROM VAVAVURIR GROUP BY STACK, UNIT, CREATED "
                              "HAVING COUNT(*) > 1"),
             QStringList());
    // Both stacks have units 1 to 3, each polled as often as the others of its stack.
    for (const QString& stack : expected.keys()) {
        // Each at its site's local time, with the offset that makes it true time.
        const QStringList newest = rowsOf(
            database,
            QString("SELECT CREATED, UTC_OFFSET FROM VAVAVURIR WHERE STACK = '%1' ORDER BY VAVAVURIR_ID DESC")
                .arg(stack));
        // The rows are sorted by falling id, so the first one is the row stored last.
        const QString created = newest.value(0).section('|', 0, 0);
        const int offset = newest.value(0).section('|', 1).toInt();
        // Nineteen characters hold the date and time down to the second, as in
        // "2026-12-16T12:00:05"; anything after them is cut off before parsing.
        const QDateTime wall = QDateTime::fromString(created.left(19), Qt::ISODate);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The column holds minutes east of UTC, while Qt gives seconds. Berlin in winter has 60,
        // which is 3600 s, and New York has -300, which is -18000 s.
        QCOMPARE(offset * 60, QTimeZone(zones[stack].toLatin1()).offsetFromUtc(now));
        // The stored wall time is first read as if it were UTC, then the offset is taken off. For
        // Berlin 12:00:05 with offset 60 this gives 11:00:05 UTC.
        const qint64 trueMs =
            QDateTime(wall.date(), wall.time(), Qt::UTC).addSecs(-offset * 60).toMSecsSinceEpoch();
        // Two minutes allow for the time between the last poll and this check, yet are far less
        // than the hours a wrong zone would add.
        QVERIFY2(std::abs(now.toMSecsSinceEpoch() - trueMs) < 120000, qPrintable(created));
        const QStringList units =
            rowsOf(database, QString("SELECT UNIT, COUNT(*) FROM VAVAVURIR WHERE STACK = '%1' GROUP BY UNIT "
                                     "ORDER BY UNIT")
                                 .arg(stack));
        QCOMPARE(units.size(), Units);
        for (int i = 0; i < Units; ++i) {
            QCOMPARE(units[i].section('|', 0, 0), QString::number(i + 1));
            // Equal shares are checked by multiplying, which avoids a division that rounds: with
            // 15 readings and 3 units each unit must have 5 rows, and 5 * 3 = 15.
            QCOMPARE(units[i].section('|', 1).toLongLong() * Units, stack == "tower-b" ? readB : readA);
        }
    }
}

void TestLoggerStacks::keepDaysPrunesOnlyItsOwnStack()
{
    QTemporaryDir shared;
    const QString file = shared.filePath("stacks.db");
    {
        // Readings of 40 days ago, of its stack and of another.
        DatabaseSession session(shared.path());
        session.LogonDatabase = "sqlite:" + file;
        session.connect();
        ReadingArchive archive(session);
        archive.open();
        for (const QString stack : {"tower-b", "tower-c"}) {
            // Both rows are given the same age, ten days past the limit of 30, so the stack is
            // what must decide which one is removed.
            ModuleReading old{
                "1", "49871", "Normal", "Normal", "87", "85", QDateTime::currentDateTime().addDays(-40)};
            old.stack = stack;
            archive.appendReadings({old});
        }
    }
    SimulatorProcess tower({"--units", "2"});
    QTemporaryDir state;
    LoggerProcess logger({"--port", tower.devicePath(), "--state-dir", state.path(), "--stack", "tower-b",
                          "--keep-days", "30", "--interval", "1", "--database", "sqlite:" + file},
                         loggerEnvironment("UTC"));
    // The count in this line matters: 2 would mean that the row of tower-c had been removed as
    // well.
    QVERIFY2(logger.waitForLine("Pruned 1 row(s) of the stack tower-b older than 30 days") >= 0,
             qPrintable(logger.journal()));
    // Zero readings are allowed here; only a bad end or waiting readings give -1.
    QVERIFY(readingsReadAtExit(logger) >= 0);
    // Looks only at old rows, so the fresh readings the logger has just stored for tower-b do not
    // show up. This process and the logger may be in different zones, but those hours do not
    // matter against a margin of ten days.
    const QString old = "SELECT STACK FROM VAVAVURIR WHERE CREATED < '" +
                        QDateTime::currentDateTime().addDays(-30).toString(Qt::ISODate) + "'";
    QCOMPARE(rowsOf("sqlite:" + file, old), QStringList({"tower-c"}));
}

QTEST_GUILESS_MAIN(TestLoggerStacks)
#include "tst_loggerstacks.moc"
