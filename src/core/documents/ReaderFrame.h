// The one message the document reader process sends back: the text it read, or the
// failure that ended the read. A kind byte, the payload's length (8 bytes, little
// endian) and the payload: UTF-16 code units for a text, the error's case for the
// reader's own errors, the sentence (UTF-8) for any other.
#pragma once

#include "documents/Bytes.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace hushmark::ReaderFrame {

inline constexpr std::size_t headerBytes = 9;

Bytes text(std::u16string_view text);
// DocumentReadError and VisualExportError keep their case; every other failure
// travels as its sentence.
Bytes failure(const std::exception& error);

// The payload length a header announces; none while fewer than headerBytes are there.
std::optional<std::size_t> payloadLength(ByteView bytes);

// The text of a complete frame, or the failure it carries, thrown again. A frame that
// is cut short, too long or of an unknown kind throws std::invalid_argument.
std::u16string open(ByteView frame);

} // namespace hushmark::ReaderFrame
