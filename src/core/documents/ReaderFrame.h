// The messages between the application and its document reader process. Each is a kind
// byte, the payload's length (8 bytes, little endian) and the payload.
//
// A read is one message back: the text (UTF-16 code units), or the failure that ended
// it. An export is a dialogue: the application sends the request (source and staged
// file), the reader asks for each protection it needs (a text) and gets it back, and
// ends with "done" or a failure. Failures keep their type for the readers' and
// exporters' own errors and for file errors; any other travels as its sentence.
#pragma once

#include "core/engine/Protection.h"
#include "core/files/Bytes.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hushmark::ReaderFrame {

inline constexpr std::size_t headerBytes = 9;

Bytes text(std::u16string_view text);
Bytes failure(const std::exception& error);

// The payload length a header announces; none while fewer than headerBytes are there.
std::optional<std::size_t> payloadLength(ByteView bytes);

// The text of a complete frame, or the failure it carries, thrown again. A frame that
// is cut short, too long or of an unknown kind throws std::invalid_argument (so do
// the other open functions below).
std::u16string open(ByteView frame);

// An export's dialogue.
Bytes exportRequest(const std::filesystem::path& source, const std::filesystem::path& staged);
std::pair<std::filesystem::path, std::filesystem::path> openExportRequest(ByteView frame);
Bytes protectRequest(std::u16string_view text);
// Only what the exporters use travels: the text, the count and both range lists; the
// restorable values and the findings stay in the application.
Bytes protection(const Protection& protection);
Protection openProtection(ByteView frame);
Bytes done();
// What the reader sends during an export: the text it asks to have protected, or none
// once the copy is written; a failure it carries is thrown again.
std::optional<std::u16string> openExportStep(ByteView frame);

} // namespace hushmark::ReaderFrame
