#include "core/engine/TextLines.h"

#include "core/engine/TextIndex.h"

#include <algorithm>
#include <cstdint>

namespace hushmark::TextLines {

namespace {

// The lanes holding a line terminator, exactly: most blocks of eight hold none.
scan::EightUnits terminatorLanes(scan::EightUnits u)
{
    using scan::eight;
    return scan::EightUnits(u == eight(u'\n')) | scan::EightUnits(u == eight(u'\r')) |
           scan::EightUnits(u == eight(0x85)) | scan::EightUnits((u | eight(1)) == eight(0x2029));
}

} // namespace

std::vector<TextRange> split(std::u16string_view text)
{
    std::vector<TextRange> lines;
    const char16_t* s = text.data();
    const int32_t n = int32_t(text.size());
    int32_t start = 0;
    auto terminatorAt = [&](int32_t i) {
        lines.push_back({start, i - start});
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
        start = i + 1;
        return start;
    };
    int32_t i = 0;
    while (i + scan::kUnitsAtOnce <= n) {
        const int32_t lane = scan::firstLane(terminatorLanes(scan::loadEight(s + i)));
        i = lane == scan::kUnitsAtOnce ? i + lane : terminatorAt(i + lane);
    }
    for (; i < n; ++i)
        if (isLineTerminator(s[i])) i = terminatorAt(i) - 1;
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
