#pragma once

#include "AlarmSettings.h"
#include "NotifySettings.h"

#include <QString>

class IniFile;

struct MonitorOptions
{
    // Seconds between polls after the first one; 0: no polling.
    int pollInterval = 0;
    bool reconnect = false;
    // Minutes between cell sweeps; 0: none. A key of its own, written only
    // once it has been set.
    int cellInterval = 0;
    // The stack id the readings are stored under; empty: the console's
    // barcode once "info" has named it. A key of its own, written once set.
    QString stack;
    // Kept in a section of their own.
    AlarmOptions alarms;
    // Likewise: where the viewer tells the owner of its alarms.
    NotifySetup notify;

    bool isDefault() const { return pollInterval == 0 && !reconnect; }
    bool cellIntervalIsDefault() const { return cellInterval == 0; }
};

// The section [Monitor] of the settings file. It is written only once an
// option has left its default (or the file has it already), so a file saved
// by a viewer that never used them stays as it was.
class MonitorSettings
{
public:
    static inline const QString Section = QStringLiteral("Monitor");

    static MonitorOptions read(const IniFile& ini);
    static void write(IniFile& ini, const MonitorOptions& options);
};
