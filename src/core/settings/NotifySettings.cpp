/*
 * Carries the viewer's notification setup between the settings file and memory, looping over the
 * shared option names and leaving the conversion to parse() and values().
 */
#include "NotifySettings.h"

#include "IniFile.h"
#include "SettingsFormats.h"

using namespace SettingsFormats;

NotifySetup NotifySettings::read(const IniFile& ini)
{
    NotifySetup setup;
    // An unreadable flag counts as off, like a missing one.
    if (const auto text = ini.read(Section, OnKey))
        setup.on = readOwnFlag(*text).value_or(false);
    QMap<QString, QString> values;
    for (const OptionKey& key : NotifyOptions::keys()) {
        const QString name = QString::fromLatin1(key.name);
        if (const auto text = ini.read(Section, name))
            values.insert(name, *text);
    }
    // A value that makes no sense is kept as it is, for the owner to mend.
    NotifyOptions::parse(values, setup.channels);
    return setup;
}

void NotifySettings::write(IniFile& ini, const NotifySetup& setup)
{
    if (setup.on || ini.read(Section, OnKey))
        ini.write(Section, OnKey, writeOwnFlag(setup.on));
    const QMap<QString, QString> values = setup.channels.values();
    for (const OptionKey& key : NotifyOptions::keys()) {
        const QString name = QString::fromLatin1(key.name);
        // An option cleared since the last save is overwritten with an empty text, so its old
        // value does not return on the next read.
        if (values.contains(name) || ini.read(Section, name))
            ini.write(Section, name, values.value(name));
    }
}
