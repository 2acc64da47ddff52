#pragma once

#include "core/console/ConsoleReply.h"
#include "core/storage/UnitRecord.h"
#include "StatParser.h"
#include "UnitTableParser.h"

#include <QObject>

class ConsoleSession;
class Environment;
class MemoryReadingStore;
class ReadingStoreSwitch;

// interpret: interprets the replies to "unit", "info" and "stat", chosen by
// the command each answers (exactly, no trimming), and "pwr", the module table
// of low-voltage stacks; others are only shown. Readings go to the active
// store; the views follow its signals.
class ReplyInterpreter : public QObject
{
    Q_OBJECT
public:
    ReplyInterpreter(ConsoleSession& session, ReadingStoreSwitch& stores, MemoryReadingStore& memory,
                     const Environment& environment, QObject* parent = nullptr);

    // Errors of a store end the interpretation and reach the caller.
    void interpret(const ConsoleReply& reply);
    // The module table this console knows: "unit" until the console calls it
    // unknown, then "pwr".
    const QString& tableCommand() const { return m_tableCommand; }

signals:
    // A unit (or pwr) reply is about to fill the active store.
    void unitReplyStarted();
    // One reading is stored in the active store.
    void readingStored(const UnitRecord& record);
    // Every reading of a unit (or pwr) reply is stored.
    void unitReplyStored();
    void infoReceived(const QStringList& lines);
    void statReceived(const StatValues& values);
    // A part of a reply could not be used; shown without blocking.
    void problem(const QString& text);

private:
    void onReply(const ConsoleReply& reply);
    void storeModuleTable(const QStringList& lines, TableKind kind);
    void tableUnknown(const QString& command);

    ConsoleSession& m_session;
    ReadingStoreSwitch& m_stores;
    MemoryReadingStore& m_memory;
    const Environment& m_environment;
    QString m_tableCommand = QStringLiteral("unit");
};
