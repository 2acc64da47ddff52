#include "PeriodicPoll.h"

#include "ground/AppError.h"
#include "ComPort.h"
#include "ConsoleSession.h"

#include <algorithm>

namespace {
constexpr int RetryMs = 500;
} // namespace

PeriodicPoll::PeriodicPoll(ConsoleSession& session, QObject* parent) : QObject(parent), m_session(session)
{
    m_timer.setSingleShot(true);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = Phase::Due;
        advance();
    });
    connect(&m_retry, &QTimer::timeout, this, &PeriodicPoll::advance);
    connect(&session, &ConsoleSession::replyReceived, this, &PeriodicPoll::onReply);
    connect(&session, &ConsoleSession::sending, this, [this] { m_sinceSend.start(); });
    connect(&session.port(), &ComPort::afterOpen, this, &PeriodicPoll::armAfterFirstPoll);
    connect(&session.port(), &ComPort::afterClose, this, &PeriodicPoll::onClosed);
}

void PeriodicPoll::setInterval(int seconds)
{
    seconds = std::clamp(seconds, 0, MaxIntervalS);
    if (seconds == m_intervalS)
        return;
    m_intervalS = seconds;
    if (seconds == 0)
        stop();
    else if (m_phase == Phase::Idle || m_phase == Phase::Waiting)
        armAfterFirstPoll();
}

QStringList PeriodicPoll::commands() const
{
    const QString table = m_session.firstPoll().answered(QStringLiteral("pwr")) ? QStringLiteral("pwr")
                                                                                : QStringLiteral("unit");
    return {table, QStringLiteral("stat")};
}

void PeriodicPoll::armAfterFirstPoll()
{
    // The first poll's replies come first; the polls follow one interval after it.
    if (m_intervalS > 0 && m_session.port().connected() && m_session.firstPoll().finished())
        arm(qint64(m_intervalS) * 1000);
    else
        stop();
}

void PeriodicPoll::onClosed()
{
    // A reply awaited when the line closed will not come.
    m_sinceSend.invalidate();
    stop();
}

void PeriodicPoll::stop()
{
    m_timer.stop();
    m_retry.stop();
    m_phase = Phase::Idle;
}

void PeriodicPoll::arm(qint64 delayMs)
{
    m_retry.stop();
    m_phase = Phase::Waiting;
    m_timer.start(int(std::max<qint64>(0, delayMs)));
}

bool PeriodicPoll::sessionBusy() const
{
    if (!m_session.queuedCommand().isEmpty())
        return true;
    // The first poll is about to send.
    if (m_session.firstPollTimer().isActive() && !m_session.firstPoll().finished())
        return true;
    // A reply is awaited. One that has not come after the session's own
    // silence notice is given up, so a device that stopped answering does not
    // stop the polls.
    const bool awaiting = m_session.hasSent() && !m_session.receiveBuffer().isComplete();
    return awaiting && m_sinceSend.isValid() && m_sinceSend.elapsed() < ConsoleSession::SilenceMs;
}

void PeriodicPoll::onReply(const ConsoleReply& reply)
{
    if (m_phase == Phase::Asking && reply.sent && m_step < m_steps.size() && reply.command == m_steps[m_step])
        m_answered = true;
    // After the reply has been interpreted (which may finish the first poll)
    // and the session has sent whatever it had queued.
    QTimer::singleShot(0, this, &PeriodicPoll::advance);
}

void PeriodicPoll::advance()
{
    if (m_phase == Phase::Idle)
        return armAfterFirstPoll();
    if (m_phase == Phase::Waiting)
        return;
    if (m_intervalS == 0 || !m_session.port().connected())
        return stop();
    if (sessionBusy()) {
        m_retry.start();
        return;
    }
    if (m_phase == Phase::Due) {
        if (!m_session.firstPoll().finished())
            return stop(); // it goes on first; the polls follow it
        m_phase = Phase::Asking;
        m_steps = commands();
        m_step = 0;
        m_answered = false;
        m_sinceStart.start();
        emit pollStarted();
    } else if (m_answered) {
        ++m_step;
        m_answered = false;
    }
    // Not answered and the line is free: an operator's command went out over
    // ours, so ours is asked again.
    if (m_step >= m_steps.size()) {
        // The next poll one interval after this one began, or at once when
        // the replies took longer than that.
        arm(qint64(m_intervalS) * 1000 - m_sinceStart.elapsed());
        return;
    }
    try {
        m_session.send(m_steps[m_step]);
    } catch (const AppError&) {
        stop(); // the port went away; polling resumes when it opens
    }
}
