// Running the pattern detectors' built-in expressions only where they can match, and
// widening their hits to whole grapheme clusters. A plan, made from a TextIndex, says
// where an expression's matches can lie; enumerating a plan gives exactly the matches
// of a whole-text enumeration as long as the plan is a superset of the places where
// matches lie. Internal to the engine.
#pragma once

#include "engine/Text.h"
#include "engine/TextIndex.h"
#include "engine/TextRange.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace hushmark::scan {

struct Plan {
    enum class Kind { wholeText, windows, starts };
    Kind kind = Kind::wholeText;
    // windows: every match lies inside one of these ascending, disjoint ranges.
    std::vector<TextRange> windows;
    // starts: every match starts at one of these ascending positions.
    std::vector<int32_t> starts;

    static Plan whole() { return {}; }
    static Plan inWindows(std::vector<TextRange> w) { return {Kind::windows, std::move(w), {}}; }
    // Sorts and removes duplicates.
    static Plan at(std::vector<int32_t> starts);
};

using Planner = Plan (*)(const TextIndex&);

// Calls fn for every match of the plan inside bounds, in text order and without
// overlaps, as one enumeration over bounds would. Look-arounds see past bounds. An ICU
// error while matching ends the enumeration quietly.
void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text, const Plan& plan,
                  TextRange bounds, const std::function<void(icu::RegexMatcher&)>& fn);

// Plans built from the index.
Plan runsWith(const TextIndex& index, uint32_t runFlag);
Plan wordsIn(const TextIndex& index, const Vocabulary& vocabulary);
// Vocabulary words that open a label of at most `words` words (separated by blanks or
// full stops) ending, after blanks or a full stop, in one of `signs` (":=").
Plan labelsBefore(const TextIndex& index, const Vocabulary& vocabulary, int words,
                  std::u16string_view signs);

// A built-in expression with its plan, for the tests that hold every plan against a
// whole-text enumeration.
struct PlannedPattern {
    const char* name;
    const icu::RegexPattern* pattern;
    Planner plan;
};
std::vector<PlannedPattern> detectorPatterns();  // RedactionDetectors, the IBAN prefix
std::vector<PlannedPattern> amountPatterns();    // RedactionAmounts
std::vector<PlannedPattern> contactPatterns();   // ContactPatterns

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
