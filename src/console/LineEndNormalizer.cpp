#include "LineEndNormalizer.h"

QString LineEndNormalizer::normalize(const QString& piece)
{
    QString out = piece;
    // A CR LF pair split across two pieces: the LF was already counted.
    if (m_lastWasCR && out.startsWith(QLatin1Char('\n')))
        out.remove(0, 1);
    m_lastWasCR = piece.endsWith(QLatin1Char('\r'));
    if (out.contains(QLatin1Char('\r'))) {
        out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return out;
}
