#pragma once

#include "core/settings/NotifyOptions.h"
#include "core/settings/AlarmSettings.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What the unattended logger is told: each option of its command line is also
// a key of its config file ("interval = 10"); the command line wins. Secrets
// never come from the command line: the MQTT password from a file of its own,
// the database password from the credential file, as the viewer keeps it.
struct LoggerOptions
{
    static constexpr int DefaultIntervalS = 10;
    static constexpr int MaxIntervalS = 3600;
    static constexpr int DefaultCellIntervalMin = 5;
    static constexpr int MaxHealthMin = 1440;

    enum class Outcome { Run, Help, Version, Error };

    Outcome outcome = Outcome::Run;
    QString text; // what Help, Version and Error print

    QString configFile; // the one read, empty when none
    QString stateDir;   // database file, waiting readings, credential file
    QString port;
    int intervalS = DefaultIntervalS;
    int cellIntervalMin = DefaultCellIntervalMin; // 0: no cell sweep
    int healthMin = 0; // minutes between health rounds; 0: none
    QString database; // "sqlite:FILE" (relative to stateDir) or "postgresql://host:port/db"
    QString mqttUrl;  // empty: no broker
    QString mqttUser;
    QString mqttPasswordFile;
    QString mqttCaFile;
    QString topic;           // empty: "qvl/<stack id>"
    QString discoveryPrefix = QStringLiteral("homeassistant");
    QString exportDir;       // empty: no CSV day files
    NotifyOptions notify;
    AlarmOptions alarms; // the spread and the owner's limits
    QString stack;           // empty: the console's barcode
    int keepDays = 0;        // 0: every reading is kept
    static constexpr int MaxKeepDays = 36500;
    bool once = false;
    // Wake the console at every opening, before asking it (ConsoleWakeUp);
    // without it a console silent since the opening is woken after its silence.
    bool wake = false;

    // `arguments` with the program's path first; `environment` as in
    // QProcessEnvironment (XDG_CONFIG_HOME, XDG_STATE_HOME, STATE_DIRECTORY, HOME).
    static LoggerOptions parse(const QStringList& arguments, const QMap<QString, QString>& environment);
    // The keys a config file may hold.
    static const QStringList& keys();
};
