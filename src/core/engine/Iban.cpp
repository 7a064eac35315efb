/*
 * Measures an IBAN in UTF-16 text and computes its checksum. ibanPrefix matches the places worth
 * trying; ibanRange reads on from one, with characterValue turning characters into numbers and
 * gapAt stepping over the breaks between groups. A listed country is accepted by its length
 * without the checksum, an unlisted code at the first group end from 15 characters on where the
 * checksum holds.
 */
#include "core/engine/Iban.h"

#include "core/engine/Text.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace hushmark::RedactionDetectors {

namespace {

struct CountryLength {
    // Holds no terminating null, so a view of it must be given the length 2.
    char16_t code[2];
    uint8_t length;
};

// Sorted by code for the binary search.
constexpr std::array<CountryLength, 73> kIbanLengths = {{
    {{u'A', u'D'}, 24}, {{u'A', u'E'}, 23}, {{u'A', u'L'}, 28}, {{u'A', u'T'}, 20},
    {{u'A', u'Z'}, 28}, {{u'B', u'A'}, 20}, {{u'B', u'E'}, 16}, {{u'B', u'G'}, 22},
    {{u'B', u'H'}, 22}, {{u'B', u'R'}, 29}, {{u'B', u'Y'}, 28}, {{u'C', u'H'}, 21},
    {{u'C', u'R'}, 22}, {{u'C', u'Y'}, 28}, {{u'C', u'Z'}, 24}, {{u'D', u'E'}, 22},
    {{u'D', u'K'}, 18}, {{u'D', u'O'}, 28}, {{u'E', u'E'}, 20}, {{u'E', u'G'}, 29},
    {{u'E', u'S'}, 24}, {{u'F', u'I'}, 18}, {{u'F', u'O'}, 18}, {{u'F', u'R'}, 27},
    {{u'G', u'B'}, 22}, {{u'G', u'E'}, 22}, {{u'G', u'I'}, 23}, {{u'G', u'L'}, 18},
    {{u'G', u'R'}, 27}, {{u'G', u'T'}, 28}, {{u'H', u'R'}, 21}, {{u'H', u'U'}, 28},
    {{u'I', u'E'}, 22}, {{u'I', u'L'}, 23}, {{u'I', u'Q'}, 23}, {{u'I', u'S'}, 26},
    {{u'I', u'T'}, 27}, {{u'J', u'O'}, 30}, {{u'K', u'W'}, 30}, {{u'K', u'Z'}, 20},
    {{u'L', u'B'}, 28}, {{u'L', u'I'}, 21}, {{u'L', u'T'}, 20}, {{u'L', u'U'}, 20},
    {{u'L', u'V'}, 21}, {{u'M', u'C'}, 27}, {{u'M', u'D'}, 24}, {{u'M', u'E'}, 22},
    {{u'M', u'K'}, 19}, {{u'M', u'R'}, 27}, {{u'M', u'T'}, 31}, {{u'M', u'U'}, 30},
    {{u'N', u'L'}, 18}, {{u'N', u'O'}, 15}, {{u'P', u'K'}, 24}, {{u'P', u'L'}, 28},
    {{u'P', u'S'}, 29}, {{u'P', u'T'}, 25}, {{u'Q', u'A'}, 29}, {{u'R', u'O'}, 24},
    {{u'R', u'S'}, 22}, {{u'S', u'A'}, 24}, {{u'S', u'E'}, 24}, {{u'S', u'I'}, 19},
    {{u'S', u'K'}, 24}, {{u'S', u'M'}, 27}, {{u'T', u'L'}, 23}, {{u'T', u'N'}, 24},
    {{u'T', u'R'}, 26}, {{u'U', u'A'}, 29}, {{u'V', u'A'}, 22}, {{u'V', u'G'}, 24},
    {{u'X', u'K'}, 20},
}};

constexpr size_t kLongestIban = 34;
constexpr size_t kShortestUnlistedIban = 15;

bool isSeparator(char16_t c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

std::optional<uint8_t> characterValue(char16_t c);

// The length of the gap between two groups that starts at p and is followed by an IBAN
// character, or 0 when there is none there: one separator, or (as PDF page text and
// recognised text break an IBAN) one line break with any separators around it.
size_t gapAt(std::u16string_view text, size_t p)
{
    const size_t n = text.size();
    // Two separators in a row without a line break fail here and end up at the return of 0 below,
    // which ends the scan.
    if (p + 1 < n && isSeparator(text[p]) && characterValue(text[p + 1])) return 1;
    size_t q = p;
    while (q < n && isSeparator(text[q])) ++q;
    if (q < n && text[q] == u'\r') {
        ++q;
        if (q < n && text[q] == u'\n') ++q;
    } else if (q < n && text[q] == u'\n') {
        ++q;
    } else {
        return 0;
    }
    while (q < n && isSeparator(text[q])) ++q;
    // A second line break is no IBAN character, so a blank line is never a gap. For " \r\n 7" the
    // result is 4, the units before the 7.
    return q < n && characterValue(text[q]) ? q - p : 0;
}

// The character value of an ASCII digit (0-9) or letter of either case (10-35).
std::optional<uint8_t> characterValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return uint8_t(c - u'0');
    if (c >= u'A' && c <= u'Z') return uint8_t(c - u'A' + 10);
    if (c >= u'a' && c <= u'z') return uint8_t(c - u'a' + 10);
    return std::nullopt;
}

} // namespace

// Compiled once, on the first call. The lookahead consumes nothing, so a match covers four
// characters; with the 11 it requires they make 15, the shortest length ibanRange accepts for an
// unlisted code.
const icu::RegexPattern& ibanPrefix()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = text::compileBuiltin(
        uR"re((?i)(?<![\p{L}\p{M}\p{N}])[A-Z]{2}[0-9]{2}(?=(?:(?:[ \u00A0\u202F]|[ \u00A0\u202F]*(?:\r\n?|\n)[ \u00A0\u202F]*)?[A-Z0-9]){11}))re");
    return *pattern;
}

std::optional<int> ibanLength(std::u16string_view code)
{
    if (code.size() != 2) return std::nullopt;
    auto it = std::lower_bound(kIbanLengths.begin(), kIbanLengths.end(), code,
                               [](const CountryLength& e, std::u16string_view c) {
                                   return std::u16string_view(e.code, 2) < c;
                               });
    if (it == kIbanLengths.end() || std::u16string_view(it->code, 2) != code) return std::nullopt;
    return it->length;
}

std::optional<TextRange> ibanRange(int32_t start, std::u16string_view text)
{
    const size_t n = text.size();
    const size_t s = size_t(start);
    if (start < 0 || s >= n) return std::nullopt;
    // Letters outside ASCII that the case-insensitive prefix admits (the Kelvin sign,
    // the long s) are refused below when the scan reads them as IBAN characters.
    std::u16string code;
    for (size_t k = s; k < std::min(s + 2, n); ++k) code.push_back(text::asciiUpper(text[k]));
    const std::optional<int> listed = ibanLength(code);
    // The exact length for a listed country, but only an upper limit for an unlisted one.
    const size_t target = listed ? size_t(*listed) : kLongestIban;
    const bool german = code == u"DE";

    std::vector<uint8_t> values;
    values.reserve(kLongestIban);
    size_t i = s;
    while (true) {
        // Also ends a scan that has read its full count without being accepted, such as a
        // 22-character DE candidate followed directly by another digit.
        if (i >= n || values.size() >= target) return std::nullopt;
        const char16_t c = text[i++];
        if (auto v = characterValue(c)) {
            values.push_back(*v);
        } else if (const size_t gap = gapAt(text, i - 1)) {
            // i is already one past the gap's first unit, so only the rest is added: nothing for a
            // single space, 1 for a space and a line feed. The next round then reads an IBAN
            // character.
            i += gap - 1;
            continue;
        } else {
            return std::nullopt;
        }
        // Only a directly adjoining letter or digit denies the boundary; a separator counts as an
        // end even when more groups follow.
        const bool boundary = i >= n || !characterValue(text[i]);
        if (listed) {
            if (values.size() != target) continue;
            // The first two values are the country letters D and E (13 and 14), so the test starts
            // after them.
            if (german && std::any_of(values.begin() + 2, values.end(), [](uint8_t v) { return v > 9; }))
                continue;  // a letter in a German IBAN: the next round ends the scan
            if (boundary) break;
        } else if (values.size() >= kShortestUnlistedIban && boundary && passesIBANChecksum(values)) {
            break;
        }
    }
    // i stands right after the last accepted character, so gaps inside count towards the length
    // and trailing separators do not.
    return TextRange{start, int32_t(i - s)};
}

bool passesIBANChecksum(std::span<const uint8_t> values)
{
    // The second loop below reads four values unconditionally.
    if (values.size() < 4) return false;
    uint32_t r = 0;
    // A letter stands for two decimal digits and so shifts the remainder by 100: from 5, the
    // letter A (10) gives 510 % 97 = 25. Reducing at each step keeps the number small however long
    // the input is.
    auto fold = [&r](uint8_t v) { r = v < 10 ? (r * 10 + v) % 97 : (r * 100 + v) % 97; };
    for (size_t k = 4; k < values.size(); ++k) fold(values[k]);
    for (size_t k = 0; k < 4; ++k) fold(values[k]);
    return r == 1;
}

} // namespace hushmark::RedactionDetectors
