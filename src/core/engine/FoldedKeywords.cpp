#include "core/engine/FoldedKeywords.h"

#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>

namespace hushmark::scan {

Keywords::Keywords(std::initializer_list<std::u16string_view> words, bool caseSensitive)
    : caseSensitive_(caseSensitive)
{
    for (std::u16string_view w : words) add(w);
}

Keywords::Keywords(const std::vector<std::u16string>& words, bool caseSensitive) : caseSensitive_(caseSensitive)
{
    for (std::u16string_view w : words) add(w);
}

// An empty keyword keeps its index but is never found.
void Keywords::add(std::u16string_view w)
{
    const auto index = uint32_t(words_.size());
    words_.emplace_back(w);
    if (w.empty()) return;
    if (w.front() < 0x80) {
        byFirstUnit_[w.front()].push_back(index);
        for (char16_t u = 0; u < 0x80; ++u)
            if (fold(u) == w.front()) firstUnits_.set(u);
    } else {
        beyondAscii_.push_back(index);
    }
    if (w.back() < 0x80) lastUnits_.set(w.back());
    else lastUnits_.set(0);  // stands for "beyond ASCII"
    // An ASCII pair can only start a keyword whose first two units are that pair, or a
    // one-unit keyword.
    if (w.front() >= 0x80) return;
    if (w.size() == 1) {
        for (size_t second = 0; second < 128; ++second) firstPairs_.set(size_t(w.front()) << 7 | second);
    } else if (w[1] < 0x80) {
        firstPairs_.set(size_t(w.front()) << 7 | w[1]);
    }
}

std::vector<std::array<char16_t, 2>> Keywords::asciiOpenings() const
{
    std::vector<std::array<char16_t, 2>> out;
    for (const std::u16string& w : words_)
        if (!w.empty() && w.front() < 0x80) out.push_back({w.front(), w.size() > 1 && w[1] < 0x80 ? w[1] : u'\0'});
    return out;
}

bool Keywords::mayEndBefore(std::u16string_view text, int32_t pos) const
{
    if (pos <= 0 || pos > int32_t(text.size())) return false;
    const char16_t u = text[size_t(pos - 1)];
    if (u >= 0x80) return !caseSensitive_ || lastUnits_.test(0);
    return lastUnits_.test(caseSensitive_ ? u : text::asciiLower(u));
}

std::span<const uint32_t> Keywords::foldedCandidates(std::u16string_view text, int32_t pos) const
{
    const int32_t n = int32_t(text.size());
    int32_t end = pos;
    UChar32 c;
    U16_NEXT(text.data(), end, n, c);
    char16_t buffer[8];
    const auto folded = text::foldCharacter(text.substr(size_t(pos), size_t(end - pos)), buffer);
    if (!folded || folded->empty()) return {};
    return (*folded)[0] < 0x80 ? std::span<const uint32_t>(byFirstUnit_[(*folded)[0]]) : std::span<const uint32_t>(beyondAscii_);
}

int32_t Keywords::foldedEnd(std::u16string_view text, int32_t pos, std::u16string_view word) const
{
    const int32_t n = int32_t(text.size());
    size_t k = 0;
    int32_t i = pos;
    while (k < word.size()) {
        if (i >= n) return -1;
        const char16_t u = text[size_t(i)];
        if (u < 0x80) {
            if (text::asciiLower(u) != word[k]) return -1;
            ++k;
            ++i;
            continue;
        }
        const int32_t at = i;
        UChar32 c;
        U16_NEXT(text.data(), i, n, c);
        char16_t buffer[8];
        const auto folded = text::foldCharacter(text.substr(size_t(at), size_t(i - at)), buffer);
        if (!folded) return -1;
        for (size_t f = 0; f < folded->size() && k < word.size(); ++f, ++k)
            if ((*folded)[f] != word[k]) return -1;
    }
    return i;
}

namespace {

// Whether a keyword can start at a character of the Basic Multilingual Plane beyond
// ASCII, remembered per unit: a text repeats few such characters, and folding one each
// time it comes costs far more than looking it up.
class FoldedStarts {
public:
    template <typename Fold>
    bool mayStart(char16_t unit, Fold&& fold)
    {
        uint32_t& slot = slots_[unit % slots_.size()];
        if ((slot >> 2) != unit) slot = uint32_t(unit) << 2 | (fold() ? kYes : kNo);
        return (slot & 3) == kYes;
    }

private:
    static constexpr uint32_t kNo = 1;
    static constexpr uint32_t kYes = 2;
    std::array<uint32_t, 256> slots_{};  // the unit, then two bits: kNo or kYes; 0 while empty
};

// The first unit of the full case folding of a character of the Basic Multilingual
// Plane beyond ASCII, remembered per unit; 0 where it has none.
class FoldedFirstUnits {
public:
    char16_t of(char16_t unit)
    {
        uint32_t& slot = slots_[unit % slots_.size()];
        if ((slot >> 16) != unit) {
            char16_t buffer[8];
            const auto folded = text::foldCharacter(std::u16string_view(&unit, 1), buffer);
            slot = uint32_t(unit) << 16 | (folded && !folded->empty() ? folded->front() : 0);
        }
        return char16_t(slot);
    }

private:
    std::array<uint32_t, 256> slots_{};  // the unit, then its folding's first; 0 while empty
};

// What blocks of units are compared with: a keyword's first two units, with the
// case bit set on both sides (so one comparison takes both cases of a letter, and a few
// more units that are then looked at closer). A second unit beyond ASCII, in the text
// or the keyword, is not compared: it may fold to anything, or only such a unit can.
struct Opening {
    char16_t first = 0;
    char16_t second = 0;  // 0 where not compared
    bool operator==(const Opening&) const = default;
};

std::vector<Opening> openings(const Keywords& keywords)
{
    std::vector<Opening> out;
    std::bitset<128 * 128> seen;  // both units are ASCII
    for (auto [first, second] : keywords.asciiOpenings()) {
        const Opening o{char16_t(first | 0x20), second > 0 && second < 0x80 ? char16_t(second | 0x20) : u'\0'};
        if (const size_t pair = size_t(o.first) << 7 | o.second; !seen.test(pair)) {
            seen.set(pair);
            out.push_back(o);
        }
    }
    return out;
}

// Calls visit with every unit from the start on that is beyond ASCII or may open a
// keyword, in order (and with NUL and a unit that opens a keyword before NUL, which it
// looks at in vain). Blocks of sixteen units are narrowed to bytes, where every unit
// beyond ASCII has its top bit set or is 0, and compared with N openings at once (N
// fixed, so that they stay in registers; 0x80, which no unit with the case bit set
// equals, stands where there is none). Returns where the blocks end.
template <size_t N, typename Visit>
int32_t visitBlocks(std::u16string_view text, const std::vector<Opening>& given, Visit&& visit)
{
    std::array<SixteenBytes, N> firsts;
    std::array<SixteenBytes, N> seconds;
    std::array<SixteenBytes, N> anySecond;  // all lanes set where the second unit is not compared
    for (size_t k = 0; k < N; ++k) {
        const Opening o = given.empty() ? Opening{0x80, 0} : given[k];
        firsts[k] = sixteen(uint8_t(o.first));
        seconds[k] = sixteen(uint8_t(o.second));
        anySecond[k] = sixteen(o.second ? 0 : 0xFF);
    }
    const auto beyondAscii = [](SixteenBytes b) { return byteBits(b) | byteBits(SixteenBytes(b == sixteen(0))); };
    const auto mayOpen = [&](const char16_t* s) {
        const SixteenBytes first = narrowSixteen(s);
        const SixteenBytes caselessFirst = first | sixteen(0x20);
        std::array<SixteenBytes, N> opens;  // by the first unit alone
        SixteenBytes any = opens[0] = SixteenBytes(caselessFirst == firsts[0]);
        for (size_t k = 1; k < N; ++k) {
            opens[k] = SixteenBytes(caselessFirst == firsts[k]);
            any |= opens[k];
        }
        const uint32_t wide = beyondAscii(first);
        // Most blocks hold no first unit of a keyword: their second units are not read.
        const uint32_t anyBits = byteBits(any);
        if (!anyBits) return wide;
        const SixteenBytes second = narrowSixteen(s + 1);
        const SixteenBytes caselessSecond = second | sixteen(0x20);
        SixteenBytes lanes = opens[0] & (SixteenBytes(caselessSecond == seconds[0]) | anySecond[0]);
        for (size_t k = 1; k < N; ++k) lanes |= opens[k] & (SixteenBytes(caselessSecond == seconds[k]) | anySecond[k]);
        return wide | byteBits(lanes) | (anyBits & beyondAscii(second));
    };
    // Sixty-four units are compared before any is looked at: no call between the blocks
    // makes the comparisons' constants leave their registers.
    constexpr int32_t kChunk = 64;
    const char16_t* const units = text.data();
    const int32_t n = int32_t(text.size());
    int32_t i = 0;
    for (; i + kChunk < n; i += kChunk) {  // the last block reads one unit past the chunk
        uint64_t found = 0;
        for (int32_t b = 0; b < kChunk; b += kBlockUnits) found |= uint64_t(mayOpen(units + i + b)) << b;
        for (; found != 0; found &= found - 1) visit(i + std::countr_zero(found));
    }
    return i;
}

constexpr size_t kMostOpenings = 8;

// visitBlocks for the least N that holds the openings, at most kMostOpenings.
template <size_t N = 1, typename Visit>
int32_t visitBlocksOfFew(std::u16string_view text, const std::vector<Opening>& given, Visit&& visit)
{
    if constexpr (N < kMostOpenings)
        if (given.size() > N) return visitBlocksOfFew<N + 1>(text, given, visit);
    return visitBlocks<N>(text, given, visit);
}

} // namespace

std::vector<std::vector<int32_t>> startsOfEach(std::u16string_view text, const Keywords& keywords)
{
    const int32_t n = int32_t(text.size());
    std::vector<std::vector<int32_t>> out(keywords.size());
    // Most units start no keyword: told from a table for ASCII.
    std::array<bool, 128> asciiStarts{};
    for (char16_t u = 0; u < 0x80; ++u) asciiStarts[u] = keywords.mayStartWith(u);
    FoldedStarts folded;
    const char16_t* const units = text.data();
    const std::vector<Opening> opening = openings(keywords);
    // By an ASCII unit (with the case bit set), the ASCII units (likewise) that may follow
    // it in a keyword, and whether anything may.
    std::array<std::bitset<128>, 128> seconds;
    std::bitset<128> anySecond;
    for (const Opening& o : opening) {
        if (o.second) seconds[o.first].set(o.second);
        else anySecond.set(o.first);
    }
    FoldedFirstUnits foldedNext;
    // Looks closer at a unit that may start a keyword.
    const auto visit = [&](int32_t i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            if (!asciiStarts[u]) return;  // let through by the blocks' coarser test
            // Before a character beyond ASCII ("f\u00fcr"), a keyword can open only where
            // that character's folding begins with what follows the ASCII unit in one.
            const char16_t next = i + 1 < n ? units[i + 1] : u'\0';
            if (next >= 0x80 && !U16_IS_SURROGATE(next) && !anySecond.test(u | 0x20)) {
                const char16_t f = foldedNext.of(next);
                if (f != 0 && (f >= 0x80 || !seconds[u | 0x20].test(f | 0x20))) return;
            }
        } else if (U16_IS_SURROGATE(u)) {
            if (U16_IS_TRAIL(u) && i > 0 && U16_IS_LEAD(units[i - 1])) return;  // inside a pair
        } else if (!folded.mayStart(u, [&] { return keywords.foldedMayStartAt(text, i); })) {
            return;
        }
        keywords.forEachKeyword(text, i, [&](size_t word, int32_t) {
            if (out[word].empty() || out[word].back() != i) out[word].push_back(i);
        });
    };
    // Whole blocks in which every unit is ASCII that opens no keyword are passed over at
    // once, where the keywords have few openings.
    int32_t i = 0;
    if (opening.size() <= kMostOpenings) i = visitBlocksOfFew(text, opening, visit);
    for (; i < n; ++i) {
        // Passed over in a tight loop: most units are ASCII that starts nothing.
        const char16_t* at = units + i;
        const char16_t* const end = units + n;
        while (at != end && *at < 0x80 && !asciiStarts[*at]) ++at;
        if (at == end) break;
        i = int32_t(at - units);
        visit(i);
    }
    return out;
}

} // namespace hushmark::scan
