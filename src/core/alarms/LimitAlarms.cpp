/*
 * Compares module and cell figures with the configured limits and returns an alarm for each one
 * beyond. It keeps no state: the caller's function tells whether an alarm is already active, and
 * an active one is judged with the hysteresis applied. Both public methods pass their figures
 * through judged(), except for the cell spread, which has its own threshold.
 */
#include "LimitAlarms.h"

#include "core/cells/CellSummary.h"
#include "core/records/ModuleReading.h"

#include <optional>

namespace {

// Temperatures get one decimal, other units none: 45.5 stays 45.5, while a figure in millivolts is
// shown whole.
QString figureText(const LimitDefinition& definition, double figure)
{
    const int decimals = QString::fromUtf8(definition.unit) == QStringLiteral("\u00b0C") ? 1 : 0;
    return QStringLiteral("%1 %2").arg(QString::number(figure, 'f', decimals),
                                       QString::fromUtf8(definition.unit));
}

// `place` names what the figure is of: "Cell 3 voltage", "Module 2 temperature".
std::optional<Alarm> judged(LimitKind kind, const AlarmOptions& options, double figure, const QString& module,
                            const QString& cell, const QString& place, const LimitAlarms::Active& active)
{
    // The alarm's key is asked for before value and text are filled in, while the tracker stores
    // the finished alarm by its key. The key must therefore not depend on those two, or an active
    // alarm would not be recognised.
    const LimitDefinition& definition = AlarmLimits::definition(kind);
    const AlarmLimit& limit = options.limits[kind];
    Alarm alarm;
    alarm.kind = AlarmKind::Limit;
    alarm.module = module;
    alarm.cell = cell;
    alarm.subject = QString::fromUtf8(definition.subject);
    if (!AlarmLimits::beyond(definition, limit, figure, active(alarm.key())))
        return std::nullopt;
    alarm.value = figureText(definition, figure);
    alarm.what =
        QStringLiteral("%1 %2 %3 %4")
            .arg(place, alarm.value, definition.high ? QStringLiteral("above") : QStringLiteral("below"),
                 figureText(definition, limit.value));
    return alarm;
}

void add(QList<Alarm>& found, const std::optional<Alarm>& alarm)
{
    if (alarm)
        found.append(*alarm);
}

} // namespace

// The empty name also serves the tracker, which compares it with the module of its active alarms.
QString LimitAlarms::moduleName(int module)
{
    return module == CellReading::WholeString ? QString() : QString::number(module);
}

QList<Alarm> LimitAlarms::ofModules(const QList<ModuleReading>& rows, const AlarmOptions& options,
                                    const Active& active)
{
    QList<Alarm> found;
    double charges = 0;
    int charged = 0;
    for (const ModuleReading& row : rows) {
        // Rows without a charge are left out of the mean instead of counting as 0: 80, 60 and one
        // missing give 70.
        if (row.charge) {
            charges += *row.charge;
            ++charged;
        }
        if (!row.temperature)
            continue;
        const QString place = QStringLiteral("Module %1 temperature").arg(row.moduleText);
        for (const LimitKind kind : {LimitKind::ModuleTemperatureHigh, LimitKind::ModuleTemperatureLow})
            add(found, judged(kind, options, *row.temperature, row.moduleText, QString(), place, active));
    }
    // Without a single charge there is no mean to judge, and the division by zero is avoided.
    if (charged > 0) {
        add(found, judged(LimitKind::ChargeLow, options, charges / charged, QString(), QString(),
                          QStringLiteral("Stack charge"), active));
    }
    return found;
}

QList<Alarm> LimitAlarms::ofCells(int module, const QList<CellReading>& cells, const AlarmOptions& options,
                                  const Active& active)
{
    const QString name = moduleName(module);
    QList<Alarm> found;
    for (const CellReading& reading : cells) {
        const QString cell = QString::number(reading.cell);
        const QString voltage = QStringLiteral("Cell %1 voltage").arg(cell);
        for (const LimitKind kind : {LimitKind::CellVoltageHigh, LimitKind::CellVoltageLow})
            add(found, judged(kind, options, reading.voltageMv, name, cell, voltage, active));
        if (!reading.temperatureMilliC)
            continue;
        const QString temperature = QStringLiteral("Cell %1 temperature").arg(cell);
        // Limits are in whole degrees and fractions of them, so 45500 becomes 45.5; dividing by an
        // integer would drop the fraction.
        for (const LimitKind kind : {LimitKind::CellTemperatureHigh, LimitKind::CellTemperatureLow})
            add(found,
                judged(kind, options, *reading.temperatureMilliC / 1000.0, name, cell, temperature, active));
    }

    const std::optional<ModuleCellSummary> summary = CellSummary::ofModule(module, cells);
    Alarm spread;
    spread.kind = AlarmKind::CellSpread;
    spread.module = name;
    spread.subject = QStringLiteral("Cell spread");
    // With a spread of 50 mV and a hysteresis of 10, the alarm is raised at 51 mV, stays while the
    // spread is above 40 and is gone at 40.
    const int threshold = options.cellSpreadMv - (active(spread.key()) ? options.spreadHysteresisMv : 0);
    if (summary && summary->spreadMv > threshold) {
        spread.what = QStringLiteral("Cells differ by more than %1 mV (weakest: cell %2)")
                          .arg(options.cellSpreadMv)
                          .arg(summary->weakestCell);
        spread.value = QStringLiteral("%1 mV").arg(summary->spreadMv);
        found.append(spread);
    }
    return found;
}
