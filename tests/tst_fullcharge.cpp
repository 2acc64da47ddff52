/*
 * Feeds module tables to a StackMonitor with an AlarmTracker attached and checks when the
 * full-charge alarm is raised and cleared. A table goes from unitReply through the link and the
 * monitor to the tracker, whose signals Watched collects as short strings such as "+30 days". Time
 * moves only when a test sets the clock, which must happen before the table is read. The day of
 * the last full charge lives in a file, so a second Watched on the same path acts as a restarted
 * program.
 */
#include "TestEnvironment.h"
#include "core/alarms/AlarmTracker.h"
#include "core/alarms/FullChargeReminder.h"
#include "core/console/ConsoleReply.h"
#include "core/monitor/StackLink.h"
#include "core/monitor/StackMonitor.h"
#include "core/records/ModuleReading.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The full-charge reminder on the monitor's clock, which the test sets: an
// alarm once the days pass without a full charge, cleared at the next one,
// and the day kept across a restart.
namespace {

const QString Header = "Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  "
                       "Temp.St  Coulomb  Time                 WH.Coulomb";

// Columns other than the unit, base state and charge are fixed, and the other states are Normal,
// so a test's alarms come from what it varies.
QString row(int unit, int charge, const QString& base = "Charge")
{
    return QString::number(unit) + "      49871  1200   23050  22400  23400  3320   3330   " + base +
           "   Normal   Normal   Normal   " + QString::number(charge) + "%    2025-03-16 14:05:33  85%";
}

// A module table of two modules at these charges, as the link reads it.
ConsoleReply unitReply(int first, int second, const QString& base = "Charge")
{
    return ConsoleReply{"unit", {"unit", "@", Header, row(1, first, base), row(2, second, base), "$$"}, true};
}

// Day 0 of the tests; day 30 is then 2026-03-31.
const QDateTime Start(QDate(2026, 3, 1), QTime(9, 30));

// A stack on a monitor with the test's clock and an alarm tracker that keeps
// the day of the last full charge in `file`.
struct Watched
{
    // The order of these members matters: the monitor is built on the clock and the link comes
    // from the monitor, so each must be declared after what it uses.
    TestEnvironment clock;
    StackMonitor monitor{clock};
    StackLink& link = monitor.addLink();
    AlarmTracker alarms;
    QStringList events;

    // Options and file are set before the tracker joins the monitor, so the first table is already
    // judged by them. Zero days turns the reminder off.
    Watched(const QString& file, int days)
    {
        AlarmOptions options;
        options.fullChargeDays = days;
        alarms.setOptions(options);
        alarms.setFullChargeFile(file);
        monitor.addAlarms(alarms);
        QObject::connect(&alarms, &AlarmTracker::raised, [this](const Alarm& a) { events << "+" + a.value; });
        QObject::connect(&alarms, &AlarmTracker::cleared,
                         [this](const Alarm& a) { events << "-" + a.value; });
    }
    // Returns what this one table caused, joined by commas, and leaves the list empty for the
    // next; an empty string means nothing was raised or cleared. The list is read straight after
    // readReply, so the signals have to arrive within that call.
    QString at(int day, const ConsoleReply& reply)
    {
        clock.setNow(Start.addDays(day));
        link.readReply(reply);
        return std::exchange(events, {}).join(',');
    }
};

} // namespace

class TestFullCharge : public QObject
{
    Q_OBJECT
private slots:
    void raisedAfterTheDaysClearedAtAFullCharge_data();
    void raisedAfterTheDaysClearedAtAFullCharge();
    void theDayIsKeptAcrossARestart();
    void aDayThatCannotBeKeptIsReportedAndTheAlarmsStillJudged();
    void fullIsEveryModuleAtAHundredOrInTheFullState_data();
    void fullIsEveryModuleAtAHundredOrInTheFullState();
};

void TestFullCharge::raisedAfterTheDaysClearedAtAFullCharge_data()
{
    QTest::addColumn<int>("days");
    // Per table: "day:first%:second%" and what it raised (+) or cleared (-).
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("events");
    // No table is full at first, so the count starts on day 0. Day 29 is one short, day 30 raises,
    // and day 31 adds nothing because the alarm is already active. The full table on day 40 clears
    // it, and day 41 is one day into a new count.
    QTest::newRow("counted from the first table")
        << 30 << QStringList{"0:80:80", "29:70:75", "30:60:60", "31:60:60", "40:100:100", "41:90:90"}
        << QStringList{"", "", "+30 days", "", "-30 days", ""};
    // The full charge on day 5 moves the start: day 14 is 9 days later and quiet, day 15 is 10
    // days later and raises.
    QTest::newRow("a full charge starts the count again")
        << 10 << QStringList{"0:80:80", "5:100:100", "14:90:90", "15:90:90"}
        << QStringList{"", "", "", "+10 days"};
    // On day 10 the second module is at 99%, so the count still runs from day 0 and reaches its
    // limit.
    QTest::newRow("one module full is not the stack full")
        << 10 << QStringList{"0:100:100", "10:100:99", "11:100:100"}
        << QStringList{"", "+10 days", "-10 days"};
    QTest::newRow("off") << 0 << QStringList{"0:80:80", "400:80:80"} << QStringList{"", ""};
}

void TestFullCharge::raisedAfterTheDaysClearedAtAFullCharge()
{
    QFETCH(int, days);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, events);
    QTemporaryDir state;
    // The file does not exist yet in the new directory, so each row begins without a remembered
    // day.
    Watched stack(state.filePath("last-full-charge"), days);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QStringList parts = tables[i].split(':');
        // The same stack takes the whole row in order, so each result depends on the tables before
        // it.
        QCOMPARE(stack.at(parts[0].toInt(), unitReply(parts[1].toInt(), parts[2].toInt())), events[i]);
    }
}

void TestFullCharge::theDayIsKeptAcrossARestart()
{
    QTemporaryDir state;
    const QString file = state.filePath("last-full-charge");
    {
        // The inner scope destroys this stack before the next one opens the same file.
        Watched stack(file, 30);
        QCOMPARE(stack.at(0, unitReply(100, 100)), QString());
        QCOMPARE(stack.at(20, unitReply(60, 60)), QString());
    }
    QCOMPARE(QFile(file).exists(), true);
    Watched restarted(file, 30);
    // No table has come in yet, so this day can only be the one from the file.
    QCOMPARE(restarted.alarms.fullChargeReminder().lastFull(), Start.date());
    // The count goes on from day 0. Had it begun anew with this table on day 29, the alarm would
    // not come before day 59.
    QCOMPARE(restarted.at(29, unitReply(60, 60)), QString());
    QCOMPARE(restarted.at(30, unitReply(60, 60)), QString("+30 days"));
    const QString what = restarted.alarms.active().first().what;
    QCOMPARE(what,
             "No full charge for 30 days (since 2026-03-01); charge the stack full so its cells balance");
    QCOMPARE(restarted.alarms.active().first().kind, AlarmKind::FullCharge);
}

void TestFullCharge::aDayThatCannotBeKeptIsReportedAndTheAlarmsStillJudged()
{
    QTemporaryDir state;
    // The folder is missing, so the file cannot be written.
    Watched stack(state.filePath("missing folder/last-full-charge"), 30);
    QSignalSpy problems(&stack.monitor, &StackMonitor::problem);
    stack.clock.setNow(Start);
    // The Fault state gives each module an alarm of its own, which shows whether judging went on
    // after the failed write.
    stack.link.readReply(unitReply(60, 60, "Fault"));
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().first().toString().startsWith("The day of the last full charge is not kept: "),
             qPrintable(problems.first().first().toString()));
    // The module states were judged all the same.
    QCOMPARE(stack.events, QStringList({"+Fault", "+Fault"}));
    // This test calls readReply itself, so the list was not emptied as at() does it; left in
    // place, the two faults would come before "+30 days" in the next result.
    stack.events.clear();
    // Counted in memory meanwhile.
    QCOMPARE(stack.at(30, unitReply(60, 60, "Fault")), QString("+30 days"));
}

void TestFullCharge::fullIsEveryModuleAtAHundredOrInTheFullState_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("charge");
    QTest::addColumn<bool>("full");
    QTest::newRow("at a hundred") << "Charge" << 100 << true;
    QTest::newRow("below") << "Charge" << 99 << false;
    // The state is enough by itself, even at 98%.
    QTest::newRow("the console's full state") << "Full" << 98 << true;
}

void TestFullCharge::fullIsEveryModuleAtAHundredOrInTheFullState()
{
    QFETCH(QString, base);
    QFETCH(int, charge);
    QFETCH(bool, full);
    QList<ModuleReading> rows(2);
    for (ModuleReading& reading : rows) {
        reading.columns = {{"Base.St", base}};
        reading.charge = charge;
    }
    QCOMPARE(FullChargeReminder::isFull(rows), full);
    // An empty table must not count as full, although a plain "all modules are full" test holds
    // for no modules; it would restart the count.
    QVERIFY(!FullChargeReminder::isFull({}));
}

QTEST_GUILESS_MAIN(TestFullCharge)
#include "tst_fullcharge.moc"
