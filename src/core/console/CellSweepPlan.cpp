/*
 * Decides which cell listing a poll asks next, and when a new sweep may begin. next() only looks;
 * take() calls it with the same arguments and then records the start time and the module asked. A
 * running module sweep goes on from poll to poll without waiting for the interval, which runs from
 * the start of one sweep to the start of the next.
 */
#include "CellSweepPlan.h"

#include "ConsoleCommands.h"

#include <algorithm>

void CellSweepPlan::setInterval(int minutes)
{
    minutes = std::clamp(minutes, 0, MaxIntervalMin);
    if (m_intervalMin == 0 && minutes > 0) {
        m_started = false; // due with the next poll
        m_lastAsked.reset();
    }
    m_intervalMin = minutes;
}

bool CellSweepPlan::due(qint64 nowMs) const
{
    return !m_started || nowMs - m_startMs >= qint64(m_intervalMin) * 60 * 1000;
}

std::optional<int> CellSweepPlan::sweepModule() const
{
    if (!m_lastAsked)
        return std::nullopt;
    std::optional<int> next;
    for (const int module : m_modules) {
        if (module > *m_lastAsked && (!next || module < *next))
            next = module;
    }
    return next;
}

QString CellSweepPlan::next(const QString& moduleTable, qint64 nowMs) const
{
    if (m_intervalMin == 0 || m_givenUp)
        return QString();
    if (moduleTable == ConsoleCommands::Unit)
        return due(nowMs) ? ConsoleCommands::Cells : QString();
    if (const std::optional<int> module = sweepModule())
        return ConsoleCommands::moduleCells(*module);
    if (m_modules.isEmpty() || !due(nowMs))
        return QString();
    return ConsoleCommands::moduleCells(*std::min_element(m_modules.cbegin(), m_modules.cend()));
}

QString CellSweepPlan::take(const QString& moduleTable, qint64 nowMs)
{
    const QString command = next(moduleTable, nowMs);
    if (command.isEmpty())
        return command;
    if (moduleTable != ConsoleCommands::Unit) {
        // Must be asked before m_lastAsked changes: with modules 1, 2 and 3 and 3 asked last, none
        // is left, so this listing of module 1 starts the clock.
        if (!sweepModule()) { // a new sweep begins
            m_started = true;
            m_startMs = nowMs;
        }
        m_lastAsked = command.mid(ConsoleCommands::Cells.size() + 1).toInt();
        return command;
    }
    m_started = true;
    m_startMs = nowMs;
    return command;
}
