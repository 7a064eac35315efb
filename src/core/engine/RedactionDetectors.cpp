#include "core/engine/RedactionDetectors.h"

#include "core/engine/DetectorMatchers.h"
#include "core/engine/DetectorWords.h"
#include "core/engine/Iban.h"
#include "core/engine/PatternScan.h"
#include "core/engine/PlanStarts.h"
#include "core/engine/RedactionAmounts.h"
#include "core/engine/RedactionBusiness.h"
#include "core/engine/RedactionNames.h"
#include "core/engine/WordCursor.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace hushmark::RedactionDetectors {

namespace {

using namespace std::string_view_literals;
using Evidence = RedactionCandidate::Evidence;
using scan::alternation;
using scan::foldedWords;
namespace words = DetectorWords;

// ---- Named pattern texts ----------------------------------------------------------

// A German street name ending in one of the usual street words.
const std::u16string& germanStreet()
{
    static const std::u16string text = std::u16string(u"(?:")
        + uR"re(\p{Lu}[\p{L}\p{M}'\u2019.-]*)re"
        + uR"re(\h+){0,3}(?:\p{Lu}[\p{L}\p{M}'\u2019-]*)?(?i:)re"
        + alternation(words::germanStreets) + u")";
    return text;
}

// Street, house number (with a letter or a range), optionally the postal code and town.
const std::u16string& germanAddress()
{
    static const std::u16string text = std::u16string(uR"re((?<![\p{L}\p{M}\p{N}]))re")
        + germanStreet()
        + uR"re(\h+)re"
        + uR"re([0-9]{1,5}(?:[a-zA-Z]|\h+[a-z](?!\p{L}))?(?:[/-][0-9]{1,5}[a-zA-Z]?)?(?![\p{L}\p{N}]))re"
        + u"(?:"
        + uR"re((?:\h*,\h*|\h*\R\h*|\h+))re"
        + uR"re([0-9]{5}\h+)re"
        + uR"re(\p{Lu}[\p{L}\p{M}'\u2019-]*(?:\h+(?:(?:am|an\h+der|im|in|ob\h+der)\h+)?\p{Lu}[\p{L}\p{M}'\u2019-]*){0,2})re"
        + u")?";
    return text;
}

// House number, street and street type.
const std::u16string& englishAddressHead()
{
    static const std::u16string text = std::u16string(uR"re((?<![\p{L}\p{M}\p{N}])[0-9]{1,6}[A-Za-z]?\h+(?:)re")
        + uR"re(\p{Lu}[\p{L}\p{M}'\u2019.-]*)re"
        + uR"re(\h+){1,5})re"
        + u"(?i:" + alternation(words::englishStreets) + u")"
        + uR"re((?![\p{L}\p{M}\p{N}]))re";
    return text;
}

// Optionally a unit, the town and a US ZIP, Canadian or British postcode: all optional,
// so the head never gives anything back for it.
const std::u16string& englishAddressTail()
{
    static const std::u16string text = std::u16string(u"(?:")
        + uR"re((?i:(?:\h*,?\h+(?:suite|apt\.?|apartment|unit|flat)\h+|\h+,?\h*#\h*)[a-z0-9-]+))re"
        + uR"re()?(?:)re"
        + uR"re((?:\h*,\h*|\h*\R\h*|\h+))re"
        + uR"re(\p{Lu}[\p{L}\p{M}'\u2019-]*(?:\h+(?:(?:am|an\h+der|im|in|ob\h+der)\h+)?\p{Lu}[\p{L}\p{M}'\u2019-]*){0,2})re"
        + uR"re((?:\h*,\h*|\h*\R\h*|\h+))re"
        + u"(?:"
        + uR"re((?:[A-Z]{2}\h+)?[0-9]{5}(?:-[0-9]{4})?|[A-Z][0-9][A-Z]\h?[0-9][A-Z][0-9]|[A-Z]{1,2}[0-9][0-9A-Z]?\h+[0-9][A-Z]{2})re"
        + u"))?";
    return text;
}

// House number, street and street type, optionally a unit, the town and a US ZIP,
// Canadian or British postcode.
const std::u16string& englishAddress()
{
    static const std::u16string text = englishAddressHead() + englishAddressTail();
    return text;
}

// A date with a written English or German month name, day first or month first.
const std::u16string& writtenDate()
{
    static const std::u16string text = [] {
        const std::u16string day = uR"re((?:0?[1-9]|[12][0-9]|3[01]))re";
        const std::u16string year = uR"re((?:18|19|20|21)[0-9]{2})re";
        const std::u16string month = u"(?i:" + alternation(words::months) + u")";
        return uR"re((?<![\p{L}\p{M}\p{N}])(?:)re" + day + uR"re(\.?\h+)re" + month + uR"re(\h+)re" + year
            + u"|" + month + uR"re(\h+)re" + day + uR"re((?i:st|nd|rd|th)?(?:,\h*|\h+))re" + year
            + uR"re()(?![\p{L}\p{M}\p{N}]))re";
    }();
    return text;
}

// A value after an identifier label ("Customer ID:", "Steuernummer", "IBAN-ID" ...).
// The label group is in free-spacing mode: it may hold no literal blank or '#'. The
// labels of their own shape open with the words planLabeledIdentifier lists for them.
const std::u16string& labeledIdentifier()
{
    static const std::u16string text = std::u16string(uR"re((?<![\p{L}\p{M}\p{N}_]))re")
        + uR"re((?ix:social\s+security(?:\s+number)?|tax\s+(?:id|identification\s+number|number))re"
          uR"re(|driver'?s?\s+licen[cs]e\s+(?:id|number|no\.?))re"
          uR"re(|(?:invoice|rechnung)(?:\h+(?:id|number|no\.?|nr\.?|nummer))?)re"
          uR"re(|[a-z]+-id|steuer[-\s]?(?:id|identifikationsnummer))re"
          uR"re(|ust[-\s]?id(?:nr\.?)?|umsatzsteuer[-\s]?identifikationsnummer)re"
        + u"|(?:" + alternation(words::numberedIdentifiers) + uR"re()\s+(?:)re" + alternation(words::numberWords)
        + u")|" + alternation(words::identifierWords) + u")"
        + uR"re((?:\h*[:=#]\h*|\h+)([0-9]{2}\h+[0-9]{6}\h+[A-Z]\h+[0-9]{3}|[0-9]{2,3}\h+[0-9]{3}\h+[0-9]{3}(?:\h+[0-9]{1,3})?|[A-Z]{2}\h+[0-9]{6,12}|(?=[\p{L}\p{N}._/-]{0,40}[0-9])(?:[\p{L}\p{N}][\p{L}\p{N}._/-]{0,40}[\p{L}\p{N}]|[0-9]))(?![\p{L}\p{M}\p{N}_/-]))re";
    return text;
}

// A host name ending in a well-known top-level domain, with an optional port and path.
// It belongs with the organization names' vocabulary, but only the link row uses it.
const std::u16string& bareDomain()
{
    static const std::u16string text = std::u16string(uR"re((?<![\p{L}\p{M}\p{N}_.@/-])(?:)re")
        + uR"re([\p{L}\p{N}\u0345](?:[\p{L}\p{M}\p{N}-]{0,61}[\p{L}\p{M}\p{N}])?)re"
        + uR"re(\.){1,10})re"
        + uR"re((?ix:xn--[a-z0-9-]{2,59}|)re" + alternation(words::topLevelDomains) + u")"
        + uR"re((?::[0-9]{1,5})?(?:[/?#][^\s<>"\u201C\u201D\u00AB\u00BB]*)?(?![\p{L}\p{M}\p{N}_@-]|\.[\p{L}\p{M}\p{N}_-]))re";
    return text;
}

// ---- Where the rows can match ------------------------------------------------------
// Each planner lists a superset of the places where its row's matches lie, so that the
// row runs only there (see PatternScan.h); the comments say why nothing is missed.

using scan::Plan;
using scan::TextIndex;

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The set is a literal, whose length is known without counting.
template <size_t N>
bool isOneOf(char16_t c, const char16_t (&set)[N])
{
    return c != 0 && std::u16string_view(set, N - 1).find(c) != std::u16string_view::npos;
}

// Whether the look-behind (?<![\p{L}\p{M}\p{N}/-]) holds at pos.
bool followsNoWordOrSign(const TextIndex& index, int32_t pos)
{
    if (pos == 0) return true;
    const std::u16string_view text = index.text();
    int32_t before = pos;
    UChar32 c;
    U16_PREV(text.data(), 0, before, c);
    if (c < 0x80)
        return !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(char16_t(c)) || c == u'/' ||
                 c == u'-');
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0;
}

template <class Test>
void addDigitRunStarts(const TextIndex& index, std::vector<int32_t>& starts, Test test)
{
    for (const TextIndex::DigitRun& r : index.digitRuns())
        if (test(r)) starts.push_back(r.start);
}

template <class Test>
Plan digitRunStarts(const TextIndex& index, Test test)
{
    std::vector<int32_t> starts;
    addDigitRunStarts(index, starts, test);
    return scan::startsFromRuns(std::move(starts));
}

// The prefixes "://" and "www." lie inside the match, which holds no white space.
Plan planSchemeLink(const TextIndex& index)
{
    return scan::runsWith(index, TextIndex::Run::scheme);
}

// The host names and the top-level domain are letters, marks, numbers, hyphens and
// full stops, and the top-level domain is a whole word after a full stop: a listed name
// (in any letter case, folded) or a punycode one. A match starts at a letter or number
// that follows none of the characters the look-behind refuses, and reaches such a
// top-level domain without leaving those characters.
Plan planBareDomain(const TextIndex& index)
{
    // "xn" opens a punycode top-level domain ("xn--p1ai").
    static const scan::Vocabulary topLevel = [] {
        std::vector<std::u16string> keys = foldedWords(words::topLevelDomains);
        keys.push_back(u"xn");
        return scan::Vocabulary(keys);
    }();
    const char16_t* s = index.text().data();
    std::vector<int32_t> starts;
    for (const TextIndex::Run& run : index.runs()) {
        if (!(run.flags & TextIndex::Run::dotLetter)) continue;
        std::vector<int32_t> pending;  // starts in the current stretch of host characters
        bool refused = false;          // white space before the run is no letter, mark or number
        int32_t i = run.start;
        while (i <= run.end) {
            const int32_t at = i;
            UChar32 c = 0;
            if (i < run.end) U16_NEXT(s, i, run.end, c);
            else ++i;
            // ASCII letters and digits are the only ASCII letters, marks and numbers.
            const uint32_t category = at == run.end ? 0
                                    : c >= 0x80     ? U_GET_GC_MASK(c)
                                    : (c >= u'0' && c <= u'9') ? U_GC_N_MASK
                                    : ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') ? U_GC_L_MASK
                                                                                 : 0;
            const bool host = (category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) || c == u'-' || c == u'.';
            if (!host) {
                pending.clear();
            } else if (c == u'.' && !pending.empty()) {
                const TextIndex::Word* w = index.wordStartingAt(i);
                if (w && topLevel.contains(index, *w)) {
                    starts.insert(starts.end(), pending.begin(), pending.end());
                    pending.clear();
                }
            }
            if (!refused && (category & (U_GC_L_MASK | U_GC_N_MASK))) pending.push_back(at);
            refused = (category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) ||
                      (c < 0x80 && isOneOf(char16_t(c), u"_.@/-"));
        }
    }
    return scan::startsFromRuns(std::move(starts));
}

Plan planEmail(const TextIndex& index)
{
    return scan::runsWith(index, TextIndex::Run::at);
}

int32_t skipBlanks(const TextIndex& index, int32_t pos)
{
    while (scan::isHorizontalSpace(index.at(pos))) ++pos;
    return pos;
}

bool isUppercaseLetterAt(const TextIndex& index, int32_t pos)
{
    const std::u16string_view text = index.text();
    if (pos < 0 || size_t(pos) >= text.size()) return false;
    UChar32 c;
    U16_GET(text.data(), 0, pos, int32_t(text.size()), c);
    if (c < 0x80) return c >= u'A' && c <= u'Z';
    return u_charType(c) == U_UPPERCASE_LETTER;
}

// The street word ends right before the blanks before the house number (a digit run):
// the folded word there ends in a street word ("str" before a full stop). The match
// starts at a word of that token or, through up to three capitalised words separated
// by blanks, of a token before it.
Plan planGermanAddress(const TextIndex& index)
{
    // The folded street words, and those that end in a full stop ("str.").
    static const auto [plainStreets, dottedStreets] = [] {
        std::vector<std::u16string> plain, dotted;
        for (const scan::TableWord& w : words::germanStreets)
            (w.stop == scan::FullStop::required ? dotted : plain).push_back(text::foldCase(w.text));
        return std::pair(plain, dotted);
    }();
    auto endsInOneOf = [](std::u16string_view key, const std::vector<std::u16string>& suffixes) {
        // Most keys end in a unit that ends no street word.
        return !key.empty() && std::any_of(suffixes.begin(), suffixes.end(), [&](std::u16string_view suffix) {
                   return suffix.back() == key.back() && key.ends_with(suffix);
               });
    };
    const std::u16string_view text = index.text();
    const std::vector<TextIndex::Word>& words = index.words();
    scan::WordCursor cursor(index);
    std::vector<int32_t> starts;
    for (const TextIndex::DigitRun& r : index.digitRuns()) {
        int32_t blanks = r.start;
        while (blanks > 0 && scan::isHorizontalSpace(text[size_t(blanks - 1)])) --blanks;
        if (blanks == r.start || blanks == 0) continue;
        bool street = false;
        if (text[size_t(blanks - 1)] == u'.') {
            const TextIndex::Word* w = cursor.endingAt(blanks - 1);
            street = w && endsInOneOf(index.key(*w), dottedStreets);
        } else if (const TextIndex::Word* w = cursor.endingAt(blanks)) {
            street = endsInOneOf(index.key(*w), plainStreets);
        }
        if (!street) continue;
        // The street word's token, then up to three tokens before it, each of which must
        // hold a capitalised word that runs to its end.
        auto tokenStart = [&](int32_t end) {
            int32_t t = end;
            while (t > 0 && !scan::isHorizontalSpace(text[size_t(t - 1)]) && !scan::isLineBreak(text[size_t(t - 1)]))
                --t;
            return t;
        };
        auto collectWords = [&](int32_t from, int32_t to, bool capitalisedOnly) {
            bool any = false;
            auto it = std::lower_bound(words.begin(), words.end(), from,
                                       [](const TextIndex::Word& w, int32_t pos) { return w.start < pos; });
            for (; it != words.end() && it->start < to; ++it) {
                if (capitalisedOnly && !isUppercaseLetterAt(index, it->start)) continue;
                starts.push_back(it->start);
                any = true;
            }
            return any;
        };
        int32_t from = tokenStart(blanks);
        collectWords(from, blanks, false);
        for (int token = 0; token < 3 && from > 0; ++token) {
            int32_t end = from;
            while (end > 0 && scan::isHorizontalSpace(text[size_t(end - 1)])) --end;
            if (end == from || end == 0 || scan::isLineBreak(text[size_t(end - 1)])) break;
            from = tokenStart(end);
            if (!collectWords(from, end, true)) break;
        }
    }
    return scan::startsFromRuns(std::move(starts));
}

// Whether a capitalised name word of an English address may have this unit
// ([\p{L}\p{M}'\u2019.-]).
bool isNameWordUnit(UChar32 c)
{
    if (c < 0x80) return ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || c == u'\'' || c == u'.' || c == u'-';
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) || c == u'\u2019';
}

// A house number of at most six digits, an optional letter, blanks, then one to five
// capitalised words each followed by blanks, and a street word. A name word runs to the
// blanks, so the street word starts after the blanks that end one of the first five.
Plan planEnglishAddress(const TextIndex& index)
{
    static const scan::Vocabulary streets(foldedWords(words::englishStreets));
    const std::u16string_view text = index.text();
    const int32_t n = index.length();
    return digitRunStarts(index, [&](const TextIndex::DigitRun& r) {
        if (r.length > 6) return false;
        int32_t after = r.start + r.length;
        const char16_t c = index.at(after);
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) ++after;
        int32_t word = skipBlanks(index, after);
        if (word == after) return false;
        for (int names = 0; names < 5 && isUppercaseLetterAt(index, word); ++names) {
            int32_t end = word;
            while (end < n) {
                int32_t next = end;
                UChar32 u;
                U16_NEXT(text.data(), next, n, u);
                if (!isNameWordUnit(u)) break;
                end = next;
            }
            word = skipBlanks(index, end);
            if (word == end) return false;
            const TextIndex::Word* w = index.wordStartingAt(word);
            if (w && streets.contains(index, *w)) return true;
        }
        return false;
    });
}

// ---- The labelled rows' first words ----------------------------------------------------
// The labelled rows open at the words of their own vocabularies. The jobs of one protection
// find them all in one pass over the words (SharedLabelWords); a planner alone makes its
// own pass, of the same code.

enum LabelList : size_t { addressLabel, cardLabel, phoneLabel, identifierLabel, kLabelLists };
using LabelWords = std::vector<const TextIndex::Word*>;
using LabelPlanner = Plan (*)(const TextIndex&, const LabelWords&);

// The labels of one word and the words the labelled identifiers of their own shape open
// with; and the words that the number words follow ("tax" also takes "identification
// number").
const std::vector<std::u16string>& identifierLabelKeys()
{
    static const std::vector<std::u16string> keys = [] {
        std::vector<std::u16string> out = foldedWords(words::identifierWords);
        for (std::u16string_view w : {u"driver", u"drivers", u"invoice", u"rechnung", u"steuer", u"steuerid",
                                      u"steueridentifikationsnummer", u"ust", u"ustid", u"ustidnr", u"umsatzsteuer",
                                      u"umsatzsteueridentifikationsnummer"})
            out.emplace_back(w);
        return out;
    }();
    return keys;
}

const std::vector<std::u16string>& beforeNumberKeys()
{
    static const std::vector<std::u16string> keys = [] {
        std::vector<std::u16string> out = foldedWords(words::numberedIdentifiers);
        out.emplace_back(u"tax");
        return out;
    }();
    return keys;
}

// The first words of each list.
std::vector<std::u16string> labelKeys(LabelList list)
{
    switch (list) {
    case addressLabel: return foldedWords(words::addressLabels);
    case cardLabel: return foldedWords(words::cardLabels);
    case phoneLabel: return foldedWords(words::phoneLabels);
    default: {
        std::vector<std::u16string> keys = identifierLabelKeys();
        keys.insert(keys.end(), beforeNumberKeys().begin(), beforeNumberKeys().end());
        keys.emplace_back(u"social");
        return keys;
    }
    }
}

const scan::Vocabulary& labelVocabulary(LabelList list)
{
    static const std::array<scan::Vocabulary, kLabelLists> vocabularies = {
        scan::Vocabulary(labelKeys(addressLabel)), scan::Vocabulary(labelKeys(cardLabel)),
        scan::Vocabulary(labelKeys(phoneLabel)), scan::Vocabulary(labelKeys(identifierLabel))};
    return vocabularies[list];
}

// The words of each list asked for (a bit per list), in text order: the words of its
// vocabulary, and for the identifiers also every word before "-" ("Steuer-ID", "X-ID").
std::array<LabelWords, kLabelLists> labelWords(const TextIndex& index, uint32_t lists)
{
    // A list not asked for has no vocabulary here: its test fails at once.
    std::array<const scan::Vocabulary*, kLabelLists> vocabularies{};
    for (size_t list = 0; list < kLabelLists; ++list)
        if (lists & (1u << list)) vocabularies[list] = &labelVocabulary(LabelList(list));
    // Every list's words, which turns almost every other word away with one lookup.
    static const scan::Vocabulary anyLabel = [] {
        std::vector<std::u16string> keys;
        for (size_t list = 0; list < kLabelLists; ++list)
            for (std::u16string& key : labelKeys(LabelList(list))) keys.push_back(std::move(key));
        return scan::Vocabulary(keys);
    }();
    const std::u16string_view text = index.text();
    const bool dashes = vocabularies[identifierLabel] != nullptr;
    std::array<LabelWords, kLabelLists> out;
    for (const TextIndex::Word& w : index.words()) {
        const bool beforeDash = dashes && size_t(w.end) < text.size() && text[size_t(w.end)] == u'-';
        if (beforeDash) out[identifierLabel].push_back(&w);
        const std::u16string_view key = index.key(w);
        if (!anyLabel.contains(key, w.keyHash)) continue;
        auto listed = [&](LabelList list) { return vocabularies[list] && vocabularies[list]->contains(key, w.keyHash); };
        if (listed(addressLabel)) out[addressLabel].push_back(&w);
        if (listed(cardLabel)) out[cardLabel].push_back(&w);
        if (listed(phoneLabel)) out[phoneLabel].push_back(&w);
        if (!beforeDash && listed(identifierLabel)) out[identifierLabel].push_back(&w);
    }
    return out;
}

// A planner of its own pass over the words.
template <LabelList list, LabelPlanner planner>
Plan planByItself(const TextIndex& index)
{
    return planner(index, labelWords(index, 1u << list)[list]);
}

// The label words from which, across at most `words` words (blanks or full stops between
// them, and before the sign), one of the signs is reached.
Plan labelsBefore(const TextIndex& index, const LabelWords& labels, int words, std::u16string_view signs)
{
    scan::WordCursor next(index);
    std::vector<int32_t> starts;
    for (const TextIndex::Word* w : labels) {
        int32_t p = w->end;
        for (int taken = 1;; ++taken) {
            while (scan::isHorizontalSpace(index.at(p)) || index.at(p) == u'.') ++p;
            if (index.at(p) != 0 && signs.find(index.at(p)) != std::u16string_view::npos) {
                starts.push_back(w->start);
                break;
            }
            const TextIndex::Word* following = taken < words ? next.startingAt(p) : nullptr;
            if (!following) break;
            p = following->end;
        }
    }
    return scan::startsFromRuns(std::move(starts));
}

Plan planLabeledAddressFrom(const TextIndex& index, const LabelWords& labels)
{
    static const int longest = scan::longestPhrase(words::addressLabels);
    return labelsBefore(index, labels, longest, u":=");
}

bool isCardSeparator(char16_t c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'-';
}

// At least 13 digits, single separators between them.
Plan planCard(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    return digitRunStarts(index, [&](const TextIndex::DigitRun& r) {
        int digits = 0;
        size_t i = size_t(r.start);
        while (i < text.size() && isAsciiDigit(text[i]) && digits < 13) {
            ++digits;
            ++i;
            if (i + 1 < text.size() && isCardSeparator(text[i]) && isAsciiDigit(text[i + 1])) ++i;
        }
        return digits >= 13;
    });
}

Plan planLabeledCardFrom(const TextIndex&, const LabelWords& labels)
{
    std::vector<int32_t> starts;
    for (const TextIndex::Word* w : labels) starts.push_back(w->start);
    return scan::startsFromRuns(std::move(starts));
}

Plan planSocialSecurity(const TextIndex& index)
{
    return scan::runsWith(index, TextIndex::Run::dashDigit);
}

bool isIdAt(const TextIndex& index, int32_t pos)
{
    const TextIndex::Word* w = index.wordStartingAt(pos);
    return w && index.key(*w) == u"id"sv;
}

// Whether an ASCII digit follows the label word at w close enough to be its value's.
// Every value holds one within its first 41 units, and what lies before it (the rest of
// the label, the separator, the value's start) is letters, marks, numbers, white space
// and a few signs: at most the label word itself and 100 more units besides white space.
bool reachesDigit(const TextIndex& index, const TextIndex::Word& w)
{
    // What each ASCII unit is to the search, looked up at once.
    enum Kind : uint8_t { other, digit, space, labelOrValueUnit };
    static constexpr std::array<Kind, 128> kinds = [] {
        std::array<Kind, 128> k{};
        for (char16_t c = u'0'; c <= u'9'; ++c) k[c] = digit;
        for (char16_t c : std::u16string_view(u" \t\n\v\f\r")) k[c] = space;
        for (char16_t c = u'a'; c <= u'z'; ++c) k[c] = k[c - 32] = labelOrValueUnit;
        for (char16_t c : std::u16string_view(u"'.-:=#_/")) k[c] = labelOrValueUnit;
        return k;
    }();
    const std::u16string_view text = index.text();
    const int32_t n = index.length();
    int32_t budget = (w.end - w.start) + 100;
    for (int32_t i = w.start; i < n;) {
        bool labelOrValue;
        if (const char16_t u = text[size_t(i)]; u < 0x80) {
            ++i;
            const Kind kind = kinds[u];
            if (kind == digit) return true;
            if (kind == space) continue;
            labelOrValue = kind == labelOrValueUnit;
        } else {
            UChar32 c;
            U16_NEXT(text.data(), i, n, c);
            if (u_isUWhiteSpace(c)) continue;
            labelOrValue = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        }
        if (!labelOrValue || --budget < 0) return false;
    }
    return false;
}

// The first word of every label; where a label needs a second word ("customer id",
// "tax number"), also that word after white space. Or any word before "-id".
Plan planLabeledIdentifierFrom(const TextIndex& index, const LabelWords& firstWords)
{
    static const scan::Vocabulary labels(identifierLabelKeys());
    static const scan::Vocabulary beforeNumber(beforeNumberKeys());
    static const scan::Vocabulary numberWords = [] {
        std::vector<std::u16string> keys = foldedWords(words::numberWords);
        keys.emplace_back(u"identification");
        return scan::Vocabulary(keys);
    }();
    static const scan::Vocabulary security{u"security"};
    // The word after the white space (\s, any kind) that follows pos.
    auto nextWordIn = [&](int32_t pos, const scan::Vocabulary& vocabulary) {
        const std::u16string_view text = index.text();
        while (size_t(pos) < text.size() && u_isUWhiteSpace(text[size_t(pos)])) ++pos;
        const TextIndex::Word* w = index.wordStartingAt(pos);
        return w && vocabulary.contains(index, *w);
    };
    std::vector<int32_t> starts;
    for (const TextIndex::Word* w : firstWords) {
        const bool opens = labels.contains(index, *w) ||
                           (beforeNumber.contains(index, *w) && nextWordIn(w->end, numberWords)) ||
                           (index.key(*w) == u"social"sv && nextWordIn(w->end, security)) ||
                           (index.at(w->end) == u'-' && isIdAt(index, w->end + 1));
        if (opens && reachesDigit(index, *w)) starts.push_back(w->start);
    }
    return scan::startsFromRuns(std::move(starts));
}

Plan planLabeledIdentifier(const TextIndex& index)
{
    return planByItself<identifierLabel, planLabeledIdentifierFrom>(index);
}

Plan planYearFirstDate(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    return digitRunStarts(index, [&](const TextIndex::DigitRun& r) {
        const auto year = text.substr(size_t(r.start), 2);
        return r.length == 4 && (year == u"19"sv || year == u"20"sv) && isOneOf(index.at(r.start + 4), u"./-");
    });
}

Plan planDayFirstDate(const TextIndex& index)
{
    return digitRunStarts(index, [&](const TextIndex::DigitRun& r) {
        return r.length <= 2 && isOneOf(index.at(r.start + r.length), u"./-");
    });
}

// A day, an optional full stop and blanks before a month name; or the month name, an
// optional full stop, blanks and a day. The day is a whole run of one or two digits (a
// digit never follows it), so the digit runs find both; words hold no full stop.
Plan planWrittenDate(const TextIndex& index)
{
    static const scan::Vocabulary months(foldedWords(words::months));
    const std::u16string_view text = index.text();
    scan::WordCursor cursor(index);
    std::vector<int32_t> starts;
    for (const TextIndex::DigitRun& r : index.digitRuns()) {
        if (r.length > 2) continue;
        int32_t blanks = r.start;
        while (blanks > 0 && scan::isHorizontalSpace(text[size_t(blanks - 1)])) --blanks;
        if (blanks < r.start && blanks > 0) {
            const TextIndex::Word* w = cursor.endingAt(text[size_t(blanks - 1)] == u'.' ? blanks - 1 : blanks);
            if (w && months.contains(index, *w)) starts.push_back(w->start);
        }
        int32_t after = r.start + r.length;
        if (index.at(after) == u'.') ++after;
        const int32_t month = skipBlanks(index, after);
        if (month == after) continue;
        const TextIndex::Word* w = cursor.startingAt(month);
        if (w && months.contains(index, *w)) starts.push_back(r.start);
    }
    return scan::startsFromRuns(std::move(starts));
}

// A plus sign, or "00" opening a digit run.
Plan planInternationalPhone(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    std::vector<int32_t> starts;
    // Before the first separator come at most 3 + 14 digits (after "00": 2 more).
    for (int32_t p : index.symbols()) {
        if (text[size_t(p)] != u'+') continue;
        int32_t digits = 0;
        while (isAsciiDigit(index.at(p + 1 + digits))) ++digits;
        if (digits >= 1 && digits <= 17) starts.push_back(p);
    }
    addDigitRunStarts(index, starts, [&](const TextIndex::DigitRun& r) {
        return r.length >= 3 && r.length <= 19 && text.substr(size_t(r.start), 2) == u"00"sv;
    });
    return scan::startsFromRuns(std::move(starts));
}

// An area code in parentheses, or two to six digits, a separator or blanks, a digit;
// neither after a letter, mark, number, "/" or "-".
Plan planNationalPhone(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    std::vector<int32_t> starts;
    for (int32_t p : index.symbols())
        if (text[size_t(p)] == u'(' && isAsciiDigit(index.at(p + 1)) && followsNoWordOrSign(index, p)) starts.push_back(p);
    addDigitRunStarts(index, starts, [&](const TextIndex::DigitRun& r) {
        if (r.length < 2 || r.length > 6 || !followsNoWordOrSign(index, r.start)) return false;
        const int32_t after = r.start + r.length;
        int32_t next = skipBlanks(index, after);
        if (isOneOf(index.at(next), u"./-")) next = skipBlanks(index, next + 1);
        return next > after && isAsciiDigit(index.at(next));
    });
    return scan::startsFromRuns(std::move(starts));
}

Plan planLabeledPhoneFrom(const TextIndex& index, const LabelWords& labels)
{
    static const int longest = scan::longestPhrase(words::phoneLabels);
    return labelsBefore(index, labels, longest, u":=");
}

// Two letters (ASCII, or the Kelvin sign and long s that case-insensitive [A-Z] admits)
// forming a whole word, then two digits: the word ends where a run of two digits or
// more starts, and there are fewer such runs than words.
Plan planIbanPrefix(const TextIndex& index)
{
    auto letter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\u212A' || c == u'\u017F';
    };
    scan::WordCursor cursor(index);
    std::vector<int32_t> starts;
    for (const TextIndex::DigitRun& r : index.digitRuns()) {
        if (r.length < 2) continue;
        const TextIndex::Word* w = cursor.endingAt(r.start);
        if (w && w->end - w->start == 2 && letter(index.at(w->start)) && letter(index.at(w->start + 1)))
            starts.push_back(w->start);
    }
    return scan::startsFromRuns(std::move(starts));
}

// ---- The table ---------------------------------------------------------------------

struct Pattern {
    const char* name;  // for the tests
    Category category;
    std::unique_ptr<scan::LazyPattern> expression;  // compiled when a text first needs it
    int32_t value;  // the capture group that becomes the candidate; 0 is the whole match
    scan::Planner plan;
    // Finds the expression's whole match at the plan's starts; value is 0.
    DetectorMatchers::Matcher byHand = nullptr;
    // The same (the value group's range where value is 1), leaving some starts to the
    // expression.
    DetectorMatchers::Judge judge = nullptr;
    // A labelled row's plan from its label words, which plan finds by itself.
    LabelList labels = kLabelLists;
    LabelPlanner planFromLabels = nullptr;
    // The expression's head, matched by hand, and the optional rest, which runs where
    // the head matches (see DetectorMatchers::forEachMatchWithTail).
    DetectorMatchers::Judge head = nullptr;
    std::unique_ptr<scan::LazyPattern> tail;
};

const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> rows = [] {
        std::vector<Pattern> t;
        auto row = [&t](const char* name, Category c, std::u16string_view expression, int32_t value,
                        scan::Planner plan, DetectorMatchers::Matcher byHand = nullptr,
                        DetectorMatchers::Judge judge = nullptr) {
            t.push_back({name, c, std::make_unique<scan::LazyPattern>(std::u16string(expression)), value, plan, byHand,
                         judge});
        };
        auto labelled = [&](const char* name, Category c, std::u16string_view expression, scan::Planner plan,
                            LabelList labels, LabelPlanner planFromLabels, DetectorMatchers::Judge judge = nullptr) {
            row(name, c, expression, 1, plan, nullptr, judge);
            t.back().labels = labels;
            t.back().planFromLabels = planFromLabels;
        };
        // Case-insensitive matching covers only the literal parts: under it ICU closes
        // every letter set over case, which costs milliseconds per set when compiling and
        // adds nothing to a set of letters, marks and numbers. A set of letters alone
        // gains U+0345, so it is written in.
        row("url", Category::url, uR"re((?<![\p{L}\p{M}\p{N}_@])(?i:https?://|ftp://|www\.)[^\s<>"\u201C\u201D\u00AB\u00BB]+)re", 0, planSchemeLink,
            nullptr, DetectorMatchers::link);
        row("bareDomain", Category::url, bareDomain(), 0, planBareDomain, nullptr, DetectorMatchers::bareDomain);
        row("email", Category::email, uR"re((?<![\p{L}\p{M}\p{N}.!#$%&*+/=?^_`{|}~'-])[\p{L}\p{M}\p{N}!#$%&*+/=?^_`{|}~'-]+(?:\.[\p{L}\p{M}\p{N}!#$%&*+/=?^_`{|}~'-]+)*@[\p{L}\p{M}\p{N}]+(?:[-][\p{L}\p{M}\p{N}]+)*(?:\.[\p{L}\p{M}\p{N}]+(?:[-][\p{L}\p{M}\p{N}]+)*)*\.(?:(?i:xn--[a-z0-9-]+)|[\p{L}\u0345]{2,63})(?![\p{L}\p{M}\p{N}_-]))re", 0, planEmail, nullptr,
            DetectorMatchers::email);
        row("germanAddress", Category::address, germanAddress(), 0, planGermanAddress, nullptr,
            DetectorMatchers::germanAddress);
        row("englishAddress", Category::address, englishAddress(), 0, planEnglishAddress);
        t.back().head = DetectorMatchers::englishStreet;
        t.back().tail = std::make_unique<scan::LazyPattern>(englishAddressTail());
        labelled("labeledAddress", Category::address, uR"re((?i)\b(?:)re" + alternation(words::addressLabels) + uR"re()\h*[:=]\h*([^\r\n;.!?]+[0-9][a-z]?(?:[^\r\n;.!?]*[^\s\r\n;.!?])?))re",
                 planByItself<addressLabel, planLabeledAddressFrom>, addressLabel, planLabeledAddressFrom);
        // A number followed by one blank and another card-length number, in any grouping,
        // is one item of a list; followed by shorter digits it is the head of a longer group.
        row("card", Category::card, uR"re((?<![\p{L}\p{M}\p{N}])(?:[0-9][ \u00A0\u202F-]?){12,18}[0-9](?![\p{L}\p{M}\p{N}]|-[0-9]| (?!(?:[0-9][ \u00A0\u202F-]?){12,18}[0-9](?![\p{L}\p{M}\p{N}]|-[0-9]))[0-9]))re", 0, planCard, DetectorMatchers::card);
        labelled("labeledCard", Category::card, uR"re((?i)\b(?:)re" + alternation(words::cardLabels) + uR"re()\h*[:=#]?\h*((?:[0-9][ \u00A0\u202F-]?){12,18}[0-9])(?![0-9]))re",
                 planByItself<cardLabel, planLabeledCardFrom>, cardLabel, planLabeledCardFrom, DetectorMatchers::labeledCard);
        row("socialSecurity", Category::identifier, uR"re((?<![\p{L}\p{M}\p{N}])\d{3}-\d{2}-\d{4}(?![\p{L}\p{M}\p{N}]))re", 0, planSocialSecurity,
            nullptr, DetectorMatchers::socialSecurity);
        labelled("labeledIdentifier", Category::identifier, labeledIdentifier(), planLabeledIdentifier, identifierLabel,
                 planLabeledIdentifierFrom, DetectorMatchers::labeledIdentifier);
        // An ISO 8601 date-time ("2025-01-31T08:00:00.5+01:00") is one date, its time
        // and offset included; a time that runs into a word leaves the date alone.
        row("yearFirstDate", Category::date, uR"re((?<![\p{L}\p{M}\p{N}])(?:19|20)[0-9]{2}([./-])(?:0?[1-9]|1[0-2])\1(?:0?[1-9]|[12][0-9]|3[01])(?:T[0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]{1,9})?)?(?:Z|[+-][0-9]{2}(?::?[0-9]{2})?)?(?![\p{L}\p{M}\p{N}])|(?![\p{L}\p{M}\p{N}])|(?=T[0-9]{2}:[0-9]{2})))re", 0, planYearFirstDate, DetectorMatchers::yearFirstDate);
        row("dayFirstDate", Category::date, uR"re((?<![\p{L}\p{M}\p{N}])(?:0?[1-9]|[12][0-9]|3[01])([./-])(?:0?[1-9]|[12][0-9]|3[01])\1(?:[0-9]{4}|[0-9]{2})(?![\p{L}\p{M}\p{N}]))re", 0, planDayFirstDate, DetectorMatchers::dayFirstDate);
        row("writtenDate", Category::date, writtenDate(), 0, planWrittenDate, nullptr, DetectorMatchers::writtenDate);
        row("internationalPhone", Category::phone, uR"re((?<![\p{L}\p{M}\p{N}/-])(?:\+|00)[0-9]{1,3}(?:[\h.-]*\([0-9]{1,5}\))?[\h./-]*[0-9]{1,14}(?:[\h./-][0-9]{1,8}){0,4}(?![\p{L}\p{M}\p{N}/-]))re", 0, planInternationalPhone, DetectorMatchers::internationalPhone);
        row("nationalPhone", Category::phone, uR"re((?<![\p{L}\p{M}\p{N}/-])(?:\([0-9]{2,6}\)\h*[0-9]{2,8}|[0-9]{2,6}(?:\h*[./-]\h*|\h+)[0-9]{2,8})(?:(?:\h*[.-]\h*|\h+)[0-9]{1,8}){0,3}(?![\p{L}\p{M}\p{N}/-]))re", 0, planNationalPhone, DetectorMatchers::nationalPhone);
        labelled("labeledPhone", Category::phone, uR"re((?i)\b(?:)re" + alternation(words::phoneLabels) + uR"re()\h*[:=]\h*(\+?(?:\([0-9]{1,6}\)|[0-9])(?:[\h./()-]*[0-9]){5,17})(?![0-9]))re",
                 planByItself<phoneLabel, planLabeledPhoneFrom>, phoneLabel, planLabeledPhoneFrom);
        return t;
    }();
    return rows;
}

Evidence evidenceFor(Category c)
{
    switch (c) {
    case Category::url:
    case Category::email:
    case Category::card: return Evidence::structured;
    default: return Evidence::contextual;
    }
}

// ---- Row checks ----------------------------------------------------------------------

// Luhn over the ASCII digits; a number of one repeated digit never passes.
bool passesCardChecksum(std::u16string_view s)
{
    std::u16string digits;
    for (char16_t c : s)
        if (isAsciiDigit(c)) digits.push_back(c);
    if (std::all_of(digits.begin(), digits.end(), [&](char16_t c) { return c == digits.front(); }))
        return false;  // also fewer than 2 digits
    int sum = 0;
    int position = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
        const int d = *it - u'0';
        sum += position % 2 == 1 ? (d < 5 ? 2 * d : 2 * d - 9) : d;
    }
    return sum % 10 == 0;
}

bool acceptsPhone(std::u16string_view s, bool labelled)
{
    const auto digits = std::count_if(s.begin(), s.end(), isAsciiDigit);
    const bool international = s.starts_with(u"+") || s.starts_with(u"00");
    const long lower = labelled || international ? 7 : 9;
    return digits >= lower && digits <= 17;
}

bool isLetterOrNumber(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The length of a matched link without the sentence punctuation and unbalanced closing
// brackets that follow it in prose; none when what is left has no plausible host.
std::optional<int32_t> trimmedURLLength(std::u16string_view match)
{
    std::u16string_view span = match;
    while (!span.empty()) {
        const char16_t last = span.back();
        if (std::u16string_view(u".,;:!?'\u201D\u2019").find(last) != std::u16string_view::npos) {
            span.remove_suffix(1);
            continue;
        }
        const char16_t opener = last == u')' ? u'(' : last == u']' ? u'[' : last == u'}' ? u'{' : 0;
        if (!opener) break;
        const auto closers = std::count(span.begin(), span.end(), last);
        const auto openers = std::count(span.begin(), span.end(), opener);
        if (openers >= closers) break;
        span.remove_suffix(1);
    }

    std::u16string_view host;
    if (match.find(u"://") != std::u16string_view::npos) {
        // The second non-empty piece between slashes: "https:" "host" "path" ...
        int piece = 0;
        size_t i = 0;
        while (i < span.size()) {
            const size_t slash = std::min(span.find(u'/', i), span.size());
            if (slash > i && ++piece == 2) {
                host = span.substr(i, slash - i);
                break;
            }
            i = slash + 1;
        }
        if (host.empty()) return std::nullopt;
    } else if (text::lower(match.substr(0, 4)) == u"www.") {
        if (span.size() <= 4) return std::nullopt;
        host = span.substr(4);
    } else {
        if (span.empty()) return std::nullopt;
        host = span;
    }
    UChar32 first;
    U16_GET(host.data(), 0, 0, int32_t(host.size()), first);
    if (first != u'[' && !isLetterOrNumber(first)) return std::nullopt;
    return int32_t(span.size());
}

// Forms and tables put a label in one cell and its value in the next, and the Word
// reader ends every cell with a line feed: a label that ends its line takes a value that
// stands alone on the next line, as if the two stood on one line.
// The row's plan on the whole text also holds every place where a match can start in the
// joined lines: the joining only turns a line break into blanks, which the planner's
// words and the white space it skips between them do not tell apart.
void addValuesBelowLabels(const Pattern& row, const scan::TextIndex& index, const scan::Plan& plan,
                          std::vector<RedactionCandidate>& out)
{
    // The words a label can end with; the expression decides the rest.
    static const scan::Vocabulary lastWords = [] {
        std::vector<std::u16string> keys = foldedWords(words::identifierWords);
        for (const std::u16string& k : foldedWords(words::numberWords)) keys.push_back(k);
        for (std::u16string_view w : {u"nr", u"nummer", u"invoice", u"rechnung", u"identifikationsnummer", u"idnr",
                                      u"number", u"license", u"licence", u"security"})
            keys.emplace_back(w);
        return scan::Vocabulary(keys);
    }();
    const std::u16string_view text = index.text();
    const int32_t n = index.length();
    const std::vector<TextIndex::Word>& words = index.words();
    scan::ClusterAligner align(text);
    // The label's end never lies before the last line break, so the word that ends there
    // is found by walking the words forward with the lines.
    auto word = words.begin();
    for (int32_t at : index.lineBreaks()) {
        if (at > 0 && text[size_t(at)] == u'\n' && text[size_t(at - 1)] == u'\r') continue;  // CR LF: seen at CR
        const int32_t after = text[size_t(at)] == u'\r' && at + 1 < n && text[size_t(at + 1)] == u'\n' ? at + 2 : at + 1;
        int32_t end = at;
        while (end > 0 && scan::isHorizontalSpace(text[size_t(end - 1)])) --end;
        if (end > 0 && isOneOf(text[size_t(end - 1)], u":=#.")) --end;
        while (end > 0 && scan::isHorizontalSpace(text[size_t(end - 1)])) --end;
        while (word != words.end() && word->end < end) ++word;
        if (word == words.end() || word->end != end || !lastWords.contains(index, *word) || after >= n) continue;
        const TextRange below = index.lineAt(after);
        const auto value = text::contentRange(text, below);
        if (!value) continue;
        const int32_t from = index.lineAt(at > 0 ? at - 1 : at).location;
        std::vector<int32_t> starts;
        for (auto s = std::lower_bound(plan.starts.begin(), plan.starts.end(), from);
             s != plan.starts.end() && *s < value->end(); ++s)
            starts.push_back(*s - from);
        if (starts.empty()) continue;
        std::u16string joined(text.substr(size_t(from), size_t(value->end() - from)));
        for (int32_t i = at; i < after; ++i) joined[size_t(i - from)] = u' ';
        const int32_t length = int32_t(joined.size());
        scan::forEachMatch(row.expression->get(), joined, scan::startsFromRuns(std::move(starts)), {0, length},
                           [&](icu::RegexMatcher& m) {
            const auto r = text::groupRange(m, row.value);
            if (r && r->location + from >= after && r->end() + from == value->end())
                out.push_back(RedactionCandidate::automatic(align({r->location + from, r->length}), row.category,
                                                            evidenceFor(row.category)));
        });
    }
}

// The planned starts tried one after another, none inside the last match, as
// scan::forEachMatch tries them.
void forEachMatchByHand(DetectorMatchers::Matcher byHand, std::u16string_view text, const scan::Plan& plan,
                        const std::function<void(TextRange)>& fn)
{
    int32_t lastEnd = 0;
    for (int32_t start : plan.starts) {
        if (start < lastEnd || size_t(start) >= text.size()) continue;
        if (const std::optional<TextRange> r = byHand(text, start)) {
            fn(*r);
            lastEnd = r->end();
        }
    }
}

// The label words of one text, found for every labelled row by whichever of their jobs
// first needs them.
class SharedLabelWords {
public:
    explicit SharedLabelWords(const TextIndex& index) : index_(index) {}

    const LabelWords& of(LabelList list)
    {
        std::call_once(made_, [&] { words_ = labelWords(index_, (1u << kLabelLists) - 1); });
        return words_[list];
    }

private:
    const TextIndex& index_;
    std::once_flag made_;
    std::array<LabelWords, kLabelLists> words_;
};

std::vector<RedactionCandidate> rowMatches(const Pattern& row, const scan::TextIndex& index,
                                           SharedLabelWords* labels = nullptr)
{
    std::vector<RedactionCandidate> out;
    const scan::Plan plan =
        labels && row.planFromLabels ? row.planFromLabels(index, labels->of(row.labels)) : row.plan(index);
    if (plan.none()) return out;
    const std::u16string_view text = index.text();
    scan::ClusterAligner align(text);
    const Evidence evidence = evidenceFor(row.category);
    auto add = [&](TextRange r) {
        const std::u16string_view value = text::slice(text, r);
        switch (row.category) {
        case Category::phone:
            if (!acceptsPhone(value, row.value == 1)) return;
            break;
        case Category::url:
            if (auto length = trimmedURLLength(value)) r.length = *length;
            else return;
            break;
        case Category::card:
            if (row.value == 0 && !passesCardChecksum(value)) return;
            break;
        default: break;
        }
        out.push_back(RedactionCandidate::automatic(align(r), row.category, evidence));
    };
    if (row.byHand && plan.kind == scan::Plan::Kind::starts) {
        forEachMatchByHand(row.byHand, text, plan, add);
    } else if (row.head && plan.kind == scan::Plan::Kind::starts) {
        DetectorMatchers::forEachMatchWithTail(row.expression->get(), row.head, row.tail->get(), text, plan.starts, add);
    } else if (row.judge && plan.kind == scan::Plan::Kind::starts) {
        DetectorMatchers::forEachMatch(row.expression->get(), row.judge, text, plan.starts, add, row.value);
    } else if (row.judge && plan.kind == scan::Plan::Kind::windows) {
        DetectorMatchers::forEachMatchInWindows(row.expression->get(), row.judge, text, plan.windows, add);
    } else {
        scan::forEachMatch(row.expression->get(), text, plan, {0, index.length()}, [&](icu::RegexMatcher& m) {
            if (std::optional<TextRange> r = text::groupRange(m, row.value)) add(*r);
        });
    }
    if (row.plan == planLabeledIdentifier) addValuesBelowLabels(row, index, plan, out);
    return out;
}

std::vector<RedactionCandidate> ibans(const scan::TextIndex& index)
{
    std::vector<RedactionCandidate> out;
    const scan::Plan plan = planIbanPrefix(index);
    if (plan.none()) return out;
    const std::u16string_view text = index.text();
    scan::ClusterAligner align(text);
    forEachMatchByHand(DetectorMatchers::ibanPrefix, text, plan, [&](TextRange prefix) {
        if (auto r = ibanRange(prefix.location, text))
            out.push_back(RedactionCandidate::automatic(align(*r), Category::iban, Evidence::structured));
    });
    return out;
}

} // namespace

void addJobs(DetectionJobs& jobs, const scan::TextIndex& index, CategorySet enabled, const NameTagger& tagger)
{
    if (enabled.empty()) return;
    const TextRange whole{0, index.length()};
    const auto labels = std::make_shared<SharedLabelWords>(index);
    for (const Pattern& row : patterns())
        if (enabled.contains(row.category))
            jobs.add([&index, &row, labels] { return rowMatches(row, index, labels.get()); });
    if (enabled.contains(Category::amount))
        jobs.add([&index, whole] { return RedactionAmounts::find(index, whole); });
    if (enabled.contains(Category::iban)) jobs.add([&index] { return ibans(index); });
    if (enabled.contains(Category::person)) {
        RedactionNames::addJobs(jobs, index, tagger);
        jobs.add([&index, whole] { return RedactionBusiness::signoffNames(index, whole); });
    }
    if (enabled.contains(Category::organization))
        // Among the longest jobs: it starts first.
        jobs.add([&index, whole] { return RedactionBusiness::organizations(index, whole); }, DetectionJobs::Start::first);
}

std::vector<RedactionCandidate> find(const scan::TextIndex& index, CategorySet enabled, const NameTagger& tagger)
{
    DetectionJobs jobs;
    addJobs(jobs, index, enabled, tagger);
    return jobs.run(0);
}

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled, const NameTagger& tagger)
{
    const scan::TextIndex index(text);
    return find(index, enabled, tagger);
}

std::pair<const icu::RegexPattern*, const icu::RegexPattern*> englishAddressParts()
{
    for (const Pattern& row : patterns())
        if (row.tail) return {&row.expression->get(), &row.tail->get()};
    return {};
}

std::vector<scan::PlannedPattern> plannedPatterns()
{
    std::vector<scan::PlannedPattern> out;
    for (const auto& row : patterns()) out.push_back({row.name, &row.expression->get(), row.plan});
    out.push_back({"ibanPrefix", &ibanPrefix(), planIbanPrefix});
    return out;
}

} // namespace hushmark::RedactionDetectors
