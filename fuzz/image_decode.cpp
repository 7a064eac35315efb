// Fuzzes image decoding: content sniffing, the JPEG frame-header scan, the size bounds
// and the PNG, JPEG and HEIF decoders behind them. Every input either decodes to an
// opaque bitmap within the side limit or fails with the reader's error.
#include "core/documents/DocumentReadError.h"
#include "core/documents/ImageDecoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const QImage image = hushmark::ImageText::decode(hushmark::ByteView(data, size));
        if (image.width() > hushmark::ImageText::maximumSide || image.height() > hushmark::ImageText::maximumSide
            || image.format() != QImage::Format_RGB32)
            std::abort();
    } catch (const hushmark::DocumentReadError&) {
    }
    return 0;
}
