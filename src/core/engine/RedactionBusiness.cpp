#include "core/engine/RedactionBusiness.h"

#include "core/engine/Concurrency.h"
#include "core/engine/FoldedKeywords.h"
#include "core/engine/OrganizationScanners.h"
#include "core/engine/PatternScan.h"
#include "core/engine/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

namespace hushmark::RedactionBusiness {

namespace {

using Evidence = RedactionCandidate::Evidence;

// Calls fn for every match inside range. The range acts like the platform's default
// search range: opaque to look-around, with ^ and $ anchoring at its ends. Over the
// whole text the pattern's planner picks the places to try.
void forEachMatchIn(const scan::PlannedPattern& pattern, const scan::TextIndex& index, TextRange range,
                    scan::ScanMode mode, const std::function<void(icu::RegexMatcher&)>& fn)
{
    const std::u16string_view text = index.text();
    const int32_t n = int32_t(text.size());
    const int32_t start = std::clamp(range.location, 0, n);
    const int32_t end = std::clamp(range.end(), start, n);
    if (start == 0 && end == n) {
        scan::forEachMatch(pattern, index, mode, fn);
        return;
    }
    const icu::UnicodeString view = text::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.expression().matcher(view, status));
    if (U_FAILURE(status) || !m) return;
    m->region(start, end, status);
    if (U_FAILURE(status)) return;
    while (true) {
        status = U_ZERO_ERROR;
        if (!m->find(status) || U_FAILURE(status)) return;
        fn(*m);
    }
}

// The word characters beyond ASCII: letters, marks and numbers.
bool isWordCharacterBeyondAscii(std::u16string_view text, int32_t pos, int32_t limit, int32_t& next)
{
    UChar32 c;
    next = pos;
    U16_NEXT(text.data(), next, limit, c);
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The ASCII units of words as the word pattern sees them: letters, digits and "_". A
// table, as the search for repeated names asks at nearly every unit between words.
constexpr std::array<bool, 128> kAsciiWordUnits = [] {
    std::array<bool, 128> units{};
    for (char16_t c = 0; c < 0x80; ++c)
        units[c] = ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    return units;
}();

// Whether the character at pos (before limit) belongs to a word as the word pattern sees
// it: a letter, mark, number or "_". next is where the character ends.
inline bool isWordCharacter(std::u16string_view text, int32_t pos, int32_t limit, int32_t& next)
{
    const char16_t unit = text[size_t(pos)];
    if (unit >= 0x80) return isWordCharacterBeyondAscii(text, pos, limit, next);
    next = pos + 1;
    return kAsciiWordUnits[unit];
}

// The ASCII units a set of keys opens with. ASCII folds to ASCII, so a word opening with
// an ASCII unit can only have one of the keys when that unit in lower case is one of
// these; a word opening beyond ASCII may fold to anything.
class KeyOpeners {
public:
    void add(std::u16string_view key)
    {
        if (!key.empty() && key.front() < 0x80) units_.set(key.front());
    }
    bool mayOpen(char16_t first) const { return first >= 0x80 || units_[text::asciiLower(first)]; }

private:
    std::bitset<128> units_;
};

// The first two units of a set of keys, for the words read apart from the index's, which
// would be folded to be looked up: ASCII folds to ASCII, so an ASCII word of one unit can
// only be a key of that unit in lower case, and one that goes on in ASCII only a key that
// opens with both units in lower case.
class KeyOpenings {
public:
    void add(std::u16string_view key)
    {
        if (key.size() == 1 && key[0] < 0x80) single_.set(key[0]);
        if (key.size() >= 2 && key[0] < 0x80 && key[1] < 0x80) pairs_.set(size_t(key[0]) * 128 + key[1]);
    }
    bool mayOpen(std::u16string_view text, TextRange word) const
    {
        const char16_t first = text[size_t(word.location)];
        if (first >= 0x80) return true;
        if (word.length == 1) return single_[text::asciiLower(first)];
        const char16_t second = text[size_t(word.location) + 1];
        return second >= 0x80 || pairs_[size_t(text::asciiLower(first)) * 128 + text::asciiLower(second)];
    }

private:
    std::bitset<128> single_;
    std::bitset<128 * 128> pairs_;
};

// Whether the character before pos (after 0) belongs to a word as the word pattern sees it.
bool isWordCharacterBefore(std::u16string_view text, int32_t pos)
{
    const char16_t unit = text[size_t(pos - 1)];
    if (unit < 0x80) return kAsciiWordUnits[unit];
    UChar32 c;
    U16_PREV(text.data(), 0, pos, c);
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The first of the words that starts at or after pos.
std::vector<scan::TextIndex::Word>::const_iterator firstWordFrom(const std::vector<scan::TextIndex::Word>& words, int32_t pos)
{
    return std::lower_bound(words.begin(), words.end(), pos,
                            [](const scan::TextIndex::Word& word, int32_t p) { return word.start < p; });
}

std::vector<std::u16string_view> splitAtWhiteSpace(std::u16string_view s)
{
    std::vector<std::u16string_view> pieces;
    int32_t start = -1;
    for (const text::CodePoint c : text::codePoints(s)) {
        const int32_t at = c.start;
        if (text::isWhiteSpace(c.value)) {
            if (start >= 0) pieces.push_back(s.substr(size_t(start), size_t(at - start)));
            start = -1;
        } else if (start < 0) {
            start = at;
        }
    }
    if (start >= 0) pieces.push_back(s.substr(size_t(start)));
    return pieces;
}

// The words as alternatives, with full stops escaped.
std::u16string alternatives(std::span<const std::u16string_view> words)
{
    std::u16string out;
    for (std::u16string_view word : words) {
        if (!out.empty()) out += u'|';
        for (char16_t c : word) {
            if (c == u'.') out += u'\\';
            out += c;
        }
    }
    return out;
}

// The titles before a name as alternatives, each with its optional full stop.
std::u16string titles()
{
    std::u16string out;
    for (const OrganizationScanners::SignoffTitle& title : OrganizationScanners::kSignoffTitles) {
        if (!out.empty()) out += u'|';
        out += title.word;
        if (title.fullStop) out += uR"re(\.?)re";
    }
    return out;
}

// ---- Sign-offs ----

const std::u16string kSignoffWord = uR"re((?:\p{Lu}[\p{L}\p{M}]*(?:['\u2019-]\p{L}[\p{L}\p{M}]*)*|\p{Lu}\.))re";

const scan::LazyPattern& signoffPattern()
{
    static const scan::LazyPattern pattern([] {
        const std::u16string name = kSignoffWord + uR"re((?:\h+(?:(?:)re" +
                                    alternatives(OrganizationScanners::kSignoffJoiners) + uR"re()\h+){0,2})re" +
                                    kSignoffWord + u"){0,3}";
        // The closing phrases are in free-spacing mode, one alternative per line.
        const std::u16string phrases = uR"re((?ix:
              (?:best|kind(?:est)?|warm(?:est)?|many)\h+(?:regards|wishes|thanks)
            | best
            | regards
            | cheers
            | sincerely(?:\h+yours)?
            | yours\h+(?:sincerely|truly|faithfully)
            | thank\h+you
            | thanks
            | mit\h+freundlichen\h+gr(?:\u00fc|ue)(?:\u00df|ss)en
            | (?:vielen\h+dank\h+und\h+)?(?:(?:freundliche|herzliche|beste|viele|liebe|sch\u00f6ne)\h+)?gr(?:\u00fc|ue)(?:\u00df|ss)e
            | vielen\h+dank
            | mfg
            | lg
            | vg
        ))re";
        return uR"re((?m)^\h*)re" + phrases +
               uR"re((?:\h*[,!:]\h+|\h*[,!:]?\h*\R(?:\h*\R)?\h*)(?:(?i:)re" + titles() + uR"re()\h+){0,3}()re" +
               name + uR"re()(?=[.,]?\h*$))re";
    }());
    return pattern;
}

// Words that show a closing line is signed by a company or is no signature at all.
const std::unordered_set<std::u16string>& nonSignoffNames()
{
    static const std::unordered_set<std::u16string> words = {
        u"company", u"email", u"firma", u"gmbh", u"inc", u"kind", u"limited", u"ltd", u"phone",
        u"regards", u"team", u"thank", u"thanks", u"the", u"unternehmen", u"wishes", u"you"};
    return words;
}

// ---- Organizations ----

const std::u16string kOrganizationWord =
    uR"re((?:(?:\p{Ll}[\p{Ll}\p{M}]{0,20})?[\p{Lu}\p{N}][\p{L}\p{M}\p{N}'\u2019&+_-]{0,39}))re";
// One to five words, joined by blanks and optionally "&", "+", "de" or "von".
const std::u16string kOrganizationName =
    kOrganizationWord + uR"re((?:\h+(?:(?:&|\+|de|von)\h+)?)re" + kOrganizationWord + u"){0,4}";

// OrganizationScanners::legalOrganizationAt matches the same by hand.
const scan::LazyPattern& legalOrganizationPattern()
{
    static const scan::LazyPattern pattern(
        uR"re((?<![\p{L}\p{M}\p{N}_@./-])()re" + kOrganizationName +
        uR"re()(?:\h*,\h*|\h+)(?:(?i:GmbH\h*&\h*Co\.?\h*KG|UG\h*\(haftungsbeschr\u00e4nkt\)|GmbH|Inc(?:orporated)?|Ltd|Limited|Corp(?:oration)?)|)re" +
        alternatives(OrganizationScanners::kExactCaseForms) + uR"re()(?![\p{L}\p{M}\p{N}_]))re");
    return pattern;
}

const scan::LazyPattern& organizationLabelPattern()
{
    static const scan::LazyPattern pattern(
        uR"re((?m)^\h*(?i:team|firma|company|unternehmen|organisation|organization)(?:\h*[:=]\h*|\h+)()re" +
        kOrganizationName + uR"re()(?=\h*(?:[.!;|]|$)))re");
    return pattern;
}

const scan::LazyPattern& inlineTeamPattern()
{
    static const scan::LazyPattern pattern(uR"re((?<![\p{L}\p{M}\p{N}_])Team\h+()re" + kOrganizationName + u")");
    return pattern;
}

// The leading labels, each followed by blanks or the end; for the whole-text scan.
const icu::RegexPattern& leadingLabelPattern()
{
    static const auto pattern = text::compileBuiltin(uR"re(^(?:(?i:)re" +
                                                     alternatives(OrganizationScanners::kLeadingLabels) +
                                                     uR"re()(?:\h+|$))+)re");
    return *pattern;
}

const icu::RegexPattern& wordPattern()
{
    static const auto pattern = text::compileBuiltin(uR"re([\p{L}\p{M}\p{N}_]+)re");
    return *pattern;
}

// First words that make a "name" a generic phrase rather than a company.
const scan::Vocabulary& genericNames()
{
    static const scan::Vocabulary words = {
        u"address", u"building", u"contact", u"details", u"email", u"everyone", u"meeting", u"members",
        u"message", u"overview", u"phone", u"please", u"policy", u"schedule", u"team", u"update", u"updates"};
    return words;
}

// What eligibleBrand asks of every ASCII unit, from the engine's own answers, once: most
// names are ASCII.
struct AsciiClasses {
    std::array<bool, 128> whiteSpace{};
    std::array<bool, 128> letter{};
    static const AsciiClasses& get()
    {
        static const AsciiClasses classes = [] {
            AsciiClasses c;
            for (char16_t u = 0; u < 0x80; ++u) {
                c.whiteSpace[u] = text::isWhiteSpace(u);
                c.letter[u] = (U_GET_GC_MASK(u) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
            }
            return c;
        }();
        return classes;
    }
};

bool hasLetter(std::u16string_view s)
{
    const AsciiClasses& ascii = AsciiClasses::get();
    const int32_t n = int32_t(s.size());
    for (int32_t i = 0; i < n;) {
        if (s[size_t(i)] < 0x80) {
            if (ascii.letter[s[size_t(i++)]]) return true;
            continue;
        }
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) return true;
    }
    return false;
}

// Lower case maps no character to white space or from it, so the first word of the
// lowered name is its first word lowered; an ASCII word is lowered unit by unit.
bool eligibleBrand(std::u16string_view name)
{
    if (!hasLetter(name)) return false;
    const AsciiClasses& ascii = AsciiClasses::get();
    const int32_t n = int32_t(name.size());
    int32_t start = -1;
    int32_t end = n;
    bool beyondAscii = false;
    for (int32_t i = 0; i < n;) {
        const int32_t at = i;
        UChar32 c = name[size_t(i)];
        if (c < 0x80) ++i;
        else U16_NEXT(name.data(), i, n, c);
        const bool blank = c < 0x80 ? ascii.whiteSpace[size_t(c)] : text::isWhiteSpace(c);
        if (blank) {
            if (start < 0) continue;
            end = at;
            break;
        }
        if (start < 0) start = at;
        beyondAscii = beyondAscii || c >= 0x80;
    }
    if (start < 0) return true;
    const std::u16string_view first = name.substr(size_t(start), size_t(end - start));
    std::u16string lowered;
    if (beyondAscii) {
        lowered = text::lower(first);
    } else {
        lowered.assign(first);
        for (char16_t& u : lowered) u = text::asciiLower(u);
    }
    return !genericNames().contains(lowered);
}

// The length of the leading labels at the start of s (0 when none).
int32_t leadingLabelLength(std::u16string_view s, scan::ScanMode mode)
{
    if (mode == scan::ScanMode::planned) return OrganizationScanners::leadingLabelsLength(s);
    std::optional<TextRange> r;
    text::forEachMatch(leadingLabelPattern(), s, [&](icu::RegexMatcher& m) {
        r = text::groupRange(m);
        return false;
    });
    return r && r->location == 0 ? r->length : 0;
}

// Each ASCII character but CR before LF is a grapheme of its own.
int32_t graphemeCount(std::u16string_view s)
{
    if (std::all_of(s.begin(), s.end(), [](char16_t u) { return u < 0x80 && u != u'\r'; })) return int32_t(s.size());
    const text::Graphemes g(s);
    int32_t count = 0;
    for (int32_t pos = 0; pos < int32_t(s.size()); pos = g.clusterAt(pos).end()) ++count;
    return count;
}

// Found ranges without exact duplicates, in the order found. The ranges seen are kept in
// an open-addressed table, at most half full: thousands are added, most of them new.
class RangeSet {
public:
    void add(TextRange r)
    {
        if (2 * (order_.size() + 1) > slots_.size()) grow();
        if (insert(r)) order_.push_back(r);
    }
    const std::vector<TextRange>& ranges() const { return order_; }

private:
    static constexpr uint64_t kEmpty = UINT64_MAX;  // no range has both its numbers at -1

    bool insert(TextRange r)
    {
        const uint64_t key = uint64_t(uint32_t(r.location)) << 32 | uint32_t(r.length);
        const size_t mask = slots_.size() - 1;
        size_t i = size_t((key * 0x9E3779B97F4A7C15) >> (64 - bits_));  // the top bits of a multiplicative hash
        for (; slots_[i] != kEmpty; i = (i + 1) & mask)
            if (slots_[i] == key) return false;
        slots_[i] = key;
        return true;
    }
    void grow()
    {
        bits_ = bits_ == 0 ? 6 : bits_ + 1;
        slots_.assign(size_t(1) << bits_, kEmpty);
        for (TextRange r : order_) insert(r);
    }

    int bits_ = 0;
    std::vector<uint64_t> slots_;
    std::vector<TextRange> order_;
};

// A long text is searched in a few pieces side by side: a thread done with its own job
// early takes up a piece of this one.
size_t pieceCount(size_t units)
{
    return units < concurrency::kWorthwhileFrom ? 1 : 8;
}

// Where a long text is cut into pieces that are searched side by side: after a line
// break, where no word runs across.
std::vector<int32_t> pieceBounds(std::u16string_view text, size_t pieces)
{
    const int32_t n = int32_t(text.size());
    std::vector<int32_t> bounds{0};
    for (size_t k = 1; k < pieces; ++k) {
        const size_t from = std::max(size_t(bounds.back()), text.size() * k / pieces);
        const size_t lineBreak = text.find(u'\n', from);
        if (lineBreak == std::u16string_view::npos) break;
        bounds.push_back(int32_t(lineBreak + 1));
    }
    bounds.push_back(n);
    return bounds;
}

// One found name: its full case folding, which the text's folding must spell, and for
// the whole-text scan the case-insensitive literal that ICU compares the same way.
struct BrandLiteral {
    std::u16string folded;
    bool opensWithKey = false;  // folded begins with its group's key
    std::unique_ptr<icu::RegexPattern> literal;
};

// The found names whose first word has one case folding, the key a word of the text is
// looked up by.
struct BrandGroup {
    std::u16string key;
    uint32_t hash = 0;            // scan::keyHash(key)
    std::vector<size_t> members;  // the literals, in the order found
    // For the planned scan: what follows the key in the names that open with it, in the
    // order found.
    OrganizationScanners::FoldedLiterals rests;
};

// The found names grouped by their keys, in an open-addressed table of the keys' hashes:
// a word of the text comes with its key's hash from the index.
class BrandLiterals {
public:
    std::vector<BrandLiteral> literals;
    std::vector<BrandGroup> groups;
    // Most words fail these cheap tests: the keys' openings, and a bit every key's hash sets.
    KeyOpeners openers;
    KeyOpenings openings;  // for words that are none of the index's
    bool keysOpenOnlyIndexWords = true;
    // For the planned scan, most of the others fail this one on the units after the word.
    OrganizationScanners::RestOpenings restOpenings;

    void add(std::u16string key, BrandLiteral literal)
    {
        const uint32_t hash = scan::keyHash(key);
        const BrandGroup* found = find(key, hash);
        size_t g = found ? size_t(found - groups.data()) : groups.size();
        if (!found) {
            groups.push_back({std::move(key), hash, {}});
            if (2 * groups.size() >= slots_.size()) {
                rehash();
            } else {
                slots_[freeSlot(hash)] = uint32_t(g);
            }
            const std::u16string& added = groups.back().key;
            if (!added.empty()) {
                openers.add(added);
                openings.add(added);
                if (!OrganizationScanners::opensOnlyIndexWords(added)) keysOpenOnlyIndexWords = false;
                keyHashes_[hash % kHashBits] = true;
            }
        }
        groups[g].members.push_back(literals.size());
        literals.push_back(std::move(literal));
    }

    bool mayHold(uint32_t hash) const { return keyHashes_[hash % kHashBits]; }

    // The group of key, whose hash is given; null when none.
    const BrandGroup* find(std::u16string_view key, uint32_t hash) const
    {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
            const BrandGroup& group = groups[slots_[i]];
            // std::equal compares the units as memory, cheaper than the traits' loop.
            if (group.hash == hash && group.key.size() == key.size() &&
                std::equal(key.begin(), key.end(), group.key.begin()))
                return &group;
        }
        return nullptr;
    }

private:
    static constexpr size_t kHashBits = 4096;
    static constexpr uint32_t kEmpty = UINT32_MAX;

    void rehash()
    {
        slots_.assign(std::bit_ceil(std::max<size_t>(16, 4 * groups.size())), kEmpty);
        for (size_t g = 0; g < groups.size(); ++g) slots_[freeSlot(groups[g].hash)] = uint32_t(g);
    }
    size_t freeSlot(uint32_t hash) const
    {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i] != kEmpty) i = (i + 1) & mask;
        return i;
    }

    std::vector<uint32_t> slots_;  // group numbers; a power of two, at most half used
    std::bitset<kHashBits> keyHashes_;
};

// The case folding of the name's first word (empty when it has none).
std::u16string firstWordKey(std::u16string_view name, scan::ScanMode mode)
{
    std::optional<TextRange> word;
    if (mode == scan::ScanMode::planned) {
        const int32_t n = int32_t(name.size());
        int32_t start = 0;
        int32_t next = 0;
        while (start < n && !isWordCharacter(name, start, n, next)) start = next;
        int32_t end = start;
        while (end < n && isWordCharacter(name, end, n, next)) end = next;
        if (end > start) word = TextRange{start, end - start};
    } else {
        text::forEachMatch(wordPattern(), name, [&](icu::RegexMatcher& m) {
            word = text::groupRange(m);
            return false;
        });
    }
    std::u16string key;
    if (word) OrganizationScanners::foldInto(text::slice(name, *word), key);
    return key;
}

// The names of three or more characters, grouped by their first word's key; compiled to
// literals only for the whole-text scan.
BrandLiterals collectBrandLiterals(const std::vector<std::u16string>& names, scan::ScanMode mode)
{
    BrandLiterals brands;
    for (const auto& name : names) {
        if (graphemeCount(name) < 3) continue;
        const std::u16string key = firstWordKey(name, mode);
        BrandLiteral brand;
        OrganizationScanners::foldInto(name, brand.folded);
        brand.opensWithKey = brand.folded.starts_with(key);
        if (mode == scan::ScanMode::wholeText) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError;
            brand.literal.reset(icu::RegexPattern::compile(icu::UnicodeString(name.data(), int32_t(name.size())),
                                                           UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE, parseError,
                                                           status));
            if (U_FAILURE(status) || !brand.literal) continue;
        }
        brands.add(key, std::move(brand));
    }
    if (mode == scan::ScanMode::planned) {
        for (BrandGroup& group : brands.groups) {
            std::vector<std::u16string_view> rests;
            for (size_t l : group.members) {
                const BrandLiteral& name = brands.literals[l];
                if (!name.opensWithKey) continue;
                rests.push_back(std::u16string_view(name.folded).substr(group.key.size()));
                brands.restOpenings.add(group.hash, rests.back());
            }
            group.rests = OrganizationScanners::FoldedLiterals(rests);
        }
    }
    return brands;
}

// What one piece of the text needs for itself while its words are looked up.
struct BrandPiece {
    std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;  // by literal, made on first use
    std::u16string folded;
    std::vector<OrganizationScanners::FoldedLiterals::End> ends;
    std::optional<text::Graphemes> g;
    std::vector<TextRange> hits;
};

// Looks up words of one text among the found names: a hit is a name starting at the
// word and ending where no word runs on.
class BrandSearch {
public:
    BrandSearch(const scan::TextIndex& index, const BrandLiterals& brands, TextRange range, scan::ScanMode mode)
        : index_(index),
          text_(index.text()),
          brands_(brands),
          view_(text::alias(text_)),
          n_(int32_t(text_.size())),
          searchEnd_(std::min(range.end(), n_)),
          planned_(mode == scan::ScanMode::planned)
    {
    }

    void visit(BrandPiece& piece, TextRange word) const
    {
        if (!mayOpenKey(word.location)) return;
        const scan::TextIndex::Word* w = index_.wordStartingAt(word.location);
        if (w && w->end == word.end()) {
            if (mayHold(w->keyHash, word.end())) lookUp(piece, word, index_.key(*w), w->keyHash);
            return;
        }
        visitFolded(piece, word);
    }

    // Visits the words in [from, to), which no word runs across, as the word pattern finds
    // them, in text order. Every letter opens or continues one of the index's words, whose
    // keys serve whenever a word is one of them. A word may also open with a number, a
    // mark, "_" or a letter that extends a grapheme: the text between the index's words is
    // read for such words only when a key could be the folding of one.
    void visitWords(BrandPiece& piece, int32_t from, int32_t to) const
    {
        const bool readGaps = !brands_.keysOpenOnlyIndexWords;
        const std::vector<scan::TextIndex::Word>& words = index_.words();
        int32_t pos = from;  // the words before it are visited
        for (auto w = firstWordFrom(words, from); w != words.end() && w->start < to; ++w) {
            if (readGaps) {
                pos = visitGap(piece, pos, w->start, to);
                if (w->start < pos) continue;  // inside a word that opens before it
            } else if (!mayOpenKey(w->start) || (w->start > from && isWordCharacterBefore(text_, w->start))) {
                continue;
            }
            int32_t end = w->end;
            int32_t next;
            const bool runsOn = end < to && isWordCharacter(text_, end, to, next);
            if (runsOn) {
                end = next;
                while (end < to && isWordCharacter(text_, end, to, next)) end = next;
            }
            pos = end;
            if (runsOn) visitFolded(piece, {w->start, end - w->start});
            // The hash's bit first: it turns most words away without reading the text.
            else if (mayHold(w->keyHash, end) && mayOpenKey(w->start))
                lookUp(piece, {w->start, end - w->start}, index_.key(*w), w->keyHash);
        }
        if (readGaps) visitGap(piece, pos, to, to);
    }

private:
    bool mayOpenKey(int32_t pos) const { return brands_.openers.mayOpen(text_[size_t(pos)]); }
    // Whether a word whose key has the hash and that ends at end may be a group's key and
    // be followed by one of its names' rests.
    bool mayHold(uint32_t hash, int32_t end) const
    {
        return brands_.mayHold(hash) && (!planned_ || brands_.restOpenings.mayFollow(hash, text_, end, searchEnd_));
    }

    // Visits the words that open between pos and end, where no index word lies; returns
    // where reading stopped, past end when such a word runs on into an index word.
    int32_t visitGap(BrandPiece& piece, int32_t pos, int32_t end, int32_t to) const
    {
        int32_t next;
        while (pos < end) {
            if (!isWordCharacter(text_, pos, to, next)) {
                pos = next;
                continue;
            }
            const int32_t start = pos;
            while (pos < to && isWordCharacter(text_, pos, to, next)) pos = next;
            visitFolded(piece, {start, pos - start});
        }
        return pos;
    }

    // The callers turn most words away by the key hashes' bits first, without a call.
    void lookUp(BrandPiece& piece, TextRange word, std::u16string_view key, uint32_t hash) const
    {
        const BrandGroup* group = brands_.find(key, hash);
        if (!group) return;
        if (planned_) {
            lookUpPlanned(piece, word, *group);
            return;
        }
        for (size_t l : group->members) {
            const std::optional<TextRange> hit = nameAt(piece, l, word);
            if (!hit || hit->location != word.location) continue;
            if (!piece.g) piece.g.emplace(text_);
            if (hit->end() == n_ || !text::touchesWord(text_, *piece.g, hit->end())) piece.hits.push_back(*hit);
        }
    }

    // The names of the group that match at the word, whose folding is the group's key:
    // what follows the key in each compared at once after the word, the hits kept in the
    // order found.
    // Where a name's folding does not open with the key (the name opens with a sign), the
    // comparison could only end inside the word, which is no hit.
    void lookUpPlanned(BrandPiece& piece, TextRange word, const BrandGroup& group) const
    {
        if (word.end() > searchEnd_) return;
        piece.ends.clear();
        group.rests.appendEnds(text_, word.end(), searchEnd_, piece.ends);
        if (piece.ends.size() > 1)
            std::sort(piece.ends.begin(), piece.ends.end(),
                      [](const auto& a, const auto& b) { return a.literal < b.literal; });
        for (const OrganizationScanners::FoldedLiterals::End& end : piece.ends) {
            const TextRange hit{word.location, end.end - word.location};
            if (!piece.g) piece.g.emplace(text_);
            if (hit.end() == n_ || !text::touchesWord(text_, *piece.g, hit.end())) piece.hits.push_back(hit);
        }
    }

    // A word that is none of the index's words (one that opens with no letter, or runs on
    // past one), its key folded here.
    void visitFolded(BrandPiece& piece, TextRange word) const
    {
        if (!brands_.openings.mayOpen(text_, word)) return;
        const std::u16string_view key = folded(piece, word);
        const uint32_t hash = scan::keyHash(key);
        if (mayHold(hash, word.end())) lookUp(piece, word, key, hash);
    }

    // The word's case folding, in the piece's buffer.
    std::u16string_view folded(BrandPiece& piece, TextRange word) const
    {
        OrganizationScanners::foldInto(text::slice(text_, word), piece.folded);
        return piece.folded;
    }

    // Where literal l matches at the word, by the literal's matcher for this piece.
    std::optional<TextRange> nameAt(BrandPiece& piece, size_t l, TextRange word) const
    {
        const BrandLiteral& name = brands_.literals[l];
        UErrorCode status = U_ZERO_ERROR;
        if (piece.matchers.empty()) piece.matchers.resize(brands_.literals.size());
        std::unique_ptr<icu::RegexMatcher>& literal = piece.matchers[l];
        if (!literal) literal.reset(name.literal->matcher(view_, status));
        if (U_FAILURE(status) || !literal) return std::nullopt;
        literal->region(word.location, searchEnd_, status);
        if (U_FAILURE(status) || !literal->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
        return text::groupRange(*literal);
    }

    const scan::TextIndex& index_;
    std::u16string_view text_;
    const BrandLiterals& brands_;
    const icu::UnicodeString view_;  // outlives the pieces' matchers
    int32_t n_;
    int32_t searchEnd_;
    bool planned_;
};

// A planned scan of the whole text: its pieces searched side by side.
void searchBrandsInPieces(const BrandSearch& search, std::u16string_view text, RangeSet& found)
{
    const std::vector<int32_t> bounds = pieceBounds(text, pieceCount(text.size()));
    std::vector<BrandPiece> pieces(bounds.size() - 1);
    concurrency::forEach(pieces.size(), concurrency::threadsFor(pieces.size(), text.size()), [&](size_t k) {
        search.visitWords(pieces[k], bounds[k], bounds[k + 1]);
    });
    for (const BrandPiece& piece : pieces)
        for (TextRange hit : piece.hits) found.add(hit);
}

// Later mentions of the found names, without their legal form and in any letter case.
void repeatedBrands(const std::vector<std::u16string>& names, const scan::TextIndex& index, TextRange range,
                    scan::ScanMode mode, RangeSet& found)
{
    const BrandLiterals brands = collectBrandLiterals(names, mode);
    if (brands.groups.empty()) return;
    const std::u16string_view text = index.text();
    const BrandSearch search(index, brands, range, mode);
    if (mode == scan::ScanMode::planned && range.location <= 0 && range.end() >= int32_t(text.size())) {
        searchBrandsInPieces(search, text, found);
        return;
    }
    BrandPiece piece;
    const scan::PlannedPattern words{"word", &wordPattern(), nullptr};
    forEachMatchIn(words, index, range, scan::ScanMode::wholeText, [&](icu::RegexMatcher& m) {
        if (const auto word = text::groupRange(m)) search.visit(piece, *word);
    });
    for (TextRange hit : piece.hits) found.add(hit);
}

// ---- Where the patterns can match ----
// Each planner lists a superset of the positions where its expression can start.

using scan::Plan;
using scan::TextIndex;
using scan::Vocabulary;

// A closing phrase opens its line after blanks.
Plan planSignoff(const TextIndex& index)
{
    static const Vocabulary phrases{u"best",     u"kind",      u"warm",      u"many",        u"regards",
                                    u"cheers",   u"sincerely", u"yours",     u"thank",       u"mit",
                                    u"viele",    u"freundliche", u"herzliche", u"liebe",     u"sch\u00f6ne",
                                    u"gr\u00fc", u"grue",      u"mfg",       u"lg",          u"vg"};
    return scan::linesBeginningWith(index, phrases);
}

// \R's units, with the ASCII answer at hand: the walks back along a line ask at every unit.
inline bool isLineBreakUnit(char16_t c)
{
    return c < 0x80 ? c >= 0x0A && c <= 0x0D : scan::isLineBreak(c);
}

// Where the look-behind allows a name word to start: a letter or number after anything
// but a letter, mark, number or one of "_@./-".
bool mayOpenName(std::u16string_view text, int32_t pos)
{
    auto asciiAlphanumeric = [](char16_t u) { return ((u | 0x20) >= u'a' && (u | 0x20) <= u'z') || (u >= u'0' && u <= u'9'); };
    // Most places asked about are inside words, after an ASCII letter.
    const char16_t before = pos > 0 ? text[size_t(pos - 1)] : u' ';
    if (before < 0x80 && (asciiAlphanumeric(before) || before == u'_' || before == u'@' || before == u'.' ||
                          before == u'/' || before == u'-'))
        return false;
    UChar32 c;
    U16_GET(text.data(), 0, pos, int32_t(text.size()), c);
    if (c < 0x80 ? !asciiAlphanumeric(char16_t(c)) : !(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK))) return false;
    if (pos == 0 || before < 0x80) return true;
    int32_t i = pos;
    U16_PREV(text.data(), 0, i, c);
    return !(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK));
}

// Whether the run can hold a name word: every name word has a capital or a digit.
bool mayHoldNameWord(std::u16string_view run)
{
    for (const text::CodePoint c : text::codePoints(run)) {
        if (c.value < 0x80 ? (c.value >= u'A' && c.value <= u'Z') || (c.value >= u'0' && c.value <= u'9')
                           : (U_GET_GC_MASK(c.value) & (U_GC_LU_MASK | U_GC_N_MASK)) != 0)
            return true;
    }
    return false;
}

// Tells whether the legal-form alternation can match at a word's start and be followed
// by no letter, mark, number or "_". A case-insensitive form opens with letters that end
// before the next blank, "&" or "(", or before no letter or mark at all, and nothing
// but letters folds to letters: the word's key is then the form's opening word. The
// other forms stand as written.
class LegalFormOpenings {
public:
    static const LegalFormOpenings& get()
    {
        static const LegalFormOpenings openings;
        return openings;
    }

    // Whether a word opening with this unit may open a form.
    // Whether a word opening with this unit may open a form: a case-insensitive one in
    // either case, one that stands as written only as written.
    bool mayOpenWith(char16_t first) const { return anyCaseOpeners_.mayOpen(first) || (first < 0x80 && exactOpeners_[first]); }

    // A first test on the word's key hash, without reading its key: a bit each opening
    // word's hash sets.
    bool mayBeOpeningWord(const TextIndex::Word& word) const { return openingHashes_[word.keyHash % kHashBits]; }

    bool mayStartAt(const TextIndex& index, const TextIndex::Word& form) const
    {
        if (!openingWords_.contains(index, form)) return false;
        if (anyCase_.contains(index, form)) return true;
        const std::u16string_view text = index.text();
        bool ends = false;
        exactCase_.forEachEnd(text, form.start, [&](int32_t end) {
            if (end >= int32_t(text.size())) {
                ends = true;
                return;
            }
            UChar32 c;
            U16_GET(text.data(), 0, end, int32_t(text.size()), c);
            if (c != u'_' && !(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK))) ends = true;
        });
        return ends;
    }

private:
    LegalFormOpenings() : anyCase_(anyCaseWords()), openingWords_(openingKeys()), exactCase_(exactForms(), true)
    {
        for (const std::u16string& key : openingKeys()) openingHashes_.set(scan::keyHash(key) % kHashBits);
        for (const std::u16string& word : anyCaseWords()) anyCaseOpeners_.add(word);
        for (std::u16string_view form : OrganizationScanners::kExactCaseForms) exactOpeners_.set(form.front());
    }

    static std::vector<std::u16string> anyCaseWords()
    {
        return {u"gmbh", u"ug", u"inc", u"incorporated", u"ltd", u"limited", u"corp", u"corporation"};
    }
    // The keys of every word a form can open with, for a first test on the key's hash.
    static std::vector<std::u16string> openingKeys()
    {
        std::vector<std::u16string> keys = anyCaseWords();
        for (std::u16string_view form : OrganizationScanners::kExactCaseForms) {
            std::u16string key;
            for (char16_t c : form) {
                if (!((c | 0x20) >= u'a' && (c | 0x20) <= u'z')) break;
                key += text::asciiLower(c);
            }
            keys.push_back(key);
        }
        return keys;
    }
    static std::vector<std::u16string> exactForms()
    {
        return {OrganizationScanners::kExactCaseForms.begin(), OrganizationScanners::kExactCaseForms.end()};
    }

    static constexpr size_t kHashBits = 4096;

    Vocabulary anyCase_;
    Vocabulary openingWords_;
    std::bitset<kHashBits> openingHashes_;
    scan::Keywords exactCase_;
    KeyOpeners anyCaseOpeners_;
    std::bitset<128> exactOpeners_;
};

// The name before a legal form has at most five words and four joining words, each a
// run without blanks on the form's line. Name words fill their runs from where they
// start, so the walk back stops at a run that is neither a name word nor a joining word,
// at a run with a character no name word holds, where the name can only open after the
// last such character, and after the fifth run with a name word. Adds the places where
// a name before a form at `form` can start.
void addLegalOrganizationStarts(const TextIndex& index, const TextIndex::Word& form, std::vector<int32_t>& starts)
{
    constexpr int kMostRuns = 9;
    constexpr int kMostWords = 5;
    int words = 0;
    const std::u16string_view text = index.text();
    auto blankBefore = [&](int32_t pos) { return scan::isHorizontalSpace(index.at(pos - 1)); };
    int32_t end = form.start;
    while (blankBefore(end)) --end;
    if (index.at(end - 1) == u',') {
        --end;
        while (blankBefore(end)) --end;
    }
    for (int run = 0; run < kMostRuns && end > 0; ++run) {
        int32_t start = end;
        while (start > 0 && !blankBefore(start) && !isLineBreakUnit(text[size_t(start - 1)])) --start;
        const std::u16string_view runText = text.substr(size_t(start), size_t(end - start));
        const bool joining = runText == u"&" || runText == u"+" || runText == u"de" || runText == u"von";
        if (!joining && !mayHoldNameWord(runText)) break;
        if (!joining) {
            int32_t from = end;  // after the last character no name word holds
            for (int32_t i = from; i > start; from = i) {
                UChar32 c;
                U16_PREV(text.data(), start, i, c);
                if (!OrganizationScanners::isNameWordCharacter(c)) break;
            }
            // After a name-word character a name opens only after one of these signs; the
            // others, letters, marks and numbers forbid it.
            if (from < end && mayOpenName(text, from)) starts.push_back(from);
            for (int32_t i = from + 1; i < end; ++i) {
                const char16_t before = text[size_t(i - 1)];
                if ((before == u'\'' || before == u'\u2019' || before == u'&' || before == u'+') && mayOpenName(text, i))
                    starts.push_back(i);
            }
            if (from > start || ++words == kMostWords) break;
        }
        if (!blankBefore(start)) break;
        end = start;
        while (blankBefore(end)) --end;
    }
}

// The words a label line opens with (before a name), in any letter case.
constexpr std::array<std::u16string_view, 6> kOrganizationLabels = {u"team",         u"firma",       u"company",
                                                                     u"unternehmen", u"organisation", u"organization"};

// The places where the legal-form, label and team expressions can start, gathered from
// words in text order.
class OrganizationStarts {
public:
    std::vector<int32_t> legal;
    std::vector<int32_t> labels;
    std::vector<int32_t> teams;

    using Words = std::vector<TextIndex::Word>::const_iterator;

    void add(const TextIndex& index, Words begin, Words end)
    {
        const std::u16string_view text = index.text();
        for (Words w = begin; w != end; ++w) {
            const char16_t first = text[size_t(w->start)];
            const uint8_t roles = first < 0x80 ? roles_.ascii[first] : Roles::kBeyondAscii;
            if (roles == 0) continue;
            if (roles & Roles::kLegal) addLegalStarts(index, *w);
            if (roles & Roles::kLabel) addLabelLine(index, *w);
            if (roles & Roles::kTeam) addTeam(index, *w);
        }
    }

private:
    // What a word may open by its first unit, asked once per unit: most words open with
    // ASCII, and most open none of the three.
    struct Roles {
        static constexpr uint8_t kLegal = 1;
        static constexpr uint8_t kLabel = 2;
        static constexpr uint8_t kTeam = 4;
        static constexpr uint8_t kBeyondAscii = kLegal | kLabel;  // a unit beyond ASCII may fold to either
        std::array<uint8_t, 128> ascii{};
        static const Roles& get()
        {
            static const Roles roles = [] {
                Roles r;
                for (char16_t c = 0; c < 0x80; ++c) {
                    if (LegalFormOpenings::get().mayOpenWith(c)) r.ascii[c] |= kLegal;
                    if (Labels::get().openers.mayOpen(c)) r.ascii[c] |= kLabel;
                    if (c == u'T') r.ascii[c] |= kTeam;
                }
                return r;
            }();
            return roles;
        }
    };

    struct Labels {
        Vocabulary words{std::vector<std::u16string>(kOrganizationLabels.begin(), kOrganizationLabels.end())};
        KeyOpeners openers;
        Labels()
        {
            for (std::u16string_view label : kOrganizationLabels) openers.add(label);
        }
        static const Labels& get()
        {
            static const Labels labels;
            return labels;
        }
    };

    // A legal form follows blanks or a comma.
    void addLegalStarts(const TextIndex& index, const TextIndex::Word& w)
    {
        if (!openings_.mayBeOpeningWord(w)) return;
        const char16_t before = index.at(w.start - 1);
        if ((scan::isHorizontalSpace(before) || before == u',') && openings_.mayStartAt(index, w))
            addLegalOrganizationStarts(index, w, legal);
    }

    // A label opens its line after blanks: the line's start is the place.
    void addLabelLine(const TextIndex& index, const TextIndex::Word& w)
    {
        const std::u16string_view text = index.text();
        int32_t line = w.start;
        while (line > 0 && scan::isHorizontalSpace(text[size_t(line - 1)])) --line;
        if ((line == 0 || isLineBreakUnit(text[size_t(line - 1)])) && labels_.words.prefixOf(index.key(w)))
            labels.push_back(line);
    }

    // "Team" as written.
    void addTeam(const TextIndex& index, const TextIndex::Word& w)
    {
        if (index.text().substr(size_t(w.start), 4) == u"Team") teams.push_back(w.start);
    }

    const LegalFormOpenings& openings_ = LegalFormOpenings::get();
    const Labels& labels_ = Labels::get();
    const Roles& roles_ = Roles::get();
};

OrganizationStarts organizationStarts(const TextIndex& index)
{
    OrganizationStarts starts;
    starts.add(index, index.words().begin(), index.words().end());
    return starts;
}

Plan planLegalOrganization(const TextIndex& index)
{
    return Plan::at(std::move(organizationStarts(index).legal));
}

// Found from the words, the lines need no line breaks of the index.
Plan planOrganizationLabel(const TextIndex& index)
{
    return Plan::at(std::move(organizationStarts(index).labels));
}

Plan planInlineTeam(const TextIndex& index)
{
    return Plan::at(std::move(organizationStarts(index).teams));
}

// The sign-off, legal-form, label and team expressions with their planners.
const std::vector<scan::PlannedPattern>& planned()
{
    static const std::vector<scan::PlannedPattern> list = {
        {"signoff", nullptr, planSignoff, &signoffPattern()},
        {"legalOrganization", nullptr, planLegalOrganization, &legalOrganizationPattern()},
        {"organizationLabel", nullptr, planOrganizationLabel, &organizationLabelPattern()},
        {"inlineTeam", nullptr, planInlineTeam, &inlineTeamPattern()},
    };
    return list;
}

// What the legal-form, label and team expressions find, by expression in that order: a
// name and the range to mask.
struct Hit {
    std::u16string_view name;
    TextRange masked;
};
using Hits = std::array<std::vector<Hit>, 3>;

// A legal-form match: its name without the leading labels, if that still makes a brand.
void addLegalHit(std::u16string_view text, TextRange whole, TextRange group, scan::ScanMode mode,
                 std::vector<Hit>& hits)
{
    const int32_t s = leadingLabelLength(text::slice(text, group), mode);
    const std::u16string_view name = text::slice(text, group).substr(size_t(s));
    if (name.size() < 2 || !eligibleBrand(name)) return;
    hits.push_back({name, {whole.location + s, whole.length - s}});
}

// A label or team match: its name, if that makes a brand.
void addNamedHit(std::u16string_view text, std::optional<TextRange> group, std::vector<Hit>& hits)
{
    if (!group || group->length < 2) return;
    const std::u16string_view name = text::slice(text, *group);
    if (!eligibleBrand(name)) return;
    hits.push_back({name, *group});
}

// Calls fn for every match of the expression tried at the starts, in order and without
// overlaps; compiles it only when there is a start.
void matchAt(const scan::LazyPattern& pattern, std::u16string_view text, std::vector<int32_t> starts,
             const std::function<void(icu::RegexMatcher&)>& fn)
{
    if (starts.empty()) return;
    scan::forEachMatch(pattern.get(), text, Plan::at(std::move(starts)), {0, int32_t(text.size())}, fn);
}

// The planned scan of the whole lines in [from, to): each expression tried where its
// planner would list a start there, the starts gathered in one pass over the words. No
// match runs past the end of its line, so the lines before do not change what is found.
void findInLines(const TextIndex& index, int32_t from, int32_t to, Hits& hits)
{
    const std::u16string_view text = index.text();
    const std::vector<TextIndex::Word>& words = index.words();
    OrganizationStarts starts;
    starts.add(index, firstWordFrom(words, from), firstWordFrom(words, to));
    int32_t lastEnd = 0;
    for (int32_t start : Plan::at(std::move(starts.legal)).starts) {
        if (start < lastEnd) continue;
        if (const auto match = OrganizationScanners::legalOrganizationAt(text, start)) {
            addLegalHit(text, match->whole, match->name, scan::ScanMode::planned, hits[0]);
            lastEnd = match->whole.end();
        }
    }
    matchAt(organizationLabelPattern(), text, std::move(starts.labels),
            [&](icu::RegexMatcher& m) { addNamedHit(text, text::groupRange(m, 1), hits[1]); });
    matchAt(inlineTeamPattern(), text, std::move(starts.teams),
            [&](icu::RegexMatcher& m) { addNamedHit(text, text::groupRange(m, 1), hits[2]); });
}

// The planned scan of the whole text, its pieces searched side by side. The words are
// gathered first, so that no thread that takes a piece waits for them.
std::vector<Hits> findInPieces(const TextIndex& index)
{
    index.words();
    const std::vector<int32_t> bounds = pieceBounds(index.text(), pieceCount(index.text().size()));
    std::vector<Hits> pieces(bounds.size() - 1);
    concurrency::forEach(pieces.size(), concurrency::threadsFor(pieces.size(), index.text().size()),
                         [&](size_t k) { findInLines(index, bounds[k], bounds[k + 1], pieces[k]); });
    return pieces;
}

// The scan of a range, or of the whole text by the expressions themselves: the three
// expressions side by side.
Hits findInRange(const TextIndex& index, TextRange range, scan::ScanMode mode)
{
    const std::u16string_view text = index.text();
    Hits hits;
    concurrency::forEach(hits.size(), concurrency::threadsFor(hits.size(), text.size()), [&](size_t k) {
        forEachMatchIn(planned()[1 + k], index, range, mode, [&](icu::RegexMatcher& m) {
            if (k > 0) {
                addNamedHit(text, text::groupRange(m, 1), hits[k]);
                return;
            }
            const auto whole = text::groupRange(m);
            const auto name = text::groupRange(m, 1);
            if (whole && name) addLegalHit(text, *whole, *name, mode, hits[k]);
        });
    });
    return hits;
}

// The sign-off expression's name in every match of the whole text, tried at the planned
// places: matched by hand where the hand matcher can tell, else by the expression.
void forEachSignoff(const TextIndex& index, const std::function<void(TextRange name)>& fn)
{
    const std::u16string_view text = index.text();
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> expression;  // made for the first attempt left undecided
    auto expressionAt = [&](int32_t start) -> std::optional<TextRange> {
        UErrorCode status = U_ZERO_ERROR;
        if (!expression) {
            expression.reset(planned()[0].expression().matcher(view, status));
            if (U_FAILURE(status) || !expression) return std::nullopt;
            // The attempt a whole-text search makes at start.
            expression->useTransparentBounds(true);
            expression->useAnchoringBounds(false);
        }
        expression->region(start, int32_t(text.size()), status);
        if (U_FAILURE(status) || !expression->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
        return text::groupRange(*expression, 1);
    };
    int32_t lastEnd = 0;
    for (int32_t start : planSignoff(index).starts) {
        if (start < lastEnd) continue;
        const OrganizationScanners::SignoffAttempt attempt = OrganizationScanners::signoffNameAt(text, start);
        const std::optional<TextRange> name = attempt.decided ? attempt.name : expressionAt(start);
        if (!name) continue;
        fn(*name);
        lastEnd = name->end();  // the name ends the match
    }
}

} // namespace

std::vector<RedactionCandidate> signoffNames(const scan::TextIndex& index, TextRange range, scan::ScanMode mode)
{
    const std::u16string_view text = index.text();
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    std::optional<text::Graphemes> g;
    auto take = [&](TextRange name) {
        const std::u16string lowered = text::lower(text::slice(text, name));
        for (auto piece : splitAtWhiteSpace(lowered))
            if (nonSignoffNames().count(std::u16string(piece))) return;
        if (!g) g.emplace(text);
        out.push_back(RedactionCandidate::automatic(g->widen(name), Category::person, Evidence::contextual));
    };
    if (mode == scan::ScanMode::planned && range.location <= 0 && range.end() >= index.length()) {
        forEachSignoff(index, take);
        return out;
    }
    forEachMatchIn(planned()[0], index, range, mode, [&](icu::RegexMatcher& m) {
        if (const auto name = text::groupRange(m, 1)) take(*name);
    });
    return out;
}

std::vector<RedactionCandidate> organizations(const scan::TextIndex& index, TextRange range, scan::ScanMode mode)
{
    const std::u16string_view text = index.text();
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    const bool wholeText = range.location <= 0 && range.end() >= index.length();
    const std::vector<Hits> pieces = mode == scan::ScanMode::planned && wholeText
                                         ? findInPieces(index)
                                         : std::vector<Hits>{findInRange(index, range, mode)};
    // What the expressions find is taken in their order, each in text order.
    std::vector<std::u16string> names;
    std::unordered_set<std::u16string_view> nameSet;  // views of the text
    RangeSet found;
    for (size_t k = 0; k < std::tuple_size_v<Hits>; ++k) {
        for (const Hits& piece : pieces) {
            for (const Hit& hit : piece[k]) {
                if (nameSet.insert(hit.name).second) names.emplace_back(hit.name);
                found.add(hit.masked);
            }
        }
    }

    repeatedBrands(names, index, range, mode, found);
    const text::Graphemes g(text);
    for (TextRange r : found.ranges())
        out.push_back(RedactionCandidate::automatic(g.widen(r), Category::organization, Evidence::contextual));
    return out;
}

std::vector<RedactionCandidate> signoffNames(std::u16string_view text, TextRange range, scan::ScanMode mode)
{
    const scan::TextIndex index(text);
    return signoffNames(index, range, mode);
}

std::vector<RedactionCandidate> organizations(std::u16string_view text, TextRange range, scan::ScanMode mode)
{
    const scan::TextIndex index(text);
    return organizations(index, range, mode);
}

std::vector<scan::PlannedPattern> plannedPatterns()
{
    std::vector<scan::PlannedPattern> out;
    for (const scan::PlannedPattern& p : planned()) out.push_back(p.compiled());
    return out;
}

} // namespace hushmark::RedactionBusiness
