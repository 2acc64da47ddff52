#pragma once

#include <QString>

// A certificate authority and a server certificate it signed, for
// "localhost" and 127.0.0.1, made by openssl in a folder: ca.crt, ca.key,
// server.crt, server.key.
class TestCertificates
{
public:
    static QString openssl();
    // False when openssl is missing or fails.
    static bool make(const QString& folder);
    // A CA that signed nothing, for refusal tests: <stem>.crt; empty on failure.
    static QString stranger(const QString& stem);
};
