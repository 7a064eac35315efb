// Built-in detector expressions that texts meet most often, matched by hand: the same
// match, start and end, as ICU's lookingAt finds for the expression at a planned start
// (look-behinds see before it), without the regex engine's cost per attempt. The
// detectors keep the expressions for whole-text scans and as the tests' reference.
// Internal to the engine.
#pragma once

#include "core/engine/TextRange.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace hushmark::DetectorMatchers {

// The whole match of an expression at a start, none without one.
using Matcher = std::optional<TextRange> (*)(std::u16string_view text, int32_t start);

// The national phone number expression of RedactionDetectors: an area code of two to six
// digits, in parentheses or followed by a separator, then two to eight digits and up to
// three more groups; not after or before a letter, mark, number, "/" or "-".
std::optional<TextRange> nationalPhone(std::u16string_view text, int32_t start);

// The card number expression of RedactionDetectors: 13 to 19 digits, any two of them
// apart by at most one blank, no-break space or "-", not inside a word or number; not
// before "-" and a digit, nor before a blank and a digit that no other card number
// follows.
std::optional<TextRange> card(std::u16string_view text, int32_t start);

} // namespace hushmark::DetectorMatchers
