// What the hand-written matchers of DetectorMatchers share: reading units and code points
// at a position as the expressions' classes see them, ASCII words in any letter case, a
// card number's chain of digits, and the matchers' verdicts. Internal to the matchers'
// files (DetectorMatchers*.cpp), which split the matchers by the kind of value.
#pragma once

#include "core/engine/DetectorMatchers.h"
#include "core/engine/PatternScan.h"
#include "core/engine/Text.h"
#include "core/engine/WordTable.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hushmark::DetectorMatchers::units {

inline bool isDigit(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() && text[size_t(pos)] >= u'0' && text[size_t(pos)] <= u'9';
}

inline char16_t at(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() ? text[size_t(pos)] : char16_t(0);
}

// The end of the run of ASCII digits from pos.
inline int32_t digitsFrom(std::u16string_view text, int32_t pos)
{
    while (isDigit(text, pos)) ++pos;
    return pos;
}

inline bool isBlank(std::u16string_view text, int32_t pos)
{
    // \h holds only characters of the basic plane.
    return size_t(pos) < text.size() && scan::isHorizontalSpace(text[size_t(pos)]);
}

inline int32_t blanksFrom(std::u16string_view text, int32_t pos)
{
    while (isBlank(text, pos)) ++pos;
    return pos;
}

inline bool isLetterMarkOrNumber(UChar32 c)
{
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// [\p{L}\p{M}\p{N}/-] at a code point; a lone surrogate is a code point of its own.
inline bool isWordOrSign(UChar32 c)
{
    return c == u'/' || c == u'-' || isLetterMarkOrNumber(c);
}

// Whether `is` takes the code point that ends before pos (that starts at pos): false at
// the text's start (end); a lone surrogate is a code point of its own.
template <typename Is>
inline bool codePointBefore(std::u16string_view text, int32_t pos, Is is)
{
    if (pos <= 0) return false;
    UChar32 c;
    U16_PREV(text.data(), 0, pos, c);
    return is(c);
}

template <typename Is>
inline bool codePointAt(std::u16string_view text, int32_t pos, Is is)
{
    if (size_t(pos) >= text.size()) return false;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return is(c);
}

inline bool letterMarkOrNumberBefore(std::u16string_view text, int32_t pos)
{
    return codePointBefore(text, pos, isLetterMarkOrNumber);
}

inline bool letterMarkOrNumberAt(std::u16string_view text, int32_t pos)
{
    return codePointAt(text, pos, isLetterMarkOrNumber);
}

inline bool wordOrSignBefore(std::u16string_view text, int32_t pos)
{
    return codePointBefore(text, pos, isWordOrSign);
}

inline bool wordOrSignAt(std::u16string_view text, int32_t pos)
{
    return codePointAt(text, pos, isWordOrSign);
}

// A separator that a digit follows: blanks, one of `marks` and blanks, or blanks alone
// (at least one). Blanks, the marks and digits are disjoint, so ICU's backtracking into
// it never finds another way: the digit's position, or none.
inline std::optional<int32_t> separatorBeforeDigit(std::u16string_view text, int32_t pos, std::u16string_view marks)
{
    int32_t p = blanksFrom(text, pos);
    if (size_t(p) < text.size() && marks.find(text[size_t(p)]) != std::u16string_view::npos) p = blanksFrom(text, p + 1);
    if (p == pos || !isDigit(text, p)) return std::nullopt;
    return p;
}

using Kind = Verdict::Kind;

constexpr Verdict kNone{};
constexpr Verdict kUndecided{Kind::undecided, 0};

inline bool settled(const Verdict& v)
{
    return v.kind != Kind::none;
}

inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether a character outside ASCII may, folded in full, open with an ASCII letter (long
// s, the Kelvin sign, the ligatures, dotted capital I, ...), so that a case-insensitive
// ASCII word may match through it.
inline bool mayFoldToAscii(std::u16string_view text, int32_t pos)
{
    int32_t end = pos;
    U16_FWD_1(text.data(), end, int32_t(text.size()));
    char16_t buffer[8];
    const auto folded = text::foldCharacter(text.substr(size_t(pos), size_t(end - pos)), buffer);
    return !folded || (!folded->empty() && (*folded)[0] < 0x80);
}

inline bool isOneOf(char16_t c, std::u16string_view set)
{
    return c != 0 && set.find(c) != std::u16string_view::npos;
}

inline bool isLetterMarkNumberOrUnderscore(std::u16string_view text, int32_t pos, bool before)
{
    const auto is = [](UChar32 c) { return c == u'_' || isLetterMarkOrNumber(c); };
    return before ? codePointBefore(text, pos, is) : codePointAt(text, pos, is);
}

// The length of a table's longest word: a run folded for comparison with the words
// never needs more units, so a buffer of this size holds every run worth comparing.
template <size_t N>
constexpr size_t longestWord(const scan::TableWord (&words)[N])
{
    size_t most = 0;
    for (const scan::TableWord& w : words) most = w.text.size() > most ? w.text.size() : most;
    return most;
}

// An ASCII word (lower case) at pos in any letter case: its end, none, or undecided.
inline Verdict wordAt(std::u16string_view text, int32_t pos, std::u16string_view word)
{
    for (size_t i = 0; i < word.size(); ++i) {
        const int32_t p = pos + int32_t(i);
        if (size_t(p) >= text.size()) return kNone;
        char16_t c = text[size_t(p)];
        if (c >= 0x80) return mayFoldToAscii(text, p) ? kUndecided : kNone;
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != word[i]) return kNone;
    }
    return {Kind::match, pos + int32_t(word.size())};
}

// A card number's digits are at most one of these apart.
inline bool isCardSeparator(char16_t c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'-';
}

constexpr int kCardDigitsMost = 19;
constexpr int kCardDigitsLeast = 13;

// The ends of the first digits of the chain from pos (each digit next to the last or
// one separator after it), up to a card's most; how many.
inline int cardDigitEnds(std::u16string_view text, int32_t pos, int32_t (&ends)[kCardDigitsMost])
{
    int count = 0;
    while (count < kCardDigitsMost && isDigit(text, pos)) {
        ends[count++] = pos + 1;
        pos += size_t(pos + 1) < text.size() && isCardSeparator(text[size_t(pos + 1)]) && isDigit(text, pos + 2) ? 2 : 1;
    }
    return count;
}

inline bool digitAfterDash(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() && text[size_t(pos)] == u'-' && isDigit(text, pos + 1);
}

// The counted loop of the expression gives back one digit at a time, from the most
// digits the chain holds down to the least; the first end the look-ahead accepts is the
// match. Every other choice inside the loop leaves a separator where a digit is due.
template <typename Accepts>
inline std::optional<int32_t> cardEnd(std::u16string_view text, int32_t start, Accepts accepts)
{
    int32_t ends[kCardDigitsMost];
    for (int count = cardDigitEnds(text, start, ends); count >= kCardDigitsLeast; --count)
        if (accepts(ends[count - 1])) return ends[count - 1];
    return std::nullopt;
}

// The end of the run of code points from pos that `unit` takes.
template <typename Unit>
inline int32_t runOf(std::u16string_view text, int32_t pos, Unit unit)
{
    const auto n = int32_t(text.size());
    while (pos < n) {
        int32_t next = pos;
        UChar32 c;
        U16_NEXT(text.data(), next, n, c);
        if (!unit(c)) break;
        pos = next;
    }
    return pos;
}

} // namespace hushmark::DetectorMatchers::units
