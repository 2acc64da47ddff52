/*
 * Reduces runs of CR and LF to '\n' while the members carry an open run into the next piece.
 */
#include "LineEndNormalizer.h"

QString LineEndNormalizer::normalize(const QString& piece)
{
    QString out;
    out.reserve(piece.size());
    for (const QChar c : piece) {
        const char16_t code = c.unicode();
        if (code == u'\r' || code == u'\n') {
            if (!m_inRun) {
                m_inRun = true;
                m_lineFeeds = 0;
                m_emitted = 1;
                out += QLatin1Char('\n');
            }
            // The run's start already emitted one '\n', which covers the first LF: CR LF CR LF
            // emits again only at the second.
            if (code == u'\n' && ++m_lineFeeds > m_emitted) {
                ++m_emitted;
                out += QLatin1Char('\n');
            }
        } else if (code == 0 && m_inRun) {
            continue;
        } else {
            m_inRun = false;
            out += c;
        }
    }
    return out;
}
