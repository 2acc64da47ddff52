#pragma once

#include <QString>

// Consoles end lines with CR LF, CR CR LF, LF CR or CR LF CR, and pieces may
// split any of them. A run of CR and LF characters holds as many line ends as
// it holds LFs, at least one; each comes out as one '\n', as soon as it is
// known, so a view never waits for the next piece. NULs inside a run change
// nothing.
class LineEndNormalizer
{
public:
    QString normalize(const QString& piece);

private:
    bool m_inRun = false;
    int m_lineFeeds = 0;
    int m_emitted = 0;
};
