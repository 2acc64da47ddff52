#pragma once

#include <QByteArray>

// One pass of AES-256-ECB without padding over `bytes`, whole blocks. OpenSSL
// does it, which the viewer loads with the cipher module when a password is
// first enciphered or deciphered. Throws AppError when it fails.
QByteArray aes256Ecb(const QByteArray& key, const QByteArray& bytes, bool encrypt);
