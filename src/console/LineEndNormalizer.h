#pragma once

#include <QString>

// The device ends lines with CR LF, but pieces may split the pair and some
// replies use CR or LF alone. Turns every CR, LF and CR LF into one '\n',
// also across piece boundaries, so a text view shows each line once.
class LineEndNormalizer
{
public:
    QString normalize(const QString& piece);
    void reset() { m_lastWasCR = false; }

private:
    bool m_lastWasCR = false;
};
