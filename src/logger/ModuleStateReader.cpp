/*
 * Turns the text cells of a module table and of "stat" into typed figures. The list form of read()
 * drops rows without a positive unit number or a numeric voltage and hands the others to the
 * single form. That parses each cell on its own, so one that does not parse leaves its own figure
 * unset and the rest of the row stands. figures() treats the stack's counters the same way, with
 * the module count and the time given by the caller.
 */
#include "ModuleStateReader.h"

#include <optional>

namespace {
std::optional<qint64> number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<int> percent(const QString& text)
{
    // The sign is optional: "85%" and "85" both give 85, while "101", "-1" and "-" give nothing.
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok && value >= 0 && value <= 100 ? std::optional<int>(value) : std::nullopt;
}

// A counter the reply did not hold and one that is negative or not a number come out alike, as
// nothing.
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
    // Cuts off three characters unseen, so the caller must have checked for the ".St" ending.
    // "Volt.St" becomes "Volt" and then "voltage"; a base not listed here is only put in lower
    // case.
    QString base = column;
    base.chop(3);
    if (base == QLatin1String("Base"))
        return QStringLiteral("base");
    if (base == QLatin1String("Volt"))
        return QStringLiteral("voltage");
    if (base == QLatin1String("Curr"))
        return QStringLiteral("current");
    if (base == QLatin1String("Temp"))
        return QStringLiteral("temperature");
    return base.toLower();
}

ModuleState ModuleStateReader::read(const UnitReading& reading, const QDateTime& time)
{
    ModuleState state;
    // toInt() gives 0 for a unit that is no number; the list form has filtered those out before it
    // calls this.
    state.number = reading.unit.toInt();
    state.name = reading.unit;
    state.time = time;
    state.voltageMillivolts = number(reading.volt);
    state.chargePercent = percent(reading.coulomb);
    state.energyPercent = percent(reading.coulombWh);
    // Columns with other names are passed over. The size test keeps a column called just ".St"
    // from making an empty key, and a state without text gets no entry.
    for (const ColumnValue& column : reading.columns) {
        if (column.name == QLatin1String("Curr"))
            state.currentMilliamperes = number(column.text);
        else if (column.name == QLatin1String("Tempr"))
            state.temperatureMillidegrees = number(column.text);
        else if (column.name.endsWith(QLatin1String(".St")) && column.name.size() > 3 && !column.text.isEmpty())
            state.states.insert(stateKey(column.name), column.text);
    }
    return state;
}

QList<ModuleState> ModuleStateReader::read(const QList<UnitReading>& readings, const QDateTime& time)
{
    QList<ModuleState> states;
    for (const UnitReading& reading : readings) {
        // A slot without a module ("Absent", no figures) is no sensor.
        if (reading.unit.toInt() > 0 && number(reading.volt))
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
