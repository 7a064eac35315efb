// The engine's own text helpers over ICU: grapheme clusters, the word-boundary rule,
// tag patterns and running built-in ICU patterns. Internal to the engine and its tests;
// every other layer uses Unicode.h, which this header includes.
#pragma once

#include "core/engine/TextRange.h"
#include "core/engine/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::text {

// A read-only ICU view of the text (no copy). The text must outlive the view and
// every matcher or iterator set on it.
inline icu::UnicodeString alias(std::u16string_view text)
{
    return icu::UnicodeString(false, text.data(), int32_t(text.size()));
}

// Grapheme clusters (ICU extended grapheme clusters) of one text. Not thread-safe;
// make one per call.
class Graphemes {
public:
    explicit Graphemes(std::u16string_view text);
    Graphemes(const Graphemes&) = delete;
    Graphemes& operator=(const Graphemes&) = delete;

    // The cluster that contains the code unit at pos (0 <= pos < length).
    TextRange clusterAt(int32_t pos) const;
    bool isBoundary(int32_t pos) const;
    // Neither starts nor ends inside a cluster.
    bool isAligned(TextRange range) const { return isBoundary(range.location) && isBoundary(range.end()); }
    // The smallest run of whole clusters covering the range.
    TextRange widen(TextRange range) const;

private:
    // Made on the first question that ASCII alone cannot answer; it reads the text in
    // place, without a copy.
    icu::BreakIterator& iterator() const;

    std::u16string_view text_;
    mutable std::unique_ptr<icu::BreakIterator> it_;
};

// The cluster containing pos holds "_" or a scalar of category L, M or N.
bool touchesWord(std::u16string_view text, const Graphemes& g, int32_t pos);
// Neither the cluster before the range nor the one after it touches a word.
bool standsAsWord(std::u16string_view text, const Graphemes& g, TextRange range);

// The NFC form of a text with a map back to its own units: text already composed is
// copied unit for unit, and each piece between two normalization boundaries around the
// rest is composed on its own and stands for that piece of the original.
class Composed {
public:
    explicit Composed(std::u16string_view s);
    // Whether composing changed the text; when not, text() is empty.
    bool changed() const { return changed_; }
    std::u16string_view text() const { return composed_; }
    // The original units a range of the composed text stands for; none when the range
    // starts or ends inside a piece.
    std::optional<TextRange> originalRange(TextRange composedRange) const;

private:
    struct Piece {
        int32_t composed;  // where it starts in the composed text
        int32_t original;  // where it starts in the original
        bool verbatim;     // copied unchanged: every position inside maps one to one
    };
    std::optional<int32_t> originalPosition(int32_t composedPosition) const;

    bool changed_ = false;
    std::u16string composed_;
    std::vector<Piece> pieces_;  // ascending; the last one marks the end
};

// "\[[\p{L}\p{M}\p{N}_]+_[0-9]+\]", compiled once.
const icu::RegexPattern& numberedTagPattern();
// The tag pattern's first match covers the whole text.
bool isTagShaped(std::u16string_view s);

// Compiles a built-in pattern (flags inline, no options); a failure stops the program.
std::unique_ptr<icu::RegexPattern> compileBuiltin(std::u16string_view pattern);

// Calls fn for every match of the pattern in the text, in order. An ICU error while
// matching (stack or time limit) ends the enumeration quietly, keeping earlier hits.
// Return false from fn to stop early.
void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text,
                  const std::function<bool(icu::RegexMatcher&)>& fn);

// Group g's range in the last match; none when the group did not take part.
std::optional<TextRange> groupRange(icu::RegexMatcher& m, int32_t g = 0);

// Literal case-sensitive occurrences of `needle` that pass `accept`; after an accepted
// occurrence the search resumes at its end, after a rejected one at the end of the
// cluster at its start.
std::vector<TextRange> literalOccurrences(std::u16string_view text, const Graphemes& g,
                                          std::u16string_view needle,
                                          const std::function<bool(TextRange)>& accept);

} // namespace hushmark::text
