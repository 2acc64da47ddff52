/*
 * Picks the cell listing for one poll from the interval, the start of the last sweep and the
 * module asked last. next() answers without changing state; take() calls it and records the
 * answer, so a command that is really sent must come from take(). A running module sweep goes on
 * without waiting for the interval.
 */
#include "CellSweepPlan.h"

#include <algorithm>

namespace {
const QString UnitCommand = QStringLiteral("unit");

QString moduleCommand(int module)
{
    return CellSweepPlan::CellCommand + QLatin1Char(' ') + QString::number(module);
}
} // namespace

void CellSweepPlan::setInterval(int minutes)
{
    minutes = std::clamp(minutes, 0, MaxIntervalMin);
    // A change from 5 to 10 minutes keeps the running sweep and its start time.
    if (m_intervalMin == 0 && minutes > 0) {
        m_started = false; // due with the next poll
        m_lastAsked.reset();
    }
    m_intervalMin = minutes;
}

bool CellSweepPlan::isCellCommand(const QString& command)
{
    return command == CellCommand || command.startsWith(CellCommand + QLatin1Char(' '));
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
    // The list need not be sorted: with 4, 1, 2 and 1 asked last, 4 is taken first and then
    // replaced by 2.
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
    if (moduleTable == UnitCommand)
        return due(nowMs) ? CellCommand : QString();
    if (const std::optional<int> module = sweepModule())
        return moduleCommand(*module);
    if (m_modules.isEmpty() || !due(nowMs))
        return QString();
    return moduleCommand(*std::min_element(m_modules.cbegin(), m_modules.cend()));
}

QString CellSweepPlan::take(const QString& moduleTable, qint64 nowMs)
{
    const QString command = next(moduleTable, nowMs);
    if (command.isEmpty())
        return command;
    if (moduleTable != UnitCommand) {
        // Checked before m_lastAsked changes below: the old value tells a new sweep from a running
        // one.
        if (!sweepModule()) { // a new sweep begins
            m_started = true;
            m_startMs = nowMs;
        }
        m_lastAsked = command.mid(CellCommand.size() + 1).toInt();
        return command;
    }
    m_started = true;
    m_startMs = nowMs;
    return command;
}
