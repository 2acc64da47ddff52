#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a helper program to its end; true when it ended well.
inline bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
