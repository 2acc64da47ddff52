/*
 * Turns the program's arguments into one outcome while constructing, then answers from what it
 * stored. The constructor stops at the first finding that ends the run, so the port and the
 * memory-store flag are filled in only when the outcome stays Run. text() words the outcome, and
 * print() sends that text to the right stream and gives the exit code. asksForTextOnly() works on
 * the raw arguments without a parser and shares only the name lists with the constructor.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {
// The parser and asksForTextOnly() both use these lists, so a name added here is known to both.
const QStringList HelpNames{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")};
const QStringList VersionNames{QStringLiteral("v"), QStringLiteral("version")};
} // namespace

CommandLine::CommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Monitor for a stack of lithium battery modules whose management unit has a "
                       "text console on a serial line."));
    const QCommandLineOption help(HelpNames, QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version(VersionNames, QStringLiteral("Displays version information."));
    const QCommandLineOption memoryStore(
        MemoryStoreOption, QStringLiteral("Keeps the readings in the memory store for this run, without the "
                                          "database the settings choose; the settings stay as they are."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(memoryStore);
    parser.addPositionalArgument(
        QStringLiteral("port"),
        QStringLiteral("Serial port for this run instead of the saved one, such as /dev/ttyUSB0 or a name "
                       "from /dev/serial/by-id. Save keeps it."),
        QStringLiteral("[port]"));
    if (!parser.parse(arguments)) {
        m_outcome = Outcome::Error;
        m_error = parser.errorText();
        return;
    }
    // Asked before the positional arguments are counted: "--help a b" shows the help, not the
    // error about two ports.
    if (parser.isSet(help)) {
        m_outcome = Outcome::Help;
        // Kept as text because the parser ends with the constructor.
        m_help = parser.helpText();
        return;
    }
    if (parser.isSet(version)) {
        m_outcome = Outcome::Version;
        return;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        m_outcome = Outcome::Error;
        m_error =
            QStringLiteral("Only one port can be given; found %1").arg(positional.join(QLatin1Char(' ')));
        return;
    }
    if (!positional.isEmpty())
        m_port = positional.first();
    m_memoryStore = parser.isSet(memoryStore);
}

QString CommandLine::text() const
{
    switch (m_outcome) {
    case Outcome::Help:
        return m_help;
    case Outcome::Version:
        return QStringLiteral("qvl-battery-viewer %1\n").arg(version());
    case Outcome::Error:
        return QStringLiteral(
                   "qvl-battery-viewer: %1\nTry 'qvl-battery-viewer --help' for more information.\n")
            .arg(m_error);
    case Outcome::Run:
        break;
    }
    return {};
}

bool CommandLine::asksForTextOnly(const QStringList& arguments)
{
    for (const QString& argument : arguments.mid(1)) {
        // After "--" the parser takes everything as positional, so "-- -h" asks for no help.
        if (argument == QLatin1String("--"))
            break;
        QString name = argument;
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        // At least one dash must have been stripped, so a port named "help" does not count.
        if (name != argument && (HelpNames.contains(name) || VersionNames.contains(name)))
            return true;
    }
    return false;
}

QString CommandLine::version()
{
    return QStringLiteral(QVL_VERSION);
}

int CommandLine::print() const
{
    const bool error = m_outcome == Outcome::Error;
    std::fputs(text().toLocal8Bit().constData(), error ? stderr : stdout);
    return error ? 1 : 0;
}
