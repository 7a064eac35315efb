/*
 * Checks an Ed25519 signature over a whole message in one OpenSSL call, with the key and context
 * freed on every return path.
 */
#include "app/updates/Ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace hushmark::Ed25519 {

bool verify(const QByteArray& publicKey, const unsigned char* message, std::size_t size, const QByteArray& signature)
{
    // The lengths come first because OpenSSL is handed the raw pointers and reads the fixed number
    // of bytes from them.
    if (publicKey.size() != keyBytes || signature.size() != signatureBytes) return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), keyBytes),
        &EVP_PKEY_free);
    if (!key) return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null: Ed25519 does its own hashing, and OpenSSL refuses a separate
    // digest for it.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    static const unsigned char empty = 0;
    // Only 1 means verified; 0 and negative results are both failures. An empty message is passed
    // as a pointer to a real byte with size 0, so its own pointer may be null.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            std::size_t(signatureBytes), size ? message : &empty, size) == 1;
}

bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    return verify(publicKey, reinterpret_cast<const unsigned char*>(message.constData()), std::size_t(message.size()),
                  signature);
}

} // namespace hushmark::Ed25519
