#include "core/engine/RepeatedValues.h"

#include "core/engine/Concurrency.h"
#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace hushmark::Redactor {

namespace {

constexpr UChar32 kBlank = u' ';  // what a run of white space reads as

bool isSpace(UChar32 c)
{
    if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return text::isWhiteSpace(c);
}

bool isWordScalar(UChar32 c)
{
    if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    return text::isWordScalar(c);
}

// A unit from '!' to DEL: a character of its own that needs no reading.
inline bool isPlainUnit(UChar32 unit)
{
    return unit > u' ' && unit < 0x80;
}

// From U+00C0 on, Latin-1 holds letters and the signs × and ÷, no white space: read
// and folded without a call (text::latin1Lower).
inline bool isLatin1Upper(UChar32 c)
{
    return c >= 0xC0 && c <= 0xFF;
}

UChar32 folded(UChar32 c)
{
    if (c < 0x80) return text::asciiLower(char16_t(c));
    if (isLatin1Upper(c)) return text::latin1Lower(char16_t(c));
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// nextCharacter beyond ASCII letters, digits and punctuation.
UChar32 nextOtherCharacter(std::u16string_view s, int32_t& pos)
{
    const int32_t n = int32_t(s.size());
    UChar32 c;
    U16_NEXT(s.data(), pos, n, c);
    if (!isSpace(c)) return c;
    while (pos < n) {
        int32_t after = pos;
        UChar32 d;
        U16_NEXT(s.data(), after, n, d);
        if (!isSpace(d)) break;
        pos = after;
    }
    return kBlank;
}

// The next character from pos on, a run of white space read as one blank; pos moves past it.
inline UChar32 nextCharacter(std::u16string_view s, int32_t& pos)
{
    // Most characters are ASCII and no white space, and most blanks one space before
    // such a character: read without a call.
    const char16_t unit = s[size_t(pos)];
    if (isPlainUnit(unit) || isLatin1Upper(unit)) {
        ++pos;
        return unit;
    }
    if (unit == u' ' && size_t(pos) + 1 < s.size() && isPlainUnit(s[size_t(pos) + 1])) {
        ++pos;
        return kBlank;
    }
    return nextOtherCharacter(s, pos);
}

// The next character from pos on, case-folded; pos moves past it.
inline UChar32 nextFolded(std::u16string_view s, int32_t& pos)
{
    if (const char16_t unit = s[size_t(pos)]; isPlainUnit(unit)) {
        ++pos;  // ASCII, no white space
        return text::asciiLower(unit);
    } else if (isLatin1Upper(unit)) {
        ++pos;
        return text::latin1Lower(unit);
    }
    return folded(nextCharacter(s, pos));
}

// Per lane, whether the unit is an ASCII word character.
inline scan::EightUnits asciiWordLanes(scan::EightUnits u)
{
    using scan::EightUnits, scan::eight;
    return scan::asciiLetterLanes(u) | EightUnits((u - eight(u'0')) <= eight(9)) | EightUnits(u == eight(u'_'));
}

// Per lane, whether the unit is ASCII white space.
inline scan::EightUnits asciiSpaceLanes(scan::EightUnits u)
{
    using scan::EightUnits, scan::eight;
    return EightUnits(u == eight(u' ')) | EightUnits((u - eight(0x09)) <= eight(0x0D - 0x09));
}

// The units with ASCII capitals as small letters.
inline scan::EightUnits asciiLowered(scan::EightUnits u)
{
    using scan::EightUnits, scan::eight;
    return u + (EightUnits((u - eight(u'A')) <= eight(u'Z' - u'A')) & eight(0x20));
}

// Reads eight units into chars and folded, a white space unit as a blank, and returns
// how many of them are read right: those before the first that is not ASCII or is white
// space before more, each of which is one character.
inline int32_t readPlainUnits(const char16_t* units, UChar32* chars, UChar32* folded)
{
    using scan::EightUnits, scan::eight;
    const EightUnits u = scan::loadEight(units);
    const EightUnits wide = EightUnits(u >= eight(0x80));
    const EightUnits space = asciiSpaceLanes(u);
    // Per lane, whether the unit after it may begin a run of white space; past the
    // eighth lane it may.
    const std::array<uint64_t, 2> stop = scan::laneHalves(wide | space);
    const std::array<uint64_t, 2> nextHalves{stop[0] >> 16 | stop[1] << 48, stop[1] >> 16 | uint64_t(0xFFFF) << 48};
    EightUnits nextStops;
    std::memcpy(&nextStops, nextHalves.data(), sizeof nextStops);
    const EightUnits read = (u & ~space) | (space & eight(kBlank));
    const EightUnits lower = asciiLowered(read);
    using EightChars = uint32_t __attribute__((vector_size(32)));
    const EightChars wideRead = __builtin_convertvector(read, EightChars);
    const EightChars wideLower = __builtin_convertvector(lower, EightChars);
    std::memcpy(chars, &wideRead, sizeof wideRead);
    std::memcpy(folded, &wideLower, sizeof wideLower);
    return scan::firstLane(wide | (space & nextStops));
}

// Graphemes::isBoundary, told at once between two ASCII units: a cluster breaks
// between any two but CR LF.
bool isClusterBoundary(std::u16string_view text, const text::Graphemes& g, int32_t pos)
{
    if (pos > 0 && size_t(pos) < text.size()) {
        const char16_t before = text[size_t(pos - 1)];
        const char16_t after = text[size_t(pos)];
        if (before < 0x80 && after < 0x80 && !(before == u'\r' && after == u'\n')) return true;
    }
    return g.isBoundary(pos);
}

// text::touchesWord, told at once for an ASCII character between ASCII characters
// (then a cluster of its own or CR LF), for a word character, and for a character that
// is a cluster of its own.
bool touchesWordAt(std::u16string_view text, const text::Graphemes& g, int32_t pos)
{
    const char16_t here = text[size_t(pos)];
    const char16_t before = pos > 0 ? text[size_t(pos - 1)] : u'\0';
    const char16_t after = size_t(pos) + 1 < text.size() ? text[size_t(pos + 1)] : u'\0';
    if ((here | before | after) < 0x80) return isWordScalar(here);
    if (!U16_IS_SURROGATE(here)) {
        if (isWordScalar(here)) return true;
        if (isClusterBoundary(text, g, pos) && isClusterBoundary(text, g, pos + 1)) return false;
    }
    return text::touchesWord(text, g, pos);
}

} // namespace

bool standsAlone(std::u16string_view text, const text::Graphemes& g, TextRange range)
{
    if (!isClusterBoundary(text, g, range.location) || !isClusterBoundary(text, g, range.end())) return false;
    if (range.location > 0 && touchesWordAt(text, g, range.location - 1)) return false;
    return size_t(range.end()) >= text.size() || !touchesWordAt(text, g, range.end());
}

namespace {

// What an ASCII unit is to the search: a word's, and whether a value begins with it.
constexpr uint8_t kWord = 1;
constexpr uint8_t kBegins = 2;

struct Value {
    size_t first;  // the selected match it was first found as
    bool anyCase;
    const UChar32* chars;   // as read (MatchCharacters::chars)
    const UChar32* folded;  // the same, case-folded
    uint32_t length;
    uint64_t keyHash;
};

// The range without white space at either end, as text::contentRange gives it; told at
// once when both ends are ASCII and no white space, as most are.
std::optional<TextRange> contentOf(std::u16string_view text, TextRange range)
{
    if (range.length > 0 && isPlainUnit(text[size_t(range.location)]) && isPlainUnit(text[size_t(range.end() - 1)]))
        return range;
    return text::contentRange(text, range);
}

// Names of two or more words are the same name in any letter case; a one-word value is
// not ("Price" is a name, "price" a word).
bool matchesAnyCase(const RedactionCandidate& c, std::span<const UChar32> chars)
{
    if (c.isGlossary()) return false;  // the glossary finds its aliases in any case itself
    if (!c.isAutomatic(Category::person) && !c.isAutomatic(Category::organization)) return false;
    return std::find(chars.begin(), chars.end(), kBlank) != chars.end();
}

bool sameCharacters(std::u16string_view text, TextRange range, std::span<const UChar32> chars)
{
    int32_t pos = range.location;
    for (UChar32 c : chars)
        if (pos >= range.end() || nextCharacter(text, pos) != c) return false;
    return pos == range.end();
}

struct Hit {
    TextRange range;
    int32_t value;
    uint32_t firstAfter;  // the first selected match ending after the hit's start
};

// Which text the occurrences took, one bit per unit.
class Taken {
public:
    explicit Taken(size_t units) : bits_(units / 64 + 1, 0) {}
    bool any(TextRange r) const
    {
        bool found = false;
        forEachWord(bits_, r, [&](uint64_t bits, uint64_t mask) { found = found || (bits & mask); });
        return found;
    }
    void take(TextRange r)
    {
        forEachWord(bits_, r, [](uint64_t& bits, uint64_t mask) { bits |= mask; });
    }

private:
    // Calls fn(word, mask) for each word of bits the range covers, with the range's bits.
    template <typename Bits, typename Fn>
    static void forEachWord(Bits& bits, TextRange r, Fn&& fn)
    {
        for (int32_t i = r.location; i < r.end();) {
            const int32_t bit = i % 64;
            const int32_t count = std::min(64 - bit, r.end() - i);
            const uint64_t mask = (count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1) << bit;
            fn(bits[size_t(i) / 64], mask);
            i += count;
        }
    }

    std::vector<uint64_t> bits_;
};

// The distinct values of the selected matches, and per match the match whose range its
// token is made from.
struct Values {
    std::vector<Value> list;
    std::vector<size_t> rangeOf;

    static std::span<const UChar32> charsOf(const Value& v) { return {v.chars, v.length}; }
    static std::span<const UChar32> foldedOf(const Value& v) { return {v.folded, v.length}; }
    // What tells values apart: a value of any case by its folded characters.
    static std::span<const UChar32> keyOf(const Value& v) { return v.anyCase ? foldedOf(v) : charsOf(v); }
};

uint64_t keyHash(bool anyCase, std::span<const UChar32> key)
{
    // Two characters a step: the hash only sorts values into slots.
    uint64_t hash = anyCase ? 0xcbf29ce484222325u : 0x84222325cbf29ce4u;
    size_t k = 0;
    for (; k + 1 < key.size(); k += 2)
        hash = (hash ^ (uint64_t(uint32_t(key[k])) << 32 | uint32_t(key[k + 1]))) * 0x100000001b3u;
    if (k < key.size()) hash = (hash ^ uint32_t(key[k])) * 0x100000001b3u;
    return hash ^ hash >> 29;
}

// The values, each from the first match that holds it; a later match of the same value
// and source takes the first one's token.
Values collectValues(const std::vector<RedactionCandidate>& selected, const std::vector<MatchCharacters>& read)
{
    Values values;
    values.rangeOf.resize(selected.size());
    // The values by key, in open addressing; a table at most half full.
    size_t slots = 16;
    while (slots < 2 * selected.size()) slots *= 2;
    std::vector<int32_t> byKey(slots, -1);
    size_t i = 0;
    for (const MatchCharacters& piece : read) {
        for (const MatchCharacters::Match& m : piece.matches) {
            assert(i < selected.size());
            values.rangeOf[i] = i;
            const Value v{i, m.anyCase, piece.chars.data() + m.offset, piece.folded.data() + m.offset, m.length,
                          m.keyHash};
            ++i;
            if (v.keyHash == 0) continue;
            const std::span<const UChar32> key = Values::keyOf(v);
            size_t slot = size_t(v.keyHash >> 1) & (slots - 1);
            for (; byKey[slot] >= 0; slot = (slot + 1) & (slots - 1)) {
                const Value& other = values.list[size_t(byKey[slot])];
                if (other.keyHash == v.keyHash && other.anyCase == v.anyCase && std::ranges::equal(Values::keyOf(other), key))
                    break;
            }
            if (byKey[slot] < 0) {
                byKey[slot] = int32_t(values.list.size());
                values.list.push_back(v);
                continue;
            }
            const Value& found = values.list[size_t(byKey[slot])];
            if (selected[found.first].source == selected[v.first].source) values.rangeOf[v.first] = found.first;
        }
    }
    assert(i == selected.size());
    return values;
}

// How many units of text the places of values are looked for at a time.
constexpr int32_t kPlacesAtOnce = 4096;

// Selected matches are ascending and disjoint, so their ends ascend too.
std::vector<RedactionCandidate>::const_iterator firstEndingAfter(const std::vector<RedactionCandidate>& selected,
                                                                 int32_t pos)
{
    return std::partition_point(selected.begin(), selected.end(),
                                [&](const RedactionCandidate& c) { return c.range.end() <= pos; });
}

// The values' occurrences other than where they were selected, as whole words on
// cluster boundaries, in order of where they begin. A long text is scanned in pieces
// side by side, each for the occurrences that begin in its part.
std::vector<Hit> findHits(std::u16string_view text, const text::Graphemes& g,
                          const std::vector<RedactionCandidate>& selected, const Values& values,
                          const ValueStarts& starts)
{
    const int32_t n = int32_t(text.size());
    // More pieces than threads, so that a thread that starts late holds little back.
    const size_t pieces = n >= int32_t(concurrency::kWorthwhileFrom) ? 24 : 1;
    std::vector<std::vector<Hit>> found(pieces);
    concurrency::forEach(pieces, concurrency::threadsFor(pieces, text.size()), [&](size_t piece) {
        // Where a character begins, at or after pos.
        auto characterStart = [&](int32_t pos) {
            if (pos > 0 && pos < n && U16_IS_TRAIL(text[size_t(pos)]) && U16_IS_LEAD(text[size_t(pos - 1)])) ++pos;
            return pos;
        };
        const int32_t own = characterStart(int32_t(int64_t(n) * int64_t(piece) / int64_t(pieces)));
        const int32_t ownEnd = characterStart(int32_t(int64_t(n) * int64_t(piece + 1) / int64_t(pieces)));
        // Graphemes are looked up lazily, so each piece has its own.
        std::optional<text::Graphemes> local;
        const text::Graphemes& clusters = pieces == 1 ? g : local.emplace(text);
        // The first match ending after the latest place's start: places come in order.
        auto at = firstEndingAfter(selected, own);
        // The places are kept a stretch of text at a time: a hostile text can hold very
        // many, most of them no occurrence.
        std::vector<ValueStarts::Hit> places;
        for (int32_t from = own, to; from < ownEnd; from = to) {
            to = characterStart(std::min(ownEnd, from + kPlacesAtOnce));
            places.clear();
            starts.find(text, from, to, places);
            for (const ValueStarts::Hit& place : places) {
                while (at != selected.end() && at->range.end() <= place.range.location) ++at;
                if (at != selected.end() && at->range == place.range) continue;  // where it was selected
                const Value& value = values.list[size_t(place.value)];
                if (!value.anyCase && !sameCharacters(text, place.range, Values::charsOf(value))) continue;
                if (!standsAlone(text, clusters, place.range)) continue;
                found[piece].push_back({place.range, place.value, uint32_t(at - selected.begin())});
            }
        }
    });
    std::vector<Hit> hits;
    for (const auto& part : found) hits.insert(hits.end(), part.begin(), part.end());
    return hits;
}

// Hits no longer than this are put in order by counting them per length.
constexpr int32_t kCountedLength = 4096;

// The hits come in order of where they begin, so those of one length in order of
// location: longer ones first, then in the order found, is the order to claim in.
std::vector<uint32_t> claimOrder(const std::vector<Hit>& hits)
{
    int32_t longest = 0;
    for (const Hit& hit : hits) longest = std::max(longest, hit.range.length);
    std::vector<uint32_t> order(hits.size());
    if (longest > kCountedLength) {  // sorted as plain numbers that carry the hit's index
        std::vector<uint64_t> keys(hits.size());
        for (size_t i = 0; i < hits.size(); ++i) keys[i] = uint64_t(INT32_MAX - hits[i].range.length) << 32 | i;
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i) order[i] = uint32_t(keys[i]);
        return order;
    }
    // Per length, longest first: how many hits are longer, where its hits go.
    std::vector<uint32_t> slot(size_t(longest) + 2, 0);
    for (const Hit& hit : hits) ++slot[size_t(longest - hit.range.length) + 1];
    for (size_t k = 1; k < slot.size(); ++k) slot[k] += slot[k - 1];
    for (size_t i = 0; i < hits.size(); ++i) order[slot[size_t(longest - hits[i].range.length)]++] = uint32_t(i);
    return order;
}

// An occurrence with the match whose token it takes.
using Repeat = std::pair<RedactionCandidate, size_t>;

// The occurrences that claim their text, longer ones first, then earlier ones; the
// selected matches they swallow are marked as taken over.
std::vector<Repeat> claimRepeats(std::u16string_view text, const std::vector<Hit>& hits,
                                 const std::vector<RedactionCandidate>& selected, const Values& values,
                                 const std::function<bool(const RedactionCandidate&)>& allowed,
                                 std::vector<bool>& takenOver)
{
    Taken taken(text.size());
    std::vector<Repeat> repeats;
    std::vector<size_t> inside;
    for (const uint32_t index : claimOrder(hits)) {
        const Hit& hit = hits[index];
        if (taken.any(hit.range)) continue;
        // Matches it overlaps must lie wholly inside it and be no secret.
        inside.clear();
        bool free = true;
        for (auto it = selected.begin() + ptrdiff_t(hit.firstAfter);
             it != selected.end() && it->range.location < hit.range.end(); ++it) {
            free = it->range.location >= hit.range.location && it->range.end() <= hit.range.end() &&
                   it->range != hit.range && !it->isAutomatic(Category::secret) && !takenOver[size_t(it - selected.begin())];
            if (!free) break;
            inside.push_back(size_t(it - selected.begin()));
        }
        if (!free) continue;
        const RedactionCandidate& source = selected[values.list[size_t(hit.value)].first];
        RedactionCandidate repeat{hit.range, source.source, source.evidence};
        if (allowed(repeat)) continue;
        for (size_t i : inside) takenOver[i] = true;
        taken.take(hit.range);
        repeats.emplace_back(repeat, values.rangeOf[values.list[size_t(hit.value)].first]);
    }
    return repeats;
}

// The selected matches not taken over and the occurrences, in ascending order of location.
void mergeRepeats(const std::vector<RedactionCandidate>& selected, const std::vector<size_t>& valueRangeOf,
                  const std::vector<bool>& takenOver, std::vector<Repeat>& repeats, Repeated& out)
{
    std::sort(repeats.begin(), repeats.end(),
              [](const auto& a, const auto& b) { return a.first.range.location < b.first.range.location; });
    out.matches.reserve(selected.size() + repeats.size());
    out.values.reserve(selected.size() + repeats.size());
    size_t r = 0;
    auto addRepeatsBefore = [&](int32_t location) {
        for (; r < repeats.size() && repeats[r].first.range.location < location; ++r) {
            out.matches.push_back(repeats[r].first);
            out.values.push_back(selected[repeats[r].second].range);
        }
    };
    for (size_t i = 0; i < selected.size(); ++i) {
        if (takenOver[i]) continue;
        addRepeatsBefore(selected[i].range.location);
        out.matches.push_back(selected[i]);
        out.values.push_back(selected[valueRangeOf[i]].range);
    }
    addRepeatsBefore(INT32_MAX);
}

} // namespace

ValueStarts::ValueStarts(const std::vector<std::span<const UChar32>>& values)
{
    sortValues(values);
    buildNodes();
    buildPairTables();
    markPairs();
}

void ValueStarts::sortValues(const std::vector<std::span<const UChar32>>& values)
{
    // Each value with its first six characters packed into two numbers in the same
    // order (a missing character below any other), so most comparisons need no more:
    // many values share their first word.
    constexpr size_t kPacked = 3;  // characters to a number, 21 bits each
    auto pack = [&](std::span<const UChar32> chars, size_t from) {
        uint64_t packed = 0;
        for (size_t k = from; k < from + kPacked; ++k) packed = packed << 21 | (k < chars.size() ? uint64_t(chars[k]) + 1 : 0);
        return packed;
    };
    struct Sortable {
        std::array<uint64_t, 2> prefix;
        int32_t value;
    };
    std::vector<Sortable> sortable(values.size());
    for (size_t v = 0; v < sortable.size(); ++v) sortable[v] = {{pack(values[v], 0), pack(values[v], kPacked)}, int32_t(v)};
    // The characters after those packed; equal numbers hold as many characters.
    auto rest = [&](int32_t v) { return values[size_t(v)].subspan(std::min(values[size_t(v)].size(), 2 * kPacked)); };
    std::sort(sortable.begin(), sortable.end(), [&](const Sortable& a, const Sortable& b) {
        if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
        if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
        return std::ranges::lexicographical_compare(rest(a.value), rest(b.value));
    });
    order_.reserve(sortable.size());
    sorted_.reserve(sortable.size());
    size_t plainUnits = 0;
    for (const std::span<const UChar32> chars : values) {
        // find looks for no value where white space stands, in blocks of units or one by
        // one as they fall: a value with a blank at its start would be found or missed by
        // where it lies.
        assert(chars.empty() || (!isSpace(chars.front()) && !isSpace(chars.back())));
        plainUnits += chars.size() + scan::kUnitsAtOnce;
    }
    plain_.assign(plainUnits, kNotPlain);
    char16_t* plain = plain_.data();
    for (const Sortable& s : sortable) {
        order_.push_back(s.value);
        const std::span<const UChar32> chars = values[size_t(s.value)];
        if (chars.empty()) continue;
        for (size_t k = 0; k < chars.size(); ++k) plain[k] = isPlainUnit(chars[k]) ? char16_t(chars[k]) : kNotPlain;
        sorted_.push_back({chars.data(), plain, uint32_t(chars.size()), s.value});
        plain += chars.size() + scan::kUnitsAtOnce;
    }
}

void ValueStarts::buildNodes()
{
    // The nodes breadth first: each one parts its values by the character after those
    // they share, and each part shares as many more as its first and last value do.
    nodes_.reserve(2 * sorted_.size() + 1);  // each node but the leaves parts its values in two or more
    nodes_.push_back({nullptr, nullptr, 0, 0, int32_t(sorted_.size()), 0, 0});
    for (size_t next = 0; next < nodes_.size(); ++next) {
        const Node node = nodes_[next];
        const auto children = int32_t(nodes_.size());
        for (int32_t k = node.first + int32_t(node.ending); k < node.last;) {
            const UChar32 c = sorted_[size_t(k)].chars[node.depth];
            int32_t end = k + 1;
            while (end < node.last && sorted_[size_t(end)].chars[node.depth] == c) ++end;
            const Entry& a = sorted_[size_t(k)];
            const Entry& b = sorted_[size_t(end - 1)];
            uint32_t depth = node.depth + 1;
            while (depth < a.length && depth < b.length && a.chars[depth] == b.chars[depth]) ++depth;
            uint32_t ending = 0;
            while (k + int32_t(ending) < end && sorted_[size_t(k) + ending].length == depth) ++ending;
            nodes_.push_back({a.chars, a.plain, depth, k, end, ending, c});
            k = end;
        }
        nodes_[next].children = children;
        nodes_[next].childCount = uint32_t(int32_t(nodes_.size()) - children);
    }
}

void ValueStarts::buildPairTables()
{
    for (uint32_t k = 0; k < nodes_[0].childCount; ++k)
        if (const UChar32 c = nodes_[size_t(nodes_[0].children) + k].c; c >= 0x80)
            wideFirsts_[size_t(c % 256) / 64] |= uint64_t(1) << (c % 64);
    asciiChild_.fill(kNone);
    pairRow_.fill(0);  // the first row leads nowhere
    afterPair_.reserve(128 * (nodes_[0].childCount + 1));
    afterPair_.assign(128, kNone);
    for (uint32_t k = 0; k < nodes_[0].childCount; ++k) {
        const int32_t at = nodes_[0].children + int32_t(k);
        const Node& node = nodes_[size_t(at)];
        if (node.c >= 0x80) break;
        asciiChild_[size_t(node.c)] = at;
        pairRow_[size_t(node.c)] = uint32_t(afterPair_.size());
        afterPair_.resize(afterPair_.size() + 128, kNone);
        int32_t* row = afterPair_.data() + pairRow_[size_t(node.c)];
        if (node.depth > 1) {
            if (node.chars[1] < 0x80) row[node.chars[1]] = at;
        } else if (node.ending > 0) {
            std::fill(row, row + 128, kOneAtATime);
        } else {
            for (uint32_t j = 0; j < node.childCount; ++j)
                if (const Node& child = nodes_[size_t(node.children) + j]; child.c < 0x80) row[child.c] = node.children + int32_t(j);
        }
    }

    // The rows and columns of capital letters are their small letters', so that a pair
    // of the text's own units leads to its node.
    for (char16_t capital = u'A'; capital <= u'Z'; ++capital) pairRow_[capital] = pairRow_[text::asciiLower(capital)];
    for (size_t row = 0; row < afterPair_.size(); row += 128)
        for (char16_t capital = u'A'; capital <= u'Z'; ++capital)
            afterPair_[row + capital] = afterPair_[row + text::asciiLower(capital)];
}

void ValueStarts::markPairs()
{
    // Per folded ASCII character, the units that read as it: 128 bits, as a pair's second.
    std::array<std::array<uint64_t, 2>, 128> readAs{};
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        const UChar32 read = isSpace(unit) ? kBlank : UChar32(unit);
        unitKind_[unit] = uint8_t((isWordScalar(read) ? kWord : 0) | (asciiChild_[size_t(folded(read))] >= 0 ? kBegins : 0));
        readAs[size_t(folded(read))][unit / 64] |= uint64_t(1) << (unit % 64);
    }
    for (char16_t first = 0; first < 0x80; ++first) {
        if (!(unitKind_[first] & kBegins)) continue;
        const Node& node = nodes_[size_t(asciiChild_[size_t(folded(isSpace(first) ? kBlank : first))])];
        std::array<uint64_t, 2> seconds{};
        auto add = [&](UChar32 c) {
            if (c < 0x80) seconds = {seconds[0] | readAs[size_t(c)][0], seconds[1] | readAs[size_t(c)][1]};
        };
        if (node.depth > 1) add(node.chars[1]);
        else if (node.ending > 0) seconds = {~uint64_t(0), ~uint64_t(0)};
        else
            for (uint32_t k = 0; k < node.childCount; ++k) add(nodes_[size_t(node.children) + k].c);
        pairs_[size_t(first) * 2] = seconds[0];
        pairs_[size_t(first) * 2 + 1] = seconds[1];
    }
}

inline bool ValueStarts::mayBeginAt(std::u16string_view text, int32_t pos) const
{
    if (size_t(pos) + 1 >= text.size()) return true;
    const char16_t second = text[size_t(pos) + 1];
    if (second >= 0x80) return true;
    const size_t pair = size_t(text[size_t(pos)]) << 7 | second;
    return pairs_[pair / 64] >> (pair % 64) & 1;
}

inline int32_t ValueStarts::childOf(const Node& node, UChar32 c) const
{
    const Node* first = nodes_.data() + node.children;
    const Node* last = first + node.childCount;
    if (node.childCount > 8) first = std::partition_point(first, last, [&](const Node& child) { return child.c < c; });
    for (; first != last && first->c <= c; ++first)
        if (first->c == c) return int32_t(first - nodes_.data());
    return kNone;
}

inline void ValueStarts::lookUp(std::u16string_view text, int32_t start, std::vector<Hit>& out) const
{
    const int32_t n = int32_t(text.size());
    int32_t pos = start;
    const UChar32 first = nextFolded(text, pos);
    int32_t at = kOneAtATime;
    uint32_t read = 1;
    if (first < 0x80 && pos < n) {
        // Most values are told apart from words by their first two characters.
        int32_t after = pos;
        if (const UChar32 second = nextFolded(text, after); second < 0x80) {
            at = afterPair_[pairRow_[size_t(first)] + size_t(second)];
            if (at == kNone) return;
            if (at >= 0) {
                read = 2;
                pos = after;
            }
        }
    }
    if (at == kOneAtATime) {
        if (first < 0x80) at = asciiChild_[size_t(first)];
        else if (wideFirsts_[size_t(first % 256) / 64] >> (first % 64) & 1) at = childOf(nodes_[0], first);
        else return;
    }
    walk(text, start, pos, at, read, out);
}

inline bool ValueStarts::readsAs(std::u16string_view text, int32_t& pos, const Node& node, uint32_t read)
{
    using scan::EightUnits, scan::eight;
    const int32_t n = int32_t(text.size());
    while (read < node.depth) {
        if (node.depth - read >= 2 && n - pos >= scan::kUnitsAtOnce) {
            // A unit equal to a plain one once folded is a character of its own, read as
            // nextFolded reads it (the capitals, all a unit can no longer be, stand for
            // the characters that are no plain unit).
            const EightUnits u = scan::loadEight(text.data() + pos);
            const EightUnits lower = asciiLowered(u);
            const int32_t lane = scan::firstLane(~EightUnits(lower == scan::loadEight(node.plain + read)));
            if (const uint32_t left = node.depth - read; uint32_t(lane) >= left) {
                pos += int32_t(left);
                return true;
            }
            pos += lane;
            read += uint32_t(lane);
            if (lane == scan::kUnitsAtOnce) continue;
            if (isPlainUnit(text[size_t(pos)])) return false;  // such a character, and another one is wanted
        }
        if (pos >= n || nextFolded(text, pos) != node.chars[read]) return false;
        ++read;
    }
    return true;
}

[[gnu::always_inline]] inline void ValueStarts::walk(std::u16string_view text, int32_t start, int32_t pos,
                                                     int32_t at, uint32_t read, std::vector<Hit>& out) const
{
    const int32_t n = int32_t(text.size());
    for (; at >= 0; ++read) {
        const Node& node = nodes_[size_t(at)];
        if (!readsAs(text, pos, node, read)) return;
        read = node.depth;
        // Values of the same characters are found last one first.
        if (node.ending > 0)
            for (auto k = uint32_t(node.first) + node.ending; k-- > uint32_t(node.first);)
                out.push_back({sorted_[k].value, {start, pos - start}});
        if (node.childCount == 0 || pos >= n) return;
        at = childOf(node, nextFolded(text, pos));
    }
}

// Where the ASCII word characters from pos on end, at limit at the latest.
inline int32_t wordEnd(std::u16string_view text, int32_t pos, int32_t limit)
{
    for (; limit - pos >= scan::kUnitsAtOnce; pos += scan::kUnitsAtOnce)
        if (const int32_t lane = scan::firstLane(~asciiWordLanes(scan::loadEight(text.data() + pos)));
            lane < scan::kUnitsAtOnce)
            return pos + lane;
    while (pos < limit && isWordScalar(text[size_t(pos)]) && text[size_t(pos)] < 0x80) ++pos;
    return pos;
}

[[gnu::always_inline]] inline void ValueStarts::lookUpAscii(std::u16string_view text, int32_t pos,
                                                            std::vector<Hit>& out) const
{
    const char16_t unit = text[size_t(pos)];
    if (!(unitKind_[unit] & kBegins)) return;
    // Where a second character follows, ASCII and no white space, as most do, the two
    // lead to the values at once.
    const char16_t second = size_t(pos) + 1 < text.size() ? text[size_t(pos) + 1] : u'\0';
    if (isPlainUnit(second)) {
        const int32_t at = afterPair_[pairRow_[unit] + second];
        if (at >= 0) walk(text, pos, pos + 2, at, 2, out);
        else if (at == kOneAtATime) lookUp(text, pos, out);
    } else if (mayBeginAt(text, pos)) {
        lookUp(text, pos, out);
    }
}

void ValueStarts::findOneByOne(std::u16string_view text, int32_t from, int32_t to, std::vector<Hit>& out) const
{
    const int32_t n = int32_t(text.size());
    bool afterWord = false;  // a value begins only where no word character comes before
    if (from > 0) {
        int32_t before = from;
        UChar32 c;
        U16_PREV(text.data(), 0, before, c);
        afterWord = isWordScalar(c);
    }
    for (int32_t pos = from, limit = std::min(n, to); pos < limit;) {
        // Most of the text is ASCII, told from the tables; no value begins with a blank.
        if (const char16_t unit = text[size_t(pos)]; unit < 0x80) {
            if (!afterWord) lookUpAscii(text, pos, out);
            ++pos;
            afterWord = unitKind_[unit] & kWord;
            if (afterWord) pos = wordEnd(text, pos, limit);  // the rest of the word begins nothing
            continue;
        }
        int32_t next = pos;
        UChar32 c;
        U16_NEXT(text.data(), next, n, c);
        if (!afterWord && !isSpace(c)) lookUp(text, pos, out);
        afterWord = isWordScalar(c);
        pos = next;
    }
}

int32_t ValueStarts::findInBlocks(std::u16string_view text, int32_t pos, int32_t limit, std::vector<Hit>& out) const
{
    using scan::EightUnits, scan::eight;
    constexpr int32_t kBlock = 64;  // units, a bit each
    if (limit - pos < kBlock) return pos;
    // Whether the unit before the block is an ASCII word character.
    uint64_t wordBefore = text[size_t(pos - 1)] < 0x80 && isWordScalar(text[size_t(pos - 1)]);
    for (; limit - pos >= kBlock; pos += kBlock) {
        uint64_t words = 0;
        uint64_t blanks = 0;
        for (int32_t k = 0; k < kBlock; k += scan::kUnitsAtOnce) {
            const EightUnits u = scan::loadEight(text.data() + pos + k);
            words |= scan::laneBits(asciiWordLanes(u)) << k;
            blanks |= scan::laneBits(asciiSpaceLanes(u)) << k;
        }
        // Places after no ASCII word unit, blanks left out: a value begins at none of the
        // others. Those after a unit beyond ASCII are told apart one by one.
        for (uint64_t places = ~(words << 1 | wordBefore | blanks); places != 0; places &= places - 1) {
            const int32_t at = pos + std::countr_zero(places);
            const char16_t before = text[size_t(at - 1)];
            const char16_t unit = text[size_t(at)];
            if (before >= 0x80) {
                if (U16_IS_TRAIL(unit) && U16_IS_LEAD(before)) continue;  // inside a pair
                int32_t start = at;
                UChar32 c;
                U16_PREV(text.data(), 0, start, c);
                if (isWordScalar(c)) continue;
            }
            if (unit < 0x80) {
                lookUpAscii(text, at, out);
                continue;
            }
            int32_t next = at;
            UChar32 c;
            U16_NEXT(text.data(), next, int32_t(text.size()), c);
            if (!isSpace(c)) lookUp(text, at, out);
        }
        wordBefore = words >> (kBlock - 1);
    }
    return pos;
}

void ValueStarts::find(std::u16string_view text, int32_t from, int32_t to, std::vector<Hit>& out) const
{
    if (sorted_.empty()) return;
    const int32_t limit = std::min(int32_t(text.size()), to);
    // Blocks of units at a time, each with the unit before it: the text's first unit,
    // which has none, and the last few, which fill no block, are read one by one.
    int32_t pos = from;
    if (pos == 0 && limit > 0) {
        findOneByOne(text, 0, 1, out);
        pos = 1;
    }
    pos = findInBlocks(text, pos, limit, out);
    if (pos > from && pos < limit && U16_IS_TRAIL(text[size_t(pos)]) && U16_IS_LEAD(text[size_t(pos - 1)])) ++pos;
    findOneByOne(text, pos, limit, out);
}

void MatchCharacters::reserve(std::span<const RedactionCandidate> selected)
{
    size_t units = chars.size();
    for (const RedactionCandidate& c : selected) units += size_t(c.range.length);  // at most a character each
    chars.reserve(units);
    folded.reserve(units);
    matches.reserve(matches.size() + selected.size());
}

void MatchCharacters::read(std::u16string_view text, std::span<const RedactionCandidate> selected)
{
    reserve(selected);
    // Written in place within the room made: at most a character per unit.
    size_t size = chars.size();
    size_t room = size;
    for (const RedactionCandidate& c : selected) room += size_t(c.range.length);
    chars.resize(room);
    folded.resize(room);
    for (const RedactionCandidate& c : selected) {
        Match& m = matches.emplace_back();
        m.offset = uint32_t(size);
        const auto content = contentOf(text, c.range);
        if (!content) continue;
        for (int32_t pos = content->location; pos < content->end();) {
            // Eight units at a time while they lie in the match; never more characters
            // than units, so the room holds them.
            if (content->end() - pos >= scan::kUnitsAtOnce) {
                const int32_t count = readPlainUnits(text.data() + pos, &chars[size], &folded[size]);
                pos += count;
                size += size_t(count);
                if (count == scan::kUnitsAtOnce) continue;
            }
            if (const char16_t unit = text[size_t(pos)]; isPlainUnit(unit)) {
                ++pos;  // ASCII, no white space
                chars[size] = unit;
                folded[size] = text::asciiLower(unit);
            } else {
                const UChar32 read = nextCharacter(text, pos);
                chars[size] = read;
                folded[size] = hushmark::Redactor::folded(read);
            }
            ++size;
        }
        m.length = uint32_t(size) - m.offset;
        const std::span<const UChar32> own{chars.data() + m.offset, m.length};
        m.anyCase = matchesAnyCase(c, own);
        m.keyHash = keyHash(m.anyCase, m.anyCase ? std::span<const UChar32>{folded.data() + m.offset, m.length} : own) | 1;
    }
    chars.resize(size);
    folded.resize(size);
}

Repeated withRepeats(std::u16string_view text, const text::Graphemes& g, std::vector<RedactionCandidate> selected,
                     std::vector<MatchCharacters> read,
                     const std::function<bool(const RedactionCandidate&)>& allowed)
{
    Repeated out;
    if (selected.empty()) return out;
    const Values values = collectValues(selected, read);
    std::vector<std::span<const UChar32>> folded(values.list.size());
    for (size_t v = 0; v < folded.size(); ++v) folded[v] = Values::foldedOf(values.list[v]);
    const ValueStarts starts(folded);
    std::vector<Hit> hits = findHits(text, g, selected, values, starts);
    if (hits.empty()) {
        out.matches = std::move(selected);
        for (size_t i = 0; i < out.matches.size(); ++i) out.values.push_back(out.matches[values.rangeOf[i]].range);
        return out;
    }
    std::vector<bool> takenOver(selected.size(), false);
    std::vector<Repeat> repeats = claimRepeats(text, hits, selected, values, allowed, takenOver);
    mergeRepeats(selected, values.rangeOf, takenOver, repeats, out);
    return out;
}

} // namespace hushmark::Redactor
