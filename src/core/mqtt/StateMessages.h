#pragma once

#include "ModuleState.h"
#include "MqttMessage.h"
#include "StackFigures.h"
#include "StackTopics.h"

#include "core/records/Alarm.h"
#include "core/records/CellReading.h"

#include <QList>

// The retained JSON messages that carry a stack's latest readings, in SI units.
// A figure not known is null, so that every entity's template finds its key:
//   <prefix>/module/<n>/state  {"module":1,"name":"1","voltage":48.996,"current":-0.144,
//                               "power":-7.1,"temperature":27.1,"charge":20,"energy":51,
//                               "states":{"base":"Idle",...},"problem":"OFF",
//                               "time":"2025-12-05T05:10:38+01:00"}
//   <prefix>/stack/state       {"modules":2,"voltage":97.9,"current":-0.3,"power":-14.2,
//                               "charge_power":0,"discharge_power":14.2,"charge":20,
//                               "temperature_min":27.1,"temperature_max":27.4,
//                               "energy_charged":1.2345,"energy_discharged":0.9876,
//                               "cycles":12,"resets":3,"firmware":"V2.8","polls_answered":10,
//                               "last_reading":"...","time":"..."}
//   <prefix>/module/<n>/cells  {"lowest":3.301,"highest":3.312,"mean":3.305,"spread":11,
//                               "weakest":4,"temperature_min":..,"temperature_max":..,
//                               "balancing":0,"cells":{"0":{"voltage":3.301,"temperature":25.1},...},
//                               "time":"..."}
//   <prefix>/alarms            {"count":1,"active_keys":["alarm_..."],"active":[{...}],"time":"..."}
class StateMessages
{
public:
    static MqttMessage module(const StackTopics& topics, const ModuleState& state);
    static MqttMessage stack(const StackTopics& topics, const StackFigures& figures);
    // The cells of one listing; `module` CellReading::WholeString for a string's.
    static MqttMessage cells(const StackTopics& topics, int module, const QList<CellReading>& cells,
                             const QDateTime& time);
    // `active` with the key of each one's entity.
    static MqttMessage alarms(const StackTopics& topics, const QList<QPair<QString, Alarm>>& active,
                              const QDateTime& time);

    // Volts and amperes to the millivolt and milliampere the console gives,
    // degrees Celsius to a tenth.
    static double volts(qint64 millivolts);
    static double amperes(qint64 milliamperes);
    static double degrees(qint64 millidegrees);
    // ISO 8601 with the offset from UTC, so that the time means one moment anywhere.
    static QString timeText(const QDateTime& time);
};
