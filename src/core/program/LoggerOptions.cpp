/*
 * Builds the logger's options from built-in defaults, a config file and the command line, and
 * checks them on the way. parse() gathers the settings in one map under their key names: the
 * file's values go in first and the command line's replace them, so one set of checks serves both
 * sources. The first problem found ends the parsing with an Error outcome whose text is ready to
 * print. The same key lists feed the command-line parser and the check of the config file's keys,
 * which keeps the names alike in both.
 */
#include "LoggerOptions.h"

#include "AlarmLimitOptions.h"
#include "CommandLine.h"
#include "core/console/CellSweepPlan.h"
#include "core/storage/DatabaseSession.h"
#include "core/records/StackName.h"
#include "core/settings/NotifyOptions.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

using Key = OptionKey;

// Each row is the option's name, the name of its value and its help. A new row is accepted on the
// command line and in the config file at once, but has no effect until parse() reads its key from
// the map. The defaults in the help are plain words, so change them together with the values used
// in parse() and LoggerOptions.
const Key Keys[] = {
    {"port", "PORT",
     "Serial port (/dev/ttyUSB0, a /dev/serial/by-id name) or network console (tcp://host:port, "
     "rfc2217://host:port)."},
    {"interval", "SECONDS", "Seconds between polls (default 10)."},
    {"cell-interval", "MINUTES", "Minutes between cell sweeps (default 5, 0: none)."},
    {"health", "MINUTES", "Minutes between health rounds (pwrsys, stat N, soh N, one a poll; default 0: none)."},
    {"database", "URL", "sqlite:FILE (relative to the state folder; default sqlite:readings.db) or postgresql://host:port/db."},
    {"mqtt", "URL", "Broker to publish to: mqtt://host:port or mqtts://host:port (none: no publishing)."},
    {"mqtt-user", "USER", "User name at the broker."},
    {"mqtt-password-file", "FILE", "File holding the broker password (never give it on the command line)."},
    {"mqtt-ca-file", "FILE", "Certificate authorities for mqtts:// (default: the system's)."},
    {"topic", "PREFIX", "Topic prefix (default qvl/<stack id>)."},
    {"discovery-prefix", "PREFIX", "Home Assistant discovery prefix (default homeassistant)."},
    {"export", "FOLDER", "Append the readings of every poll to a CSV day file in this folder."},
    {"state-dir", "FOLDER", "Folder of the database file, the waiting readings and the credential file."},
    {"stack", "NAME", "The stack's id in the database and at the broker (default: the console's barcode)."},
    {"keep-days", "DAYS",
     "Delete the stack's readings, cells and alarms older than this (default: keep all)."},
};

// The logger's own keys and those of the parts it reads options for.
const QList<Key>& allKeys()
{
    static const QList<Key> keys =
        QList<Key>(std::begin(Keys), std::end(Keys)) + NotifyOptions::keys() + AlarmLimitOptions::keys();
    return keys;
}

// A value as an error may quote it: its first line, and not much of that.
QString quoted(const QString& value)
{
    constexpr qsizetype Longest = 40;
    const QString line = value.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Text is also cut when further lines follow the first: "abc" with a second line under it is
    // quoted as "abc...", and a single line of 45 characters as its first 40 and the dots.
    const bool cut = line.size() > Longest || line.size() < value.trimmed().size();
    return QLatin1Char('"') + line.left(Longest) + (cut ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// A yes/no setting: nothing else is taken for either.
std::optional<bool> yesOrNo(const QString& text)
{
    for (const char* yes : {"1", "yes", "true", "on"}) {
        if (text.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    // The empty text counts as no, because parse() looks up a missing "once" or "wake" as an empty
    // text.
    for (const char* no : {"0", "no", "false", "off", ""}) {
        if (text.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

// A variable that is not set reads as an empty text, so callers treat unset and empty alike and go
// on to their next choice.
QString env(const QMap<QString, QString>& environment, const char* name)
{
    return environment.value(QString::fromLatin1(name));
}

// With XDG_CONFIG_HOME empty and HOME=/home/pi this gives
// /home/pi/.config/qvl-battery-logger.conf.
QString defaultConfig(const QMap<QString, QString>& environment)
{
    QString base = env(environment, "XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = env(environment, "HOME") + QStringLiteral("/.config");
    return base + QStringLiteral("/qvl-battery-logger.conf");
}

// Tries STATE_DIRECTORY, then XDG_STATE_HOME, then HOME. The first is used as it stands, as it
// already is the service's own folder; the other two are shared bases, so the logger's folder name
// is added. STATE_DIRECTORY may list several folders with colons between them:
// "/var/lib/a:/var/lib/b" gives /var/lib/a.
QString defaultStateDir(const QMap<QString, QString>& environment)
{
    // systemd names the folder it made for the service.
    const QString service = env(environment, "STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!service.isEmpty())
        return service;
    QString base = env(environment, "XDG_STATE_HOME");
    if (base.isEmpty())
        base = env(environment, "HOME") + QStringLiteral("/.local/state");
    return base + QStringLiteral("/qvl-battery-logger");
}

// "key = value" lines; '#' or ';' starts a comment line.
QMap<QString, QString> readConfig(const QString& path, bool mustExist, QString& error)
{
    QMap<QString, QString> values;
    QFile file(path);
    // A missing file is an error only when the user named it; the default file may be absent,
    // which leaves the map empty. A file that exists but cannot be opened is an error in both
    // cases.
    if (!file.exists()) {
        if (mustExist)
            error = QStringLiteral("Cannot read %1: no such file").arg(path);
        return values;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return values;
    }
    // Counts blank and comment lines too, so the number in an error is the one an editor shows.
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        // Only the first '=' divides the line: "topic = a=b" gives the key "topic" and the value
        // "a=b". Without any '=' the position is -1, left() then returns the whole line as the
        // key, and the test of `equals` below refuses it even if it is a known name such as
        // "once".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed().toLower();
        // A secret that has a file key of its own: "mqtt-password", "notify-ntfy-token", ...
        const QString last = key.section(QLatin1Char('-'), -1);
        // Comes before the test for unknown keys, which would refuse "mqtt-password" too, but
        // without pointing to "mqtt-password-file". A key whose "-file" form is not a setting
        // falls through to that test.
        if (QStringList{"password", "token", "secret"}.contains(last) &&
            LoggerOptions::keys().contains(key + QStringLiteral("-file"))) {
            error = QStringLiteral("%1 line %2: give the %3 in a file of its own (%4-file)")
                        .arg(path)
                        .arg(number)
                        .arg(last, key);
            return {};
        }
        if (equals < 0 || !LoggerOptions::keys().contains(key)) {
            // Only the key is quoted: the value may be a secret in the wrong place.
            error = QStringLiteral("%1 line %2: not a setting of the logger: %3")
                        .arg(path)
                        .arg(number)
                        .arg(quoted(equals < 0 ? line : key));
            return {};
        }
        // A repeated key keeps its last value. "interval =" is stored as an empty text, so the key
        // counts as given and the number check in parse() refuses it.
        values.insert(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

// Starts from fresh options, so nothing parsed before the problem reaches the caller: the fields
// other than outcome and text hold their defaults.
LoggerOptions failed(const QString& text)
{
    LoggerOptions options;
    options.outcome = LoggerOptions::Outcome::Error;
    options.text = QStringLiteral("qvl-battery-logger: %1\nTry 'qvl-battery-logger --help' for more information.\n")
                       .arg(text);
    return options;
}

} // namespace

// "once" and "wake" take no value on the command line and so have no row in the key table; they
// are added here to let a config file set them.
const QStringList& LoggerOptions::keys()
{
    static const QStringList names = [] {
        QStringList list{QStringLiteral("once"), QStringLiteral("wake")};
        for (const Key& key : allKeys())
            list << QString::fromLatin1(key.name);
        return list;
    }();
    return names;
}

// The order of the steps matters. Help and version are answered before the config file is read, so
// a broken file cannot block them. The command line must go into the map after the file's values
// to win over them, and the checks must follow both.
LoggerOptions LoggerOptions::parse(const QStringList& arguments, const QMap<QString, QString>& environment)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Polls the text console of a lithium battery stack's management unit without a window, stores "
        "every reading and publishes them to an MQTT broker with Home Assistant discovery."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Config file (default $XDG_CONFIG_HOME/qvl-battery-logger.conf)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption once(QStringLiteral("once"), QStringLiteral("Poll once, print the readings and end."));
    const QCommandLineOption wake(
        QStringLiteral("wake"),
        QStringLiteral("Wake the console at every opening: the wake-up frame at 1200 baud, then the set speed."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(config);
    parser.addOption(once);
    parser.addOption(wake);
    // Kept beside the parser so that the values given can be copied into the map later by option
    // name, without listing the options again.
    QList<QCommandLineOption> valued;
    for (const Key& key : allKeys()) {
        valued.append(QCommandLineOption(QString::fromLatin1(key.name), QString::fromLatin1(key.help),
                                         QString::fromLatin1(key.valueName)));
        parser.addOption(valued.last());
    }
    if (!parser.parse(arguments))
        return failed(parser.errorText());
    LoggerOptions options;
    if (parser.isSet(help)) {
        options.outcome = Outcome::Help;
        options.text = parser.helpText();
        return options;
    }
    if (parser.isSet(version)) {
        options.outcome = Outcome::Version;
        options.text = QStringLiteral("qvl-battery-logger %1\n").arg(CommandLine::version());
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        return failed(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    // A file named with --config must exist; the default one need not.
    const bool named = parser.isSet(config);
    const QString configPath = named ? parser.value(config) : defaultConfig(environment);
    QString error;
    QMap<QString, QString> values = readConfig(configPath, named, error);
    if (!error.isEmpty())
        return failed(error);
    // An absent default file gives no error above, so its path is recorded only when the file is
    // there.
    if (QFileInfo::exists(configPath))
        options.configFile = configPath;
    // Only options really given are copied, otherwise an absent one would wipe out the file's
    // value with an empty text. An option given twice counts with its last value.
    for (const QCommandLineOption& option : std::as_const(valued)) {
        if (parser.isSet(option))
            values.insert(option.names().first(), parser.value(option));
    }
    // The command line can only switch these on: "wake = yes" in the file has no option that turns
    // it off.
    for (const QCommandLineOption* flag : {&once, &wake}) {
        if (parser.isSet(*flag))
            values.insert(flag->names().first(), QStringLiteral("1"));
    }

    // The default stands in only for a missing key; a key present with an empty value stays empty.
    options.stateDir = values.value(QStringLiteral("state-dir"), defaultStateDir(environment));
    options.port = values.value(QStringLiteral("port"));
    // A whole number within its range, or the error that says which.
    const auto readNumber = [&values](const QString& key, int least, int most, const char* unit, int& number) {
        // An empty text means no problem. A missing key leaves `number` untouched, so the default
        // from LoggerOptions stays.
        if (!values.contains(key))
            return QString();
        bool ok = false;
        // Written before the range is checked, which does no harm since a problem makes parse()
        // return fresh options. For example "interval = 0" converts but lies below 1, giving:
        // interval must be 1 to 3600 seconds, not "0".
        number = values.value(key).toInt(&ok);
        if (ok && number >= least && number <= most)
            return QString();
        return QStringLiteral("%1 must be %2 to %3 %4, not %5")
            .arg(key)
            .arg(least)
            .arg(most)
            .arg(QLatin1String(unit), quoted(values.value(key)));
    };
    // All four numbers are read while the list is built; the first problem in list order is the
    // one reported.
    for (const QString& problem :
         {readNumber(QStringLiteral("interval"), 1, MaxIntervalS, "seconds", options.intervalS),
          readNumber(QStringLiteral("health"), 0, MaxHealthMin, "minutes", options.healthMin),
          readNumber(QStringLiteral("cell-interval"), 0, CellSweepPlan::MaxIntervalMin, "minutes",
                     options.cellIntervalMin),
          readNumber(QStringLiteral("keep-days"), 0, MaxKeepDays, "days", options.keepDays)}) {
        if (!problem.isEmpty())
            return failed(problem);
    }
    options.database = values.value(QStringLiteral("database"), QStringLiteral("sqlite:readings.db"));
    // Neither refusal quotes the value: a connect string may hold a password.
    if (const auto refused = DatabaseTarget::refusal(options.database))
        return failed(QStringLiteral("the database address holds a password or a query part; give "
                                     "postgresql://host:port/db and keep the password in the credential file "
                                     "of the state folder"));
    // Reached only by addresses the refusal above let through, so one with a password gets the
    // advice about the credential file first.
    if (!options.database.startsWith(QLatin1String("sqlite:")) &&
        !options.database.startsWith(QLatin1String("postgresql://")))
        return failed(QStringLiteral("database must be sqlite:FILE or postgresql://host:port/db"));
    options.mqttUrl = values.value(QStringLiteral("mqtt"));
    if (!options.mqttUrl.isEmpty() && !options.mqttUrl.startsWith(QLatin1String("mqtt://")) &&
        !options.mqttUrl.startsWith(QLatin1String("mqtts://")))
        return failed(QStringLiteral("mqtt must be mqtt://host:port or mqtts://host:port"));
    options.mqttUser = values.value(QStringLiteral("mqtt-user"));
    options.mqttPasswordFile = values.value(QStringLiteral("mqtt-password-file"));
    options.mqttCaFile = values.value(QStringLiteral("mqtt-ca-file"));
    options.topic = values.value(QStringLiteral("topic"));
    // Passes the member's own value as the fallback, so the default is written only in
    // LoggerOptions.
    options.discoveryPrefix = values.value(QStringLiteral("discovery-prefix"), options.discoveryPrefix);
    options.exportDir = values.value(QStringLiteral("export"));
    if (const QString problem = NotifyOptions::read(values, options.notify); !problem.isEmpty())
        return failed(problem);
    if (const QString problem = AlarmLimitOptions::read(values, options.alarms); !problem.isEmpty())
        return failed(problem);
    options.stack = values.value(QStringLiteral("stack"));
    // Checked only when the key is given; without it the empty name stands for the console's
    // barcode.
    if (values.contains(QStringLiteral("stack")) && !StackName::isValid(options.stack))
        return failed(QStringLiteral("stack must be 1 to %1 letters, digits, '_' or '-', not %2")
                          .arg(StackName::MaxLength)
                          .arg(quoted(options.stack)));
    // A flag set on the command line arrives here as "1", one from the file as written, and a
    // missing one as an empty text, which yesOrNo() takes as no.
    for (const auto& [key, flag] : {std::pair{QStringLiteral("once"), &options.once},
                                    std::pair{QStringLiteral("wake"), &options.wake}}) {
        const std::optional<bool> value = yesOrNo(values.value(key));
        if (!value)
            return failed(QStringLiteral("%1 must be yes or no, not %2").arg(key, quoted(values.value(key))));
        *flag = *value;
    }
    // Checked last, so a wrong setting is reported before a missing port. The message names the
    // config path even when no file is there, which tells the user where to create it.
    if (options.port.isEmpty())
        return failed(QStringLiteral("no port: give --port or a \"port =\" line in %1").arg(configPath));
    return options;
}
