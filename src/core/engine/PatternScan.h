// Running the pattern detectors' built-in expressions over chosen parts of a text, and
// widening their hits to whole grapheme clusters. Internal to the engine: used by
// RedactionDetectors, RedactionAmounts and ContactPatterns.
#pragma once

#include "engine/Text.h"
#include "engine/TextRange.h"

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace hushmark::scan {

// Where matches of one expression may lie: they start in [from, to) and end at or
// before limit. Look-arounds always see the whole text.
struct Window {
    int32_t from = 0;
    int32_t to = 0;
    int32_t limit = 0;
};

// Calls fn for every match that starts inside one of the windows (ascending by from),
// skipping matches that would overlap an earlier one. When every match of the whole
// text starts inside a window and stays within its limit, this reports exactly the
// matches of a whole-text enumeration while searching only the windows. An ICU error
// while matching ends the enumeration quietly.
void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text,
                  std::span<const Window> windows,
                  const std::function<void(icu::RegexMatcher&)>& fn);

// Every match inside range, look-arounds seeing past its ends.
void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text, TextRange range,
                  const std::function<void(icu::RegexMatcher&)>& fn);

// The windows of the non-blank runs of the text (split at White_Space) that contain
// any of the needles; for expressions that cannot match white space.
std::vector<Window> runsContaining(std::u16string_view text,
                                   std::initializer_list<std::u16string_view> needles);

// Each window spans the line holding one of the anchors (ascending positions) plus the
// following `extraLines` lines, but matches must start on the anchor's own line; for
// expressions whose matches cross at most `extraLines` line breaks (\R) and must hold
// the anchor.
std::vector<Window> linesAround(std::u16string_view text, std::span<const int32_t> anchors,
                                int extraLines);

// Whether the unit is one of the line breaks of \R.
bool isLineBreak(char16_t c);

// Widens detector hits to whole grapheme clusters, so that selection never splits a
// character. The break iterator is only made when a range touches non-ASCII text.
class ClusterAligner {
public:
    explicit ClusterAligner(std::u16string_view text) : text_(text) {}
    TextRange operator()(TextRange range);

private:
    bool surelyBoundary(int32_t pos) const;

    std::u16string_view text_;
    std::optional<text::Graphemes> graphemes_;
};

} // namespace hushmark::scan
