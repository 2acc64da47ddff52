/*
 * Converts parsed console tables into the structures that are published. The list overload of read
 * filters rows with present and hands the rest to the single-row one, which scales and
 * range-checks the figures. A missing or unusable figure becomes an empty optional, and nothing is
 * kept between calls.
 */
#include "ModuleStateReader.h"

#include "DeviceText.h"

#include "core/records/ChargePercent.h"

#include <cmath>
#include <optional>

namespace {
// The broker hears the console's own units: thousandths.
std::optional<qint64> thousandths(const std::optional<double>& value)
{
    // Rounded, because a cast would cut 3299.6 down to 3299 instead of giving 3300.
    return value ? std::optional<qint64>(std::llround(*value * 1000.0)) : std::nullopt;
}

// A charge outside 0-100 is no state of charge; the alarms tell of it.
std::optional<double> percent(const std::optional<double>& value)
{
    return value && ChargePercent::inRange(*value) ? value : std::nullopt;
}

// Takes only a whole number from 0 up; "12 times" or "-1" gives an empty result, not 0.
std::optional<int> count(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
}
} // namespace

QString ModuleStateReader::stateKey(const QString& column)
{
    QString base = column;
    // Cuts three characters without looking, so the name must end in ".St"; read checks that
    // before it calls.
    base.chop(3);
    if (base == QLatin1String("Base"))
        return QStringLiteral("base");
    if (base == QLatin1String("Volt"))
        return QStringLiteral("voltage");
    if (base == QLatin1String("Curr"))
        return QStringLiteral("current");
    if (base == QLatin1String("Temp"))
        return QStringLiteral("temperature");
    // A blank or a letter outside ASCII turns into '_': "Cell Volt.St" gives "cell_volt".
    QString key = base.toLower();
    for (QChar& c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '.' && c != '-')
            c = '_';
    return key;
}

bool ModuleStateReader::present(const ModuleReading& reading)
{
    // A slot without a module ("Absent", no figures) is no sensor.
    return reading.number.has_value() && reading.voltage.has_value();
}

ModuleState ModuleStateReader::read(const ModuleReading& reading, const QDateTime& time)
{
    ModuleState state;
    // The fallback matters only to a direct caller, as the list overload passes on only rows with
    // a number.
    state.number = reading.number.value_or(0);
    state.name = DeviceText::plain(reading.moduleText, 40);
    state.time = time;
    state.voltageMillivolts = thousandths(reading.voltage);
    state.currentMilliamperes = thousandths(reading.current);
    state.temperatureMillidegrees = thousandths(reading.temperature);
    state.chargePercent = percent(reading.charge);
    state.energyPercent = percent(reading.chargeWh);
    // Two columns that reduce to the same key share one entry, and the later one wins.
    for (const ColumnValue& column : reading.states()) {
        if (column.name.endsWith(QLatin1String(".St")))
            state.states.insert(stateKey(column.name), DeviceText::plain(column.text, 40));
    }
    return state;
}

QList<ModuleState> ModuleStateReader::read(const QList<ModuleReading>& readings, const QDateTime& time)
{
    QList<ModuleState> states;
    for (const ModuleReading& reading : readings) {
        if (present(reading))
            states.append(read(reading, time));
    }
    return states;
}

StackFigures ModuleStateReader::figures(const StatValues& values, int moduleCount, const QDateTime& time)
{
    StackFigures figures;
    figures.cycles = count(values.cycleTimes);
    figures.resets = count(values.resetTimes);
    figures.moduleCount = moduleCount;
    figures.time = time;
    return figures;
}
