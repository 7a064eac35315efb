// Fuzzes the reader's own text PDF path against the full one: wherever it answers, the
// full path must give the same text.
#include "core/documents/PdfImport.h"
#include "reader/PdfTextLayer.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const hushmark::ByteView bytes(data, size);
    std::optional<std::u16string> own;
    try {
        own = hushmark::PdfTextLayer::read(bytes);
    } catch (const std::exception&) {
        return 0;  // too much text: the reader hands such a file to the full path
    }
    if (!own) return 0;
    try {
        if (hushmark::PdfImport::readText(bytes) != *own) std::abort();
    } catch (const std::exception&) {
        std::abort();
    }
    return 0;
}
