/*
 * Drives a StackMonitor by hand, without a port: tests either deliver an update directly or give a
 * link a finished console reply. The monitor passes the resulting updates to its outputs, and the
 * tests look at what a recording output, the memory store, the alarm tracker and the signals
 * received. Outputs, links and alarms are attached before the first reply.
 */
#include "TestEnvironment.h"
#include "core/alarms/AlarmTracker.h"
#include "core/console/ConsoleReply.h"
#include "core/console/Poller.h"
#include "core/monitor/StackLink.h"
#include "core/monitor/StackMonitor.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingStoreOutput.h"
#include "core/updates/MonitorOutput.h"
#include "ground/AppError.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QString Header = "Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  "
                       "Temp.St  Coulomb  Time                 WH.Coulomb";
// Builds one module line to go under Header. The voltage state can be chosen because the alarm
// test needs a module that is not Normal.
QString row(int unit, const QString& voltState = "Normal")
{
    return QString::number(unit) + "      49871  -1200  23050  22400  23400  3320   3330   Dischg   Normal   " +
           voltState + "   Normal   90%    2025-03-16 14:05:33  85%";
}

// Writes down what it is handed, under its name; throws when told to.
class RecordingOutput : public MonitorOutput
{
public:
    RecordingOutput(QString name, QStringList& log, bool throws = false)
        : m_name(std::move(name)), m_log(log), m_throws(throws)
    {
    }
    void take(const StackUpdate& update) override
    {
        // The entry is written before the throw, so a failing output still shows that it was
        // reached. Several outputs can share one log, which then gives the order between them.
        m_log << m_name + ":" + QString::number(int(update.event)) + ":" + update.stack;
        updates << update;
        if (m_throws)
            throw AppError(m_name + " is full");
    }
    QList<StackUpdate> updates;

private:
    QString m_name;
    // A reference, so the list must outlive the output. The tests declare it first.
    QStringList& m_log;
    bool m_throws;
};
} // namespace

class TestMonitor : public QObject
{
    Q_OBJECT
private slots:
    void outputsHearEachUpdateInOrderThenTheViews();
    void anOutputsErrorIsReportedAndTheOthersGoOn();
    void aReplyIsReadOnceStoredAndSteersThePoll();
    void alarmsGoRoundAsUpdatesOfTheirStack();
    void theMemoryTableHoldsTheLatestModuleTable();
};

void TestMonitor::outputsHearEachUpdateInOrderThenTheViews()
{
    TestEnvironment clock;
    StackMonitor monitor(clock);
    QStringList log;
    RecordingOutput first("first", log);
    RecordingOutput second("second", log);
    monitor.addOutput(first);
    monitor.addOutput(second);
    // The lambda writes to the same log as the outputs, which makes the place of the signal among
    // them visible.
    connect(&monitor, &StackMonitor::updated, this, [&log](const StackUpdate&) { log << "view"; });
    StackUpdate update;
    update.event = StackUpdate::Event::PortOpened;
    update.stack = "A";
    monitor.deliver(update);
    // Outputs are served in the order they were added, and the signal follows after the last one.
    QCOMPARE(log, QStringList({"first:2:A", "second:2:A", "view"}));
}

void TestMonitor::anOutputsErrorIsReportedAndTheOthersGoOn()
{
    TestEnvironment clock;
    StackMonitor monitor(clock);
    QStringList log;
    RecordingOutput failing("disk", log, true);
    RecordingOutput next("next", log);
    monitor.addOutput(failing);
    monitor.addOutput(next);
    QSignalSpy problems(&monitor, &StackMonitor::problem);
    QSignalSpy updated(&monitor, &StackMonitor::updated);
    // A default update is enough, as only the path of the error matters. The throwing output was
    // added first, so the next one receives the update only if the monitor catches the error and
    // goes on.
    monitor.deliver(StackUpdate{});
    QCOMPARE(next.updates.size(), 1);
    QCOMPARE(problems.count(), 1);
    // The message of the exception arrives unchanged as the signal's argument.
    QCOMPARE(problems[0][0].toString(), QString("disk is full"));
    QCOMPARE(updated.count(), 1);
}

void TestMonitor::aReplyIsReadOnceStoredAndSteersThePoll()
{
    TestEnvironment clock;
    StackMonitor monitor(clock);
    StackLink& link = monitor.addLink();
    // Set before the reply is read, because the name must appear in each reading, both in the
    // update and in the store.
    link.setStack("TOWER-1");
    MemoryReadingStore latest;
    latest.open();
    ReadingStoreOutput store(latest);
    monitor.addOutput(store);
    QStringList log;
    RecordingOutput recorder("rec", log);
    monitor.addOutput(recorder);
    QSignalSpy problems(&monitor, &StackMonitor::problem);

    // The echoed command, the "@" and the closing "$$" stand around the table as in a real reply
    // and must not turn into modules: six lines give two.
    link.readReply(ConsoleReply{"unit", {"unit", "@", Header, row(1), row(2), "$$"}, true});
    // One reply makes one update, however many modules it lists.
    QCOMPARE(recorder.updates.size(), 1);
    const auto* table = recorder.updates[0].content<ModuleTableReading>();
    QVERIFY(table);
    QCOMPARE(table->modules.size(), 2);
    QCOMPARE(table->modules[0].stack, QString("TOWER-1"));
    QCOMPARE(latest.rowCount(), 2);
    QCOMPARE(latest.at(0).reading.stack, QString("TOWER-1"));
    QVERIFY(link.poller().answered("unit"));
    QVERIFY(problems.isEmpty());

    // The console does not know "unit": its warning is said, the poll turns to "pwr".
    link.readReply(ConsoleReply{"unit", {"Unknown command 'unit' - try 'help'"}, true});
    QCOMPARE(link.poller().moduleTable(), QString("pwr"));
    // The spy was still empty after the good reply, so this one problem comes from the refused
    // command.
    QCOMPARE(problems.count(), 1);
    QCOMPARE(latest.rowCount(), 2); // nothing new, nothing lost
}

void TestMonitor::alarmsGoRoundAsUpdatesOfTheirStack()
{
    TestEnvironment clock;
    StackMonitor monitor(clock);
    StackLink& link = monitor.addLink();
    link.setStack("TOWER-2");
    AlarmTracker alarms;
    monitor.addAlarms(alarms);
    QStringList log;
    RecordingOutput recorder("rec", log);
    monitor.addOutput(recorder);

    // A voltage state of "Low" raises the alarm.
    link.readReply(ConsoleReply{"unit", {Header, row(1, "Low")}, true});
    QList<StackUpdate> raised;
    // The recorder also gets the update that carries the table, so the alarms are picked out by
    // their event. std::as_const keeps the loop from detaching the Qt list.
    for (const StackUpdate& update : std::as_const(recorder.updates)) {
        if (update.event == StackUpdate::Event::AlarmRaised)
            raised << update;
    }
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised[0].stack, QString("TOWER-2"));
    QCOMPARE(raised[0].alarm.module, QString("1"));
    QVERIFY(raised[0].alarm.what.contains("Low"));

    // Emptied so that the count below covers the second reply alone.
    recorder.updates.clear();
    // The same module is back to Normal, which must clear its alarm exactly once and leave none
    // active.
    link.readReply(ConsoleReply{"unit", {Header, row(1)}, true});
    int cleared = 0;
    for (const StackUpdate& update : std::as_const(recorder.updates))
        cleared += update.event == StackUpdate::Event::AlarmCleared ? 1 : 0;
    QCOMPARE(cleared, 1);
    QCOMPARE(alarms.activeCount(), 0);
}

void TestMonitor::theMemoryTableHoldsTheLatestModuleTable()
{
    TestEnvironment clock;
    StackMonitor monitor(clock);
    StackLink& link = monitor.addLink();
    MemoryReadingStore latest;
    latest.open();
    ReadingStoreOutput store(latest);
    monitor.addOutput(store);
    link.readReply(ConsoleReply{"unit", {Header, row(1), row(2), row(3)}, true});
    link.readReply(ConsoleReply{"unit", {Header, row(4)}, true});
    // Three modules followed by one leave one row, not four: a new table replaces the old one
    // instead of being added to it.
    QCOMPARE(latest.rowCount(), 1);
    QCOMPARE(latest.at(0).reading.moduleText, QString("4"));
    // A reply that is no module table leaves it as it is.
    link.readReply(ConsoleReply{"stat", {"CYCLE Times     :     12"}, true});
    QCOMPARE(latest.rowCount(), 1);
}

QTEST_GUILESS_MAIN(TestMonitor)
#include "tst_monitor.moc"
