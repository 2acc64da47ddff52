/*
 * Loads and stores the cell spread limit and the notification flag in their INI section; a missing
 * key keeps its default, and write() adds nothing while both options are default and neither key
 * exists.
 */
#include "AlarmSettings.h"

#include "IniFile.h"
#include "SettingsFormats.h"

#include <algorithm>

using namespace SettingsFormats;

namespace {
const QString SpreadKey = QStringLiteral("cellSpreadMv");
const QString NotifyKey = QStringLiteral("notify");
} // namespace

AlarmOptions AlarmSettings::read(const IniFile& ini)
{
    AlarmOptions options;
    if (const auto text = ini.read(Section, SpreadKey)) {
        // Unreadable text gives the default of 100; numbers are forced into 1 to 2000, so 0
        // becomes 1 and 5000 becomes 2000.
        options.cellSpreadMv = std::clamp(readInteger(*text).value_or(AlarmOptions::DefaultCellSpreadMv), 1,
                                          AlarmOptions::MaxCellSpreadMv);
    }
    if (const auto text = ini.read(Section, NotifyKey))
        options.notify = readOwnFlag(*text).value_or(false);
    return options;
}

void AlarmSettings::write(IniFile& ini, const AlarmOptions& options)
{
    const bool inFile = ini.read(Section, SpreadKey) || ini.read(Section, NotifyKey);
    if (options.isDefault() && !inFile)
        return;
    ini.write(Section, SpreadKey, QString::number(options.cellSpreadMv));
    ini.write(Section, NotifyKey, writeOwnFlag(options.notify));
}
