#include "core/engine/RepeatedValues.h"

#include "core/engine/Concurrency.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cassert>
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

UChar32 folded(UChar32 c)
{
    if (c < 0x80) return text::asciiLower(char16_t(c));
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
    if (unit > u' ' && unit < 0x80) {
        ++pos;
        return unit;
    }
    if (unit == u' ' && size_t(pos) + 1 < s.size() && s[size_t(pos) + 1] > u' ' && s[size_t(pos) + 1] < 0x80) {
        ++pos;
        return kBlank;
    }
    return nextOtherCharacter(s, pos);
}

// Where the `count` characters that end at pos begin (white space runs count as one).
int32_t startOfLast(std::u16string_view s, int32_t pos, size_t count)
{
    for (size_t k = 0; k < count && pos > 0; ++k) {
        if (const char16_t unit = s[size_t(pos - 1)]; unit > u' ' && unit < 0x80) {
            --pos;  // ASCII, no white space
            continue;
        }
        UChar32 c;
        U16_PREV(s.data(), 0, pos, c);
        if (!isSpace(c)) continue;
        while (pos > 0) {
            int32_t before = pos;
            UChar32 d;
            U16_PREV(s.data(), 0, before, d);
            if (!isSpace(d)) break;
            pos = before;
        }
    }
    return pos;
}

// Finds many values in one pass over the folded characters of a text. Once built, each
// node's edges lie side by side and the nodes of one value follow each other, so the
// scan reads memory mostly in order; outputs are chained through arrays, not lists.
class Automaton {
public:
    // The values must come in ascending order of their folded characters: each one then
    // shares a path with the one before for as long as their beginnings agree.
    explicit Automaton(const std::vector<std::span<const UChar32>>& sortedValues, const std::vector<int32_t>& ids)
        : nextOutput_(sortedValues.size(), -1)
    {
        size_t most = 1;  // nodes: at most one per character
        for (const auto& value : sortedValues) most += value.size();
        edges_.reserve(most);
        fail_.reserve(most);
        endsInWord_.reserve(most);
        report_.reserve(most);
        firstOutput_.reserve(most);
        rootAscii_.fill(-1);
        addNode();
        std::vector<int32_t> path{0};  // the nodes of the previous value, root first
        const std::span<const UChar32>* previous = nullptr;
        for (size_t k = 0; k < sortedValues.size(); ++k) {
            const std::span<const UChar32>& value = sortedValues[k];
            size_t shared = 0;
            if (previous)
                while (shared < value.size() && shared < previous->size() && value[shared] == (*previous)[shared])
                    ++shared;
            path.resize(shared + 1);
            for (size_t d = shared; d < value.size(); ++d) {
                const int32_t from = path.back();
                const int32_t to = addNode();
                endsInWord_[size_t(to)] = isWordScalar(value[d]);
                if (from == 0 && value[d] < 0x80) rootAscii_[size_t(value[d])] = to;
                edges_.push_back({from, value[d], to});
                path.push_back(to);
            }
            const int32_t node = path.back();
            nextOutput_[size_t(ids[k])] = firstOutput_[size_t(node)];
            firstOutput_[size_t(node)] = ids[k];
            previous = &value;
        }
    }

    // Lays the edges out node by node, then the failure links breadth first; each
    // node reports itself when it ends a value, else the nearest node on its failure
    // chain that does. An occurrence only begins where no word character comes before
    // it, so a node's failure link skips the ends of its path that begin inside a word:
    // those would only be found to be thrown away. (Case folding keeps a character a
    // word's or not, so the folded path tells it as the text would.)
    void finish()
    {
        for (char16_t unit = 0; unit < 0x80; ++unit) {
            const UChar32 read = isSpace(unit) ? kBlank : UChar32(unit);
            rootClass_[unit] = uint8_t((isWordScalar(read) ? kWord : 0) | (rootAscii_[size_t(folded(read))] >= 0 ? kBegins : 0));
        }
        // Counting sort by node; a node's edges were made in ascending order of character.
        edgeStart_.assign(fail_.size() + 1, 0);
        for (const Edge& e : edges_) ++edgeStart_[size_t(e.from) + 1];
        for (size_t node = 0; node < fail_.size(); ++node) edgeStart_[node + 1] += edgeStart_[node];
        std::vector<Edge> byNode(edges_.size());
        std::vector<int32_t> fill(edgeStart_.begin(), edgeStart_.end() - 1);
        for (const Edge& e : edges_) byNode[size_t(fill[size_t(e.from)]++)] = e;
        edges_ = std::move(byNode);

        // Breadth first: every node but the root is queued once.
        std::vector<int32_t> queue;
        queue.reserve(fail_.size());
        for (int32_t e = edgeStart_[0]; e < edgeStart_[1]; ++e) queue.push_back(edges_[size_t(e)].to);
        for (size_t next = 0; next < queue.size(); ++next) {
            const int32_t node = queue[next];
            for (int32_t e = edgeStart_[size_t(node)]; e < edgeStart_[size_t(node) + 1]; ++e) {
                const Edge edgeOut = edges_[size_t(e)];
                // The edge by this character from the nearest node on the failure chain;
                // from the root only when the path's last character is no word's.
                int32_t target = -1;
                for (int32_t f = fail_[size_t(node)]; f != 0 && target < 0; f = fail_[size_t(f)])
                    target = edge(f, edgeOut.c);
                if (target < 0 && !endsInWord_[size_t(node)]) target = edge(0, edgeOut.c);
                const int32_t via = target >= 0 ? target : 0;
                fail_[size_t(edgeOut.to)] = via;
                report_[size_t(edgeOut.to)] =
                    firstOutput_[size_t(edgeOut.to)] >= 0 ? edgeOut.to : report_[size_t(via)];
                queue.push_back(edgeOut.to);
            }
        }
        markRootPairs();
    }

    // Calls fn(value, end) for every value ending at each character, end being the
    // position after it. An occurrence never starts right after a letter, mark, number
    // or "_" (it would not stand as a word), so a match is only begun after another
    // character: inside words that begin no value the scan rests at the root.
    // Scans from `from` (where no value is begun yet) until a character ends at or after `to`.
    template <typename Fn>
    void scan(std::u16string_view text, int32_t from, int32_t to, Fn&& fn) const
    {
        int32_t node = 0;
        bool afterWord = false;
        if (from > 0) {
            int32_t before = from;
            UChar32 c;
            U16_PREV(text.data(), 0, before, c);
            afterWord = !isSpace(c) && isWordScalar(c);
        }
        const int32_t limit = std::min(int32_t(text.size()), to);
        for (int32_t pos = from; pos < limit;) {
            if (node == 0) {
                // Most of the text begins no value: passed over an ASCII unit at a time.
                // A run of white space reads as one blank, which passes alike.
                for (; pos < limit && text[size_t(pos)] < 0x80; ++pos) {
                    const uint8_t kind = rootClass_[text[size_t(pos)]];
                    if (!afterWord && (kind & kBegins) && mayBeginAt(text, pos)) break;
                    afterWord = kind & kWord;
                }
                if (pos == limit) break;
            }
            const char16_t unit = text[size_t(pos)];
            const bool mayBegin = !afterWord;
            UChar32 c;
            if (unit < 0x80 && unit > u' ') {
                // ASCII and no white space, told from the table.
                ++pos;
                afterWord = rootClass_[unit] & kWord;
                if (node == 0 && !mayBegin) continue;  // inside a word that begins no value
                c = text::asciiLower(unit);
            } else {
                const UChar32 raw = nextCharacter(text, pos);
                afterWord = isWordScalar(raw);
                if (node == 0 && !mayBegin) continue;
                c = folded(raw);
            }
            int32_t next = edge(node, c);
            while (next < 0 && node > 0) {
                node = fail_[size_t(node)];
                next = edge(node, c);
            }
            if (next < 0 || (node == 0 && !mayBegin)) {
                node = 0;
                continue;
            }
            node = next;
            for (int32_t out = report_[size_t(node)]; out > 0; out = report_[size_t(fail_[size_t(out)])])
                for (int32_t value = firstOutput_[size_t(out)]; value >= 0; value = nextOutput_[size_t(value)])
                    fn(value, pos);
        }
    }

private:
    struct Edge {
        int32_t from;
        UChar32 c;
        int32_t to;
    };

    int32_t edge(int32_t node, UChar32 c) const
    {
        if (node == 0 && c < 0x80) return rootAscii_[size_t(c)];
        const Edge* first = edges_.data() + edgeStart_[size_t(node)];
        const Edge* last = edges_.data() + edgeStart_[size_t(node) + 1];
        if (last - first > 8) {
            const Edge* at = std::lower_bound(first, last, c, [](const Edge& e, UChar32 v) { return e.c < v; });
            return at != last && at->c == c ? at->to : -1;
        }
        for (; first != last; ++first)
            if (first->c == c) return first->to;
        return -1;
    }
    // Which two ASCII units, as they stand in the text, can begin a value: the first
    // two characters of one, or the first of a one-character value.
    void markRootPairs()
    {
        // Per folded ASCII character, the units that read as it: 128 bits, as a pair's second.
        std::array<std::array<uint64_t, 2>, 128> readAs{};
        for (char16_t unit = 0; unit < 0x80; ++unit) {
            const UChar32 read = folded(isSpace(unit) ? kBlank : unit);
            readAs[size_t(read)][unit / 64] |= uint64_t(1) << (unit % 64);
        }
        rootPairs_.fill(0);
        for (char16_t first = 0; first < 0x80; ++first) {
            if (!(rootClass_[first] & kBegins)) continue;
            const int32_t node = rootAscii_[size_t(folded(isSpace(first) ? kBlank : first))];
            uint64_t* seconds = &rootPairs_[size_t(first) * 2];
            if (firstOutput_[size_t(node)] >= 0) {
                seconds[0] = seconds[1] = ~uint64_t(0);
                continue;
            }
            for (int32_t e = edgeStart_[size_t(node)]; e < edgeStart_[size_t(node) + 1]; ++e) {
                const UChar32 c = edges_[size_t(e)].c;
                if (c >= 0x80) continue;
                seconds[0] |= readAs[size_t(c)][0];
                seconds[1] |= readAs[size_t(c)][1];
            }
        }
    }
    // Whether a value can begin at pos, an ASCII unit that begins one, as far as the
    // next unit tells.
    bool mayBeginAt(std::u16string_view text, int32_t pos) const
    {
        if (size_t(pos) + 1 >= text.size()) return true;
        const char16_t second = text[size_t(pos) + 1];
        if (second >= 0x80) return true;
        const size_t pair = size_t(text[size_t(pos)]) << 7 | second;
        return rootPairs_[pair / 64] >> (pair % 64) & 1;
    }
    int32_t addNode()
    {
        fail_.push_back(0);
        endsInWord_.push_back(false);
        report_.push_back(-1);
        firstOutput_.push_back(-1);
        return int32_t(fail_.size() - 1);
    }

    // What an ASCII unit is at the root: a word's, and whether a value begins with it.
    static constexpr uint8_t kWord = 1;
    static constexpr uint8_t kBegins = 2;

    std::array<int32_t, 128> rootAscii_;
    std::array<uint8_t, 128> rootClass_;
    std::array<uint64_t, 128 * 128 / 64> rootPairs_;  // see markRootPairs
    std::vector<Edge> edges_;                          // after finish(): node by node, by character
    std::vector<int32_t> edgeStart_;
    std::vector<int32_t> fail_;
    std::vector<bool> endsInWord_;  // per node: whether its path's last character is a word's
    std::vector<int32_t> report_;
    std::vector<int32_t> firstOutput_;  // per node
    std::vector<int32_t> nextOutput_;   // per value: the next value ending at the same node
};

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
    const auto plain = [](char16_t unit) { return unit > u' ' && unit < 0x80; };
    if (range.length > 0 && plain(text[size_t(range.location)]) && plain(text[size_t(range.end() - 1)])) return range;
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
        for (int32_t i = r.location; i < r.end(); ++i)
            if (bits_[size_t(i) / 64] >> (size_t(i) % 64) & 1) return true;
        return false;
    }
    void take(TextRange r)
    {
        for (int32_t i = r.location; i < r.end(); ++i) bits_[size_t(i) / 64] |= uint64_t(1) << (size_t(i) % 64);
    }

private:
    std::vector<uint64_t> bits_;
};

// The distinct values of the selected matches, and per match the match whose range its
// token is made from.
struct Values {
    std::vector<Value> list;
    std::vector<size_t> rangeOf;
    std::vector<uint32_t> ownLength;  // per match, see MatchCharacters::Match

    static std::span<const UChar32> charsOf(const Value& v) { return {v.chars, v.length}; }
    static std::span<const UChar32> foldedOf(const Value& v) { return {v.folded, v.length}; }
    // What tells values apart: a value of any case by its folded characters.
    static std::span<const UChar32> keyOf(const Value& v) { return v.anyCase ? foldedOf(v) : charsOf(v); }
};

uint64_t keyHash(bool anyCase, std::span<const UChar32> key)
{
    uint64_t hash = anyCase ? 0xcbf29ce484222325u : 0x84222325cbf29ce4u;
    for (UChar32 c : key) hash = (hash ^ uint32_t(c)) * 0x100000001b3u;
    return hash;
}

// The values, each from the first match that holds it; a later match of the same value
// and source takes the first one's token.
Values collectValues(const std::vector<RedactionCandidate>& selected, const std::vector<MatchCharacters>& read)
{
    Values values;
    values.rangeOf.resize(selected.size());
    values.ownLength.resize(selected.size());
    // The values by key, in open addressing; a table at most half full.
    size_t slots = 16;
    while (slots < 2 * selected.size()) slots *= 2;
    std::vector<int32_t> byKey(slots, -1);
    size_t i = 0;
    for (const MatchCharacters& piece : read) {
        for (const MatchCharacters::Match& m : piece.matches) {
            assert(i < selected.size());
            values.rangeOf[i] = i;
            values.ownLength[i] = m.ownLength;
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

// The automaton that finds every value's folded characters, reporting the value's index.
Automaton automatonOf(const Values& values)
{
    // Each value with its first three characters packed into one number in the same
    // order (a missing character below any other), so most comparisons need no more.
    struct Sortable {
        uint64_t prefix;
        int32_t value;
    };
    std::vector<Sortable> sortable(values.list.size());
    for (size_t v = 0; v < sortable.size(); ++v) {
        const std::span<const UChar32> chars = Values::foldedOf(values.list[v]);
        uint64_t prefix = 0;
        for (size_t k = 0; k < 3; ++k) prefix = prefix << 21 | (k < chars.size() ? uint64_t(chars[k]) + 1 : 0);
        sortable[v] = {prefix, int32_t(v)};
    }
    std::sort(sortable.begin(), sortable.end(), [&](const Sortable& a, const Sortable& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return std::ranges::lexicographical_compare(Values::foldedOf(values.list[size_t(a.value)]),
                                                    Values::foldedOf(values.list[size_t(b.value)]));
    });
    std::vector<int32_t> order(sortable.size());
    std::vector<std::span<const UChar32>> sorted(sortable.size());
    for (size_t k = 0; k < sortable.size(); ++k) {
        order[k] = sortable[k].value;
        sorted[k] = Values::foldedOf(values.list[size_t(order[k])]);
    }
    Automaton automaton(sorted, order);
    automaton.finish();
    return automaton;
}

// Selected matches are ascending and disjoint, so their ends ascend too.
std::vector<RedactionCandidate>::const_iterator firstEndingAfter(const std::vector<RedactionCandidate>& selected,
                                                                 int32_t pos)
{
    return std::partition_point(selected.begin(), selected.end(),
                                [&](const RedactionCandidate& c) { return c.range.end() <= pos; });
}

// The values' occurrences other than where they were selected, as whole words on
// cluster boundaries. A long text is scanned in pieces side by side. Each piece starts
// far enough before its own part of the text for the longest value, and keeps the
// occurrences that end in its part; put together in order, they are the hits of one scan.
std::vector<Hit> findHits(std::u16string_view text, const text::Graphemes& g,
                          const std::vector<RedactionCandidate>& selected, const Values& values,
                          const Automaton& automaton)
{
    size_t longest = 0;
    for (const Value& v : values.list) longest = std::max(longest, size_t(v.length));
    const int32_t n = int32_t(text.size());
    // More pieces than threads, so that a thread that starts late holds little back.
    const size_t pieces = n >= int32_t(concurrency::kWorthwhileFrom) ? 24 : 1;
    std::vector<std::vector<Hit>> found(pieces);
    concurrency::forEach(pieces, concurrency::threadsFor(pieces, text.size()), [&](size_t piece) {
        auto boundary = [&](size_t k) {
            int32_t at = int32_t(int64_t(n) * int64_t(k) / int64_t(pieces));
            if (at > 0 && at < n && U16_IS_TRAIL(text[size_t(at)]) && U16_IS_LEAD(text[size_t(at - 1)])) ++at;
            return at;
        };
        const int32_t own = boundary(piece);
        const int32_t ownEnd = boundary(piece + 1);
        // Graphemes are looked up lazily, so each piece has its own.
        std::optional<text::Graphemes> local;
        const text::Graphemes& clusters = pieces == 1 ? g : local.emplace(text);
        // The first match ending at or after the latest hit's end: hits come in order.
        auto ending = firstEndingAfter(selected, own);
        automaton.scan(text, startOfLast(text, own, longest), ownEnd, [&](int32_t v, int32_t end) {
            if (end <= own || end > ownEnd) return;
            const Value& value = values.list[size_t(v)];
            while (ending != selected.end() && ending->range.end() < end) ++ending;
            // Most values are found again where they were selected: told without walking back.
            if (ending != selected.end() && ending->range.end() == end &&
                values.ownLength[size_t(ending - selected.begin())] == value.length)
                return;
            const int32_t start = startOfLast(text, end, value.length);
            const TextRange range{start, end - start};
            const auto at = firstEndingAfter(selected, range.location);
            if (at != selected.end() && at->range == range) return;
            if (!value.anyCase && !sameCharacters(text, range, Values::charsOf(value))) return;
            if (!clusters.isAligned(range) || !text::standsAsWord(text, clusters, range)) return;
            found[piece].push_back({range, v, uint32_t(at - selected.begin())});
        });
    });
    std::vector<Hit> hits;
    for (const auto& part : found) hits.insert(hits.end(), part.begin(), part.end());
    return hits;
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
    // The hits come in order of their ends, so those of one length in order of location:
    // longer ones first, then in the order found, is the order to claim in. Sorted as
    // plain numbers that carry the hit's index.
    std::vector<uint64_t> order(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) order[i] = uint64_t(INT32_MAX - hits[i].range.length) << 32 | i;
    std::sort(order.begin(), order.end());
    Taken taken(text.size());
    std::vector<Repeat> repeats;
    std::vector<size_t> inside;
    for (const uint64_t key : order) {
        const Hit& hit = hits[size_t(uint32_t(key))];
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
        for (int32_t pos = content->location; pos < content->end(); ++size) {
            if (const char16_t unit = text[size_t(pos)]; unit > u' ' && unit < 0x80) {
                ++pos;  // ASCII, no white space
                chars[size] = unit;
                folded[size] = text::asciiLower(unit);
                continue;
            }
            const UChar32 read = nextCharacter(text, pos);
            chars[size] = read;
            folded[size] = hushmark::Redactor::folded(read);
        }
        m.length = uint32_t(size) - m.offset;
        if (*content == c.range) m.ownLength = m.length;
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
    const Automaton automaton = automatonOf(values);
    std::vector<Hit> hits = findHits(text, g, selected, values, automaton);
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
