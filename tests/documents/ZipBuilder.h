// Builds small ZIP packages in memory for the reader's tests and benchmark, and records
// where each header sits so a test can damage exactly one field of a valid package.
#pragma once

#include "core/files/Bytes.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::testing {

inline Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline Bytes rawDeflate(const Bytes& data, int level = Z_DEFAULT_COMPRESSION)
{
    z_stream s{};
    // Negative window bits make zlib write a bare deflate stream without its own header and
    // checksum, which is the form ZIP method 8 stores.
    if (deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // The bound covers the worst case, so a single deflate call with Z_FINISH can complete and no
    // output loop is needed. Empty input still gives a short final block, not zero bytes.
    Bytes out(deflateBound(&s, uLong(data.size())));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    const int status = deflate(&s, Z_FINISH);
    // Releases zlib's state before the status check, so the throw below does not leak it.
    deflateEnd(&s);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(s.total_out);
    return out;
}

struct ZipMember {
    std::string name;
    Bytes data;
    bool deflate = false;
};

// Entry i of local and central belongs to member i. The offsets point into bytes and hold only
// while fields are overwritten in place; inserting or erasing bytes makes them stale.
struct ZipPackage {
    Bytes bytes;
    std::vector<std::size_t> local;    // offset of each member's local header
    std::vector<std::size_t> central;  // offset of each member's central directory header
    std::size_t end = 0;               // offset of the end record

    // ZIP numbers are little-endian, low byte first. A position past the end throws
    // std::out_of_range through at() instead of writing outside the package.
    void put16(std::size_t pos, std::uint16_t v)
    {
        bytes.at(pos) = std::uint8_t(v);
        bytes.at(pos + 1) = std::uint8_t(v >> 8);
    }
    void put32(std::size_t pos, std::uint32_t v)
    {
        put16(pos, std::uint16_t(v));
        put16(pos + 2, std::uint16_t(v >> 16));
    }
    std::uint32_t get32(std::size_t pos) const
    {
        // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more
        // shifted by 24 would not fit.
        return std::uint32_t(bytes.at(pos)) | std::uint32_t(bytes.at(pos + 1)) << 8 |
               std::uint32_t(bytes.at(pos + 2)) << 16 | std::uint32_t(bytes.at(pos + 3)) << 24;
    }
};

// Writes local headers and payloads straight into the package while collecting the directory
// separately, since the directory must follow the last payload. Names are neither checked nor made
// unique, so tests can build packages with duplicates. No members gives just the end record.
inline ZipPackage buildZip(const std::vector<ZipMember>& members, std::string_view comment = {})
{
    ZipPackage zip;
    Bytes central;
    auto add16 = [](Bytes& b, std::uint16_t v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    };
    auto add32 = [&](Bytes& b, std::uint32_t v) {
        add16(b, std::uint16_t(v));
        add16(b, std::uint16_t(v >> 16));
    };
    std::vector<std::size_t> centralOffsets;
    for (const ZipMember& m : members) {
        const Bytes payload = m.deflate ? rawDeflate(m.data) : m.data;
        // The checksum covers the uncompressed data, also for deflated members.
        const std::uint32_t crc = std::uint32_t(crc32_z(0, m.data.data(), m.data.size()));
        const std::uint16_t method = m.deflate ? 8 : 0;
        const std::size_t localOffset = zip.bytes.size();
        zip.local.push_back(localOffset);

        Bytes& b = zip.bytes;
        add32(b, 0x04034b50);
        add16(b, 20);
        add16(b, 0);
        add16(b, method);
        add16(b, 0);
        add16(b, 0x0021);
        add32(b, crc);
        add32(b, std::uint32_t(payload.size()));
        add32(b, std::uint32_t(m.data.size()));
        add16(b, std::uint16_t(m.name.size()));
        add16(b, 0);
        b.insert(b.end(), m.name.begin(), m.name.end());
        b.insert(b.end(), payload.begin(), payload.end());

        // Relative to the directory for now, because its place in the package is known only after
        // the last member.
        centralOffsets.push_back(central.size());
        add32(central, 0x02014b50);
        add16(central, 20);
        add16(central, 20);
        add16(central, 0);
        add16(central, method);
        add16(central, 0);
        add16(central, 0x0021);
        add32(central, crc);
        add32(central, std::uint32_t(payload.size()));
        add32(central, std::uint32_t(m.data.size()));
        add16(central, std::uint16_t(m.name.size()));
        add16(central, 0);
        add16(central, 0);
        add16(central, 0);
        add16(central, 0);
        add32(central, 0);
        add32(central, std::uint32_t(localOffset));
        central.insert(central.end(), m.name.begin(), m.name.end());
    }
    const std::size_t directoryOffset = zip.bytes.size();
    // Two stored members named "a" and "b" with 5 and 3 bytes take 30+1+5 and 30+1+3 bytes, so the
    // directory starts at 70. Its headers of 46+1 bytes then sit at 70 and 117, and the end record
    // at 164.
    for (std::size_t offset : centralOffsets) zip.central.push_back(directoryOffset + offset);
    zip.bytes.insert(zip.bytes.end(), central.begin(), central.end());
    zip.end = zip.bytes.size();
    add32(zip.bytes, 0x06054b50);
    add16(zip.bytes, 0);
    add16(zip.bytes, 0);
    add16(zip.bytes, std::uint16_t(members.size()));
    add16(zip.bytes, std::uint16_t(members.size()));
    add32(zip.bytes, std::uint32_t(central.size()));
    add32(zip.bytes, std::uint32_t(directoryOffset));
    add16(zip.bytes, std::uint16_t(comment.size()));
    zip.bytes.insert(zip.bytes.end(), comment.begin(), comment.end());
    return zip;
}

} // namespace hushmark::testing
