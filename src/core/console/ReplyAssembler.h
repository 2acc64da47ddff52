#pragma once

#include <QString>

// Collects what the device sends after a command (the receive buffer) and tells
// when the reply is complete: the first time the terminator shows up since the
// last send. Only the newest maxChars are kept so an endless stream cannot eat
// the memory; the completed state survives the trimming.
class ReplyAssembler
{
public:
    static constexpr qsizetype DefaultMaxChars = qsizetype(4) * 1024 * 1024;
    static inline const QString DefaultTerminator = QStringLiteral("$$");

    explicit ReplyAssembler(qsizetype maxChars = DefaultMaxChars);

    // An empty terminator falls back to "$$".
    void setTerminator(const QString& terminator);
    const QString& terminator() const { return m_terminator; }

    // A new command goes out: forget everything received so far.
    void reset();

    // Adds a received piece. True only for the piece that completes the reply.
    bool append(const QString& piece);

    bool isComplete() const { return m_complete; }
    const QString& buffer() const { return m_buffer; }
    // Characters dropped from the front since the last reset.
    qsizetype droppedChars() const { return m_dropped; }

private:
    QString m_buffer;
    QString m_terminator = DefaultTerminator;
    qsizetype m_maxChars;
    qsizetype m_dropped = 0;
    bool m_complete = false;
};
