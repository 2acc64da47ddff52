#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

struct StackUpdate;

// One stored row of a health listing: a module's counters ("stat N"), its
// cells' health ("soh N") or the system's health ("pwrsys"). What the
// console did not give stays empty.
struct HealthRecord
{
    // Which listing the row is of; the system's row has module 0.
    enum class Listing { ModuleStats, CellHealth, System };

    QDateTime readAt;
    QString stack;
    Listing listing = Listing::ModuleStats;
    int module = 0;
    std::optional<int> chargeCycles;     // "Charge Cnt."
    std::optional<int> dischargeCycles;  // "Discharge Cnt."
    std::optional<int> cycles;           // "CYCLE Times"
    std::optional<double> healthPercent; // "SOH", "System SOH"
    std::optional<double> chargePercent; // "Pwr Percent", "System SOC"
    // Of "soh N": the cell with the highest health count, and that count.
    std::optional<int> worstCell;
    std::optional<int> worstCellCount;
    // Times the module's protection cut its current, by cause.
    std::optional<int> shortCircuits;
    std::optional<int> overcurrents;
    std::optional<int> cellOvervoltages;
    std::optional<int> cellUndervoltages;
    std::optional<int> temperatureTrips;
    std::optional<int> shutdowns;

    bool operator==(const HealthRecord&) const = default;

    // The row of a health listing's update, or none for any other update.
    static std::optional<HealthRecord> of(const StackUpdate& update);
};

// The columns of the table VAVAVURIR_HEALTH.
enum class HealthColumn {
    Created,
    Listing,
    Module,
    ChargeCycles,
    DischargeCycles,
    Cycles,
    HealthPercent,
    ChargePercent,
    WorstCell,
    WorstCellCount,
    ShortCircuits,
    Overcurrents,
    CellOvervoltages,
    CellUndervoltages,
    TemperatureTrips,
    Shutdowns,
    Stack,
    UtcOffset
};

// One column of a stored health row and what each place calls it.
struct HealthColumnDef
{
    // Count: a whole number; Percent: a real number; both NULL where the listing had none.
    enum class Type { DateTime, Listing, Module, Count, Percent, Stack, Offset };

    HealthColumn column;
    Type type;
    QString sqlName;
    // Key in the file of entries waiting for the database; empty: not kept there.
    QString waitingKey;
    std::optional<int> HealthRecord::*count = nullptr;
    std::optional<double> HealthRecord::*percent = nullptr;
};

// The one definition of a stored health row's columns.
class HealthSchema
{
public:
    static inline const QString Table = QStringLiteral("VAVAVURIR_HEALTH");

    static const QList<HealthColumnDef>& columns();
    static const HealthColumnDef& column(HealthColumn column) { return columns()[int(column)]; }
    static QString sqlName(HealthColumn column) { return HealthSchema::column(column).sqlName; }
    // The listing as the table names it: the command's word ("stat", "soh", "pwrsys").
    static QString listingName(HealthRecord::Listing listing);
    static bool listingNamed(const QString& name, HealthRecord::Listing* listing);
    // A value column's value (a count, a percent, the module), NULL where empty.
    static QVariant value(const HealthColumnDef& def, const HealthRecord& record);
    static void setValue(const HealthColumnDef& def, HealthRecord& record, const QVariant& value);
};
