#pragma once

#include <QString>
#include <QStringList>

// The lines of the reply being received, from text whose line ends are '\n'.
// Bounded: a line keeps its first MaxLineChars characters and the oldest
// lines go when the reply outgrows MaxChars, so an endless stream cannot eat
// the memory.
class ReplyCollector
{
public:
    static constexpr qsizetype MaxLineChars = 64 * 1024;
    static constexpr qsizetype MaxChars = qsizetype(4) * 1024 * 1024;
    static inline const QString PagerText = QStringLiteral("Press [Enter] to be continued");

    void reset();
    void add(const QString& text);
    // Lines completed so far; the line still open is not counted.
    qsizetype lineCount() const { return m_lines.size(); }

    // The reply as handed on: up to the first line from `fromLine` on that
    // holds the terminator, cut right after it; without pager lines and the
    // blank lines that wipe them out.
    QStringList finish(const QString& terminator, qsizetype fromLine) const;

private:
    void dropOldest();

    QStringList m_lines;
    QString m_open;
    qsizetype m_chars = 0;
};
