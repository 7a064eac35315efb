#include "core/engine/TextLines.h"

namespace hushmark::TextLines {

std::vector<TextRange> split(std::u16string_view text)
{
    std::vector<TextRange> lines;
    const int32_t n = int32_t(text.size());
    int32_t start = 0;
    int32_t i = 0;
    while (i < n) {
        const char16_t c = text[size_t(i)];
        if (c > u'\r' && c < u'\u0085') {
            ++i;
            continue;
        }
        if (!isLineTerminator(c)) {
            ++i;
            continue;
        }
        lines.push_back({start, i - start});
        i += (c == u'\r' && i + 1 < n && text[size_t(i) + 1] == u'\n') ? 2 : 1;
        start = i;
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
