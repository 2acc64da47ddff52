/*
 * Checks on SQLite and PostgreSQL that old readings, cells, health rows and cleared alarms of one
 * stack are deleted in slices while newer rows, active alarms and the other stack stay. The test
 * fills two stacks with the same rows of different ages through ReadingArchive and then starts a
 * ReadingPruner on one of them. It compares row counts after the first slice and after the end,
 * which the pruner reports by a signal.
 */
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/records/CellTable.h"
#include "core/storage/HealthSchema.h"
#include "core/storage/PendingEntry.h"
#include "core/storage/ReadingArchive.h"
#include "core/storage/ReadingPruner.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

// Old rows of one stack go, a slice at a time; the rest stays.
namespace {
// The pruner is given a number of days but no time, so the rows are dated from the real clock.
const QDateTime Now = QDateTime::currentDateTime();

// Readings, a cell table, an alarm and health rows of `stack`, `daysAgo` days old.
void storeAt(ReadingArchive& archive, const QString& stack, int daysAgo, int units, bool alarmCleared = true)
{
    const QDateTime at = Now.addDays(-daysAgo);
    QList<ModuleReading> reply;
    for (int unit = 1; unit <= units; ++unit) {
        // Each unit is a millisecond later than the one before, so no two readings of a reply
        // share a time.
        ModuleReading reading{QString::number(unit), "49871", "Normal", "Normal", "87", "85", at.addMSecs(unit)};
        reading.stack = stack;
        reply << reading;
    }
    archive.appendReadings(reply);
    CellTable table;
    table.module = 1;
    table.stack = stack;
    for (int i = 0; i < units; ++i) {
        CellReading cell;
        cell.module = 1;
        cell.cell = i;
        cell.voltageMv = 3300;
        table.readings << cell;
    }
    archive.appendCells(table, at);
    for (int module = 1; module <= units; ++module) {
        HealthRecord health;
        health.readAt = at;
        health.stack = stack;
        health.module = module;
        health.cycles = 100;
        archive.append(PendingEntry::healthRow(health));
    }
    Alarm alarm;
    alarm.stack = stack;
    alarm.module = "1";
    alarm.subject = "Volt.St";
    // The age serves as a label, by which the test can tell later which alarms are left.
    alarm.value = QString::number(daysAgo);
    alarm.raised = at;
    archive.alarmRaised(alarm);
    if (alarmCleared) {
        alarm.cleared = at.addSecs(60);
        archive.alarmCleared(alarm);
    }
}

// Rows per table of a stack: "readings cells alarms health".
QString rowsOf(const DatabaseSession& session, const QString& stack)
{
    QStringList counts;
    for (const char* table : {"VAVAVURIR", "VAVAVURIR_CELLS", "VAVAVURIR_ALARMS", "VAVAVURIR_HEALTH"}) {
        QSqlQuery q(session.database());
        q.prepare(QString("SELECT COUNT(*) FROM %1 WHERE STACK = ?").arg(table));
        q.addBindValue(stack);
        // A failed query gives "?" instead of a count, so it cannot pass for an empty table.
        counts << (q.exec() && q.next() ? q.value(0).toString() : "?");
    }
    return counts.join(' ');
}
} // namespace

class TestReadingPruner : public QObject
{
    Q_OBJECT
private slots:
    void prunesOneStacksOldRowsInSlices_data();
    void prunesOneStacksOldRowsInSlices();
};

void TestReadingPruner::prunesOneStacksOldRowsInSlices_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestReadingPruner::prunesOneStacksOldRowsInSlices()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    ReadingArchive archive(session);
    archive.open();
    // Five calls per stack give 5 + 5 + 5 + 2 + 2 = 19 rows in each of three tables and 5 alarms.
    // The ages 31 and 29 lie a day to either side of the limit of 30, so the time the test takes
    // does not matter.
    for (const QString stack : {"tower-a", "tower-b"}) {
        storeAt(archive, stack, 40, 5);
        storeAt(archive, stack, 35, 5);
        storeAt(archive, stack, 31, 5, false); // still active: stays, however old
        storeAt(archive, stack, 29, 2);
        storeAt(archive, stack, 0, 2);
    }
    QCOMPARE(archive.waitingReadings(), 0);
    QCOMPARE(rowsOf(session, "tower-a"), QString("19 19 5 19"));

    ReadingPruner pruner(30, session);
    pruner.setStack("tower-a");
    pruner.setSliceRows(4);
    QSignalSpy pruned(&pruner, &ReadingPruner::pruned);
    QSignalSpy failed(&pruner, &ReadingPruner::failed);
    pruner.start();
    // The first slice is in the database before the next begins.
    QCOMPARE(rowsOf(session, "tower-a"), QString("15 15 3 15"));
    // The wait runs the event loop, in which the remaining slices are deleted.
    QVERIFY(pruned.wait(10000));
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
    QCOMPARE(pruned.first().first().toInt(), 15 + 15 + 2 + 15);
    // 15 rows at 4 per slice need four slices: 4, 4, 4 and 3.
    QVERIFY(pruner.slices() >= 4);
    QCOMPARE(rowsOf(session, "tower-a"), QString("4 4 3 4"));
    QCOMPARE(rowsOf(session, "tower-b"), QString("19 19 5 19")); // another stack's rows are its own logger's
    QSqlQuery q(session.database());
    QVERIFY(q.exec("SELECT ALARM_VALUE FROM VAVAVURIR_ALARMS WHERE STACK = 'tower-a' ORDER BY RAISED"));
    QStringList left;
    while (q.next())
        left << q.value(0).toString();
    // Oldest first: the alarm of 31 days is still active and stays, those of 40 and 35 days are
    // gone.
    QCOMPARE(left, QStringList({"31", "29", "0"}));
}

QTEST_GUILESS_MAIN(TestReadingPruner)
#include "tst_readingpruner.moc"
