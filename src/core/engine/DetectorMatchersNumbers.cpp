// Phone numbers, card numbers, IBAN prefixes and IPv4 addresses, matched by hand.
#include "core/engine/DetectorMatchersUnits.h"

#include "core/engine/DetectorWords.h"
#include "core/engine/Text.h"
#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace hushmark::DetectorMatchers {

using namespace units;

// ---- Phone numbers and cards -------------------------------------------------------

namespace {

bool endsCard(std::u16string_view text, int32_t end)
{
    return !letterMarkOrNumberAt(text, end) && !digitAfterDash(text, end);
}

// The look-ahead's inner card number, which a blank and a digit may lead to.
bool innerCardAt(std::u16string_view text, int32_t pos)
{
    return cardEnd(text, pos, [&](int32_t end) { return endsCard(text, end); }).has_value();
}

// [\h./-]* or [\h.-]*: characters apart from digits and "(", so taken all.
int32_t phoneSeparatorsFrom(std::u16string_view text, int32_t pos, std::u16string_view marks)
{
    while (isBlank(text, pos) || isOneOf(at(text, pos), marks)) ++pos;
    return pos;
}

// The number of an international phone number from pos (its digits taken whole, as
// anything after fewer is a digit, which nothing after them admits), up to four groups
// of one separator and up to eight digits, and the look-ahead, which takes the most
// groups whose end it accepts.
std::optional<int32_t> internationalNumberEnd(std::u16string_view text, int32_t pos)
{
    const int32_t number = digitsFrom(text, pos);
    if (number == pos || number - pos > 14) return std::nullopt;
    int32_t ends[5] = {number};
    int groups = 0;
    while (groups < 4) {
        const int32_t separator = ends[groups];
        if (!isBlank(text, separator) && !isOneOf(at(text, separator), u"./-")) break;
        const int32_t end = digitsFrom(text, separator + 1);
        if (end == separator + 1 || end - (separator + 1) > 8) break;
        ends[++groups] = end;
    }
    for (; groups >= 0; --groups)
        if (!wordOrSignAt(text, ends[groups])) return ends[groups];
    return std::nullopt;
}

} // namespace

std::optional<TextRange> internationalPhone(std::u16string_view text, int32_t start)
{
    if (wordOrSignBefore(text, start)) return std::nullopt;
    int32_t p = start;
    if (at(text, p) == u'+') ++p;
    else if (at(text, p) == u'0' && at(text, p + 1) == u'0') p += 2;
    else return std::nullopt;
    // The country code gives back digits to the number one at a time.
    const int32_t run = digitsFrom(text, p) - p;
    for (int32_t country = std::min(run, 3); country >= 1; --country) {
        const int32_t afterCountry = p + country;
        // An area code in parentheses first, then none.
        const int32_t open = phoneSeparatorsFrom(text, afterCountry, u".-");
        if (at(text, open) == u'(') {
            const int32_t area = digitsFrom(text, open + 1);
            if (area > open + 1 && area - (open + 1) <= 5 && at(text, area) == u')')
                if (const auto end = internationalNumberEnd(text, phoneSeparatorsFrom(text, area + 1, u"./-")))
                    return TextRange{start, *end - start};
        }
        if (const auto end = internationalNumberEnd(text, phoneSeparatorsFrom(text, afterCountry, u"./-")))
            return TextRange{start, *end - start};
    }
    return std::nullopt;
}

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


// ---- IBAN prefixes --------------------------------------------------------------------

namespace {

// [A-Z] in any letter case.
bool isIbanLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\u017F' || c == u'\u212A';
}

bool isIbanCharacter(char16_t c)
{
    return isIbanLetter(c) || (c >= u'0' && c <= u'9');
}

bool isIbanSeparator(char16_t c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

} // namespace

// Each of the eleven steps has one way: a character, a separator and a character, or
// separators, a line break ("\r\n" whole) and separators before a character.
std::optional<TextRange> ibanPrefix(std::u16string_view text, int32_t start)
{
    if (letterMarkOrNumberBefore(text, start)) return std::nullopt;
    if (!isIbanLetter(at(text, start)) || !isIbanLetter(at(text, start + 1)) || !isDigit(text, start + 2) ||
        !isDigit(text, start + 3))
        return std::nullopt;
    int32_t p = start + 4;
    for (int step = 0; step < 11; ++step) {
        if (isIbanCharacter(at(text, p))) {
            ++p;
            continue;
        }
        if (isIbanSeparator(at(text, p)) && isIbanCharacter(at(text, p + 1))) {
            p += 2;
            continue;
        }
        while (isIbanSeparator(at(text, p))) ++p;
        if (at(text, p) == u'\r') ++p;
        else if (at(text, p) != u'\n') return std::nullopt;
        if (at(text, p) == u'\n') ++p;
        while (isIbanSeparator(at(text, p))) ++p;
        if (!isIbanCharacter(at(text, p))) return std::nullopt;
        ++p;
    }
    return TextRange{start, 4};
}


// ---- IPv4 addresses -------------------------------------------------------------------

namespace {

bool isDecimalDigit(UChar32 c)
{
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool decimalDigitAt(std::u16string_view text, int32_t pos)
{
    if (size_t(pos) >= text.size()) return false;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return isDecimalDigit(c);
}

// One to three decimal digits at pos, the whole run: a shorter take leaves a digit where
// a full stop or the look-ahead comes next.
std::optional<int32_t> shortNumberEnd(std::u16string_view text, int32_t pos)
{
    const int32_t n = int32_t(text.size());
    int count = 0;
    while (pos < n) {
        int32_t next = pos;
        UChar32 c;
        U16_NEXT(text.data(), next, n, c);
        if (!isDecimalDigit(c)) break;
        if (++count > 3) return std::nullopt;
        pos = next;
    }
    if (count == 0) return std::nullopt;
    return pos;
}

} // namespace

std::optional<TextRange> ipv4(std::u16string_view text, int32_t start)
{
    const int32_t n = int32_t(text.size());
    if (start > 0) {
        int32_t p = start;
        UChar32 c;
        U16_PREV(text.data(), 0, p, c);
        if (c == u'.' || scan::isRegexWordCharacter(c)) return std::nullopt;
    }
    int32_t p = start;
    for (int group = 0; group < 4; ++group) {
        const auto end = shortNumberEnd(text, p);
        if (!end) return std::nullopt;
        p = *end;
        if (group == 3) break;
        if (at(text, p) != u'.') return std::nullopt;
        ++p;
    }
    if (p < n) {
        int32_t next = p;
        UChar32 c;
        U16_NEXT(text.data(), next, n, c);
        if (scan::isRegexWordCharacter(c) || (c == u'.' && decimalDigitAt(text, next))) return std::nullopt;
    }
    return TextRange{start, p - start};
}

} // namespace hushmark::DetectorMatchers
