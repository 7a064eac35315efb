// Dates, written dates and amounts, matched by hand.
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


// ---- Written dates -------------------------------------------------------------------

namespace {

// A month's name at pos in any letter case with the full stop it takes or may take, the
// end of which a blank must follow: under case-insensitive matching a name must take
// the whole run of letters there (a blank must follow), so one name at most fits. None,
// or undecided where a character outside ASCII other than "ä" and a blank ends the run.
Verdict monthNameAt(std::u16string_view text, int32_t pos)
{
    constexpr size_t longest = longestWord(DetectorWords::months);
    char16_t folded[longest];
    size_t length = 0;
    int32_t end = pos;
    char16_t c = at(text, end);
    for (; isAsciiLetter(c) || c == u'\u00E4' || c == u'\u00C4'; c = at(text, ++end)) {
        if (length == longest) return kNone;  // a name in it would be followed by a letter
        folded[length++] = c == u'\u00C4' ? u'\u00E4' : char16_t(c | 0x20);
    }
    if (c >= 0x80 && !scan::isHorizontalSpace(c)) return kUndecided;
    const std::u16string_view run(folded, length);
    const auto name = std::find_if(std::begin(DetectorWords::months), std::end(DetectorWords::months),
                                   [&](const scan::TableWord& w) { return w.text == run; });
    if (length == 0 || name == std::end(DetectorWords::months)) return kNone;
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


// ---- Amounts ------------------------------------------------------------------------

namespace {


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

} // namespace hushmark::DetectorMatchers
