// The secret detector's expressions that its planned scans meet most often, matched by
// hand: the same match as ICU's lookingAt finds for the expression at a start (look-behinds
// see before it), without the regex engine's cost per attempt. The detector keeps the
// expressions for whole-text scans and as the tests' reference. Internal to the engine.
#pragma once

#include "core/engine/DetectorMatchers.h"
#include "core/engine/TextRange.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace hushmark::SecretMatchers {

using DetectorMatchers::Verdict;

// The known-token expression: one of the services' published prefixes (case-sensitive)
// and the body DetectorWords gives it, neither after nor before a letter, mark, number
// or "_". Undecided only for a body written in more of the expression syntax than "[set]",
// "{n}", "*+" and "\.".
Verdict knownToken(std::u16string_view text, int32_t start);

// The link expression: a scheme of 2 to 32 ASCII letters, digits, "+", "." and "-" that
// opens with a letter and follows none of them, "://" and everything after it up to white
// space, an angle bracket, a quote or the backquote; none of it at or after `end`, the
// end of the region searched.
std::optional<TextRange> url(std::u16string_view text, int32_t start, int32_t end);
// Where the part of a link after its "://" ends when it starts at pos.
int32_t linkEnd(std::u16string_view text, int32_t pos, int32_t end);

} // namespace hushmark::SecretMatchers
