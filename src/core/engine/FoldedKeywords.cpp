#include "core/engine/FoldedKeywords.h"

#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>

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
    for (int32_t i = 0; i < n; ++i) {
        // Passed over in a tight loop: most units are ASCII that starts nothing.
        const char16_t* at = units + i;
        const char16_t* const end = units + n;
        while (at != end && *at < 0x80 && !asciiStarts[*at]) ++at;
        if (at == end) break;
        i = int32_t(at - units);
        const char16_t u = *at;
        if (u < 0x80) {
            // starts a keyword's first unit
        } else if (U16_IS_SURROGATE(u)) {
            if (U16_IS_TRAIL(u) && i > 0 && U16_IS_LEAD(text[size_t(i - 1)])) continue;  // inside a pair
        } else if (!folded.mayStart(u, [&] { return keywords.foldedMayStartAt(text, i); })) {
            continue;
        }
        keywords.forEachKeyword(text, i, [&](size_t word, int32_t) {
            if (out[word].empty() || out[word].back() != i) out[word].push_back(i);
        });
    }
    return out;
}

} // namespace hushmark::scan
