/*
 * Arms a single-shot timer with a growing delay. With 2000 and 5000 ms, successive waits are 2000,
 * 4000, 5000 and 5000 until reset().
 */
#include "NotifyBackoff.h"

#include <algorithm>

NotifyBackoff::NotifyBackoff(int firstMs, int longestMs, QObject* parent)
    : QObject(parent), m_firstMs(firstMs), m_longestMs(std::max(firstMs, longestMs)), m_delayMs(firstMs),
      m_timer(this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NotifyBackoff::due);
}

int NotifyBackoff::schedule()
{
    if (m_timer.isActive())
        return m_timer.interval();
    m_timer.start(m_delayMs);
    m_delayMs = std::min(m_delayMs * 2, m_longestMs);
    return m_timer.interval();
}

// Unlike reset(), this keeps the grown delay for the next schedule().
void NotifyBackoff::cancel()
{
    m_timer.stop();
}

void NotifyBackoff::reset()
{
    m_timer.stop();
    m_delayMs = m_firstMs;
}
