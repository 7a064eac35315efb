// Feeds arbitrary messages to the application's side of the reader process dialogue:
// whatever a broken or subverted reader sends must end in a text, a protection, a
// request or a thrown error, never in a crash or unbounded memory.
#include "core/documents/ReaderFrame.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const hushmark::ByteView frame(data, size);
    try {
        hushmark::ReaderFrame::open(frame);
    } catch (const std::exception&) {
    }
    try {
        hushmark::ReaderFrame::openExportStep(frame);
    } catch (const std::exception&) {
    }
    try {
        hushmark::ReaderFrame::openProtection(frame);
    } catch (const std::exception&) {
    }
    try {
        hushmark::ReaderFrame::openExportRequest(frame);
    } catch (const std::exception&) {
    }
    return 0;
}
