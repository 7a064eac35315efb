// Image files (PNG, JPEG, HEIC) to one upright bitmap on white, at most 4,000 pixels
// on its longer side. The decoder is chosen by the bytes, never by the file name.
#pragma once

#include "core/files/Bytes.h"

#include <QImage>

namespace hushmark::ImageText {

inline constexpr int maximumSide = 4000;
// Images that cannot be decoded at a reduced size are refused above this many pixels,
// which keeps a decoded image within 256 MiB.
inline constexpr int64_t maximumFullDecodePixels = 64 * 1024 * 1024;

// An opaque QImage::Format_RGB32 image with the file's orientation applied and
// transparent areas on white. Throws DocumentReadError unreadableFile.
QImage decode(ByteView bytes);

} // namespace hushmark::ImageText
