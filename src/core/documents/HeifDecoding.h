// HEIF and HEIC images through libheif. Apart from the other decoders because libheif
// and its codecs are large: the reader process loads them only for a HEIF file.
#pragma once

#include "core/files/Bytes.h"

#include <QImage>

namespace hushmark::HeifDecoding {

// The primary image, turned and mirrored as the file says, as QImage::Format_RGBA8888
// of at most ImageText::maximumFullDecodePixels pixels. Throws DocumentReadError
// unreadableFile.
QImage decode(ByteView bytes);

} // namespace hushmark::HeifDecoding
