/*
 * Starts the simulator and takes the first line it prints as the device path, ending the test
 * program through qFatal when it does not start or print within five seconds each.
 */
#include "SimulatorProcess.h"

#include <QTest>

SimulatorProcess::SimulatorProcess(const QStringList& arguments)
{
    m_process.setProgram(QStringLiteral(QVL_SIMULATOR));
    m_process.setArguments(arguments + QStringList{"--seed", "7"});
    m_process.start();
    if (!m_process.waitForStarted(5000))
        qFatal("bms-simulator did not start");
    if (!m_process.waitForReadyRead(5000))
        qFatal("bms-simulator printed no device path");
    m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

void SimulatorProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM gets three seconds to work before the process is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}
