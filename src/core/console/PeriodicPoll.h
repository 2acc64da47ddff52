#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ConsoleSession;
struct ConsoleReply;

// Asks the unit table (or "pwr", on a console that knows only that) and
// "stat" again every N seconds once the first poll is done. A poll never
// starts while a reply is awaited or an operator's command waits; a late
// reply delays the next poll instead of overlapping it. Off by default.
class PeriodicPoll : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxIntervalS = 3600;

    explicit PeriodicPoll(ConsoleSession& session, QObject* parent = nullptr);

    // Seconds between the starts of two polls; 0 switches polling off.
    void setInterval(int seconds);
    int interval() const { return m_intervalS; }
    bool running() const { return m_phase != Phase::Idle; }
    // The commands of one poll, in order.
    QStringList commands() const;

signals:
    // A poll starts now.
    void pollStarted();

private:
    enum class Phase { Idle, Waiting, Due, Asking };

    void onReply(const ConsoleReply& reply);
    void armAfterFirstPoll();
    void onClosed();
    void stop();
    void arm(qint64 delayMs);
    void advance();
    bool sessionBusy() const;

    ConsoleSession& m_session;
    int m_intervalS = 0;
    Phase m_phase = Phase::Idle;
    QTimer m_timer;
    // Re-checks a poll that found the line busy; runs only then.
    QTimer m_retry;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceSend;
    QStringList m_steps;
    int m_step = 0;
    bool m_answered = false;
};
