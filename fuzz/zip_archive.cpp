// Feeds arbitrary packages to the ZIP reader: every input must end in a member or in a
// ZipError, never in a crash, an overlong read or unbounded memory.
#include "core/files/ZipArchive.h"
#include "core/files/ZipError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const hushmark::ZipArchive archive(hushmark::ByteView(data, size));
    // A small maximum keeps each run fast; the size check itself is what is exercised.
    for (const char* name : {"word/document.xml", "[Content_Types].xml"}) {
        try {
            archive.extract(name, 1 << 20);
        } catch (const hushmark::ZipError&) {
        }
    }
    return 0;
}
