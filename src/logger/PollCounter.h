#pragma once

#include "core/updates/MonitorOutput.h"

#include <QtGlobal>

// Counts what the journal's count line and the soak run report: polls
// started and answered (the module table and "stat" both interpreted before
// the next poll started), and readings read.
class PollCounter : public MonitorOutput
{
public:
    // The module tables and "stat" replies read.
    void take(const StackUpdate& update) override;
    void pollStarted();
    void tableRead(int readings);
    void statRead();

    quint64 started() const { return m_started; }
    quint64 answered() const { return m_answered; }
    quint64 readingsRead() const { return m_readings; }

private:
    void check();

    quint64 m_started = 0;
    quint64 m_answered = 0;
    quint64 m_readings = 0;
    bool m_open = false;
    bool m_table = false;
    bool m_stat = false;
};
