#include "StateMessages.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

MqttMessage StateMessages::module(const StackTopics& topics, const ModuleState& state)
{
    QJsonObject json{{"module", state.number}, {"name", state.name}};
    if (state.voltageMillivolts)
        json.insert("voltage", volts(*state.voltageMillivolts));
    if (state.currentMilliamperes)
        json.insert("current", amperes(*state.currentMilliamperes));
    if (state.temperatureMillidegrees)
        json.insert("temperature", degrees(*state.temperatureMillidegrees));
    if (state.chargePercent)
        json.insert("charge", *state.chargePercent);
    if (state.energyPercent)
        json.insert("energy", *state.energyPercent);
    if (state.cycles)
        json.insert("cycles", *state.cycles);
    if (state.healthPercent)
        json.insert("health", *state.healthPercent);
    if (!state.states.isEmpty()) {
        QJsonObject states;
        for (auto it = state.states.cbegin(); it != state.states.cend(); ++it)
            states.insert(it.key(), it.value());
        json.insert("states", states);
    }
    if (state.time.isValid())
        json.insert("time", timeText(state.time));
    // Cells and alarms go here, as "cells" and "alarms", when they are read.
    return MqttMessage{topics.moduleState(state.number), QJsonDocument(json).toJson(QJsonDocument::Compact),
                       true};
}

MqttMessage StateMessages::stack(const StackTopics& topics, const StackFigures& figures)
{
    QJsonObject json{{"modules", figures.moduleCount}};
    if (figures.cycles)
        json.insert("cycles", *figures.cycles);
    if (figures.resets)
        json.insert("resets", *figures.resets);
    if (figures.healthPercent)
        json.insert("health", *figures.healthPercent);
    if (figures.time.isValid())
        json.insert("time", timeText(figures.time));
    return MqttMessage{topics.stackState(), QJsonDocument(json).toJson(QJsonDocument::Compact), true};
}

double StateMessages::volts(qint64 millivolts)
{
    return double(millivolts) / 1000.0;
}

double StateMessages::amperes(qint64 milliamperes)
{
    return double(milliamperes) / 1000.0;
}

double StateMessages::degrees(qint64 millidegrees)
{
    return std::round(double(millidegrees) / 100.0) / 10.0;
}

QString StateMessages::timeText(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}
