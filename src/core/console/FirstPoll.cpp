/*
 * Tracks which of a fixed list of commands still lack an answer, finding them by exact text. A
 * flag once set is never cleared.
 */
#include "FirstPoll.h"

FirstPoll::FirstPoll(const QStringList& commands)
{
    for (const QString& command : commands)
        m_steps.append({command, false});
}

QStringList FirstPoll::pending() const
{
    QStringList commands;
    for (const Step& step : m_steps) {
        if (!step.answered)
            commands.append(step.command);
    }
    return commands;
}

bool FirstPoll::answered(const QString& command) const
{
    for (const Step& step : m_steps) {
        if (step.command == command)
            return step.answered;
    }
    // A command outside the list counts as unanswered.
    return false;
}

void FirstPoll::markAnswered(const QString& command)
{
    for (Step& step : m_steps) {
        if (step.command == command)
            step.answered = true;
    }
}

void FirstPoll::replace(const QString& command, const QString& by)
{
    for (Step& step : m_steps) {
        // An answered step keeps its command, so answered() stays true for it. A pending one is
        // renamed in place and keeps its turn.
        if (step.command == command && !step.answered)
            step.command = by;
    }
}
