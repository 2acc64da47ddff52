#pragma once

#include <QByteArray>
#include <QString>

// The encoding and line-end style of an existing text file, found from its
// byte-order mark, or without one from the pattern of zero bytes (UTF-16 text
// of mostly ASCII characters has a zero in every other byte), whether its
// bytes are UTF-8, and its first line end (CR LF, LF, a lone CR or U+2028).
// A file without a mark that is not UTF-8 is taken as Latin-1 (the ANSI code
// page of the files this program meets). Bytes that cannot be read for sure
// (a broken or half mark, zero bytes that are no UTF-16 text) are not guessed
// at: `doubt` says why, and the file must be left alone.
struct TextFileFormat
{
    enum class Encoding { Utf8, Utf8Bom, Latin1, Utf16LE, Utf16BE };
    Encoding encoding = Encoding::Utf8;
    QString lineEnd = QStringLiteral("\r\n");
    bool empty = true;   // no bytes after the byte-order mark
    bool marked = false; // UTF-16 behind a byte-order mark (UTF-8 has its own Encoding)
    // Why the bytes cannot be read for sure; empty when they can.
    QString doubt;

    // `head` is the file's beginning or all of it; a character cut at its end
    // does not decide the encoding.
    static TextFileFormat detect(const QByteArray& head);
    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    // Whether `text` survives encode() unchanged.
    bool canEncode(const QString& text) const;
    QByteArray bom() const;
    int bomSize() const { return int(bom().size()); }
    int unitSize() const { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? 2 : 1; }
    QString name() const;

    // Whether a file that begins with `head` (after a change) is still read
    // for sure as the same text: a change must not make it unreadable or
    // make it read in another encoding (Latin-1 bytes that happen to form
    // UTF-8, UTF-16 without mark whose zero bytes no longer tell).
    bool keepsReading(const QByteArray& head) const;
    // How many of the last bytes of a file of `fileSize` bytes, which end in
    // `tail` (at least its last 4 bytes, or all of it), belong to a character
    // cut short: the odd byte of UTF-16, an unfinished UTF-8 sequence, a lone
    // high surrogate. Text added behind them would be misaligned or unreadable.
    int cutEnd(const QByteArray& tail, qint64 fileSize) const;
    // Why nothing may be added behind a cut end of `cutBytes` bytes.
    QString cutEndReason(int cutBytes) const;
};
