#pragma once

#include <QString>

// Finds a text in a stream of pieces, also across piece boundaries, looking at
// each character once more at most; every occurrence counts once.
class StreamMatcher
{
public:
    explicit StreamMatcher(const QString& needle) : m_needle(needle) {}

    // Occurrences completed by this piece.
    int feed(const QString& piece);
    void reset() { m_tail.clear(); }

private:
    QString m_needle;
    QString m_tail;
};
