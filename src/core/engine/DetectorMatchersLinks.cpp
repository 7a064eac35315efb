// Host names, links, e-mail addresses and social security numbers, matched by hand.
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
    return codePointAt(text, pos, [at](UChar32 c) {
        return c == u'_' || c == u'-' || (at && c == u'@') || isLetterMarkOrNumber(c);
    });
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
    const auto refusedBefore = [](UChar32 c) {
        return isLetterMarkOrNumber(c) || (c < 0x80 && isOneOf(char16_t(c), u"_.@/-"));
    };
    if (codePointBefore(text, start, refusedBefore)) return kNone;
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
        if (at(text, end) >= 0x80 && letterMarkOrNumberAt(text, end)) return kUndecided;  // may fold to an ASCII letter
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
    if (codePointBefore(text, start, [](UChar32 c) { return c == u'_' || c == u'@' || isLetterMarkOrNumber(c); }))
        return kNone;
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
    if (codePointBefore(text, start, [](UChar32 c) { return c == u'.' || isLocalPartUnit(c); })) return kNone;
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
