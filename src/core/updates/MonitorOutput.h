#pragma once

struct StackUpdate;

// Where a monitor hands each update of its stacks: a store, a file, a
// tracker, a broker. An output takes what concerns it and ignores the rest;
// an error it throws is reported and the other outputs still get the update.
class MonitorOutput
{
public:
    virtual ~MonitorOutput() = default;
    virtual void take(const StackUpdate& update) = 0;
};
