#include "core/engine/TextLines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace hushmark::TextLines {

namespace {

constexpr uint64_t kOnes = 0x0001000100010001;  // one in each of four units
constexpr uint64_t kHigh = kOnes * 0x8000;

// Whether one of the units packed in a or b may end a line: one below U+000E or from
// U+0080 on (more than may, which the caller checks one by one). Most text has none,
// so it is passed eight units at a time.
bool mayEndLine(uint64_t a, uint64_t b)
{
    const uint64_t below = (((a - kOnes * 0x000E) & ~a) | ((b - kOnes * 0x000E) & ~b)) & kHigh;  // exact
    const uint64_t above = (a | b) & (kOnes * 0xFF80);
    return (below | above) != 0;
}

} // namespace

std::vector<TextRange> split(std::u16string_view text)
{
    std::vector<TextRange> lines;
    const int32_t n = int32_t(text.size());
    int32_t start = 0;
    int32_t i = 0;
    while (i < n) {
        for (uint64_t a, b; i + 8 <= n; i += 8) {
            std::memcpy(&a, text.data() + i, sizeof a);
            std::memcpy(&b, text.data() + i + 4, sizeof b);
            if (mayEndLine(a, b)) break;
        }
        const int32_t end = std::min(n, i + 8);
        for (; i < end; ++i) {
            const char16_t c = text[size_t(i)];
            if ((c > u'\r' && c < u'\u0085') || !isLineTerminator(c)) continue;
            lines.push_back({start, i - start});
            if (c == u'\r' && i + 1 < n && text[size_t(i) + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.push_back({start, n - start});
    return lines;
}

int32_t lineStartFrom(std::u16string_view text, int32_t from)
{
    const int32_t n = int32_t(text.size());
    if (from <= 0) return 0;
    for (int32_t p = from; p < n; ++p) {
        const char16_t before = text[size_t(p) - 1];
        if (isLineTerminator(before) && !(before == u'\r' && text[size_t(p)] == u'\n')) return p;
    }
    return n;
}

} // namespace hushmark::TextLines
