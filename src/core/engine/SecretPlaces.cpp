#include "core/engine/SecretPlaces.h"

#include "core/engine/Concurrency.h"
#include "core/engine/DetectorWords.h"
#include "core/engine/FoldedKeywords.h"
#include "core/engine/Text.h"
#include "core/engine/TextIndex.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <functional>
#include <string>

namespace hushmark::SecretPlaces {

bool isKeyQuote(char16_t u)
{
    return u == u'"' || u == u'\'' || (u >= u'\u2018' && u <= u'\u2019') || (u >= u'\u201C' && u <= u'\u201D');
}

namespace {

// An assignment ends at a ":" or "=" that follows a key word, an optional closing quote
// and blanks: the detector searches for one only near such a separator.
constexpr std::array<std::u16string_view, 16> kKeyWordEndings = {
    u"key",    u"password", u"passwd", u"pwd",       u"passphrase", u"passwort",   u"token",
    u"secret", u"string",   u"url",    u"uri",       u"dsn",        u"signature",  u"credential",
    u"credentials", u"sessionid"};
constexpr int32_t kLongestKeyWordEnding = 11;

// The separator at j follows blanks, an optional quote and letters whose case folding ends
// in a key word's last word (every key form ends in one; letters that fold to ASCII, such
// as the long s or the Kelvin sign, are letters too).
bool endsKeyWord(std::u16string_view text, int32_t j)
{
    int32_t i = j;
    while (i > 0 && scan::isHorizontalSpace(text[size_t(i - 1)])) --i;
    if (i > 0 && isKeyQuote(text[size_t(i - 1)])) --i;
    int32_t start = i;
    for (int32_t count = 0; start > 0 && count < kLongestKeyWordEnding; ++count) {
        int32_t k = start;
        UChar32 c;
        U16_PREV(text.data(), 0, k, c);
        if ((U_GET_GC_MASK(c) & U_GC_L_MASK) == 0) break;
        start = k;
    }
    if (start == i) return false;
    const std::u16string_view letters = text.substr(size_t(start), size_t(i - start));
    // ASCII letters fold to lower case; others take ICU's full case folding.
    std::array<char16_t, kLongestKeyWordEnding> lower{};
    std::u16string folded;
    std::u16string_view key;
    if (std::all_of(letters.begin(), letters.end(), [](char16_t u) { return u < 0x80; })) {
        std::transform(letters.begin(), letters.end(), lower.begin(),
                       [](char16_t u) { return u <= u'Z' ? char16_t(u + 32) : u; });
        key = std::u16string_view(lower.data(), letters.size());
    } else {
        folded = text::foldCase(letters);
        key = folded;
    }
    return std::any_of(kKeyWordEndings.begin(), kKeyWordEndings.end(),
                       [&](std::u16string_view w) { return key.ends_with(w); });
}
// Vocabularies of ASCII keywords of at least two units, each with a bit in a table of
// the keywords' first two units, which turns almost every word away with one lookup.
class PairTable {
public:
    void add(std::u16string_view keyword, uint8_t bit) { bits_[size_t(keyword[0]) << 7 | keyword[1]] |= bit; }
    // In every letter case, for folded keywords looked up by a word's own first units.
    void addAnyCase(std::u16string_view keyword, uint8_t bit)
    {
        for (char16_t first : {keyword[0], upper(keyword[0])})
            for (char16_t second : {keyword[1], upper(keyword[1])}) bits_[size_t(first) << 7 | second] |= bit;
    }
    uint8_t at(char16_t first, char16_t second) const
    {
        return (first | second) < 0x80 ? bits_[size_t(first) << 7 | second] : 0;
    }

private:
    static char16_t upper(char16_t u) { return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u; }

    std::array<uint8_t, 128 * 128> bits_{};
};

bool isOpeningQuote(char16_t u)
{
    return u == u'"' || u == u'\'' || u == u'\u201C' || u == u'\u2018';
}

// The units the marks open at.
constexpr std::u16string_view kMarkUnits = u"-J:=?+;";

using scan::eight;
using scan::EightUnits;
using scan::kUnitsAtOnce;

// The lanes that may hold a mark unit: ":" to "?" (with "<" and ">", which the marker
// turns away), "+" and "-", and "J", in fewer steps than a comparison per unit.
EightUnits markLanes(EightUnits units)
{
    return EightUnits((units - eight(u':')) <= eight(u'?' - u':')) |
           EightUnits(((units - eight(u'+')) & eight(uint16_t(~2u))) == eight(0)) | EightUnits(units == eight(u'J'));
}

// The marks of the units it is shown, in text order; they may look at the units around.
class Marker {
public:
    explicit Marker(std::u16string_view text) : text_(text) {}

    void operator()(int32_t i)
    {
        static constexpr std::u16string_view beginKey = u"-----BEGIN ";
        static constexpr std::array<bool, 128> wanted = [] {
            std::array<bool, 128> b{};
            for (char16_t u : kMarkUnits) b[u] = true;
            return b;
        }();
        const char16_t u = text_[size_t(i)];
        if (u >= 0x80 || !wanted[u]) return;
        switch (u) {
        case u'-':
            if (at(i + 1) == u'-' && text_.substr(size_t(i)).starts_with(beginKey)) marks_.privateKeys.push_back(i);
            break;
        case u'J':
            if (i >= 2 && text_[size_t(i - 2)] == u'e' && text_[size_t(i - 1)] == u'y') marks_.webTokens.push_back(i - 2);
            break;
        case u';': marks_.semicolon = true; break;
        default: {
            if (u == u':' && at(i + 1) == u'/' && at(i + 2) == u'/') marks_.schemes.push_back(i);
            if (u == u'=') marks_.equals = true;
            const bool opens = u == u':' || u == u'=' || at(i + 1) == u'=';
            if (opens && endsKeyWord(text_, i)) marks_.separators.push_back(i);
        }
        }
    }

    Marks marks() && { return std::move(marks_); }

private:
    char16_t at(int32_t i) const { return size_t(i) < text_.size() ? text_[size_t(i)] : u'\0'; }

    std::u16string_view text_;
    Marks marks_;
};

// The first unit at or after pos that is not one of `skipped`, where every unit outside
// ASCII counts as one of them.
template <typename Skipped>
char16_t firstUnitNotIn(std::u16string_view text, int32_t pos, Skipped skipped)
{
    const auto n = int32_t(text.size());
    while (pos < n && (text[size_t(pos)] >= 0x80 || skipped(text[size_t(pos)]))) ++pos;
    return pos < n ? text[size_t(pos)] : u'\0';
}

bool isAsciiLetter(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// A header assignment can start at pos only if, after its quote, name (ASCII letters and
// "-" or any unit outside ASCII, which may fold to them) and closing quote, blanks lead to
// ":"; most words such as "set" are followed by none.
bool mayOpenHeader(std::u16string_view text, int32_t pos)
{
    int32_t i = pos;
    const auto n = int32_t(text.size());
    while (i < n && (text[size_t(i)] >= 0x80 || isAsciiLetter(text[size_t(i)]) || text[size_t(i)] == u'-' ||
                     text[size_t(i)] == u'"' || text[size_t(i)] == u'\''))
        ++i;
    return firstUnitNotIn(text, i, [](char16_t u) { return u == u' ' || u == u'\t'; }) == u':';
}

// Likewise a connection string's first key, one or two runs of letters ("data source"),
// leads over blanks to "="; a unit outside ASCII may be a letter or a blank.
bool mayOpenConnectionString(std::u16string_view text, int32_t pos)
{
    enum : uint8_t { firstRun = 1, afterFirst = 2, secondRun = 4, afterSecond = 8 };
    uint8_t states = firstRun;  // where the key may stand so far
    for (size_t i = size_t(pos); i < text.size() && states; ++i) {
        const char16_t u = text[i];
        const bool letter = u >= 0x80 || isAsciiLetter(u);
        const bool blank = u >= 0x80 || u == u' ' || u == u'\t';
        if (!letter && !blank) return u == u'=';
        uint8_t next = 0;
        if (letter) next |= (states & firstRun) | ((states & (afterFirst | secondRun)) ? secondRun : 0);
        if (blank)
            next |= ((states & (firstRun | afterFirst)) ? afterFirst : 0) |
                    ((states & (secondRun | afterSecond)) ? afterSecond : 0);
        states = next;
    }
    return false;
}

bool isLetter(UChar32 c)
{
    if (c < 0x80) return char16_t((c | 0x20) - u'a') <= u'z' - u'a';
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

// Each unit in [from, to) that may open a mark, shown to `mark`, and each letter that
// follows no letter, shown to `found`: where the expressions that open with a word can
// start (their look-behinds and word boundary refuse a letter before). Eight units at a
// time with the compiler's vector extension, where every unit beyond ASCII counts as a
// possible start and as no letter before one: some places more, which the matchers turn
// away as they would any place where nothing matches. The blocks' lanes gather into one
// bit per unit, 64 units to a word, so that a place costs one step.
template <typename Mark, typename Found>
void forEachPlace(std::u16string_view text, int32_t from, int32_t to, Mark mark, Found found)
{
    const char16_t* s = text.data();
    const auto n = int32_t(text.size());
    // Whether the code point that ends right before i is a letter.
    auto letterBefore = [&](int32_t i) {
        if (i == 0) return false;
        UChar32 c;
        U16_PREV(s, 0, i, c);
        return isLetter(c);
    };
    auto oneByOne = [&](int32_t i, int32_t end) {
        for (int32_t m = i; m < end; ++m) mark(m);
        if (i > 0 && U16_IS_TRAIL(s[i]) && U16_IS_LEAD(s[i - 1])) ++i;  // inside a pair
        bool previous = letterBefore(i);
        while (i < end) {
            UChar32 c = s[i];
            const int32_t at = i++;
            if (U16_IS_LEAD(c) && i < n && U16_IS_TRAIL(s[i])) c = U16_GET_SUPPLEMENTARY(c, s[i++]);
            const bool letter = isLetter(c);
            if (letter && !previous) found(at);
            previous = letter;
        }
    };
    // The text's first block and a last short one go unit by unit; the whole blocks
    // between them lie in [first, last).
    const int32_t first = from == 0 ? std::min(to, kUnitsAtOnce) : from;
    const int32_t last = first + (to - first) / kUnitsAtOnce * kUnitsAtOnce;
    if (from < first) oneByOne(from, first);
    if (first < last) {
        uint64_t letterBeforeFirst = isAsciiLetter(s[first - 1]) ? 1 : 0;
        constexpr int32_t kWordUnits = 64;
        for (int32_t chunk = first; chunk < last; chunk += kWordUnits) {
            const int32_t units = std::min(kWordUnits, last - chunk);
            uint64_t letters = 0;   // ASCII letters
            uint64_t openers = 0;   // ASCII letters and units beyond ASCII
            uint64_t markUnits = 0;
            for (int32_t block = 0; block < units; block += kUnitsAtOnce) {
                const EightUnits eightUnits = scan::loadEight(s + chunk + block);
                const uint64_t letterBits = scan::laneBits(scan::asciiLetterLanes(eightUnits)) << block;
                letters |= letterBits;
                openers |= letterBits;
                // Units beyond ASCII and mark units are rare: most blocks have neither.
                const EightUnits beyondAscii = EightUnits(eightUnits >= eight(0x80));
                const EightUnits markers = markLanes(eightUnits);
                if (scan::anyLane(beyondAscii | markers)) {
                    openers |= scan::laneBits(beyondAscii) << block;
                    markUnits |= scan::laneBits(markers) << block;
                }
            }
            for (; markUnits; markUnits &= markUnits - 1) mark(chunk + std::countr_zero(markUnits));
            for (uint64_t starts = openers & ~(letters << 1 | letterBeforeFirst); starts; starts &= starts - 1)
                found(chunk + std::countr_zero(starts));
            letterBeforeFirst = letters >> (units - 1) & 1;
        }
    }
    if (last < to) oneByOne(last, to);
}

// Whether a character's full case folding starts with an ASCII unit (the long s, the Kelvin
// sign, ß, ligatures such as "ﬆ"): only then can it stand for a letter of an ASCII keyword.
// Remembers the last characters asked about, as one text uses few of them.
class FoldsToAscii {
public:
    bool operator()(UChar32 c)
    {
        Entry& e = entries_[size_t(c) % entries_.size()];
        if (e.c != c) e = {c, startsAscii(c)};
        return e.startsAscii;
    }

private:
    static bool startsAscii(UChar32 c)
    {
        // Most characters beyond ASCII fold to themselves.
        if (!u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)) return false;
        char16_t units[2];
        int32_t length = 0;
        U16_APPEND_UNSAFE(units, length, c);
        const std::u16string folded = text::foldCase(std::u16string_view(units, size_t(length)));
        return !folded.empty() && folded[0] < 0x80;
    }

    struct Entry {
        UChar32 c = -1;
        bool startsAscii = false;
    };
    std::array<Entry, 256> entries_{};
};

// Which expressions that open with a word may start at a letter, by its first units.
class WordOpenings {
public:
    enum : uint8_t { tokenPrefix = 1, bearerWord = 2, headerWord = 4, connectionKey = 8 };

    static const WordOpenings& shared()
    {
        static const WordOpenings openings;
        return openings;
    }

    // Turns away most letters with two lookups: the known tokens' case-sensitive prefixes
    // and the keywords' first two units, then their first three in any letter case, when
    // ASCII. A character beyond ASCII that folds to ASCII may stand for a keyword's, which
    // the keywords' own comparison decides.
    uint8_t at(std::u16string_view text, int32_t p, FoldsToAscii& foldsToAscii) const
    {
        const auto n = size_t(text.size());
        const char16_t first = text[size_t(p)];
        if (first < 0x80 && !firstUnits_[first]) return 0;  // most words, at one lookup
        const char16_t second = size_t(p) + 1 < n ? text[size_t(p) + 1] : u'\0';
        if ((first | second) >= 0x80) {
            // The keywords are ASCII and longer than any character's folding, so the first two
            // characters' foldings start with ASCII.
            UChar32 c;
            int32_t i = p;
            U16_NEXT(text.data(), i, int32_t(n), c);
            if (c >= 0x80 && !foldsToAscii(c)) return 0;
            if (size_t(i) < n) {
                U16_NEXT(text.data(), i, int32_t(n), c);
                if (c >= 0x80 && !foldsToAscii(c)) return 0;
            }
            return headerWord | connectionKey | bearerWord;
        }
        uint8_t found = pairs_.at(first, second);
        const char16_t third = size_t(p) + 2 < n ? text[size_t(p) + 2] : u'\0';
        if ((found & ~tokenPrefix) && third < 0x80 && !triples_[triple(first, second, third)]) found &= tokenPrefix;
        return found;
    }

    // The starts at p of the expressions `found` names, into `starts`.
    void add(std::u16string_view text, int32_t p, uint8_t found, WordStarts& starts) const;

private:
    static constexpr std::initializer_list<std::u16string_view> bearer_ = {u"bearer"};
    static constexpr std::initializer_list<std::u16string_view> headers_ = {u"authorization", u"proxy", u"cookie",
                                                                            u"set"};
    static constexpr std::initializer_list<std::u16string_view> keys_ = {
        u"server", u"host", u"data", u"addr", u"port", u"endpoint", u"defaultendpointsprotocol", u"accountname"};

    WordOpenings() : bearerWords_(bearer_), headerWords_(headers_), connectionKeys_(keys_)
    {
        for (const DetectorWords::KnownToken& k : DetectorWords::knownTokens) {
            pairs_.add(k.prefix, tokenPrefix);
            firstUnits_[k.prefix[0]] = true;
        }
        auto add = [&](std::initializer_list<std::u16string_view> words, uint8_t bit) {
            for (std::u16string_view w : words) {
                pairs_.addAnyCase(w, bit);
                triples_.set(triple(w[0], w[1], w[2]));
                firstUnits_[w[0]] = firstUnits_[w[0] - (u'a' - u'A')] = true;
            }
        };
        add(bearer_, bearerWord);
        add(headers_, headerWord);
        add(keys_, connectionKey);
    }

    // Five bits of each unit, which tell ASCII letters apart in any letter case.
    static size_t triple(char16_t a, char16_t b, char16_t c)
    {
        return size_t(a & 0x1F) << 10 | size_t(b & 0x1F) << 5 | size_t(c & 0x1F);
    }

    scan::Keywords bearerWords_, headerWords_, connectionKeys_;
    PairTable pairs_;
    std::bitset<1 << 15> triples_;
    // The ASCII units a keyword or token may open with (the keywords in either case).
    std::array<bool, 128> firstUnits_{};
};

void WordOpenings::add(std::u16string_view text, int32_t p, uint8_t found, WordStarts& starts) const
{
    if (found & tokenPrefix) starts.knownTokens.push_back(p);
    if ((found & bearerWord) && bearerWords_.startsAt(text, p)) starts.bearers.push_back(p);
    // Outside ASCII the keywords' comparison folds, which costs more than the test after.
    const bool ascii = (text[size_t(p)] | (size_t(p) + 1 < text.size() ? text[size_t(p) + 1] : 0)) < 0x80;
    if ((found & headerWord) && (ascii ? headerWords_.startsAt(text, p) && mayOpenHeader(text, p)
                                       : mayOpenHeader(text, p) && headerWords_.startsAt(text, p))) {
        if (p > 0 && isOpeningQuote(text[size_t(p - 1)])) starts.headers.push_back(p - 1);
        starts.headers.push_back(p);
    }
    if ((found & connectionKey) && (ascii ? connectionKeys_.startsAt(text, p) && mayOpenConnectionString(text, p)
                                          : mayOpenConnectionString(text, p) && connectionKeys_.startsAt(text, p)))
        starts.connectionKeys.push_back(p);
}

Places placesOfPiece(std::u16string_view text, int32_t from, int32_t to)
{
    const WordOpenings& openings = WordOpenings::shared();
    FoldsToAscii foldsToAscii;
    Marker marker(text);
    Places places;
    forEachPlace(text, from, to, std::ref(marker), [&](int32_t p) {
        if (const uint8_t found = openings.at(text, p, foldsToAscii)) openings.add(text, p, found, places.words);
    });
    places.marks = std::move(marker).marks();
    return places;
}

} // namespace

Places placesIn(std::u16string_view text)
{
    constexpr size_t kPieces = 4;
    const auto n = size_t(text.size());
    std::array<Places, kPieces> pieces;
    concurrency::forEach(kPieces, concurrency::threadsFor(kPieces, n), [&](size_t k) {
        pieces[k] = placesOfPiece(text, int32_t(n * k / kPieces), int32_t(n * (k + 1) / kPieces));
    });
    auto append = [](std::vector<int32_t>& to, const std::vector<int32_t>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    Places places;
    for (const Places& piece : pieces) {
        const Marks& m = piece.marks;
        append(places.marks.privateKeys, m.privateKeys);
        append(places.marks.webTokens, m.webTokens);
        append(places.marks.schemes, m.schemes);
        append(places.marks.separators, m.separators);
        places.marks.equals |= m.equals;
        places.marks.semicolon |= m.semicolon;
        const WordStarts& w = piece.words;
        append(places.words.knownTokens, w.knownTokens);
        append(places.words.bearers, w.bearers);
        append(places.words.headers, w.headers);
        append(places.words.connectionKeys, w.connectionKeys);
    }
    return places;
}

} // namespace hushmark::SecretPlaces
