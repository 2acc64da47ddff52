/*
 * Arms a single-shot timer and doubles the delay for the next wait. Nothing arms itself again
 * after due(): the owner calls schedule() for each further try.
 */
#include "RetryBackoff.h"

#include <algorithm>

RetryBackoff::RetryBackoff(int firstMs, int longestMs, QObject* parent)
    : QObject(parent), m_firstMs(firstMs), m_longestMs(std::max(firstMs, longestMs)), m_delayMs(firstMs),
      m_timer(this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RetryBackoff::due);
}

int RetryBackoff::schedule()
{
    if (m_timer.isActive())
        return m_timer.interval();
    m_timer.start(m_delayMs);
    // Doubled in 64 bits: a long longest delay cannot overflow on the way.
    m_delayMs = int(std::min(qint64(m_delayMs) * 2, qint64(m_longestMs)));
    // The armed wait, not the doubled delay: with 1000 and 5000, successive waits are 1000, 2000,
    // 4000, 5000.
    return m_timer.interval();
}

void RetryBackoff::cancel()
{
    m_timer.stop();
}

void RetryBackoff::reset()
{
    m_timer.stop();
    m_delayMs = m_firstMs;
}
