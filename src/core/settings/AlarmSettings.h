#pragma once

#include "AlarmLimits.h"

#include <QString>

class IniFile;

struct AlarmOptions
{
    static constexpr int DefaultCellSpreadMv = 100;
    static constexpr int MaxCellSpreadMv = 2000;
    static constexpr int DefaultSpreadHysteresisMv = 10;
    static constexpr int MaxSpreadHysteresisMv = 500;
    static constexpr int DefaultFullChargeDays = 30;
    static constexpr int MaxFullChargeDays = 365;

    // A module whose cells differ by more than this raises an alarm, cleared
    // once they are within it by the hysteresis.
    int cellSpreadMv = DefaultCellSpreadMv;
    int spreadHysteresisMv = DefaultSpreadHysteresisMv;
    // A raised alarm also goes to the desktop's notifications.
    bool notify = false;
    // The owner's own limits, all off at first.
    AlarmLimits limits;
    // An alarm when the stack has not been full for this many days; 0: none.
    int fullChargeDays = DefaultFullChargeDays;

    bool isDefault() const { return *this == AlarmOptions(); }
    bool operator==(const AlarmOptions&) const = default;
};

// The section [Alarms] of the settings file, written only once an option has
// left its default (or the file has it already), like [Monitor]; the spread
// and the notification as a pair, as they always were, each other key on
// its own.
class AlarmSettings
{
public:
    static inline const QString Section = QStringLiteral("Alarms");

    static AlarmOptions read(const IniFile& ini);
    static void write(IniFile& ini, const AlarmOptions& options);
};
