#pragma once

#include <QObject>
#include <QTimer>

// Tries again after a wait: the first wait is `firstMs`, each one after it
// twice as long, up to `longestMs`; a success starts over at the first. A
// fixed period is first == longest. The timer is a child of this object, so
// both move to another thread together.
class RetryBackoff : public QObject
{
    Q_OBJECT
public:
    RetryBackoff(int firstMs, int longestMs, QObject* parent = nullptr);

    // Waits the current delay, then says due(); the delay after it doubles,
    // up to the longest. A wait already armed is kept as it is. Returns the
    // length of the armed wait, for texts such as "trying again in 4 s".
    int schedule();
    // No wait any more; the delay stays as it is.
    void cancel();
    // A success: no wait, and the next one is the first delay again.
    void reset();

    bool scheduled() const { return m_timer.isActive(); }
    // How long the next schedule() waits.
    int delayMs() const { return m_delayMs; }
    int firstMs() const { return m_firstMs; }
    int longestMs() const { return m_longestMs; }

signals:
    // The wait is over: time to try again.
    void due();

private:
    int m_firstMs;
    int m_longestMs;
    int m_delayMs;
    QTimer m_timer;
};
