/*
 * Reads and writes the monitor's options, handing alarms and notifications to their own classes on
 * the same IniFile. Its own values, when garbled in the file, fall back to 0, off or an empty
 * stack name. write() changes the file only in memory.
 */
#include "MonitorSettings.h"

#include "IniFile.h"
#include "SettingsFormats.h"
#include "core/console/CellSweepPlan.h"
#include "core/console/Poller.h"
#include "core/records/StackName.h"

#include <algorithm>

using namespace SettingsFormats;

namespace {
const QString PollKey = QStringLiteral("pollInterval");
const QString ReconnectKey = QStringLiteral("reconnect");
const QString CellKey = QStringLiteral("cellInterval");
const QString StackKey = QStringLiteral("stack");
} // namespace

MonitorOptions MonitorSettings::read(const IniFile& ini)
{
    MonitorOptions options;
    // A negative interval becomes 0, and one above the poller's maximum becomes that maximum.
    if (const auto text = ini.read(Section, PollKey))
        options.pollInterval = std::clamp(readInteger(*text).value_or(0), 0, Poller::MaxIntervalS);
    if (const auto text = ini.read(Section, ReconnectKey))
        options.reconnect = readOwnFlag(*text).value_or(false);
    if (const auto text = ini.read(Section, CellKey))
        options.cellInterval = std::clamp(readInteger(*text).value_or(0), 0, CellSweepPlan::MaxIntervalMin);
    if (const auto text = ini.read(Section, StackKey)) {
        const QString name = text->trimmed();
        options.stack = StackName::isValid(name) ? name : QString();
    }
    options.alarms = AlarmSettings::read(ini);
    options.notify = NotifySettings::read(ini);
    return options;
}

void MonitorSettings::write(IniFile& ini, const MonitorOptions& options)
{
    AlarmSettings::write(ini, options.alarms);
    NotifySettings::write(ini, options.notify);
    // These two keys go as a pair: if the file has one, both are written.
    const bool inFile = ini.read(Section, PollKey) || ini.read(Section, ReconnectKey);
    if (!options.isDefault() || inFile) {
        ini.write(Section, PollKey, QString::number(options.pollInterval));
        ini.write(Section, ReconnectKey, writeOwnFlag(options.reconnect));
    }
    if (!options.cellIntervalIsDefault() || ini.read(Section, CellKey))
        ini.write(Section, CellKey, QString::number(options.cellInterval));
    // An empty name must overwrite one in the file, or the former stack would come back with the
    // next read.
    if (!options.stack.isEmpty() || ini.read(Section, StackKey))
        ini.write(Section, StackKey, options.stack);
}
