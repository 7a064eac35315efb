#include "core/files/ZipArchive.h"

#include "core/files/ZipError.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace hushmark {
namespace {

// Every offset is a 64-bit sum: package offsets are 32-bit fields that a crafted file
// sets close to 4 GiB, and a wrapped addition would pass the bounds checks.
using Offset = std::uint64_t;

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr Offset endRecordBytes = 22;
constexpr Offset centralHeaderBytes = 46;
constexpr Offset localHeaderBytes = 30;
constexpr Offset longestComment = 65'535;
constexpr std::uint16_t methodStored = 0;
constexpr std::uint16_t methodDeflate = 8;
constexpr std::uint16_t encryptedFlags = 1u << 0 | 1u << 6;

[[noreturn]] void damaged() { throw ZipError(ZipError::Kind::damaged); }

struct Directory {
    Offset start;    // first central directory header
    Offset end;      // the end record: nothing of the directory reaches past it
    std::uint32_t entries;
};

struct Entry {
    std::uint16_t flags;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint32_t localOffset;
};

class Reader {
public:
    explicit Reader(ByteView bytes) : b_(bytes) {}

    Offset size() const { return b_.size(); }

    // Callers check the bounds first; reading past them is a programming error that
    // still must not touch memory outside the package.
    std::uint16_t le16(Offset pos) const
    {
        if (pos + 2 > size()) damaged();
        return std::uint16_t(b_[pos] | b_[pos + 1] << 8);
    }
    std::uint32_t le32(Offset pos) const
    {
        if (pos + 4 > size()) damaged();
        return std::uint32_t(b_[pos]) | std::uint32_t(b_[pos + 1]) << 8 | std::uint32_t(b_[pos + 2]) << 16 |
               std::uint32_t(b_[pos + 3]) << 24;
    }
    bool equals(Offset pos, std::string_view name) const
    {
        if (pos + name.size() > size()) return false;
        return name.empty() || std::memcmp(b_.data() + pos, name.data(), name.size()) == 0;
    }
    ByteView slice(Offset pos, Offset length) const { return b_.subspan(size_t(pos), size_t(length)); }

    // Searched from the end, because the comment that follows the record may itself hold
    // the signature; a candidate that fails any check is skipped, not fatal.
    std::optional<Directory> centralDirectory() const
    {
        if (size() < endRecordBytes) return std::nullopt;
        const Offset last = size() - endRecordBytes;
        const Offset first = size() > endRecordBytes + longestComment ? size() - endRecordBytes - longestComment : 0;
        for (Offset pos = last + 1; pos-- > first;) {
            if (le32(pos) != endSignature) continue;
            const Offset commentLength = le16(pos + 20);
            if (pos + endRecordBytes + commentLength != size()) continue;
            if (le16(pos + 4) != 0 || le16(pos + 6) != 0) continue;
            const std::uint16_t onDisk = le16(pos + 8), total = le16(pos + 10);
            if (total == 0xFFFF || total != onDisk) continue;
            const Offset dirSize = le32(pos + 12), dirOffset = le32(pos + 16);
            if (dirOffset + dirSize != pos) continue;
            if (dirSize / centralHeaderBytes < total) continue;
            return Directory{dirOffset, pos, total};
        }
        return std::nullopt;
    }

    // The data of the member, after its local header agrees with the directory.
    ByteView payload(const Entry& entry, std::string_view name, Offset bound) const
    {
        const Offset pos = entry.localOffset;
        if (pos + localHeaderBytes > bound) damaged();
        if (le32(pos) != localSignature) damaged();
        if (entry.flags & encryptedFlags) damaged();
        if (le16(pos + 6) != entry.flags || le16(pos + 8) != entry.method) damaged();
        const Offset nameLength = le16(pos + 26), extraLength = le16(pos + 28);
        const Offset start = pos + localHeaderBytes + nameLength + extraLength;
        const Offset end = start + entry.compressedSize;
        if (end > bound) damaged();
        if (nameLength != name.size() || !equals(pos + localHeaderBytes, name)) damaged();
        return slice(start, entry.compressedSize);
    }

private:
    ByteView b_;
};

// One call into an output of exactly size + 1 bytes: a stream that would produce more
// than the directory says cannot write past the buffer and is caught by the spare byte.
Bytes inflateRaw(ByteView compressed, std::uint32_t size)
{
    if (compressed.empty()) damaged();
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) damaged();
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    Bytes out(std::size_t(size) + 1);
    // compressed.size() fits: the package offsets that bound it are 32-bit.
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = uInt(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    if (status != Z_STREAM_END || stream.total_out != size || stream.avail_in != 0) damaged();
    out.resize(size);
    return out;
}

} // namespace

Bytes ZipArchive::extract(std::string_view name, std::size_t maximumBytes) const
{
    // The inflate buffer is size + 1 bytes in zlib's 32-bit counters; 0xFFFFFFFF is also
    // the ZIP64 marker, which this reader does not follow, so it is always too large.
    const std::uint64_t maximum = std::min<std::uint64_t>(maximumBytes, 0xFFFF'FFFEu);
    const Reader reader(package_);
    const std::optional<Directory> directory = reader.centralDirectory();
    if (!directory) damaged();

    std::optional<Entry> found;
    Offset pos = directory->start;
    for (std::uint32_t i = 0; i < directory->entries; ++i) {
        if (pos + centralHeaderBytes > directory->end) damaged();
        if (reader.le32(pos) != centralSignature) damaged();
        const Offset nameLength = reader.le16(pos + 28);
        const Offset extraLength = reader.le16(pos + 30);
        const Offset commentLength = reader.le16(pos + 32);
        const Offset next = pos + centralHeaderBytes + nameLength + extraLength + commentLength;
        if (next > directory->end) damaged();
        if (reader.le16(pos + 34) != 0) damaged();
        if (nameLength == name.size() && reader.equals(pos + centralHeaderBytes, name)) {
            // A second member of the same name could show one reader a different body
            // than another; refuse the package rather than pick one.
            if (found) damaged();
            found = Entry{reader.le16(pos + 8),  reader.le16(pos + 10), reader.le32(pos + 16),
                          reader.le32(pos + 20), reader.le32(pos + 24), reader.le32(pos + 42)};
        }
        pos = next;
    }
    if (!found) damaged();
    if (found->uncompressedSize > maximum) throw ZipError(ZipError::Kind::memberTooLarge);

    const ByteView data = reader.payload(*found, name, directory->start);
    Bytes member;
    if (found->method == methodDeflate) {
        member = inflateRaw(data, found->uncompressedSize);
    } else if (found->method == methodStored) {
        if (found->compressedSize != found->uncompressedSize) damaged();
        member.assign(data.begin(), data.end());
    } else {
        damaged();
    }
    if (crc32_z(0, member.data(), member.size()) != found->crc) damaged();
    return member;
}

} // namespace hushmark
