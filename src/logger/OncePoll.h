#pragma once

#include "core/monitor/StackMonitor.h"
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
    void onUpdate(const StackUpdate& update);

    QString m_portName;
    LoggerEnvironment m_environment;
    StackMonitor m_monitor;
    StackLink& m_link;
    QList<ModuleReading> m_rows;
    QDateTime m_readAt;
    StatValues m_stat;
    bool m_done = false;
};
