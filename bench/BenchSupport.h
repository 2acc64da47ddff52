#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdio>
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

// Another process's resident memory ("VmRSS", or the peak "VmHWM") in KiB; -1 when it is gone.
inline qint64 processMemoryKiB(qint64 pid, const char* key = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Another process's user and system time, in clock ticks; -1 when it is gone.
inline qint64 processCpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// One line of the table scripts/bench.sh prints: what was measured, its value,
// the goal and whether it was met (an empty goal for a figure without one).
inline void reportFigure(const QString& figure, const QString& value, const QString& goal = {},
                         bool met = true)
{
    std::printf("FIGURE|%s|%s|%s|%s\n", qPrintable(figure), qPrintable(value),
                goal.isEmpty() ? "-" : qPrintable(goal), goal.isEmpty() ? "-" : (met ? "yes" : "NO"));
    std::fflush(stdout);
}

// A CPU time against the time its bytes take on the wire, with a goal in per cent.
inline void reportWireShare(const QString& figure, double cpu, double wire, double goalPercent)
{
    const double percent = 100.0 * cpu / wire;
    reportFigure(figure,
                 QString("%1 ms CPU, %2 % of %3 ms")
                     .arg(cpu * 1000, 0, 'f', 3)
                     .arg(percent, 0, 'f', 3)
                     .arg(wire * 1000, 0, 'f', 0),
                 QString("<= %1 % of wire").arg(goalPercent), percent <= goalPercent);
}
