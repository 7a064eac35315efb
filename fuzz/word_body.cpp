// Feeds arbitrary main document parts to the Word body reader: every input must end in a
// text or in a DocumentReadError, whatever its encoding, nesting or entities.
#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentWordReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        hushmark::DocumentWordReader::bodyText(hushmark::ByteView(data, size));
    } catch (const hushmark::DocumentReadError&) {
    }
    return 0;
}
