#pragma once

#include <QByteArray>
#include <QString>

// Enciphers the stored database password: AES-256 in ECB mode over the marker,
// the text and a 0x80 end mark padded with zeros to whole blocks, written as
// standard Base64. Files written by another installation with the same pass
// phrase and marker read back. Text of Latin-1 characters is enciphered as one
// byte each, any other as UTF-8 behind a byte-order mark; the same holds for
// the pass phrase that the key is made from.
class CredentialCipher
{
public:
    // Proves after deciphering that the right key was used.
    static inline const QString PlainTextMarker = QStringLiteral("QVLVAVAVUR");
    // Stands in front of the password when the file holds none.
    static inline const QString DefaultPrefix = QStringLiteral("QV24");

    explicit CredentialCipher(const QString& passPhrase);

    // 16 characters: their UTF-16 bytes; any other length: SHA-1 of its bytes, then its first 12 bytes again.
    static QByteArray deriveKey(const QString& passPhrase);
    // Base64 as the credential files have it: groups of four, "=" ends a group,
    // unknown characters are not rejected, an unfinished last group is ignored.
    static QByteArray decodeBase64(const QString& text);

    QString encryptPassword(const QString& text) const;
    QString decryptPassword(const QString& stored) const;

    struct Deciphered
    {
        QString text;
        // The value is in enciphered form (its Base64 is whole blocks), but
        // does not decipher to a text with the marker: a wrong pass phrase or
        // a damaged value. `text` is then what decryptPassword() returns.
        bool failed = false;
    };
    Deciphered decipher(const QString& stored) const;

    const QByteArray& key() const { return m_key; }

private:
    QByteArray m_key;
};
