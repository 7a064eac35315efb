// Built-in detector expressions that texts meet most often, matched by hand: the same
// match, start and end, as ICU's lookingAt finds for the expression at a planned start
// (look-behinds see before it), without the regex engine's cost per attempt. The
// detectors keep the expressions for whole-text scans and as the tests' reference.
// Internal to the engine.
#pragma once

#include "core/engine/TextRange.h"

#include <unicode/uversion.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace hushmark::DetectorMatchers {

// The whole match of an expression at a start, none without one.
using Matcher = std::optional<TextRange> (*)(std::u16string_view text, int32_t start);

// The national phone number expression of RedactionDetectors: an area code of two to six
// digits, in parentheses or followed by a separator, then two to eight digits and up to
// three more groups; not after or before a letter, mark, number, "/" or "-".
std::optional<TextRange> nationalPhone(std::u16string_view text, int32_t start);

// The card number expression of RedactionDetectors: 13 to 19 digits, any two of them
// apart by at most one blank, no-break space or "-", not inside a word or number; not
// before "-" and a digit, nor before a blank and a digit that no other card number
// follows.
std::optional<TextRange> card(std::u16string_view text, int32_t start);

// The IBAN prefix expression of RedactionDetectors: a country code (letters in any case,
// with the long s and the Kelvin sign that fold to them) and check digits at a word's
// start, before eleven more letters or digits, each after at most one separator or a line
// break with separators around it.
std::optional<TextRange> ibanPrefix(std::u16string_view text, int32_t start);

// The IPv4 expression of ContactPatterns: four runs of one to three decimal digits (of
// any script) apart by full stops, not after a word character (\w) or a full stop, nor
// before a word character or a full stop and a digit.
std::optional<TextRange> ipv4(std::u16string_view text, int32_t start);

// A matcher's answer where exact case-insensitive matching would need ICU's full case
// folding of a character outside ASCII: the match, none, or undecided, which leaves the
// place to the expression.
struct Verdict {
    enum class Kind { none, match, undecided };
    Kind kind = Kind::none;
    int32_t end = 0;  // of a match
    int32_t valueStart = 0;  // of a match's value, where the expression captures one
};

// A matcher that may leave a start to its expression.
using Judge = Verdict (*)(std::u16string_view text, int32_t start);

// The planned starts (ascending) tried one after another, none inside the last match, as
// scan::forEachMatch tries them; where the matcher leaves a start undecided, the
// expression decides there, and an ICU error ends the scan as it ends forEachMatch's.
// fn receives capture group `group`; a matcher's value (valueStart on) ends its match.
void forEachMatch(const icu::RegexPattern& expression, Judge byHand, std::u16string_view text,
                  const std::vector<int32_t>& starts, const std::function<void(TextRange)>& fn,
                  int32_t group = 0);

// The international phone number expression of RedactionDetectors: "+" or "00", a
// country code of one to three digits, an optional area code in parentheses, a number of
// up to fourteen digits and up to four more groups; not after or before a letter, mark,
// number, "/" or "-".
std::optional<TextRange> internationalPhone(std::u16string_view text, int32_t start);

// The year-first date expression of RedactionDetectors: a year from 1900 to 2099, month
// and day apart by one of "./-" used twice, and an ISO 8601 time with its offset; a time
// that runs into a word leaves the date alone.
std::optional<TextRange> yearFirstDate(std::u16string_view text, int32_t start);

// The day-first date expression of RedactionDetectors: day, month and a year of two or
// four digits, apart by one of "./-" used twice, not inside a word or number.
std::optional<TextRange> dayFirstDate(std::u16string_view text, int32_t start);

// The German address expression of RedactionDetectors: up to three capitalised words and
// their blanks, a capitalised word, a street word in any letter case, the house number
// with a letter or a range, then optionally the postal code and the town. Undecided where
// a street word meets a character outside ASCII, other than a sharp s, that folds to
// ASCII.
Verdict germanAddress(std::u16string_view text, int32_t start);

// The labelled identifier expression of RedactionDetectors: a label ("Customer ID",
// "Steuer-ID", "Kundennummer", ...) in any letter case, a separator, and the value,
// whose start is the verdict's valueStart. Undecided where a label meets a character
// outside ASCII that may fold to ASCII.
Verdict labeledIdentifier(std::u16string_view text, int32_t start);

// The labelled card number expression of RedactionDetectors: a card label ("Card No.",
// "Kreditkartennummer", ...) in any letter case after a word boundary, an optional sign,
// and 13 to 19 digits as the card expression has them, the value. Undecided where a label
// meets a character outside ASCII that may fold to ASCII.
Verdict labeledCard(std::u16string_view text, int32_t start);

// An ASCII word compared in any letter case, which may take a plural "s".
struct CaseWord {
    std::u16string_view word;
    bool plural = false;
};
// Currency codes and words, and the magnitudes after a number, in the order the
// expression's alternatives are tried.
inline constexpr CaseWord kCurrencyWords[] = {
    {u"usd"}, {u"eur"}, {u"gbp"}, {u"chf"}, {u"cad"}, {u"aud"}, {u"nzd"}, {u"hkd"}, {u"jpy"}, {u"inr"},
    {u"cny"}, {u"sek"}, {u"nok"}, {u"dkk"}, {u"pln"}, {u"czk"}, {u"brl"}, {u"mxn"}, {u"sgd"},
    {u"euro", true}, {u"dollar", true}, {u"pound", true}, {u"franken"}};
inline constexpr CaseWord kMagnitudes[] = {{u"million", true}, {u"thousand", true}, {u"mio."}, {u"tsd."}};
// The same in the expression's syntax: "(?i:usd|...|euros?|...|mio\.|...)".
std::u16string caseInsensitiveAlternatives(std::span<const CaseWord> words);

// The amount-with-currency expression of RedactionAmounts: a currency (a code or word in
// any letter case, a dollar with its country, a sign) and a number, either way round, the
// number in groups of thousands or plain, with decimals and a magnitude. Undecided where
// a currency or magnitude word meets a character outside ASCII that folds to ASCII, and
// on numbers of more than a thousand groups, where ICU may run out of stack.
Verdict amountWithCurrency(std::u16string_view text, int32_t start);

// The bare domain expression of RedactionDetectors: up to ten labels of a host name, each
// before a full stop, a listed top-level domain or a punycode one in any letter case, an
// optional port and path; not after a letter, mark, number or one of "_.@/-", nor before
// a letter, mark, number, one of "_@-" or a full stop and another label. Undecided where a
// top-level domain meets a character outside ASCII, which may fold to ASCII.
Verdict bareDomain(std::u16string_view text, int32_t start);

// The written date expression of RedactionDetectors: a day of the month, an optional full
// stop, blanks, an English or German month's name in any letter case and a year from 1800
// to 2199; or the name, the day with an optional "st", "nd", "rd" or "th", a comma or
// blanks and the year; not inside a word or number. Undecided where a month's name or
// the day's suffix meets a character outside ASCII that may fold to ASCII.
Verdict writtenDate(std::u16string_view text, int32_t start);

// The head of the English address expression of RedactionDetectors, up to its street
// word: a house number of up to six digits with an optional letter, blanks, one to five
// capitalised words each before blanks, and a street word in any letter case before no
// letter, mark or number. Undecided where the street word meets a letter, mark or number
// outside ASCII.
Verdict englishStreet(std::u16string_view text, int32_t start);

// As forEachMatch, for an expression that is `head` followed by `tail`, an optional group
// that the head's match never needs to give anything back for: where the head matches by
// hand, the tail's expression runs from its end; where the head is undecided, the whole
// expression runs. fn receives the whole match.
void forEachMatchWithTail(const icu::RegexPattern& expression, Judge head, const icu::RegexPattern& tail,
                          std::u16string_view text, const std::vector<int32_t>& starts,
                          const std::function<void(TextRange)>& fn);

// The matches a search of each window finds (scan::forEachMatch over a plan of windows):
// the matcher tries every code point of a window from where the last match ended, and
// where it leaves one undecided, or would end past the window, the expression decides in
// a region that ends with the window. The matcher's matches hold no white space, as no
// window does.
void forEachMatchInWindows(const icu::RegexPattern& expression, Judge byHand, std::u16string_view text,
                           const std::vector<TextRange>& windows, const std::function<void(TextRange)>& fn);

// The social security number expression of RedactionDetectors: three, two and four
// decimal digits of any script apart by "-", not inside a word or number.
Verdict socialSecurity(std::u16string_view text, int32_t start);

// The link expression of RedactionDetectors: "http://", "https://", "ftp://" or "www." in
// any letter case, not after a letter, mark, number, "_" or "@", then everything up to
// white space, angle brackets and quotation marks. Undecided where the scheme meets a
// character outside ASCII that may fold to ASCII.
Verdict link(std::u16string_view text, int32_t start);

// The e-mail address expression of RedactionDetectors: a local part of letters, marks,
// numbers and the signs RFC 5322 allows, in runs joined by full stops, "@", domain labels
// with single hyphens inside, and a top-level domain of two to 63 letters or a punycode
// one; not after a local part's character or a full stop, nor before a letter, mark,
// number, "_" or "-". Undecided where a punycode domain meets a character outside ASCII
// that may fold to ASCII.
Verdict email(std::u16string_view text, int32_t start);

} // namespace hushmark::DetectorMatchers
