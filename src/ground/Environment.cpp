#include "Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Asked with the effective rights, as a file would be created (access() alone
// answers for the real user).
bool canCreateFilesIn(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    return !path.isEmpty() && faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}
} // namespace

SystemEnvironment::SystemEnvironment()
    : m_programDir(chooseProgramDir(qEnvironmentVariable("QVL_PROGRAM_DIR"),
                                    QCoreApplication::applicationDirPath(), userDataDir()))
{
}

QDateTime SystemEnvironment::now() const
{
    return QDateTime::currentDateTime();
}

QString SystemEnvironment::programDir() const
{
    return m_programDir;
}

QString SystemEnvironment::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString SystemEnvironment::chooseProgramDir(const QString& overridden, const QString& executableDir,
                                            const QString& userDataDir)
{
    if (!overridden.isEmpty())
        return overridden;
    if (QFileInfo(executableDir).isDir() && canCreateFilesIn(executableDir))
        return executableDir;
    // A folder that cannot be made shows up later as the settings' own write error.
    QDir().mkpath(userDataDir);
    return userDataDir;
}

QString SystemEnvironment::userDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/qvl-battery-viewer");
}
