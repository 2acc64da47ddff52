#include "Aes256Ecb.h"

#include "ground/AppError.h"
#include "ground/PartModule.h"

#include <QString>

// The viewer: OpenSSL comes with the cipher module, on first use.
QByteArray aes256Ecb(const QByteArray& key, const QByteArray& bytes, bool encrypt)
{
    // Failures come back as a text: no exception crosses the module's edge.
    static const auto run =
        PartModule::function<bool(const QByteArray&, const QByteArray&, bool, QByteArray&, QString&)>(
            "qvl-battery-viewer-cipher.so", "qvlAes256Ecb");
    QByteArray out;
    QString failure;
    if (!run(key, bytes, encrypt, out, failure))
        throw AppError(failure);
    return out;
}
