/*
 * Keeps a position into a list of listings that round() builds afresh on each call, so new modules
 * or a kind given up already count within a running round. next() chooses without changing
 * anything; take() makes the same choice and then moves the position on.
 */
#include "HealthSweepPlan.h"

#include "ConsoleCommands.h"

#include <algorithm>

void HealthSweepPlan::setInterval(int minutes)
{
    minutes = std::clamp(minutes, 0, MaxIntervalMin);
    if (m_intervalMin == 0 && minutes > 0)
        m_started = false; // due with the next poll
    m_intervalMin = minutes;
}

void HealthSweepPlan::giveUp(const QString& command)
{
    // "stat 3" gives the kind "stat", so it is dropped for every module.
    const QString kind = command.section(QLatin1Char(' '), 0, 0);
    if (m_givenUp.contains(kind))
        return;
    // The running round goes on where it was, without the listings left out.
    const QStringList before = round();
    for (qsizetype i = 0; i < std::min(m_position, before.size()); ++i) {
        if (before[i].section(QLatin1Char(' '), 0, 0) == kind)
            --m_position;
    }
    m_givenUp.insert(kind);
}

QStringList HealthSweepPlan::round() const
{
    QStringList commands;
    if (!m_givenUp.contains(ConsoleCommands::SystemHealth))
        commands.append(ConsoleCommands::SystemHealth);
    QList<int> modules = m_modules;
    std::sort(modules.begin(), modules.end());
    for (const int module : modules) {
        if (!m_givenUp.contains(ConsoleCommands::Stat))
            commands.append(ConsoleCommands::moduleStats(module));
        if (!m_givenUp.contains(ConsoleCommands::CellHealth))
            commands.append(ConsoleCommands::moduleCellHealth(module));
    }
    return commands;
}

QString HealthSweepPlan::next(qint64 nowMs) const
{
    if (m_intervalMin == 0)
        return QString();
    const QStringList commands = round();
    if (m_started && m_position < commands.size())
        return commands[m_position];
    // Not reached while a started round has listings left, so a round that outlasts the interval
    // is finished first. At 10 minutes the next is due 600000 ms after the last began.
    const bool due = !m_started || nowMs - m_startMs >= qint64(m_intervalMin) * 60 * 1000;
    return due && !commands.isEmpty() ? commands.first() : QString();
}

QString HealthSweepPlan::take(qint64 nowMs)
{
    const QString command = next(nowMs);
    if (command.isEmpty())
        return command;
    // Tested before the increment below, which would make the last listing look like a finished
    // round.
    if (!m_started || m_position >= round().size()) { // a new round begins
        m_started = true;
        m_startMs = nowMs;
        m_position = 0;
    }
    ++m_position;
    return command;
}
