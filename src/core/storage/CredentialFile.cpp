#include "CredentialFile.h"

#include "core/settings/IniFile.h"
#include "CredentialCipher.h"

namespace {
const QString Section = QStringLiteral("ORACLE");
}

OracleCredentials CredentialFile::read() const
{
    const IniFile ini(m_path);
    OracleCredentials c;
    c.OraDatabase = ini.read(Section, QStringLiteral("DATABASE"), DefaultDatabase);
    c.OraUser = ini.read(Section, QStringLiteral("ORACLE_USER"), DefaultUser);
    const auto stored = ini.read(Section, QStringLiteral("USER_PSWD"));
    const QString text = stored ? m_cipher.decryptPassword(*stored) : CredentialCipher::DefaultPrefix;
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
