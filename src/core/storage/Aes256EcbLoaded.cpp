#include "Aes256Ecb.h"

#include "ground/AppError.h"
#include "ground/PartModule.h"

#include <QString>

// The viewer: OpenSSL comes with the cipher module, on first use.
QByteArray aes256Ecb(const QByteArray& key, const QByteArray& bytes, bool encrypt)
{
    // Failures come back as a text: no exception crosses the module's edge.
    using Run = bool (*)(const QByteArray&, const QByteArray&, bool, QByteArray&, QString&);
    static const auto run =
        reinterpret_cast<Run>(PartModule::entry("qvl-battery-viewer-cipher.so", "qvlAes256Ecb"));
    QByteArray out;
    QString failure;
    if (!run(key, bytes, encrypt, out, failure))
        throw AppError(failure);
    return out;
}
