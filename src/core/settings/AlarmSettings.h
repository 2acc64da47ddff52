#pragma once

#include <QString>

class IniFile;

struct AlarmOptions
{
    static constexpr int DefaultCellSpreadMv = 100;
    static constexpr int MaxCellSpreadMv = 2000;

    // A module whose cells differ by more than this raises an alarm.
    int cellSpreadMv = DefaultCellSpreadMv;
    // A raised alarm also goes to the desktop's notifications.
    bool notify = false;

    bool isDefault() const { return cellSpreadMv == DefaultCellSpreadMv && !notify; }
};

// The section [Alarms] of the settings file, written only once an option has
// left its default (or the file has it already), like [Monitor].
class AlarmSettings
{
public:
    static inline const QString Section = QStringLiteral("Alarms");

    static AlarmOptions read(const IniFile& ini);
    static void write(IniFile& ini, const AlarmOptions& options);
};
