#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// One scratch folder for the run, in memory where the system has one, so
// that saving (which syncs to the disk) stays cheap.
inline QString scratchPath(const QString& name)
{
    static const QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/qvl-fuzz-XXXXXX")
                                                             : QDir::tempPath() + "/qvl-fuzz-XXXXXX");
    return dir.filePath(name);
}

inline QByteArray readWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort(); // the scratch folder must take it
}
