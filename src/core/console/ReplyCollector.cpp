/*
 * Cuts arriving text into lines and hands them on as one cleaned reply. add() may get pieces that
 * end anywhere: the unfinished line waits in m_open until its '\n' comes. finish() works on a
 * copy, so it can be called while the reply is still growing.
 */
#include "ReplyCollector.h"

#include "core/console/ConsoleText.h"

void ReplyCollector::reset()
{
    m_lines.clear();
    m_open.clear();
    m_chars = 0;
}

void ReplyCollector::add(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype stop = end < 0 ? text.size() : end;
        // Once a line is full its further characters are skipped, but the search for '\n' goes on,
        // so the next line starts in the right place.
        const qsizetype room = MaxLineChars - m_open.size();
        if (room > 0)
            m_open.append(QStringView(text).mid(start, std::min(room, stop - start)));
        if (end < 0)
            break;
        // The 1 stands for the line end; dropOldest() subtracts the same sum, which keeps m_chars
        // exact.
        m_chars += m_open.size() + 1;
        m_lines.append(std::exchange(m_open, QString()));
        start = end + 1;
    }
    if (m_chars > MaxChars)
        dropOldest();
}

void ReplyCollector::dropOldest()
{
    // Trimming to three quarters leaves room for another quarter of MaxChars before lines must be
    // moved again.
    qsizetype drop = 0;
    while (drop < m_lines.size() && m_chars > MaxChars * 3 / 4)
        m_chars -= m_lines[drop++].size() + 1;
    m_lines.remove(0, drop);
}

QStringList ReplyCollector::finish(const QString& terminator, qsizetype fromLine) const
{
    QStringList all = m_lines;
    if (!m_open.isEmpty())
        all.append(m_open);
    for (qsizetype i = std::clamp<qsizetype>(fromLine, 0, all.size()); i < all.size(); ++i) {
        const qsizetype at = all[i].indexOf(terminator);
        if (at >= 0) {
            all[i].truncate(at + terminator.size());
            all.resize(i + 1);
            break;
        }
    }
    QStringList reply;
    reply.reserve(all.size());
    // Blank lines go only directly after a pager line; the first line with text ends the wiping,
    // so the reply's own blank lines stay.
    bool wiping = false;
    for (const QString& line : std::as_const(all)) {
        const QString trimmed = trimLow(line);
        if (trimmed.startsWith(PagerText)) {
            wiping = true;
            continue;
        }
        if (wiping && trimmed.isEmpty())
            continue;
        wiping = false;
        reply.append(line);
    }
    return reply;
}
