/*
 * Caches what the stack's updates say and turns the cache into MQTT messages. take() sorts each
 * update to a handler; the handlers change the cached members, set m_discoveryDue where entities
 * or their details change, and return early while m_sink is null. With a sink set, the handlers
 * that can change entities call publishDiscovery() before they send state. begin() supplies topics
 * and sink and publishes from the same cache, so updates may come before or after it. Energy takes
 * a longer way: the meter adds it up, keepEnergy() writes it to the file, and publishStack() sends
 * what was written.
 */
#include "HomeAssistantOutput.h"

#include "InfoLines.h"
#include "ModuleStateReader.h"
#include "MqttSink.h"
#include "StackTotals.h"
#include "StateMessages.h"

#include "core/updates/StackUpdate.h"
#include "ground/AppError.h"

#include <algorithm>
#include <tuple>

namespace {
// These are the payloads Home Assistant expects by default on an availability topic.
const QByteArray Online = "online";
const QByteArray Offline = "offline";
// Beyond three intervals: a reply that comes late must not make a state expire.
constexpr int ExpiryGraceS = 5;
// The limit is for each state column and counts the known states it starts with; a new text beyond
// it is left out of the options.
constexpr int MaxStateOptions = 40;
} // namespace

HomeAssistantOutput::HomeAssistantOutput(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_availability(settings.intervalS), m_record(settings.stateDir),
      m_energyFile(settings.stateDir), m_meter(settings.intervalS)
{
    // A change may come before begin(); the slot returns while there is no sink, and publishAll()
    // sends the availability later.
    connect(&m_availability, &StackAvailability::changed, this,
            &HomeAssistantOutput::publishStackAvailability);
}

HomeAssistantOutput::~HomeAssistantOutput() = default;

// Has to run before the first module table is taken: keepEnergy() would otherwise find nothing
// kept and write totals counted from zero over those in the file.
void HomeAssistantOutput::start()
{
    try {
        if (const std::optional<EnergyMeter::Totals> kept = m_energyFile.read()) {
            m_meter.setTotals(*kept);
            // Set here as well as in the meter, so that a stack state sent before the first table
            // carries the kept energy, and the file is not written again while the totals are
            // unchanged.
            m_keptEnergy = kept;
        }
    } catch (const AppError& error) {
        emit event(QStringLiteral("The energy totals start from zero: %1").arg(error.text()));
    }
}

// May be called again with other topics. Both m_topics and m_sink are set before anything is
// published, since the publishing methods dereference them.
void HomeAssistantOutput::begin(const StackTopics& topics, MqttSink& sink)
{
    m_topics = topics;
    m_sink = &sink;
    // The next homeAssistantOnline() must not ask for state topics of the former id; publish()
    // fills the list anew.
    m_stateTopics.clear();
    QList<MqttMessage> removals;
    // An empty retained payload makes the broker drop the retained config, and Home Assistant then
    // removes the entity.
    for (const QString& topic : m_record.begin(topics.stackId()))
        removals.append(MqttMessage{topic, QByteArray(), true});
    if (!removals.isEmpty()) {
        emit event(QStringLiteral("Removing %1 Home Assistant config(s) of a stack id given up")
                       .arg(removals.size()));
        m_sink->publish(removals);
    }
    // Forces the configs out even if no entity changed, because their topics and the sink may
    // have.
    m_discoveryDue = true;
    publishAll();
}

void HomeAssistantOutput::take(const StackUpdate& update)
{
    switch (update.event) {
    case StackUpdate::Event::ReplyRead:
        // The availability hears of a reply before its content is handled, so a change to online
        // can go out ahead of the new states.
        m_availability.take(update);
        if (const auto* table = update.content<ModuleTableReading>())
            moduleTable(table->kind, table->modules, update.time);
        else if (const auto* values = update.content<StatValues>())
            stat(*values, update.time);
        else if (const auto* device = update.content<DeviceInfo>())
            info(device->lines);
        else if (const auto* table = update.content<CellTable>())
            cells(*table, update.reading.readAt.isValid() ? update.reading.readAt : update.time);
        else if (const auto* stats = update.content<ModuleStats>())
            moduleHealth(*stats);
        else if (const auto* system = update.content<SystemHealth>())
            systemHealth(*system, update.time);
        break;
    case StackUpdate::Event::ConsoleSilent:
    case StackUpdate::Event::PortLost:
    case StackUpdate::Event::PortOpened:
        m_availability.take(update);
        break;
    case StackUpdate::Event::AlarmRaised:
    case StackUpdate::Event::AlarmCleared:
        alarm(update);
        break;
    }
}

void HomeAssistantOutput::moduleTable(TableKind kind, const QList<ModuleReading>& rows, const QDateTime& time)
{
    m_kind = kind;
    m_lastTime = time;
    // All modules count as absent until a row of this table shows them; one that is missing keeps
    // its last state in m_modules but is published as offline.
    for (auto it = m_present.begin(); it != m_present.end(); ++it)
        it.value() = false;
    for (const ModuleReading& row : rows) {
        if (!ModuleStateReader::present(row))
            continue;
        ModuleState state = ModuleStateReader::read(row, time);
        state.problem = problemOf(state.number);
        // The state is built anew from the row, so the counters moduleHealth() stored are put back
        // here; without this each table would wipe them.
        if (const auto health = m_health.constFind(state.number); health != m_health.cend())
            std::tie(state.cycles, state.healthPercent) = *health;
        // Compares which figures exist, not their values: a charge going from 80 to 79 percent
        // sends no configs, a charge appearing for the first time does.
        const auto known = m_modules.constFind(state.number);
        // A figure or state column it did not have before is an entity more.
        if (known == m_modules.cend() || known->states.keys() != state.states.keys() ||
            known->currentMilliamperes.has_value() != state.currentMilliamperes.has_value() ||
            known->temperatureMillidegrees.has_value() != state.temperatureMillidegrees.has_value() ||
            known->chargePercent.has_value() != state.chargePercent.has_value() ||
            known->energyPercent.has_value() != state.energyPercent.has_value() ||
            known->cycles.has_value() != state.cycles.has_value() ||
            known->healthPercent.has_value() != state.healthPercent.has_value())
            m_discoveryDue = true;
        for (auto s = state.states.cbegin(); s != state.states.cend(); ++s) {
            QStringList& options = m_stateOptions[s.key()];
            if (options.isEmpty())
                options = HomeAssistantDiscovery::knownStates(s.key());
            // A device that sends ever new texts must not grow the config without end.
            if (!s.value().isEmpty() && options.size() < MaxStateOptions && !options.contains(s.value())) {
                options.append(s.value());
                m_discoveryDue = true;
            }
        }
        m_present[state.number] = true;
        m_modules.insert(state.number, state);
    }
    m_figures.totals = StackTotals::of(kind, rows);
    m_figures.moduleCount = m_figures.totals.modules;
    m_figures.lastReading = time;
    m_stackTime = time;
    m_figures.pollsAnswered = m_figures.pollsAnswered.value_or(0) + 1;
    // A table without a total power gives the meter nothing to add, so its chain is broken rather
    // than continued across the gap.
    if (m_figures.totals.power)
        m_meter.add(time, *m_figures.totals.power);
    else
        m_meter.breakChain();
    // Comes before the sink check, so energy is counted and kept even while nothing is published,
    // and before publishStack(), which sends the kept totals.
    keepEnergy();
    if (!m_sink)
        return;
    publishDiscovery();
    publishModules();
    // Counts only modules this table listed, although publishModules() also sends the last state
    // of absent ones.
    m_modulesPublished += quint64(std::count(m_present.cbegin(), m_present.cend(), true));
    publishStack(time);
    publishAlarms(time);
}

void HomeAssistantOutput::stat(const StatValues& values, const QDateTime& time)
{
    // Uses the module count of the last module table, and takes over only cycles and resets; the
    // other figures of the stack stay as they were.
    const StackFigures read = ModuleStateReader::figures(values, m_figures.moduleCount, time);
    m_figures.cycles = read.cycles;
    m_figures.resets = read.resets;
    m_stackTime = time;
    if (m_sink)
        publishStack(time);
}

void HomeAssistantOutput::moduleHealth(const ModuleStats& stats)
{
    m_health.insert(stats.module, {stats.cycles, stats.healthPercent});
    // A module not listed yet gets them with its first state.
    const auto known = m_modules.find(stats.module);
    if (known == m_modules.end())
        return;
    // Tested before the new values overwrite the old ones, as only a counter that appears or
    // vanishes changes the entities.
    if (known->cycles.has_value() != stats.cycles.has_value() ||
        known->healthPercent.has_value() != stats.healthPercent.has_value())
        m_discoveryDue = true;
    known->cycles = stats.cycles;
    known->healthPercent = stats.healthPercent;
    if (!m_sink)
        return;
    publishDiscovery();
    publish({StateMessages::module(*m_topics, *known)});
}

void HomeAssistantOutput::systemHealth(const SystemHealth& system, const QDateTime& time)
{
    if (m_figures.healthPercent.has_value() != system.healthPercent.has_value())
        m_discoveryDue = true;
    m_figures.healthPercent = system.healthPercent;
    if (!m_sink)
        return;
    publishDiscovery();
    // Keeps the time of the last stack state if there is one; the reply's own time serves only
    // when nothing was read before.
    publishStack(m_stackTime.isValid() ? m_stackTime : time);
}

void HomeAssistantOutput::info(const QStringList& lines)
{
    const StackDevice device = InfoLines::device(lines);
    if (device == m_device)
        return;
    // The details go out again with every config.
    m_device = device;
    m_figures.firmware = device.firmware;
    m_discoveryDue = true;
    if (m_sink) {
        publishDiscovery();
        if (m_stackTime.isValid())
            publishStack(m_stackTime);
    }
}

void HomeAssistantOutput::cells(const CellTable& table, const QDateTime& readAt)
{
    // An empty listing leaves the last cells in place, and with a cell interval of zero or less no
    // cells are kept at all.
    if (table.readings.isEmpty() || m_settings.cellIntervalMin <= 0)
        return;
    Cells& kept = m_cells[table.module];
    QList<int> before;
    for (const CellReading& cell : std::as_const(kept.readings))
        before.append(cell.cell);
    kept.readAt = readAt;
    kept.readings = table.readings;
    QList<int> after;
    for (CellReading& cell : kept.readings) {
        // The table's module number replaces the reading's own, so that it agrees with the key in
        // m_cells.
        cell.module = table.module;
        after.append(cell.cell);
    }
    // The cell numbers are compared in order: 1, 2, 3 becoming 1, 2, 3, 4 needs new configs, while
    // changed voltages alone do not.
    if (before != after)
        m_discoveryDue = true;
    if (!m_sink)
        return;
    publishDiscovery();
    publishCells(table.module);
}

void HomeAssistantOutput::alarm(const StackUpdate& update)
{
    const Alarm& alarm = update.alarm;
    if (update.event == StackUpdate::Event::AlarmRaised) {
        const QString key = HomeAssistantDiscovery::alarmKey(alarm);
        // Two keys are at work: alarm.key() finds the alarm again when it clears, while the entity
        // key names the sensor. The entity stays in m_alarmEntities after clearing, so a second
        // raise needs no new config.
        m_active.insert(alarm.key(), ActiveAlarm{key, alarm});
        if (!m_alarmEntities.contains(key)) {
            m_alarmEntities.insert(key, alarm);
            m_discoveryDue = true;
        }
    } else {
        m_active.remove(alarm.key());
    }
    // Every module is worked out again from m_active instead of clearing one flag, since another
    // alarm may still hold a module in the problem state.
    for (auto it = m_modules.begin(); it != m_modules.end(); ++it)
        it->problem = problemOf(it.key());
    if (!m_sink)
        return;
    publishDiscovery();
    publishAlarms(update.time);
    publishModules();
}

bool HomeAssistantOutput::problemOf(int module) const
{
    // An alarm may name its module by number or by name: for module 3, the text "3" matches, and
    // so does the name last read for it. An alarm without a module marks none.
    const QString number = QString::number(module);
    const QString name = m_modules.value(module).name;
    return std::any_of(m_active.cbegin(), m_active.cend(), [&](const ActiveAlarm& active) {
        return !active.alarm.module.isEmpty() &&
               (active.alarm.module == number || active.alarm.module == name);
    });
}

std::optional<int> HomeAssistantOutput::moduleOf(const Alarm& alarm) const
{
    // Only a number of a module already listed counts; a name or an unknown number gives nullopt,
    // and the alarm's entity is then built without a module.
    bool ok = false;
    const int number = alarm.module.trimmed().toInt(&ok);
    if (ok && m_modules.contains(number))
        return number;
    return std::nullopt;
}

void HomeAssistantOutput::keepEnergy()
{
    const EnergyMeter::Totals& totals = m_meter.totals();
    // After a failed write m_keptEnergy still differs from the meter, so the next table tries
    // again.
    if (m_keptEnergy == totals)
        return;
    try {
        m_energyFile.write(totals);
        m_keptEnergy = totals;
        // Forgetting the last problem lets say() report the same text again if it returns after a
        // success.
        m_energyProblem.clear();
    } catch (const AppError& error) {
        // What is published stays what the file holds, so it never goes back.
        say(m_energyProblem,
            QStringLiteral("The energy totals cannot be kept (%1); Home Assistant sees them as "
                           "they were last kept")
                .arg(error.text()));
    }
}

// Reports a lasting problem once instead of at every poll; `last` holds the text reported before.
void HomeAssistantOutput::say(QString& last, const QString& text)
{
    if (text != last)
        emit event(text);
    last = text;
}

// Needs m_topics, so it may be called only after begin().
DiscoveryContext HomeAssistantOutput::context() const
{
    DiscoveryContext context{*m_topics, m_device, {}, m_settings.softwareVersion, 0, 0};
    // Low-voltage stacks: the page of "info" is that of the module at its address.
    if (m_kind == TableKind::Power && m_device.address)
        context.modules.insert(*m_device.address, m_device);
    const int interval = m_settings.intervalS;
    // With an interval of 10 s a state holds for 3 * 10 + 5 = 35 s.
    context.expireAfterS = 3 * interval + ExpiryGraceS;
    int sweepS = m_settings.cellIntervalMin * 60;
    // A "pwr" stack's sweep asks one module a poll.
    if (m_kind == TableKind::Power)
        sweepS = std::max(sweepS, int(m_modules.size()) * interval);
    // For a "pwr" stack of 8 modules polled every 10 s with a cell interval of 1 min, the sweep is
    // the larger of 60 and 80 s, so cells hold for 3 * 80 + 35 = 275 s.
    context.cellExpireAfterS = 3 * sweepS + context.expireAfterS;
    return context;
}

void HomeAssistantOutput::publishAll()
{
    publishDiscovery();
    publishStackAvailability();
    // States only of what has been read.
    publishModules();
    if (m_stackTime.isValid())
        publishStack(m_stackTime);
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        publishCells(it.key());
    // An alarm can be known before any module table was read; the current time then stands in for
    // the table's.
    if (m_lastTime.isValid() || !m_active.isEmpty())
        publishAlarms(m_lastTime.isValid() ? m_lastTime : QDateTime::currentDateTime());
}

void HomeAssistantOutput::publishDiscovery()
{
    // Without a sink the flag stays set, so changes gathered before begin() are not lost.
    if (!m_discoveryDue || !m_sink)
        return;
    m_discoveryDue = false;
    const DiscoveryContext context = this->context();
    HomeAssistantDiscovery::StackQuantities quantities;
    quantities.temperatures = std::any_of(m_modules.cbegin(), m_modules.cend(), [](const ModuleState& s) {
        return s.temperatureMillidegrees.has_value();
    });
    quantities.health = m_figures.healthPercent.has_value();
    // The full set of configs is built each time, not just what changed, so m_configTopics can
    // simply be replaced below.
    QList<EntityConfig> entities = HomeAssistantDiscovery::stackEntities(context, quantities);
    for (const ModuleState& state : std::as_const(m_modules))
        entities += HomeAssistantDiscovery::moduleEntities(context, state, m_stateOptions);
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        entities += HomeAssistantDiscovery::cellEntities(context, it.key(), it->readings);
    for (auto it = m_alarmEntities.cbegin(); it != m_alarmEntities.cend(); ++it)
        entities.append(
            HomeAssistantDiscovery::alarmEntity(context, it.value(), it.key(), moduleOf(it.value())));
    const QList<MqttMessage> messages = HomeAssistantDiscovery::messages(context, entities);
    m_sink->publish(messages);
    m_configTopics.clear();
    for (const MqttMessage& message : messages)
        m_configTopics.append(message.topic);
    try {
        m_record.add(m_configTopics);
        m_recordProblem.clear();
    } catch (const AppError& error) {
        // The configs are already sent by now; a failure here is only reported and does not hold
        // back the states that follow.
        say(m_recordProblem,
            QStringLiteral("The record of Home Assistant configs cannot be kept: %1").arg(error.text()));
    }
}

void HomeAssistantOutput::publishStackAvailability()
{
    if (!m_sink)
        return;
    // Availability not yet known is sent as offline.
    publish({MqttMessage{m_topics->stackAvailability(),
                         m_availability.online().value_or(false) ? Online : Offline, true}});
}

void HomeAssistantOutput::publishModules()
{
    QList<MqttMessage> messages;
    for (auto it = m_modules.cbegin(); it != m_modules.cend(); ++it) {
        messages.append(MqttMessage{m_topics->moduleAvailability(it.key()),
                                    m_present.value(it.key()) ? Online : Offline, true});
        messages.append(StateMessages::module(*m_topics, it.value()));
    }
    publish(messages);
}

void HomeAssistantOutput::publishStack(const QDateTime& time)
{
    m_stackTime = time;
    m_figures.time = time;
    // The kept totals are sent, not the meter's, so a restart that reads the file does not fall
    // behind what was published.
    m_figures.energy = m_keptEnergy;
    publish({StateMessages::stack(*m_topics, m_figures)});
}

void HomeAssistantOutput::publishCells(int module)
{
    // The module must already be in m_cells, as with both callers; operator[] would add an empty
    // entry for another.
    const Cells& kept = m_cells[module];
    publish({StateMessages::cells(*m_topics, module, kept.readings, kept.readAt)});
}

void HomeAssistantOutput::publishAlarms(const QDateTime& time)
{
    // The full list of active alarms goes out each time, so a cleared alarm shows by its absence,
    // and an empty list is sent too.
    QList<QPair<QString, Alarm>> active;
    for (const ActiveAlarm& a : std::as_const(m_active))
        active.append({a.entityKey, a.alarm});
    publish({StateMessages::alarms(*m_topics, active, time)});
}

// Callers make sure that a sink is set. Each state topic is noted once, in the order first used,
// for homeAssistantOnline(); config topics are listed apart in publishDiscovery().
void HomeAssistantOutput::publish(const QList<MqttMessage>& messages)
{
    for (const MqttMessage& message : messages) {
        if (!m_stateTopics.contains(message.topic))
            m_stateTopics.append(message.topic);
    }
    m_sink->publish(messages);
}

void HomeAssistantOutput::homeAssistantOnline()
{
    if (!m_sink)
        return;
    // Configs first: Home Assistant takes a state only for an entity it knows.
    m_sink->sendAgain(m_configTopics + m_stateTopics);
}
