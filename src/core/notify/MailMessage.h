#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// A plain-text e-mail as it is submitted (RFC 5322, UTF-8): its header
// lines and body, with CRLF line ends.
class MailMessage
{
public:
    static QByteArray make(const QString& from, const QStringList& to, const QString& subject,
                           const QString& body, const QDateTime& date);
    // A header's words as they may stand in a header: as they are in ASCII,
    // else as RFC 2047 encoded words of UTF-8.
    static QByteArray headerWords(const QString& text);
};
