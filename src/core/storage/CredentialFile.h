#pragma once

#include <QString>

class CredentialCipher;

// The logon values kept between runs (the credential record).
struct OracleCredentials
{
    QString OraDatabase;
    QString OraUser;
    QString OraPswdPrefix;
    QString OraPassword;
};

// "VERADIVIVOVEDU.INI", section ORACLE: DATABASE and ORACLE_USER in plain text,
// USER_PSWD enciphered. Written readable by its owner only.
class CredentialFile
{
public:
    static inline const QString FileName = QStringLiteral("VERADIVIVOVEDU.INI");
    static inline const QString DefaultDatabase = QStringLiteral("XE");
    static inline const QString DefaultUser = QStringLiteral("DAVUVURUR");

    CredentialFile(const QString& path, const CredentialCipher& cipher) : m_path(path), m_cipher(cipher) {}

    OracleCredentials read() const;
    void write(const OracleCredentials& credentials) const;

private:
    QString m_path;
    const CredentialCipher& m_cipher;
};
