#pragma once

#include "ModuleState.h"
#include "MqttMessage.h"
#include "StackFigures.h"
#include "StackTopics.h"

// The retained JSON messages that carry a stack's latest readings, in SI units:
//   <prefix>/module/<n>/state  {"module":1,"name":"1","voltage":48.996,"current":-0.144,
//                               "temperature":27.1,"charge":20,"energy":51,
//                               "states":{"base":"Idle",...},"time":"2025-12-05T05:10:38+01:00"}
//   <prefix>/stack/state       {"cycles":12,"resets":3,"modules":2,"time":"..."}
class StateMessages
{
public:
    static MqttMessage module(const StackTopics& topics, const ModuleState& state);
    static MqttMessage stack(const StackTopics& topics, const StackFigures& figures);

    // Volts and amperes to the millivolt and milliampere the console gives,
    // degrees Celsius to a tenth.
    static double volts(qint64 millivolts);
    static double amperes(qint64 milliamperes);
    static double degrees(qint64 millidegrees);
    // ISO 8601 with the offset from UTC, so that the time means one moment anywhere.
    static QString timeText(const QDateTime& time);
};
