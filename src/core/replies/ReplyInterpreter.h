#pragma once

#include "core/console/ConsoleReply.h"
#include "core/records/UnitRecord.h"
#include "core/records/CellTable.h"
#include "StatParser.h"
#include "UnitTableParser.h"

#include <QDateTime>
#include <QObject>

class ConsoleSession;
class Environment;
class MemoryReadingStore;
class ReadingStoreSwitch;

// Interprets the replies to "unit", "info" and "stat", chosen by the command
// each answers (exactly, no trimming), "pwr", the module table of low-voltage
// stacks, and the cell tables "bat" and "bat N"; others are only shown. Readings go to the active store;
// the views follow its signals, and the poller learns from them what the
// console answered and what it does not know.
class ReplyInterpreter : public QObject
{
    Q_OBJECT
public:
    // Listens to the session's replies; it never calls into the session.
    ReplyInterpreter(const ConsoleSession& session, ReadingStoreSwitch& stores, MemoryReadingStore& memory,
                     const Environment& environment, QObject* parent = nullptr);

    // Errors of a store end the interpretation and reach the caller.
    void interpret(const ConsoleReply& reply);

signals:
    // The reply to `command` has been interpreted ("unit" once its table is
    // stored, "pwr", "stat"): it need not be asked again.
    void commandAnswered(const QString& command);
    // The console answered that it does not know `command` ("unit" or "pwr").
    void commandUnknown(const QString& command);
    // The rows of a unit (or pwr) table, every column by name, as read.
    void moduleTableRead(const QList<UnitReading>& rows);
    // A unit (or pwr) reply is about to fill the active store.
    void unitReplyStarted();
    // One reading is stored in the active store.
    void readingStored(const UnitRecord& record);
    // Every reading of a unit (or pwr) reply is stored.
    void unitReplyStored();
    void infoReceived(const QStringList& lines);
    void statReceived(const StatValues& values);
    // A cell table ("bat" or "bat N") as read; its warnings go to problem().
    // Also the answer to the command, or its commandUnknown.
    void cellTableRead(const CellTable& table, const QDateTime& readAt);
    // A part of a reply could not be used; shown without blocking.
    void problem(const QString& text);

private:
    void onReply(const ConsoleReply& reply);
    void storeModuleTable(const QStringList& lines, TableKind kind);
    void tableUnknown(const QString& command);

    ReadingStoreSwitch& m_stores;
    MemoryReadingStore& m_memory;
    const Environment& m_environment;
};
