/*
 * Feeds the list of a run's alarms in two ways. The first test sends text rows through the unit
 * table parser into a tracker, whose raised and cleared signals fill the log; the connections must
 * stand before the first table, or its alarm is missed. The second adds entries by hand until the
 * log has to drop some.
 */
#include "core/alarms/AlarmTracker.h"
#include "core/replies/UnitTableParser.h"
#include "ui/alarms/AlarmLog.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

const QDateTime T0(QDate(2026, 1, 10), QTime(8, 0));
const QString UnitHeader = "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Curr.St  Volt.St  Temp.St  "
                           "CoulombAH                CoulombWH               Time";

QString unitRow(const QString& unit, const QString& base = "Idle", const QString& volt = "Normal",
                const QString& temp = "Normal")
{
    return unit + "      48996  0      27000  20000  20000  3230   3288    " + base + "     Normal   " + volt +
           "   " + temp + "    20%          10000 mAH  51%            1234 WH 2025-12-05 05:10:38";
}

QList<ModuleReading> table(const QStringList& rows)
{
    return UnitTableParser::parse(QStringList{UnitHeader} + rows).readings;
}

} // namespace

// The Alarms page's list of the run's alarms.
class TestAlarmLog : public QObject
{
    Q_OBJECT
private slots:
    void logListsNewestFirstAndMarksCleared();
    void logStaysBoundedButKeepsActiveAlarms();
};

void TestAlarmLog::logListsNewestFirstAndMarksCleared()
{
    AlarmTracker tracker;
    AlarmLog log;
    // Watches the model's signals from here on, so it must be attached before the first row goes
    // in.
    QAbstractItemModelTester tester(&log, QAbstractItemModelTester::FailureReportingMode::QtTest);
    connect(&tracker, &AlarmTracker::raised, &log, &AlarmLog::add);
    connect(&tracker, &AlarmTracker::cleared, &log, &AlarmLog::markCleared);
    tracker.moduleTable(table({unitRow("1", "Idle", "Low")}), T0);
    tracker.moduleTable(table({unitRow("1", "Idle", "Low"), unitRow("2", "Idle", "Normal", "High")}),
                        T0.addSecs(5));
    // Module 1 reads Normal again and clears, while module 2 stays High. The newer alarm is
    // therefore the active one in row 0.
    tracker.moduleTable(table({unitRow("1"), unitRow("2", "Idle", "Normal", "High")}), T0.addSecs(10));
    QCOMPARE(log.rowCount(), 2);
    QCOMPARE(log.index(0, AlarmLog::Module).data().toString(), QString("2"));
    QCOMPARE(log.index(0, AlarmLog::What).data().toString(), QString("Temp.St is High"));
    QCOMPARE(log.index(0, AlarmLog::Value).data().toString(), QString("High"));
    QVERIFY(log.index(0, 0).data(AlarmLog::ActiveRole).toBool());
    QVERIFY(log.index(0, AlarmLog::Cleared).data().toString().isEmpty());
    QVERIFY(!log.index(1, 0).data(AlarmLog::ActiveRole).toBool());
    QVERIFY(!log.index(1, AlarmLog::Cleared).data().toString().isEmpty());
    QCOMPARE(log.headerData(AlarmLog::Raised, Qt::Horizontal).toString(), QString("Raised"));
}

void TestAlarmLog::logStaysBoundedButKeepsActiveAlarms()
{
    AlarmLog log;
    Alarm active;
    active.id = 1;
    active.what = "Volt.St is Low";
    active.raised = T0;
    log.add(active);
    // Together with the active alarm this adds MaxEntries + 51 entries, so 51 have to go.
    for (int i = 0; i < AlarmLog::MaxEntries + 50; ++i) {
        Alarm alarm;
        alarm.id = i + 2;
        alarm.raised = T0.addSecs(i);
        alarm.cleared = T0.addSecs(i + 1);
        log.add(alarm);
    }
    QCOMPARE(log.rowCount(), AlarmLog::MaxEntries);
    // The active alarm is the oldest entry and the first that trimming by age would drop.
    QCOMPARE(log.at(log.rowCount() - 1).id, qint64(1));
    // The last i is MaxEntries + 49, and the ids run two ahead of it.
    QCOMPARE(log.at(0).id, qint64(AlarmLog::MaxEntries + 51));
}

QTEST_GUILESS_MAIN(TestAlarmLog)
#include "tst_alarmlog.moc"
