// Running a built-in pattern only where a match can start. Most detector patterns open
// with a keyword, a line start or a capital letter, and ICU would otherwise try every
// position of a large text; a planner lists the positions worth trying (a superset of
// the true match starts) and forEachMatch reproduces exactly the matches of a whole-text
// enumeration from them. Internal to the engine and its tests.
#pragma once

#include "engine/FoldedKeywords.h"
#include "engine/Text.h"

#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::anchored {

// wholeText runs ICU over the whole text, as the patterns are defined; the equivalence
// tests hold every planner against it.
enum class ScanMode { anchored, wholeText };

// Horizontal white space as ICU's \h: tab and the space separators.
bool isBlank(UChar32 c);
// What ICU's (?m)^ and $ treat as the end of a line: LF, VT, FF, CR, NEL, LS, PS.
bool isLineTerminator(char16_t u);

// Facts about one text that planners share, each gathered in one pass on first use.
// Not thread-safe; make one per call.
class ScanText {
public:
    explicit ScanText(std::u16string_view text) : text_(text) {}
    ScanText(const ScanText&) = delete;
    ScanText& operator=(const ScanText&) = delete;

    std::u16string_view text() const { return text_; }
    int32_t length() const { return int32_t(text_.size()); }
    char16_t at(int32_t pos) const { return pos >= 0 && pos < length() ? text_[size_t(pos)] : u'\0'; }

    // Letters whose previous code point is no letter, mark, decimal digit or "_": where a
    // keyword behind any of the patterns' word look-behinds can start.
    const std::vector<int32_t>& wordStarts() const;
    // 0 and every position after a line terminator, below the length: where (?m)^ holds.
    const std::vector<int32_t>& lineStarts() const;
    // Decimal digits (\d, any script) that follow no decimal digit.
    const std::vector<int32_t>& digitRunStarts() const;
    // Whether the text holds this ASCII character.
    bool contains(char16_t ascii) const;

    // The first position at or after pos that is not \h.
    int32_t skipBlanks(int32_t pos) const;
    // The code point before pos (a lone surrogate as itself); none at the start.
    std::optional<UChar32> before(int32_t pos) const;

private:
    // Gathers every list in one pass.
    void gather() const;

    std::u16string_view text_;
    mutable bool gathered_ = false;
    mutable std::vector<int32_t> wordStarts_;
    mutable std::vector<int32_t> lineStarts_;
    mutable std::vector<int32_t> digitRunStarts_;
    mutable std::bitset<128> ascii_;
};

// Candidate starts, ascending and without duplicates.
std::vector<int32_t> sorted(std::vector<int32_t> starts);

// The word starts where one of the keywords begins, and line starts whose first
// non-blank position begins with one.
std::vector<int32_t> wordsStartingWith(const ScanText& t, const Keywords& keywords);
std::vector<int32_t> linesStartingWith(const ScanText& t, const Keywords& keywords);
// Every character where one of the keywords begins.
std::vector<int32_t> anywhereStartingWith(const ScanText& t, const Keywords& keywords);
// Every character where each keyword begins, by keyword, in one pass.
std::vector<std::vector<int32_t>> anywhereStartingWithEach(const ScanText& t, const Keywords& keywords);
// The positions of a case-sensitive literal.
std::vector<int32_t> occurrences(const ScanText& t, std::u16string_view literal);

using Planner = std::vector<int32_t> (*)(const ScanText&);

// A built-in pattern with its planner, named for the tests' messages.
struct AnchoredPattern {
    const char* name;
    const icu::RegexPattern* pattern;
    Planner plan;
};

// The first match at or after a position, as RegexMatcher::find(from) finds it, trying
// only the candidate starts (ascending), which must include every position where a
// match of the whole text starts. Look-arounds, ^ and $ see the whole text.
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

// Calls fn for the matches a whole-text enumeration (text::forEachMatch) gives, trying
// only the candidate starts: the first match at or after the end of the previous one.
// The candidates must include every position where a match of the whole text starts.
// Look-arounds, ^ and $ see the whole text. An ICU error ends the enumeration quietly;
// return false from fn to stop early.
void forEachMatchAt(const icu::RegexPattern& pattern, std::u16string_view text, const std::vector<int32_t>& starts,
                    const std::function<bool(icu::RegexMatcher&)>& fn);

// Runs a pattern only in windows that hold every match of it: each match contains an
// anchor (found by a cheap scan), starts no earlier than window(anchor).location and ends
// at window(anchor).end() at the latest. Like a full scan it resumes after its last
// match, so it yields exactly the matches of a full scan. A window that trips ICU's
// limits yields nothing, and the next window still runs.
void forEachMatchNear(const icu::RegexPattern& pattern, std::u16string_view text,
                      const std::vector<int32_t>& anchors,
                      const std::function<TextRange(int32_t anchor, int32_t searched)>& window,
                      const std::function<void(icu::RegexMatcher&)>& fn);

// The pattern's planner in anchored mode, the whole text otherwise.
void forEachMatch(const AnchoredPattern& p, const ScanText& t, ScanMode mode,
                  const std::function<bool(icu::RegexMatcher&)>& fn);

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

} // namespace hushmark::anchored
