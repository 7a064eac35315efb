#include "core/engine/SecretDetector.h"

#include "core/engine/Concurrency.h"
#include "core/engine/DetectorWords.h"
#include "core/engine/FoldedKeywords.h"
#include "core/engine/PatternScan.h"
#include "core/engine/SecretMatchers.h"
#include "core/engine/Text.h"
#include "core/engine/WebhookHosts.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace hushmark::SecretDetector {

namespace {

// An unterminated block runs to the end of the text, so a truncated paste never leaks
// the key body; hence "\z", and no multi-line flag.
const icu::RegexPattern& privateKey()
{
    static const auto p = text::compileBuiltin(
        uR"re((?s)-----BEGIN ((?:(?:RSA|EC|DSA|OPENSSH|ENCRYPTED|PGP) )?PRIVATE KEY(?: BLOCK)?)-----.*?(?:-----END \1-----|\z))re");
    return *p;
}

const icu::RegexPattern& knownToken()
{
    static const auto p = text::compileBuiltin([] {
        std::u16string alternatives;
        for (const DetectorWords::KnownToken& t : DetectorWords::knownTokens) {
            if (!alternatives.empty()) alternatives += u'|';
            alternatives += scan::alternation(std::array{scan::TableWord{t.prefix}});
            alternatives += t.body;
        }
        return uR"re((?<![\p{L}\p{M}\p{N}_])(?:)re" + alternatives + uR"re()(?![\p{L}\p{M}\p{N}_]))re";
    }());
    return *p;
}

// Minimum lengths as "{n}" and a possessive "*+", as in DetectorWords.h's token bodies.
const icu::RegexPattern& jwt()
{
    static const auto p = text::compileBuiltin(
        uR"re((?<![A-Za-z0-9_-])eyJ[A-Za-z0-9_-]{3}[A-Za-z0-9_-]*+\.[A-Za-z0-9_-]*+\.[A-Za-z0-9_-]*+(?:\.[A-Za-z0-9_-]++\.[A-Za-z0-9_-]++)?(?![A-Za-z0-9_-]|\.[A-Za-z0-9_-]))re");
    return *p;
}

const icu::RegexPattern& bearer()
{
    static const auto p = text::compileBuiltin(
        uR"re((?i)\bbearer\h++([A-Za-z0-9._~+/-]{4}[A-Za-z0-9._~+/-]*+=*+)(?![A-Za-z0-9._~+/=-]))re");
    return *p;
}

// The key words and camel-case endings of SecretMatchers' table as alternatives of the
// expression (which is case-insensitive and ignores blanks in it).
std::u16string keyWordAlternatives()
{
    constexpr std::u16string_view gap = uR"re([_.\-\h]{0,3})re";
    auto oneOf = [](std::span<const std::u16string_view> words) {
        std::u16string out = u"(?:";
        for (size_t i = 0; i < words.size(); ++i) (out += i ? u"|" : u"") += words[i];
        return out + u")";
    };
    std::u16string forms;
    for (SecretMatchers::KeyForm form : SecretMatchers::keyForms()) {
        if (!forms.empty()) forms += u"\n              | ";
        for (size_t i = 0; i < form.size(); ++i) {
            std::u16string part = oneOf(form[i].words);
            if (i + 1 < form.size()) part += gap;
            forms += form[i].optional ? u"(?:" + part + u")?" : part;
        }
    }
    return u"(?:" + forms + u")\n          | (?-i:[a-zA-Z][a-zA-Z0-9]{0,47}" + oneOf(SecretMatchers::kCamelKeyEndings) + u")";
}

// The key of an assignment up to its separator; group 1 takes part when the key opens
// a line (shell and environment files), where a value may hold blanks. The key is words
// joined by "._-" that end in a key word, or a camel-case key. The separator is ":" or
// "=" or "?=" or "+=", with the operator characters that directly follow it (":=",
// "::=", "=>", "=="), so the value is what comes after the whole operator.
const icu::RegexPattern& assignments()
{
    static const auto p = text::compileBuiltin(uR"re((?mix)
        (?:(^\h*+(?:export\h++)?)|(?<![\p{L}\p{M}\p{N}_.-]))
        ["'\u201C\u2018]?
        (?:
            (?:[\p{L}\p{N}]{1,32}[._-]){0,6}
            )re" + keyWordAlternatives() + uR"re(
        )
        ["'\u201D\u2019]?\h*+(?:[:=]|[?+]=)[:=>]*+\h*+
    )re");
    return *p;
}

const icu::RegexPattern& headerAssignments()
{
    static const auto p = text::compileBuiltin(
        uR"re((?i)(?<![\p{L}\p{M}\p{N}_.-])["'\u201C\u2018]?(?:authorization|proxy-authorization|cookie|set-cookie)["'\u201D\u2019]?\h*+:\h*+)re");
    return *p;
}

const icu::RegexPattern& urls()
{
    static const auto p = text::compileBuiltin(
        uR"re((?<![A-Za-z0-9+.-])[A-Za-z][A-Za-z0-9+.-]{1,31}://[^\s<>"'\u201C\u201D\u2018\u2019`]++)re");
    return *p;
}

const icu::RegexPattern& connectionStrings()
{
    static const auto p = text::compileBuiltin(uR"re((?ix)
        (?<![\p{L}\p{M}\p{N}_.-])
        (?:server|host|data\h{1,8}source|addr(?:ess)?|database|port|endpoint|defaultendpointsprotocol|accountname)
        \h*+=\h*+[^;\r\n"'<>]{1,4096}+
        (?:;\h*+[a-z][a-z0-9_\x20-]{0,40}=\h*+[^;\r\n"'<>]{0,4096}+){1,30}
    )re");
    return *p;
}

const icu::RegexPattern& connectionCredential()
{
    static const auto p = text::compileBuiltin(
        uR"re((?i);\h*+(?:pwd|password|accountkey|sharedaccess(?:key|signature))\h*+=)re");
    return *p;
}

// ---- Where the expressions can match ----
// Each planner lists a superset of the positions where its expression can start.

using scan::Plan;
using scan::TextIndex;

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

bool endsKeyWord(std::u16string_view text, int32_t j);

// Where the expressions that open with a literal or end at a separator can match, from
// one pass over the text.
struct Marks {
    std::vector<int32_t> privateKeys;  // "-----BEGIN "
    std::vector<int32_t> webTokens;    // "eyJ"
    std::vector<int32_t> schemes;      // "://"
    // Each assignment separator's first unit (":", "=", or the "?" or "+" of "?=" and
    // "+="), where it follows a key word.
    std::vector<int32_t> separators;
    bool equals = false;
    bool semicolon = false;
};

// The units marksIn looks at.
constexpr std::u16string_view kMarkUnits = u"-J:=?+;";

// Eight units compared at once with the compiler's vector extension (SSE2 or NEON
// instructions, or plain code where there are none): most runs of eight hold no mark unit.
using EightUnits = uint16_t __attribute__((vector_size(16)));
constexpr int32_t kUnitsAtOnce = 8;

bool holdsMarkUnit(const char16_t* s)
{
    EightUnits units;
    std::memcpy(&units, s, sizeof units);
    EightUnits hits{};
    for (char16_t u : kMarkUnits) hits |= units == u;
    std::array<uint64_t, 2> halves;
    std::memcpy(halves.data(), &hits, sizeof hits);
    return (halves[0] | halves[1]) != 0;
}

// The marks of the units in [from, to); they may look at the units around.
Marks marksIn(std::u16string_view text, int32_t from, int32_t to)
{
    static constexpr std::u16string_view beginKey = u"-----BEGIN ";
    static constexpr std::array<bool, 128> wanted = [] {
        std::array<bool, 128> b{};
        for (char16_t u : kMarkUnits) b[u] = true;
        return b;
    }();
    Marks marks;
    const int32_t n = int32_t(text.size());
    const char16_t* s = text.data();
    auto at = [&](int32_t i) { return i < n ? s[i] : u'\0'; };
    auto mark = [&](int32_t i) {
        const char16_t u = s[i];
        if (u >= 0x80 || !wanted[u]) return;
        switch (u) {
        case u'-':
            if (at(i + 1) == u'-' && text.substr(size_t(i)).starts_with(beginKey)) marks.privateKeys.push_back(i);
            break;
        case u'J':
            if (i >= 2 && text[size_t(i - 2)] == u'e' && text[size_t(i - 1)] == u'y') marks.webTokens.push_back(i - 2);
            break;
        case u';': marks.semicolon = true; break;
        default: {
            if (u == u':' && at(i + 1) == u'/' && at(i + 2) == u'/') marks.schemes.push_back(i);
            if (u == u'=') marks.equals = true;
            const bool opens = u == u':' || u == u'=' || at(i + 1) == u'=';
            if (opens && endsKeyWord(text, i)) marks.separators.push_back(i);
        }
        }
    };
    for (int32_t block = from; block < to; block += kUnitsAtOnce) {
        const int32_t blockEnd = std::min(to, block + kUnitsAtOnce);
        if (blockEnd - block == kUnitsAtOnce && !holdsMarkUnit(s + block)) continue;
        for (int32_t i = block; i < blockEnd; ++i) mark(i);
    }
    return marks;
}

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
        if (blank) next |= ((states & (firstRun | afterFirst)) ? afterFirst : 0) | ((states & (secondRun | afterSecond)) ? afterSecond : 0);
        states = next;
    }
    return false;
}

// Where the expressions that open with a word can start.
struct WordStarts {
    std::vector<int32_t> knownTokens;
    std::vector<int32_t> bearers;
    std::vector<int32_t> headers;  // the header name, or the quote before it
    std::vector<int32_t> connectionKeys;
};

bool isLetter(UChar32 c)
{
    if (c < 0x80) return char16_t((c | 0x20) - u'a') <= u'z' - u'a';
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

// Each letter in [from, to) that follows no letter: where the expressions that open with a
// word can start (their look-behinds and word boundary refuse a letter before). Eight ASCII
// units at a time with the compiler's vector extension, one by one elsewhere.
template <typename Found>
void forEachLetterAfterNone(std::u16string_view text, int32_t from, int32_t to, Found found)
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
    for (int32_t block = from; block < to; block += kUnitsAtOnce) {
        const int32_t blockEnd = std::min(to, block + kUnitsAtOnce);
        if (block == 0 || blockEnd - block < kUnitsAtOnce) {
            oneByOne(block, blockEnd);
            continue;
        }
        EightUnits units, before;
        std::memcpy(&units, s + block, sizeof units);
        std::memcpy(&before, s + block - 1, sizeof before);
        std::array<uint64_t, 2> halves;
        const EightUnits wide = (units | before) >= 0x80;
        std::memcpy(halves.data(), &wide, sizeof wide);
        if (halves[0] | halves[1]) {
            // A pair that the block's end splits is read whole; the next block starts after it.
            oneByOne(block, blockEnd);
            if (U16_IS_LEAD(s[blockEnd - 1]) && blockEnd < n && U16_IS_TRAIL(s[blockEnd])) ++block;
            continue;
        }
        const EightUnits starts = (((units | 0x20) - u'a') <= 25) & ~(((before | 0x20) - u'a') <= 25);
        std::memcpy(halves.data(), &starts, sizeof starts);
        // A start's lane has all its 16 bits set.
        for (int half = 0; half < 2; ++half) {
            for (uint64_t bits = halves[size_t(half)]; bits;) {
                const int lane = std::countr_zero(bits) / 16;
                found(block + half * 4 + lane);
                bits &= ~(uint64_t(0xFFFF) << (16 * lane));
            }
        }
    }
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
    std::array<Entry, 64> entries_{};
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
        for (const DetectorWords::KnownToken& k : DetectorWords::knownTokens) pairs_.add(k.prefix, tokenPrefix);
        auto add = [&](std::initializer_list<std::u16string_view> words, uint8_t bit) {
            for (std::u16string_view w : words) {
                pairs_.addAnyCase(w, bit);
                triples_.set(triple(w[0], w[1], w[2]));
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

WordStarts wordStartsIn(std::u16string_view text, int32_t from, int32_t to)
{
    const WordOpenings& openings = WordOpenings::shared();
    FoldsToAscii foldsToAscii;
    WordStarts starts;
    forEachLetterAfterNone(text, from, to, [&](int32_t p) {
        if (const uint8_t found = openings.at(text, p, foldsToAscii)) openings.add(text, p, found, starts);
    });
    return starts;
}

struct Places {
    Marks marks;
    WordStarts words;
};

// Gathered in pieces of the text side by side, then joined in order.
Places placesIn(const TextIndex& index)
{
    constexpr size_t kPieces = 4;
    const std::u16string_view text = index.text();
    const auto n = size_t(text.size());
    std::array<Marks, kPieces> marks;
    std::array<WordStarts, kPieces> words;
    concurrency::forEach(kPieces, concurrency::threadsFor(kPieces, n), [&](size_t k) {
        const auto from = int32_t(n * k / kPieces);
        const auto to = int32_t(n * (k + 1) / kPieces);
        marks[k] = marksIn(text, from, to);
        words[k] = wordStartsIn(text, from, to);
    });
    auto append = [](std::vector<int32_t>& to, const std::vector<int32_t>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    Places places;
    for (const Marks& m : marks) {
        append(places.marks.privateKeys, m.privateKeys);
        append(places.marks.webTokens, m.webTokens);
        append(places.marks.schemes, m.schemes);
        append(places.marks.separators, m.separators);
        places.marks.equals |= m.equals;
        places.marks.semicolon |= m.semicolon;
    }
    for (const WordStarts& w : words) {
        append(places.words.knownTokens, w.knownTokens);
        append(places.words.bearers, w.bearers);
        append(places.words.headers, w.headers);
        append(places.words.connectionKeys, w.connectionKeys);
    }
    return places;
}

// Each expression's plan, picked from the places.
using PlaceList = Plan (*)(const Places&);

Plan privateKeyPlaces(const Places& p)
{
    return Plan::at(p.marks.privateKeys);
}

// The look-behind refuses only ASCII word characters and "-".
Plan jwtPlaces(const Places& p)
{
    return Plan::at(p.marks.webTokens);
}

Plan knownTokenPlaces(const Places& p)
{
    return Plan::at(p.words.knownTokens);
}

Plan bearerPlaces(const Places& p)
{
    return Plan::at(p.words.bearers);
}

Plan headerPlaces(const Places& p)
{
    return Plan::at(p.words.headers);
}

// A connection string holds "=" and ";".
Plan connectionStringPlaces(const Places& p)
{
    return p.marks.equals && p.marks.semicolon ? Plan::at(p.words.connectionKeys) : Plan::at({});
}

// The planner of one expression, for the tests; find gathers the places once for all.
template <PlaceList list>
Plan planFrom(const TextIndex& index)
{
    return list(placesIn(index));
}

struct SecretPattern {
    scan::PlannedPattern pattern;
    PlaceList places;
    int32_t group;  // the capture group that is the secret (direct matches)
};

const std::array<SecretPattern, 4>& directMatches()
{
    static const std::array<SecretPattern, 4> list = {
        SecretPattern{{"privateKey", &privateKey(), planFrom<privateKeyPlaces>}, privateKeyPlaces, 0},
        SecretPattern{{"knownToken", &knownToken(), planFrom<knownTokenPlaces>}, knownTokenPlaces, 0},
        SecretPattern{{"jwt", &jwt(), planFrom<jwtPlaces>}, jwtPlaces, 0},
        SecretPattern{{"bearer", &bearer(), planFrom<bearerPlaces>}, bearerPlaces, 1}};
    return list;
}

// The two below compile their expression on first use, when a text needs it.
const SecretPattern& headerAssignmentPattern()
{
    static const SecretPattern p{{"headerAssignments", &headerAssignments(), planFrom<headerPlaces>}, headerPlaces, 0};
    return p;
}

const SecretPattern& connectionStringPattern()
{
    static const SecretPattern p{
        {"connectionStrings", &connectionStrings(), planFrom<connectionStringPlaces>}, connectionStringPlaces, 0};
    return p;
}

// Normalised query-parameter names (lower-case ASCII letters and digits only).
constexpr std::array<std::u16string_view, 20> kSecretQueryNames = {
    u"accesstoken", u"token",     u"authtoken", u"refreshtoken",     u"idtoken",
    u"apikey",      u"key",       u"secret",    u"clientsecret",     u"sessionid",
    u"password",    u"passwd",    u"pwd",       u"code",             u"signature",
    u"sig",         u"xamzcredential", u"xamzsecuritytoken", u"xamzsignature", u"xgoogsignature"};

std::optional<char16_t> closingQuote(char16_t open)
{
    switch (open) {
    case u'"':
    case u'\'':
    case u'`':
        return open;
    case u'<':
        return u'>';
    case u'\u00AB':
        return u'\u00BB';
    case u'\u2018':
        return u'\u2019';
    case u'\u201C':
        return u'\u201D';
    default:
        return std::nullopt;
    }
}

// The inside of a quoted value starting at p; a doubled closing quote stands for one
// quote character, and a missing closing quote lets the value run to the line's end.
TextRange quotedValue(int32_t p, char16_t close, std::u16string_view text)
{
    const int32_t n = int32_t(text.size());
    int32_t i = p;
    while (i < n) {
        const char16_t u = text[size_t(i)];
        if (scan::isLineBreak(u)) break;
        if (u == close) {
            if (i + 1 < n && text[size_t(i + 1)] == close) {
                i += 2;
                continue;
            }
            break;
        }
        if (u == u'\\') {
            i += (i + 1 < n && !scan::isLineBreak(text[size_t(i + 1)])) ? 2 : 1;
            continue;
        }
        ++i;
    }
    return {p, i - p};
}

// The value that starts at s. keepSpaces is for keys that open a line: their values may
// hold blanks (never trailing ones) and commas; inline values end at the first blank.
TextRange valueRange(int32_t s, std::u16string_view text, bool keepSpaces)
{
    const int32_t n = int32_t(text.size());
    if (s >= n) return {s, 0};
    if (auto close = closingQuote(text[size_t(s)])) return quotedValue(s + 1, *close, text);

    int32_t e = s;
    int32_t i = s;
    // A closing bracket that the value did not open ends it ("f(secret => secret.id)").
    std::array<int32_t, 3> open{};
    while (i < n) {
        const char16_t u = text[size_t(i)];
        if (U16_IS_SURROGATE(u)) {
            e = ++i;
            continue;
        }
        if (scan::isLineBreak(u)) break;
        if (const auto kind = std::u16string_view(u"([{").find(u); kind != std::u16string_view::npos) ++open[kind];
        if (const auto kind = std::u16string_view(u")]}").find(u); kind != std::u16string_view::npos) {
            if (open[kind] == 0) break;
            --open[kind];
        }
        if (u == u'"' || u == u'\'' || u == u'<' || u == u'`' || u == u'\u00AB' || u == u'\u2018' ||
            u == u'\u201C')
            break;
        if (u == u'#' && i > s && scan::isHorizontalSpace(text[size_t(i - 1)])) break;  // a comment
        if (scan::isHorizontalSpace(u)) {
            if (!keepSpaces) break;
            ++i;
            continue;
        }
        if ((u == u',' || u == u';') && !keepSpaces) break;
        if (u == u'\\') {
            i += (i + 1 < n && !scan::isLineBreak(text[size_t(i + 1)])) ? 2 : 1;
            e = i;
            continue;
        }
        e = ++i;
    }
    return {s, e - s};
}

// The value that stands alone on the line after the one that ends at or after p (only
// blanks between p and the line break); empty when there is none.
TextRange valueBelow(int32_t p, std::u16string_view text)
{
    const int32_t n = int32_t(text.size());
    int32_t i = p;
    while (i < n && scan::isHorizontalSpace(text[size_t(i)])) ++i;
    if (i >= n || !scan::isLineBreak(text[size_t(i)])) return {p, 0};
    i += text[size_t(i)] == u'\r' && i + 1 < n && text[size_t(i + 1)] == u'\n' ? 2 : 1;
    while (i < n && scan::isHorizontalSpace(text[size_t(i)])) ++i;
    const TextRange value = valueRange(i, text, false);
    int32_t after = value.end();
    if (value.length > 0 && after < n && closingQuote(text[size_t(i)])) ++after;  // the closing quote
    while (after < n && scan::isHorizontalSpace(text[size_t(after)])) ++after;
    if (value.length == 0 || (after < n && !scan::isLineBreak(text[size_t(after)]))) return {p, 0};
    return value;
}

// Scanning `assignments` or `urls` from every word start is most of the detector's cost
// on large texts, so both run only near what each of their matches must hold. An
// assignment ends at a ":" or "=" that follows a key word, an optional closing quote and
// blanks, and lies within one run of key characters; a URL holds "://" after its scheme.
constexpr std::array<std::u16string_view, 16> kKeyWordEndings = {
    u"key",    u"password", u"passwd", u"pwd",       u"passphrase", u"passwort",   u"token",
    u"secret", u"string",   u"url",    u"uri",       u"dsn",        u"signature",  u"credential",
    u"credentials", u"sessionid"};
constexpr int32_t kLongestKeyWordEnding = 11;

// What an assignment operator is made of (":=", "::=", "=>", "==", "?=", "+=").
bool isOperatorUnit(char16_t u)
{
    return u == u':' || u == u'=' || u == u'>' || u == u'?' || u == u'+';
}

bool isKeyQuote(char16_t u)
{
    return u == u'"' || u == u'\'' || (u >= u'\u2018' && u <= u'\u2019') || (u >= u'\u201C' && u <= u'\u201D');
}

// Anything a key (with its line-start indent, "export" and quotes) may consist of. Under
// case-insensitive matching the key's letter classes stay within letters, marks and numbers.
bool isKeyUnit(UChar32 c)
{
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0 || c == u'.' ||
           c == u'_' || c == u'-' || scan::isHorizontalSpace(c) || (c <= 0xFFFF && isKeyQuote(char16_t(c)));
}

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
    return std::any_of(kKeyWordEndings.begin(), kKeyWordEndings.end(), [&](std::u16string_view w) { return key.ends_with(w); });
}

// The start of the run of units that pass `inRun` and end before `pos`, not before `floor`.
template <typename Pred>
int32_t runStart(std::u16string_view text, int32_t pos, int32_t floor, Pred inRun)
{
    while (pos > floor) {
        int32_t k = pos;
        UChar32 c;
        U16_PREV(text.data(), 0, k, c);
        if (!inRun(c)) break;
        pos = k;
    }
    return pos;
}

// An assignment starts at a line start ("^") or after a code point that its look-behind
// admits: no letter, mark, number, "_", "." or "-". A line terminator is none of those.
bool mayOpenAssignment(std::u16string_view text, int32_t pos)
{
    if (pos == 0) return true;
    int32_t before = pos;
    UChar32 c;
    U16_PREV(text.data(), 0, before, c);
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0 && c != u'_' && c != u'.' &&
           c != u'-';
}

bool isGapUnit(char16_t u)
{
    return u == u'_' || u == u'.' || u == u'-' || scan::isHorizontalSpace(u);
}

// Where an assignment whose separator is at j can start, no earlier than floor (the start
// of the run of key units before it). Its key ends before blanks and a closing quote, and
// is letters and numbers joined by "._-", or by at most two gaps of up to three of "_.-"
// and blanks (two-word and three-word keys such as "secret access key"); a quote may open
// it. Before that only the line start can open a match: through blanks and "export".
int32_t keyStart(std::u16string_view text, int32_t j, int32_t floor)
{
    int32_t i = j;
    while (i > floor && scan::isHorizontalSpace(text[size_t(i - 1)])) --i;
    if (i > floor && isKeyQuote(text[size_t(i - 1)])) --i;
    for (int gaps = 0; i > floor;) {
        int32_t before = i;
        UChar32 c;
        U16_PREV(text.data(), floor, before, c);
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) {
            i = before;
            continue;
        }
        if (c > 0xFFFF || !isGapUnit(char16_t(c))) break;
        int32_t start = i;
        bool blank = false;
        while (start > floor && isGapUnit(text[size_t(start - 1)])) blank |= scan::isHorizontalSpace(text[size_t(--start)]);
        if (blank && (i - start > 3 || gaps == 2)) break;
        gaps += blank;
        i = start;
    }
    if (i > floor && isKeyQuote(text[size_t(i - 1)])) --i;
    // The line start's blanks and "export", for a key that opens its line.
    int32_t p = floor;
    auto skipBlanks = [&] {
        while (p < i && scan::isHorizontalSpace(text[size_t(p)])) ++p;
    };
    skipBlanks();
    if (p < i && i - p > 6 && text::lower(text.substr(size_t(p), 6)) == u"export" &&
        scan::isHorizontalSpace(text[size_t(p + 6)])) {
        p += 6;
        skipBlanks();
    }
    return p == i ? floor : i;
}

// An assignment's whole match, and whether its key opens its line (the expression's
// first group takes part).
using AssignmentFound = std::function<void(TextRange, bool opensLine)>;

// Planned, the matches near the separators (marksIn's); wholeText, over the whole text.
// Scanning from every word start is most of the detector's cost on large texts, so a
// search runs only in the window that holds every match ending at a separator: from the
// start of its key to the end of its operator and blanks. Like a full scan it resumes
// after its last match. Each start a search of the window would try is tried by hand, or
// by the expression where the hand matcher leaves it undecided.
void forEachAssignment(std::u16string_view text, scan::ScanMode mode, const std::vector<int32_t>& separators,
                       const AssignmentFound& fn)
{
    if (mode == scan::ScanMode::wholeText) {
        text::forEachMatch(assignments(), text, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m)) fn(*r, text::groupRange(m, 1).has_value());
            return true;
        });
        return;
    }
    const auto n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> m;  // made at the first start left undecided
    UErrorCode status = U_ZERO_ERROR;
    auto byExpression = [&](int32_t from, int32_t to) {
        SecretMatchers::AssignmentVerdict v;
        if (!m) {
            m.reset(assignments().matcher(view, status));
            if (U_FAILURE(status) || !m) return v;
        }
        m->region(from, to, status);
        m->useTransparentBounds(true);
        m->useAnchoringBounds(false);
        if (U_SUCCESS(status) && m->lookingAt(status) && U_SUCCESS(status))
            v = {{SecretMatchers::Verdict::Kind::match, m->end(status)}, text::groupRange(*m, 1).has_value()};
        return v;
    };
    int32_t searched = 0;
    for (int32_t j : separators) {
        if (j < searched) continue;
        const int32_t from = keyStart(text, j, runStart(text, j, searched, isKeyUnit));
        const char16_t first = text[size_t(j)];
        int32_t to = j + (first == u'?' || first == u'+' ? 2 : 1);
        while (to < n && (text[size_t(to)] == u':' || text[size_t(to)] == u'=' || text[size_t(to)] == u'>')) ++to;
        while (to < n && scan::isHorizontalSpace(text[size_t(to)])) ++to;
        for (int32_t p = from; p < to && U_SUCCESS(status); ++p) {
            // A search steps by code points, never into a pair.
            if (p > from && U16_IS_TRAIL(text[size_t(p)]) && U16_IS_LEAD(text[size_t(p - 1)])) continue;
            if (!mayOpenAssignment(text, p)) continue;
            SecretMatchers::AssignmentVerdict v = SecretMatchers::assignment(text, p, to);
            if (v.verdict.kind == SecretMatchers::Verdict::Kind::undecided) v = byExpression(p, to);
            if (v.verdict.kind != SecretMatchers::Verdict::Kind::match) continue;
            fn({p, v.verdict.end - p}, v.opensLine);
            searched = v.verdict.end;
            break;
        }
        // A window that trips ICU's limits yields nothing, and the next one still runs.
        status = U_ZERO_ERROR;
    }
}

// A URL match holds "://" (marksIn's schemes) right after its scheme, so planned, each
// search starts at the run of scheme units before one and ends where a match from there
// would; like a full scan it resumes after its last match.
void forEachURL(std::u16string_view text, scan::ScanMode mode, const std::vector<int32_t>& marks,
                const std::function<void(TextRange)>& fn)
{
    if (mode == scan::ScanMode::wholeText) {
        text::forEachMatch(urls(), text, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m)) fn(*r);
            return true;
        });
        return;
    }
    const auto n = int32_t(text.size());
    int32_t searched = 0;
    for (int32_t j : marks) {
        if (j < searched) continue;
        const int32_t from = runStart(text, j, searched, SecretMatchers::isSchemeUnit);
        // The end of a match from `from`; none from further on ends later.
        const int32_t to = SecretMatchers::linkEnd(text, j + 3, n);
        for (int32_t p = from; p < to; ++p) {
            if (const auto r = SecretMatchers::url(text, p, to)) {
                fn(*r);
                searched = r->end();
                break;
            }
        }
    }
}

bool hasMatch(const icu::RegexPattern& pattern, std::u16string_view text)
{
    bool found = false;
    text::forEachMatch(pattern, text, [&](icu::RegexMatcher&) {
        found = true;
        return false;
    });
    return found;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict percent-decoding: a malformed escape or bytes that are not UTF-8 leave the
// name as it was.
std::u16string percentDecoded(std::u16string_view name)
{
    if (name.find(u'%') == std::u16string_view::npos) return std::u16string(name);
    const std::string utf8 = text::toUtf8(name);
    std::string bytes;
    bytes.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        if (i + 2 >= utf8.size()) return std::u16string(name);
        const int hi = hexValue(utf8[i + 1]);
        const int lo = hexValue(utf8[i + 2]);
        if (hi < 0 || lo < 0) return std::u16string(name);
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, bytes.data(), int32_t(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::u16string(name);
    std::u16string out(size_t(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), needed, &needed, bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status)) return std::u16string(name);
    return out;
}

bool isSecretQueryName(std::u16string_view rawName)
{
    const std::u16string lowered = text::lower(percentDecoded(rawName));
    std::u16string normalised;
    for (char16_t u : lowered)
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) normalised += u;
    return std::find(kSecretQueryNames.begin(), kSecretQueryNames.end(), normalised) !=
           kSecretQueryNames.end();
}

bool isWebhook(std::u16string_view authority, std::u16string_view rest)
{
    const std::u16string host = text::lower(authority);
    if (host == WebhookHosts::slack && rest.starts_with(u"/services/")) return true;
    const bool discord = std::find(WebhookHosts::discord.begin(), WebhookHosts::discord.end(), host) !=
                         WebhookHosts::discord.end();
    return discord && rest.starts_with(u"/api/") && rest.find(u"/webhooks/") != std::u16string_view::npos;
}

// Whether `knownToken` matches somewhere in s.
bool holdsKnownToken(std::u16string_view s)
{
    for (int32_t i = 0; i < int32_t(s.size()); ++i) {
        switch (SecretMatchers::knownToken(s, i).kind) {
        case SecretMatchers::Verdict::Kind::none: break;
        case SecretMatchers::Verdict::Kind::match: return true;
        case SecretMatchers::Verdict::Kind::undecided: return hasMatch(knownToken(), s);
        }
    }
    return false;
}

bool containsURLSecret(std::u16string_view url)
{
    if (holdsKnownToken(url)) return true;
    if (url.find(u"eyJ") != std::u16string_view::npos && hasMatch(jwt(), url)) return true;

    const size_t scheme = url.find(u"://");
    if (scheme == std::u16string_view::npos) return false;
    const std::u16string_view afterScheme = url.substr(scheme + 3);
    const size_t authorityEnd = std::min(afterScheme.find_first_of(u"/?#"), afterScheme.size());
    const std::u16string_view authority = afterScheme.substr(0, authorityEnd);
    if (authority.find(u'@') != std::u16string_view::npos) return true;

    const std::u16string_view rest = afterScheme.substr(authorityEnd);
    if (isWebhook(authority, rest)) return true;

    const size_t queryStart = rest.find_first_of(u"?#");
    if (queryStart == std::u16string_view::npos) return false;
    std::u16string_view query = rest.substr(queryStart + 1);
    while (!query.empty()) {
        const size_t cut = std::min(query.find_first_of(u"&;"), query.size());
        const std::u16string_view piece = query.substr(0, cut);
        query = cut < query.size() ? query.substr(cut + 1) : std::u16string_view();
        const size_t eq = piece.find(u'=');
        if (eq == std::u16string_view::npos || eq + 1 == piece.size()) continue;
        if (isSecretQueryName(piece.substr(0, eq))) return true;
    }
    return false;
}

// ---- The scans ----
// Each scan is a piece of work of its own; the hits of all are put together in the order
// of this list, which is the order in which they were once found one after the other.

// One scan's hits, in the order found, before they are widened to whole characters.
using Hits = std::vector<TextRange>;

enum Scan : size_t {
    privateKeyScan,  // the direct matches, in the order of directMatches()
    knownTokenScan,
    jwtScan,
    bearerScan,
    assignmentScan,
    headerScan,
    urlScan,
    connectionScan,
    scanCount
};

// The order in which the pieces are taken up: the longest first.
constexpr std::array<Scan, scanCount> kLongestFirst = {assignmentScan, urlScan,    knownTokenScan, connectionScan,
                                                       headerScan,     bearerScan, jwtScan,        privateKeyScan};

struct ScanInput {
    const scan::TextIndex& index;
    scan::ScanMode mode;
    const Places& places;  // empty for wholeText

    bool planned() const { return mode == scan::ScanMode::planned; }
};

// The matches at ascending starts, as scan::forEachMatch finds them at a plan's starts, by
// a hand matcher that leaves to the expression only the starts it cannot decide.
template <typename ByHand>
void forEachMatchAt(const icu::RegexPattern& expression, std::u16string_view text, const std::vector<int32_t>& starts,
                    ByHand byHand, const std::function<void(TextRange)>& fn)
{
    using Kind = SecretMatchers::Verdict::Kind;
    const auto n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> m;  // made at the first start left undecided
    int32_t lastEnd = 0;
    for (int32_t start : starts) {
        if (start < lastEnd || start >= n) continue;
        SecretMatchers::Verdict v = byHand(text, start);
        if (v.kind == Kind::undecided) {
            UErrorCode status = U_ZERO_ERROR;
            if (!m) {
                m.reset(expression.matcher(view, status));
                if (U_FAILURE(status) || !m) return;
                m->useTransparentBounds(true);
                m->useAnchoringBounds(false);
            }
            m->region(start, n, status);
            const bool matched = U_SUCCESS(status) && m->lookingAt(status);
            v = {matched ? Kind::match : Kind::none, matched ? m->end(status) : 0};
            if (U_FAILURE(status)) return;  // an ICU error ends the scan quietly, as forEachMatch's
        }
        if (v.kind != Kind::match) continue;
        fn({start, v.end - start});
        lastEnd = v.end;
    }
}

Hits directHits(const ScanInput& in, const SecretPattern& direct)
{
    Hits hits;
    const Plan plan = in.planned() ? direct.places(in.places) : Plan::whole();
    if (plan.none()) return hits;
    scan::forEachMatch(direct.pattern.expression(), in.index.text(), plan, {0, in.index.length()},
                       [&](icu::RegexMatcher& m) {
                           if (auto r = text::groupRange(m, direct.group)) hits.push_back(*r);
                       });
    return hits;
}

// The values after the keys of one kind of assignment. The cursor keeps a key word
// inside a value already taken (say "token" inside a password) from yielding a second,
// shorter value.
class ValueTaker {
public:
    explicit ValueTaker(std::u16string_view text) : text_(text) {}

    void take(TextRange whole, bool keepSpaces)
    {
        if (whole.end() < cursor_) return;
        TextRange value = valueRange(whole.end(), text_, keepSpaces);
        // A key that ends its line (a form's label cell) takes a value that stands alone
        // on the next line.
        if (value.length == 0) value = valueBelow(whole.end(), text_);
        cursor_ = value.end();
        // An operator written apart from its key ("password : = x") leaves only
        // operator characters here: masking them would hide nothing.
        const std::u16string_view taken = text::slice(text_, value);
        if (std::all_of(taken.begin(), taken.end(), [](char16_t u) { return isOperatorUnit(u) || scan::isHorizontalSpace(u); }))
            return;
        hits_.push_back(value);
    }

    Hits hits() && { return std::move(hits_); }

private:
    std::u16string_view text_;
    int32_t cursor_ = 0;
    Hits hits_;
};

Hits assignmentHits(const ScanInput& in)
{
    ValueTaker values(in.index.text());
    forEachAssignment(in.index.text(), in.mode, in.places.marks.separators,
                      [&](TextRange whole, bool opensLine) { values.take(whole, opensLine); });
    return std::move(values).hits();
}

Hits headerHits(const ScanInput& in)
{
    ValueTaker values(in.index.text());
    const Plan plan = in.planned() ? headerPlaces(in.places) : Plan::whole();
    if (!plan.none())
        scan::forEachMatch(headerAssignmentPattern().pattern.expression(), in.index.text(), plan,
                           {0, in.index.length()}, [&](icu::RegexMatcher& m) {
                               if (auto whole = text::groupRange(m)) values.take(*whole, true);
                           });
    return std::move(values).hits();
}

Hits urlHits(const ScanInput& in)
{
    const std::u16string_view text = in.index.text();
    Hits hits;
    forEachURL(text, in.mode, in.places.marks.schemes, [&](TextRange r) {
        if (containsURLSecret(text::slice(text, r))) hits.push_back(r);
    });
    return hits;
}

Hits connectionHits(const ScanInput& in)
{
    const std::u16string_view text = in.index.text();
    Hits hits;
    const Plan plan = in.planned() ? connectionStringPlaces(in.places) : Plan::whole();
    if (!plan.none())
        scan::forEachMatch(connectionStringPattern().pattern.expression(), text, plan, {0, in.index.length()},
                           [&](icu::RegexMatcher& m) {
                               if (auto r = text::groupRange(m); r && hasMatch(connectionCredential(), text::slice(text, *r)))
                                   hits.push_back(*r);
                           });
    return hits;
}

Hits hitsOf(Scan scan, const ScanInput& in)
{
    switch (scan) {
    case assignmentScan: return assignmentHits(in);
    case headerScan: return headerHits(in);
    case urlScan: return urlHits(in);
    case connectionScan: return connectionHits(in);
    case knownTokenScan:
        if (in.planned()) {
            Hits hits;
            forEachMatchAt(knownToken(), in.index.text(), knownTokenPlaces(in.places).starts, SecretMatchers::knownToken,
                           [&](TextRange r) { hits.push_back(r); });
            return hits;
        }
        return directHits(in, directMatches()[scan]);
    default: return directHits(in, directMatches()[scan]);
    }
}

} // namespace

std::vector<RedactionCandidate> find(const scan::TextIndex& index, scan::ScanMode mode)
{
    // Planned, every expression runs at the places gathered once for all of them.
    const Places places = mode == scan::ScanMode::planned ? placesIn(index) : Places{};
    const ScanInput in{index, mode, places};
    std::array<Hits, scanCount> hits;
    concurrency::forEach(scanCount, concurrency::threadsFor(scanCount, size_t(index.length())),
                         [&](size_t k) { hits[kLongestFirst[k]] = hitsOf(kLongestFirst[k], in); });

    const std::u16string_view text = index.text();
    std::vector<RedactionCandidate> out;
    std::optional<text::Graphemes> graphemes;  // made on the first hit only
    for (const Hits& scanHits : hits)
        for (const TextRange r : scanHits) {
            if (r.length < 1) continue;
            if (r.length == 8 && text::slice(text, r) == u"[SECRET]") continue;  // already masked
            if (!graphemes) graphemes.emplace(text);
            out.push_back(RedactionCandidate::automatic(graphemes->widen(r), Category::secret,
                                                        RedactionCandidate::Evidence::structured));
        }
    return out;
}

std::vector<RedactionCandidate> find(std::u16string_view text, scan::ScanMode mode)
{
    const scan::TextIndex index(text);
    return find(index, mode);
}

std::vector<scan::PlannedPattern> plannedPatterns()
{
    std::vector<scan::PlannedPattern> out;
    for (const SecretPattern& direct : directMatches()) out.push_back(direct.pattern);
    out.push_back(headerAssignmentPattern().pattern);
    out.push_back(connectionStringPattern().pattern);
    return out;
}

const icu::RegexPattern& assignmentExpression()
{
    return assignments();
}

const icu::RegexPattern& linkExpression()
{
    return urls();
}

} // namespace hushmark::SecretDetector
