#pragma once

#include <QObject>
#include <QTimer>

// Tries again after a wait: the first wait is `firstMs`, each one after it
// twice as long, up to `longestMs`; a success starts over at the first.
// It offers what the project's one back-off class offers, so that it can
// give way to it.
class NotifyBackoff : public QObject
{
    Q_OBJECT
public:
    NotifyBackoff(int firstMs, int longestMs, QObject* parent = nullptr);

    // Waits the current delay, then says due(); the delay after it doubles.
    // A wait already armed is kept. Returns the length of the armed wait.
    int schedule();
    void cancel();
    // A success: no wait, and the next one is the first delay again.
    void reset();
    bool scheduled() const { return m_timer.isActive(); }

signals:
    void due();

private:
    int m_firstMs;
    int m_longestMs;
    int m_delayMs;
    QTimer m_timer;
};
