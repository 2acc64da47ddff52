/*
 * Converts a password to the Base64 text of the credential file and back, with a key derived once
 * from the pass phrase. encryptPassword() adds the marker, turns the text into bytes, pads and
 * enciphers them; decipher() undoes these steps and looks for the marker to tell whether the key
 * fitted. A stored value that does not decode to whole blocks is taken as plain text.
 */
#include "CredentialCipher.h"

#include "Aes256Ecb.h"

#include "ground/AppError.h"
#include "ground/PartModule.h"

#include <QCryptographicHash>
#include <QStringDecoder>

namespace {
const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// Latin-1 text is one byte per character, as the files of every installation
// have it. Other text goes as UTF-8 behind a byte-order mark, which no text
// written the first way starts with (it starts with the marker).
QByteArray textBytes(const QString& text)
{
    // One character above U+00FF switches the whole text: "é" alone is the byte E9, but "é€"
    // becomes the mark and UTF-8 for both.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return Utf8Mark + text.toUtf8();
    }
    return text.toLatin1();
}

QString textOf(const QByteArray& bytes)
{
    if (bytes.startsWith(Utf8Mark)) {
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // for more input. Bytes that are not valid UTF-8 after the mark are read as Latin-1, mark
        // included.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes.mid(Utf8Mark.size()));
        if (!utf8.hasError())
            return text;
    }
    return QString::fromLatin1(bytes);
}

int base64Value(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return u & 0x3F; // not detected: some bits all the same
}
} // namespace

CredentialCipher::CredentialCipher(const QString& passPhrase) : m_key(deriveKey(passPhrase)) {}

QByteArray CredentialCipher::deriveKey(const QString& passPhrase)
{
    if (passPhrase.size() == 16) {
        QByteArray key;
        // Low byte first, so "A" gives 41 00 and 16 characters give the 32 bytes that AES-256
        // needs.
        for (const QChar c : passPhrase) {
            key.append(char(c.unicode() & 0xFF));
            key.append(char(c.unicode() >> 8));
        }
        return key;
    }
    const QByteArray digest = QCryptographicHash::hash(textBytes(passPhrase), QCryptographicHash::Sha1);
    // SHA-1 gives 20 bytes; the 12 repeated ones fill the key to 32.
    return digest + digest.left(12);
}

QByteArray CredentialCipher::decodeBase64(const QString& text)
{
    QByteArray out;
    for (qsizetype start = 0; start + 4 <= text.size(); start += 4) {
        int values[4] = {0, 0, 0, 0};
        int count = 0;
        for (; count < 4; ++count) {
            const QChar c = text[start + count];
            if (c == QLatin1Char('='))
                break;
            values[count] = base64Value(c);
        }
        // Four values of six bits make 24 bits, of which count - 1 bytes are real. "TWFu" gives 4D
        // 61 6E; "TQ==" stops at count 2 and gives 4D alone. A single character holds only six
        // bits and gives nothing.
        const quint32 bits = quint32(values[0]) << 18 | quint32(values[1]) << 12 | quint32(values[2]) << 6 |
                             quint32(values[3]);
        if (count >= 2)
            out.append(char(bits >> 16));
        if (count >= 3)
            out.append(char(bits >> 8));
        if (count == 4)
            out.append(char(bits));
    }
    return out;
}

QString CredentialCipher::encryptPassword(const QString& text) const
{
    QByteArray block = textBytes(PlainTextMarker + text);
    // The end mark is added even when the text fills its blocks, so there is always one to find.
    // Marker and five Latin-1 characters make 15 bytes and fit one block with it; a sixth
    // character takes the result to 32 bytes.
    block.append(char(0x80));
    while (block.size() % 16 != 0)
        block.append('\0');
    return QString::fromLatin1(aes256Ecb(m_key, block, true).toBase64());
}

QString CredentialCipher::decryptPassword(const QString& stored) const
{
    return decipher(stored).text;
}

CredentialCipher::Deciphered CredentialCipher::decipher(const QString& stored) const
{
    const QByteArray decoded = decodeBase64(stored);
    Deciphered result;
    if (decoded.isEmpty())
        return result;
    // Separates two reasons for a missing marker: a plain value may lack it, an enciphered one
    // without it is reported as failed.
    bool enciphered = false;
    if (decoded.size() % 16 != 0) {
        result.text = stored; // written by hand in plain form
    } else {
        enciphered = true;
        try {
            QByteArray plain = aes256Ecb(m_key, decoded, false);
            // The last 0x80 is the end mark, so earlier ones stay part of the text. It counts only
            // inside the last block: of 32 bytes, a mark at 17 keeps 17, while one at 10 is
            // ignored and 16 are kept.
            const qsizetype lastBlock = plain.size() - 16;
            const qsizetype mark = plain.lastIndexOf(char(0x80));
            plain.truncate(mark >= lastBlock ? mark : lastBlock);
            result.text = textOf(plain);
        } catch (const PartUnavailable&) {
            throw; // not the pass phrase's fault
        } catch (const AppError&) {
            result.text = stored;
        }
    }
    if (result.text.contains(PlainTextMarker))
        result.text = result.text.mid(PlainTextMarker.size());
    else
        result.failed = enciphered;
    return result;
}
