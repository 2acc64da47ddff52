#include "MonitorSettings.h"

#include "core/console/Poller.h"
#include "IniFile.h"
#include "SettingsFormats.h"

#include <algorithm>

using namespace SettingsFormats;

namespace {
const QString PollKey = QStringLiteral("pollInterval");
const QString ReconnectKey = QStringLiteral("reconnect");
} // namespace

MonitorOptions MonitorSettings::read(const IniFile& ini)
{
    MonitorOptions options;
    if (const auto text = ini.read(Section, PollKey))
        options.pollInterval = std::clamp(readInteger(*text).value_or(0), 0, Poller::MaxIntervalS);
    if (const auto text = ini.read(Section, ReconnectKey))
        options.reconnect = readOwnFlag(*text).value_or(false);
    options.alarms = AlarmSettings::read(ini);
    return options;
}

void MonitorSettings::write(IniFile& ini, const MonitorOptions& options)
{
    AlarmSettings::write(ini, options.alarms);
    const bool inFile = ini.read(Section, PollKey) || ini.read(Section, ReconnectKey);
    if (options.isDefault() && !inFile)
        return;
    ini.write(Section, PollKey, QString::number(options.pollInterval));
    ini.write(Section, ReconnectKey, writeOwnFlag(options.reconnect));
}
