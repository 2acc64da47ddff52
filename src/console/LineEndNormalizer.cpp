#include "LineEndNormalizer.h"

QString LineEndNormalizer::normalize(const QString& piece)
{
    QString out;
    out.reserve(piece.size());
    for (const QChar ch : piece) {
        if (ch == QLatin1Char('\n')) {
            if (!m_lastWasCR)
                out.append(QLatin1Char('\n'));
            m_lastWasCR = false;
        } else if (ch == QLatin1Char('\r')) {
            out.append(QLatin1Char('\n'));
            m_lastWasCR = true;
        } else {
            out.append(ch);
            m_lastWasCR = false;
        }
    }
    return out;
}
