/*
 * Counts matches in the previous tail joined to the new piece.
 */
#include "StreamMatcher.h"

int StreamMatcher::feed(const QString& piece)
{
    if (m_needle.isEmpty())
        return 0;
    const QString text = m_tail + piece;
    int found = 0;
    qsizetype from = 0;
    // The tail is shorter than the needle: "abc" keeps at most 2 characters, so no match counts
    // twice.
    qsizetype keepFrom = std::max<qsizetype>(0, text.size() - (m_needle.size() - 1));
    for (qsizetype at = text.indexOf(m_needle, from); at >= 0; at = text.indexOf(m_needle, from)) {
        ++found;
        from = at + m_needle.size();
        keepFrom = std::max(keepFrom, from);
    }
    m_tail = text.mid(keepFrom);
    return found;
}
