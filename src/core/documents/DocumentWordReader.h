// The body text of a Word (.docx) document: the runs of the main document part with
// their tabs, breaks and paragraph ends. Headers, footers, notes, comments and every
// other part of the package are not read.
#pragma once

#include "core/files/Bytes.h"

#include <cstddef>
#include <string>

namespace hushmark::DocumentWordReader {

// The main document part may hold at most this many bytes uncompressed.
inline constexpr std::size_t maximumBodyBytes = 16'777'216;

// Elements may nest at most this deep; a deeper part is refused as damaged.
inline constexpr long maximumElementDepth = 10'000;

// Takes "word/document.xml" out of the package and returns its body text. Throws
// DocumentReadError: invalidDOCX, wordBodyTooLarge or tooMuchText.
std::u16string read(ByteView package);

// The main document part's bytes, taken out of the package. Throws DocumentReadError:
// invalidDOCX or wordBodyTooLarge.
Bytes mainPart(ByteView package);

// The body text of the main document part itself (what read() does after extracting it).
std::u16string bodyText(ByteView documentPart);

} // namespace hushmark::DocumentWordReader
