// The lines of a text as the platform's line enumeration sees them: CR, LF, CRLF,
// NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR end a line; a line's range excludes its
// terminator. Used by the name tagger and the per-line language hints.
#pragma once

#include "core/engine/TextRange.h"

#include <string_view>
#include <vector>

namespace hushmark::TextLines {

// What ends a line in the platform's line enumeration; unlike ICU's \R, neither the
// vertical tab nor the form feed.
inline bool isLineTerminator(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

// Every line in order; a text that ends with a terminator has no empty last line, and
// an empty text has no lines.
std::vector<TextRange> split(std::u16string_view text);

// The first position from `from` on where a line starts (after a terminator, never
// between the CR and the LF of a CRLF); the text's size when none does. Cutting a text
// there, split() of the parts gives split() of the whole.
int32_t lineStartFrom(std::u16string_view text, int32_t from);

} // namespace hushmark::TextLines
