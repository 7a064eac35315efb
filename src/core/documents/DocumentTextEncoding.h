// The byte-order-mark decoder shared by plain-text import, Word import and Word export,
// and the UTF-8 measures that document import applies to bytes and decoded text.
#pragma once

#include "core/files/Bytes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hushmark::DocumentTextEncoding {

enum class Encoding { utf32BigEndian, utf32LittleEndian, utf16BigEndian, utf16LittleEndian, utf8 };

struct Detected {
    Encoding encoding;
    std::size_t markBytes;  // the byte-order mark that decode skips
};

// The byte-order-mark table that decode follows: the first rule that applies wins.
Detected detect(ByteView bytes);

// Picks the encoding by the leading byte-order mark (UTF-32 BE/LE, UTF-16 BE/LE, else
// UTF-8 with an optional EF BB BF) and decodes the rest strictly: a malformed sequence,
// a lone surrogate, a value past U+10FFFF or a truncated last unit gives no text.
// Empty input is the empty text.
std::optional<std::u16string> decode(ByteView bytes);

// The bytes are well-formed UTF-8 (the rule decode applies), checked without decoding.
bool isUtf8(ByteView bytes);

// UTF-8 byte count of the text; a lone surrogate counts as its replacement character.
std::size_t utf8Length(std::u16string_view text);

} // namespace hushmark::DocumentTextEncoding
