// Text helpers the three model detectors share: the ranges a tokenizer pattern matches
// and the overlapping windows that keep each model run inside its input limit.
#pragma once

#include "core/engine/TextRange.h"

#include <unicode/uversion.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace hushmark::detectors {

// Compiles a tokenizer pattern that ships with the program; a failure stops it.
std::unique_ptr<icu::RegexPattern> compileTokenizer(std::u16string_view pattern);

// Every non-empty match, in text order. An ICU failure while matching (a stack or time
// limit) throws ModelError.run rather than leave the rest of the text unchecked.
std::vector<TextRange> matchRanges(const icu::RegexPattern& pattern, std::u16string_view text);

struct Window {
    size_t start = 0;
    size_t end = 0;  // exclusive
    size_t size() const { return end - start; }
};

// [0, min(count, size)), then every `step` tokens, ending with the window that reaches
// count. Consecutive windows overlap by size - step tokens; no tokens, no windows.
std::vector<Window> tokenWindows(size_t count, size_t size, size_t step);

// The smallest range covering both.
TextRange rangeUnion(TextRange a, TextRange b);

} // namespace hushmark::detectors
