/*
 * Reads each console reply by the exact command it answers and passes the result on as signals;
 * unit and pwr tables are also written to the active store. Replies from the session enter through
 * onReply(), which turns exceptions into problem(), while a direct call of interpret() lets them
 * through. An unknown-command answer to unit or pwr is sorted out before anything is stored, so it
 * leaves the readings alone. Listeners to a stored table hear its start, then its rows, then each
 * stored record, then its end.
 */
#include "ReplyInterpreter.h"

#include "ground/AppError.h"
#include "ground/Environment.h"
#include "core/console/ConsoleSession.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingStoreSwitch.h"
#include "CellTableParser.h"
#include "core/console/ConsoleText.h"

namespace {

const QString UnitCommand = QStringLiteral("unit");
const QString PowerCommand = QStringLiteral("pwr");

// "Unknown command 'unit' - try 'help'": the console's answer to what it lacks.
bool isUnknownCommandReply(const QStringList& lines, const QString& command)
{
    // The quoted name is part of the match, so an answer about another command does not count.
    const QString answer = QStringLiteral("Unknown command '%1'").arg(command);
    for (const QString& line : lines) {
        if (trimLow(line).startsWith(answer))
            return true;
    }
    return false;
}

// The first word of the table's header line stands for the whole table; the case must match.
bool holdsPowerTable(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (trimLow(line).startsWith(QLatin1String("Power")))
            return true;
    }
    return false;
}

} // namespace

ReplyInterpreter::ReplyInterpreter(const ConsoleSession& session, ReadingStoreSwitch& stores,
                                   MemoryReadingStore& memory, const Environment& environment,
                                   QObject* parent)
    : QObject(parent), m_stores(stores), m_memory(memory), m_environment(environment)
{
    connect(&session, &ConsoleSession::replyReceived, this, &ReplyInterpreter::onReply);
}

void ReplyInterpreter::onReply(const ConsoleReply& reply)
{
    // Device data arrives while nobody is clicking: a failure is shown without
    // blocking and receiving goes on.
    try {
        // Qt's signal delivery is not made to carry exceptions out of a slot, so they must end
        // here.
        interpret(reply);
    } catch (const AppError& error) {
        emit problem(error.text());
    } catch (const std::exception& error) {
        emit problem(QString::fromLocal8Bit(error.what()));
    }
}

void ReplyInterpreter::interpret(const ConsoleReply& reply)
{
    const QStringList lines = removeEmptyLines(reply.lines);
    if (reply.command == UnitCommand) {
        if (isUnknownCommandReply(lines, UnitCommand))
            tableUnknown(UnitCommand);
        else
            storeModuleTable(lines, TableKind::Unit);
    } else if (reply.command == PowerCommand) {
        // Only a power table replaces the readings; a stack without one keeps them.
        if (isUnknownCommandReply(lines, PowerCommand)) {
            // Leaves at once, so that the command is reported as unknown and not as answered too.
            tableUnknown(PowerCommand);
            return;
        }
        if (holdsPowerTable(lines))
            storeModuleTable(lines, TableKind::Power);
        else
            emit problem(QStringLiteral("The pwr reply holds no power table; the readings are kept"));
        // Sent even when no power table was found: the command counts as answered though nothing
        // was stored.
        emit commandAnswered(PowerCommand);
    } else if (reply.command == QLatin1String("info")) {
        emit infoReceived(lines);
    } else if (reply.command == QLatin1String("stat")) {
        emit statReceived(StatParser::parse(lines));
        emit commandAnswered(reply.command);
    } else if (const std::optional<int> module = CellTableParser::moduleOf(reply.command)) {
        const CellTable table = CellTableParser::parse(lines, *module);
        for (const QString& warning : table.warnings)
            emit problem(warning);
        // Only an unknown command withholds the table. A reply without a header is still reported,
        // with no readings and its warning sent beforehand.
        if (table.commandUnknown) {
            emit commandUnknown(reply.command);
            return;
        }
        emit cellTableRead(table, m_environment.now());
        emit commandAnswered(reply.command);
    }
}

void ReplyInterpreter::tableUnknown(const QString& command)
{
    if (command == UnitCommand)
        emit problem(QStringLiteral("The console does not know \"unit\"; its modules are read with \"pwr\""));
    else
        emit problem(QStringLiteral("The console knows neither \"unit\" nor \"pwr\"; no readings"));
    emit commandUnknown(command);
}

void ReplyInterpreter::storeModuleTable(const QStringList& lines, TableKind kind)
{
    ReadingStore* store = m_stores.active();
    // The reset comes before parsing, so it happens even when the reply turns out to hold no rows.
    // Any other active store is only appended to here.
    if (m_stores.memoryActive())
        m_memory.reset();
    emit unitReplyStarted();
    const UnitTable table = UnitTableParser::parse(lines, kind);
    for (const QString& warning : table.warnings)
        emit problem(warning);
    for (const QString& notice : table.notices)
        emit problem(notice);
    emit moduleTableRead(table.readings);
    // One reply goes in together: the database store writes it in one transaction.
    QList<UnitRecord> records;
    for (const UnitReading& reading : table.readings) {
        // The clock is read for each row, so records of one reply may differ slightly in time.
        records.append({reading.unit, reading.volt, reading.voltState, reading.tempState, reading.coulomb,
                        reading.coulombWh, m_environment.now()});
    }
    // If the store throws, none of the signals below go out: listeners must not count on
    // unitReplyStored() after every unitReplyStarted().
    store->appendReadings(records);
    for (const UnitRecord& record : records)
        emit readingStored(record);
    // For pwr interpret() sends this signal itself, since it is also due without a table; sending
    // it here too would announce pwr twice.
    if (kind == TableKind::Unit)
        emit commandAnswered(UnitCommand);
    emit unitReplyStored();
}
