#pragma once

#include "core/alarms/AlarmTracker.h"
#include "core/cells/LastCellSweep.h"
#include "core/health/LastHealth.h"

#include <memory>
#include <vector>

class Environment;
class MonitorOutput;
class StackMonitor;

// The outputs both programs keep of their stacks, made and attached in one
// place: the alarm tracker, the last cell sweep, the latest health listings,
// and every further output both run. A front end reads these three and adds
// the whole set at one point of its monitor's order.
class StackOutputs
{
public:
    // `environment`: the program's folder and clock, for outputs that keep files.
    explicit StackOutputs(const Environment& environment);
    ~StackOutputs();
    StackOutputs(const StackOutputs&) = delete;
    StackOutputs& operator=(const StackOutputs&) = delete;

    AlarmTracker& alarms() { return m_alarms; }
    LastCellSweep& cellSweep() { return m_cellSweep; }
    LastHealth& health() { return m_health; }

    // The alarms first, so that their findings reach the others as updates.
    void attachTo(StackMonitor& monitor);

private:
    AlarmTracker m_alarms;
    LastCellSweep m_cellSweep;
    LastHealth m_health;
    // Outputs no front end reads; each is made in StackOutputs.cpp.
    std::vector<std::unique_ptr<MonitorOutput>> m_more;
};
