// A read-only view of one ZIP package held in memory: takes out a single stored or
// deflated member after checking every structure it relies on. Word import, Word export
// and the word-vector tables read their packages through it.
#pragma once

#include "core/files/Bytes.h"

#include <cstddef>
#include <string_view>

namespace hushmark {

// One disk, no encryption, no ZIP64, methods stored and deflate. The view does not copy
// the package: the bytes must outlive it.
class ZipArchive final {
public:
    explicit ZipArchive(ByteView package) : package_(package) {}

    // The member whose name is exactly these UTF-8 bytes (case-sensitive), checked
    // against its CRC-32. Throws ZipError: memberTooLarge when the member is larger
    // than maximumBytes (decided before anything is inflated), damaged for every
    // damage, a missing name or a name that occurs twice. Memory stays
    // bounded by maximumBytes whatever the package declares.
    Bytes extract(std::string_view name, std::size_t maximumBytes) const;

private:
    ByteView package_;
};

} // namespace hushmark
