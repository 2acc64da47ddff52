/*
 * Turns console replies into stored readings and signals. Each reply from the session is stripped
 * of blank and prompt lines, then handled by its command; other commands are ignored. A "unit"
 * reply is parsed into rows, which go one by one to the active store and out as signals. Errors
 * end as a problem signal at the slot.
 */
#include "ReplyInterpreter.h"

#include "../app/AppError.h"
#include "../app/Environment.h"
#include "../console/ConsoleSession.h"
#include "../storage/MemoryReadingStore.h"
#include "../storage/ReadingStoreSwitch.h"
#include "ConsoleText.h"
#include "UnitTableParser.h"

ReplyInterpreter::ReplyInterpreter(ConsoleSession& session, ReadingStoreSwitch& stores,
                                   MemoryReadingStore& memory, const Environment& environment,
                                   QObject* parent)
    : QObject(parent), m_session(session), m_stores(stores), m_memory(memory), m_environment(environment)
{
    connect(&session, &ConsoleSession::replyReceived, this, &ReplyInterpreter::onReply);
}

void ReplyInterpreter::onReply(const ConsoleReply& reply)
{
    // Device data arrives while nobody is clicking: a failure is shown without
    // blocking and receiving goes on.
    try {
        getBasicData(reply);
    } catch (const AppError& error) {
        emit problem(error.text());
    } catch (const std::exception& error) {
        emit problem(QString::fromLocal8Bit(error.what()));
    }
}

void ReplyInterpreter::getBasicData(const ConsoleReply& reply)
{
    const QStringList lines = removeEmptyLines(reply.lines);
    if (reply.command == QLatin1String("unit")) {
        unitBranch(lines);
    } else if (reply.command == QLatin1String("info")) {
        emit infoReceived(lines);
    } else if (reply.command == QLatin1String("stat")) {
        emit statReceived(StatParser::parse(lines));
        m_session.markAnswered(reply.command);
    }
}

void ReplyInterpreter::unitBranch(const QStringList& lines)
{
    ReadingStore* store = m_stores.active();
    // The memory store holds just the latest reply, so it is emptied first; another store keeps
    // its earlier records.
    if (m_stores.memoryActive())
        m_memory.reset();
    emit unitReplyStarted();
    const UnitTable table = UnitTableParser::parse(lines);
    for (const QString& warning : table.warnings)
        emit problem(warning);
    for (const QString& notice : table.notices)
        emit problem(notice);
    for (const UnitReading& reading : table.readings) {
        // The time is taken per row, so rows of one reply can differ slightly.
        const UnitRecord record{reading.unit,    reading.volt,      reading.voltState,  reading.tempState,
                                reading.coulomb, reading.coulombWh, m_environment.now()};
        // Only the memory store is given the unit as the second argument. If this throws, the rows
        // before it stay stored, but the reply is neither marked answered nor reported as stored.
        store->append(record, m_stores.memoryActive() ? reading.unit : QString());
        emit readingStored(record);
    }
    m_session.markAnswered(QStringLiteral("unit"));
    emit unitReplyStored();
}
