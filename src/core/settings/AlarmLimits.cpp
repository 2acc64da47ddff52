/*
 * Holds the table of limits with their bounds and proposed values, turns a limit's text into an
 * AlarmLimit and back, and judges a figure against it. read() settles the texts that mean off and
 * leaves the rest to readOn(), which checks the numbers. beyond() keeps no state: the caller says
 * whether the alarm is already raised, and the hysteresis counts only then.
 */
#include "AlarmLimits.h"

#include <QStringList>

// The entries must stand in the order of LimitKind, because definition() indexes the list with the
// kind. The five numbers closing an entry are min, max, proposed value, proposed hysteresis and
// greatest hysteresis.
const std::array<LimitDefinition, AlarmLimits::Count>& AlarmLimits::definitions()
{
    // Proposed values fit lithium iron phosphate cells, which these stacks hold.
    static const std::array<LimitDefinition, Count> list{{
        {LimitKind::CellVoltageHigh, "cellVoltageHighMv", "limit-cell-voltage-high", "Cell voltage high",
         "mV", "Alarm above this cell voltage: MV[,HYSTERESIS].", true, 1000, 5000, 3600, 20, 500},
        {LimitKind::CellVoltageLow, "cellVoltageLowMv", "limit-cell-voltage-low", "Cell voltage low", "mV",
         "Alarm below this cell voltage: MV[,HYSTERESIS].", false, 1000, 5000, 2900, 50, 500},
        {LimitKind::CellTemperatureHigh, "cellTemperatureHighC", "limit-cell-temperature-high",
         "Cell temperature high", "\u00b0C", "Alarm above this cell temperature: CELSIUS[,HYSTERESIS].", true,
         -40, 120, 50, 2, 20},
        {LimitKind::CellTemperatureLow, "cellTemperatureLowC", "limit-cell-temperature-low",
         "Cell temperature low", "\u00b0C", "Alarm below this cell temperature: CELSIUS[,HYSTERESIS].", false,
         -40, 120, 0, 2, 20},
        {LimitKind::ModuleTemperatureHigh, "moduleTemperatureHighC", "limit-module-temperature-high",
         "Module temperature high", "\u00b0C", "Alarm above this module temperature: CELSIUS[,HYSTERESIS].",
         true, -40, 120, 50, 2, 20},
        {LimitKind::ModuleTemperatureLow, "moduleTemperatureLowC", "limit-module-temperature-low",
         "Module temperature low", "\u00b0C", "Alarm below this module temperature: CELSIUS[,HYSTERESIS].",
         false, -40, 120, 0, 2, 20},
        {LimitKind::ChargeLow, "chargeLowPercent", "limit-charge-low", "Stack charge low", "%",
         "Alarm below this charge of the stack (its modules' mean): PERCENT[,HYSTERESIS].", false, 1, 99, 20,
         5, 50},
    }};
    return list;
}

AlarmLimits::AlarmLimits()
{
    for (const LimitDefinition& definition : definitions())
        m_limits[std::size_t(definition.kind)] = {false, definition.value, definition.hysteresis};
}

std::optional<AlarmLimit> AlarmLimits::read(const LimitDefinition& definition, const QString& text)
{
    const QString trimmed = text.trimmed();
    // An off limit still carries the proposed numbers, ready for when it is switched on.
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return AlarmLimit{false, definition.value, definition.hysteresis};
    return readOn(trimmed, definition.min, definition.max, definition.hysteresis, definition.maxHysteresis);
}

std::optional<AlarmLimit> AlarmLimits::readOn(const QString& text, int min, int max, int hysteresis,
                                              int maxHysteresis)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(','));
    if (parts.size() > 2)
        return std::nullopt;
    bool valueOk = false;
    // Starts true because the hysteresis is converted only if there is a second part; "3600," has
    // an empty one and is refused.
    bool hysteresisOk = true;
    AlarmLimit limit{true, parts.first().trimmed().toInt(&valueOk), hysteresis};
    if (parts.size() == 2)
        limit.hysteresis = parts.last().trimmed().toInt(&hysteresisOk);
    if (!valueOk || !hysteresisOk || limit.value < min || limit.value > max || limit.hysteresis < 0 ||
        limit.hysteresis > maxHysteresis)
        return std::nullopt;
    return limit;
}

// The numbers of an off limit are not written, so read() brings back the proposed ones.
QString AlarmLimits::write(const AlarmLimit& limit)
{
    return limit.on ? QStringLiteral("%1,%2").arg(limit.value).arg(limit.hysteresis) : QStringLiteral("off");
}

bool AlarmLimits::beyond(const LimitDefinition& definition, const AlarmLimit& limit, double figure,
                         bool active)
{
    if (!limit.on)
        return false;
    // Both comparisons are strict. With 3600,20 a high alarm rises above 3600 and stays while the
    // figure is above 3580; with 2900,50 a low one rises below 2900 and stays until 2950 is
    // reached.
    if (definition.high)
        return figure > (active ? limit.value - limit.hysteresis : limit.value);
    return figure < (active ? limit.value + limit.hysteresis : limit.value);
}
