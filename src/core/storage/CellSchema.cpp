#include "CellSchema.h"

namespace {
template <typename T>
QVariant optional(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// A typed null can convert to 0 with ok set, so isNull() is asked as well; otherwise a missing
// value would come back as a real 0.
std::optional<int> intOf(const QVariant& value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return value.isNull() || !ok ? std::nullopt : std::optional<int>(n);
}
} // namespace

const QList<CellColumnDef>& CellSchema::columns()
{
    using T = CellColumnDef::Type;
    using C = CellColumn;
    using R = CellReading;
    static const QList<CellColumnDef> list = {
        {C::Created, T::DateTime, "CREATED", "read_at"},
        {C::Module, T::Number, "MODULE", "module", [](const R& r) { return QVariant(r.module); },
         [](R& r, const QVariant& v) { r.module = v.toInt(); }},
        {C::Cell, T::Number, "CELL", "cell", [](const R& r) { return QVariant(r.cell); },
         [](R& r, const QVariant& v) { r.cell = v.toInt(); }},
        {C::VoltageMv, T::Number, "VOLTAGE_MV", "voltage_mv",
         [](const R& r) { return QVariant(r.voltageMv); },
         [](R& r, const QVariant& v) { r.voltageMv = v.toInt(); }},
        {C::CurrentMa, T::Number, "CURRENT_MA", "current_ma",
         [](const R& r) { return optional(r.currentMa); },
         [](R& r, const QVariant& v) { r.currentMa = intOf(v); }},
        {C::TemperatureMilliC, T::Number, "TEMPERATURE_MC", "temperature_mc",
         [](const R& r) { return optional(r.temperatureMilliC); },
         [](R& r, const QVariant& v) { r.temperatureMilliC = intOf(v); }},
        {C::VoltageState, T::Text, "VOLTAGE_STATE", "voltage_state",
         [](const R& r) { return QVariant(r.voltageState); },
         [](R& r, const QVariant& v) { r.voltageState = v.toString(); }},
        {C::TemperatureState, T::Text, "TEMPERATURE_STATE", "temperature_state",
         [](const R& r) { return QVariant(r.temperatureState); },
         [](R& r, const QVariant& v) { r.temperatureState = v.toString(); }},
        {C::ChargePercent, T::Number, "CHARGE_PERCENT", "charge_percent",
         [](const R& r) { return optional(r.chargePercent); },
         [](R& r, const QVariant& v) { r.chargePercent = intOf(v); }},
        {C::Balancing, T::Flag, "BALANCING", "balancing",
         [](const R& r) { return r.balancing ? QVariant(*r.balancing ? 1 : 0) : QVariant(); },
         [](R& r, const QVariant& v) {
             const std::optional<int> flag = intOf(v);
             r.balancing = flag ? std::optional<bool>(*flag != 0) : std::nullopt;
         }},
        // Of the whole table, as its time is.
        {C::Stack, T::Stack, "STACK", "stack"},
        {C::UtcOffset, T::Offset, "UTC_OFFSET", {}},
    };
    return list;
}

CellReading CellSchema::cut(const CellReading& reading)
{
    // Works on a copy, so the caller's reading keeps its full texts. Shorter texts stay as they
    // are; one of 50 UTF-16 units keeps its first 41.
    CellReading result = reading;
    result.voltageState.truncate(TextWidth);
    result.temperatureState.truncate(TextWidth);
    return result;
}
