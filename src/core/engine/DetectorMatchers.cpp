// The planned scan that asks a matcher first, and the search of windows.
#include "core/engine/DetectorMatchersUnits.h"

#include "core/engine/DetectorWords.h"
#include "core/engine/Text.h"
#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace hushmark::DetectorMatchers {

using namespace units;

// The ICU matcher is built at the first undecided start and then reused, so a text the hand
// matcher settles alone never pays for one.
void forEachMatch(const icu::RegexPattern& expression, Judge byHand, std::u16string_view text,
                  const std::vector<int32_t>& starts, const std::function<void(TextRange)>& fn, int32_t group)
{
    const int32_t n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher;
    int32_t lastEnd = 0;
    for (int32_t start : starts) {
        // After a match from 5 to 12, a start at 9 is skipped but one at 12 is tried.
        if (start < lastEnd || start >= n) continue;
        const Verdict verdict = byHand(text, start);
        if (verdict.kind == Verdict::Kind::match) {
            // With start 10, valueStart 23 and end 31, a nonzero group reports 8 units from 23.
            const int32_t from = group == 0 ? start : verdict.valueStart;
            fn({from, verdict.end - from});
            lastEnd = verdict.end;
            continue;
        }
        if (verdict.kind == Verdict::Kind::none) continue;
        UErrorCode status = U_ZERO_ERROR;
        if (!matcher) {
            matcher.reset(expression.matcher(view, status));
            if (U_FAILURE(status) || !matcher) return;
            // Look-behinds must see the text before the region, and "^" must not match merely
            // because the region starts there.
            matcher->useTransparentBounds(true);
            matcher->useAnchoringBounds(false);
        }
        matcher->region(start, n, status);
        const bool matched = U_SUCCESS(status) && matcher->lookingAt(status);
        // An error ends the whole scan, while a plain failure to match only moves on to the next
        // start.
        if (U_FAILURE(status)) return;
        if (!matched) continue;
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) return;
        if (const std::optional<TextRange> value = text::groupRange(*matcher, group)) fn(*value);
        // The whole match blocks later starts, even when fn received just a group of it or the
        // group took no part.
        lastEnd = end;
    }
}

// ---- Searches of windows -------------------------------------------------------------

void forEachMatchInWindows(const icu::RegexPattern& expression, Judge byHand, std::u16string_view text,
                           const std::vector<TextRange>& windows, const std::function<void(TextRange)>& fn)
{
    const int32_t n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher;
    bool failed = false;  // an ICU error ends the scan, as it ends forEachMatch's
    // The match at start, by hand or, where the matcher cannot tell or would run past the
    // window, by the expression in a region that ends with the window.
    auto matchAt = [&](int32_t start, int32_t to) -> std::optional<int32_t> {
        const Verdict verdict = byHand(text, start);
        if (verdict.kind == Kind::none) return std::nullopt;
        // A hand match past the window is not cut down here: if the window ends at 50 and the
        // match at 54, the expression looks for one that fits, which may be shorter or none.
        if (verdict.kind == Kind::match && verdict.end <= to) return verdict.end;
        UErrorCode status = U_ZERO_ERROR;
        if (!matcher) {
            matcher.reset(expression.matcher(view, status));
            // An empty result alone would read as no match, so the flag tells the loop below to
            // stop.
            if (U_FAILURE(status) || !matcher) return failed = true, std::nullopt;
            matcher->useTransparentBounds(true);
            matcher->useAnchoringBounds(false);
        }
        matcher->region(start, to, status);
        const bool matched = U_SUCCESS(status) && matcher->lookingAt(status);
        const int32_t end = matched ? matcher->end(status) : 0;
        if (U_FAILURE(status)) return failed = true, std::nullopt;
        if (!matched) return std::nullopt;
        return end;
    };
    int32_t lastEnd = 0;
    for (const TextRange& w : windows) {
        // Keeps the region inside the text even if a window reaches past its end.
        const int32_t to = std::min(w.end(), n);
        // A search tries every code point from where the last match ended.
        for (int32_t start = std::max(w.location, lastEnd); start < to;) {
            const std::optional<int32_t> end = matchAt(start, to);
            if (failed) return;
            if (end) {
                fn({start, *end - start});
                // Carried over to the next window, so windows that overlap do not report the same
                // place twice.
                lastEnd = *end;
            }
            // An empty match must still move on, or the loop would never end. Stepping by code
            // point keeps a start from falling between the halves of a surrogate pair.
            if (end && *end > start) start = *end;
            else U16_FWD_1(text.data(), start, to);
        }
    }
}

} // namespace hushmark::DetectorMatchers
