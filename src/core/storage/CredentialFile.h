#pragma once

#include "OwnerOnlyFile.h"

#include <QString>

class CredentialCipher;

// The logon values kept between runs (the credential record).
struct OracleCredentials
{
    QString OraDatabase;
    QString OraUser;
    QString OraPswdPrefix;
    QString OraPassword;
    // Why the stored password was not taken (it did not decipher); empty
    // when it was. Such a password is never sent to the server.
    QString passwordProblem = {};
};

// "VERADIVIVOVEDU.INI", section ORACLE: DATABASE and ORACLE_USER in plain text,
// USER_PSWD enciphered. Written readable by its owner only; one found open
// to others when read is made private, and `notice` is told.
class CredentialFile
{
public:
    static inline const QString FileName = QStringLiteral("VERADIVIVOVEDU.INI");
    static inline const QString DefaultDatabase = QStringLiteral("XE");
    static inline const QString DefaultUser = QStringLiteral("DAVUVURUR");

    CredentialFile(const QString& path, const CredentialCipher& cipher, OwnerOnlyFile::Notice notice = {})
        : m_path(path), m_cipher(cipher), m_notice(std::move(notice))
    {
    }

    const QString& path() const { return m_path; }
    OracleCredentials read() const;
    void write(const OracleCredentials& credentials) const;

private:
    QString m_path;
    const CredentialCipher& m_cipher;
    OwnerOnlyFile::Notice m_notice;
};
