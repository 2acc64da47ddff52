/*
 * Checks that database credentials survive a round trip through an INI file with an enciphered
 * password, and where the cipher's pass phrase comes from. Each test builds its own
 * TestEnvironment, places files below its root or program folder, and goes through CredentialFile
 * or CipherPassPhrase as a program start would. A CredentialFile works with the cipher it is
 * given, so reading a password back needs the same phrase that wrote it. Tests that rely on
 * cipher.key first remove QVL_CIPHER_PASSPHRASE, because load() takes the phrase from that
 * variable when it is set. Failures are expected as AppError with an exact text, and with the
 * files on disk unharmed.
 */
#include "FileSizeLimit.h"
#include "TestEnvironment.h"
#include "core/storage/CipherPassPhrase.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "ground/AppError.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

#include "TestFiles.h"

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestCredentials : public QObject
{
    Q_OBJECT
private slots:
    void missingFileGivesTheDefaults();
    void writeThenReadKeepsEveryValue();
    void fileIsReadableByItsOwnerOnly();
    void emptyOrShortPasswordKeyIsEmpty();
    void passPhraseFromTheEnvironmentOrAGeneratedFile();
    void passPhraseFileInItsOwnEncoding_data();
    void passPhraseFileInItsOwnEncoding();
    void passwordsOfAnyCharactersComeBack_data();
    void passwordsOfAnyCharactersComeBack();
    void fullDiskKeepsTheCredentialFile();
    void fullDiskLeavesNoEmptyPassPhraseFile();
    void passwordThatDoesNotDecipherIsNotTaken();
    void secretFilesOpenToOthersAreMadePrivateOnce_data();
    void secretFilesOpenToOthersAreMadePrivateOnce();
    void passPhraseFileNotReadableForSureIsRefused();
};

namespace {
} // namespace

void TestCredentials::missingFileGivesTheDefaults()
{
    TestEnvironment env;
    const CredentialCipher cipher("phrase");
    // Nothing was written to this path, so read() has to cope with an absent file without
    // throwing, and the password stays empty instead of getting a default.
    const OracleCredentials c = CredentialFile(env.root() + "/VERADIVIVOVEDU.INI", cipher).read();
    QCOMPARE(c.OraDatabase, QString("XE"));
    QCOMPARE(c.OraUser, QString("DAVUVURUR"));
    QCOMPARE(c.OraPswdPrefix, CredentialCipher::DefaultPrefix);
    QCOMPARE(c.OraPassword, QString());
}

void TestCredentials::writeThenReadKeepsEveryValue()
{
    TestEnvironment env;
    const CredentialCipher cipher("phrase");
    // The foreign section is there to prove that write() merges into an existing file; replacing
    // the whole file would lose "keep=1".
    const QString path = writeFile(env.root() + "/VERADIVIVOVEDU.INI", "[Other]\nkeep=1\n");
    const CredentialFile file(path, cipher);
    // The values are positional: database, user, prefix, password. The "=" and the blank in the
    // password are characters that a careless INI parser would split or trim at.
    file.write({"sqlite:readings.db", "operator", "WXYZ", "p=ss word"});
    const OracleCredentials c = file.read();
    QCOMPARE(c.OraDatabase, QString("sqlite:readings.db"));
    QCOMPARE(c.OraUser, QString("operator"));
    QCOMPARE(c.OraPswdPrefix, QString("WXYZ"));
    QCOMPARE(c.OraPassword, QString("p=ss word"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("[Other]\nkeep=1\n"));
    QVERIFY(!text.contains("p=ss word")); // never in the clear
    // Prefix and password are joined before they are enciphered, here "WXYZ" + "p=ss word".
    // Comparing with a second encryptPassword() call works only while equal input gives equal
    // output, so a random salt would break this check.
    QVERIFY(text.contains("USER_PSWD=" + cipher.encryptPassword("WXYZp=ss word").toLatin1()));
}

void TestCredentials::fileIsReadableByItsOwnerOnly()
{
    TestEnvironment env;
    const CredentialCipher cipher("phrase");
    const QString path = writeFile(env.root() + "/VERADIVIVOVEDU.INI", "");
    // The file exists and is open to group and others before the write, so write() must tighten
    // the permissions of an existing file, not only create new ones privately.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    CredentialFile(path, cipher).write({"XE", "u", "ABCD", "pw"});
    QCOMPARE(QFile::permissions(path) &
                 (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther | QFile::WriteGroup),
             QFile::Permissions());
}

void TestCredentials::emptyOrShortPasswordKeyIsEmpty()
{
    TestEnvironment env;
    const CredentialCipher cipher("phrase");
    // Both values are shorter than the four-character prefix, so there is nothing to split. The
    // prefix then comes back empty, unlike the missing file, which gives DefaultPrefix.
    for (const QByteArray& value : {QByteArray(""), QByteArray("ab")}) {
        const QString path = writeFile(env.root() + "/c.ini", "[ORACLE]\nUSER_PSWD=" + value + "\n");
        const OracleCredentials c = CredentialFile(path, cipher).read();
        QCOMPARE(c.OraPswdPrefix, QString());
        QCOMPARE(c.OraPassword, QString());
    }
    // A value that was never enciphered is accepted as it stands: "ABCDpassword1" splits after
    // four characters into "ABCD" and "password1".
    const QString plain = writeFile(env.root() + "/p.ini", "[ORACLE]\nUSER_PSWD=ABCDpassword1\n");
    QCOMPARE(CredentialFile(plain, cipher).read().OraPassword, QString("password1"));
}

void TestCredentials::passPhraseFromTheEnvironmentOrAGeneratedFile()
{
    TestEnvironment env;
    qputenv("QVL_CIPHER_PASSPHRASE", "from the environment");
    QCOMPARE(CipherPassPhrase::load(env), QString("from the environment"));
    qunsetenv("QVL_CIPHER_PASSPHRASE");
    // With the variable gone and no key file yet, this call generates a phrase and stores it in
    // the program folder.
    const QString first = CipherPassPhrase::load(env);
    QCOMPARE(first.size(), 28);
    // The allowed range is 33 to 126, printable ASCII without the blank, so no character of the
    // phrase can be lost by trimming or read differently in UTF-8 and Latin-1.
    for (QChar c : first)
        QVERIFY(c.unicode() > 32 && c.unicode() < 127);
    const QString keyFile = env.programDir() + "/cipher.key";
    QCOMPARE(QFile::permissions(keyFile) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(CipherPassPhrase::load(env), first); // made once, then kept
}

void TestCredentials::passPhraseFileInItsOwnEncoding_data()
{
    // Every row holds the same phrase and differs only in encoding and line end, so the test can
    // compare them all with one expected text.
    QTest::addColumn<QByteArray>("bytes");
    const QString phrase = "Grüße-Schlüssel 2024";
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QTest::newRow("UTF-8") << (phrase + "\n").toUtf8();
    QTest::newRow("UTF-8 with mark, no line end") << "\xEF\xBB\xBF" + phrase.toUtf8();
    // In Latin-1 "ü" is the single byte FC, which never occurs in valid UTF-8; that is what lets
    // the two be told apart without a mark.
    QTest::newRow("Latin-1, CR LF") << (phrase + "\r\n").toLatin1();
    // Only the first line counts as the phrase, and neither the mark nor the line end may become
    // part of it.
    QTest::newRow("UTF-16 with mark") << "\xFF\xFE" + QByteArray(utf16.encode(phrase + "\r\nnext line"));
    QTest::newRow("UTF-16 without mark") << QByteArray(utf16.encode(phrase + "\n"));
    QTest::newRow("lone CR ends the line") << (phrase + "\rnext line").toUtf8();
}

void TestCredentials::passPhraseFileInItsOwnEncoding()
{
    QFETCH(QByteArray, bytes);
    TestEnvironment env;
    qunsetenv("QVL_CIPHER_PASSPHRASE");
    writeFile(env.programDir() + "/cipher.key", bytes);
    QCOMPARE(CipherPassPhrase::load(env), QString("Grüße-Schlüssel 2024"));
}

void TestCredentials::passwordsOfAnyCharactersComeBack_data()
{
    QTest::addColumn<QString>("passPhrase");
    QTest::addColumn<QString>("password");
    const QString phrase = "Vx9!kq2#Lm4$Np6%Rt8&Zw0*Yb3@";
    QTest::newRow("ASCII") << phrase << "s3cret pass=word";
    QTest::newRow("Latin-1") << phrase << "Grüße aus Köln ÿ½©";
    QTest::newRow("Cyrillic") << phrase << "Пароль-7";
    QTest::newRow("euro sign") << phrase << "kosten€5";
    QTest::newRow("Chinese") << phrase << "密码口令";
    // This character takes a surrogate pair, two QChars, so code that handles one QChar at a time
    // must still keep both halves together.
    QTest::newRow("outside the basic plane") << phrase << "key🔑lock";
    // The zero character must not end the password early: all four characters have to come back.
    QTest::newRow("control characters and 0x80") << phrase << QString("a") + QChar(0x80) + QChar(0) + "b";
    QTest::newRow("blanks around it") << phrase << "  padded  ";
    QTest::newRow("long") << phrase << QString("Ж").repeated(100);
    QTest::newRow("empty") << phrase << "";
    QTest::newRow("Cyrillic pass phrase") << "Ключ к шифру, 28 символов!!"
                                          << "Пароль-7";
    // This phrase has 16 characters but takes 26 bytes in UTF-8, so a key length counted in
    // characters differs from one counted in bytes.
    QTest::newRow("16-character Cyrillic pass phrase") << "Ключ к шифру 16!"
                                                       << "Пароль-7";
}

void TestCredentials::passwordsOfAnyCharactersComeBack()
{
    QFETCH(QString, passPhrase);
    QFETCH(QString, password);
    TestEnvironment env;
    const CredentialCipher cipher(passPhrase);
    const CredentialFile file(env.root() + "/VERADIVIVOVEDU.INI", cipher);
    file.write({"XE", "DAVUVURUR", "QV24", password});
    const OracleCredentials c = file.read();
    QCOMPARE(c.OraPswdPrefix, QString("QV24"));
    QCOMPARE(c.OraPassword, password);
    // A new cipher and a new file object show that the password depends on the phrase and the file
    // alone, not on state kept by the objects that wrote it.
    QCOMPARE(
        CredentialFile(env.root() + "/VERADIVIVOVEDU.INI", CredentialCipher(passPhrase)).read().OraPassword,
        password);
}

void TestCredentials::fullDiskKeepsTheCredentialFile()
{
    TestEnvironment env;
    const CredentialCipher cipher("phrase");
    const QString path = env.root() + "/VERADIVIVOVEDU.INI";
    CredentialFile(path, cipher).write({"XE", "u", "ABCD", "old password"});
    const QByteArray old = readFile(path);
    {
        // The limit holds for this block only. active() is checked because without a working limit
        // the write would succeed and prove nothing.
        FileSizeLimit limit(20);
        QVERIFY(limit.active());
        try {
            CredentialFile(path, cipher).write({"XE", "u", "ABCD", "new password"});
            QFAIL("the write did not fail");
        } catch (const AppError& error) {
            QCOMPARE(error.text(), QString("Cannot write \"%1\": %2").arg(path, FileSizeLimit::reason()));
        }
    }
    // The whole file is compared, so a truncated or half-replaced file fails here even if the old
    // password could still be read.
    QCOMPARE(readFile(path), old);
    QCOMPARE(CredentialFile(path, cipher).read().OraPassword, QString("old password"));
}

void TestCredentials::fullDiskLeavesNoEmptyPassPhraseFile()
{
    TestEnvironment env;
    qunsetenv("QVL_CIPHER_PASSPHRASE");
    const QString keyFile = env.programDir() + "/cipher.key";
    {
        // Five bytes are fewer than the generated phrase needs, so the write starts but cannot
        // finish.
        FileSizeLimit limit(5);
        QVERIFY(limit.active());
        try {
            CipherPassPhrase::load(env);
            QFAIL("the pass phrase file was written");
        } catch (const AppError& error) {
            QCOMPARE(error.text(), QString("Cannot write \"%1\": %2").arg(keyFile, FileSizeLimit::reason()));
        }
    }
    // A cut or empty key file left behind would stand in the way of the next load(), which keeps
    // to an existing file instead of generating a phrase.
    QVERIFY(!QFile::exists(keyFile));
    const QString phrase = CipherPassPhrase::load(env); // the next start makes it
    QCOMPARE(phrase.size(), CipherPassPhrase::GeneratedLength);
    QCOMPARE(CipherPassPhrase::load(env), phrase);
}

void TestCredentials::passwordThatDoesNotDecipherIsNotTaken()
{
    TestEnvironment env;
    const QString path = env.root() + "/VERADIVIVOVEDU.INI";
    // The temporary cipher lives until the end of the whole statement, so it still exists while
    // write() runs.
    CredentialFile(path, CredentialCipher("the pass phrase it was written with"))
        .write({"XE", "u", "ABCD", "pw"});
    const CredentialCipher otherKey("a pass phrase put in its place");
    // Only the password is given up: the user name is stored in the clear and still arrives, the
    // prefix falls back to its default, and passwordProblem carries the reason to the caller.
    const OracleCredentials c = CredentialFile(path, otherKey).read();
    QCOMPARE(c.OraUser, QString("u"));
    QCOMPARE(c.OraPassword, QString());
    QCOMPARE(c.OraPswdPrefix, CredentialCipher::DefaultPrefix);
    QCOMPARE(c.passwordProblem,
             QString("The password stored in %1 could not be deciphered (another pass phrase, "
                     "or a damaged file), so it was not sent. Please type it.")
                 .arg(path));
    // A value written by hand in plain form is no problem.
    writeFile(path, "[ORACLE]\nUSER_PSWD=ABCDpassword1\n");
    QCOMPARE(CredentialFile(path, otherKey).read().passwordProblem, QString());
}

void TestCredentials::secretFilesOpenToOthersAreMadePrivateOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("credential file") << "VERADIVIVOVEDU.INI";
    QTest::newRow("pass phrase file") << "cipher.key";
}

void TestCredentials::secretFilesOpenToOthersAreMadePrivateOnce()
{
    QFETCH(QString, name);
    TestEnvironment env;
    qunsetenv("QVL_CIPHER_PASSPHRASE");
    // One content serves both rows: an INI section for the credential file, and for cipher.key
    // simply a readable first line.
    const QString path = writeFile(env.programDir() + "/" + name, "[ORACLE]\nDATABASE=XE\n");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther | QFile::WriteOther));
    QStringList notices;
    // Picks the class that owns the file under test and hands it a callback that collects its
    // notices, so both kinds of file go through the same checks.
    const auto open = [&] {
        const auto notice = [&](const QString& text) { notices << text; };
        if (name == "cipher.key")
            CipherPassPhrase::load(env, notice);
        else
            CredentialFile(path, CredentialCipher("phrase"), notice).read();
    };
    open();
    // The User flags describe the current user, who is the owner here, and would repeat the
    // owner's rights; they are masked out so that only owner, group and others are compared.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(notices, QStringList(path + " was open to other users; it is now readable by its owner only"));
    open();
    QCOMPARE(notices.size(), 1); // said once: it is private now
}

void TestCredentials::passPhraseFileNotReadableForSureIsRefused()
{
    TestEnvironment env;
    qunsetenv("QVL_CIPHER_PASSPHRASE");
    // The length 12 is given because the literal contains zero bytes and would otherwise end after
    // "p". The lone FE in front makes the file begin with FE 70 00, the bytes named in the
    // message.
    const QString path =
        writeFile(env.programDir() + "/cipher.key", "\xFE" + QByteArray("p\0h\0r\0a\0s\0e\0", 12));
    try {
        CipherPassPhrase::load(env);
        QFAIL("a pass phrase was taken");
    } catch (const AppError& error) {
        QCOMPARE(error.text(),
                 QString("Cannot read the pass phrase file %1: it begins with a broken byte-order "
                         "mark (FE 70 00)")
                     .arg(path));
    }
}

// Runs the tests without creating an application object. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
