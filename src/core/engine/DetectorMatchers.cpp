#include "core/engine/DetectorMatchers.h"

#include "core/engine/TextIndex.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace hushmark::DetectorMatchers {

namespace {

bool isDigit(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() && text[size_t(pos)] >= u'0' && text[size_t(pos)] <= u'9';
}

// The end of the run of ASCII digits from pos.
int32_t digitsFrom(std::u16string_view text, int32_t pos)
{
    while (isDigit(text, pos)) ++pos;
    return pos;
}

bool isBlank(std::u16string_view text, int32_t pos)
{
    // \h holds only characters of the basic plane.
    return size_t(pos) < text.size() && scan::isHorizontalSpace(text[size_t(pos)]);
}

int32_t blanksFrom(std::u16string_view text, int32_t pos)
{
    while (isBlank(text, pos)) ++pos;
    return pos;
}

bool isLetterMarkOrNumber(UChar32 c)
{
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// [\p{L}\p{M}\p{N}/-] at a code point; a lone surrogate is a code point of its own.
bool isWordOrSign(UChar32 c)
{
    return c == u'/' || c == u'-' || isLetterMarkOrNumber(c);
}

bool wordOrSignBefore(std::u16string_view text, int32_t pos)
{
    if (pos <= 0) return false;
    UChar32 c;
    U16_PREV(text.data(), 0, pos, c);
    return isWordOrSign(c);
}

bool wordOrSignAt(std::u16string_view text, int32_t pos)
{
    if (size_t(pos) >= text.size()) return false;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return isWordOrSign(c);
}

// A separator that a digit follows: blanks, one of `marks` and blanks, or blanks alone
// (at least one). Blanks, the marks and digits are disjoint, so ICU's backtracking into
// it never finds another way: the digit's position, or none.
std::optional<int32_t> separatorBeforeDigit(std::u16string_view text, int32_t pos, std::u16string_view marks)
{
    int32_t p = blanksFrom(text, pos);
    if (size_t(p) < text.size() && marks.find(text[size_t(p)]) != std::u16string_view::npos) p = blanksFrom(text, p + 1);
    if (p == pos || !isDigit(text, p)) return std::nullopt;
    return p;
}

} // namespace

// Every counted digit run is taken whole: a shorter take leaves a digit next, where each
// continuation asks for a blank, a separator, ")" or no number. So the only choice left
// to backtracking is the number of trailing groups: the most, up to three, whose end the
// look-ahead accepts.
std::optional<TextRange> nationalPhone(std::u16string_view text, int32_t start)
{
    if (wordOrSignBefore(text, start)) return std::nullopt;
    int32_t p = start;
    if (size_t(p) < text.size() && text[size_t(p)] == u'(') {
        const int32_t area = digitsFrom(text, p + 1);
        if (area - (p + 1) < 2 || area - (p + 1) > 6 || size_t(area) >= text.size() || text[size_t(area)] != u')')
            return std::nullopt;
        p = blanksFrom(text, area + 1);
    } else {
        const int32_t area = digitsFrom(text, p);
        if (area - p < 2 || area - p > 6) return std::nullopt;
        const auto digit = separatorBeforeDigit(text, area, u"./-");
        if (!digit) return std::nullopt;
        p = *digit;
    }
    const int32_t number = digitsFrom(text, p);
    if (number - p < 2 || number - p > 8) return std::nullopt;

    int32_t ends[4] = {number};
    int groups = 0;
    while (groups < 3) {
        const auto digit = separatorBeforeDigit(text, ends[groups], u".-");
        if (!digit) break;
        const int32_t end = digitsFrom(text, *digit);
        if (end - *digit > 8) break;
        ends[++groups] = end;
    }
    for (; groups >= 0; --groups)
        if (!wordOrSignAt(text, ends[groups])) return TextRange{start, ends[groups] - start};
    return std::nullopt;
}

} // namespace hushmark::DetectorMatchers
