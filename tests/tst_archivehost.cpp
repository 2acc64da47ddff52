/*
 * Runs the reading archive on its own thread against SQLite and PostgreSQL, including a server
 * that is stopped, one that freezes behind a proxy and a disk without room. A test hands entries
 * to the host, which stores them or keeps them waiting in memory or in a file. Its signals, its
 * state and the account returned by stop tell where they are. A separate session then reads the
 * tables, and often a second host on the same folder shows that what was kept is stored once and
 * in order.
 */
#include "LoopStallMeter.h"
#include "SmallFileSystem.h"
#include "TestDatabase.h"
#include "TestEntries.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestPostgres.h"
#include "core/records/Alarm.h"
#include "core/records/CellTable.h"
#include "core/storage/ArchiveHost.h"
#include "core/storage/ArchiveWorker.h"
#include "core/storage/LeftoverFile.h"
#include "core/storage/PendingReadings.h"
#include "core/storage/ReadingArchive.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The reading archive on a thread of its own, as the programs run it, against
// databases that refuse, hang and never answer.
namespace {
using TestEntries::cells;
using TestEntries::lowAlarm;
using TestEntries::reply;
using TestEntries::Start;

// The test server's values, or those of an SQLite file in `programDir`.
LogonValues logonOf(const QString& backend, const QString& address = QString())
{
    if (backend == "sqlite")
        return {"sqlite:readings.db", {}, {}, ConnectMode::Normal};
    return {address.isEmpty() ? TestPostgres::databaseValue() : address, TestPostgres::user(),
            TestPostgres::password(), ConnectMode::Normal};
}

// "unit@msec" per row of VAVAVURIR, by identifier, as another program sees them.
QStringList stored(const QString& programDir, const QString& backend)
{
    // A session of its own sees only what the archive has committed.
    DatabaseSession session(programDir);
    session.setLogonValues(logonOf(backend));
    session.connect();
    QSqlQuery q(session.database());
    q.exec("SELECT UNIT, CREATED FROM VAVAVURIR ORDER BY VAVAVURIR_ID");
    QStringList rows;
    while (q.next()) {
        const QVariant t = q.value(1);
        // The time may come back as text or as a date and time, depending on the database, so both
        // forms are read. The result is in milliseconds after Start: "2@1" is unit 2 one
        // millisecond later.
        const QDateTime created = t.typeId() == QMetaType::QString
                                      ? QDateTime::fromString(t.toString(), Qt::ISODateWithMs)
                                      : t.toDateTime();
        rows << q.value(0).toString() + "@" + QString::number(Start.msecsTo(created));
    }
    return rows;
}

// `backend`: "sqlite", "postgresql" or a database value of its own.
int rows(const QString& programDir, const QString& backend, const QString& table)
{
    DatabaseSession session(programDir);
    session.setLogonValues(backend == "sqlite" || backend == "postgresql"
                               ? logonOf(backend)
                               : LogonValues{backend, {}, {}, ConnectMode::Normal});
    session.connect();
    QSqlQuery q(session.database());
    // Gives -1 when the query fails, for instance while the table does not exist yet, so that a
    // test waiting for a count goes on waiting and does not take it for 0 rows.
    return q.exec("SELECT COUNT(*) FROM " + table) && q.next() ? q.value(0).toInt() : -1;
}

// Counts signals, not readings. A reading that still has a null identifier makes the answer false,
// so this works as a condition to wait for.
bool storedWithIdentifiers(const QSignalSpy& archived, int replies)
{
    if (archived.size() < replies)
        return false;
    for (const QList<QVariant>& signal : archived) {
        for (const StoredReading& reading : signal.at(0).value<QList<StoredReading>>()) {
            if (reading.id.isNull())
                return false;
        }
    }
    return true;
}

// The freeze's length; QVL_TEST_FREEZE_S makes it longer (the figures of a 60 s hang).
int freezeMs(int least)
{
    // Without the variable its value is 0 and `least` holds; 60 gives 60000 ms.
    return std::max(least, qEnvironmentVariableIntValue("QVL_TEST_FREEZE_S") * 1000);
}
} // namespace

class TestArchiveHost : public QObject
{
    Q_OBJECT
private slots:
    void backends_data();
    void storesOnItsOwnThread_data() { backends_data(); }
    void storesOnItsOwnThread();
    void entriesBeforeTheLogonWaitInTheFile();
    void aServerThatHangsIsTreatedLikeARefusedOne();
    void stoppingWhileTheServerHangsKeepsWhatWaits();
    void aLogonThatNeverAnswersIsLeftBehindWithWhatItWasHanded();
    void whatWaitsOnlyInMemoryIsKeptAtTheEndOrSaidLost();
};

void TestArchiveHost::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestArchiveHost::storesOnItsOwnThread()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    if (backend == "postgresql")
        SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    ArchiveHost host(env.programDir());
    QVERIFY(host.onOwnThread());
    // Listening starts before the logon, so no signal of the archive's thread can be missed.
    QSignalSpy archived(&host, &ArchiveHost::readingsArchived);
    host.logOn(logonOf(backend), "tst_archivehost");
    host.open();
    host.appendReadings(reply({"1", "2"}, 1));
    host.appendCells(cells(1, 3), Start);
    host.alarmRaised(lowAlarm());
    QTRY_VERIFY(storedWithIdentifiers(archived, 1));
    // The alarm was handed over last, so its row is waited for; the readings and cells are then
    // compared without a further wait.
    QTRY_COMPARE(rows(env.programDir(), backend, "VAVAVURIR_ALARMS"), 1);
    QCOMPARE(stored(env.programDir(), backend), QStringList({"1@1", "2@1"}));
    QCOMPARE(rows(env.programDir(), backend, "VAVAVURIR_CELLS"), 3);
    QVERIFY(host.loggedOn());
    QCOMPARE(host.state().waiting, 0);
    const ExitAccount account = host.stop();
    QCOMPARE(account.waiting, 0);
    QCOMPARE(account.lost, 0);
    QVERIFY(!account.abandoned);
    // With nothing waiting and nothing lost there is nothing to tell the user.
    QVERIFY(account.text().isEmpty());
    QVERIFY_THROWS_EXCEPTION(AppError, host.appendReadings(reply({"3"}, 2))); // takes nothing more
}

void TestArchiveHost::entriesBeforeTheLogonWaitInTheFile()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    TestEnvironment env;
    TestPostgres::RestartGuard server;
    QVERIFY(server.stop());
    ArchiveHost host(env.programDir());
    QSignalSpy failed(&host, &ArchiveHost::logonFailed);
    // Opened before the logon here, so the archive has to accept entries without a database.
    host.open();
    host.logOn(logonOf("postgresql"), "tst_archivehost");
    host.appendReadings(reply({"1", "2"}, 1));
    QVERIFY(failed.wait());
    QTRY_VERIFY(QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
    // Readings are counted, not replies: one reply with two units makes 2.
    QTRY_VERIFY2(host.state().status.contains("2 reading(s) wait for the database, kept in"),
                 qPrintable(host.state().status));
    QVERIFY(!host.loggedOn());
    // Arrives while two readings are already waiting and must be stored after them.
    host.appendReadings(reply({"3"}, 2));
    QVERIFY(server.start());
    // The back-off's next attempt logs on and stores them, in order.
    QTRY_VERIFY_WITH_TIMEOUT(host.loggedOn() && host.state().waiting == 0, 20000);
    QCOMPARE(stored(env.programDir(), "postgresql"), QStringList({"1@1", "2@1", "3@2"}));
    QTRY_VERIFY(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
}

void TestArchiveHost::aServerThatHangsIsTreatedLikeARefusedOne()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    TestEnvironment env;
    const auto proxy = TestPostgres::proxy();
    QVERIFY(proxy->port() != 0);
    ArchiveHost host(env.programDir());
    QSignalSpy archived(&host, &ArchiveHost::readingsArchived);
    host.logOn(logonOf("postgresql", TestPostgres::addressThrough(*proxy)), "tst");
    host.open();
    host.appendReadings(reply({"1"}, 1));
    // One reading is stored first, so that the session is logged on and the freeze hits a call on
    // a working connection, not the logon.
    QTRY_VERIFY(storedWithIdentifiers(archived, 1));

    proxy->freeze();
    // Measures how long the event loop of this thread is held up, starting with the freeze.
    LoopStallMeter meter;
    // Handed over at once, whatever the database does.
    for (int i = 2; i <= 4; ++i)
        host.appendReadings(reply({"1", "2"}, i));
    // Three replies of two units each. The count is right immediately after the handover, before
    // the database has done anything.
    QCOMPARE(host.state().waiting, 6);
    // The call that hangs is cut: they wait in the file, the status says so, and reconnects back off.
    QTRY_VERIFY_WITH_TIMEOUT(host.state().status.contains("6 reading(s) wait for the database, kept in"),
                             ReadingArchive::CallLimitMs + 10000);
    QVERIFY(QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
    QTRY_VERIFY_WITH_TIMEOUT(host.state().retryScheduled, 30000);
    // Lengthens the freeze when the variable asks for it; the call limit is taken off for the time
    // the cut call has already used.
    QTest::qWait(freezeMs(0) - int(ReadingArchive::CallLimitMs));
    qInfo("The longest stall of the loop that hands the entries: %lld ms", meter.longestMs());
    QVERIFY2(meter.longestMs() < 1000, "the entries' thread waited on the database");

    proxy->thaw();
    // The pause between attempts may have grown to its longest by now, hence the generous limit.
    // Waiting for storing to end keeps the comparison from running in the middle of a write.
    QTRY_VERIFY_WITH_TIMEOUT(host.state().waiting == 0 && !host.state().storing,
                             3 * ArchiveWorker::LongestLogonRetryMs);
    QCOMPARE(stored(env.programDir(), "postgresql"),
             QStringList({"1@1", "1@2", "2@2", "1@3", "2@3", "1@4", "2@4"})); // each once, in order
    QTRY_VERIFY(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
}

void TestArchiveHost::stoppingWhileTheServerHangsKeepsWhatWaits()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    TestEnvironment env;
    const auto proxy = TestPostgres::proxy();
    {
        ArchiveHost host(env.programDir());
        QSignalSpy archived(&host, &ArchiveHost::readingsArchived);
        host.logOn(logonOf("postgresql", TestPostgres::addressThrough(*proxy)), "tst");
        host.open();
        host.appendReadings(reply({"1"}, 1));
        QTRY_VERIFY(storedWithIdentifiers(archived, 1));
        proxy->freeze();
        host.appendReadings(reply({"1", "2"}, 2)); // its transaction hangs
        // Gives the thread time to take the first reply and start its transaction, so that the
        // second one is still untouched when stop is called.
        QTest::qWait(200);
        host.appendReadings(reply({"1", "2"}, 3)); // handed, not yet taken
        // The call under way is cut: the thread ends and keeps both in the file.
        const ExitAccount account = host.stop();
        QVERIFY(!account.abandoned);
        // Two readings from the transaction that was cut and two not yet taken.
        QCOMPARE(account.waiting, 4);
        QCOMPARE(account.lost, 0);
        QVERIFY2(account.text().contains("4 reading(s) wait for the database in"), qPrintable(account.text()));
    }
    QVERIFY(QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
    proxy->thaw();
    // The next start stores them, once each.
    ArchiveHost next(env.programDir());
    // Logs on to the server directly, without the proxy.
    next.logOn(logonOf("postgresql"), "tst");
    next.open();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName), 20000);
    // A reading that was in the cut transaction as well as in the file would show up twice here.
    QCOMPARE(stored(env.programDir(), "postgresql"), QStringList({"1@1", "1@2", "2@2", "1@3", "2@3"}));
}

void TestArchiveHost::aLogonThatNeverAnswersIsLeftBehindWithWhatItWasHanded()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    TestEnvironment env;
    // Accepts and never answers: libpq waits for its connect timeout, which nothing cuts.
    auto proxy = TestPostgres::proxy();
    // Frozen before the logon, unlike in the tests above, so the connection is accepted but no
    // answer ever comes.
    proxy->freeze();
    auto* host = new ArchiveHost(env.programDir());
    host->open();
    host->logOn(logonOf("postgresql", TestPostgres::addressThrough(*proxy)), "tst");
    // Stop must come while the logon is under way, so the test waits until the proxy has seen the
    // connection.
    QTRY_COMPARE(proxy->connections(), 1);
    host->appendReadings(reply({"1", "2"}, 1));
    host->appendReadings(reply({"3"}, 2));
    const ExitAccount account = host->stop();
    QVERIFY(account.abandoned);
    // All three readings were handed over during the logon, and they count as waiting, not lost,
    // although the thread is given up.
    QCOMPARE(account.waiting, 3);
    QCOMPARE(account.lost, 0);
    const LeftoverFile leftovers(env.programDir() + "/" + PendingReadings::FileName);
    // They are expected in the first of the leftover places, where the next host has to look for
    // them.
    QVERIFY(QFile::exists(leftovers.places().first()));
    // Its thread is left as the program leaves it; the proxy ends its logon later.
    delete host;
    proxy.reset();

    // The next start puts them back and stores them, once each.
    ArchiveHost next(env.programDir());
    next.logOn(logonOf("postgresql"), "tst");
    next.open();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName) &&
                                 !QFile::exists(leftovers.places().first()),
                             20000);
    QCOMPARE(stored(env.programDir(), "postgresql"), QStringList({"1@1", "2@1", "3@2"}));
}

void TestArchiveHost::whatWaitsOnlyInMemoryIsKeptAtTheEndOrSaidLost()
{
    SmallFileSystem disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    QTemporaryDir elsewhere;
    // The database lies outside the small disk, so filling that disk blocks the waiting file but
    // not the database.
    const QString database = elsewhere.filePath("readings.db");
    const QString waiting = disk.path() + "/" + PendingReadings::FileName;
    // Kept so that the variable can be put back after both rounds.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    for (const bool spare : {true, false}) {
        // The temporary folder as the second place, or none that can be written.
        qputenv("TMPDIR", spare ? elsewhere.path().toLocal8Bit() : QByteArray("/proc/qvl-none"));
        {
            // Creates the tables and sets up the refusal in a session that is closed before the
            // host starts.
            DatabaseSession maker(disk.path());
            maker.LogonDatabase = "sqlite:" + database;
            maker.connect();
            ReadingArchive(maker).open();
            QVERIFY(TestDatabase::refuseUnitBad("sqlite", maker, true));
        }
        // Only now, with the tables made, is the disk filled, so that the host cannot write its
        // waiting file.
        QVERIFY(disk.fill());
        ArchiveHost host(disk.path());
        host.logOn({"sqlite:" + database, {}, {}, ConnectMode::Normal}, "tst");
        host.open();
        host.appendReadings(reply({"bad", "2"}, 1));
        host.appendReadings(reply({"bad"}, 2));
        // Unit 2 is not refused itself but waits with the rest of its reply: 2 + 1 = 3 readings,
        // in memory because the file cannot be written.
        QTRY_VERIFY2(host.state().inMemory == 3, qPrintable(host.state().status));
        const ExitAccount account = host.stop();
        // Makes room again, but only after stop, which would otherwise find space for the file.
        QFile::remove(disk.path() + "/filler");
        if (spare) {
            QCOMPARE(account.waiting, 3);
            QCOMPARE(account.lost, 0);
            // The last of the places is the one in the temporary folder, which can be written in
            // this round.
            QVERIFY(QFile::exists(LeftoverFile(waiting).places().last()));
        } else {
            // Neither place can be written in this round, so stop has to report the three as lost
            // and name the file.
            QCOMPARE(account.lost, 3);
            QVERIFY2(account.text().contains("3 reading(s) lost: Cannot keep the readings in \"" + waiting),
                     qPrintable(account.text()));
        }
        {
            // Lifts the refusal, or the next host would have to hold the same readings back again.
            DatabaseSession fixer(disk.path());
            fixer.LogonDatabase = "sqlite:" + database;
            fixer.connect();
            QVERIFY(TestDatabase::refuseUnitBad("sqlite", fixer, false));
        }
        // With room again: what was kept elsewhere is stored at the next start.
        ArchiveHost next(disk.path());
        next.logOn({"sqlite:" + database, {}, {}, ConnectMode::Normal}, "tst");
        next.open();
        // Counted only in the first round. In the second, the rows are still those of the first
        // and nothing new can arrive.
        if (spare)
            QTRY_VERIFY_WITH_TIMEOUT(rows(elsewhere.path(), "sqlite:" + database, "VAVAVURIR") == 3, 20000);
        QTRY_VERIFY(!QFile::exists(waiting));
        next.stop();
        // The copy in the temporary folder must be gone once its readings are stored, or a later
        // start would put them in again.
        QVERIFY(!QFile::exists(LeftoverFile(waiting).places().last()));
    }
    qputenv("TMPDIR", oldTemp);
}

// An application without a GUI is enough: the waits and the signals between threads need only its
// event loop.
QTEST_GUILESS_MAIN(TestArchiveHost)
#include "tst_archivehost.moc"
