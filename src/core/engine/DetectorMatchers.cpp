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

bool letterMarkOrNumberBefore(std::u16string_view text, int32_t pos)
{
    if (pos <= 0) return false;
    UChar32 c;
    U16_PREV(text.data(), 0, pos, c);
    return isLetterMarkOrNumber(c);
}

bool letterMarkOrNumberAt(std::u16string_view text, int32_t pos)
{
    if (size_t(pos) >= text.size()) return false;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return isLetterMarkOrNumber(c);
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

// A card number's digits are at most one of these apart.
bool isCardSeparator(char16_t c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'-';
}

constexpr int kCardDigitsMost = 19;
constexpr int kCardDigitsLeast = 13;

// The ends of the first digits of the chain from pos (each digit next to the last or
// one separator after it), up to a card's most; how many.
int cardDigitEnds(std::u16string_view text, int32_t pos, int32_t (&ends)[kCardDigitsMost])
{
    int count = 0;
    while (count < kCardDigitsMost && isDigit(text, pos)) {
        ends[count++] = pos + 1;
        pos += size_t(pos + 1) < text.size() && isCardSeparator(text[size_t(pos + 1)]) && isDigit(text, pos + 2) ? 2 : 1;
    }
    return count;
}

bool digitAfterDash(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() && text[size_t(pos)] == u'-' && isDigit(text, pos + 1);
}

// The counted loop of the expression gives back one digit at a time, from the most
// digits the chain holds down to the least; the first end the look-ahead accepts is the
// match. Every other choice inside the loop leaves a separator where a digit is due.
template <typename Accepts>
std::optional<int32_t> cardEnd(std::u16string_view text, int32_t start, Accepts accepts)
{
    int32_t ends[kCardDigitsMost];
    for (int count = cardDigitEnds(text, start, ends); count >= kCardDigitsLeast; --count)
        if (accepts(ends[count - 1])) return ends[count - 1];
    return std::nullopt;
}

bool endsCard(std::u16string_view text, int32_t end)
{
    return !letterMarkOrNumberAt(text, end) && !digitAfterDash(text, end);
}

// The look-ahead's inner card number, which a blank and a digit may lead to.
bool innerCardAt(std::u16string_view text, int32_t pos)
{
    return cardEnd(text, pos, [&](int32_t end) { return endsCard(text, end); }).has_value();
}

} // namespace

std::optional<TextRange> card(std::u16string_view text, int32_t start)
{
    if (letterMarkOrNumberBefore(text, start)) return std::nullopt;
    const auto end = cardEnd(text, start, [&](int32_t e) {
        const bool anotherGroup = size_t(e) < text.size() && text[size_t(e)] == u' ' && isDigit(text, e + 1) &&
                                  !innerCardAt(text, e + 1);
        return endsCard(text, e) && !anotherGroup;
    });
    if (!end) return std::nullopt;
    return TextRange{start, *end - start};
}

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
