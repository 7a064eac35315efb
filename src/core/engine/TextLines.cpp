/*
 * Cuts a text into lines and finds the next line start, counting CR LF as one break. Splitting
 * hops between terminators by block scan, whose scalar tail asks isLineTerminator, so both tests
 * must accept the same characters. Offsets count UTF-16 units.
 */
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
    // Setting the lowest bit folds U+2028 onto U+2029, so one comparison finds both.
    return scan::EightUnits(u == eight(u'\n')) | scan::EightUnits(u == eight(u'\r')) |
           scan::EightUnits(u == eight(0x85)) | scan::EightUnits((u | eight(1)) == eight(0x2029));
}

// The first line terminator from i on, or n. Lines are long: two blocks at a time are
// asked whether either holds one.
int32_t nextTerminator(const char16_t* s, int32_t i, int32_t n)
{
    constexpr int32_t block = scan::kUnitsAtOnce;
    for (; i + 2 * block <= n; i += 2 * block) {
        const scan::EightUnits first = terminatorLanes(scan::loadEight(s + i));
        const scan::EightUnits second = terminatorLanes(scan::loadEight(s + i + block));
        if (!scan::anyLane(first | second)) continue;
        const int32_t lane = scan::firstLane(first);
        // With no hit in the first block, lane 3 of the second gives i + 8 + 3.
        return i + (lane < block ? lane : block + scan::firstLane(second));
    }
    // At most 15 units remain; whole blocks only, so no load reads past n.
    for (; i + block <= n; i += block)
        if (const int32_t lane = scan::firstLane(terminatorLanes(scan::loadEight(s + i))); lane < block) return i + lane;
    while (i < n && !isLineTerminator(s[i])) ++i;
    return i;
}

} // namespace

std::vector<TextRange> split(std::u16string_view text)
{
    std::vector<TextRange> lines;
    const char16_t* s = text.data();
    const int32_t n = int32_t(text.size());
    int32_t start = 0;
    for (int32_t i = nextTerminator(s, 0, n); i < n; i = nextTerminator(s, start, n)) {
        lines.push_back({start, i - start});
        // "a\r\nb" gives {0, 1} and {3, 1}, without an empty line between CR and LF.
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // A final terminator opens no further line: "a\n" gives one line, an empty text none.
    if (start < n) lines.push_back({start, n - start});
    return lines;
}

int32_t lineStartFrom(std::u16string_view text, int32_t from)
{
    const int32_t n = int32_t(text.size());
    if (from <= 0) return 0;
    for (int32_t p = from; p < n; ++p) {
        const char16_t before = text[size_t(p) - 1];
        // A position between CR and LF is no line start: in "a\r\nb", from 1 gives 3.
        if (isLineTerminator(before) && !(before == u'\r' && text[size_t(p)] == u'\n')) return p;
    }
    return n;
}

} // namespace hushmark::TextLines
