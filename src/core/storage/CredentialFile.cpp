/*
 * Moves the logon values between OracleCredentials and the INI file, passing the password through
 * the cipher. The deciphered text is a four-character prefix followed by the password; read()
 * splits them and write() joins them again, so the prefix survives a round trip. A password that
 * does not decipher leaves passwordProblem set and the password empty.
 */
#include "CredentialFile.h"

#include "core/settings/IniFile.h"
#include "CredentialCipher.h"

namespace {
const QString Section = QStringLiteral("ORACLE");
}

OracleCredentials CredentialFile::read() const
{
    if (const auto notice = OwnerOnlyFile::restrict(m_path); notice && m_notice)
        m_notice(*notice);
    const IniFile ini(m_path);
    OracleCredentials c;
    c.OraDatabase = ini.read(Section, QStringLiteral("DATABASE"), DefaultDatabase);
    c.OraUser = ini.read(Section, QStringLiteral("ORACLE_USER"), DefaultUser);
    const auto stored = ini.read(Section, QStringLiteral("USER_PSWD"));
    // Stays in force when no password is stored or deciphering failed. It is exactly four
    // characters long, so the split below then yields an empty password.
    QString text = CredentialCipher::DefaultPrefix;
    if (stored) {
        const CredentialCipher::Deciphered password = m_cipher.decipher(*stored);
        // Sending what a wrong key made of it would count against the account.
        if (password.failed)
            c.passwordProblem = QStringLiteral("The password stored in %1 could not be deciphered (another "
                                               "pass phrase, or a damaged file), so it was not sent. Please "
                                               "type it.")
                                    .arg(m_path);
        else
            text = password.text;
    }
    // "QV24abc" splits into "QV24" and "abc".
    c.OraPswdPrefix = text.left(4);
    c.OraPassword = text.mid(4);
    return c;
}

void CredentialFile::write(const OracleCredentials& c) const
{
    IniFile ini(m_path);
    ini.write(Section, QStringLiteral("DATABASE"), c.OraDatabase);
    ini.write(Section, QStringLiteral("ORACLE_USER"), c.OraUser);
    ini.write(Section, QStringLiteral("USER_PSWD"),
              m_cipher.encryptPassword(c.OraPswdPrefix + c.OraPassword));
    ini.save(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
