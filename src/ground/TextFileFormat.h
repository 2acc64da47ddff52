#pragma once

#include <QByteArray>
#include <QString>

// The encoding and line-end style of an existing text file, found from its
// byte-order mark, whether its bytes are UTF-8, and its first line end. A
// file without a mark that is not UTF-8 is taken as Latin-1 (the ANSI code
// page of the files this program meets).
struct TextFileFormat
{
    enum class Encoding { Utf8, Utf8Bom, Latin1, Utf16LE, Utf16BE };
    Encoding encoding = Encoding::Utf8;
    QString lineEnd = QStringLiteral("\r\n");
    bool empty = true; // no text after the byte-order mark

    // `head` is the file's beginning (it may end inside a character).
    static TextFileFormat detect(const QByteArray& head);
    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    // Whether `text` survives encode() unchanged.
    bool canEncode(const QString& text) const;
    QByteArray bom() const;
    int bomSize() const { return int(bom().size()); }
    int unitSize() const { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? 2 : 1; }
    QString name() const;
};
