/*
 * Turns what a monitored stack reports into a set of active alarms, stored by their key, and
 * signals the changes. Control enters through take() or directly through the judging methods, each
 * of which lists the conditions its input shows and hands them to settle() with a test for the
 * alarms that input can speak for. settle() clears what is in that scope but no longer listed and
 * raises what is new, so alarms outside the scope stay untouched. Limits are judged with a look
 * back at the active set, which is what gives them their hysteresis.
 */
#include "AlarmTracker.h"

#include "LimitAlarms.h"
#include "core/updates/StackUpdate.h"
#include "core/records/CellTable.h"
#include "core/records/ChargePercent.h"
#include "core/replies/UnitTableParser.h"
#include "ground/AppError.h"

#include <QSet>

#include <optional>
#include <tuple>

namespace {

// Judges the columns whose names end in .St, then the two percentages. A row without named columns
// falls back to its voltage and temperature states.
QList<Alarm> moduleConditions(const ModuleReading& row)
{
    QList<Alarm> found;
    QList<ColumnValue> states;
    for (const ColumnValue& column : row.columns) {
        if (column.name.endsWith(QLatin1String(".St"), Qt::CaseInsensitive))
            states.append(column);
    }
    if (row.columns.isEmpty()) // a table read by position names no columns
        states = {{QStringLiteral("Volt.St"), row.voltState}, {QStringLiteral("Temp.St"), row.tempState}};
    for (const ColumnValue& state : std::as_const(states)) {
        if (!AlarmTracker::isAlarmState(state.name, state.text))
            continue;
        Alarm alarm;
        alarm.kind = AlarmKind::ModuleState;
        alarm.module = row.moduleText;
        alarm.subject = state.name;
        alarm.what = QStringLiteral("%1 is %2").arg(state.name, state.text);
        alarm.value = state.text;
        found.append(alarm);
    }
    // A text that is no number is no alarm: the chart says so.
    for (const auto& [name, text, value] : {std::tuple{QStringLiteral("AH %"), row.chargeText, row.charge},
                                            std::tuple{QStringLiteral("WH %"), row.chargeWhText, row.chargeWh}}) {
        // A missing value lists no alarm, so settle() also clears an earlier percentage alarm of
        // this module.
        if (!value || ChargePercent::inRange(*value))
            continue;
        Alarm alarm;
        alarm.kind = AlarmKind::Percentage;
        alarm.module = row.moduleText;
        alarm.subject = name;
        alarm.what = QStringLiteral("%1 outside 0-100").arg(name);
        alarm.value = text.trimmed() + QLatin1Char('%');
        found.append(alarm);
    }
    return found;
}

QList<Alarm> cellConditions(const CellReading& reading)
{
    QList<Alarm> found;
    for (const auto& [name, state] : {std::pair{QStringLiteral("Volt. State"), reading.voltageState},
                                      std::pair{QStringLiteral("Temp. State"), reading.temperatureState}}) {
        if (!AlarmTracker::isAlarmState(name, state))
            continue;
        Alarm alarm;
        alarm.kind = AlarmKind::CellState;
        // cellTable() has already put the table's module into the reading, so this name equals the
        // one its scope test compares with.
        alarm.module = LimitAlarms::moduleName(reading.module);
        alarm.cell = QString::number(reading.cell);
        alarm.subject = name;
        alarm.what = QStringLiteral("Cell %1 %2 is %3").arg(alarm.cell, name, state.trimmed());
        alarm.value = state.trimmed();
        found.append(alarm);
    }
    return found;
}

} // namespace

AlarmTracker::AlarmTracker(QObject* parent) : QObject(parent) {}

void AlarmTracker::setOptions(const AlarmOptions& options)
{
    m_options = options;
    m_reminder.setDays(options.fullChargeDays);
}

void AlarmTracker::setFullChargeFile(const QString& path)
{
    m_reminder = FullChargeReminder(path);
    // The new reminder starts with its default number of days, so the configured one has to be set
    // again.
    m_reminder.setDays(m_options.fullChargeDays);
}

void AlarmTracker::take(const StackUpdate& update)
{
    // Set before any judging, because raise() stamps it on each new alarm.
    m_stack = update.stack;
    switch (update.event) {
    case StackUpdate::Event::ReplyRead:
        if (const auto* table = update.content<ModuleTableReading>()) {
            moduleTable(table->modules, update.time);
            // A module table counts as the answer to a poll and resets the silence count; a cell
            // table leaves that count alone.
            pollEnded(true, update.time);
        } else if (const auto* cells = update.content<CellTable>()) {
            cellTable(*cells, update.time);
        }
        break;
    case StackUpdate::Event::ConsoleSilent:
        pollEnded(false, update.time);
        break;
    case StackUpdate::Event::PortLost:
        portLost(update.text, update.time);
        break;
    case StackUpdate::Event::PortOpened:
        portOpened(update.time);
        break;
    case StackUpdate::Event::AlarmRaised:
    case StackUpdate::Event::AlarmCleared:
        break;
    }
}

// An empty text or a dash is no alarm. The working states are ordinary in Base.St alone: "Charge"
// is no alarm there but is one in Volt.St.
bool AlarmTracker::isAlarmState(const QString& column, const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty() || v == QLatin1String("-") || v.compare(QLatin1String("Normal"), Qt::CaseInsensitive) == 0)
        return false;
    if (column.compare(QLatin1String("Base.St"), Qt::CaseInsensitive) == 0) {
        static const QStringList working{QStringLiteral("Idle"), QStringLiteral("Charge"), QStringLiteral("Dischg"),
                                         QStringLiteral("Balance")};
        return !working.contains(v, Qt::CaseInsensitive);
    }
    return true;
}

void AlarmTracker::moduleTable(const QList<ModuleReading>& rows, const QDateTime& now)
{
    QList<Alarm> seen;
    QSet<QString> modules;
    for (const ModuleReading& row : rows) {
        modules.insert(row.moduleText);
        seen.append(moduleConditions(row));
    }
    // Sees the alarms as they stood before this table, since settle() changes them only
    // afterwards.
    const auto active = [this](const QString& key) { return m_active.contains(key); };
    seen.append(LimitAlarms::ofModules(rows, m_options, active));
    if (const auto reminder = m_reminder.judge(rows, now))
        seen.append(*reminder);
    // A limit alarm that names a cell belongs to cellTable(), hence the test for an empty cell.
    // One with neither cell nor module is the stack's charge and is in scope for each module
    // table.
    settle(
        seen,
        [&](const Alarm& a) {
            // The reminder returns its alarm for as long as one is due, so its absence from the
            // list is enough to clear it.
            if (a.kind == AlarmKind::FullCharge)
                return true;
            // The stack's charge, a module's temperature.
            if (a.kind == AlarmKind::Limit && a.cell.isEmpty())
                return a.module.isEmpty() || modules.contains(a.module);
            return (a.kind == AlarmKind::ModuleState || a.kind == AlarmKind::Percentage) && modules.contains(a.module);
        },
        now);
    // Comes last, so that a day that could not be stored does not keep the alarms from being
    // settled.
    if (const auto problem = m_reminder.takeProblem())
        throw AppError(*problem);
}

void AlarmTracker::cellTable(const CellTable& table, const QDateTime& now)
{
    if (table.readings.isEmpty())
        return;
    const QString module = LimitAlarms::moduleName(table.module);
    QList<Alarm> seen;
    QSet<QString> cells;
    for (CellReading reading : table.readings) {
        reading.module = table.module;
        cells.insert(QString::number(reading.cell));
        seen.append(cellConditions(reading));
    }
    seen.append(LimitAlarms::ofCells(table.module, table.readings, m_options,
                                     [this](const QString& key) { return m_active.contains(key); }));
    settle(
        seen,
        [&](const Alarm& a) {
            if (a.module != module)
                return false;
            // A module temperature alarm has an empty cell, which is never in this set, so a cell
            // table does not clear it.
            if (a.kind == AlarmKind::Limit)
                return cells.contains(a.cell);
            return a.kind == AlarmKind::CellSpread || (a.kind == AlarmKind::CellState && cells.contains(a.cell));
        },
        now);
}

void AlarmTracker::pollEnded(bool answered, const QDateTime& now)
{
    m_unanswered = answered ? 0 : m_unanswered + 1;
    QList<Alarm> seen;
    // With SilentPolls at 3, two misses in a row raise nothing and the third does. One answer sets
    // the count to 0 and leaves the list empty, which clears the alarm.
    if (m_unanswered >= SilentPolls) {
        Alarm alarm;
        alarm.kind = AlarmKind::SilentStack;
        alarm.subject = QStringLiteral("reply");
        alarm.what = QStringLiteral("No complete reply to %1 polls in a row").arg(SilentPolls);
        alarm.value = QString::number(m_unanswered);
        seen.append(alarm);
    }
    settle(seen, [](const Alarm& a) { return a.kind == AlarmKind::SilentStack; }, now);
}

void AlarmTracker::portLost(const QString& reason, const QDateTime& now)
{
    Alarm alarm;
    alarm.kind = AlarmKind::PortLost;
    alarm.subject = QStringLiteral("port");
    alarm.what = QStringLiteral("Connection lost");
    alarm.value = reason;
    settle({alarm}, [](const Alarm& a) { return a.kind == AlarmKind::PortLost; }, now);
}

void AlarmTracker::portOpened(const QDateTime& now)
{
    // The empty list clears an active port alarm; without one, nothing happens.
    settle({}, [](const Alarm& a) { return a.kind == AlarmKind::PortLost; }, now);
}

// An alarm that is still listed is not replaced: it keeps the id, time and value it was raised
// with.
template <typename Scope>
void AlarmTracker::settle(const QList<Alarm>& seen, Scope inScope, const QDateTime& now)
{
    const int before = activeCount();
    QSet<QString> keys;
    for (const Alarm& alarm : seen)
        keys.insert(alarm.key());
    QStringList gone;
    // The keys are collected first, because clear() removes entries from the map this loop walks.
    for (auto it = m_active.cbegin(); it != m_active.cend(); ++it) {
        if (inScope(it.value()) && !keys.contains(it.key()))
            gone.append(it.key());
    }
    for (const QString& key : std::as_const(gone))
        clear(key, now);
    for (const Alarm& alarm : seen) {
        // Asked anew for each alarm, so two with the same key in one list are raised once.
        if (!m_active.contains(alarm.key()))
            raise(alarm, now);
    }
    // One alarm cleared and one raised leave the count as it was, and no count signal is sent.
    if (activeCount() != before)
        emit activeCountChanged(activeCount());
}

void AlarmTracker::raise(Alarm alarm, const QDateTime& now)
{
    alarm.id = m_nextId++;
    alarm.raised = now;
    alarm.stack = m_stack;
    // Found again by the whole condition; kept and shown within the widths.
    const QString key = alarm.key();
    alarm.keepWithinWidths();
    // Stored before the signal, so a directly connected slot that reads active() finds the alarm;
    // clear() likewise removes before it signals.
    m_active.insert(key, alarm);
    emit raised(alarm);
}

void AlarmTracker::clear(const QString& key, const QDateTime& now)
{
    Alarm alarm = m_active.take(key);
    alarm.cleared = now;
    emit cleared(alarm);
}
