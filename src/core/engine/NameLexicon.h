// The word knowledge of the built-in name tagger: the vendored given names, surnames and
// places (data/name_data.inc), German common nouns (data/german_nouns.inc) and the
// hand-kept lists that say when such a word is not
// a name (ambiguous names, common words), plus titles, particles and company words.
// Built once per process and read-only afterwards. Internal to the engine.
#pragma once

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::NameLexicon {

enum Flag : uint32_t {
    given = 1u << 0,
    surname = 1u << 1,
    place = 1u << 2,
    ambiguousGiven = 1u << 3,   // a word first (Will, May, Mark): a name only with a surname
    ambiguousPlace = 1u << 4,   // a word first (Essen, Mobile): a place only after "in", "nach", ...
    common = 1u << 5,           // never part of a name (function words, greetings, days, ...)
    title = 1u << 6,            // Mr, Dr, Herr, Frau, ...
    particle = 1u << 7,         // von, van, de, ... inside a name
    orgWord = 1u << 8,          // Bank, University, Stiftung, ... inside an organization's name
    orgConnector = 1u << 9,     // of, for, der, ... after a company word ("Bank of America")
    placePreposition = 1u << 10,
    phraseStart = 1u << 11,     // first word of a place of several words
    greeting = 1u << 12,        // Dear, Hi, Hallo, Liebe, ... before a name
    closing = 1u << 13,         // Regards, Thanks, Grüße, ... before a signature
    auxiliary = 1u << 14,       // Will, May: a question may open with them before a name
    germanArticle = 1u << 15,   // der, die, ein, ...: a capitalised word after them is a noun first
    international = 1u << 16,   // an international name of either kind (with given, surname, ambiguousGiven)
};

// The flags of a key: one word, or the words of a phrase joined by single spaces, each
// lower-cased by lowerKey(). 0 when unknown.
uint32_t lookup(std::u16string_view key);
// What the lexicon knows of one word as a text writes it.
struct WordFacts {
    uint32_t flags = 0;      // lookup() of the word's key
    bool legalKey = false;   // the key is a legal form's in some letter case
};
// lookup(lowerKey(word)); scratch is room for the key, reused from call to call.
WordFacts lookupWord(std::u16string_view word, std::u16string& scratch);

// The hash the lexicon finds keys by, fed the key's UTF-16 units one at a time (FNV-1a).
inline constexpr uint64_t kKeyHashStart = 14695981039346656037ull;
constexpr uint64_t keyHashStep(uint64_t h, char16_t unit)
{
    return (h ^ unit) * 1099511628211ull;
}
// The hash of a whole key. Over an ASCII key it equals the hash of the key's UTF-8 bytes,
// which the international names are filtered by.
constexpr uint64_t keyHash(std::u16string_view key)
{
    uint64_t h = kKeyHashStart;
    for (const char16_t c : key) h = keyHashStep(h, c);
    return h;
}
// lookupWord of a word of ASCII units only, whose key (the word ASCII-lowered) hashes
// to `hash`: for a reader that hashed the word while it read it.
WordFacts lookupAsciiWord(std::u16string_view word, uint64_t hash);
// The largest number of words of a listed phrase.
int maxPhraseWords();
// A German common noun in any case or number (Zeit, Kuchen, Unterlagen); the word is
// compared lower-cased.
bool isGermanNoun(std::u16string_view word);
// One of the most frequent English words, in any letter case ("Meeting", "Call").
bool isCommonEnglishWord(std::u16string_view word);
// A legal form of a company, in one of its usual spellings (GmbH, Inc, LLC, AG, ...).
bool isLegalForm(std::u16string_view word);

// Appends the lower-cased word to out: ASCII lower-cased, every other letter case-folded
// in full (ß as "ss").
void appendLowerKey(std::u16string_view word, std::u16string& out);

// A word token: a run of letters, marks and numbers, where an apostrophe or a hyphen
// between two of them joins.
struct Word {
    int32_t start = 0;
    int32_t end = 0;
};
void words(std::u16string_view text, int32_t from, int32_t to, std::vector<Word>& out);

// A list of lines sorted by byte, "\n" after each, searched through the starts of lines
// some kBlockBytes apart: a bisection of those starts, narrowed first by the key's first
// two letters, then a walk of one block.
class SortedLines {
public:
    explicit SortedLines(std::string_view list);
    bool contains(std::string_view key) const;
    template <typename Visit>
    void forEachLine(Visit&& visit) const
    {
        for (size_t start = 0; start < list_.size();) {
            const size_t end = list_.find('\n', start);
            visit(list_.substr(start, end - start));
            start = end + 1;
        }
    }

private:
    static constexpr size_t kBlockBytes = 128;  // some twelve lines of names or nouns
    // Lines grouped by their first letter and, after a letter a to z, their second: a
    // group number that never falls as the lines rise.
    static constexpr size_t kLetterGroups = 28;  // below a, a to z, above z
    static constexpr size_t kGroups = kLetterGroups * kLetterGroups;
    static size_t groupOf(std::string_view line);
    // The order of key and the line starting at `at`, as std::string_view::compare gives
    // it; `at` is left inside that line.
    int compareWithLine(std::string_view key, size_t& at) const;
    std::string_view list_;
    std::vector<uint32_t> blockStarts_;
    // Per group, the first block whose first line is in that group or a later one.
    std::array<uint32_t, kGroups + 1> firstBlocks_{};
};

// The ASCII letters and digits, by code unit.
inline constexpr auto kAsciiWordUnits = [] {
    std::array<bool, 0x80> is{};
    for (char16_t c = u'a'; c <= u'z'; ++c) is[c] = is[c - u'a' + u'A'] = true;
    for (char16_t c = u'0'; c <= u'9'; ++c) is[c] = true;
    return is;
}();

inline bool isAsciiWordUnit(char16_t u)
{
    return u < 0x80 && kAsciiWordUnits[u];
}

// A letter, a mark or a number: what a word token is made of.
inline bool isWordScalar(UChar32 c)
{
    if (c < 0x80) return kAsciiWordUnits[size_t(c)];
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// An apostrophe or a hyphen, which joins the word scalars on either side of it.
inline bool isJoiner(UChar32 c)
{
    return c == u'\'' || c == u'\u2019' || c == u'-' || c == u'\u2010' || c == u'\u2011';
}

// The walk of words(): inside(c) for each code point of a token (its word scalars and
// the joiners between them) beyond its runs of ASCII letters and digits, asciiRun(at)
// for each such run (it reads the run that starts at `at` and returns its end), then
// word(start, end) at the token's end. Code points are read within [from, to) only.
template <typename Inside, typename AsciiRun, typename WordEnd>
void forEachWordByRuns(std::u16string_view text, int32_t from, int32_t to, Inside&& inside, AsciiRun&& asciiRun,
                       WordEnd&& word)
{
    const auto pointAt = [&](int32_t i, int32_t& end) {
        UChar32 c = text[size_t(i)];
        end = i + 1;
        if (U16_IS_LEAD(c) && end < to && U16_IS_TRAIL(text[size_t(end)])) {
            c = U16_GET_SUPPLEMENTARY(c, text[size_t(end)]);
            ++end;
        }
        return c;
    };
    int32_t start = -1;
    int32_t lastWordEnd = -1;  // end of the last word scalar of the current token
    for (int32_t at = from; at < to;) {
        if (const char16_t u = text[size_t(at)]; u < 0x80) {  // most of a text
            if (kAsciiWordUnits[u]) {
                if (start < 0) start = at;
                lastWordEnd = at = asciiRun(at);
                continue;
            }
            // Other ASCII units end a word, or lie between words, unless they join.
            if (start < 0 || (u != u'\'' && u != u'-')) {
                if (start >= 0) word(start, lastWordEnd);
                start = -1;
                ++at;
                continue;
            }
        }
        int32_t i;
        const UChar32 c = pointAt(at, i);
        if (isWordScalar(c)) {
            if (start < 0) start = at;
            lastWordEnd = i;
            inside(c);
            at = i;
            continue;
        }
        if (start >= 0 && isJoiner(c) && at == lastWordEnd && i < to) {
            int32_t afterNext;
            if (isWordScalar(pointAt(i, afterNext))) {  // "O'Brien", "Hans-Peter"
                inside(c);
                at = i;
                continue;
            }
        }
        if (start >= 0) word(start, lastWordEnd);
        start = -1;
        at = i;
    }
    if (start >= 0) word(start, lastWordEnd);
}

// The same walk with inside(c) for every code point of a token.
template <typename Inside, typename WordEnd>
void forEachWord(std::u16string_view text, int32_t from, int32_t to, Inside&& inside, WordEnd&& word)
{
    forEachWordByRuns(
        text, from, to, inside,
        [&](int32_t at) {
            do inside(UChar32(text[size_t(at)]));
            while (++at < to && isAsciiWordUnit(text[size_t(at)]));
            return at;
        },
        word);
}

} // namespace hushmark::NameLexicon
