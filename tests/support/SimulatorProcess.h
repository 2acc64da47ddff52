#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Starts the device simulator on a fresh pseudo terminal and knows its path.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(const QStringList& arguments = {});
    ~SimulatorProcess();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    const QString& devicePath() const { return m_path; }
    bool waitForExit(int ms) { return m_process.waitForFinished(ms); }
    void stop();

private:
    QProcess m_process;
    QString m_path;
};
