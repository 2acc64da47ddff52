#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

// The encoding and line-end style of an existing text file, found from its
// byte-order mark and its first line end.
struct TextFileFormat
{
    enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };
    Encoding encoding = Encoding::Utf8;
    QString lineEnd = QStringLiteral("\r\n");
    bool empty = true; // no text after the byte-order mark

    // `head` is the file's beginning.
    static TextFileFormat detect(const QByteArray& head);
    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    int bomSize() const;
};
