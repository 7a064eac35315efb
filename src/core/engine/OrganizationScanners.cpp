#include "core/engine/OrganizationScanners.h"

#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <string>
#include <vector>

namespace hushmark::OrganizationScanners {

std::optional<int32_t> foldedLiteralEnd(std::u16string_view text, int32_t pos, int32_t limit,
                                        std::u16string_view folded)
{
    size_t k = 0;
    int32_t i = pos;
    while (k < folded.size()) {
        if (i >= limit) return std::nullopt;
        const char16_t unit = text[size_t(i)];
        if (unit < 0x80) {
            if (text::asciiLower(unit) != folded[k]) return std::nullopt;
            ++k;
            ++i;
            continue;
        }
        if (unit < 0x100) {
            char16_t buffer[2];
            const std::u16string_view unitFolding = text::foldLatin1(unit, buffer);
            if (folded.substr(k, unitFolding.size()) != unitFolding) return std::nullopt;
            k += unitFolding.size();
            ++i;
            continue;
        }
        const int32_t at = i;
        UChar32 c;
        U16_NEXT(text.data(), i, limit, c);
        char16_t buffer[8];
        const auto unitFolding = text::foldCharacter(text.substr(size_t(at), size_t(i - at)), buffer);
        if (!unitFolding || unitFolding->size() > folded.size() - k || folded.substr(k, unitFolding->size()) != *unitFolding)
            return std::nullopt;
        k += unitFolding->size();
    }
    return i;
}

void foldInto(std::u16string_view s, std::u16string& out)
{
    if (std::all_of(s.begin(), s.end(), [](char16_t u) { return u < 0x80; })) {
        out.assign(s);
        for (char16_t& u : out) u = text::asciiLower(u);
    } else {
        out = text::foldCase(s);
    }
}

FoldedLiterals::FoldedLiterals(const std::vector<std::u16string_view>& literals)
{
    for (size_t k = 0; k < literals.size(); ++k) {
        sorted_.push_back({uint32_t(units_.size()), uint32_t(literals[k].size()), uint32_t(k)});
        units_ += literals[k];
    }
    const std::u16string_view units = units_;
    std::sort(sorted_.begin(), sorted_.end(), [units](const Entry& a, const Entry& b) {
        return units.substr(a.offset, a.length) < units.substr(b.offset, b.length);
    });
}

void FoldedLiterals::appendEnds(std::u16string_view text, int32_t pos, int32_t limit, std::vector<End>& out) const
{
    // [lo, hi) holds the literals whose first `depth` units the folding read so far spells;
    // sorted, those that end there come first, and the rest are ordered by their next unit,
    // so the range stays whole when its first and last agree with the text.
    const char16_t* const units = units_.data();
    const Entry* lo = sorted_.data();
    const Entry* hi = lo + sorted_.size();
    uint32_t depth = 0;
    auto narrow = [&](char16_t u) {
        // A literal that ends inside one character's folding does not match.
        while (lo < hi && lo->length == depth) ++lo;
        if (lo == hi) return false;
        if (units[lo->offset + depth] != u || units[(hi - 1)->offset + depth] != u) {
            while (lo < hi && units[lo->offset + depth] < u) ++lo;
            const Entry* end = lo;
            while (end < hi && units[end->offset + depth] == u) ++end;
            hi = end;
        }
        ++depth;
        return lo < hi;
    };
    int32_t i = pos;
    for (;;) {
        for (; lo < hi && lo->length == depth; ++lo) out.push_back({lo->literal, i});
        if (lo == hi || i >= limit) return;
        const char16_t unit = text[size_t(i)];
        if (unit < 0x80) {
            ++i;
            if (!narrow(text::asciiLower(unit))) return;
            continue;
        }
        char16_t latin1[2];
        char16_t buffer[8];
        std::u16string_view folding;
        if (unit < 0x100) {
            folding = text::foldLatin1(unit, latin1);
            ++i;
        } else {
            const int32_t at = i;
            UChar32 c;
            U16_NEXT(text.data(), i, limit, c);
            const auto characterFolding = text::foldCharacter(text.substr(size_t(at), size_t(i - at)), buffer);
            if (!characterFolding) return;
            folding = *characterFolding;
        }
        for (const char16_t u : folding)
            if (!narrow(u)) return;
    }
}

namespace {

// isNameWordCharacter's answer for ASCII, read by the matcher at nearly every unit of a
// name: letters, digits and the signs.
constexpr std::array<bool, 128> kAsciiNameWordCharacters = [] {
    std::array<bool, 128> characters{};
    for (char16_t c = 0; c < 0x80; ++c)
        characters[c] = ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || (c >= u'0' && c <= u'9') || c == u'\'' ||
                        c == u'&' || c == u'+' || c == u'_' || c == u'-';
    return characters;
}();

} // namespace

bool isNameWordCharacter(int32_t c)
{
    if (c >= 0 && c < 0x80) return kAsciiNameWordCharacters[size_t(c)];
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0 || c == u'\u2019';
}

void RestOpenings::add(uint32_t keyHash, std::u16string_view rest)
{
    static_assert(std::endian::native == std::endian::little, "units are read as one number, first unit lowest");
    uint64_t hash = keyHash;
    for (int step = 0; step < kSteps; ++step) {
        const size_t from = size_t(step * kUnits);
        if (rest.size() < from + size_t(kUnits)) {
            shortRests_[size_t(step)].set(keyHash % kKeyBits);
            return;
        }
        uint64_t units;
        std::memcpy(&units, rest.data() + from, sizeof units);
        // The openings the text may show when its units stop being ASCII inside these.
        for (int count = 1; count < kUnits; ++count)
            openings_.set(slot(next(hash, units & ((uint64_t(1) << (16 * count)) - 1), count)));
        hash = next(hash, units, kUnits);
        openings_.set(slot(hash));
    }
}

namespace {

// The expression, piece by piece:
//   (?<![\p{L}\p{M}\p{N}_@./-]) (NAME) (?:\h*,\h*|\h+) FORM (?![\p{L}\p{M}\p{N}_])
//   NAME = WORD (?:\h+ (?:(?:&|\+|de|von)\h+)? WORD){0,4}
//   WORD = (?:\p{Ll}[\p{Ll}\p{M}]{0,20})? [\p{Lu}\p{N}] [\p{L}\p{M}\p{N}'\u2019&+_-]{0,39}
// Backtracking can change little: a WORD's lower-case opening must reach its capital or
// digit, and what follows a WORD must be a blank or a comma, which its tail never holds,
// so only the longest opening and tail can lead on; blanks are followed by a word, a
// joining word or a form, never by a blank, so only the longest run of blanks can. What remains to try, in the expression's order, is a joining word or none before
// each further WORD, and ending the name after each.
class LegalOrganizationMatcher {
public:
    explicit LegalOrganizationMatcher(std::u16string_view text) : text_(text), n_(int32_t(text.size())) {}

    std::optional<LegalOrganization> at(int32_t start) const
    {
        if (start < 0 || start >= n_ || !mayFollow(start)) return std::nullopt;
        const std::optional<int32_t> first = wordEnd(start);
        if (!first) return std::nullopt;
        const std::optional<Ends> ends = nameFrom(*first, 0);
        if (!ends) return std::nullopt;
        return LegalOrganization{{start, ends->name - start}, {start, ends->whole - start}};
    }

private:
    struct Ends {
        int32_t name;
        int32_t whole;
    };
    static constexpr int kMostFurtherWords = 4;
    static constexpr int kMostPrefixMarks = 20;
    static constexpr int kMostTail = 39;

    UChar32 codePointAt(int32_t pos, int32_t& next) const
    {
        UChar32 c;
        next = pos;
        U16_NEXT(text_.data(), next, n_, c);
        return c;
    }
    // ICU's answer for ASCII, looked up once: most characters tried are ASCII.
    static bool has(UChar32 c, uint32_t mask)
    {
        static const std::array<uint32_t, 128> ascii = [] {
            std::array<uint32_t, 128> masks{};
            for (UChar32 a = 0; a < 0x80; ++a) masks[size_t(a)] = U_GET_GC_MASK(a);
            return masks;
        }();
        return ((c >= 0 && c < 0x80 ? ascii[size_t(c)] : U_GET_GC_MASK(c)) & mask) != 0;
    }

    // The look-behind: no letter, mark, number or one of "_@./-" before start.
    bool mayFollow(int32_t start) const
    {
        if (start == 0) return true;
        int32_t i = start;
        UChar32 c;
        U16_PREV(text_.data(), 0, i, c);
        return !has(c, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK) && c != u'_' && c != u'@' && c != u'.' && c != u'/' &&
               c != u'-';
    }

    // The look-ahead: no letter, mark, number or "_" at pos.
    bool endsForm(int32_t pos) const
    {
        if (pos >= n_) return true;
        int32_t next;
        const UChar32 c = codePointAt(pos, next);
        return c != u'_' && !has(c, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
    }

    int32_t skipBlanks(int32_t pos) const
    {
        while (pos < n_ && scan::isHorizontalSpace(text_[size_t(pos)])) ++pos;
        return pos;
    }

    // Where WORD's longest tail ends when it starts at pos.
    std::optional<int32_t> wordEnd(int32_t pos) const
    {
        int32_t next;
        UChar32 c = codePointAt(pos, next);
        if (has(c, U_GC_LL_MASK)) {
            pos = next;
            for (int k = 0; k < kMostPrefixMarks && pos < n_; ++k) {
                c = codePointAt(pos, next);
                if (!has(c, U_GC_LL_MASK | U_GC_M_MASK)) break;
                pos = next;
            }
            if (pos >= n_) return std::nullopt;
            c = codePointAt(pos, next);
        }
        if (!has(c, U_GC_LU_MASK | U_GC_N_MASK)) return std::nullopt;
        pos = next;
        for (int k = 0; k < kMostTail && pos < n_; ++k) {
            const char16_t unit = text_[size_t(pos)];
            if (unit < 0x80) {
                if (!kAsciiNameWordCharacters[unit]) break;
                ++pos;
                continue;
            }
            if (!isNameWordCharacter(codePointAt(pos, next))) break;
            pos = next;
        }
        return pos;
    }

    // The end of a joining word and the blanks after it at pos.
    std::optional<int32_t> joinerEnd(int32_t pos) const
    {
        for (std::u16string_view joiner : {u"&", u"+", u"de", u"von"}) {
            if (!text_.substr(size_t(pos)).starts_with(joiner)) continue;
            const int32_t after = pos + int32_t(joiner.size());
            const int32_t blanks = skipBlanks(after);
            return blanks > after ? std::optional<int32_t>(blanks) : std::nullopt;
        }
        return std::nullopt;
    }

    // The rest of the match after a WORD that ends at end, `further` words after the first.
    std::optional<Ends> nameFrom(int32_t end, int further) const
    {
        const int32_t blanks = skipBlanks(end);
        if (further < kMostFurtherWords && blanks > end) {
            if (const std::optional<int32_t> joined = joinerEnd(blanks)) {
                if (const std::optional<int32_t> word = wordEnd(*joined))
                    if (const std::optional<Ends> ends = nameFrom(*word, further + 1)) return ends;
            }
            if (const std::optional<int32_t> word = wordEnd(blanks))
                if (const std::optional<Ends> ends = nameFrom(*word, further + 1)) return ends;
        }
        if (text_.substr(size_t(blanks)).starts_with(u",")) {
            if (const std::optional<int32_t> form = formEnd(skipBlanks(blanks + 1))) return Ends{end, *form};
        }
        if (blanks > end) {
            if (const std::optional<int32_t> form = formEnd(blanks)) return Ends{end, *form};
        }
        return std::nullopt;
    }

    // The first alternative of FORM at pos that the look-ahead lets end.
    std::optional<int32_t> formEnd(int32_t pos) const
    {
        // An ASCII unit opens a form only as the first letter of one, in either case for
        // those that are compared folded; a unit beyond ASCII may fold to one.
        static const std::bitset<128> openers = [] {
            std::bitset<128> set;
            for (char16_t c : std::u16string_view(u"gulicGULIC")) set.set(c);
            for (std::u16string_view form : kExactCaseForms) set.set(form.front());
            return set;
        }();
        if (pos >= n_ || (text_[size_t(pos)] < 0x80 && !openers[text_[size_t(pos)]])) return std::nullopt;
        // Alternatives that open with a letter other than an ASCII unit's lower case fail at
        // once: only the others are tried there, in the same order.
        if (mayOpenAs(pos, u'g')) {
            if (const std::optional<int32_t> end = gmbhAndCo(pos)) return end;
        }
        if (mayOpenAs(pos, u'u')) {
            if (const std::optional<int32_t> end = ugLimited(pos)) return end;
        }
        if (const std::optional<int32_t> end = anyCaseForm(pos)) return end;
        const char16_t first = text_[size_t(pos)];
        for (std::u16string_view form : kExactCaseForms) {
            if (form.front() != first || !text_.substr(size_t(pos)).starts_with(form)) continue;
            const int32_t end = pos + int32_t(form.size());
            if (endsForm(end)) return end;
        }
        return std::nullopt;
    }

    // Whether a literal whose folding opens with the ASCII letter may match at pos (before
    // the end): an ASCII unit folds to its lower case, a unit beyond ASCII may fold to it.
    bool mayOpenAs(int32_t pos, char16_t letter) const
    {
        const char16_t unit = text_[size_t(pos)];
        return unit >= 0x80 || text::asciiLower(unit) == letter;
    }
    std::optional<int32_t> literal(std::optional<int32_t> pos, std::u16string_view folded) const
    {
        return pos ? foldedLiteralEnd(text_, *pos, n_, folded) : std::nullopt;
    }
    std::optional<int32_t> blanks(std::optional<int32_t> pos) const
    {
        return pos ? std::optional<int32_t>(skipBlanks(*pos)) : std::nullopt;
    }
    std::optional<int32_t> ended(std::optional<int32_t> end) const
    {
        return end && endsForm(*end) ? end : std::nullopt;
    }

    // (?i:GmbH\h*&\h*Co\.?\h*KG)
    std::optional<int32_t> gmbhAndCo(int32_t pos) const
    {
        std::optional<int32_t> p = literal(blanks(literal(blanks(literal(pos, u"gmbh")), u"&")), u"co");
        if (p && *p < n_ && text_[size_t(*p)] == u'.') ++*p;
        return ended(literal(blanks(p), u"kg"));
    }
    // (?i:UG\h*\(haftungsbeschränkt\))
    std::optional<int32_t> ugLimited(int32_t pos) const
    {
        return ended(literal(blanks(literal(pos, u"ug")), u"(haftungsbeschr\u00e4nkt)"));
    }
    // (?i:GmbH|Inc(?:orporated)?|Ltd|Limited|Corp(?:oration)?)
    std::optional<int32_t> anyCaseForm(int32_t pos) const
    {
        if (mayOpenAs(pos, u'g')) {
            if (auto end = ended(literal(pos, u"gmbh"))) return end;
        }
        if (mayOpenAs(pos, u'i')) {
            const std::optional<int32_t> inc = literal(pos, u"inc");
            if (auto end = ended(literal(inc, u"orporated"))) return end;
            if (auto end = ended(inc)) return end;
        }
        if (mayOpenAs(pos, u'l')) {
            if (auto end = ended(literal(pos, u"ltd"))) return end;
            if (auto end = ended(literal(pos, u"limited"))) return end;
        }
        if (!mayOpenAs(pos, u'c')) return std::nullopt;
        const std::optional<int32_t> corp = literal(pos, u"corp");
        if (auto end = ended(literal(corp, u"oration"))) return end;
        return ended(corp);
    }

    std::u16string_view text_;
    int32_t n_;
};

// The sign-off expression, piece by piece:
//   (?m)^\h* PHRASE (?:\h*[,!:]\h+|\h*[,!:]?\h*\R(?:\h*\R)?\h*) (?:TITLE\h+){0,3} (NAME) (?=[.,]?\h*$)
//   NAME = WORD (?:\h+ (?:JOINER\h+){0,2} WORD){0,3}
//   WORD = \p{Lu}[\p{L}\p{M}]*(?:['\u2019-]\p{L}[\p{L}\p{M}]*)* | \p{Lu}\.
// The phrases and titles compare in any letter case. Tried in the expression's order:
// each phrase as each of its alternatives and optional parts take it, then the
// separator's two alternatives, then as many titles as there are down to none, then the
// name with as many further words and joining words as there are, then fewer. Blanks,
// a word's letters and a separator's parts are only ever taken whole: what follows each
// is never a blank or a letter that could go on.
class SignoffMatcher {
public:
    explicit SignoffMatcher(std::u16string_view text) : text_(text), n_(int32_t(text.size())) {}

    SignoffAttempt at(int32_t start)
    {
        undecided_ = false;
        const std::optional<TextRange> name = find(start);
        if (undecided_) return {false, std::nullopt};
        return {true, name};
    }

private:
    using Ends = std::vector<int32_t>;
    using Position = std::optional<int32_t>;
    static constexpr int kMostTitles = 3;
    static constexpr int kMostFurtherWords = 3;

    static bool isLineEnd(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
    static bool has(UChar32 c, uint32_t mask) { return (U_GET_GC_MASK(c) & mask) != 0; }

    std::optional<TextRange> find(int32_t start)
    {
        if (start < 0 || start >= n_ || (start > 0 && !isLineEnd(text_[size_t(start - 1)]))) return std::nullopt;
        Ends phrases;
        addPhraseEnds(skipBlanks(start), phrases);
        for (int32_t phrase : phrases) {
            Ends separators;
            addSeparatorEnds(phrase, separators);
            for (int32_t separator : separators) {
                std::array<int32_t, kMostTitles + 1> titles{separator};
                int count = 0;
                while (count < kMostTitles) {
                    const Position title = titleEnd(titles[size_t(count)]);
                    if (!title) break;
                    titles[size_t(++count)] = *title;
                }
                for (int k = count; k >= 0; --k) {
                    const int32_t from = titles[size_t(k)];
                    if (const Position end = nameFrom(from)) return TextRange{from, *end - from};
                }
            }
        }
        return std::nullopt;
    }

    int32_t skipBlanks(int32_t pos) const
    {
        while (pos < n_ && scan::isHorizontalSpace(text_[size_t(pos)])) ++pos;
        return pos;
    }
    // \h+ after pos.
    Position blanks(Position pos) const
    {
        if (!pos) return std::nullopt;
        const int32_t end = skipBlanks(*pos);
        return end > *pos ? Position(end) : std::nullopt;
    }
    // \R at pos.
    Position lineBreak(int32_t pos) const
    {
        if (pos >= n_ || !isLineEnd(text_[size_t(pos)])) return std::nullopt;
        if (text_[size_t(pos)] == u'\r' && pos + 1 < n_ && text_[size_t(pos) + 1] == u'\n') return pos + 2;
        return pos + 1;
    }

    // Where the literal (lower-case ASCII, \u00fc, \u00f6 or \u00df) ends when compared in any
    // letter case at pos, as ICU compares the full case folding of the text: a sharp s is
    // "ss" and must not stop halfway. A character beyond ASCII other than those and their
    // capitals leaves the attempt undecided.
    Position caseless(Position pos, std::u16string_view literal)
    {
        if (!pos) return std::nullopt;
        int32_t i = *pos;
        for (size_t k = 0; k < literal.size(); ++k, ++i) {
            if (i >= n_) return std::nullopt;
            char16_t c = text_[size_t(i)];
            if (c < 0x80) {
                c = text::asciiLower(c);
            } else if (c == 0xDC || c == 0xD6) {
                c = char16_t(c + 0x20);
            } else if (c == 0xDF && literal[k] == u's') {
                if (k + 1 >= literal.size() || literal[k + 1] != u's') return std::nullopt;
                ++k;
                continue;
            } else if (c != 0xFC && c != 0xF6 && c != 0xDF) {
                undecided_ = true;
                return std::nullopt;
            }
            if (c != literal[k]) return std::nullopt;
        }
        return i;
    }

    // gr(?:\u00fc|ue)(?:\u00df|ss)e
    void addGreetingEnds(Position pos, Ends& out)
    {
        const Position gr = caseless(pos, u"gr");
        for (const Position u : {caseless(gr, u"\u00fc"), caseless(gr, u"ue")})
            for (const Position ss : {caseless(u, u"\u00df"), caseless(u, u"ss")})
                if (const Position e = caseless(ss, u"e")) out.push_back(*e);
    }

    void add(Position end, Ends& out)
    {
        if (end) out.push_back(*end);
    }

    // Each alternative is skipped where the text opens with an ASCII letter other than its
    // own first one: it would fail there on its first letter.
    void addPhraseEnds(int32_t pos, Ends& out)
    {
        if (pos >= n_) return;
        const char16_t first = text_[size_t(pos)];
        auto opens = [&](std::u16string_view letters) {
            return first >= 0x80 || letters.find(text::asciiLower(first)) != std::u16string_view::npos;
        };
        // (?:best|kind(?:est)?|warm(?:est)?|many)\h+(?:regards|wishes|thanks)
        if (opens(u"bkwm")) {
            const Position kind = caseless(pos, u"kind");
            const Position warm = caseless(pos, u"warm");
            for (const Position opening : {caseless(pos, u"best"), caseless(kind, u"est"), kind, caseless(warm, u"est"),
                                           warm, caseless(pos, u"many")}) {
                const Position gap = blanks(opening);
                for (std::u16string_view second : {u"regards", u"wishes", u"thanks"}) add(caseless(gap, second), out);
            }
        }
        if (opens(u"b")) add(caseless(pos, u"best"), out);
        if (opens(u"r")) add(caseless(pos, u"regards"), out);
        if (opens(u"c")) add(caseless(pos, u"cheers"), out);
        if (opens(u"s")) {
            const Position sincerely = caseless(pos, u"sincerely");
            add(caseless(blanks(sincerely), u"yours"), out);
            add(sincerely, out);
        }
        if (opens(u"y")) {
            const Position yours = blanks(caseless(pos, u"yours"));
            for (std::u16string_view adverb : {u"sincerely", u"truly", u"faithfully"}) add(caseless(yours, adverb), out);
        }
        if (opens(u"t")) {
            add(caseless(blanks(caseless(pos, u"thank")), u"you"), out);
            add(caseless(pos, u"thanks"), out);
        }
        // mit\h+freundlichen\h+GREETING n
        if (opens(u"m")) {
            Ends greetings;
            addGreetingEnds(blanks(caseless(blanks(caseless(pos, u"mit")), u"freundlichen")), greetings);
            for (int32_t greeting : greetings) add(caseless(greeting, u"n"), out);
        }
        // (?:vielen\h+dank\h+und\h+)?(?:(?:ADJECTIVE)\h+)?GREETING
        if (opens(u"vfhblsg")) {
            const Position thanks =
                opens(u"v") ? blanks(caseless(blanks(caseless(blanks(caseless(pos, u"vielen")), u"dank")), u"und"))
                            : std::nullopt;
            for (const Position opening : {thanks, Position(pos)}) {
                if (!opening) continue;
                for (std::u16string_view adjective :
                     {u"freundliche", u"herzliche", u"beste", u"viele", u"liebe", u"sch\u00f6ne"})
                    addGreetingEnds(blanks(caseless(opening, adjective)), out);
                addGreetingEnds(opening, out);
            }
        }
        if (opens(u"v")) add(caseless(blanks(caseless(pos, u"vielen")), u"dank"), out);
        if (opens(u"m")) add(caseless(pos, u"mfg"), out);
        if (opens(u"l")) add(caseless(pos, u"lg"), out);
        if (opens(u"v")) add(caseless(pos, u"vg"), out);
    }

    // (?:\h*[,!:]\h+|\h*[,!:]?\h*\R(?:\h*\R)?\h*)
    void addSeparatorEnds(int32_t phrase, Ends& out) const
    {
        const int32_t q = skipBlanks(phrase);
        const bool sign = q < n_ && (text_[size_t(q)] == u',' || text_[size_t(q)] == u'!' || text_[size_t(q)] == u':');
        if (sign) {
            if (const Position after = blanks(q + 1)) out.push_back(*after);
        }
        const Position first = lineBreak(skipBlanks(sign ? q + 1 : q));
        if (!first) return;
        if (const Position second = lineBreak(skipBlanks(*first))) out.push_back(skipBlanks(*second));
        out.push_back(skipBlanks(*first));
    }

    // TITLE\h+ at pos.
    Position titleEnd(int32_t pos)
    {
        for (const SignoffTitle& title : kSignoffTitles) {
            const Position word = caseless(pos, title.word);
            if (!word) continue;
            if (title.fullStop && *word < n_ && text_[size_t(*word)] == u'.') {
                if (const Position after = blanks(*word + 1)) return after;
            }
            if (const Position after = blanks(word)) return after;
        }
        return std::nullopt;
    }

    // JOINER\h+ at pos, as written.
    Position joinerEnd(Position pos) const
    {
        if (!pos) return std::nullopt;
        for (std::u16string_view joiner : kSignoffJoiners) {
            if (!text_.substr(size_t(*pos)).starts_with(joiner)) continue;
            if (const Position after = blanks(*pos + int32_t(joiner.size()))) return after;
        }
        return std::nullopt;
    }

    UChar32 codePointAt(int32_t pos, int32_t& next) const
    {
        UChar32 c;
        next = pos;
        U16_NEXT(text_.data(), next, n_, c);
        return c;
    }

    // Where WORD can end when it starts at pos, in the expression's order: its first
    // alternative at its longest, then a capital and a full stop.
    Ends wordEnds(int32_t pos) const
    {
        Ends ends;
        if (pos >= n_) return ends;
        int32_t next;
        if (!has(codePointAt(pos, next), U_GC_LU_MASK)) return ends;
        const int32_t capital = next;
        int32_t end = capital;
        for (;;) {
            while (end < n_ && has(codePointAt(end, next), U_GC_L_MASK | U_GC_M_MASK)) end = next;
            const char16_t sign = end < n_ ? text_[size_t(end)] : u'\0';
            if ((sign != u'\'' && sign != u'\u2019' && sign != u'-') || end + 1 >= n_ ||
                !has(codePointAt(end + 1, next), U_GC_L_MASK))
                break;
            end = next;
        }
        ends.push_back(end);
        if (capital < n_ && text_[size_t(capital)] == u'.') ends.push_back(capital + 1);
        return ends;
    }

    // (?=[.,]?\h*$) at pos, $ as ICU's in multi-line mode.
    bool endsLine(int32_t pos) const
    {
        if (pos < n_ && (text_[size_t(pos)] == u'.' || text_[size_t(pos)] == u',')) ++pos;
        pos = skipBlanks(pos);
        if (pos >= n_) return true;
        return isLineEnd(text_[size_t(pos)]) && !(text_[size_t(pos)] == u'\n' && pos > 0 && text_[size_t(pos - 1)] == u'\r');
    }

    // Where NAME ends when it starts at pos.
    Position nameFrom(int32_t pos) const
    {
        for (int32_t end : wordEnds(pos))
            if (const Position name = restOfName(end, 0)) return name;
        return std::nullopt;
    }

    // The rest of NAME after a WORD that ends at end, `further` words after the first.
    Position restOfName(int32_t end, int further) const
    {
        if (further < kMostFurtherWords) {
            if (const Position gap = blanks(end)) {
                const Position one = joinerEnd(gap);
                const Position two = joinerEnd(one);
                for (const Position at : {two, one, gap}) {
                    if (!at) continue;
                    for (int32_t word : wordEnds(*at))
                        if (const Position name = restOfName(word, further + 1)) return name;
                }
            }
        }
        return endsLine(end) ? Position(end) : std::nullopt;
    }

    std::u16string_view text_;
    int32_t n_;
    bool undecided_ = false;
};

} // namespace

SignoffAttempt signoffNameAt(std::u16string_view text, int32_t start)
{
    return SignoffMatcher(text).at(start);
}

std::optional<LegalOrganization> legalOrganizationAt(std::u16string_view text, int32_t start)
{
    return LegalOrganizationMatcher(text).at(start);
}

int32_t leadingLabelsLength(std::u16string_view s)
{
    static const scan::Vocabulary labels(std::vector<std::u16string>(kLeadingLabels.begin(), kLeadingLabels.end()));
    const int32_t n = int32_t(s.size());
    int32_t pos = 0;
    std::u16string key;
    while (pos < n) {
        // A label must be the whole of what stands before the next blank or the end.
        int32_t end = pos;
        while (end < n && !scan::isHorizontalSpace(s[size_t(end)])) ++end;
        const std::u16string_view word = s.substr(size_t(pos), size_t(end - pos));
        foldInto(word, key);
        if (word.empty() || !labels.contains(key)) break;
        pos = end;
        while (pos < n && scan::isHorizontalSpace(s[size_t(pos)])) ++pos;
    }
    return pos;
}

bool opensOnlyIndexWords(std::u16string_view key)
{
    if (key.empty()) return true;
    const char16_t first = key.front();
    if (first < 0x80) return (first | 0x20) >= u'a' && (first | 0x20) <= u'z';
    UChar32 c;
    U16_GET(key.data(), 0, 0, int32_t(key.size()), c);
    // The three letters: U+0345 (a mark) folds to iota; U+FF9E and U+FF9F extend graphemes.
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0 && c != 0x03B9 && c != 0xFF9E && c != 0xFF9F;
}

} // namespace hushmark::OrganizationScanners
