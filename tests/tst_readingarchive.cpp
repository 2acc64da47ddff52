/*
 * Runs ReadingArchive against real databases, SQLite and PostgreSQL, and checks the outcome by
 * plain SQL, by its signals and by its status text. An entry takes one of two ways: straight into
 * its table, or into a waiting file from which retryNow() or a finished index build moves it to
 * the database. The session must be logged on before open(), and open() must succeed before
 * anything is appended. Spies are made ahead of the calls they watch, since they record nothing
 * that was emitted earlier.
 */
#include "TestDatabase.h"
#include "TestEntries.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/records/Alarm.h"
#include "core/records/CellTable.h"
#include "core/storage/PendingReadings.h"
#include "core/storage/ReadingArchive.h"
#include "ground/AppError.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// The reading archive alone, as the logger uses it: no table model reads
// what it writes.
namespace {
using TestEntries::cells;
using TestEntries::lowAlarm;
using TestEntries::reply;
using TestEntries::Start;

// One number a query gives; -1 when it fails.
int number(const DatabaseSession& session, const QString& sql)
{
    QSqlQuery q(session.database());
    // No count can be -1, so a broken query fails the comparison and is not taken for an empty
    // table.
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// The units of VAVAVURIR, by identifier.
QStringList storedUnits(const DatabaseSession& session)
{
    // Ordered by identifier, the units show the order in which the rows went in. A failed query
    // gives an empty list.
    QSqlQuery q(session.database());
    q.exec("SELECT UNIT FROM VAVAVURIR ORDER BY VAVAVURIR_ID");
    QStringList units;
    while (q.next())
        units << q.value(0).toString();
    return units;
}

// For statements that prepare a test; a failure is reported with the database's own message.
void exec(const DatabaseSession& session, const QString& sql)
{
    QSqlQuery q(session.database());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

// Takes the first argument of the first signal. The list is empty when no signal came, so callers
// compare its size before they index it.
QList<StoredReading> firstArchived(const QSignalSpy& spy)
{
    return spy.isEmpty() ? QList<StoredReading>() : spy.first().first().value<QList<StoredReading>>();
}
} // namespace

class TestReadingArchive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test looks for data under the test's name plus "_data", so the tests for both databases
    // forward to this one function. Its own name ends the same way, which keeps it from being run
    // as a test.
    void backends_data();
    void storesAReplyAndSaysItsIdentifiers_data() { backends_data(); }
    void storesAReplyAndSaysItsIdentifiers();
    void whatTheDatabaseRefusesWaitsAndIsStoredOnce_data() { backends_data(); }
    void whatTheDatabaseRefusesWaitsAndIsStoredOnce();
    void aClosedArchiveTakesNothing();
    void aServerWithoutTheTableIsNotOpened();
    void openMakesTheTablesOfANewSqliteFile();
    void aLargeOldFileGetsItsIndexesWhileEntriesWait();
    void aReaderFailureIsSaidUntilTheRetryServes();
    void sitesInDifferentZonesSortByTrueTime_data() { backends_data(); }
    void sitesInDifferentZonesSortByTrueTime();
};

void TestReadingArchive::initTestCase()
{
    // The spies store signal arguments as QVariant, which needs the list type known to Qt's
    // meta-type system.
    qRegisterMetaType<QList<StoredReading>>();
}

void TestReadingArchive::backends_data()
{
    QTest::addColumn<QString>("backend");
    // The value, not the row's title, is passed to logOnAfresh(), and the test of time zones picks
    // its SQL by it.
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestReadingArchive::storesAReplyAndSaysItsIdentifiers()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    // The order of declaration matters: the archive goes first at the end, then the session it
    // refers to, then the environment whose folder they use.
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    ReadingArchive archive(session);
    archive.open();
    QVERIFY(archive.isOpen());
    QSignalSpy archived(&archive, &ReadingArchive::readingsArchived);
    // The last argument is a voltage text of 45 characters; the signal must carry it cut to 41, as
    // the stored row has it.
    archive.appendReadings(reply({"1", "2"}, 1, QString(45, 'v')));
    QCOMPARE(archived.count(), 1);
    const QList<StoredReading> kept = firstArchived(archived);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[0].reading.moduleText, QString("1"));
    QCOMPARE(kept[0].reading.volt, QString(41, 'v')); // as the table keeps it
    QSqlQuery q(session.database());
    QVERIFY(q.exec("SELECT VAVAVURIR_ID FROM VAVAVURIR ORDER BY VAVAVURIR_ID"));
    // Walks the reported readings and the table's rows side by side, so the identifiers must match
    // in order as well as in value.
    for (const StoredReading& stored : kept) {
        QVERIFY(q.next());
        QCOMPARE(stored.id.toLongLong(), q.value(0).toLongLong()); // the database's own numbers
    }
    archive.appendCells(cells(1, 3), Start);
    archive.alarmRaised(lowAlarm());
    QCOMPARE(number(session, "SELECT COUNT(*) FROM VAVAVURIR_CELLS"), 3);
    QCOMPARE(number(session, "SELECT COUNT(*) FROM VAVAVURIR_ALARMS"), 1);
    QCOMPARE(archive.waitingReadings(), 0);
    QVERIFY(archive.statusText().isEmpty());
}

void TestReadingArchive::whatTheDatabaseRefusesWaitsAndIsStoredOnce()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    ReadingArchive archive(session);
    archive.open();
    // From here the database refuses the unit "bad", until the same call with false lifts it.
    QVERIFY(TestDatabase::refuseUnitBad(backend, session, true));
    QSignalSpy archived(&archive, &ReadingArchive::readingsArchived);
    QSignalSpy stored(&archive, &ReadingArchive::waitingStored);
    // The refused unit stands in the middle. The whole reply has to wait with it: none of the
    // three readings has an identifier.
    archive.appendReadings(reply({"1", "bad", "3"}, 1));
    const QList<StoredReading> kept = firstArchived(archived);
    QCOMPARE(kept.size(), 3); // said, though it waits
    for (const StoredReading& reading : kept)
        QVERIFY(reading.id.isNull());
    archive.appendCells(cells(1, 2), Start); // behind the readings, in order
    // Three readings and two cells: the count covers all kinds of entries, not readings alone.
    QCOMPARE(archive.waitingReadings(), 5);
    QVERIFY(QFile::exists(archive.waitingFile()));
    const QString waits =
        QString("5 reading(s) wait for the database, kept in %1: ").arg(archive.waitingFile());
    QVERIFY2(archive.statusText().startsWith(waits), qPrintable(archive.statusText()));
    QVERIFY(archive.retryScheduled());
    // The cause still stands, so this try fails. It lengthens the delay before the next one and
    // emits no waitingStored.
    QVERIFY(!archive.retryNow());
    QVERIFY(archive.retryDelayMs() > ReadingArchive::FirstRetryMs);
    QCOMPARE(stored.count(), 0);

    QVERIFY(TestDatabase::refuseUnitBad(backend, session, false));
    QVERIFY(archive.retryNow());
    QCOMPARE(stored.count(), 1);
    // Each unit is there once and in its first order, so the failed tries left no rows behind.
    QCOMPARE(storedUnits(session), QStringList({"1", "bad", "3"}));
    QCOMPARE(number(session, "SELECT COUNT(*) FROM VAVAVURIR_CELLS"), 2);
    QCOMPARE(archive.statusText(), QString("5 waiting reading(s) stored in the database"));
    QCOMPARE(archive.retryDelayMs(), ReadingArchive::FirstRetryMs); // a success starts the back-off over
    // The file goes once its last entry is stored; a file left over would bring the same entries
    // in again.
    QVERIFY(!QFile::exists(archive.waitingFile()));
    archive.appendReadings(reply({"4"}, 2)); // straight in again
    QCOMPARE(storedUnits(session), QStringList({"1", "bad", "3", "4"}));
    // A reading stored directly has a real identifier again, unlike the three that were reported
    // while they waited.
    QVERIFY(!archived.last().first().value<QList<StoredReading>>().value(0).id.isNull());
}

void TestReadingArchive::aClosedArchiveTakesNothing()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    ReadingArchive archive(session);
    // Without a logon open() throws and the archive stays closed; reaching QFAIL means it did not
    // throw.
    try {
        archive.open();
        QFAIL("opened without a logon");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.text(), QString("Not logged on"));
    }
    QVERIFY(!archive.isOpen());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    // Two ways of being closed, with the same result: not opened yet, and opened then closed
    // again.
    for (const bool wasOpen : {false, true}) {
        if (wasOpen) {
            archive.open();
            archive.close();
        }
        // Readings are refused with an exception, while cells and alarms are dropped silently.
        // None of them may reach the waiting file, or a later open() could store them.
        QVERIFY_THROWS_EXCEPTION(AppError, archive.appendReadings(reply({"1"}, 1)));
        archive.appendCells(cells(1, 2), Start);
        archive.alarmRaised(lowAlarm());
        QCOMPARE(archive.waitingReadings(), 0);
        QVERIFY(!QFile::exists(archive.waitingFile()));
    }
    // The tables exist by now because the second pass opened the archive; zero rows means neither
    // pass wrote any.
    QCOMPARE(number(session, "SELECT COUNT(*) FROM VAVAVURIR"), 0);
    QCOMPARE(number(session, "SELECT COUNT(*) FROM VAVAVURIR_CELLS"), 0);
    QCOMPARE(number(session, "SELECT COUNT(*) FROM VAVAVURIR_ALARMS"), 0);
}

// On a server a missing table is an error, whereas open() creates it in a new SQLite file, as the
// next test shows.
void TestReadingArchive::aServerWithoutTheTableIsNotOpened()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh("postgresql", session));
    exec(session, "DROP TABLE VAVAVURIR CASCADE"); // with the view over it
    ReadingArchive archive(session);
    try {
        archive.open();
        QFAIL("opened without its table");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.text().startsWith("Cannot read the table VAVAVURIR: "), qPrintable(error.text()));
        // The database's own message follows the prefix. PostgreSQL folds unquoted names to lower
        // case, hence the comparison without regard to case.
        QVERIFY2(error.text().contains("vavavurir", Qt::CaseInsensitive), qPrintable(error.text()));
    }
    QVERIFY(!archive.isOpen());
}

void TestReadingArchive::openMakesTheTablesOfANewSqliteFile()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    // The logon alone makes no tables, so those found below come from open().
    QVERIFY(session.database().tables().isEmpty());
    ReadingArchive archive(session);
    archive.open();
    QStringList tables = session.database().tables();
    // SQLite's own bookkeeping table for AUTOINCREMENT, not one of the archive's.
    tables.removeAll("sqlite_sequence");
    tables.sort();
    QCOMPARE(tables, QStringList({"VAVAVURIR", "VAVAVURIR_ALARMS", "VAVAVURIR_CELLS", "VAVAVURIR_HEALTH"}));
    // Counts the indexes of all the tables together; nine of the fifteen belong to VAVAVURIR, as
    // the next test counts them.
    QCOMPARE(number(session,
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'VAVAVURIR_%_IX'"),
             15);
    QVERIFY(!archive.indexBuild().running()); // a new file is small: built at once
}

void TestReadingArchive::aLargeOldFileGetsItsIndexesWhileEntriesWait()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    // An older, narrower table: STACK and UTC_OFFSET, which another test reads from VAVAVURIR, are
    // not among its columns. open() has to cope with it as it is.
    exec(session, "CREATE TABLE VAVAVURIR (VAVAVURIR_ID INTEGER PRIMARY KEY AUTOINCREMENT, CREATED TEXT, "
                  "UNIT VARCHAR(41), VOLT VARCHAR(41), VOLT_STATE VARCHAR(41), TEMP_STATE VARCHAR(41), "
                  "COULOMB VARCHAR(41), COULOMB_WH VARCHAR(41))");
    // A thousand rows past the limit, so open() builds the indexes in the background and not at
    // once.
    const int rows = int(ReadingArchive::BackgroundIndexRows) + 1000;
    // One statement counts from 1 to the wanted number and inserts a row for each, far quicker
    // than separate inserts. The units repeat from 0 to 15.
    exec(session,
         QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO VAVAVURIR (CREATED, UNIT) SELECT '2025-03-16T14:05:33.000', i % 16 FROM n")
             .arg(rows));
    ReadingArchive archive(session);
    QSignalSpy built(&archive, &ReadingArchive::indexesBuilt);
    QSignalSpy stored(&archive, &ReadingArchive::waitingStored);
    QSignalSpy statuses(&archive, &ReadingArchive::statusChanged);
    archive.open(); // at once: the indexes are built beside
    QVERIFY(archive.indexBuild().running());
    QVERIFY2(archive.statusText().startsWith("Building the indexes of VAVAVURIR"),
             qPrintable(archive.statusText()));
    archive.appendReadings(reply({"1", "2"}, 900));
    archive.alarmRaised(lowAlarm());
    // Two readings and one alarm, all held back during the build.
    QCOMPARE(archive.waitingReadings(), 3);
    QVERIFY(!archive.retryNow()); // not while the file is being indexed

    // Runs the event loop until the signal comes, or fails after a minute. The waiting entries
    // must have been stored by the time it returns.
    QVERIFY(built.wait(60000));
    QCOMPARE(archive.waitingReadings(), 0);
    QCOMPARE(stored.count(), 1);
    // The old rows are untouched and the two readings were added once.
    QCOMPARE(number(session, "SELECT COUNT(*) FROM VAVAVURIR"), rows + 2);
    QCOMPARE(number(session, "SELECT COUNT(*) FROM VAVAVURIR_ALARMS"), 1);
    QStringList said;
    for (const QList<QVariant>& status : statuses)
        said << status.at(0).toString();
    // Gives the position of the first status that contains the text, or -1 when none does.
    const auto firstSaying = [&said](const QString& text) {
        for (qsizetype i = 0; i < said.size(); ++i) {
            if (said[i].contains(text))
                return i;
        }
        return qsizetype(-1);
    };
    // Built first, then stored: nothing was written into the file while it was indexed.
    const qsizetype builtAt = firstSaying("The indexes of VAVAVURIR are built");
    // The first condition is needed: with -1 for a missing message, any position of the second one
    // would count as later.
    QVERIFY2(builtAt >= 0 && firstSaying("3 waiting reading(s) stored in the database") > builtAt,
             qPrintable(said.join('\n')));
    QCOMPARE(number(session,
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'VAVAVURIR' "
                    "AND name LIKE 'VAVAVURIR_%_IX'"),
             9);
}

void TestReadingArchive::aReaderFailureIsSaidUntilTheRetryServes()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    ReadingArchive archive(session);
    archive.open();
    QSignalSpy status(&archive, &ReadingArchive::statusChanged);
    QSignalSpy stored(&archive, &ReadingArchive::waitingStored);
    // No reader takes part here; the test reports the failure in its place. The text becomes the
    // status unchanged, and a retry is scheduled although no entry waits.
    archive.noteReadFailure("Cannot read the table VAVAVURIR: disk I/O error");
    QVERIFY(archive.readFailed());
    QCOMPARE(archive.statusText(), QString("Cannot read the table VAVAVURIR: disk I/O error"));
    QCOMPARE(status.count(), 1);
    QVERIFY(archive.retryScheduled());
    // The back-off's turn: a new connection, and the reader may read again.
    QVERIFY(archive.retryNow());
    // The signal comes even though nothing was waiting, so whoever listens learns that the
    // database serves again.
    QCOMPARE(stored.count(), 1);
    QVERIFY(!archive.readFailed());
    QVERIFY(archive.statusText().isEmpty());
    archive.appendReadings(reply({"1"}, 1)); // over the new connection
    QCOMPARE(storedUnits(session), QStringList({"1"}));
}

void TestReadingArchive::sitesInDifferentZonesSortByTrueTime()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    // Read a minute apart: 13:05 UTC in Berlin (UTC+1), 13:06 UTC in New York (UTC-4).
    const auto at = [](int hour, int minute, int offsetMinutes) {
        // QDateTime wants the offset in seconds: 60 minutes become 3600, and -240 become -14400.
        return QDateTime(QDate(2025, 3, 16), QTime(hour, minute), Qt::OffsetFromUTC, offsetMinutes * 60);
    };
    QList<ModuleReading> berlin = reply({"1"}, 0);
    berlin[0].stack = "berlin";
    berlin[0].created = at(14, 5, 60);
    QList<ModuleReading> newYork = reply({"1"}, 0);
    newYork[0].stack = "new-york";
    newYork[0].created = at(9, 6, -240);
    // New York's reply waited in the file: its true time is kept there too.
    QFile waiting(env.programDir() + "/" + PendingReadings::FileName);
    // The file has to be complete before open(), so that the archive finds New York's reading
    // already waiting, as after a restart.
    QVERIFY(waiting.open(QIODevice::WriteOnly));
    waiting.write(PendingReadings::encode(newYork) + "\n");
    waiting.close();
    ReadingArchive archive(session);
    archive.open();
    archive.appendReadings(berlin);
    CellTable berlinCells = cells(1, 2);
    berlinCells.stack = "berlin";
    archive.appendCells(berlinCells, at(14, 5, 60));
    Alarm alarm = lowAlarm();
    alarm.stack = "new-york";
    alarm.raised = at(9, 6, -240);
    archive.alarmRaised(alarm);
    // The same alarm is cleared a minute later, so its row must carry an offset for each of the
    // two times.
    alarm.cleared = at(9, 7, -240);
    archive.alarmCleared(alarm);
    QCOMPARE(archive.waitingReadings(), 0);

    // CREATED is each site's own clock, as the grid, the export and the history show it.
    const QString trueTime = backend == "sqlite" ? "datetime(CREATED, -UTC_OFFSET || ' minutes')"
                                                 : "CREATED - UTC_OFFSET * INTERVAL '1 minute'";
    QSqlQuery q(session.database());
    // Sorting takes the offset away from the local time: 14:05 less 60 minutes is 13:05, and 09:06
    // less -240 minutes is 13:06, so Berlin comes first.
    QVERIFY(q.exec("SELECT STACK, CREATED, UTC_OFFSET FROM VAVAVURIR ORDER BY " + trueTime));
    QStringList rows;
    while (q.next()) {
        const QVariant t = q.value(1);
        // SQLite hands the time back as text and PostgreSQL as a date and time; both are brought
        // to the wall clock before comparing.
        const QTime wall = t.typeId() == QMetaType::QString
                               ? QDateTime::fromString(t.toString(), Qt::ISODateWithMs).time()
                               : t.toDateTime().time();
        rows << QString("%1 %2 %3").arg(q.value(0).toString(), wall.toString("HH:mm"), q.value(2).toString());
    }
    QCOMPARE(rows, QStringList({"berlin 14:05 60", "new-york 09:06 -240"}));
    QVERIFY(q.exec("SELECT STACK FROM VAVAVURIR ORDER BY CREATED"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("new-york")); // the local times alone sort wrongly
    // The cells take their offset from the time given to appendCells(), here Berlin's 60 minutes.
    QCOMPARE(number(session, "SELECT MIN(UTC_OFFSET) FROM VAVAVURIR_CELLS WHERE STACK = 'berlin'"), 60);
    QVERIFY(q.exec("SELECT STACK, RAISED_UTC_OFFSET, CLEARED_UTC_OFFSET FROM VAVAVURIR_ALARMS"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString(),
             QString("new-york -240 -240"));
}

// No widgets are used, so an application without a GUI is enough; it still provides the event loop
// the spies wait in.
QTEST_GUILESS_MAIN(TestReadingArchive)
#include "tst_readingarchive.moc"
