/*
 * Pins down the stored form of a password in three ways: against the openssl command run as a
 * child process, against fixed values, and by going there and back. A cipher is built from a pass
 * phrase, derives a 32-byte key from it and enciphers marker, text and end mark in 16-byte blocks,
 * written as Base64. Reading goes the other way and drops the marker and the end mark, so the
 * four-letter prefix of the texts stays. Where a function ending in _data exists, it supplies the
 * rows and the test of the same name runs once for each.
 */
#include "core/storage/CredentialCipher.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// 28 characters long, so its key is made from a hash. A phrase of exactly 16 characters takes
// another path, see keyDerivation().
const QString PassPhrase = "correct horse battery staple";

// AES-256-ECB of `bytes` by the openssl command, which nobody here wrote.
QByteArray opensslEcb(const QByteArray& key, const QByteArray& bytes, bool encrypt)
{
    QProcess openssl;
    openssl.start("openssl",
                  {"enc", "-aes-256-ecb", "-nopad", encrypt ? "-e" : "-d", "-K", QString(key.toHex())});
    openssl.waitForStarted();
    openssl.write(bytes);
    // Tells openssl that its input has ended; without this it would go on waiting for more.
    openssl.closeWriteChannel();
    openssl.waitForFinished();
    return openssl.readAllStandardOutput();
}

// The layout before enciphering, built here independently of the cipher: the marker and text in
// Latin-1, one byte 0x80, then zeros up to a full block. With the ten-character marker,
// "PREFsecret" makes 20 bytes, 21 with the end mark, and 11 zeros fill it to 32.
QByteArray padded(const QString& text)
{
    QByteArray m = (CredentialCipher::PlainTextMarker + text).toLatin1();
    // Added even when the text already fills its last block, so the end of the text can be found
    // in every case.
    m.append(char(0x80));
    while (m.size() % 16)
        m.append('\0');
    return m;
}
} // namespace

class TestCipher : public QObject
{
    Q_OBJECT
private slots:
    void keyDerivation();
    void encryptsLikeOpenssl_data();
    void encryptsLikeOpenssl();
    void decryptsWhatOpensslWrote();
    void lengths_data();
    void lengths();
    void tolerantBase64_data();
    void tolerantBase64();
    void storedValues_data();
    void storedValues();
    void otherKeyGivesTheDecipheredTextWhole();
    void latin1TextGivesTheBytesOfEarlierVersions_data();
    void latin1TextGivesTheBytesOfEarlierVersions();
    void passPhrasesDifferingOutsideLatin1GiveDifferentKeys_data();
    void passPhrasesDifferingOutsideLatin1GiveDifferentKeys();
};

void TestCipher::keyDerivation()
{
    const QByteArray sha =
        QByteArray::fromHex("abf7aad6438836dbe526aa231abde2d0eef74d42"); // SHA-1 of the phrase
    // The hash has 20 bytes, and the key takes its first 12 again to reach 32.
    QCOMPARE(CredentialCipher::deriveKey(PassPhrase), sha + sha.left(12));
    const QString sixteen = "0123456789abcdef";
    QByteArray utf16;
    // Sixteen characters in UTF-16, low byte first, are already 32 bytes and serve as the key
    // unchanged. These characters are ASCII, so the high byte is 0.
    for (QChar c : sixteen)
        utf16.append(char(c.unicode())).append('\0');
    QCOMPARE(CredentialCipher::deriveKey(sixteen), utf16);
    QCOMPARE(CredentialCipher::deriveKey(sixteen.left(15)).size(), 32);
    // One character fewer must not be the same bytes filled up with zeros; one character more goes
    // through the hash again.
    QVERIFY(CredentialCipher::deriveKey(sixteen.left(15)) != utf16.left(30) + QByteArray(2, '\0'));
    QVERIFY(CredentialCipher::deriveKey(sixteen + "g")
                .startsWith(QCryptographicHash::hash((sixteen + "g").toLatin1(), QCryptographicHash::Sha1)));
}

void TestCipher::encryptsLikeOpenssl_data()
{
    QTest::addColumn<QString>("passPhrase");
    QTest::addColumn<QString>("text");
    QTest::newRow("28-character phrase") << "Vx9!kq2#Lm4$Np6%Rt8&Zw0*Yb3@"
                                         << "PREFsecret";
    QTest::newRow("16-character phrase") << "0123456789abcdef"
                                         << "PREFsecret";
    QTest::newRow("empty password") << PassPhrase << "PREF";
    // 10 + 4 + 18 = 32 bytes fill two blocks, so the end mark needs a third one.
    QTest::newRow("exactly two blocks") << PassPhrase << "PREF" + QString(18, 'p');
    QTest::newRow("latin-1 password") << PassPhrase << QString("PREFp") + QChar(0xE9);
}

void TestCipher::encryptsLikeOpenssl()
{
    QFETCH(QString, passPhrase);
    QFETCH(QString, text);
    const CredentialCipher cipher(passPhrase);
    const QString stored = cipher.encryptPassword(text);
    // openssl gets the cipher's own key, so this row checks the layout and the enciphering, not
    // how the key is derived.
    QCOMPARE(stored, QString(opensslEcb(cipher.key(), padded(text), true).toBase64()));
    QCOMPARE(cipher.encryptPassword(text), stored); // the same input, the same value
    QCOMPARE(cipher.decryptPassword(stored), text);
}

void TestCipher::decryptsWhatOpensslWrote()
{
    const CredentialCipher cipher(PassPhrase);
    // The prefix here is ABCD in place of PREF, so reading may not depend on which four letters
    // come first.
    const QByteArray written = opensslEcb(cipher.key(), padded("ABCDtop secret"), true);
    QCOMPARE(cipher.decryptPassword(QString(written.toBase64())), QString("ABCDtop secret"));
    // And what we wrote, openssl reads back to the marker, the text and the end mark.
    const QByteArray plain =
        opensslEcb(cipher.key(), QByteArray::fromBase64(cipher.encryptPassword("ABCDx").toLatin1()), false);
    QCOMPARE(plain, padded("ABCDx"));
}

void TestCipher::lengths_data()
{
    QTest::addColumn<int>("passwordLength");
    QTest::addColumn<int>("base64Length");
    QTest::addColumn<bool>("endsInPadding");
    // 32 bytes of text plus the end mark grow to 48, and 48 bytes are 64 Base64 characters without
    // padding.
    QTest::newRow("marker, prefix and 18 fill 32 bytes") << 18 << 64 << false;
    // 31 bytes and the end mark are exactly 32, which gives 44 characters ending in one '='.
    QTest::newRow("one less: 32 bytes") << 17 << 44 << true;
    // Marker and prefix are 14 bytes, 15 with the end mark, so one block and 24 characters.
    QTest::newRow("empty password") << 0 << 24 << true;
}

void TestCipher::lengths()
{
    QFETCH(int, passwordLength);
    QFETCH(int, base64Length);
    QFETCH(bool, endsInPadding);
    const QString stored =
        CredentialCipher(PassPhrase).encryptPassword("PREF" + QString(passwordLength, 'x'));
    QCOMPARE(stored.size(), base64Length);
    QCOMPARE(stored.endsWith('='), endsInPadding);
}

void TestCipher::tolerantBase64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("standard") << "TWFu" << QByteArray("Man");
    QTest::newRow("padding") << "TWE=" << QByteArray("Ma");
    QTest::newRow("two paddings") << "TQ==" << QByteArray("M");
    // Only whole groups of four count: TWFu gives Man, and the two characters left over are
    // dropped without an error.
    QTest::newRow("unfinished group ignored") << "TWFuTW" << QByteArray("Man");
    QTest::newRow("shorter than a group") << "TWF" << QByteArray();
    // The first group gives M and decoding then goes on with the next, where a stricter decoder
    // would stop or refuse.
    QTest::newRow("padding ends only its group") << "TQ==TWFu" << QByteArray("MMan");
    // The star counts as 42, the value that q has in the Base64 alphabet, so both spellings give
    // the same bytes.
    QTest::newRow("unknown characters are not rejected") << "T*Fu" << QByteArray::fromBase64("TqFu");
}

void TestCipher::tolerantBase64()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CredentialCipher::decodeBase64(text), bytes);
}

void TestCipher::storedValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("failed");
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("one to three characters") << "abc"
                                             << "" << false;
    // Its three whole groups decode to 9 bytes, which is less than a block, so the value is taken
    // as plain text and does not count as failed.
    QTest::newRow("written by hand: 13 characters") << "PREFpassword1"
                                                    << "PREFpassword1" << false;
    const QString right = CredentialCipher(PassPhrase).encryptPassword("PREFsecret");
    QTest::newRow("marker found: the first ten characters go") << right << "PREFsecret" << false;
    // Whole blocks that do not decipher to the marker: never to be taken for a password.
    const QString foreign = CredentialCipher("another phrase entirely").encryptPassword("PREFsecret");
    // What a wrong key yields cannot be written down beforehand, so the expected text comes from
    // decryptPassword(). The row therefore checks the failed flag, and that both functions return
    // the same text.
    QTest::newRow("enciphered with another pass phrase")
        << foreign << CredentialCipher(PassPhrase).decryptPassword(foreign) << true;
    QString damaged = right;
    // Swapping between A and B guarantees a real change whatever stood there. The third character
    // belongs to the first block, where the marker is, so the marker can no longer be found.
    damaged[2] = damaged[2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QTest::newRow("damaged") << damaged << CredentialCipher(PassPhrase).decryptPassword(damaged) << true;
}

void TestCipher::storedValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(bool, failed);
    const CredentialCipher cipher(PassPhrase);
    QCOMPARE(cipher.decryptPassword(stored), text);
    // decryptPassword() gives only the text; a caller that has to tell a failure from a password
    // needs decipher().
    const CredentialCipher::Deciphered deciphered = cipher.decipher(stored);
    QCOMPARE(deciphered.text, text);
    QCOMPARE(deciphered.failed, failed);
}

void TestCipher::otherKeyGivesTheDecipheredTextWhole()
{
    // Marker, text and end mark are 21 bytes, so the value is two blocks long.
    const QString foreign = CredentialCipher("another phrase entirely").encryptPassword("PREFsecret");
    const QString result = CredentialCipher(PassPhrase).decryptPassword(foreign);
    QVERIFY(!result.contains("secret"));
    // Two blocks: the first whole, the last cut at its last 0x80 or dropped.
    QVERIFY(result.size() >= 16 && result.size() < 32);
}

void TestCipher::latin1TextGivesTheBytesOfEarlierVersions_data()
{
    // Values and keys written by the program before it took text outside Latin-1.
    QTest::addColumn<QString>("passPhrase");
    // Text, stored value and key are all literals. A change that altered writing and reading alike
    // would pass a round trip but fails here.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("ASCII") << PassPhrase << "PREFsecret"
                           << "UAHr0+Hj6z40/+75rSHd1ovo7/0Oa3pcs2ysVycXI6A="
                           << QByteArray("abf7aad6438836dbe526aa231abde2d0eef74d42abf7aad6438836dbe526aa23");
    QTest::newRow("Latin-1 password")
        << PassPhrase << "PREFMünchen-Straße"
        << "xN2Rg4mTzd38/lkPAYcbQYFPOsAL+EYinZraZ2m4Lpw="
        << QByteArray("abf7aad6438836dbe526aa231abde2d0eef74d42abf7aad6438836dbe526aa23");
    QTest::newRow("Latin-1 up to ÿ")
        << "Vx9!kq2#Lm4$Np6%Rt8&Zw0*Yb3@"
        << "QV24pässwörd ÿ½©"
        << "Sjk6h/wadmzNvINnAeiCKfBRtkCAt/XWDSY0zZvKAYo="
        << QByteArray("f752d12b439bcdfaa307bdcbff9e1f7a00a3dc0ef752d12b439bcdfaa307bdcb");
    QTest::newRow("Latin-1 pass phrase")
        << "Grüße aus Köln, 28 Zeichen!"
        << "ABCDé"
        << "gTBA8UK4llXOkibdCLgEYw=="
        << QByteArray("9a7f3b47965d43c5d900386b54180b65438501f59a7f3b47965d43c5d900386b");
    // Sixteen characters again, so the key is the phrase itself in UTF-16: é appears as e900, just
    // before the 6600 of f.
    QTest::newRow("16-character Latin-1 pass phrase")
        << "0123456789abcdéf"
        << "PREFÀÉÎÕÜ"
        << "S5sOS+MLLOtD0v5oGdc7mwJZXmzvz3scerr2t0Meegk="
        << QByteArray("30003100320033003400350036003700380039006100620063006400e9006600");
}

void TestCipher::latin1TextGivesTheBytesOfEarlierVersions()
{
    QFETCH(QString, passPhrase);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QByteArray, key);
    const CredentialCipher cipher(passPhrase);
    // The key is compared first, so a failure shows whether the derivation or the enciphering has
    // moved.
    QCOMPARE(cipher.key().toHex(), key);
    QCOMPARE(cipher.encryptPassword(text), stored);
    QCOMPARE(cipher.decryptPassword(stored), text);
}

void TestCipher::passPhrasesDifferingOutsideLatin1GiveDifferentKeys_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("Cyrillic") << "Ключ"
                              << "Замо";
    QTest::newRow("euro sign or question mark") << "kosten€5"
                                                << "kosten?5";
    // Sixteen characters are used directly as the key, so here both bytes of each character have
    // to be kept.
    QTest::newRow("Chinese, 16 characters") << "密码密码密码密码密码密码密码密码"
                                            << "钥匙钥匙钥匙钥匙钥匙钥匙钥匙钥匙";
}

void TestCipher::passPhrasesDifferingOutsideLatin1GiveDifferentKeys()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const CredentialCipher one(first);
    const CredentialCipher two(second);
    QVERIFY(one.key() != two.key());
    const QString stored = one.encryptPassword("PREFsecret");
    QCOMPARE(one.decryptPassword(stored), QString("PREFsecret"));
    // Different keys alone would not show that they matter, so the second cipher must also fail to
    // get the text back.
    QVERIFY(two.decryptPassword(stored) != QString("PREFsecret"));
}

// No application object is created. QProcess manages without one here because only its blocking
// waitFor functions are used.
QTEST_APPLESS_MAIN(TestCipher)
#include "tst_cipher.moc"
