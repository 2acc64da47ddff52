/*
 * Runs the cipher through OpenSSL's EVP calls in their required order: set up, update, finish. The
 * same path enciphers and deciphers, chosen by a flag, and the context is freed on every way out,
 * exceptions included.
 */
#include "Aes256Ecb.h"

#include "ground/AppError.h"

#include <QString>
#include <memory>
#include <openssl/evp.h>

namespace {
struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
} // namespace

// Where OpenSSL is linked in: the tests, the logger, the cipher module.
QByteArray aes256Ecb(const QByteArray& key, const QByteArray& bytes, bool encrypt)
{
    // OpenSSL reads a whole key from the pointer it is given.
    if (key.size() != 32)
        throw AppError(QStringLiteral("The password cipher needs a key of 32 bytes"));
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                                  reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                                  encrypt ? 1 : 0) != 1)
        throw AppError(QStringLiteral("The password cipher could not be set up"));
    // Without padding, the final call fails on a partial block: 20 bytes throw, 32 bytes give 32.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // OpenSSL may need room for one block beyond the input; the resize below cuts the buffer to
    // what was written.
    QByteArray out(bytes.size() + 16, Qt::Uninitialized);
    int written = 0;
    int finalBytes = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                         reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &finalBytes) !=
            1)
        throw AppError(QStringLiteral("The password cipher failed"));
    out.resize(written + finalBytes);
    return out;
}
