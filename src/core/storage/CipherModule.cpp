#include "Aes256Ecb.h"

#include "ground/AppError.h"

#include <QString>

// The cipher module's one entry: loaded by the viewer when a password is first enciphered or deciphered.
extern "C" __attribute__((visibility("default"))) bool
qvlAes256Ecb(const QByteArray& key, const QByteArray& bytes, bool encrypt, QByteArray& out, QString& failure)
{
    try {
        out = aes256Ecb(key, bytes, encrypt);
        return true;
    } catch (const AppError& error) {
        failure = error.text();
        return false;
    }
}
