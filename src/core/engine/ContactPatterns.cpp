#include "core/engine/ContactPatterns.h"

#include "core/engine/DetectorMatchers.h"
#include "core/engine/PatternScan.h"
#include "core/engine/PlanStarts.h"
#include "core/engine/Text.h"

#include <unicode/utf16.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace hushmark::ContactPatterns {

namespace {

using namespace std::string_view_literals;
using Evidence = RedactionCandidate::Evidence;

const icu::RegexPattern& ipv4()
{
    static const std::unique_ptr<icu::RegexPattern> pattern =
        text::compileBuiltin(uR"re((?<![\w.])(?:\d{1,3}\.){3}\d{1,3}(?!\w|\.\d))re");
    return *pattern;
}

// At least two colons; an IPv4 tail is allowed.
const icu::RegexPattern& ipv6()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = text::compileBuiltin(
        uR"re((?i)(?<![\w:])(?=[a-f0-9:]{0,40}:[a-f0-9:]{0,40}:)[a-f0-9:]{2,39}(?:\.\d{1,3}){0,3}(?![\w:]))re");
    return *pattern;
}

const icu::RegexPattern& spoken()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = text::compileBuiltin(
        uR"re((?<![\w.+-])[\w.+-]{1,64}\h+(?i:at|\u00E4t|\[at\]|\(at\))\h+[\w-]{1,63}(?:\h+(?i:dot|punkt|\[dot\]|\(dot\))\h+[\w-]{1,63}){1,5}(?![\w-]))re");
    return *pattern;
}

// The strict textual forms only: dotted decimal with four parts from 0 to 255 (no
// leading zeros), or an RFC 4291 IPv6 text form. \d also matches digits of other
// scripts, which inet_pton must never see.
bool isIPAddress(std::u16string_view s)
{
    std::string ascii;
    ascii.reserve(s.size());
    for (char16_t c : s) {
        if (c == 0 || c >= 0x80) return false;
        ascii.push_back(char(c));
    }
    in_addr v4;
    if (inet_pton(AF_INET, ascii.c_str(), &v4) == 1) return true;
    in6_addr v6;
    return inet_pton(AF_INET6, ascii.c_str(), &v6) == 1;
}

// ---- Where the expressions can match (see PatternScan.h) ---------------------------

using scan::Plan;
using scan::TextIndex;

// Dotted quads hold three full stops between digits, and no white space.
Plan planIPv4(const TextIndex& index)
{
    return scan::runsWith(index, TextIndex::Run::dottedQuad);
}

Plan planIPv6(const TextIndex& index)
{
    return scan::runsWith(index, TextIndex::Run::twoColons);
}

int32_t skipBlanks(const char16_t* s, int32_t n, int32_t p)
{
    while (p < n && scan::isHorizontalSpace(s[p])) ++p;
    return p;
}

UChar32 codePointAt(const char16_t* s, int32_t n, int32_t p)
{
    UChar32 c;
    U16_GET(s, 0, p, n, c);
    return c;
}

bool startsWithIgnoringAsciiCase(const char16_t* s, int32_t n, int32_t p, std::u16string_view lower)
{
    if (p + int32_t(lower.size()) > n) return false;
    for (size_t k = 0; k < lower.size(); ++k) {
        if (text::asciiLower(s[p + int32_t(k)]) != lower[k]) return false;
    }
    return true;
}

// A spelled address has the word "at" (or its German form, or "[at]", "(at)") between
// blanks; before those blanks lies its local part, a run of at most 64 word characters,
// full stops, plus signs and hyphens, and the match starts where that run starts. After
// them come a domain label and blanks before "dot" (or "punkt", "[dot]", "(dot)").
Plan planSpoken(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    const char16_t* s = text.data();
    const int32_t n = int32_t(text.size());
    std::vector<int32_t> starts;
    for (const TextIndex::Word& w : index.words()) {
        // Blanks or brackets on both sides: "at" is a whole word, never the text's first.
        if (w.start == 0 || w.end - w.start != 2) continue;
        const std::u16string_view key = index.key(w);
        if (key != u"at"sv && key != u"\u00E4t"sv) continue;
        const int32_t i = w.start;
        int32_t token = i;
        if (s[i - 1] == u'[' || s[i - 1] == u'(') --token;
        int32_t blanks = token;
        while (blanks > 0 && scan::isHorizontalSpace(s[blanks - 1])) --blanks;
        if (blanks == token) continue;
        int32_t start = blanks;
        int characters = 0;
        while (start > 0 && characters <= 64) {
            int32_t before = start;
            UChar32 c;
            U16_PREV(s, 0, before, c);
            if (!scan::isRegexWordCharacter(c) && c != u'.' && c != u'+' && c != u'-') break;
            start = before;
            ++characters;
        }
        if (characters < 1 || characters > 64) continue;
        int32_t p = i + 2;
        if (p < n && (s[p] == u']' || s[p] == u')')) ++p;
        const int32_t label = p = skipBlanks(s, n, p);
        while (p < n && (scan::isRegexWordCharacter(codePointAt(s, n, p)) || s[p] == u'-')) p += U16_LENGTH(codePointAt(s, n, p));
        if (p == label) continue;
        const int32_t dot = skipBlanks(s, n, p);
        if (dot == p || dot >= n) continue;
        const int32_t word = (s[dot] == u'[' || s[dot] == u'(') ? dot + 1 : dot;
        if (startsWithIgnoringAsciiCase(s, n, word, u"dot") || startsWithIgnoringAsciiCase(s, n, word, u"pun"))
            starts.push_back(start);
    }
    return scan::startsFromRuns(std::move(starts));
}

// The dotted quads of the planned windows, as scan::forEachMatch finds them with the
// expression: a hand match at each position in turn. A match is never cut short by a
// window's end, so where one would run past it the expression takes the rest of the window.
void forEachIPv4(const TextIndex& index, const Plan& plan, const std::function<void(TextRange)>& fn)
{
    const std::u16string_view text = index.text();
    int32_t lastEnd = 0;
    for (const TextRange& window : plan.windows) {
        for (int32_t pos = std::max(window.location, lastEnd); pos < window.end(); ++pos) {
            const std::optional<TextRange> r = DetectorMatchers::ipv4(text, pos);
            if (!r) continue;
            if (r->end() > window.end()) {
                const Plan rest = Plan::inWindows({TextRange{pos, window.end() - pos}});
                scan::forEachMatch(ipv4(), text, rest, {0, index.length()}, [&](icu::RegexMatcher& m) {
                    if (auto found = text::groupRange(m)) {
                        fn(*found);
                        lastEnd = found->end();
                    }
                });
                break;
            }
            fn(*r);
            lastEnd = r->end();
            pos = lastEnd - 1;
        }
    }
}

} // namespace

std::vector<RedactionCandidate> find(const TextIndex& index, CategorySet enabled)
{
    const std::u16string_view text = index.text();
    std::vector<RedactionCandidate> out;
    const bool ip = enabled.contains(Category::ip);
    const bool email = enabled.contains(Category::email);
    if (!ip && !email) return out;
    scan::ClusterAligner align(text);
    const TextRange whole{0, int32_t(text.size())};
    if (ip) {
        auto confirmed = [&](TextRange r) {
            // "::=" and ":=" are assignment operators: a colon right before "=" is never
            // the end of an address.
            if (text[size_t(r.end() - 1)] == u':' && index.at(r.end()) == u'=') return;
            if (isIPAddress(text::slice(text, r)))
                out.push_back(RedactionCandidate::automatic(align(r), Category::ip, Evidence::structured));
        };
        // Each expression is compiled only once a text needs it.
        if (const Plan plan = planIPv4(index); !plan.none()) forEachIPv4(index, plan, confirmed);
        if (const Plan plan = planIPv6(index); !plan.none())
            scan::forEachMatch(ipv6(), text, plan, whole, [&](icu::RegexMatcher& m) {
                if (auto r = text::groupRange(m)) confirmed(*r);
            });
    }
    if (const Plan plan = email ? planSpoken(index) : Plan::at({}); !plan.none()) {
        scan::forEachMatch(spoken(), text, plan, whole, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m))
                out.push_back(RedactionCandidate::automatic(align(*r), Category::email, Evidence::structured));
        });
    }
    return out;
}

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled)
{
    const TextIndex index(text);
    return find(index, enabled);
}

std::vector<scan::PlannedPattern> plannedPatterns()
{
    return {{"ipv4", &ipv4(), planIPv4},
            {"ipv6", &ipv6(), planIPv6},
            {"spoken", &spoken(), planSpoken}};
}

} // namespace hushmark::ContactPatterns
