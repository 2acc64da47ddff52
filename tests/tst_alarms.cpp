/*
 * Drives an alarm tracker with module tables, cell tables, poll results and port events, and
 * compares the alarms it raises and clears with what is expected. Module rows are built as text
 * and parsed, while cell tables are mostly filled in directly. The tracker reports through
 * signals, which a small recorder turns into short strings that are taken after a step. A tracker
 * remembers its active alarms, so the order of the inputs within a test matters: a later table is
 * judged against what earlier ones raised. The times are made up from a fixed start, so no test
 * waits on a clock.
 */
#include "core/alarms/AlarmTracker.h"
#include "core/records/CellTable.h"
#include "core/replies/UnitTableParser.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The values in unitRow follow this order of columns; a change to one needs the same change to the
// other.
const QString UnitHeader = "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Curr.St  Volt.St  Temp.St  "
                           "CoulombAH                CoulombWH               Time";

// A described unit row with the given states and charge.
QString unitRow(const QString& unit, const QString& base = "Idle", const QString& volt = "Normal",
                const QString& temp = "Normal", const QString& ah = "20%")
{
    return unit + "      48996  0      27000  20000  20000  3230   3288    " + base + "     Normal   " + volt +
           "   " + temp + "    " + ah + "          10000 mAH  51%            1234 WH 2025-12-05 05:10:38";
}

// Puts the header in front of the rows and keeps only the readings of the parser's result.
QList<ModuleReading> table(const QStringList& rows)
{
    return UnitTableParser::parse(QStringList{UnitHeader} + rows).readings;
}

// What the tracker raised and cleared, as "+module what" and "-module what".
struct Events
{
    QStringList list;
    // The lambdas hold this object's address and no context object ends the connections, so it
    // must stay where it is and live until the tracker's last signal.
    explicit Events(AlarmTracker& tracker)
    {
        QObject::connect(&tracker, &AlarmTracker::raised,
                         [this](const Alarm& a) { list << "+" + a.module + " " + a.what; });
        QObject::connect(&tracker, &AlarmTracker::cleared,
                         [this](const Alarm& a) { list << "-" + a.module + " " + a.what; });
    }
    // Empties the list while returning it, so a call gives only the events since the one before.
    QStringList take() { return std::exchange(list, {}); }
};

const QDateTime T0(QDate(2026, 12, 16), QTime(12, 0));

// A cell table: "module" (0 the whole string), then per cell "mV" or
// "mV/voltage state/temperature state".
CellTable cells(int module, const QStringList& perCell)
{
    CellTable table;
    table.module = module;
    table.hasHeader = true;
    for (qsizetype i = 0; i < perCell.size(); ++i) {
        // Parts left out count as Normal: "3290/Low" gives 3290 mV, voltage state Low and
        // temperature state Normal.
        const QStringList parts = perCell[i].split('/');
        CellReading r;
        r.module = module;
        // Cells are numbered from 0 by their place in the list, so the second entry is "cell 1" in
        // the alarm texts.
        r.cell = int(i);
        r.voltageMv = parts[0].toInt();
        r.voltageState = parts.value(1, "Normal");
        r.temperatureState = parts.value(2, "Normal");
        table.readings.append(r);
    }
    return table;
}

} // namespace

class TestAlarms : public QObject
{
    Q_OBJECT
private slots:
    void alarmStates_data();
    void alarmStates();
    void repliesRaiseAndClear_data();
    void repliesRaiseAndClear();
    void modulesMissingFromAReplyKeepTheirAlarms();
    void cellTablesRaiseAndClear_data();
    void cellTablesRaiseAndClear();
    void spreadThresholdIsJudgedByTheNextTable();
    void threeSilentPollsRaiseOneAlarm();
    void lostPortRaisesUntilOpenedAgain();
    void aLongValueIsKeptWithinItsWidthAndStaysOneAlarm();
    void ownLimitsRaiseAndClearWithHysteresis_data();
    void ownLimitsRaiseAndClearWithHysteresis();
    void anOwnLimitSaysWhereWhatAndHowFar();
    void spreadClearsOnlyBackByItsHysteresis();
};

void TestAlarms::alarmStates_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("alarm");
    QTest::newRow("normal") << "Volt.St" << "Normal" << false;
    QTest::newRow("low volt") << "Volt.St" << "Low" << true;
    QTest::newRow("high temp") << "Temp.St" << "High" << true;
    QTest::newRow("idle base") << "Base.St" << "Idle" << false;
    QTest::newRow("charging base") << "Base.St" << "Charge" << false;
    QTest::newRow("discharging base") << "Base.St" << "Dischg" << false;
    QTest::newRow("balancing base") << "Base.St" << "Balance" << false;
    QTest::newRow("base in protection") << "Base.St" << "Protect" << true;
    // The column decides as well as the value: Idle is ordinary for Base.St but an alarm for
    // Volt.St.
    QTest::newRow("idle is no normal volt state") << "Volt.St" << "Idle" << true;
    QTest::newRow("system alarm") << "SysAlarm.St" << "Alarm" << true;
    // A dash means that no value was given, which is not a fault.
    QTest::newRow("dash of an absent value") << "B.V.St" << "-" << false;
}

void TestAlarms::alarmStates()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, alarm);
    QCOMPARE(AlarmTracker::isAlarmState(column, value), alarm);
}

void TestAlarms::repliesRaiseAndClear_data()
{
    // The two lists run side by side: the events at an index are those expected after the reply at
    // the same index, and an empty list means that nothing may change.
    QTest::addColumn<QList<QStringList>>("replies");
    QTest::addColumn<QList<QStringList>>("events"); // per reply
    QTest::newRow("all normal raises nothing")
        << QList<QStringList>{{unitRow("1"), unitRow("2")}} << QList<QStringList>{{}};
    QTest::newRow("a low module raises once and clears when normal again")
        << QList<QStringList>{{unitRow("1", "Idle", "Low")}, {unitRow("1", "Idle", "Low")}, {unitRow("1")}}
        << QList<QStringList>{{"+1 Volt.St is Low"}, {}, {"-1 Volt.St is Low"}};
    // The state is part of what identifies an alarm, so going from Low to High ends one alarm and
    // starts another within the same reply.
    QTest::newRow("low then high is a new condition")
        << QList<QStringList>{{unitRow("2", "Idle", "Low")}, {unitRow("2", "Idle", "High")}}
        << QList<QStringList>{{"+2 Volt.St is Low"}, {"-2 Volt.St is Low", "+2 Volt.St is High"}};
    QTest::newRow("two states of one module")
        << QList<QStringList>{{unitRow("3", "Protect", "Normal", "High")}}
        << QList<QStringList>{{"+3 Base.St is Protect", "+3 Temp.St is High"}};
    // The alarm's text leaves out the figure. That is why 130% after 120% is still the same alarm
    // and gives no event.
    QTest::newRow("charge above 100 stays one alarm while it lasts")
        << QList<QStringList>{{unitRow("4", "Idle", "Normal", "Normal", "120%")},
                              {unitRow("4", "Idle", "Normal", "Normal", "130%")},
                              {unitRow("4")}}
        << QList<QStringList>{{"+4 AH % outside 0-100"}, {}, {"-4 AH % outside 0-100"}};
}

void TestAlarms::repliesRaiseAndClear()
{
    QFETCH(QList<QStringList>, replies);
    QFETCH(QList<QStringList>, events);
    // One tracker sees the whole sequence, since the later replies are judged against the alarms
    // it still holds.
    AlarmTracker tracker;
    Events seen(tracker);
    for (qsizetype i = 0; i < replies.size(); ++i) {
        tracker.moduleTable(table(replies[i]), T0.addSecs(i * 5));
        QStringList got = seen.take();
        QStringList want = events[i];
        // Both lists are sorted because the order of events within one reply is not part of what
        // is tested.
        got.sort();
        want.sort();
        QCOMPARE(got, want);
    }
}

void TestAlarms::modulesMissingFromAReplyKeepTheirAlarms()
{
    AlarmTracker tracker;
    QSignalSpy counts(&tracker, &AlarmTracker::activeCountChanged);
    // Module 1 raises here and is absent from the next reply. A missing row says nothing about the
    // module's state, so it must not clear the alarm.
    tracker.moduleTable(table({unitRow("1", "Idle", "Low"), unitRow("2")}), T0);
    tracker.moduleTable(table({unitRow("2")}), T0.addSecs(5));
    QCOMPARE(tracker.activeCount(), 1);
    QCOMPARE(tracker.active().first().module, QString("1"));
    // The second reply leaves the count at 1, so the signal is not sent again.
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().first().toInt(), 1);
}

void TestAlarms::cellTablesRaiseAndClear_data()
{
    QTest::addColumn<QList<CellTable>>("tables");
    QTest::addColumn<QList<QStringList>>("events"); // per table
    // The weakest cell is the one with the lowest voltage; its number is filled in per row.
    const QString spread = "Cells differ by more than 100 mV (weakest: cell %1)";
    QTest::newRow("all normal and close raises nothing")
        << QList<CellTable>{cells(1, {"3300", "3310", "3290"})} << QList<QStringList>{{}};
    QTest::newRow("a low cell raises once and clears when normal again")
        << QList<CellTable>{cells(2, {"3300", "3290/Low"}), cells(2, {"3300", "3280/Low"}), cells(2, {"3300", "3290"})}
        << QList<QStringList>{{"+2 Cell 1 Volt. State is Low"}, {}, {"-2 Cell 1 Volt. State is Low"}};
    // For a table of the whole string the alarm carries no module, hence nothing between the plus
    // sign and the space.
    QTest::newRow("a hot cell of the string")
        << QList<CellTable>{cells(CellReading::WholeString, {"3300", "3300/Normal/High"})}
        << QList<QStringList>{{"+ Cell 1 Temp. State is High"}};
    // The spreads are 50, 110, 150 and 20 mV against a threshold of 100: nothing, raised, still
    // the same alarm, cleared.
    QTest::newRow("a drifting cell: spread over the threshold, then back")
        << QList<CellTable>{cells(3, {"3300", "3250", "3300"}), cells(3, {"3300", "3190", "3300"}),
                            cells(3, {"3300", "3150", "3300"}), cells(3, {"3300", "3280", "3300"})}
        << QList<QStringList>{{}, {"+3 " + spread.arg(1)}, {}, {"-3 " + spread.arg(1)}};
    // 3300 - 3200 is exactly 100 mV, and only a larger spread raises.
    QTest::newRow("exactly the threshold is no alarm")
        << QList<CellTable>{cells(4, {"3300", "3200"})} << QList<QStringList>{{}};
    // Cell 1 is both Low and 300 mV below its neighbour, which makes two alarms. The close
    // voltages of module 2 must not clear either of them.
    QTest::newRow("another module's table leaves an alarm alone")
        << QList<CellTable>{cells(1, {"3300", "3000/Low"}), cells(2, {"3300", "3300"})}
        << QList<QStringList>{{"+1 Cell 1 Volt. State is Low", "+1 " + spread.arg(1)}, {}};
    // The second table holds cell 0 only, so nothing is known about cell 1 and its alarm stays.
    QTest::newRow("a cell the table skipped keeps its alarm")
        << QList<CellTable>{cells(1, {"3300", "3290/Low"}), cells(1, {"3300"})}
        << QList<QStringList>{{"+1 Cell 1 Volt. State is Low"}, {}};
    // The first table has a spread of 200 mV. The second has a header but no cells, which must not
    // be taken for a spread of 0 that clears the alarm.
    QTest::newRow("a table without readings tells nothing")
        << QList<CellTable>{cells(1, {"3300", "3100"}), cells(1, {})}
        << QList<QStringList>{{"+1 " + spread.arg(1)}, {}};
}

void TestAlarms::cellTablesRaiseAndClear()
{
    QFETCH(QList<CellTable>, tables);
    QFETCH(QList<QStringList>, events);
    AlarmTracker tracker;
    Events seen(tracker);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        tracker.cellTable(tables[i], T0.addSecs(i * 60));
        QStringList got = seen.take();
        QStringList want = events[i];
        // As with the module replies, only the set of events per table counts, not their order.
        got.sort();
        want.sort();
        QCOMPARE(got, want);
    }
}

void TestAlarms::spreadThresholdIsJudgedByTheNextTable()
{
    AlarmTracker tracker;
    Events seen(tracker);
    // The spread is 60 mV in the three tables of this test; only the threshold moves.
    tracker.cellTable(cells(1, {"3300", "3240"}), T0);
    QCOMPARE(seen.take(), QStringList());
    // A new threshold alone changes no alarm, as the tracker judges when a table arrives. The same
    // 60 mV raises only with the next one.
    tracker.setCellSpreadMv(50);
    QCOMPARE(seen.take(), QStringList());
    tracker.cellTable(cells(1, {"3300", "3240"}), T0.addSecs(60));
    QCOMPARE(seen.take(), QStringList({"+1 Cells differ by more than 50 mV (weakest: cell 1)"}));
    QCOMPARE(tracker.active().first().value, QString("60 mV"));
    QCOMPARE(tracker.active().first().kind, AlarmKind::CellSpread);
    tracker.setCellSpreadMv(80);
    tracker.cellTable(cells(1, {"3300", "3240"}), T0.addSecs(120));
    // The cleared alarm still names 50 mV, the threshold it was raised with, although 80 is now in
    // force.
    QCOMPARE(seen.take(), QStringList({"-1 Cells differ by more than 50 mV (weakest: cell 1)"}));
}

void TestAlarms::threeSilentPollsRaiseOneAlarm()
{
    AlarmTracker tracker;
    Events seen(tracker);
    // False stands for a poll without a complete reply. Two of them in a row stay silent, the
    // third raises the alarm and a fourth adds nothing.
    tracker.pollEnded(false, T0);
    tracker.pollEnded(false, T0.addSecs(5));
    QVERIFY(seen.take().isEmpty());
    tracker.pollEnded(false, T0.addSecs(10));
    QCOMPARE(seen.take(), QStringList{"+ No complete reply to 3 polls in a row"});
    tracker.pollEnded(false, T0.addSecs(15));
    QVERIFY(seen.take().isEmpty());
    // A single complete reply is enough to clear the alarm.
    tracker.pollEnded(true, T0.addSecs(20));
    QCOMPARE(seen.take(), QStringList{"- No complete reply to 3 polls in a row"});
    QCOMPARE(tracker.activeCount(), 0);
}

void TestAlarms::lostPortRaisesUntilOpenedAgain()
{
    AlarmTracker tracker;
    Events seen(tracker);
    tracker.portLost("the device was removed", T0);
    // A second loss while the first alarm is still active raises nothing, so only one event is
    // recorded.
    tracker.portLost("the device was removed", T0.addSecs(2));
    QCOMPARE(seen.take(), QStringList{"+ Connection lost"});
    // The reason goes into the value and not into the text that names the alarm.
    QCOMPARE(tracker.active().first().value, QString("the device was removed"));
    tracker.portOpened(T0.addSecs(4));
    QCOMPARE(seen.take(), QStringList{"- Connection lost"});
}

void TestAlarms::aLongValueIsKeptWithinItsWidthAndStaysOneAlarm()
{
    AlarmTracker tracker;
    QList<Alarm> raised;
    QObject::connect(&tracker, &AlarmTracker::raised, [&](const Alarm& a) { raised << a; });
    QList<ModuleReading> readings = table({unitRow("1", "Idle", "Low")});
    QVERIFY(!readings.isEmpty());
    // 10003 characters, put into the parsed reading below instead of the row's text.
    const QString longState = "Low" + QString(10000, QChar('x'));
    for (ColumnValue& value : readings[0].columns) {
        if (value.name == "Volt.St")
            value.text = longState;
    }
    for (int reply = 0; reply < 3; ++reply)
        tracker.moduleTable(readings, T0.addSecs(reply * 5));
    QCOMPARE(raised.size(), 1); // the same condition at every reply
    // The value is cut to the width when the alarm is raised. The long state that comes with the
    // next replies must still be recognised as this alarm, or each reply would clear it and raise
    // it anew.
    QCOMPARE(raised[0].value, longState.left(Alarm::TextWidth));
    QVERIFY(raised[0].what.size() <= Alarm::TextWidth);
    QCOMPARE(tracker.active().first().value.size(), Alarm::TextWidth);
    // An ordinary Normal row still finds and clears the alarm whose text was cut.
    tracker.moduleTable(table({unitRow("1")}), T0.addSecs(15));
    QCOMPARE(tracker.activeCount(), 0);
}

void TestAlarms::ownLimitsRaiseAndClearWithHysteresis_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QList<double>>("figures");
    QTest::addColumn<QStringList>("events"); // per figure: "+", "-" or ""
    // The kind travels as an int, the type of its column. The limit is text in the form
    // "limit,hysteresis" or "off".
    const auto row = [](const char* name, LimitKind kind, const char* limit, QList<double> figures,
                        QStringList events) {
        QTest::newRow(name) << int(kind) << QString(limit) << figures << events;
    };
    // 3600 itself does not raise, 3610 does. 3595 and 3581 are still above 3600 - 20 = 3580, so
    // the alarm stays until 3580 is reached, and 3601 raises it again.
    row("cell voltage high", LimitKind::CellVoltageHigh, "3600,20", {3600, 3610, 3595, 3581, 3580, 3601},
        {"", "+", "", "", "-", "+"});
    // A low limit works the other way up: 2899 raises, 2949 is still short of 2900 + 50, and 2950
    // clears.
    row("cell voltage low", LimitKind::CellVoltageLow, "2900,50", {2900, 2899, 2949, 2950},
        {"", "+", "", "-"});
    row("cell temperature high", LimitKind::CellTemperatureHigh, "45,2", {45, 45.5, 43.5, 43},
        {"", "+", "", "-"});
    row("cell temperature low", LimitKind::CellTemperatureLow, "5,2", {5, 4.9, 6.9, 7}, {"", "+", "", "-"});
    row("module temperature high", LimitKind::ModuleTemperatureHigh, "50,3", {50, 51, 47.5, 47},
        {"", "+", "", "-"});
    // Zero is a limit like any other and does not mean off: -1 raises and 0 + 2 = 2 clears.
    row("module temperature low", LimitKind::ModuleTemperatureLow, "0,2", {0, -1, 1.5, 2},
        {"", "+", "", "-"});
    row("stack charge low", LimitKind::ChargeLow, "20,5", {20, 19, 24, 25}, {"", "+", "", "-"});
    // Without hysteresis the limit itself clears the alarm: 3601 raises and 3600 ends it.
    row("no hysteresis", LimitKind::CellVoltageHigh, "3600,0", {3601, 3600}, {"+", "-"});
    row("off", LimitKind::CellVoltageHigh, "off", {4000, 1000}, {"", ""});
}

void TestAlarms::ownLimitsRaiseAndClearWithHysteresis()
{
    QFETCH(int, kind);
    QFETCH(QString, limit);
    QFETCH(QList<double>, figures);
    QFETCH(QStringList, events);
    const LimitDefinition& definition = AlarmLimits::definition(LimitKind(kind));
    AlarmOptions options;
    // The result is dereferenced here, so a row's limit must be text that read accepts.
    options.limits[definition.kind] = *AlarmLimits::read(definition, limit);
    AlarmTracker tracker;
    tracker.setOptions(options);
    QStringList seen;
    connect(&tracker, &AlarmTracker::raised, [&](const Alarm& a) { seen << "+" + a.subject; });
    connect(&tracker, &AlarmTracker::cleared, [&](const Alarm& a) { seen << "-" + a.subject; });
    // These three kinds are judged from module tables, the others from cell tables. A new kind of
    // module limit has to be added here, or its figures would go into a cell.
    const bool ofModules = definition.kind == LimitKind::ModuleTemperatureHigh ||
                           definition.kind == LimitKind::ModuleTemperatureLow ||
                           definition.kind == LimitKind::ChargeLow;
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const double figure = figures[i];
        if (ofModules) {
            // Module 1 has the figure, module 2 an ordinary temperature; both the charge.
            QList<ModuleReading> rows(2);
            for (qsizetype m = 0; m < rows.size(); ++m) {
                rows[m].moduleText = QString::number(m + 1);
                rows[m].temperature = m == 0 ? figure : 25.0;
                // The charge limit is judged for the stack as a whole, so both modules get the
                // figure and their mean equals it. For the other kinds, 60 keeps the charge
                // ordinary.
                rows[m].charge = definition.kind == LimitKind::ChargeLow ? figure : 60.0;
            }
            tracker.moduleTable(rows, T0.addSecs(i * 60));
        } else {
            // One cell, so that no spread is judged.
            CellTable table = cells(1, {"3300"});
            CellReading& cell = table.readings[0];
            // Cell temperatures are kept in thousandths of a degree, so 45.5 becomes 45500;
            // voltages go in as whole millivolts.
            if (definition.kind == LimitKind::CellTemperatureHigh ||
                definition.kind == LimitKind::CellTemperatureLow)
                cell.temperatureMilliC = int(figure * 1000);
            else
                cell.voltageMv = int(figure);
            tracker.cellTable(table, T0.addSecs(i * 60));
        }
        const QString want = events[i].isEmpty() ? QString() : events[i] + definition.subject;
        // Joining the events lets a surplus one show as a mismatch instead of being overlooked.
        QCOMPARE(seen.join(','), want);
        seen.clear();
    }
}

void TestAlarms::anOwnLimitSaysWhereWhatAndHowFar()
{
    AlarmOptions options;
    // The values are on, limit and hysteresis, in that order.
    options.limits[LimitKind::CellTemperatureHigh] = {true, 45, 2};
    options.limits[LimitKind::ChargeLow] = {true, 20, 5};
    AlarmTracker tracker;
    tracker.setOptions(options);
    CellTable table = cells(2, {"3300", "3301"});
    // 47.25 degrees, which the texts below show rounded to one decimal as 47.3.
    table.readings[1].temperatureMilliC = 47250;
    tracker.cellTable(table, T0);
    QList<ModuleReading> rows(2);
    rows[0].moduleText = "1";
    // With 20 for the other module the mean is 15, below the limit of 20. Module 2 alone would not
    // be below it.
    rows[0].charge = 10;
    rows[1].moduleText = "2";
    rows[1].charge = 20;
    tracker.moduleTable(rows, T0);
    // One alarm for the hot cell and one for the stack; the loop tells them apart by subject and
    // so relies on no order.
    QCOMPARE(tracker.activeCount(), 2);
    for (const Alarm& alarm : tracker.active()) {
        QCOMPARE(alarm.kind, AlarmKind::Limit);
        if (alarm.subject == "Cell temperature high") {
            QCOMPARE(alarm.module, "2");
            QCOMPARE(alarm.cell, "1");
            QCOMPARE(alarm.what, "Cell 1 temperature 47.3 \u00b0C above 45.0 \u00b0C");
            QCOMPARE(alarm.value, "47.3 \u00b0C");
        } else {
            QCOMPARE(alarm.subject, "Stack charge low");
            // The stack's alarm belongs to no single module or cell, so both fields stay empty.
            QVERIFY(alarm.module.isEmpty() && alarm.cell.isEmpty());
            QCOMPARE(alarm.what, "Stack charge 15 % below 20 %");
        }
    }
    // A cell the next table leaves out keeps its alarm; a limit switched off clears at the next table.
    tracker.cellTable(cells(2, {"3300"}), T0.addSecs(60));
    QCOMPARE(tracker.activeCount(), 2);
    options.limits[LimitKind::CellTemperatureHigh].on = false;
    tracker.setOptions(options);
    // Cell 1 is still at 47.25 degrees in this table, so it is the switched-off limit and not a
    // cooler cell that clears the alarm. The stack's alarm is the one left.
    tracker.cellTable(table, T0.addSecs(120));
    QCOMPARE(tracker.activeCount(), 1);
    QCOMPARE(Alarm::kindName(AlarmKind::Limit), "Owner's limit");
}

void TestAlarms::spreadClearsOnlyBackByItsHysteresis()
{
    AlarmOptions options;
    options.cellSpreadMv = 100;
    options.spreadHysteresisMv = 30;
    AlarmTracker tracker;
    tracker.setOptions(options);
    Events seen(tracker);
    const QString spread = "1 Cells differ by more than 100 mV (weakest: cell 1)";
    // 3300 - 3190 = 110 mV, over the threshold of 100.
    tracker.cellTable(cells(1, {"3300", "3190"}), T0);
    QCOMPARE(seen.take(), QStringList{"+" + spread});
    // 71 mV is below the threshold but still above 100 - 30 = 70, so the alarm stays.
    tracker.cellTable(cells(1, {"3300", "3229"}), T0.addSecs(60));
    QCOMPARE(seen.take(), QStringList());
    // 70 mV is back by the full hysteresis and clears it.
    tracker.cellTable(cells(1, {"3300", "3230"}), T0.addSecs(120));
    QCOMPARE(seen.take(), QStringList{"-" + spread});
    // Raised again only past the threshold itself.
    tracker.cellTable(cells(1, {"3300", "3200"}), T0.addSecs(180));
    // The spread is 100 mV here, which reaches the threshold without passing it.
    QCOMPARE(seen.take(), QStringList());
}

QTEST_GUILESS_MAIN(TestAlarms)
#include "tst_alarms.moc"
