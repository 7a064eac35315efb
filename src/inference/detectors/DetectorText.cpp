/*
 * Runs ICU patterns over UTF-16 text and does the range arithmetic that goes with it. A pattern is
 * compiled once and can then be matched against many texts, with each match reported as a start
 * and a length. The window and union helpers hold no state.
 */
#include "inference/detectors/DetectorText.h"

#include "core/engine/Unicode.h"
#include "inference/ModelError.h"

#include <unicode/regex.h>

#include <algorithm>

namespace hushmark::detectors {

std::unique_ptr<icu::RegexPattern> compileTokenizer(std::u16string_view pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern.data(), int32_t(pattern.size())), 0, where, status));
    if (U_FAILURE(status) || !compiled) text::fatal("a tokenizer pattern failed to compile");
    return compiled;
}

std::vector<TextRange> matchRanges(const icu::RegexPattern& pattern, std::u16string_view text)
{
    std::vector<TextRange> ranges;
    // The string aliases the caller's buffer without copying it, so the text must outlive the
    // matcher.
    const icu::UnicodeString view(false, text.data(), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(view, status));
    if (U_FAILURE(status) || !m) throw ModelError(ModelError::Kind::run);
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t start = m->start(status);
        const int32_t end = m->end(status);
        if (U_FAILURE(status)) break;
        if (end > start) ranges.push_back({start, end - start});
    }
    // The loop ends alike on the last match and on an error; only the status tells them apart.
    if (U_FAILURE(status)) throw ModelError(ModelError::Kind::run);
    return ranges;
}

std::vector<Window> tokenWindows(size_t count, size_t size, size_t step)
{
    std::vector<Window> windows;
    // With count 10, size 4 and step 3 this gives [0,4), [3,7) and [6,10). The step must be
    // positive to advance, and at most size to leave no gaps.
    for (size_t start = 0; start < count; start += step) {
        windows.push_back({start, std::min(count, start + size)});
        if (start + size >= count) break;
    }
    return windows;
}

TextRange rangeUnion(TextRange a, TextRange b)
{
    const int32_t start = std::min(a.location, b.location);
    return {start, std::max(a.end(), b.end()) - start};
}

} // namespace hushmark::detectors
