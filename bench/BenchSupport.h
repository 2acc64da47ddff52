#pragma once

#include <QFile>
#include <QString>
#include <time.h>

// Process figures the benchmarks report.
// CPU of every thread of the process, from the scheduler's own clock:
// getrusage may count in whole timer ticks, too coarse for one reply.
inline double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// "VmRSS" (now) or "VmHWM" (peak) in MiB.
inline double memoryMiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
