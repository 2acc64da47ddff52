#pragma once

#include "core/settings/NotifyOptions.h"

class IniFile;

// The viewer's notifications: off until the owner turns them on, and the
// channels, under the logger's option names. Secrets stay in the files the
// options name; none is ever kept here.
struct NotifySetup
{
    bool on = false;
    NotifyOptions channels;

    bool operator==(const NotifySetup&) const = default;
};

// The section [Notify] of the settings file. Its keys are written only once
// they leave their defaults (or the file has them already), so a file of a
// viewer that never used notifications stays as it was.
class NotifySettings
{
public:
    static inline const QString Section = QStringLiteral("Notify");
    static inline const QString OnKey = QStringLiteral("on");

    // What the file holds, as it holds it; NotifyOptions::check says
    // whether it makes sense when it is used.
    static NotifySetup read(const IniFile& ini);
    static void write(IniFile& ini, const NotifySetup& setup);
};
