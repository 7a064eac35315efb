/*
 * Builds a ZIP package in memory. One pass over the members writes each local header, name and
 * data to the output while collecting the matching central directory records in a second buffer;
 * that buffer and the end record then close the package. No clock and no compressor is involved,
 * so equal members give equal bytes. The .docx package is the same routine run on two constant
 * parts and the document.
 */
#include "core/documents/WordExportArchive.h"

#include <zlib.h>

#include <cstdint>
#include <string_view>

namespace hushmark::WordExportArchive {

namespace {

constexpr std::uint16_t version = 20;
// The date packs years since 1980, month and day as (0 << 9) | (1 << 5) | 1 = 0x0021.
constexpr std::uint16_t dosDate = 0x0021;  // 1 January 1980; the time field stays 0

// ZIP numbers are stored low byte first: 0x0021 becomes 21 00.
void put16(Bytes& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// Low half first, so the signature 0x04034b50 comes out as 50 4b 03 04, which begins with the
// letters "PK".
void put32(Bytes& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v));
    put16(out, std::uint16_t(v >> 16));
}

// The fields from "version needed" to "name length", shared by both header kinds
// except that the central one starts with "version made by".
void putCommon(Bytes& out, std::uint32_t crc, std::uint32_t size, std::uint16_t nameLength)
{
    put16(out, version);  // version needed to extract
    put16(out, 0);        // flags
    put16(out, 0);        // method: stored
    put16(out, 0);        // time
    put16(out, dosDate);
    put32(out, crc);
    put32(out, size);  // compressed
    put32(out, size);  // uncompressed
    put16(out, nameLength);
    put16(out, 0);  // extra field
}

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The Override is needed because the default for "xml" would declare the main document as plain
// XML.
constexpr std::string_view contentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
    "</Types>";

constexpr std::string_view relationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>\n"
    "</Relationships>";

} // namespace

Bytes archive(const std::vector<Member>& members)
{
    Bytes out;
    Bytes central;
    for (const auto& [name, data] : members) {
        const auto crc = std::uint32_t(crc32_z(0, data.data(), data.size()));
        const auto size = std::uint32_t(data.size());
        const auto nameLength = std::uint16_t(name.size());
        // Taken before the local header is written, because the central record must point at its
        // signature. After a first member named "a" with 5 bytes of data, the second starts at 30
        // + 1 + 5 = 36.
        const auto offset = std::uint32_t(out.size());

        put32(out, 0x04034b50);
        putCommon(out, crc, size, nameLength);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());

        put32(central, 0x02014b50);
        put16(central, version);  // version made by
        putCommon(central, crc, size, nameLength);
        put16(central, 0);  // comment
        put16(central, 0);  // disk number start
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    // Both values must be read before the directory is appended, as out then grows past the
    // directory's start.
    const auto directoryOffset = std::uint32_t(out.size());
    const auto directorySize = std::uint32_t(central.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054b50);
    put16(out, 0);  // this disk
    put16(out, 0);  // disk of the central directory
    // The count is written twice: entries on this disk and entries in total, equal in a package
    // that is not split.
    put16(out, std::uint16_t(members.size()));
    put16(out, std::uint16_t(members.size()));
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, 0);  // comment
    return out;
}

Bytes make(const Bytes& document)
{
    // The name "word/document.xml" must agree with the Override in the content types and the
    // Target in the relationships, or the document is not found.
    return archive({{"[Content_Types].xml", bytesOf(contentTypes)},
                    {"_rels/.rels", bytesOf(relationships)},
                    {"word/document.xml", document}});
}

} // namespace hushmark::WordExportArchive
