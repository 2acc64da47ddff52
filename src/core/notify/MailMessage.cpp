/*
 * Builds a whole mail as bytes: header lines, an empty line, then the body. make() passes the
 * subject through headerWords() and the body through crlfLines(), while the addresses go in as
 * given, in UTF-8.
 */
#include "MailMessage.h"

#include <QUuid>

namespace {

// Control characters count as not plain, line breaks and tabs among them, so a subject that holds
// a line break is encoded and cannot split its header line.
bool plainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Lines end in CRLF; a lone CR or LF becomes one.
QByteArray crlfLines(const QString& text)
{
    QString lines = text;
    // CRLF is reduced to LF first, or its CR would count as a second line break.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.toUtf8().replace('\n', "\r\n");
}

} // namespace

QByteArray MailMessage::headerWords(const QString& text)
{
    if (plainAscii(text))
        return text.toLatin1();
    // An encoded word holds at most 75 characters: 12 characters are at
    // most 36 bytes of UTF-8, 48 in Base64. A pair of surrogates stays whole.
    QByteArray words;
    constexpr qsizetype Piece = 12;
    for (qsizetype at = 0; at < text.size();) {
        // A thirteenth unit is taken when the twelfth opens a surrogate pair: at most 11 * 3 + 4 =
        // 37 bytes, 52 in Base64, 64 with the 12 characters around them, still under 75.
        qsizetype size = std::min(Piece, text.size() - at);
        if (text.at(at + size - 1).isHighSurrogate() && at + size < text.size())
            ++size;
        if (!words.isEmpty())
            words += "\r\n ";
        words += "=?UTF-8?B?" + text.mid(at, size).toUtf8().toBase64() + "?=";
        at += size;
    }
    return words;
}

QByteArray MailMessage::make(const QString& from, const QStringList& to, const QString& subject,
                             const QString& body, const QDateTime& date)
{
    const QString domain = from.section(QLatin1Char('@'), 1).remove(QLatin1Char('>'));
    QByteArray message;
    message += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    message += "From: " + from.toUtf8() + "\r\n";
    message += "To: " + to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    message += "Subject: " + headerWords(subject) + "\r\n";
    message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
               (domain.isEmpty() ? QByteArray("qvl-battery-logger") : domain.toUtf8()) + ">\r\n";
    // Answering machines and vacation replies leave it alone.
    message += "Auto-Submitted: auto-generated\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=utf-8\r\n";
    // Line breaks are taken out for the test only, as plainAscii() rejects them; a tab in the body
    // still leads to 8bit.
    message += plainAscii(QString(body).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')))
                   ? "Content-Transfer-Encoding: 7bit\r\n"
                   : "Content-Transfer-Encoding: 8bit\r\n";
    message += "\r\n";
    message += crlfLines(body);
    if (!message.endsWith("\r\n"))
        message += "\r\n";
    return message;
}
