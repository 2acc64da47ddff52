/*
 * Fans each update out to the outputs in their order and then to updated(). An alarm signalled
 * while an output takes an update comes back as a nested deliver(), which is why the current stack
 * is saved and restored around each call.
 */
#include "StackMonitor.h"

#include "core/updates/MonitorOutput.h"
#include "StackLink.h"
#include "core/alarms/AlarmTracker.h"
#include "ground/AppError.h"
#include "ground/Environment.h"

StackMonitor::StackMonitor(const Environment& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

StackMonitor::~StackMonitor() = default;

StackLink& StackMonitor::addLink()
{
    // Held by pointer, so the returned reference stays valid when the vector grows.
    m_links.push_back(std::make_unique<StackLink>(m_clock));
    StackLink& link = *m_links.back();
    connect(&link, &StackLink::update, this, &StackMonitor::deliver);
    return link;
}

void StackMonitor::addOutput(MonitorOutput& output)
{
    m_outputs.push_back(&output);
}

void StackMonitor::addAlarms(AlarmTracker& alarms)
{
    // An alarm signalled inside its take() is delivered nested, so outputs added later hear the
    // alarm before the update that caused it.
    addOutput(alarms);
    connect(&alarms, &AlarmTracker::raised, this,
            [this](const Alarm& alarm) { alarmChanged(StackUpdate::Event::AlarmRaised, alarm); });
    connect(&alarms, &AlarmTracker::cleared, this,
            [this](const Alarm& alarm) { alarmChanged(StackUpdate::Event::AlarmCleared, alarm); });
}

void StackMonitor::alarmChanged(StackUpdate::Event event, const Alarm& alarm)
{
    StackUpdate update;
    update.event = event;
    // The stack comes from the delivery under way; outside one it is empty.
    update.stack = m_currentStack;
    update.time = event == StackUpdate::Event::AlarmRaised ? alarm.raised : alarm.cleared;
    update.alarm = alarm;
    deliver(update);
}

void StackMonitor::deliver(const StackUpdate& update)
{
    const QString outerStack = m_currentStack;
    m_currentStack = update.stack;
    for (const QString& warning : update.reading.warnings)
        emit problem(warning);
    // Data arrives while nobody is clicking: an output's failure is shown
    // without blocking, and the others go on.
    for (MonitorOutput* output : m_outputs) {
        try {
            output->take(update);
        } catch (const AppError& error) {
            emit problem(error.text());
        } catch (const std::exception& error) {
            emit problem(QString::fromLocal8Bit(error.what()));
        }
    }
    emit updated(update);
    m_currentStack = outerStack;
}
