// German and English addresses, matched by hand.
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

// ---- German addresses ---------------------------------------------------------------

namespace {

// [\p{L}\p{N}] (no marks) at a code point.
bool letterOrNumberAt(std::u16string_view text, int32_t pos)
{
    return codePointAt(text, pos, [](UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; });
}

bool letterAt(std::u16string_view text, int32_t pos)
{
    return codePointAt(text, pos, [](UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0; });
}

// The end of an upper-case letter (\p{Lu}) at pos, none without one.
std::optional<int32_t> upperAt(std::u16string_view text, int32_t pos)
{
    if (size_t(pos) >= text.size()) return std::nullopt;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    if (u_charType(c) != U_UPPERCASE_LETTER) return std::nullopt;
    return pos;
}

// The end of the run of [\p{L}\p{M}'\u2019-] from pos, with "." among them when asked.
int32_t nameUnitsFrom(std::u16string_view text, int32_t pos, bool fullStop)
{
    return runOf(text, pos, [&](UChar32 c) {
        return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) || c == u'\'' || c == u'\u2019' || c == u'-' ||
               (fullStop && c == u'.');
    });
}

// A folded word at pos, compared as ICU compares a case-insensitive literal: the text,
// folded in full one code point after another, spells the word and ends with a code
// point. A sharp s folds to "ss"; other characters outside ASCII that fold to ASCII are
// left undecided.
Verdict foldedWordAt(std::u16string_view text, int32_t pos, std::u16string_view word)
{
    size_t i = 0;
    while (i < word.size()) {
        if (size_t(pos) >= text.size()) return kNone;
        char16_t c = text[size_t(pos)];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
            if (c != word[i]) return kNone;
            ++i;
        } else if (c == u'\u00DF' || c == u'\u1E9E') {
            if (word.substr(i, 2) != u"ss") return kNone;
            i += 2;
        } else {
            return mayFoldToAscii(text, pos) ? kUndecided : kNone;
        }
        ++pos;
    }
    return {Kind::match, pos};
}

struct StreetWord {
    std::u16string folded;
    scan::FullStop stop;
};

const std::vector<StreetWord>& germanStreets()
{
    static const std::vector<StreetWord> words = [] {
        std::vector<StreetWord> out;
        for (const scan::TableWord& w : DetectorWords::germanStreets) out.push_back({text::foldCase(w.text), w.stop});
        return out;
    }();
    return words;
}

// A street word at pos, the alternatives in the expression's order, each end offered to
// `next`.
template <typename Next>
Verdict streetWord(std::u16string_view text, int32_t pos, Next next)
{
    // An ASCII character opens only the words that open with it in lower case.
    char16_t first = at(text, pos);
    if (first >= u'A' && first <= u'Z') first = char16_t(first - u'A' + u'a');
    for (const StreetWord& w : germanStreets()) {
        if (first < 0x80 && first != w.folded[0]) continue;
        const Verdict v = foldedWordAt(text, pos, w.folded);
        if (v.kind == Kind::undecided) return v;
        if (v.kind != Kind::match) continue;
        if (w.stop != scan::FullStop::none && at(text, v.end) == u'.')
            if (const Verdict r = next(v.end + 1); settled(r)) return r;
        if (w.stop != scan::FullStop::required)
            if (const Verdict r = next(v.end); settled(r)) return r;
    }
    return kNone;
}

// "(?:[/-][0-9]{1,5}[a-zA-Z]?)?(?![\p{L}\p{N}])" from pos. A counted digit run gives
// back nothing: a digit would follow.
std::optional<int32_t> houseRangeEnd(std::u16string_view text, int32_t pos)
{
    const char16_t c = at(text, pos);
    if (c == u'/' || c == u'-') {
        const int32_t digits = digitsFrom(text, pos + 1);
        if (digits > pos + 1 && digits - (pos + 1) <= 5) {
            if (isAsciiLetter(at(text, digits)) && !letterOrNumberAt(text, digits + 1)) return digits + 1;
            if (!letterOrNumberAt(text, digits)) return digits;
        }
    }
    if (!letterOrNumberAt(text, pos)) return pos;
    return std::nullopt;
}

// The house number after the street word's blanks: one to five digits taken whole, then
// a letter, a blank-separated lower-case letter, or nothing, each tried with the range.
std::optional<int32_t> houseNumberEnd(std::u16string_view text, int32_t pos)
{
    const int32_t digits = digitsFrom(text, pos);
    if (digits == pos || digits - pos > 5) return std::nullopt;
    if (isAsciiLetter(at(text, digits)))
        if (const auto end = houseRangeEnd(text, digits + 1)) return end;
    const int32_t letter = blanksFrom(text, digits);
    const char16_t c = at(text, letter);
    if (letter > digits && c >= u'a' && c <= u'z' && !letterAt(text, letter + 1))
        if (const auto end = houseRangeEnd(text, letter + 1)) return end;
    return houseRangeEnd(text, digits);
}

// A capitalised word of the town at pos: its end.
std::optional<int32_t> townWordEnd(std::u16string_view text, int32_t pos)
{
    const auto first = upperAt(text, pos);
    if (!first) return std::nullopt;
    return nameUnitsFrom(text, *first, false);
}

bool startsWith(std::u16string_view text, int32_t pos, std::u16string_view word)
{
    return text.substr(std::min(size_t(pos), text.size())).starts_with(word);
}

// After the blanks that follow a town's word: a particle ("am", "an der", ...) and
// blanks, then the next word; the end of that word. Every alternative opens differently
// from the others and from a capital letter, so at most one applies.
std::optional<int32_t> nextTownWordEnd(std::u16string_view text, int32_t pos)
{
    static constexpr std::u16string_view kParticles[][2] = {
        {u"am", u""}, {u"an", u"der"}, {u"im", u""}, {u"in", u""}, {u"ob", u"der"}};
    for (const auto& particle : kParticles) {
        if (!startsWith(text, pos, particle[0])) continue;
        int32_t p = pos + int32_t(particle[0].size());
        if (!particle[1].empty()) {
            const int32_t second = blanksFrom(text, p);
            if (second == p || !startsWith(text, second, particle[1])) continue;
            p = second + int32_t(particle[1].size());
        }
        const int32_t word = blanksFrom(text, p);
        if (word == p) continue;
        if (const auto end = townWordEnd(text, word)) return end;
    }
    return townWordEnd(text, pos);
}

// The optional postal code and town after the house number: a comma, a line break or
// blanks, five digits, blanks and one to three words. Each separator opens differently,
// so the first that applies is the only one.
std::optional<int32_t> postalTownEnd(std::u16string_view text, int32_t pos)
{
    const int32_t blanks = blanksFrom(text, pos);
    const char16_t c = at(text, blanks);
    int32_t code;
    if (c == u',') {
        code = blanksFrom(text, blanks + 1);
    } else if (c != 0 && scan::isLineBreak(c)) {
        code = blanksFrom(text, blanks + (c == u'\r' && at(text, blanks + 1) == u'\n' ? 2 : 1));
    } else if (blanks > pos) {
        code = blanks;
    } else {
        return std::nullopt;
    }
    if (digitsFrom(text, code) < code + 5 || !isBlank(text, code + 5)) return std::nullopt;
    auto end = townWordEnd(text, blanksFrom(text, code + 5));
    if (!end) return std::nullopt;
    for (int more = 0; more < 2; ++more) {
        const int32_t word = blanksFrom(text, *end);
        if (word == *end) break;
        const auto next = nextTownWordEnd(text, word);
        if (!next) break;
        end = next;
    }
    return end;
}

} // namespace

// The words before the street word are deterministic: each capitalised word runs to the
// blanks, so the counted loop takes as many as it can (up to three) and gives them back
// one at a time. After each, an optional capitalised word gives back one code point at a
// time before the street word; after that word only the house number's blanks fit.
Verdict germanAddress(std::u16string_view text, int32_t start)
{
    if (letterMarkOrNumberBefore(text, start)) return kNone;
    auto afterStreet = [&](int32_t pos) -> Verdict {
        const int32_t number = blanksFrom(text, pos);
        if (number == pos) return kNone;
        const auto end = houseNumberEnd(text, number);
        if (!end) return kNone;
        return {Kind::match, postalTownEnd(text, *end).value_or(*end)};
    };
    int32_t from[4] = {start};
    int words = 0;
    while (words < 3) {
        const auto first = upperAt(text, from[words]);
        if (!first) break;
        const int32_t end = nameUnitsFrom(text, *first, true);
        const int32_t next = blanksFrom(text, end);
        if (next == end) break;
        from[++words] = next;
    }
    for (int k = words; k >= 0; --k) {
        const int32_t pos = from[k];
        if (const auto first = upperAt(text, pos)) {
            for (int32_t end = nameUnitsFrom(text, *first, false);;) {
                if (const Verdict v = streetWord(text, end, afterStreet); settled(v)) return v;
                if (end == *first) break;
                U16_BACK_1(text.data(), *first, end);
            }
        }
        if (const Verdict v = streetWord(text, pos, afterStreet); settled(v)) return v;
    }
    return kNone;
}


// ---- English addresses ---------------------------------------------------------------

namespace {

// A street word at pos in any letter case, before no letter, mark or number. Under
// case-insensitive matching a word must take the whole run of ASCII letters there (the
// look-ahead refuses a letter after it); one with an optional full stop takes it where
// the look-ahead then holds. Undecided where a letter, mark or number outside ASCII
// ends the run, which may fold to ASCII or refuse the word.
Verdict englishStreetWordAt(std::u16string_view text, int32_t pos)
{
    constexpr size_t longest = longestWord(DetectorWords::englishStreets);
    char16_t folded[longest];
    size_t length = 0;
    int32_t end = pos;
    for (char16_t c = at(text, end); isAsciiLetter(c); c = at(text, ++end)) {
        if (length == longest) return kNone;  // a word in it would be followed by a letter
        folded[length++] = char16_t(c | 0x20);
    }
    if (at(text, end) >= 0x80 && letterMarkOrNumberAt(text, end)) return kUndecided;
    const std::u16string_view run(folded, length);
    const auto word = std::find_if(std::begin(DetectorWords::englishStreets), std::end(DetectorWords::englishStreets),
                                   [&](const scan::TableWord& w) { return w.text == run; });
    if (length == 0 || word == std::end(DetectorWords::englishStreets)) return kNone;
    if (word->stop != scan::FullStop::none && at(text, end) == u'.' && !letterMarkOrNumberAt(text, end + 1))
        return {Kind::match, end + 1};
    if (word->stop == scan::FullStop::required || letterMarkOrNumberAt(text, end)) return kNone;
    return {Kind::match, end};
}

} // namespace

Verdict englishStreet(std::u16string_view text, int32_t start)
{
    constexpr int32_t kHouseDigitsMost = 6;
    constexpr int kNamesMost = 5;
    if (letterMarkOrNumberBefore(text, start)) return kNone;
    const int32_t digits = digitsFrom(text, start);
    if (digits == start || digits - start > kHouseDigitsMost) return kNone;
    const int32_t afterNumber = isAsciiLetter(at(text, digits)) ? digits + 1 : digits;
    int32_t pos = blanksFrom(text, afterNumber);
    if (pos == afterNumber) return kNone;
    // Each name is a capital and the whole run of name units after it, then blanks.
    int32_t namesEnd[kNamesMost];
    int names = 0;
    while (names < kNamesMost) {
        const std::optional<int32_t> capital = upperAt(text, pos);
        if (!capital) break;
        const int32_t end = nameUnitsFrom(text, *capital, true);
        const int32_t next = blanksFrom(text, end);
        if (next == end) break;
        namesEnd[names++] = next;
        pos = next;
    }
    // The names are given back one at a time, the most first.
    for (int k = names; k > 0; --k)
        if (const Verdict v = englishStreetWordAt(text, namesEnd[k - 1]); settled(v)) return v;
    return kNone;
}

void forEachMatchWithTail(const icu::RegexPattern& expression, Judge head, const icu::RegexPattern& tail,
                          std::u16string_view text, const std::vector<int32_t>& starts,
                          const std::function<void(TextRange)>& fn)
{
    const int32_t n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> tailMatcher;
    std::unique_ptr<icu::RegexMatcher> whole;  // for the starts the head leaves undecided
    int32_t lastEnd = 0;
    for (int32_t start : starts) {
        if (start < lastEnd || start >= n) continue;
        const Verdict verdict = head(text, start);
        if (verdict.kind == Kind::none) continue;
        UErrorCode status = U_ZERO_ERROR;
        icu::RegexMatcher* m = nullptr;
        int32_t from = start;
        if (verdict.kind == Kind::match) {
            if (!tailMatcher) {
                tailMatcher.reset(tail.matcher(view, status));
                if (U_FAILURE(status) || !tailMatcher) return;
                tailMatcher->useTransparentBounds(true);
                tailMatcher->useAnchoringBounds(false);
            }
            m = tailMatcher.get();
            from = verdict.end;
        } else {
            if (!whole) {
                whole.reset(expression.matcher(view, status));
                if (U_FAILURE(status) || !whole) return;
                whole->useTransparentBounds(true);
                whole->useAnchoringBounds(false);
            }
            m = whole.get();
        }
        m->region(from, n, status);
        const bool matched = U_SUCCESS(status) && m->lookingAt(status);
        if (U_FAILURE(status)) return;
        if (!matched) continue;
        const int32_t end = m->end(status);
        if (U_FAILURE(status)) return;
        fn({start, end - start});
        lastEnd = end;
    }
}

} // namespace hushmark::DetectorMatchers
