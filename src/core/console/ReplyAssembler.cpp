#include "ReplyAssembler.h"

#include <algorithm>

ReplyAssembler::ReplyAssembler(qsizetype maxChars) : m_maxChars(std::max<qsizetype>(maxChars, 64)) {}

void ReplyAssembler::setTerminator(const QString& terminator)
{
    m_terminator = terminator.isEmpty() ? DefaultTerminator : terminator;
}

void ReplyAssembler::reset()
{
    m_buffer.clear();
    m_dropped = 0;
    m_complete = false;
}

bool ReplyAssembler::append(const QString& piece)
{
    // Only the tail that could hold a terminator split across pieces is searched
    // again, so the cost stays linear in what arrives.
    const qsizetype searchFrom = std::max<qsizetype>(0, m_buffer.size() - (m_terminator.size() - 1));
    m_buffer.append(piece);
    bool completedNow = false;
    if (!m_complete && m_buffer.indexOf(m_terminator, searchFrom) >= 0) {
        m_complete = true;
        completedNow = true;
    }
    if (m_buffer.size() > m_maxChars) {
        // Drop down to three quarters so trimming happens rarely.
        const qsizetype drop = m_buffer.size() - m_maxChars * 3 / 4;
        m_buffer.remove(0, drop);
        m_dropped += drop;
    }
    return completedNow;
}
