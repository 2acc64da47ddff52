#pragma once

#include <QElapsedTimer>
#include <QTimer>

// How long the event loop of the thread it is made on stood still at most:
// a timer ticks every few milliseconds and the longest gap between ticks is kept.
class LoopStallMeter
{
public:
    static constexpr int TickMs = 5;

    LoopStallMeter()
    {
        m_timer.setInterval(TickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        restart();
        m_timer.start();
    }

    // Forgets what was measured so far.
    void restart()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
    }
    // The longest stall so far beyond the tick, including the one going on.
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed() - m_last) - TickMs; }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
