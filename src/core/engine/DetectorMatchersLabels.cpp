// Labelled identifiers and labelled cards, matched by hand.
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

} // namespace hushmark::DetectorMatchers
