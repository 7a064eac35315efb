// The reader's second part, loaded on first need: text recognition (Tesseract,
// Leptonica, OpenMP) and HEIF decoding (libheif and its codecs) pull in dozens of large
// libraries that reading a text PDF, a Word or a text file never uses, and a process
// pays for every library it loads when it starts. The module (libhushmark-recognition.so)
// lies beside the reader and is found from the reader's own location only.
// Exceptions do not cross: each call gives a status and the reader throws.
#pragma once

#include "core/documents/TextRecognition.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace hushmark::RecognitionModule {

inline constexpr const char* fileName = "libhushmark-recognition.so";
inline constexpr const char* entryPoint = "hushmark_recognition_module";

// Status of a call: done, out of memory, or a DocumentReadError of kind `status - kindBase`.
inline constexpr int done = 0;
inline constexpr int outOfMemory = 1;
inline constexpr int kindBase = 2;

struct Functions {
    int (*recognize)(const QImage& image, double resolution, VisualOCR& out);
    int (*decodeHeif)(const std::uint8_t* bytes, std::size_t size, QImage& out);
};

} // namespace hushmark::RecognitionModule
