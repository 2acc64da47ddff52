// The stored password: Base64 of any bytes decodes to them, any text
// enciphered under any pass phrase deciphers to itself with the same phrase
// (and is told apart under another), and no stored value, however damaged,
// does more than fail to decipher.
#include "FuzzCheck.h"
#include "core/storage/CredentialCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // 16 characters key the cipher directly; every other length goes through SHA-1.
    const int phraseLength = input.pick(3) == 0 ? 16 : input.pick(40);
    const QString passPhrase = QString::fromUtf8(input.take(phraseLength));
    const QByteArray rest = input.rest();

    FUZZ_CHECK(CredentialCipher::decodeBase64(QString::fromLatin1(rest.toBase64())) == rest);

    const CredentialCipher cipher(passPhrase);
    const QString text = QString::fromUtf8(rest);
    const QString stored = cipher.encryptPassword(text);
    FUZZ_CHECK(stored == cipher.encryptPassword(text));
    const CredentialCipher::Deciphered back = cipher.decipher(stored);
    FUZZ_CHECK(!back.failed);
    FUZZ_CHECK(back.text == text);
    FUZZ_CHECK(cipher.decryptPassword(stored) == text);

    const CredentialCipher other(passPhrase + QLatin1Char('x'));
    FUZZ_CHECK(other.decipher(stored).failed);

    const CredentialCipher::Deciphered any = cipher.decipher(QString::fromLatin1(rest));
    FUZZ_CHECK(any.text == cipher.decryptPassword(QString::fromLatin1(rest)));
    return 0;
}
