#include "Poller.h"

#include "ground/AppError.h"
#include "ComPort.h"
#include "ConsoleReply.h"
#include "ConsoleSession.h"
#include "NetworkPortAddress.h"

#include <algorithm>

namespace {
constexpr int BusyRecheckMs = 500;
} // namespace

Poller::Poller(ConsoleSession& session, QObject* parent) : QObject(parent), m_session(session)
{
    m_firstPollDelay.setSingleShot(true);
    m_firstPollDelay.setInterval(FirstPollDelayMs);
    m_nextPoll.setSingleShot(true);
    m_busyRecheck.setSingleShot(true);
    m_busyRecheck.setInterval(BusyRecheckMs);
    m_clock.start();
    connect(&m_firstPollDelay, &QTimer::timeout, this, [this] {
        try {
            continueFirstPoll();
        } catch (const AppError& error) {
            emit failed(error.text());
        }
    });
    connect(&m_nextPoll, &QTimer::timeout, this, [this] {
        m_phase = Phase::Due;
        advance();
    });
    connect(&m_busyRecheck, &QTimer::timeout, this, &Poller::advance);

    connect(&session, &ConsoleSession::replyReceived, this, &Poller::onReply);
    connect(&session, &ConsoleSession::noReply, this, &Poller::onNoReply);
    connect(&session, &ConsoleSession::sending, this, [this] { m_replyOverdue = false; });
    connect(&session, &ConsoleSession::received, this, [this](const QString& text) {
        if (!text.isEmpty())
            m_heard = true;
    });
    connect(&session.wakeUp(), &ConsoleWakeUp::finished, this, &Poller::askAfterWakeUp);
    ComPort& port = session.port();
    connect(&port, &ComPort::opened, this, [this] {
        // A new opening: the console may sleep again.
        m_heard = false;
        m_wakeUpTried = false;
        onOpened();
    });
    connect(&port, &ComPort::closed, this, &Poller::onClosed);
    // A device that vanished takes the pending command with it; with
    // "Reconnect" on, the first poll goes on where it stopped once it is back.
    connect(&port, &ComPort::deviceLost, &m_firstPollDelay, &QTimer::stop);
    connect(&session.reconnect(), &PortReconnect::reconnected, this, &Poller::startFirstPoll);
}

void Poller::markAnswered(const QString& command)
{
    const bool wasPending = !firstPollPending().isEmpty();
    m_answered.insert(command);
    if (wasPending && firstPollPending().isEmpty())
        onFirstPollDone();
}

void Poller::markUnknown(const QString& command)
{
    const bool wasPending = !firstPollPending().isEmpty();
    // Only the listing the sweep asks on this console: a low-voltage console
    // may lack "bat" and know "bat M".
    if (ConsoleCommands::isCellCommand(command) &&
        (command == ConsoleCommands::Cells) == (m_moduleTable == ConsoleCommands::Unit))
        m_cellSweep.giveUp();
    if (ConsoleCommands::isHealthCommand(command))
        m_healthSweep.giveUp(command);
    if (command == ConsoleCommands::Unit) {
        // Low-voltage stacks: their module table is "pwr".
        m_moduleTable = ConsoleCommands::Power;
    } else if (command == ConsoleCommands::Power) {
        if (m_moduleTable == ConsoleCommands::Power)
            m_tableGivenUp = true; // neither is known; asking on would not help
        m_moduleTable = ConsoleCommands::Unit;
    }
    if (wasPending && firstPollPending().isEmpty())
        onFirstPollDone();
}

void Poller::onFirstPollDone()
{
    // The first poll counts as a poll: the next follows one interval after it.
    if (m_phase == Phase::Waiting || m_phase == Phase::Due)
        arm(qint64(m_intervalS) * 1000);
}

QStringList Poller::firstPollPending() const
{
    QStringList pending;
    if (!answered(m_moduleTable) && !m_tableGivenUp)
        pending.append(m_moduleTable);
    if (!answered(ConsoleCommands::Stat))
        pending.append(ConsoleCommands::Stat);
    return pending;
}

void Poller::startFirstPoll()
{
    // Connect, a reconnect or a reply: a later silence may be met once more.
    m_firstPollRepeated = false;
    // Starting it while it runs must not push the next command back.
    if (!m_firstPollDelay.isActive())
        m_firstPollDelay.start();
}

void Poller::continueFirstPoll()
{
    m_firstPollDelay.stop();
    // The wake-up asks again when the set speed is back.
    if (m_session.wakeUp().running())
        return;
    const QStringList pending = firstPollPending();
    if (pending.isEmpty())
        return;
    // The command line shows each command still missing, the one sent last.
    for (auto it = pending.crbegin(); it != pending.crend(); ++it)
        emit commandLineSet(*it);
    ComPort& port = m_session.port();
    if (!port.connected())
        port.open();
    m_session.send(pending.first());
}

void Poller::onReply(const ConsoleReply& reply)
{
    if (m_phase == Phase::Asking && reply.sent && m_step < m_steps.size() && reply.command == m_steps[m_step])
        m_stepAnswered = true;
    // The first poll goes on whatever the reply was.
    startFirstPoll();
    // After the reply has been interpreted and the session has sent whatever
    // it had queued.
    QTimer::singleShot(0, this, &Poller::advance);
}

bool Poller::wakeUpNeeded() const
{
    return !m_heard && !m_wakeUpTried && !m_session.wakeUp().running() && m_session.port().canSetLineSpeed();
}

void Poller::onNoReply()
{
    m_replyOverdue = true;
    const ComPort& port = m_session.port();
    // A raw bridge keeps its own line speed: a frame from here would go at the wrong one.
    if (!m_heard && !m_unwakeableSaid && port.connected() &&
        NetworkPortAddress::isRawBridgeName(port.settings().port)) {
        m_unwakeableSaid = true;
        emit notice(ConsoleWakeUp::unwakeableText(port.settings().port));
    }
    if (wakeUpNeeded()) {
        m_wakeUpTried = true;
        try {
            m_session.wakeUp().start();
            return;
        } catch (const AppError& error) {
            emit failed(error.text());
        }
    }
    if (m_intervalS > 0) {
        if (m_phase == Phase::Asking) {
            // This poll is given up; the next one asks again when it is due.
            arm(qint64(m_intervalS) * 1000 - m_sincePollStart.elapsed());
        } else {
            advance();
        }
        return;
    }
    // Without polling, a console that woke up late is asked once more.
    if (!m_firstPollRepeated && !firstPollPending().isEmpty() && !m_firstPollDelay.isActive()) {
        m_firstPollRepeated = true;
        m_firstPollDelay.start();
    }
}

void Poller::setInterval(int seconds)
{
    seconds = std::clamp(seconds, 0, MaxIntervalS);
    if (seconds == m_intervalS)
        return;
    m_intervalS = seconds;
    if (seconds == 0)
        stop();
    else if (m_phase == Phase::Idle || m_phase == Phase::Waiting)
        onOpened();
}

QStringList Poller::pollCommands() const
{
    QStringList commands{m_moduleTable};
    const QString cells = m_cellSweep.next(m_moduleTable, m_clock.elapsed());
    if (!cells.isEmpty())
        commands.append(cells);
    const QString health = m_healthSweep.next(m_clock.elapsed());
    if (!health.isEmpty())
        commands.append(health);
    commands.append(ConsoleCommands::Stat);
    return commands;
}

void Poller::askAfterWakeUp()
{
    // An operator's command that waited for the wake-up is out and awaited.
    if (m_session.awaitingReply() && !m_replyOverdue)
        return;
    try {
        // This asking is the first poll's once more.
        m_firstPollRepeated = true;
        if (!firstPollPending().isEmpty())
            continueFirstPoll();
        else
            m_session.send(m_phase == Phase::Asking && m_step < m_steps.size() ? m_steps[m_step] : m_moduleTable);
    } catch (const AppError& error) {
        emit failed(error.text());
    }
}

void Poller::onOpened()
{
    // The polls run from the opening on, whether the first poll is answered or not.
    if (m_intervalS > 0 && m_session.port().connected())
        arm(qint64(m_intervalS) * 1000);
    else
        stop();
}

void Poller::onClosed()
{
    // A reply awaited when the line closed will not come.
    m_replyOverdue = true;
    stop();
}

void Poller::stop()
{
    m_nextPoll.stop();
    m_busyRecheck.stop();
    m_phase = Phase::Idle;
}

void Poller::arm(qint64 delayMs)
{
    m_busyRecheck.stop();
    m_phase = Phase::Waiting;
    m_nextPoll.start(int(std::max<qint64>(0, delayMs)));
}

bool Poller::lineBusy() const
{
    if (!m_session.queuedCommand().isEmpty() || m_session.wakeUp().running())
        return true;
    // The first poll is about to send.
    if (m_firstPollDelay.isActive() && !firstPollPending().isEmpty())
        return true;
    // A reply is awaited. One the session has called overdue is given up, so
    // a device that stopped answering does not stop the polls.
    return m_session.awaitingReply() && !m_replyOverdue;
}

void Poller::advance()
{
    if (m_phase == Phase::Idle || m_phase == Phase::Waiting)
        return;
    if (m_intervalS == 0 || !m_session.port().connected())
        return stop();
    if (lineBusy()) {
        m_busyRecheck.start();
        return;
    }
    if (m_phase == Phase::Due) {
        m_phase = Phase::Asking;
        m_steps = pollCommands();
        // The listings count as asked once their poll starts: the sweeps move
        // on even if this poll is given up, so one silent module holds up none.
        for (const QString& step : std::as_const(m_steps)) {
            if (ConsoleCommands::isCellCommand(step))
                m_cellSweep.take(m_moduleTable, m_clock.elapsed());
            else if (ConsoleCommands::isHealthCommand(step))
                m_healthSweep.take(m_clock.elapsed());
        }
        m_step = 0;
        m_stepAnswered = false;
        m_sincePollStart.start();
        emit pollStarted();
    } else if (m_stepAnswered) {
        ++m_step;
        m_stepAnswered = false;
    }
    // Not answered and the line is free: an operator's command went out over
    // ours, so ours is asked again.
    if (m_step >= m_steps.size()) {
        // The next poll one interval after this one began, or at once when
        // the replies took longer than that.
        arm(qint64(m_intervalS) * 1000 - m_sincePollStart.elapsed());
        return;
    }
    try {
        m_session.send(m_steps[m_step]);
    } catch (const AppError&) {
        stop(); // the port went away; polling resumes when it opens
    }
}
