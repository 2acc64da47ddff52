#include "TestEnvironment.h"
#include "storage/CipherPassPhrase.h"
#include "storage/CredentialCipher.h"
#include "storage/CredentialFile.h"

#include <QFile>
#include <QTest>

#include "TestFiles.h"

class TestCredentials : public QObject
{
    Q_OBJECT
private slots:
    void missingFileGivesTheDefaults();
    void writeThenReadKeepsEveryValue();
    void fileIsReadableByItsOwnerOnly();
    void emptyOrShortPasswordKeyIsEmpty();
    void passPhraseFromTheEnvironmentOrAGeneratedFile();
};

namespace {
} // namespace

void TestCredentials::missingFileGivesTheDefaults()
{
    TestEnvironment env;
    const CredentialCipher cipher("phrase");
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
    const QString path = writeFile(env.root() + "/VERADIVIVOVEDU.INI", "[Other]\nkeep=1\n");
    const CredentialFile file(path, cipher);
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
    QVERIFY(text.contains("USER_PSWD=" + cipher.encryptPassword("WXYZp=ss word").toLatin1()));
}

void TestCredentials::fileIsReadableByItsOwnerOnly()
{
    TestEnvironment env;
    const CredentialCipher cipher("phrase");
    const QString path = writeFile(env.root() + "/VERADIVIVOVEDU.INI", "");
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
    for (const QByteArray& value : {QByteArray(""), QByteArray("ab")}) {
        const QString path = writeFile(env.root() + "/c.ini", "[ORACLE]\nUSER_PSWD=" + value + "\n");
        const OracleCredentials c = CredentialFile(path, cipher).read();
        QCOMPARE(c.OraPswdPrefix, QString());
        QCOMPARE(c.OraPassword, QString());
    }
    const QString plain = writeFile(env.root() + "/p.ini", "[ORACLE]\nUSER_PSWD=ABCDpassword1\n");
    QCOMPARE(CredentialFile(plain, cipher).read().OraPassword, QString("password1"));
}

void TestCredentials::passPhraseFromTheEnvironmentOrAGeneratedFile()
{
    TestEnvironment env;
    qputenv("QVL_CIPHER_PASSPHRASE", "from the environment");
    QCOMPARE(CipherPassPhrase::load(env), QString("from the environment"));
    qunsetenv("QVL_CIPHER_PASSPHRASE");
    const QString first = CipherPassPhrase::load(env);
    QCOMPARE(first.size(), 28);
    for (QChar c : first)
        QVERIFY(c.unicode() > 32 && c.unicode() < 127);
    const QString keyFile = env.programDir() + "/cipher.key";
    QCOMPARE(QFile::permissions(keyFile) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(CipherPassPhrase::load(env), first); // made once, then kept
}

QTEST_APPLESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
