#pragma once

#include "core/updates/StackUpdate.h"

#include <QObject>

#include <memory>
#include <vector>

class AlarmTracker;
class Environment;
class MonitorOutput;
class StackLink;

// Watches stacks: each link's updates go to every output in the order they
// were added, then to whoever listens to updated() (the views). The alarm
// tracker's findings go round the same way, as updates of their own.
class StackMonitor : public QObject
{
    Q_OBJECT
public:
    explicit StackMonitor(const Environment& clock, QObject* parent = nullptr);
    ~StackMonitor() override;

    // A new link, owned by the monitor.
    StackLink& addLink();
    StackLink& link(int index = 0) { return *m_links.at(std::size_t(index)); }
    const StackLink& link(int index = 0) const { return *m_links.at(std::size_t(index)); }
    int linkCount() const { return int(m_links.size()); }

    // The output must live as long as the monitor hands it updates.
    void addOutput(MonitorOutput& output);
    // An output like the others whose alarms raised and cleared reach every
    // output as updates.
    void addAlarms(AlarmTracker& alarms);

    // Hands `update` to the outputs and then to updated().
    void deliver(const StackUpdate& update);

signals:
    void updated(const StackUpdate& update);
    // A warning of a reading, or an output's error; shown without blocking.
    void problem(const QString& text);

private:
    void alarmChanged(StackUpdate::Event event, const Alarm& alarm);

    const Environment& m_clock;
    std::vector<std::unique_ptr<StackLink>> m_links;
    std::vector<MonitorOutput*> m_outputs;
    // The stack the alarms concern: that of the update being handed on.
    QString m_currentStack;
};
