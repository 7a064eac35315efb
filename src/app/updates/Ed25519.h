// Ed25519 signature checks (OpenSSL) for the update feed and update archives.
#pragma once

#include <QByteArray>

#include <cstddef>

namespace hushmark::Ed25519 {

constexpr qsizetype keyBytes = 32;
constexpr qsizetype signatureBytes = 64;

// True only when the 64-byte signature of the whole message verifies with the 32-byte
// public key; any malformed input is false.
bool verify(const QByteArray& publicKey, const unsigned char* message, std::size_t size, const QByteArray& signature);
bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

} // namespace hushmark::Ed25519
