// Running the detectors' built-in expressions only where they can match, and widening
// their hits to whole grapheme clusters. A plan, made from a TextIndex, says where an
// expression's matches can lie; enumerating a plan gives exactly the matches of a
// whole-text enumeration as long as the plan is a superset of the places where matches
// lie. Internal to the engine.
#pragma once

#include "core/engine/Text.h"
#include "core/engine/TextIndex.h"
#include "core/engine/TextRange.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
    // Holds no place where a match could lie.
    bool none() const
    {
        return (kind == Kind::windows && windows.empty()) || (kind == Kind::starts && starts.empty());
    }
    static Plan inWindows(std::vector<TextRange> w) { return {Kind::windows, std::move(w), {}}; }
    // Sorts and removes duplicates.
    static Plan at(std::vector<int32_t> starts);
};

using Planner = Plan (*)(const TextIndex&);

// A built-in expression compiled on its first use, once per process and safely from
// any thread: a text where it cannot match never pays for compiling it.
class LazyPattern {
public:
    explicit LazyPattern(std::u16string source) : source_(std::move(source)) {}
    LazyPattern(const LazyPattern&) = delete;
    LazyPattern& operator=(const LazyPattern&) = delete;

    const icu::RegexPattern& get() const;

private:
    std::u16string source_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<icu::RegexPattern> compiled_;
};

// wholeText runs an expression over the whole text, as it is defined; the equivalence
// tests hold every planned detector against it.
enum class ScanMode { planned, wholeText };

// Calls fn for every match of the plan inside bounds, in text order and without
// overlaps, as one enumeration over bounds would. Look-arounds see past bounds. An ICU
// error while matching ends the enumeration quietly.
void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text, const Plan& plan,
                  TextRange bounds, const std::function<void(icu::RegexMatcher&)>& fn);

// Plans built from the index.
Plan runsWith(const TextIndex& index, uint32_t runFlag);
Plan wordsIn(const TextIndex& index, const Vocabulary& vocabulary);
// Words whose key begins with a vocabulary word: where an expression that opens with a
// word look-behind and a case-insensitive literal can start. And the starts of lines
// whose first word after blanks does: where one opening with (?m)^\h* and such a
// literal can.
Plan wordsBeginningWith(const TextIndex& index, const Vocabulary& vocabulary);
Plan linesBeginningWith(const TextIndex& index, const Vocabulary& vocabulary);
// 0 and the position after every line break, below the length: where (?m)^ holds.
std::vector<int32_t> lineStarts(const TextIndex& index);
// Vocabulary words that open a label of at most `words` words (separated by blanks or
// full stops) ending, after blanks or a full stop, in one of `signs` (":=").
Plan labelsBefore(const TextIndex& index, const Vocabulary& vocabulary, int words,
                  std::u16string_view signs);

// A built-in expression with its plan, for the tests that hold every plan against a
// whole-text enumeration; each detector's header lists its own (plannedPatterns()).
struct PlannedPattern {
    const char* name;
    const icu::RegexPattern* pattern;  // null when `lazy` compiles it on first need
    Planner plan;
    const LazyPattern* lazy = nullptr;

    const icu::RegexPattern& expression() const { return pattern ? *pattern : lazy->get(); }
    // The same with the expression compiled, for the tests.
    PlannedPattern compiled() const { return {name, &expression(), plan}; }
};

// Every match of the whole text, by the pattern's plan or, for wholeText, without one.
// A lazy expression is compiled only when the plan holds a place to try.
void forEachMatch(const PlannedPattern& pattern, const TextIndex& index, ScanMode mode,
                  const std::function<void(icu::RegexMatcher&)>& fn);

// The first match at or after a position, as RegexMatcher::find(from) finds it, trying
// only the candidate starts (ascending), which must include every position where a
// match starts. Look-arounds, ^ and $ see the whole text.
class MatchFinder {
public:
    MatchFinder(const icu::RegexPattern& pattern, std::u16string_view text, std::vector<int32_t> starts);
    MatchFinder(const MatchFinder&) = delete;
    MatchFinder& operator=(const MatchFinder&) = delete;

    // The matcher holding the match; null without one, and from the first ICU error on.
    icu::RegexMatcher* find(int32_t from);

private:
    std::u16string_view text_;
    icu::UnicodeString view_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
    std::vector<int32_t> starts_;
    size_t next_ = 0;  // no start before this index is at or after the last from
};

// The first match of one pattern in each of many short texts, as text::forEachMatch
// finds it, on one matcher reused across the texts rather than one made per text.
class FirstMatch {
public:
    explicit FirstMatch(const icu::RegexPattern& pattern) : pattern_(pattern) {}
    FirstMatch(const FirstMatch&) = delete;
    FirstMatch& operator=(const FirstMatch&) = delete;

    const icu::RegexPattern& pattern() const { return pattern_; }
    // The whole match's range in s; none without a match or on an ICU error.
    std::optional<TextRange> in(std::u16string_view s);

private:
    const icu::RegexPattern& pattern_;
    icu::UnicodeString view_;  // aliases the current text; the matcher refers to it
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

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
