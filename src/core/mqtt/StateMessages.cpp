/*
 * Builds the JSON payloads for a stack's modules, totals, cell listings and active alarms, each
 * paired with its topic from StackTopics. The builders keep nothing between calls: they convert
 * milli-units, pass figures through rounded() and times through timeValue(), and hand the finished
 * object to message(). Names, states and alarm texts go through DeviceText::plain() on the way.
 */
#include "StateMessages.h"

#include "DeviceText.h"
#include "core/cells/CellSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Gives null for an empty value and also for NaN or infinity, which JSON cannot express. With 3
// decimals 48.9964 is scaled to 48996.4, rounded to 48996 and divided back to 48.996.
QJsonValue rounded(const std::optional<double>& value, int decimals)
{
    if (!value || !std::isfinite(*value))
        return QJsonValue::Null;
    const double scale = std::pow(10.0, decimals);
    // No "-0" for a reading of zero.
    return std::round(*value * scale) / scale + 0.0;
}

template <typename T> std::optional<double> asDouble(const std::optional<T>& value)
{
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

QJsonValue timeValue(const QDateTime& time)
{
    return time.isValid() ? QJsonValue(StateMessages::timeText(time)) : QJsonValue::Null;
}

// QJsonObject writes its keys in sorted order, so equal contents give equal bytes whatever the
// order of insertion; MqttClient can then recognise a retained payload the broker already has.
MqttMessage message(const QString& topic, const QJsonObject& json)
{
    return MqttMessage{topic, QJsonDocument(json).toJson(QJsonDocument::Compact), true};
}

} // namespace

MqttMessage StateMessages::module(const StackTopics& topics, const ModuleState& state)
{
    const auto thousandths = [](const std::optional<qint64>& value) {
        return value ? std::optional<double>(double(*value) / 1000.0) : std::nullopt;
    };
    // These keys are present in each module message, null where the reading is missing. The
    // temperature bypasses rounded() because degrees() already rounds to a tenth, so its empty
    // case is handled here.
    QJsonObject json{
        {"module", state.number},
        {"name", DeviceText::plain(state.name, 40)},
        {"voltage", rounded(thousandths(state.voltageMillivolts), 3)},
        {"current", rounded(thousandths(state.currentMilliamperes), 3)},
        {"power", rounded(state.powerWatts(), 1)},
        {"temperature", state.temperatureMillidegrees ? QJsonValue(degrees(*state.temperatureMillidegrees))
                                                      : QJsonValue::Null},
        {"charge", rounded(state.chargePercent, 1)},
        {"energy", rounded(state.energyPercent, 1)},
        {"time", timeValue(state.time)},
    };
    QJsonObject states;
    for (auto it = state.states.cbegin(); it != state.states.cend(); ++it)
        states.insert(it.key(), DeviceText::plain(it.value(), 40));
    json.insert("states", states);
    // Unlike the figures above, problem, cycles and health are left out altogether when unknown,
    // so a reader of this message must allow for the missing keys.
    if (state.problem)
        json.insert("problem", *state.problem ? "ON" : "OFF");
    if (state.cycles)
        json.insert("cycles", *state.cycles);
    if (state.healthPercent)
        json.insert("health", rounded(state.healthPercent, 1));
    return message(topics.moduleState(state.number), json);
}

MqttMessage StateMessages::stack(const StackTopics& topics, const StackFigures& figures)
{
    const StackTotals& t = figures.totals;
    // The signed power is also split into two figures that are not negative: -14.2 W gives
    // charge_power 0 and discharge_power 14.2. When it is empty, all three are null rather than 0.
    const std::optional<double> power = t.power;
    // Energy goes from Wh to kWh, and six decimals keep it to the milliwatt-hour: 1234.5 Wh
    // becomes 1.2345. The poll count is cast because QJsonValue has no unsigned 64-bit form.
    QJsonObject json{
        {"modules", figures.moduleCount},
        {"voltage", rounded(t.voltage, 3)},
        {"current", rounded(t.current, 3)},
        {"power", rounded(power, 1)},
        {"charge_power", rounded(power ? std::optional<double>(std::max(0.0, *power)) : std::nullopt, 1)},
        {"discharge_power", rounded(power ? std::optional<double>(std::max(0.0, -*power)) : std::nullopt, 1)},
        {"charge", rounded(t.charge, 1)},
        {"temperature_min", rounded(t.lowestTemperature, 1)},
        {"temperature_max", rounded(t.highestTemperature, 1)},
        {"energy_charged",
         rounded(figures.energy ? std::optional<double>(figures.energy->chargedWh / 1000.0) : std::nullopt,
                 6)},
        {"energy_discharged",
         rounded(figures.energy ? std::optional<double>(figures.energy->dischargedWh / 1000.0) : std::nullopt,
                 6)},
        {"cycles", figures.cycles ? QJsonValue(*figures.cycles) : QJsonValue::Null},
        {"resets", figures.resets ? QJsonValue(*figures.resets) : QJsonValue::Null},
        {"firmware", figures.firmware.isEmpty() ? QJsonValue::Null : QJsonValue(figures.firmware)},
        {"polls_answered",
         figures.pollsAnswered ? QJsonValue(qint64(*figures.pollsAnswered)) : QJsonValue::Null},
        {"last_reading", timeValue(figures.lastReading)},
        {"health", rounded(figures.healthPercent, 1)},
        {"time", timeValue(figures.time)},
    };
    return message(topics.stackState(), json);
}

MqttMessage StateMessages::cells(const StackTopics& topics, int module, const QList<CellReading>& cells,
                                 const QDateTime& time)
{
    QJsonObject json{{"time", timeValue(time)}};
    // Without a summary the lowest, highest, mean, spread, weakest and temperature figures become
    // null, but the balancing count and the cells object are still written from the list.
    const std::optional<ModuleCellSummary> summary = CellSummary::ofModule(module, cells);
    const auto mv = [](const std::optional<double>& millivolts) {
        return millivolts ? std::optional<double>(*millivolts / 1000.0) : std::nullopt;
    };
    json.insert("lowest", rounded(mv(summary ? std::optional<double>(summary->lowestMv) : std::nullopt), 3));
    json.insert("highest",
                rounded(mv(summary ? std::optional<double>(summary->highestMv) : std::nullopt), 3));
    // One decimal more than the lowest and highest, as a mean can fall between whole millivolts:
    // 3305.3 mV becomes 3.3053.
    json.insert("mean", rounded(mv(summary ? std::optional<double>(summary->meanMv) : std::nullopt), 4));
    // The spread stays in millivolts although the voltages around it are in volts: 3.301 and 3.312
    // go with a spread of 11.
    json.insert("spread", summary ? QJsonValue(summary->spreadMv) : QJsonValue::Null);
    json.insert("weakest", summary ? QJsonValue(summary->weakestCell) : QJsonValue::Null);
    const auto celsius = [](const std::optional<int>& milli) {
        return milli ? std::optional<double>(*milli / 1000.0) : std::nullopt;
    };
    json.insert("temperature_min", rounded(summary ? celsius(summary->lowestMilliC) : std::nullopt, 1));
    json.insert("temperature_max", rounded(summary ? celsius(summary->highestMilliC) : std::nullopt, 1));
    int balancing = 0;
    QJsonObject each;
    for (const CellReading& cell : cells) {
        // An unknown balancing state is not counted here, yet the cell's own entry below shows it
        // as null, not false.
        if (cell.balancing.value_or(false))
            ++balancing;
        // Keyed by the cell number as text; a number listed twice keeps its last entry.
        each.insert(
            QString::number(cell.cell),
            QJsonObject{{"voltage", rounded(double(cell.voltageMv) / 1000.0, 3)},
                        {"temperature", rounded(celsius(cell.temperatureMilliC), 1)},
                        {"balancing", cell.balancing ? QJsonValue(*cell.balancing) : QJsonValue::Null}});
    }
    json.insert("balancing", balancing);
    json.insert("cells", each);
    return message(topics.cells(module), json);
}

MqttMessage StateMessages::alarms(const StackTopics& topics, const QList<QPair<QString, Alarm>>& active,
                                  const QDateTime& time)
{
    QJsonArray keys;
    QJsonArray list;
    for (const auto& [key, alarm] : active) {
        // Several alarms can share an entity key. Two under one key give a single entry in
        // active_keys but two in the list, and count is 2.
        if (!keys.contains(key))
            keys.append(key);
        list.append(QJsonObject{{"key", key},
                                {"kind", Alarm::kindName(alarm.kind)},
                                {"module", DeviceText::plain(alarm.module)},
                                {"cell", DeviceText::plain(alarm.cell)},
                                {"subject", DeviceText::plain(alarm.subject)},
                                {"what", DeviceText::plain(alarm.what)},
                                {"value", DeviceText::plain(alarm.value)},
                                {"raised", timeValue(alarm.raised)}});
    }
    // An empty list still makes a message, with count 0 and empty arrays; being retained, it
    // replaces the alarms published before.
    return message(topics.alarms(), QJsonObject{{"count", int(list.size())},
                                                {"active_keys", keys},
                                                {"active", list},
                                                {"time", timeValue(time)}});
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
    // Rounds in tenths of a degree: 27149 becomes 271.49, then 271, then 27.1.
    return std::round(double(millidegrees) / 100.0) / 10.0;
}

QString StateMessages::timeText(const QDateTime& time)
{
    // Qt::ISODate writes no offset for a local time, so the time is first converted to its own
    // offset; the clock reading stays the same and "+01:00" is added. An offset of zero is written
    // as "Z".
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}
