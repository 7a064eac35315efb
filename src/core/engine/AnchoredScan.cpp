/*
 * Finds regular expression matches by trying a pattern only at chosen positions, with a search of
 * the whole text as the other mode. ScanText collects word, line and digit-run starts in one pass
 * on first use; the list builders narrow these or look for keywords and literals themselves.
 * MatchFinder tries the pattern at each start in turn, and forEachMatchAt() drives it from one
 * match to the next. It depends on ascending starts, which sorted() provides. Positions count
 * UTF-16 units.
 */
#include "engine/AnchoredScan.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace hushmark::anchored {

// Beyond ASCII the Unicode space separators count, so U+00A0 is blank, while U+2028 is a line
// separator and is not.
bool isBlank(UChar32 c)
{
    if (c < 0x80) return c == u' ' || c == u'\t';
    return u_charType(c) == U_SPACE_SEPARATOR;
}

// gather() knows the same set through its lineEnd flag and a test of its own, so a change here has
// to be made there too.
bool isLineTerminator(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

namespace {

enum AsciiFlag : uint8_t { letter = 1, wordish = 2, digit = 4, lineEnd = 8 };

constexpr std::array<uint8_t, 128> asciiFlags()
{
    std::array<uint8_t, 128> flags{};
    for (int c = 'a'; c <= 'z'; ++c) flags[size_t(c)] = letter | wordish;
    for (int c = 'A'; c <= 'Z'; ++c) flags[size_t(c)] = letter | wordish;
    for (int c = '0'; c <= '9'; ++c) flags[size_t(c)] = digit | wordish;
    flags[size_t('_')] = wordish;
    for (int c = 0x0A; c <= 0x0D; ++c) flags[size_t(c)] = lineEnd;
    return flags;
}

} // namespace

void ScanText::gather() const
{
    static constexpr std::array<uint8_t, 128> table = asciiFlags();
    const char16_t* data = text_.data();
    const int32_t n = length();
    if (n > 0) lineStarts_.push_back(0);
    std::array<bool, 128> seen{};
    uint8_t previous = 0;  // the flags of the previous code point
    // Records a start only where the kind of character changes. In "ab12 c3" the words start at 0
    // and 5 and the digit runs at 2 and 6. In "12ab" or "_ab" the letters follow a word character,
    // so no word starts there.
    auto step = [&](int32_t at, uint8_t flags) {
        if (flags == previous) return;
        if (flags & letter) {
            if (!(previous & wordish)) wordStarts_.push_back(at);
        } else if (flags & digit) {
            if (!(previous & digit)) digitRunStarts_.push_back(at);
        }
        previous = flags;
    };
    int32_t i = 0;
    while (i < n) {
        const char16_t u = data[i];
        if (u < 0x80) {
            seen[u] = true;
            const uint8_t flags = table[u];
            step(i, flags);
            ++i;
            // A terminator at the very end opens no line. Each unit of CR LF counts on its own:
            // "a", CR, LF, "b" gives the starts 0, 2 and 3.
            if ((flags & lineEnd) && i < n) lineStarts_.push_back(i);
            continue;
        }
        const int32_t at = i;
        UChar32 c;
        U16_NEXT(data, i, n, c);
        const uint32_t mask = U_GET_GC_MASK(c);
        uint8_t flags = 0;
        if (mask & U_GC_L_MASK) flags = letter | wordish;
        else if (mask & U_GC_ND_MASK) flags = digit | wordish;
        else if (mask & U_GC_M_MASK) flags = wordish;
        step(at, flags);
        if ((c == 0x85 || c == 0x2028 || c == 0x2029) && i < n) lineStarts_.push_back(i);
    }
    for (size_t c = 0; c < seen.size(); ++c) ascii_[c] = seen[c];
    // The lists are only appended to, so a second pass would enter each start twice.
    gathered_ = true;
}

const std::vector<int32_t>& ScanText::wordStarts() const
{
    if (!gathered_) gather();
    return wordStarts_;
}

const std::vector<int32_t>& ScanText::lineStarts() const
{
    if (!gathered_) gather();
    return lineStarts_;
}

const std::vector<int32_t>& ScanText::digitRunStarts() const
{
    if (!gathered_) gather();
    return digitRunStarts_;
}

bool ScanText::contains(char16_t ascii) const
{
    if (!gathered_) gather();
    // Only ASCII was recorded, so false for any other character does not mean that the text lacks
    // it.
    return ascii < 0x80 && ascii_.test(ascii);
}

int32_t ScanText::skipBlanks(int32_t pos) const
{
    const int32_t n = length();
    while (pos < n && isBlank(text_[size_t(pos)])) ++pos;  // \h holds no supplementary character
    return pos;
}

std::optional<UChar32> ScanText::before(int32_t pos) const
{
    if (pos <= 0 || pos > length()) return std::nullopt;
    UChar32 c;
    U16_PREV(text_.data(), 0, pos, c);
    return c;
}

std::vector<int32_t> sorted(std::vector<int32_t> starts)
{
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

std::vector<int32_t> wordsStartingWith(const ScanText& t, const Keywords& keywords)
{
    std::vector<int32_t> out;
    for (int32_t p : t.wordStarts())
        if (keywords.startsAt(t.text(), p)) out.push_back(p);
    return out;
}

// Records the line's start although the keyword is tested after the indentation: for "  Name" the
// test is at 2 and the entry is 0, so a pattern tried there must cover the blanks itself.
std::vector<int32_t> linesStartingWith(const ScanText& t, const Keywords& keywords)
{
    std::vector<int32_t> out;
    for (int32_t line : t.lineStarts())
        if (keywords.startsAt(t.text(), t.skipBlanks(line))) out.push_back(line);
    return out;
}

std::vector<int32_t> anywhereStartingWith(const ScanText& t, const Keywords& keywords)
{
    const std::u16string_view text = t.text();
    const int32_t n = t.length();
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i) {
        if (text[size_t(i)] < 0x80 && !keywords.mayStartWith(text[size_t(i)])) continue;
        if (U16_IS_TRAIL(text[size_t(i)]) && i > 0 && U16_IS_LEAD(text[size_t(i - 1)])) continue;
        if (keywords.startsAt(text, i)) out.push_back(i);
    }
    return out;
}

std::vector<std::vector<int32_t>> anywhereStartingWithEach(const ScanText& t, const Keywords& keywords)
{
    const std::u16string_view text = t.text();
    const int32_t n = t.length();
    std::vector<std::vector<int32_t>> out(keywords.size());
    for (int32_t i = 0; i < n; ++i) {
        if (text[size_t(i)] < 0x80 && !keywords.mayStartWith(text[size_t(i)])) continue;
        if (U16_IS_TRAIL(text[size_t(i)]) && i > 0 && U16_IS_LEAD(text[size_t(i - 1)])) continue;
        // Positions only grow, so comparing with the last entry is enough to keep a keyword from
        // being listed twice at one position.
        keywords.forEachKeyword(text, i, [&](size_t word, int32_t) {
            if (out[word].empty() || out[word].back() != i) out[word].push_back(i);
        });
    }
    return out;
}

std::vector<int32_t> occurrences(const ScanText& t, std::u16string_view literal)
{
    std::vector<int32_t> out;
    if (literal.empty()) return out;
    // Going on one unit after each hit keeps overlapping ones: "aa" in "aaa" is found at 0 and 1.
    for (size_t at = t.text().find(literal); at != std::u16string_view::npos; at = t.text().find(literal, at + 1))
        out.push_back(int32_t(at));
    return out;
}

// The matcher reads view_ in place, so view_ has to live as long as it does. If no matcher can be
// made, or starts is empty, find() reports no match.
MatchFinder::MatchFinder(const icu::RegexPattern& pattern, std::u16string_view text, std::vector<int32_t> starts)
    : text_(text), view_(text::alias(text)), starts_(std::move(starts))
{
    if (starts_.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    matcher_.reset(pattern.matcher(view_, status));
    if (U_FAILURE(status)) {
        matcher_.reset();
        return;
    }
    // An attempt at a region's start with transparent, non-anchoring bounds is the
    // attempt a whole-text search makes at that position.
    matcher_->useTransparentBounds(true);
    matcher_->useAnchoringBounds(false);
}

// Returns the first match at a start not before from, or null. next_ stays on the start that
// matched, and a larger from moves it on: with starts 3, 8 and 15 and a match from 3 to 10,
// find(10) passes over 8 and tries 15. Calls share one matcher, so its groups must be read before
// the next call.
icu::RegexMatcher* MatchFinder::find(int32_t from)
{
    if (!matcher_) return nullptr;
    const int32_t n = int32_t(text_.size());
    if (next_ > 0 && starts_[next_ - 1] >= from) next_ = 0;  // a search back: start over
    while (next_ < starts_.size() && starts_[next_] < from) ++next_;
    for (; next_ < starts_.size(); ++next_) {
        const int32_t start = starts_[next_];
        if (start > n) break;
        // A search never starts inside a surrogate pair.
        if (start > 0 && start < n && U16_IS_TRAIL(text_[size_t(start)]) && U16_IS_LEAD(text_[size_t(start - 1)]))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        matcher_->region(start, n, status);
        const bool matched = U_SUCCESS(status) && matcher_->lookingAt(status);
        // A failed attempt drops the matcher, so this and later calls all report no match.
        if (U_FAILURE(status)) {
            matcher_.reset();
            return nullptr;
        }
        if (matched) return matcher_.get();
    }
    return nullptr;
}

void forEachMatchAt(const icu::RegexPattern& pattern, std::u16string_view text, const std::vector<int32_t>& starts,
                    const std::function<bool(icu::RegexMatcher&)>& fn)
{
    if (starts.empty()) return;
    const int32_t n = int32_t(text.size());
    MatchFinder finder(pattern, text, starts);
    int32_t from = 0;
    while (icu::RegexMatcher* m = finder.find(from)) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = m->start(status);
        const int32_t end = m->end(status);
        if (U_FAILURE(status) || !fn(*m)) return;
        from = end;
        if (end == start) {  // an empty match: the search goes on one character later
            if (end >= n) return;
            U16_FWD_1(text.data(), from, n);
        }
    }
}

// Reports at most one match per window, the first in it. Anchors before the end of the last match
// are skipped, so they must ascend; window() is given that end and can avoid reaching back over
// it. A window without a match leaves it unchanged, and the next anchor is still tried.
void forEachMatchNear(const icu::RegexPattern& pattern, std::u16string_view text,
                      const std::vector<int32_t>& anchors,
                      const std::function<TextRange(int32_t anchor, int32_t searched)>& window,
                      const std::function<void(icu::RegexMatcher&)>& fn)
{
    if (anchors.empty()) return;
    const icu::UnicodeString view = text::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(view, status));
    if (U_FAILURE(status) || !m) return;
    int32_t searched = 0;
    for (int32_t anchor : anchors) {
        if (anchor < searched) continue;
        const TextRange w = window(anchor, searched);
        status = U_ZERO_ERROR;
        m->region(w.location, w.end(), status);
        // Look-behinds and "^" see the text before the window, as in a full scan.
        m->useTransparentBounds(true);
        m->useAnchoringBounds(false);
        if (U_FAILURE(status) || !m->find(status) || U_FAILURE(status)) continue;
        fn(*m);
        searched = m->end(status);
    }
}

// Outside the whole-text mode only the planned starts are tried, so a plan that leaves one out
// loses the matches that begin there.
void forEachMatch(const AnchoredPattern& p, const ScanText& t, ScanMode mode,
                  const std::function<bool(icu::RegexMatcher&)>& fn)
{
    if (mode == ScanMode::wholeText) {
        text::forEachMatch(*p.pattern, t.text(), fn);
        return;
    }
    forEachMatchAt(*p.pattern, t.text(), p.plan(t), fn);
}

std::optional<TextRange> FirstMatch::in(std::u16string_view s)
{
    // Points view_ at the characters of s without copying them; a matcher left from an earlier
    // call is reset to the new string instead of built again.
    view_.setTo(false, s.data(), int32_t(s.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (matcher_) matcher_->reset(view_);
    else matcher_.reset(pattern_.matcher(view_, status));
    if (U_FAILURE(status) || !matcher_) {
        matcher_.reset();
        return std::nullopt;
    }
    if (!matcher_->find(status) || U_FAILURE(status)) return std::nullopt;
    return text::groupRange(*matcher_);
}

} // namespace hushmark::anchored
