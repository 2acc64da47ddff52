/*
 * Moves the alarm options between memory and their section of the settings file. Reading starts
 * from the defaults and replaces only what the file has, bringing plain numbers into range.
 * Writing leaves out options that are at their default and not yet in the file, and changes the
 * IniFile only in memory, so the caller has to save it.
 */
#include "AlarmSettings.h"

#include "IniFile.h"
#include "SettingsFormats.h"

#include <algorithm>

using namespace SettingsFormats;

namespace {
const QString SpreadKey = QStringLiteral("cellSpreadMv");
const QString NotifyKey = QStringLiteral("notify");
const QString SpreadHysteresisKey = QStringLiteral("cellSpreadHysteresisMv");
const QString FullChargeKey = QStringLiteral("fullChargeDays");

// A key that differs from its default, or that the file has already.
void writeKey(IniFile& ini, const QString& key, const QString& text, bool isDefault)
{
    // Without the second test a value set back to its default would keep its old text in the file:
    // with 60 days there and 30 chosen, 60 would be read again.
    if (!isDefault || ini.read(AlarmSettings::Section, key))
        ini.write(AlarmSettings::Section, key, text);
}
} // namespace

AlarmOptions AlarmSettings::read(const IniFile& ini)
{
    AlarmOptions options;
    if (const auto text = ini.read(Section, SpreadKey)) {
        // Text that gives no integer becomes the default, a number out of range the nearest bound:
        // 5000 becomes 2000, and 0 becomes 1.
        options.cellSpreadMv = std::clamp(readInteger(*text).value_or(AlarmOptions::DefaultCellSpreadMv), 1,
                                          AlarmOptions::MaxCellSpreadMv);
    }
    if (const auto text = ini.read(Section, NotifyKey))
        options.notify = readOwnFlag(*text).value_or(false);
    if (const auto text = ini.read(Section, SpreadHysteresisKey)) {
        options.spreadHysteresisMv =
            std::clamp(readInteger(*text).value_or(AlarmOptions::DefaultSpreadHysteresisMv), 0,
                       AlarmOptions::MaxSpreadHysteresisMv);
    }
    if (const auto text = ini.read(Section, FullChargeKey)) {
        options.fullChargeDays = std::clamp(readInteger(*text).value_or(AlarmOptions::DefaultFullChargeDays),
                                            0, AlarmOptions::MaxFullChargeDays);
    }
    // A limit the file garbles stays off.
    for (const LimitDefinition& definition : AlarmLimits::definitions()) {
        // Unlike the numbers above, a limit out of range is not brought to its bound: 6000 for
        // cellVoltageHighMv leaves that limit off.
        if (const auto text = ini.read(Section, QString::fromLatin1(definition.key)))
            options.limits[definition.kind] =
                AlarmLimits::read(definition, *text)
                    .value_or(AlarmLimit{false, definition.value, definition.hysteresis});
    }
    return options;
}

void AlarmSettings::write(IniFile& ini, const AlarmOptions& options)
{
    const AlarmOptions defaults;
    // Either key in the file, or either option changed, writes both: switching on just notify also
    // writes the spread of 100.
    const bool pairInFile = ini.read(Section, SpreadKey) || ini.read(Section, NotifyKey);
    if (options.cellSpreadMv != defaults.cellSpreadMv || options.notify != defaults.notify || pairInFile) {
        ini.write(Section, SpreadKey, QString::number(options.cellSpreadMv));
        ini.write(Section, NotifyKey, writeOwnFlag(options.notify));
    }
    writeKey(ini, SpreadHysteresisKey, QString::number(options.spreadHysteresisMv),
             options.spreadHysteresisMv == defaults.spreadHysteresisMv);
    writeKey(ini, FullChargeKey, QString::number(options.fullChargeDays),
             options.fullChargeDays == defaults.fullChargeDays);
    // The comparison covers the numbers too, so an off limit with changed numbers is written, as
    // "off".
    for (const LimitDefinition& definition : AlarmLimits::definitions())
        writeKey(ini, QString::fromLatin1(definition.key),
                 AlarmLimits::write(options.limits[definition.kind]),
                 options.limits[definition.kind] == defaults.limits[definition.kind]);
}
