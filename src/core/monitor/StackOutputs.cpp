#include "StackOutputs.h"

#include "StackMonitor.h"
#include "core/updates/MonitorOutput.h"

StackOutputs::StackOutputs(const Environment& environment)
{
    // An output both programs run and neither reads goes here, made from
    // `environment`, e.g. m_more.push_back(std::make_unique<Something>(environment)).
    Q_UNUSED(environment);
}

StackOutputs::~StackOutputs() = default;

void StackOutputs::attachTo(StackMonitor& monitor)
{
    monitor.addAlarms(m_alarms);
    monitor.addOutput(m_cellSweep);
    monitor.addOutput(m_health);
    for (const auto& output : m_more)
        monitor.addOutput(*output);
}
