/*
 * Dispatches a reply by its command to the matching parser and gathers the outcome in one
 * ReplyReading. Its content holds either the parsed data or CommandUnknown, and `answered` is set
 * on the paths where the console gave a usable answer. Warnings from the parsers are collected
 * beside the content. The checks run from fixed command words to those carrying a module number,
 * and a command matching none comes back with just its command, stack and time filled in.
 */
#include "ReplyReader.h"

#include "CellTableParser.h"
#include "HealthParser.h"
#include "core/console/ConsoleCommands.h"
#include "core/console/ConsoleReply.h"
#include "core/console/ConsoleText.h"

namespace {

// "Unknown command 'unit' - try 'help'": the console's answer to what it lacks.
bool isUnknownCommandReply(const QStringList& lines, const QString& command)
{
    // The closing quote is part of the match, so an answer about a longer command that merely
    // starts the same does not count.
    const QString answer = QStringLiteral("Unknown command '%1'").arg(command);
    for (const QString& line : lines) {
        if (trimLow(line).startsWith(answer))
            return true;
    }
    return false;
}

// The health listings: read where the console knows them.
template <typename Read>
void readHealth(ReplyReading& reading, const QStringList& lines, const QString& word, Read read)
{
    // `word` is the command without its module number: for "stat 3" the answer looked for names
    // 'stat'. `read` runs only when that answer is absent.
    if (isUnknownCommandReply(lines, word)) {
        reading.content = CommandUnknown{};
        return;
    }
    reading.content = read();
    reading.answered = true;
}

bool holdsPowerTable(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (trimLow(line).startsWith(QLatin1String("Power")))
            return true;
    }
    return false;
}

void readModuleTable(ReplyReading& reading, const QStringList& lines, TableKind kind)
{
    const UnitTable table = UnitTableParser::parse(lines, kind);
    // Notices join the warnings here, so a caller gets both in one list.
    reading.warnings << table.warnings << table.notices;
    ModuleTableReading modules{kind, table.readings};
    // The parser knows only the lines, so time and stack are stamped on each module here; all rows
    // of one reply share the same time.
    for (ModuleReading& module : modules.modules) {
        module.created = reading.readAt;
        module.stack = reading.stack;
    }
    reading.content = std::move(modules);
}

void tableUnknown(ReplyReading& reading)
{
    // Meant for "unit" and "pwr" alone: anything but "unit" gets the text that says both are
    // unknown.
    reading.warnings.append(
        reading.command == ConsoleCommands::Unit
            ? QStringLiteral("The console does not know \"unit\"; its modules are read with \"pwr\"")
            : QStringLiteral("The console knows neither \"unit\" nor \"pwr\"; no readings"));
    reading.content = CommandUnknown{};
}

} // namespace

ReplyReading ReplyReader::read(const ConsoleReply& reply, const QString& stack, const QDateTime& readAt)
{
    ReplyReading reading;
    reading.command = reply.command;
    reading.stack = stack;
    reading.readAt = readAt;
    const QStringList lines = removeEmptyLines(reply.lines);
    if (reply.command == ConsoleCommands::Unit) {
        if (isUnknownCommandReply(lines, ConsoleCommands::Unit)) {
            tableUnknown(reading);
        } else {
            readModuleTable(reading, lines, TableKind::Unit);
            reading.answered = true;
        }
    } else if (reply.command == ConsoleCommands::Power) {
        if (isUnknownCommandReply(lines, ConsoleCommands::Power)) {
            tableUnknown(reading);
            return reading;
        }
        // Only a power table replaces the readings; a stack without one keeps them.
        if (holdsPowerTable(lines))
            readModuleTable(reading, lines, TableKind::Power);
        else
            reading.warnings.append(QStringLiteral("The pwr reply holds no power table; the readings are kept"));
        // Set even without a power table: the console did know the command, although the reading
        // then has a warning and no modules.
        reading.answered = true;
    } else if (reply.command == ConsoleCommands::Info) {
        // The lines are handed on unparsed, and `answered` is not set for this command.
        reading.content = DeviceInfo{lines};
    } else if (reply.command == ConsoleCommands::Stat) {
        // Plain "stat" goes to StatParser; "stat N" is a different listing and is handled further
        // down.
        reading.content = StatParser::parse(lines);
        reading.answered = true;
    } else if (reply.command == ConsoleCommands::SystemHealth) {
        readHealth(reading, lines, ConsoleCommands::SystemHealth, [&] { return HealthParser::systemHealth(lines); });
    } else if (const std::optional<int> statModule = ConsoleCommands::moduleOf(reply.command, ConsoleCommands::Stat)) {
        readHealth(reading, lines, ConsoleCommands::Stat,
                   [&] { return HealthParser::moduleStats(lines, *statModule); });
    } else if (const std::optional<int> sohModule =
                   ConsoleCommands::moduleOf(reply.command, ConsoleCommands::CellHealth)) {
        readHealth(reading, lines, ConsoleCommands::CellHealth,
                   [&] { return HealthParser::cellHealth(lines, *sohModule); });
    } else if (const std::optional<int> module = CellTableParser::moduleOf(reply.command)) {
        CellTable table = CellTableParser::parse(lines, *module);
        // The parser is given no stack, so it is filled in before the table moves into the
        // content.
        table.stack = stack;
        reading.warnings << table.warnings;
        // The table parser has already looked for the unknown command answer, so its flag is used
        // instead of a second search.
        if (table.commandUnknown) {
            reading.content = CommandUnknown{};
        } else {
            reading.content = std::move(table);
            reading.answered = true;
        }
    }
    return reading;
}
