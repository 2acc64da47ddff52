#pragma once

#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/console/Poller.h"
#include "core/replies/ReplyInterpreter.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/DatabaseSession.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingStoreSwitch.h"
#include "LoggerEnvironment.h"

#include <QObject>

// --once: opens the port, asks the module table and "stat" once, prints them
// and ends. Nothing is stored or published. finished(0) when both were read,
// finished(1) with one line on standard error when the port could not be
// opened or read.
class OncePoll : public QObject
{
    Q_OBJECT
public:
    OncePoll(const QString& port, const QString& stateDir, QObject* parent = nullptr);

    void start();

signals:
    void finished(int exitCode);

private:
    void fail(const QString& text);
    void succeed();

    QString m_portName;
    LoggerEnvironment m_environment;
    ComPort m_port;
    ConsoleSession m_session;
    Poller m_poller;
    MemoryReadingStore m_memory;
    DatabaseSession m_unusedSession;
    DatabaseReadingStore m_unusedStore;
    ReadingStoreSwitch m_stores;
    ReplyInterpreter m_interpreter;
    QList<UnitReading> m_rows;
    QDateTime m_readAt;
    StatValues m_stat;
    bool m_done = false;
};
