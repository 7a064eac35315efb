#include "core/engine/DetectorMatchers.h"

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

void forEachMatch(const icu::RegexPattern& expression, Judge byHand, std::u16string_view text,
                  const std::vector<int32_t>& starts, const std::function<void(TextRange)>& fn, int32_t group)
{
    const int32_t n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher;
    int32_t lastEnd = 0;
    for (int32_t start : starts) {
        if (start < lastEnd || start >= n) continue;
        const Verdict verdict = byHand(text, start);
        if (verdict.kind == Verdict::Kind::match) {
            const int32_t from = group == 0 ? start : verdict.valueStart;
            fn({from, verdict.end - from});
            lastEnd = verdict.end;
            continue;
        }
        if (verdict.kind == Verdict::Kind::none) continue;
        UErrorCode status = U_ZERO_ERROR;
        if (!matcher) {
            matcher.reset(expression.matcher(view, status));
            if (U_FAILURE(status) || !matcher) return;
            matcher->useTransparentBounds(true);
            matcher->useAnchoringBounds(false);
        }
        matcher->region(start, n, status);
        const bool matched = U_SUCCESS(status) && matcher->lookingAt(status);
        if (U_FAILURE(status)) return;
        if (!matched) continue;
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) return;
        if (const std::optional<TextRange> value = text::groupRange(*matcher, group)) fn(*value);
        lastEnd = end;
    }
}

namespace {

bool isDigit(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() && text[size_t(pos)] >= u'0' && text[size_t(pos)] <= u'9';
}

char16_t at(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() ? text[size_t(pos)] : char16_t(0);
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

// ---- Phone numbers and cards -------------------------------------------------------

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

bool isOneOf(char16_t c, std::u16string_view set)
{
    return c != 0 && set.find(c) != std::u16string_view::npos;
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

// ---- Dates --------------------------------------------------------------------------

namespace {

// 1 to 31 as one or two digits ("0?[1-9]|[12][0-9]|3[01]") taking the whole run of
// digits, which a separator must follow: its end.
std::optional<int32_t> dayOrMonthAt(std::u16string_view text, int32_t pos)
{
    const int32_t end = digitsFrom(text, pos);
    const char16_t first = at(text, pos);
    const char16_t second = at(text, pos + 1);
    const bool valid = end - pos == 1 ? first != u'0'
                     : end - pos == 2 ? (first == u'0' && second != u'0') || first == u'1' || first == u'2' ||
                                            (first == u'3' && (second == u'0' || second == u'1'))
                                      : false;
    if (!valid) return std::nullopt;
    return end;
}

// 1 to 12 as one or two digits ("0?[1-9]|1[0-2]") taking the whole run of digits.
std::optional<int32_t> monthAt(std::u16string_view text, int32_t pos)
{
    const int32_t end = digitsFrom(text, pos);
    const char16_t first = at(text, pos);
    const char16_t second = at(text, pos + 1);
    const bool valid = end - pos == 1 ? first != u'0'
                     : end - pos == 2 ? (first == u'0' && second != u'0') || (first == u'1' && second <= u'2')
                                      : false;
    if (!valid) return std::nullopt;
    return end;
}

bool twoDigitsAt(std::u16string_view text, int32_t pos)
{
    return isDigit(text, pos) && isDigit(text, pos + 1);
}

// "Thh:mm" at pos: its end.
std::optional<int32_t> hoursAndMinutesAt(std::u16string_view text, int32_t pos)
{
    if (at(text, pos) != u'T' || !twoDigitsAt(text, pos + 1) || at(text, pos + 3) != u':' || !twoDigitsAt(text, pos + 4))
        return std::nullopt;
    return pos + 6;
}

// The optional offset after a time ending at pos ("Z", "+01", "+01:00", "+0100"),
// greedily, then the look-ahead: the first end it accepts.
std::optional<int32_t> offsetEnd(std::u16string_view text, int32_t pos)
{
    int32_t ends[4];
    int count = 0;
    const char16_t c = at(text, pos);
    if (c == u'Z') ends[count++] = pos + 1;
    if ((c == u'+' || c == u'-') && twoDigitsAt(text, pos + 1)) {
        if (at(text, pos + 3) == u':' && twoDigitsAt(text, pos + 4)) ends[count++] = pos + 6;
        if (twoDigitsAt(text, pos + 3)) ends[count++] = pos + 5;
        ends[count++] = pos + 3;
    }
    ends[count++] = pos;
    for (int i = 0; i < count; ++i)
        if (!letterMarkOrNumberAt(text, ends[i])) return ends[i];
    return std::nullopt;
}

// The time after a date: hours and minutes, then seconds with up to nine decimals (the
// decimals giving back one digit at a time, then none), then without seconds.
std::optional<int32_t> timeEnd(std::u16string_view text, int32_t pos)
{
    const auto minutes = hoursAndMinutesAt(text, pos);
    if (!minutes) return std::nullopt;
    if (at(text, *minutes) == u':' && twoDigitsAt(text, *minutes + 1)) {
        const int32_t seconds = *minutes + 3;
        const char16_t mark = at(text, seconds);
        if (mark == u'.' || mark == u',') {
            const int32_t run = std::min(digitsFrom(text, seconds + 1) - (seconds + 1), 9);
            for (int32_t taken = run; taken >= 1; --taken)
                if (const auto end = offsetEnd(text, seconds + 1 + taken)) return end;
        }
        if (const auto end = offsetEnd(text, seconds)) return end;
    }
    return offsetEnd(text, *minutes);
}

} // namespace

std::optional<TextRange> yearFirstDate(std::u16string_view text, int32_t start)
{
    if (letterMarkOrNumberBefore(text, start)) return std::nullopt;
    const bool century = (at(text, start) == u'1' && at(text, start + 1) == u'9') ||
                         (at(text, start) == u'2' && at(text, start + 1) == u'0');
    if (!century || digitsFrom(text, start) != start + 4) return std::nullopt;
    const char16_t separator = at(text, start + 4);
    if (separator != u'.' && separator != u'/' && separator != u'-') return std::nullopt;
    const auto month = monthAt(text, start + 5);
    if (!month || at(text, *month) != separator) return std::nullopt;
    // The day takes its whole run: after fewer digits a digit comes, which no ending admits.
    const auto day = dayOrMonthAt(text, *month + 1);
    if (!day) return std::nullopt;
    if (const auto end = timeEnd(text, *day)) return TextRange{start, *end - start};
    // The date alone, before no letter, mark or number, or before a time that runs on.
    if (!letterMarkOrNumberAt(text, *day) || hoursAndMinutesAt(text, *day)) return TextRange{start, *day - start};
    return std::nullopt;
}

std::optional<TextRange> dayFirstDate(std::u16string_view text, int32_t start)
{
    if (letterMarkOrNumberBefore(text, start)) return std::nullopt;
    const auto day = dayOrMonthAt(text, start);
    if (!day) return std::nullopt;
    const char16_t separator = at(text, *day);
    if (separator != u'.' && separator != u'/' && separator != u'-') return std::nullopt;
    const auto month = dayOrMonthAt(text, *day + 1);
    if (!month || at(text, *month) != separator) return std::nullopt;
    // Four digits or two, each a whole run that no letter, mark or number follows.
    const int32_t year = digitsFrom(text, *month + 1) - (*month + 1);
    if ((year != 4 && year != 2) || letterMarkOrNumberAt(text, *month + 1 + year)) return std::nullopt;
    return TextRange{start, *month + 1 + year - start};
}

// ---- Amounts ------------------------------------------------------------------------

namespace {

using Kind = Verdict::Kind;

constexpr Verdict kNone{};
constexpr Verdict kUndecided{Kind::undecided, 0};

bool settled(const Verdict& v)
{
    return v.kind != Kind::none;
}

// Whether a character outside ASCII may, folded in full, open with an ASCII letter (long
// s, the Kelvin sign, the ligatures, dotted capital I, ...), so that a case-insensitive
// ASCII word may match through it.
bool mayFoldToAscii(std::u16string_view text, int32_t pos)
{
    int32_t end = pos;
    U16_FWD_1(text.data(), end, int32_t(text.size()));
    char16_t buffer[8];
    const auto folded = text::foldCharacter(text.substr(size_t(pos), size_t(end - pos)), buffer);
    return !folded || (!folded->empty() && (*folded)[0] < 0x80);
}

// An ASCII word (lower case) at pos in any letter case: its end, none, or undecided.
Verdict wordAt(std::u16string_view text, int32_t pos, std::u16string_view word)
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

// The word, then, greedily, an optional "s"; each end offered to `next` in that order.
template <typename Next>
Verdict wordAndPlural(std::u16string_view text, int32_t pos, std::u16string_view word, bool plural, Next next)
{
    const Verdict w = wordAt(text, pos, word);
    if (w.kind != Kind::match) return w;
    if (plural) {
        const Verdict s = wordAt(text, w.end, u"s");
        if (s.kind == Kind::undecided) return s;
        if (s.kind == Kind::match)
            if (const Verdict v = next(s.end); settled(v)) return v;
    }
    return next(w.end);
}

constexpr std::u16string_view kDollarCountries[] = {u"US", u"CA", u"AU", u"NZ", u"HK", u"C", u"A"};

// Every word opens with an ASCII letter, which no character but a letter or one that
// folds to ASCII can match in any letter case: most places are refused on their first
// character, and a character outside ASCII is folded once, not once per word.
bool mayOpenWord(std::u16string_view text, int32_t pos)
{
    const char16_t c = at(text, pos);
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return mayFoldToAscii(text, pos);
}

template <typename Next>
Verdict currency(std::u16string_view text, int32_t pos, Next next)
{
    if (mayOpenWord(text, pos))
        for (const CaseWord& w : kCurrencyWords)
            if (const Verdict v = wordAndPlural(text, pos, w.word, w.plural, next); settled(v)) return v;
    for (std::u16string_view country : kDollarCountries)
        if (text.substr(std::min(size_t(pos), text.size())).starts_with(country) &&
            at(text, pos + int32_t(country.size())) == u'$')
            if (const Verdict v = next(pos + int32_t(country.size()) + 1); settled(v)) return v;
    const char16_t c = at(text, pos);
    if (c == u'$' || c == u'\u20AC' || c == u'\u00A3' || c == u'\u00A5' || c == u'\u20B9') return next(pos + 1);
    return kNone;
}

template <typename Next>
Verdict magnitude(std::u16string_view text, int32_t pos, Next next)
{
    const int32_t word = blanksFrom(text, pos);
    if (mayOpenWord(text, word))
        for (const CaseWord& w : kMagnitudes)
            if (const Verdict v = wordAndPlural(text, word, w.word, w.plural, next); settled(v)) return v;
    const char16_t c = at(text, pos);
    if (c == u'k' || c == u'K' || c == u'm' || c == u'M')
        if (const Verdict v = next(pos + 1); settled(v)) return v;
    return next(pos);
}

// One or two decimals after "." or ",", greedily, then the magnitude.
template <typename Next>
Verdict decimals(std::u16string_view text, int32_t pos, Next next)
{
    const char16_t c = at(text, pos);
    if (c == u'.' || c == u',') {
        const int32_t run = std::min(digitsFrom(text, pos + 1) - (pos + 1), 2);
        for (int32_t taken = run; taken >= 1; --taken)
            if (const Verdict v = magnitude(text, pos + 1 + taken, next); settled(v)) return v;
    }
    return magnitude(text, pos, next);
}

bool isGroupSeparator(char16_t c)
{
    return c == u'.' || c == u',' || c == u'\'' || c == u'\u2019' || c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

// Beyond this many groups of thousands ICU's backtracking stack may overflow, an error
// that ends its scan: the expression decides.
constexpr int32_t kGroupsDecided = 1000;

template <typename Next>
Verdict unsignedNumber(std::u16string_view text, int32_t pos, Next next)
{
    const int32_t run = digitsFrom(text, pos) - pos;
    // Grouped: one to three digits and a separator before each group of three.
    for (int32_t lead = std::min(run, 3); lead >= 1; --lead) {
        const int32_t first = pos + lead;
        int32_t groups = 0;
        while (isGroupSeparator(at(text, first + 4 * groups)) && digitsFrom(text, first + 4 * groups + 1) >= first + 4 * groups + 4) {
            if (++groups > kGroupsDecided) return kUndecided;
        }
        for (; groups >= 1; --groups)
            if (const Verdict v = decimals(text, first + 4 * groups, next); settled(v)) return v;
    }
    // Plain: up to fifteen digits.
    for (int32_t taken = std::min(run, 15); taken >= 1; --taken)
        if (const Verdict v = decimals(text, pos + taken, next); settled(v)) return v;
    return kNone;
}

template <typename Next>
Verdict number(std::u16string_view text, int32_t pos, Next next)
{
    const char16_t sign = at(text, pos);
    if (sign == u'+' || sign == u'-' || sign == u'\u2212')
        if (const Verdict v = unsignedNumber(text, pos + 1, next); settled(v)) return v;
    return unsignedNumber(text, pos, next);
}

bool isLetterMarkNumberOrUnderscore(std::u16string_view text, int32_t pos, bool before)
{
    if (before ? pos <= 0 : size_t(pos) >= text.size()) return false;
    UChar32 c;
    if (before) U16_PREV(text.data(), 0, pos, c);
    else U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return c == u'_' || isLetterMarkOrNumber(c);
}

} // namespace

std::u16string caseInsensitiveAlternatives(std::span<const CaseWord> words)
{
    std::u16string out = u"(?i:";
    for (const CaseWord& w : words) {
        if (out.size() > 4) out += u'|';
        for (char16_t c : w.word) {
            if (c == u'.') out += u'\\';
            out += c;
        }
        if (w.plural) out += u"s?";
    }
    return out + u")";
}

Verdict amountWithCurrency(std::u16string_view text, int32_t start)
{
    if (isLetterMarkNumberOrUnderscore(text, start, true)) return kNone;
    auto ends = [&](int32_t end) {
        const char16_t c = at(text, end);
        if (isLetterMarkNumberOrUnderscore(text, end, false) || ((c == u'.' || c == u',') && isDigit(text, end + 1)))
            return kNone;
        return Verdict{Kind::match, end};
    };
    const Verdict currencyFirst = currency(text, start, [&](int32_t afterCurrency) {
        return number(text, blanksFrom(text, afterCurrency), ends);
    });
    if (settled(currencyFirst)) return currencyFirst;
    return number(text, start, [&](int32_t afterNumber) { return currency(text, blanksFrom(text, afterNumber), ends); });
}

// ---- German addresses ---------------------------------------------------------------

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// [\p{L}\p{N}] (no marks) at a code point.
bool letterOrNumberAt(std::u16string_view text, int32_t pos)
{
    if (size_t(pos) >= text.size()) return false;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool letterAt(std::u16string_view text, int32_t pos)
{
    if (size_t(pos) >= text.size()) return false;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

// The end of an upper-case letter (\p{Lu}) at pos, none without one.
std::optional<int32_t> upperAt(std::u16string_view text, int32_t pos)
{
    if (size_t(pos) >= text.size()) return std::nullopt;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    if (u_charType(c) != U_UPPERCASE_LETTER) return std::nullopt;
    return pos;
}

// The end of the run of [\p{L}\p{M}'\u2019-] from pos, with "." among them when asked.
int32_t nameUnitsFrom(std::u16string_view text, int32_t pos, bool fullStop)
{
    const int32_t n = int32_t(text.size());
    while (pos < n) {
        int32_t next = pos;
        UChar32 c;
        U16_NEXT(text.data(), next, n, c);
        const bool unit = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) || c == u'\'' || c == u'\u2019' ||
                          c == u'-' || (fullStop && c == u'.');
        if (!unit) break;
        pos = next;
    }
    return pos;
}

// A folded word at pos, compared as ICU compares a case-insensitive literal: the text,
// folded in full one code point after another, spells the word and ends with a code
// point. A sharp s folds to "ss"; other characters outside ASCII that fold to ASCII are
// left undecided.
Verdict foldedWordAt(std::u16string_view text, int32_t pos, std::u16string_view word)
{
    size_t i = 0;
    while (i < word.size()) {
        if (size_t(pos) >= text.size()) return kNone;
        char16_t c = text[size_t(pos)];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
            if (c != word[i]) return kNone;
            ++i;
        } else if (c == u'\u00DF' || c == u'\u1E9E') {
            if (word.substr(i, 2) != u"ss") return kNone;
            i += 2;
        } else {
            return mayFoldToAscii(text, pos) ? kUndecided : kNone;
        }
        ++pos;
    }
    return {Kind::match, pos};
}

struct StreetWord {
    std::u16string folded;
    scan::FullStop stop;
};

const std::vector<StreetWord>& germanStreets()
{
    static const std::vector<StreetWord> words = [] {
        std::vector<StreetWord> out;
        for (const scan::TableWord& w : DetectorWords::germanStreets) out.push_back({text::foldCase(w.text), w.stop});
        return out;
    }();
    return words;
}

// A street word at pos, the alternatives in the expression's order, each end offered to
// `next`.
template <typename Next>
Verdict streetWord(std::u16string_view text, int32_t pos, Next next)
{
    // An ASCII character opens only the words that open with it in lower case.
    char16_t first = at(text, pos);
    if (first >= u'A' && first <= u'Z') first = char16_t(first - u'A' + u'a');
    for (const StreetWord& w : germanStreets()) {
        if (first < 0x80 && first != w.folded[0]) continue;
        const Verdict v = foldedWordAt(text, pos, w.folded);
        if (v.kind == Kind::undecided) return v;
        if (v.kind != Kind::match) continue;
        if (w.stop != scan::FullStop::none && at(text, v.end) == u'.')
            if (const Verdict r = next(v.end + 1); settled(r)) return r;
        if (w.stop != scan::FullStop::required)
            if (const Verdict r = next(v.end); settled(r)) return r;
    }
    return kNone;
}

// "(?:[/-][0-9]{1,5}[a-zA-Z]?)?(?![\p{L}\p{N}])" from pos. A counted digit run gives
// back nothing: a digit would follow.
std::optional<int32_t> houseRangeEnd(std::u16string_view text, int32_t pos)
{
    const char16_t c = at(text, pos);
    if (c == u'/' || c == u'-') {
        const int32_t digits = digitsFrom(text, pos + 1);
        if (digits > pos + 1 && digits - (pos + 1) <= 5) {
            if (isAsciiLetter(at(text, digits)) && !letterOrNumberAt(text, digits + 1)) return digits + 1;
            if (!letterOrNumberAt(text, digits)) return digits;
        }
    }
    if (!letterOrNumberAt(text, pos)) return pos;
    return std::nullopt;
}

// The house number after the street word's blanks: one to five digits taken whole, then
// a letter, a blank-separated lower-case letter, or nothing, each tried with the range.
std::optional<int32_t> houseNumberEnd(std::u16string_view text, int32_t pos)
{
    const int32_t digits = digitsFrom(text, pos);
    if (digits == pos || digits - pos > 5) return std::nullopt;
    if (isAsciiLetter(at(text, digits)))
        if (const auto end = houseRangeEnd(text, digits + 1)) return end;
    const int32_t letter = blanksFrom(text, digits);
    const char16_t c = at(text, letter);
    if (letter > digits && c >= u'a' && c <= u'z' && !letterAt(text, letter + 1))
        if (const auto end = houseRangeEnd(text, letter + 1)) return end;
    return houseRangeEnd(text, digits);
}

// A capitalised word of the town at pos: its end.
std::optional<int32_t> townWordEnd(std::u16string_view text, int32_t pos)
{
    const auto first = upperAt(text, pos);
    if (!first) return std::nullopt;
    return nameUnitsFrom(text, *first, false);
}

bool startsWith(std::u16string_view text, int32_t pos, std::u16string_view word)
{
    return text.substr(std::min(size_t(pos), text.size())).starts_with(word);
}

// After the blanks that follow a town's word: a particle ("am", "an der", ...) and
// blanks, then the next word; the end of that word. Every alternative opens differently
// from the others and from a capital letter, so at most one applies.
std::optional<int32_t> nextTownWordEnd(std::u16string_view text, int32_t pos)
{
    static constexpr std::u16string_view kParticles[][2] = {
        {u"am", u""}, {u"an", u"der"}, {u"im", u""}, {u"in", u""}, {u"ob", u"der"}};
    for (const auto& particle : kParticles) {
        if (!startsWith(text, pos, particle[0])) continue;
        int32_t p = pos + int32_t(particle[0].size());
        if (!particle[1].empty()) {
            const int32_t second = blanksFrom(text, p);
            if (second == p || !startsWith(text, second, particle[1])) continue;
            p = second + int32_t(particle[1].size());
        }
        const int32_t word = blanksFrom(text, p);
        if (word == p) continue;
        if (const auto end = townWordEnd(text, word)) return end;
    }
    return townWordEnd(text, pos);
}

// The optional postal code and town after the house number: a comma, a line break or
// blanks, five digits, blanks and one to three words. Each separator opens differently,
// so the first that applies is the only one.
std::optional<int32_t> postalTownEnd(std::u16string_view text, int32_t pos)
{
    const int32_t blanks = blanksFrom(text, pos);
    const char16_t c = at(text, blanks);
    int32_t code;
    if (c == u',') {
        code = blanksFrom(text, blanks + 1);
    } else if (c != 0 && scan::isLineBreak(c)) {
        code = blanksFrom(text, blanks + (c == u'\r' && at(text, blanks + 1) == u'\n' ? 2 : 1));
    } else if (blanks > pos) {
        code = blanks;
    } else {
        return std::nullopt;
    }
    if (digitsFrom(text, code) < code + 5 || !isBlank(text, code + 5)) return std::nullopt;
    auto end = townWordEnd(text, blanksFrom(text, code + 5));
    if (!end) return std::nullopt;
    for (int more = 0; more < 2; ++more) {
        const int32_t word = blanksFrom(text, *end);
        if (word == *end) break;
        const auto next = nextTownWordEnd(text, word);
        if (!next) break;
        end = next;
    }
    return end;
}

} // namespace

// The words before the street word are deterministic: each capitalised word runs to the
// blanks, so the counted loop takes as many as it can (up to three) and gives them back
// one at a time. After each, an optional capitalised word gives back one code point at a
// time before the street word; after that word only the house number's blanks fit.
Verdict germanAddress(std::u16string_view text, int32_t start)
{
    if (letterMarkOrNumberBefore(text, start)) return kNone;
    auto afterStreet = [&](int32_t pos) -> Verdict {
        const int32_t number = blanksFrom(text, pos);
        if (number == pos) return kNone;
        const auto end = houseNumberEnd(text, number);
        if (!end) return kNone;
        return {Kind::match, postalTownEnd(text, *end).value_or(*end)};
    };
    int32_t from[4] = {start};
    int words = 0;
    while (words < 3) {
        const auto first = upperAt(text, from[words]);
        if (!first) break;
        const int32_t end = nameUnitsFrom(text, *first, true);
        const int32_t next = blanksFrom(text, end);
        if (next == end) break;
        from[++words] = next;
    }
    for (int k = words; k >= 0; --k) {
        const int32_t pos = from[k];
        if (const auto first = upperAt(text, pos)) {
            for (int32_t end = nameUnitsFrom(text, *first, false);;) {
                if (const Verdict v = streetWord(text, end, afterStreet); settled(v)) return v;
                if (end == *first) break;
                U16_BACK_1(text.data(), *first, end);
            }
        }
        if (const Verdict v = streetWord(text, pos, afterStreet); settled(v)) return v;
    }
    return kNone;
}

// ---- Labelled identifiers -------------------------------------------------------------

namespace {

// ICU's \s: white space of any kind (all of it in the basic plane).
bool isWhiteSpaceAt(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() && u_isUWhiteSpace(text[size_t(pos)]);
}

// "\s+" (or "\h+") and what follows: the continuation opens with a letter, which no white
// space can be, so the blanks are taken whole.
template <typename Next>
Verdict whiteSpace(std::u16string_view text, int32_t pos, bool horizontal, Next next)
{
    int32_t p = pos;
    while (horizontal ? isBlank(text, p) : isWhiteSpaceAt(text, p)) ++p;
    return p > pos ? next(p) : kNone;
}

// A lower-case word at pos in any letter case. Its letters outside ASCII are matched as
// written; in another form they leave the place undecided.
Verdict labelWordAt(std::u16string_view text, int32_t pos, std::u16string_view word)
{
    for (size_t i = 0; i < word.size(); ++i) {
        const int32_t p = pos + int32_t(i);
        if (size_t(p) >= text.size()) return kNone;
        char16_t c = text[size_t(p)];
        if (word[i] >= 0x80) {
            if (c == word[i]) continue;
            return c >= 0x80 ? kUndecided : kNone;
        }
        if (c >= 0x80) return mayFoldToAscii(text, p) ? kUndecided : kNone;
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != word[i]) return kNone;
    }
    return {Kind::match, pos + int32_t(word.size())};
}

template <typename Next>
Verdict literal(std::u16string_view text, int32_t pos, std::u16string_view word, Next next)
{
    const Verdict w = labelWordAt(text, pos, word);
    return w.kind == Kind::match ? next(w.end) : w;
}

// A table word with the full stop it may or must take ("no\.?"), greedily; blanks
// ("\h+") between the words of a phrase.
template <typename Next>
Verdict tableWord(std::u16string_view text, int32_t pos, const scan::TableWord& word, Next next)
{
    auto stop = [&](int32_t end) {
        if (word.stop != scan::FullStop::none && at(text, end) == u'.')
            if (const Verdict v = next(end + 1); settled(v)) return v;
        return word.stop == scan::FullStop::required ? kNone : next(end);
    };
    int32_t p = pos;
    for (std::u16string_view rest = word.text;;) {
        const size_t space = rest.find(u' ');
        const Verdict w = labelWordAt(text, p, rest.substr(0, space));
        if (w.kind != Kind::match) return w;
        if (space == std::u16string_view::npos) return stop(w.end);
        p = blanksFrom(text, w.end);
        if (p == w.end) return kNone;
        rest.remove_prefix(space + 1);
    }
}

// The character at pos in lower case where it is ASCII; 0 outside ASCII, where any word
// may still match. A word that opens with another letter cannot.
char16_t asciiLowerAt(std::u16string_view text, int32_t pos)
{
    const char16_t c = at(text, pos);
    if (c >= 0x80) return 0;
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

template <typename Next>
Verdict oneOf(std::u16string_view text, int32_t pos, std::span<const scan::TableWord> words, Next next)
{
    const char16_t first = asciiLowerAt(text, pos);
    for (const scan::TableWord& w : words)
        if (!first || first == w.text[0])
            if (const Verdict v = tableWord(text, pos, w, next); settled(v)) return v;
    return kNone;
}

// An optional "-" or white space ("[-\s]?"), greedily.
template <typename Next>
Verdict optionalDash(std::u16string_view text, int32_t pos, Next next)
{
    if (at(text, pos) == u'-' || isWhiteSpaceAt(text, pos))
        if (const Verdict v = next(pos + 1); settled(v)) return v;
    return next(pos);
}

// A character, in any letter case, from an ASCII set of lower-case letters; undecided on
// one outside ASCII that may fold to ASCII.
template <typename Next>
Verdict letterOf(std::u16string_view text, int32_t pos, std::u16string_view letters, Next next)
{
    for (char16_t c : letters)
        if (const Verdict v = literal(text, pos, std::u16string_view(&c, 1), next); settled(v)) return v;
    return kNone;
}

constexpr scan::TableWord kInvoiceSuffixes[] = {
    {u"id"}, {u"number"}, {u"no", scan::FullStop::optional}, {u"nr", scan::FullStop::optional}, {u"nummer"}};

// The label alternatives in the expression's order, each end offered to `next`.
template <typename Next>
Verdict identifierLabel(std::u16string_view text, int32_t pos, Next next)
{
    namespace words = DetectorWords;
    auto ws = [&](int32_t p, auto then) { return whiteSpace(text, p, false, then); };
    auto lit = [&](int32_t p, std::u16string_view w, auto then) { return literal(text, p, w, then); };
    const char16_t first = asciiLowerAt(text, pos);
    auto mayOpen = [&](char16_t c) { return !first || first == c; };
    Verdict v;
    // social\s+security(?:\s+number)?
    if (mayOpen(u's')) v = lit(pos, u"social", [&](int32_t p) {
        return ws(p, [&](int32_t q) {
            return lit(q, u"security", [&](int32_t r) {
                if (const Verdict n = ws(r, [&](int32_t t) { return lit(t, u"number", next); }); settled(n)) return n;
                return next(r);
            });
        });
    });
    if (settled(v)) return v;
    // tax\s+(?:id|identification\s+number|number)
    if (mayOpen(u't')) v = lit(pos, u"tax", [&](int32_t p) {
        return ws(p, [&](int32_t q) {
            if (const Verdict a = lit(q, u"id", next); settled(a)) return a;
            if (const Verdict b = lit(q, u"identification", [&](int32_t r) {
                    return ws(r, [&](int32_t t) { return lit(t, u"number", next); });
                });
                settled(b))
                return b;
            return lit(q, u"number", next);
        });
    });
    if (settled(v)) return v;
    // driver'?s?\s+licen[cs]e\s+(?:id|number|no\.?)
    if (mayOpen(u'd')) v = lit(pos, u"driver", [&](int32_t p) {
        auto afterS = [&](int32_t q) {
            return ws(q, [&](int32_t r) {
                return lit(r, u"licen", [&](int32_t t) {
                    return letterOf(text, t, u"cs", [&](int32_t u) {
                        return lit(u, u"e", [&](int32_t x) {
                            return ws(x, [&](int32_t y) { return oneOf(text, y, words::numberWords, next); });
                        });
                    });
                });
            });
        };
        auto afterApostrophe = [&](int32_t q) {
            if (const Verdict s = lit(q, u"s", afterS); settled(s)) return s;
            return afterS(q);
        };
        if (at(text, p) == u'\'')
            if (const Verdict a = afterApostrophe(p + 1); settled(a)) return a;
        return afterApostrophe(p);
    });
    if (settled(v)) return v;
    // (?:invoice|rechnung)(?:\h+(?:id|number|no\.?|nr\.?|nummer))?
    for (std::u16string_view word : {u"invoice", u"rechnung"}) {
        if (!mayOpen(word[0])) continue;
        v = lit(pos, word, [&](int32_t p) {
            const Verdict suffix = whiteSpace(text, p, true, [&](int32_t q) { return oneOf(text, q, kInvoiceSuffixes, next); });
            return settled(suffix) ? suffix : next(p);
        });
        if (settled(v)) return v;
    }
    // [a-z]+-id: the letters run to the hyphen. In any letter case [a-z] also holds the
    // long s and the Kelvin sign, which leave the place undecided.
    {
        int32_t p = pos;
        while (size_t(p) < text.size() && text[size_t(p)] < 0x80 && isAsciiLetter(text[size_t(p)])) ++p;
        if (size_t(p) < text.size() && text[size_t(p)] >= 0x80 && mayFoldToAscii(text, p)) return kUndecided;
        if (p > pos && at(text, p) == u'-')
            if (const Verdict a = lit(p + 1, u"id", next); settled(a)) return a;
    }
    // steuer[-\s]?(?:id|identifikationsnummer)
    if (mayOpen(u's')) v = lit(pos, u"steuer", [&](int32_t p) {
        return optionalDash(text, p, [&](int32_t q) {
            if (const Verdict a = lit(q, u"id", next); settled(a)) return a;
            return lit(q, u"identifikationsnummer", next);
        });
    });
    if (settled(v)) return v;
    // ust[-\s]?id(?:nr\.?)?
    if (mayOpen(u'u')) v = lit(pos, u"ust", [&](int32_t p) {
        return optionalDash(text, p, [&](int32_t q) {
            return lit(q, u"id", [&](int32_t r) {
                const Verdict nr = tableWord(text, r, scan::TableWord{u"nr", scan::FullStop::optional}, next);
                return settled(nr) ? nr : next(r);
            });
        });
    });
    if (settled(v)) return v;
    // umsatzsteuer[-\s]?identifikationsnummer
    if (mayOpen(u'u')) v = lit(pos, u"umsatzsteuer", [&](int32_t p) {
        return optionalDash(text, p, [&](int32_t q) { return lit(q, u"identifikationsnummer", next); });
    });
    if (settled(v)) return v;
    // (?:employee|...)\s+(?:id|number|no\.?)
    v = oneOf(text, pos, words::numberedIdentifiers,
              [&](int32_t p) { return ws(p, [&](int32_t q) { return oneOf(text, q, words::numberWords, next); }); });
    if (settled(v)) return v;
    return oneOf(text, pos, words::identifierWords, next);
}

bool isUpperAscii(std::u16string_view text, int32_t pos)
{
    const char16_t c = at(text, pos);
    return c >= u'A' && c <= u'Z';
}

// The expression's closing look-ahead: no letter, mark, number, "_", "/" or "-" at pos.
bool endsValue(std::u16string_view text, int32_t pos)
{
    if (size_t(pos) >= text.size()) return true;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return !(c == u'_' || c == u'/' || c == u'-' || isLetterMarkOrNumber(c));
}

// A whole run of exactly `count` ASCII digits at pos: its end.
std::optional<int32_t> digitsExactly(std::u16string_view text, int32_t pos, int32_t count)
{
    const int32_t end = digitsFrom(text, pos);
    if (end - pos != count) return std::nullopt;
    return end;
}

// Each counted digit group takes its whole run: fewer digits leave a digit where blanks,
// a letter or the look-ahead come next.
std::optional<int32_t> groupedValueEnd(std::u16string_view text, int32_t pos)
{
    // [0-9]{2}\h+[0-9]{6}\h+[A-Z]\h+[0-9]{3}
    if (const auto two = digitsExactly(text, pos, 2)) {
        const int32_t six = blanksFrom(text, *two);
        if (six > *two)
            if (const auto afterSix = digitsExactly(text, six, 6)) {
                const int32_t letter = blanksFrom(text, *afterSix);
                if (letter > *afterSix && isUpperAscii(text, letter)) {
                    const int32_t three = blanksFrom(text, letter + 1);
                    if (three > letter + 1)
                        if (const auto end = digitsExactly(text, three, 3); end && endsValue(text, *end)) return end;
                }
            }
    }
    // [0-9]{2,3}\h+[0-9]{3}\h+[0-9]{3}(?:\h+[0-9]{1,3})?
    const int32_t first = digitsFrom(text, pos);
    if (first - pos == 2 || first - pos == 3) {
        const int32_t second = blanksFrom(text, first);
        const auto afterSecond = second > first ? digitsExactly(text, second, 3) : std::nullopt;
        const int32_t third = afterSecond ? blanksFrom(text, *afterSecond) : 0;
        const auto afterThird = afterSecond && third > *afterSecond ? digitsExactly(text, third, 3) : std::nullopt;
        if (afterThird) {
            const int32_t fourth = blanksFrom(text, *afterThird);
            const int32_t end = digitsFrom(text, fourth);
            if (fourth > *afterThird && end > fourth && end - fourth <= 3 && endsValue(text, end)) return end;
            if (endsValue(text, *afterThird)) return afterThird;
        }
    }
    // [A-Z]{2}\h+[0-9]{6,12}
    if (isUpperAscii(text, pos) && isUpperAscii(text, pos + 1)) {
        const int32_t number = blanksFrom(text, pos + 2);
        const int32_t end = digitsFrom(text, number);
        if (number > pos + 2 && end - number >= 6 && end - number <= 12 && endsValue(text, end)) return end;
    }
    return std::nullopt;
}

bool isLetterOrNumberCode(UChar32 c)
{
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// (?=[\p{L}\p{N}._/-]{0,40}[0-9])(?:[\p{L}\p{N}][\p{L}\p{N}._/-]{0,40}[\p{L}\p{N}]|[0-9]):
// the value's characters, a digit among the first 41; the longest stretch of up to 42
// that ends in a letter or number the look-ahead accepts, else a lone digit.
std::optional<int32_t> plainValueEnd(std::u16string_view text, int32_t pos)
{
    constexpr int kMost = 42;
    int32_t ends[kMost];     // after each of the first characters
    bool closes[kMost];      // that character is a letter or number
    int count = 0;
    bool digit = false;
    const int32_t n = int32_t(text.size());
    for (int32_t p = pos; p < n && count < kMost;) {
        UChar32 c;
        U16_NEXT(text.data(), p, n, c);
        const bool letterOrNumber = isLetterOrNumberCode(c);
        if (!letterOrNumber && c != u'.' && c != u'_' && c != u'/' && c != u'-') break;
        if (count < kMost - 1 && c >= u'0' && c <= u'9') digit = true;
        ends[count] = p;
        closes[count] = letterOrNumber;
        ++count;
    }
    if (!digit || count == 0 || !closes[0]) return std::nullopt;
    for (int last = count - 1; last >= 1; --last)
        if (closes[last] && endsValue(text, ends[last])) return ends[last];
    if (isDigit(text, pos) && endsValue(text, pos + 1)) return pos + 1;
    return std::nullopt;
}

} // namespace

Verdict labeledIdentifier(std::u16string_view text, int32_t start)
{
    if (isLetterMarkNumberOrUnderscore(text, start, true)) return kNone;
    return identifierLabel(text, start, [&](int32_t label) -> Verdict {
        // (?:\h*[:=#]\h*|\h+), then the value: a sign's blanks are taken whole, as no
        // value opens with a blank, nor with a sign when the blanks alone are tried.
        const int32_t blanks = blanksFrom(text, label);
        int32_t value = blanks;
        const char16_t c = at(text, blanks);
        if (c == u':' || c == u'=' || c == u'#') value = blanksFrom(text, blanks + 1);
        else if (blanks == label) return kNone;
        auto end = groupedValueEnd(text, value);
        if (!end) end = plainValueEnd(text, value);
        if (!end) return kNone;
        return {Kind::match, *end, value};
    });
}

// ---- Labelled cards -------------------------------------------------------------------

namespace {

bool isGraphemeExtendOrFormat(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR;
}

// ICU's \b: a word character (\w) on one side only, where marks and format characters
// count as part of the character before them.
bool wordBoundaryAt(std::u16string_view text, int32_t pos)
{
    const int32_t n = int32_t(text.size());
    bool here = false;
    if (pos < n) {
        int32_t p = pos;
        UChar32 c;
        U16_NEXT(text.data(), p, n, c);
        if (isGraphemeExtendOrFormat(c)) return false;
        here = scan::isRegexWordCharacter(c);
    }
    bool before = false;
    for (int32_t p = pos; p > 0;) {
        UChar32 c;
        U16_PREV(text.data(), 0, p, c);
        if (c < 0x80 || !isGraphemeExtendOrFormat(c)) {
            before = scan::isRegexWordCharacter(c);
            break;
        }
    }
    return here != before;
}

} // namespace

Verdict labeledCard(std::u16string_view text, int32_t start)
{
    if (!wordBoundaryAt(text, start)) return kNone;
    return oneOf(text, start, DetectorWords::cardLabels, [&](int32_t label) -> Verdict {
        // \h*[:=#]?\h*: no value opens with a blank or a sign, so each is taken whole.
        int32_t value = blanksFrom(text, label);
        const char16_t c = at(text, value);
        if (c == u':' || c == u'=' || c == u'#') value = blanksFrom(text, value + 1);
        const auto end = cardEnd(text, value, [&](int32_t e) { return !isDigit(text, e); });
        if (!end) return kNone;
        return {Kind::match, *end, value};
    });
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

// ---- Host names ----------------------------------------------------------------------

namespace {

// [\p{L}\p{M}\p{N}-] at a code point.
bool isHostUnit(UChar32 c)
{
    if (c < 0x80) return isAsciiLetter(char16_t(c)) || (c >= u'0' && c <= u'9') || c == u'-';
    return isLetterMarkOrNumber(c);
}

// The full stop after a host name's label at pos: a letter, number or U+0345, then up to
// 62 letters, marks, numbers and hyphens, the last no hyphen. As no full stop is among
// them, the label runs to the first unit that is none of them, which must be the full
// stop; none where it is not.
std::optional<int32_t> labelStopAt(std::u16string_view text, int32_t pos)
{
    constexpr int kMostAfterFirst = 62;
    const auto n = int32_t(text.size());
    if (pos >= n) return std::nullopt;
    UChar32 c;
    U16_NEXT(text.data(), pos, n, c);
    if (c != 0x345 && (c == u'-' || !isHostUnit(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK))) return std::nullopt;
    bool hyphenLast = false;
    for (int count = 0; pos < n; ++count) {
        int32_t next = pos;
        U16_NEXT(text.data(), next, n, c);
        if (!isHostUnit(c)) break;
        if (count == kMostAfterFirst) return std::nullopt;
        hyphenLast = c == u'-';
        pos = next;
    }
    if (pos >= n || text[size_t(pos)] != u'.' || hyphenLast) return std::nullopt;
    return pos;
}

// A letter, mark, number, "_" or "-" at pos, or "@" where `at` says so.
bool refusedAfterHost(std::u16string_view text, int32_t pos, bool at)
{
    if (size_t(pos) >= text.size()) return false;
    UChar32 c;
    U16_NEXT(text.data(), pos, int32_t(text.size()), c);
    return c == u'_' || c == u'-' || (at && c == u'@') || isLetterMarkOrNumber(c);
}

// The look-ahead after a host name: (?![\p{L}\p{M}\p{N}_@-]|\.[\p{L}\p{M}\p{N}_-]).
bool endsHost(std::u16string_view text, int32_t pos)
{
    if (refusedAfterHost(text, pos, true)) return false;
    return !(at(text, pos) == u'.' && refusedAfterHost(text, pos + 1, false));
}

// The end of a link's path from its "/", "?" or "#": every character up to white space,
// angle brackets and quotation marks.
int32_t linkPathEnd(std::u16string_view text, int32_t pos)
{
    const auto n = int32_t(text.size());
    while (pos < n) {
        int32_t next = pos;
        UChar32 c;
        U16_NEXT(text.data(), next, n, c);
        if (c < 0x80 ? (c >= u'\t' && c <= u'\r') || isOneOf(char16_t(c), u" <>\"")
                     : u_isUWhiteSpace(c) || (c <= 0xFFFF && isOneOf(char16_t(c), u"\u201C\u201D\u00AB\u00BB")))
            break;
        pos = next;
    }
    return pos;
}

// After the top-level domain: an optional port and path, then the look-ahead. A path runs
// to a unit the look-ahead accepts, so it always ends the match; a port is given back
// digit by digit until the look-ahead accepts what follows, and given back whole, the
// look-ahead accepts its ":".
std::optional<int32_t> hostTailEnd(std::u16string_view text, int32_t pos)
{
    constexpr int32_t kPortDigitsMost = 5;
    if (at(text, pos) == u':') {
        const int32_t digitsEnd = digitsFrom(text, pos + 1);
        if (digitsEnd > pos + 1 && digitsEnd - (pos + 1) <= kPortDigitsMost) {
            if (isOneOf(at(text, digitsEnd), u"/?#")) return linkPathEnd(text, digitsEnd);
            if (endsHost(text, digitsEnd)) return digitsEnd;
        }
        return pos;
    }
    if (isOneOf(at(text, pos), u"/?#")) return linkPathEnd(text, pos);
    if (endsHost(text, pos)) return pos;
    return std::nullopt;
}

// The top-level domain at pos and what follows it. Under case-insensitive matching a
// listed name or "xn--" must take the whole run of ASCII letters, digits and hyphens
// there (the look-ahead refuses any of them after it); undecided where a character
// outside ASCII ends the run, which may fold to an ASCII letter.
Verdict topLevelDomain(std::u16string_view text, int32_t pos)
{
    static const std::vector<std::u16string> listed = [] {
        std::vector<std::u16string> names;
        for (const scan::TableWord& w : DetectorWords::topLevelDomains) names.emplace_back(w.text);
        std::sort(names.begin(), names.end());
        return names;
    }();
    static const size_t longest =
        std::max_element(listed.begin(), listed.end(), [](auto& a, auto& b) { return a.size() < b.size(); })->size();
    constexpr int32_t kPunycodeLeast = 2;
    constexpr int32_t kPunycodeMost = 59;
    int32_t end = pos;
    bool lettersOnly = true;
    for (char16_t c = at(text, end); isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-'; c = at(text, ++end))
        lettersOnly = lettersOnly && isAsciiLetter(c);
    if (at(text, end) >= 0x80) return kUndecided;
    std::optional<int32_t> tail;
    if (end - pos >= 4 && (at(text, pos) | 0x20) == u'x' && (at(text, pos + 1) | 0x20) == u'n' &&
        at(text, pos + 2) == u'-' && at(text, pos + 3) == u'-') {
        const int32_t length = end - pos - 4;
        if (length >= kPunycodeLeast && length <= kPunycodeMost) tail = hostTailEnd(text, end);
    } else if (lettersOnly && end > pos && size_t(end - pos) <= longest) {
        std::u16string name(text.substr(size_t(pos), size_t(end - pos)));
        for (char16_t& c : name) c = char16_t(c | 0x20);
        if (std::binary_search(listed.begin(), listed.end(), name)) tail = hostTailEnd(text, end);
    }
    if (!tail) return kNone;
    return {Kind::match, *tail};
}

} // namespace

Verdict bareDomain(std::u16string_view text, int32_t start)
{
    constexpr int kLabelsMost = 10;
    if (start > 0) {
        int32_t p = start;
        UChar32 c;
        U16_PREV(text.data(), 0, p, c);
        if (isLetterMarkOrNumber(c) || (c < 0x80 && isOneOf(char16_t(c), u"_.@/-"))) return kNone;
    }
    int32_t stops[kLabelsMost];
    int labels = 0;
    for (int32_t p = start; labels < kLabelsMost;) {
        const std::optional<int32_t> stop = labelStopAt(text, p);
        if (!stop) break;
        stops[labels++] = *stop;
        p = *stop + 1;
    }
    // The labels are given back one at a time, the most first.
    for (int k = labels; k > 0; --k)
        if (const Verdict v = topLevelDomain(text, stops[k - 1] + 1); settled(v)) return v;
    return kNone;
}

// ---- Written dates -------------------------------------------------------------------

namespace {

// A month's name at pos in any letter case with the full stop it takes or may take, the
// end of which a blank must follow: under case-insensitive matching a name must take
// the whole run of letters there (a blank must follow), so one name at most fits. None,
// or undecided where a character outside ASCII other than "ä" and a blank ends the run.
Verdict monthNameAt(std::u16string_view text, int32_t pos)
{
    static const std::vector<scan::TableWord> names(std::begin(DetectorWords::months), std::end(DetectorWords::months));
    static const size_t longest =
        std::max_element(names.begin(), names.end(), [](auto& a, auto& b) { return a.text.size() < b.text.size(); })
            ->text.size();
    char16_t folded[16];
    size_t length = 0;
    int32_t end = pos;
    char16_t c = at(text, end);
    for (; isAsciiLetter(c) || c == u'\u00E4' || c == u'\u00C4'; c = at(text, ++end)) {
        if (length == longest) return kNone;  // a name in it would be followed by a letter
        folded[length++] = c == u'\u00C4' ? u'\u00E4' : char16_t(c | 0x20);
    }
    if (c >= 0x80 && !scan::isHorizontalSpace(c)) return kUndecided;
    const std::u16string_view run(folded, length);
    const auto name = std::find_if(names.begin(), names.end(), [&](const scan::TableWord& w) { return w.text == run; });
    if (length == 0 || name == names.end()) return kNone;
    if (at(text, end) == u'.' && name->stop != scan::FullStop::none) ++end;
    else if (name->stop == scan::FullStop::required) return kNone;
    return {Kind::match, end};
}

// A year from 1800 to 2199 before no letter, mark or number: its end.
std::optional<int32_t> writtenYearEnd(std::u16string_view text, int32_t pos)
{
    const char16_t first = at(text, pos);
    const char16_t second = at(text, pos + 1);
    const bool century = (first == u'1' && (second == u'8' || second == u'9')) ||
                         (first == u'2' && (second == u'0' || second == u'1'));
    if (!century || !isDigit(text, pos + 2) || !isDigit(text, pos + 3) || letterMarkOrNumberAt(text, pos + 4))
        return std::nullopt;
    return pos + 4;
}

// The match from the blanks that must follow a month's name (its end) to the year.
Verdict yearAfterBlanks(std::u16string_view text, int32_t pos)
{
    const int32_t year = blanksFrom(text, pos);
    if (year == pos) return kNone;
    if (const std::optional<int32_t> end = writtenYearEnd(text, year)) return {Kind::match, *end};
    return kNone;
}

// The day first: "3. Oktober 2022", "3 Oct 2022".
Verdict dayFirstWrittenDate(std::u16string_view text, int32_t start)
{
    const std::optional<int32_t> day = dayOrMonthAt(text, start);
    if (!day) return kNone;
    const int32_t afterStop = at(text, *day) == u'.' ? *day + 1 : *day;
    const int32_t name = blanksFrom(text, afterStop);
    if (name == afterStop) return kNone;
    const Verdict month = monthNameAt(text, name);
    if (month.kind != Kind::match) return month;
    return yearAfterBlanks(text, month.end);
}

// The month first: "October 3rd, 2022", "Oct. 3 2022". A suffix after the day must be
// followed by the comma or blanks, as the day without it must.
Verdict monthFirstWrittenDate(std::u16string_view text, int32_t start)
{
    const Verdict month = monthNameAt(text, start);
    if (month.kind != Kind::match) return month;
    const int32_t dayStart = blanksFrom(text, month.end);
    if (dayStart == month.end) return kNone;
    const std::optional<int32_t> day = dayOrMonthAt(text, dayStart);
    if (!day) return kNone;
    int32_t p = *day;
    const char16_t first = at(text, p);
    if (first >= 0x80 && !scan::isHorizontalSpace(first)) return kUndecided;  // "ſt", "ﬆ"
    if (isAsciiLetter(first)) {
        const char16_t second = at(text, p + 1);
        if (second >= 0x80) return kUndecided;
        const char16_t suffix[] = {char16_t(first | 0x20), char16_t(second | 0x20)};
        const std::u16string_view pair(suffix, 2);
        if (pair != u"st" && pair != u"nd" && pair != u"rd" && pair != u"th") return kNone;
        p += 2;
    }
    if (at(text, p) == u',') {
        const int32_t year = blanksFrom(text, p + 1);
        if (const std::optional<int32_t> end = writtenYearEnd(text, year)) return {Kind::match, *end};
        return kNone;
    }
    return yearAfterBlanks(text, p);
}

} // namespace

Verdict writtenDate(std::u16string_view text, int32_t start)
{
    if (letterMarkOrNumberBefore(text, start)) return kNone;
    return isDigit(text, start) ? dayFirstWrittenDate(text, start) : monthFirstWrittenDate(text, start);
}

// ---- English addresses ---------------------------------------------------------------

namespace {

// A street word at pos in any letter case, before no letter, mark or number. Under
// case-insensitive matching a word must take the whole run of ASCII letters there (the
// look-ahead refuses a letter after it); one with an optional full stop takes it where
// the look-ahead then holds. Undecided where a letter, mark or number outside ASCII
// ends the run, which may fold to ASCII or refuse the word.
Verdict englishStreetWordAt(std::u16string_view text, int32_t pos)
{
    static const size_t longest = [] {
        size_t most = 0;
        for (const scan::TableWord& w : DetectorWords::englishStreets) most = std::max(most, w.text.size());
        return most;
    }();
    char16_t folded[16];
    size_t length = 0;
    int32_t end = pos;
    for (char16_t c = at(text, end); isAsciiLetter(c); c = at(text, ++end)) {
        if (length == longest) return kNone;  // a word in it would be followed by a letter
        folded[length++] = char16_t(c | 0x20);
    }
    if (at(text, end) >= 0x80 && letterMarkOrNumberAt(text, end)) return kUndecided;
    const std::u16string_view run(folded, length);
    const auto word = std::find_if(std::begin(DetectorWords::englishStreets), std::end(DetectorWords::englishStreets),
                                   [&](const scan::TableWord& w) { return w.text == run; });
    if (length == 0 || word == std::end(DetectorWords::englishStreets)) return kNone;
    if (word->stop != scan::FullStop::none && at(text, end) == u'.' && !letterMarkOrNumberAt(text, end + 1))
        return {Kind::match, end + 1};
    if (word->stop == scan::FullStop::required || letterMarkOrNumberAt(text, end)) return kNone;
    return {Kind::match, end};
}

} // namespace

Verdict englishStreet(std::u16string_view text, int32_t start)
{
    constexpr int32_t kHouseDigitsMost = 6;
    constexpr int kNamesMost = 5;
    if (letterMarkOrNumberBefore(text, start)) return kNone;
    const int32_t digits = digitsFrom(text, start);
    if (digits == start || digits - start > kHouseDigitsMost) return kNone;
    const int32_t afterNumber = isAsciiLetter(at(text, digits)) ? digits + 1 : digits;
    int32_t pos = blanksFrom(text, afterNumber);
    if (pos == afterNumber) return kNone;
    // Each name is a capital and the whole run of name units after it, then blanks.
    int32_t namesEnd[kNamesMost];
    int names = 0;
    while (names < kNamesMost) {
        const std::optional<int32_t> capital = upperAt(text, pos);
        if (!capital) break;
        const int32_t end = nameUnitsFrom(text, *capital, true);
        const int32_t next = blanksFrom(text, end);
        if (next == end) break;
        namesEnd[names++] = next;
        pos = next;
    }
    // The names are given back one at a time, the most first.
    for (int k = names; k > 0; --k)
        if (const Verdict v = englishStreetWordAt(text, namesEnd[k - 1]); settled(v)) return v;
    return kNone;
}

void forEachMatchWithTail(const icu::RegexPattern& expression, Judge head, const icu::RegexPattern& tail,
                          std::u16string_view text, const std::vector<int32_t>& starts,
                          const std::function<void(TextRange)>& fn)
{
    const int32_t n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> tailMatcher;
    std::unique_ptr<icu::RegexMatcher> whole;  // for the starts the head leaves undecided
    int32_t lastEnd = 0;
    for (int32_t start : starts) {
        if (start < lastEnd || start >= n) continue;
        const Verdict verdict = head(text, start);
        if (verdict.kind == Kind::none) continue;
        UErrorCode status = U_ZERO_ERROR;
        icu::RegexMatcher* m = nullptr;
        int32_t from = start;
        if (verdict.kind == Kind::match) {
            if (!tailMatcher) {
                tailMatcher.reset(tail.matcher(view, status));
                if (U_FAILURE(status) || !tailMatcher) return;
                tailMatcher->useTransparentBounds(true);
                tailMatcher->useAnchoringBounds(false);
            }
            m = tailMatcher.get();
            from = verdict.end;
        } else {
            if (!whole) {
                whole.reset(expression.matcher(view, status));
                if (U_FAILURE(status) || !whole) return;
                whole->useTransparentBounds(true);
                whole->useAnchoringBounds(false);
            }
            m = whole.get();
        }
        m->region(from, n, status);
        const bool matched = U_SUCCESS(status) && m->lookingAt(status);
        if (U_FAILURE(status)) return;
        if (!matched) continue;
        const int32_t end = m->end(status);
        if (U_FAILURE(status)) return;
        fn({start, end - start});
        lastEnd = end;
    }
}

// ---- Searches of windows -------------------------------------------------------------

void forEachMatchInWindows(const icu::RegexPattern& expression, Judge byHand, std::u16string_view text,
                           const std::vector<TextRange>& windows, const std::function<void(TextRange)>& fn)
{
    const int32_t n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher;
    bool failed = false;  // an ICU error ends the scan, as it ends forEachMatch's
    // The match at start, by hand or, where the matcher cannot tell or would run past the
    // window, by the expression in a region that ends with the window.
    auto matchAt = [&](int32_t start, int32_t to) -> std::optional<int32_t> {
        const Verdict verdict = byHand(text, start);
        if (verdict.kind == Kind::none) return std::nullopt;
        if (verdict.kind == Kind::match && verdict.end <= to) return verdict.end;
        UErrorCode status = U_ZERO_ERROR;
        if (!matcher) {
            matcher.reset(expression.matcher(view, status));
            if (U_FAILURE(status) || !matcher) return failed = true, std::nullopt;
            matcher->useTransparentBounds(true);
            matcher->useAnchoringBounds(false);
        }
        matcher->region(start, to, status);
        const bool matched = U_SUCCESS(status) && matcher->lookingAt(status);
        const int32_t end = matched ? matcher->end(status) : 0;
        if (U_FAILURE(status)) return failed = true, std::nullopt;
        if (!matched) return std::nullopt;
        return end;
    };
    int32_t lastEnd = 0;
    for (const TextRange& w : windows) {
        const int32_t to = std::min(w.end(), n);
        // A search tries every code point from where the last match ended.
        for (int32_t start = std::max(w.location, lastEnd); start < to;) {
            const std::optional<int32_t> end = matchAt(start, to);
            if (failed) return;
            if (end) {
                fn({start, *end - start});
                lastEnd = *end;
            }
            if (end && *end > start) start = *end;
            else U16_FWD_1(text.data(), start, to);
        }
    }
}

// ---- Links, e-mail addresses and social security numbers -------------------------------

namespace {

// A decimal digit of any script (\d) at pos: the end of its code point.
std::optional<int32_t> decimalDigitEnd(std::u16string_view text, int32_t pos)
{
    const auto n = int32_t(text.size());
    if (pos >= n) return std::nullopt;
    UChar32 c;
    U16_NEXT(text.data(), pos, n, c);
    if (c < 0x80 ? !(c >= u'0' && c <= u'9') : u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
    return pos;
}

// The characters of an e-mail address's local part besides the full stops that join
// their runs: letters, marks, numbers and the signs RFC 5322 allows.
bool isLocalPartUnit(UChar32 c)
{
    if (c < 0x80)
        return isAsciiLetter(char16_t(c)) || (c >= u'0' && c <= u'9') || isOneOf(char16_t(c), u"!#$%&*+/=?^_`{|}~'-");
    return isLetterMarkOrNumber(c);
}

// The end of the run of code points from pos that `unit` takes.
template <typename Unit>
int32_t runOf(std::u16string_view text, int32_t pos, Unit unit)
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

bool isAsciiAlphanumeric(UChar32 c)
{
    return c < 0x80 && (isAsciiLetter(char16_t(c)) || (c >= u'0' && c <= u'9'));
}

// A domain label of an e-mail address at pos: letters, marks and numbers, single hyphens
// between them. It runs as far as it can, since what follows a label (a full stop) is
// none of them; its end, none without a letter, mark or number first.
std::optional<int32_t> mailLabelEnd(std::u16string_view text, int32_t pos)
{
    int32_t end = runOf(text, pos, isLetterMarkOrNumber);
    if (end == pos) return std::nullopt;
    while (at(text, end) == u'-') {
        const int32_t more = runOf(text, end + 1, isLetterMarkOrNumber);
        if (more == end + 1) break;
        end = more;
    }
    return end;
}

// The look-ahead after an e-mail address: (?![\p{L}\p{M}\p{N}_-]).
bool endsMailAddress(std::u16string_view text, int32_t pos)
{
    return !refusedAfterHost(text, pos, false);
}

// An e-mail address's top-level domain at pos and the look-ahead after it: a punycode
// name in any letter case, or two to 63 letters (or U+0345). Either takes all it can, as
// the look-ahead refuses what it leaves. Undecided where a character outside ASCII meets
// "xn--" and what follows it in any letter case.
Verdict mailTopLevelDomain(std::u16string_view text, int32_t pos)
{
    constexpr int kLettersLeast = 2;
    constexpr int kLettersMost = 63;
    const Verdict punycode = wordAt(text, pos, u"xn--");
    if (punycode.kind == Kind::undecided) return punycode;
    if (punycode.kind == Kind::match) {
        const int32_t end = runOf(text, punycode.end, [](UChar32 c) { return isAsciiAlphanumeric(c) || c == u'-'; });
        if (at(text, end) >= 0x80 && isLetterMarkOrNumber([&] {
                UChar32 c;
                int32_t i = end;
                U16_NEXT(text.data(), i, int32_t(text.size()), c);
                return c;
            }()))
            return kUndecided;  // may fold to an ASCII letter
        if (end > punycode.end && endsMailAddress(text, end)) return {Kind::match, end};
    }
    int letters = 0;
    const int32_t end = runOf(text, pos, [&](UChar32 c) {
        const bool letter = c == 0x345 || (U_GET_GC_MASK(c) & U_GC_L_MASK);
        return letter && ++letters <= kLettersMost;
    });
    if (letters < kLettersLeast || !endsMailAddress(text, end)) return kNone;
    return {Kind::match, end};
}

} // namespace

Verdict socialSecurity(std::u16string_view text, int32_t start)
{
    // Most places hold no digit: they go before the look-behind is read.
    if (!decimalDigitEnd(text, start) || letterMarkOrNumberBefore(text, start)) return kNone;
    int32_t pos = start;
    for (const int group : {3, 2, 4}) {
        if (group != 3) {
            if (at(text, pos) != u'-') return kNone;
            ++pos;
        }
        for (int digit = 0; digit < group; ++digit) {
            const std::optional<int32_t> end = decimalDigitEnd(text, pos);
            if (!end) return kNone;
            pos = *end;
        }
    }
    if (letterMarkOrNumberAt(text, pos)) return kNone;
    return {Kind::match, pos};
}

Verdict link(std::u16string_view text, int32_t start)
{
    // Most places open with none of the schemes' first letters.
    if (const char16_t first = at(text, start); first < 0x80 && !isOneOf(char16_t(first | 0x20), u"hfw")) return kNone;
    if (start > 0) {
        int32_t p = start;
        UChar32 c;
        U16_PREV(text.data(), 0, p, c);
        if (c == u'_' || c == u'@' || isLetterMarkOrNumber(c)) return kNone;
    }
    // The schemes in the expression's order, "https" before "http".
    Verdict scheme = wordAt(text, start, u"http");
    if (scheme.kind == Kind::match) {
        const Verdict secure = wordAt(text, scheme.end, u"s");
        if (secure.kind == Kind::undecided) return secure;
        Verdict slashes = secure.kind == Kind::match ? wordAt(text, secure.end, u"://") : kNone;
        if (!settled(slashes)) slashes = wordAt(text, scheme.end, u"://");
        scheme = slashes;
    }
    if (!settled(scheme)) scheme = wordAt(text, start, u"ftp://");
    if (!settled(scheme)) scheme = wordAt(text, start, u"www.");
    if (scheme.kind != Kind::match) return scheme;
    const int32_t end = linkPathEnd(text, scheme.end);
    if (end == scheme.end) return kNone;
    return {Kind::match, end};
}

Verdict email(std::u16string_view text, int32_t start)
{
    if (start > 0) {
        int32_t p = start;
        UChar32 c;
        U16_PREV(text.data(), 0, p, c);
        if (c == u'.' || isLocalPartUnit(c)) return kNone;
    }
    // The local part's runs, joined by single full stops, run as far as they can: "@"
    // must follow.
    int32_t pos = runOf(text, start, isLocalPartUnit);
    if (pos == start) return kNone;
    while (at(text, pos) == u'.') {
        const int32_t more = runOf(text, pos + 1, isLocalPartUnit);
        if (more == pos + 1) break;
        pos = more;
    }
    if (at(text, pos) != u'@') return kNone;
    // The labels, then the top-level domain after one of their full stops; the labels are
    // given back one at a time, the most first.
    std::vector<int32_t> stops;
    for (std::optional<int32_t> label = mailLabelEnd(text, pos + 1); label; label = mailLabelEnd(text, *label + 1)) {
        if (at(text, *label) != u'.') break;
        stops.push_back(*label);
    }
    for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop)
        if (const Verdict v = mailTopLevelDomain(text, *stop + 1); settled(v)) return v;
    return kNone;
}

} // namespace hushmark::DetectorMatchers
