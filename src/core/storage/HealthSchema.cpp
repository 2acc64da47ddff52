/*
 * Turns the health listings of a stack into records and describes the columns those records are
 * stored in. HealthRecord::of() picks a builder by the update's content, then adds the time and
 * the stack to what it built. columns() ties each count or percent column to its record field by a
 * member pointer, so value() and setValue() need no case per column. A figure the listing lacks
 * stays an empty optional in the record and becomes NULL in the table.
 */
#include "HealthSchema.h"

#include "CellSchema.h"
#include "core/updates/StackUpdate.h"

#include <algorithm>
#include <initializer_list>

namespace {
using Listing = HealthRecord::Listing;

// Text that is not a whole number gives none instead of 0, so a 0 in a record was really read as
// 0.
std::optional<int> countOf(const ModuleStats& stats, const char* name)
{
    bool ok = false;
    const int n = stats.value(QLatin1String(name)).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The sum of the counters the listing gives; none where it gives none of them.
std::optional<int> sumOf(const ModuleStats& stats, std::initializer_list<const char*> names)
{
    // Starts empty and not at 0: counters of 2 and 1 with the other names absent give 3, and a
    // single counter of 0 gives 0.
    std::optional<int> sum;
    for (const char* name : names) {
        if (const std::optional<int> n = countOf(stats, name))
            sum = sum.value_or(0) + *n;
    }
    return sum;
}

HealthRecord moduleRecord(const ModuleStats& stats)
{
    HealthRecord r;
    r.listing = Listing::ModuleStats;
    r.module = stats.module;
    // Counters are looked up by the listing's own row names, so a name spelled differently here
    // leaves its field empty without an error. Cycles and health are copied as ModuleStats holds
    // them.
    r.chargeCycles = countOf(stats, "Charge Cnt");
    r.dischargeCycles = countOf(stats, "Discharge Cnt");
    r.cycles = stats.cycles;
    r.healthPercent = stats.healthPercent;
    bool ok = false;
    const double charge = stats.value(QStringLiteral("Pwr Percent")).toDouble(&ok);
    if (ok)
        r.chargePercent = charge;
    // The trips that cut the module's current; the warnings before them ("HV", "LV") are left out.
    r.shortCircuits = countOf(stats, "SC Times");
    r.overcurrents =
        sumOf(stats, {"COC Times", "COC2 Times", "COCA Times", "DOC Times", "DOC2 Times", "DOCA Times"});
    r.cellOvervoltages = countOf(stats, "Bat OV Times");
    r.cellUndervoltages = countOf(stats, "Bat UV Times");
    r.temperatureTrips = sumOf(stats, {"COT Times", "CUT Times", "DOT Times", "DUT Times"});
    r.shutdowns = countOf(stats, "Shut Times");
    return r;
}

HealthRecord cellsRecord(const CellHealthTable& table)
{
    HealthRecord r;
    r.listing = Listing::CellHealth;
    r.module = table.module;
    for (const CellHealth& cell : table.cells) {
        bool ok = false;
        const int count = cell.count.toInt(&ok);
        // The first count that parses is taken even when it is 0; after that only a higher one
        // replaces it, so of counts 0, 3, 3 the second cell is kept. Cells whose count is no
        // number are passed over, and if all are, both fields stay empty.
        if (ok && (!r.worstCellCount || count > *r.worstCellCount)) {
            r.worstCell = cell.cell;
            r.worstCellCount = count;
        }
    }
    return r;
}

HealthRecord systemRecord(const SystemHealth& system)
{
    // The module keeps its default of 0, the number HealthHistory asks for as SystemModule.
    HealthRecord r;
    r.listing = Listing::System;
    r.healthPercent = system.healthPercent;
    r.chargePercent = system.chargePercent;
    return r;
}
} // namespace

std::optional<HealthRecord> HealthRecord::of(const StackUpdate& update)
{
    std::optional<HealthRecord> record;
    if (const auto* stats = update.content<ModuleStats>())
        record = moduleRecord(*stats);
    else if (const auto* cells = update.content<CellHealthTable>())
        record = cellsRecord(*cells);
    else if (const auto* system = update.content<SystemHealth>())
        record = systemRecord(*system);
    if (record) {
        // The reading's own time is preferred; the update's time stands in when that one is not
        // valid.
        record->readAt = update.reading.readAt.isValid() ? update.reading.readAt : update.time;
        // The name is cut to the width CellSchema sets for text before the record is compared or
        // stored anywhere.
        record->stack = update.stack.left(CellSchema::TextWidth);
    }
    return record;
}

const QList<HealthColumnDef>& HealthSchema::columns()
{
    using T = HealthColumnDef::Type;
    using C = HealthColumn;
    using R = HealthRecord;
    // The order must be that of the HealthColumn enum, because column() uses the enum's value as
    // the index: Cycles has the value 5 and stands sixth. A new column therefore goes to the same
    // position in both. Percent columns pass nullptr for the count pointer to reach the percent
    // pointer behind it; a column has at most one of the two.
    static const QList<HealthColumnDef> list = {
        {C::Created, T::DateTime, "CREATED", "read_at"},
        {C::Listing, T::Listing, "LISTING", "listing"},
        {C::Module, T::Module, "MODULE", "module"},
        {C::ChargeCycles, T::Count, "CHARGE_CYCLES", "charge_cycles", &R::chargeCycles},
        {C::DischargeCycles, T::Count, "DISCHARGE_CYCLES", "discharge_cycles", &R::dischargeCycles},
        {C::Cycles, T::Count, "CYCLES", "cycles", &R::cycles},
        {C::HealthPercent, T::Percent, "HEALTH_PERCENT", "health_percent", nullptr, &R::healthPercent},
        {C::ChargePercent, T::Percent, "CHARGE_PERCENT", "charge_percent", nullptr, &R::chargePercent},
        {C::WorstCell, T::Count, "WORST_CELL", "worst_cell", &R::worstCell},
        {C::WorstCellCount, T::Count, "WORST_CELL_COUNT", "worst_cell_count", &R::worstCellCount},
        {C::ShortCircuits, T::Count, "SHORT_CIRCUITS", "short_circuits", &R::shortCircuits},
        {C::Overcurrents, T::Count, "OVERCURRENTS", "overcurrents", &R::overcurrents},
        {C::CellOvervoltages, T::Count, "CELL_OVERVOLTAGES", "cell_overvoltages", &R::cellOvervoltages},
        {C::CellUndervoltages, T::Count, "CELL_UNDERVOLTAGES", "cell_undervoltages", &R::cellUndervoltages},
        {C::TemperatureTrips, T::Count, "TEMPERATURE_TRIPS", "temperature_trips", &R::temperatureTrips},
        {C::Shutdowns, T::Count, "SHUTDOWNS", "shutdowns", &R::shutdowns},
        {C::Stack, T::Stack, "STACK", "stack"},
        {C::UtcOffset, T::Offset, "UTC_OFFSET", {}},
    };
    return list;
}

QString HealthSchema::listingName(HealthRecord::Listing listing)
{
    // ModuleStats shares the final return with any value outside the enum.
    switch (listing) {
    case Listing::ModuleStats:
        break;
    case Listing::CellHealth:
        return QStringLiteral("soh");
    case Listing::System:
        return QStringLiteral("pwrsys");
    }
    return QStringLiteral("stat");
}

bool HealthSchema::listingNamed(const QString& name, HealthRecord::Listing* listing)
{
    // Searches through listingName(), so the two directions cannot disagree; a new listing must be
    // added to this list to be found. For an unknown name `listing` is left untouched.
    for (const Listing each : {Listing::ModuleStats, Listing::CellHealth, Listing::System}) {
        if (listingName(each) == name) {
            *listing = each;
            return true;
        }
    }
    return false;
}

QVariant HealthSchema::value(const HealthColumnDef& def, const HealthRecord& record)
{
    if (def.type == HealthColumnDef::Type::Module)
        return record.module;
    if (def.count)
        return record.*def.count ? QVariant(*(record.*def.count)) : QVariant();
    if (def.percent)
        return record.*def.percent ? QVariant(*(record.*def.percent)) : QVariant();
    // The time, listing, stack and offset columns have neither pointer and end here with an empty
    // value; HealthWriter binds those four itself.
    return QVariant();
}

void HealthSchema::setValue(const HealthColumnDef& def, HealthRecord& record, const QVariant& value)
{
    bool ok = false;
    if (def.type == HealthColumnDef::Type::Module) {
        // The module has no empty state: a value that does not convert gives 0.
        record.module = value.toInt();
    } else if (def.count) {
        const int n = value.toInt(&ok);
        // NULL is tested for on its own, since a null variant that carries a type can convert to 0
        // and still report success.
        record.*def.count = value.isNull() || !ok ? std::nullopt : std::optional<int>(n);
    } else if (def.percent) {
        const double n = value.toDouble(&ok);
        record.*def.percent = value.isNull() || !ok ? std::nullopt : std::optional<double>(n);
    }
}
