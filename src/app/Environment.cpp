/*
 * Asks Qt and the process environment afresh on each call and caches nothing; a QVL_PROGRAM_DIR
 * that is set but empty counts as unset.
 */
#include "Environment.h"

#include <QCoreApplication>
#include <QStandardPaths>

QDateTime SystemEnvironment::now() const
{
    return QDateTime::currentDateTime();
}

QString SystemEnvironment::programDir() const
{
    QString overridden = qEnvironmentVariable("QVL_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath();
}

QString SystemEnvironment::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
