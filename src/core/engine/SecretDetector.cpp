#include "core/engine/SecretDetector.h"

#include "core/engine/Concurrency.h"
#include "core/engine/DetectorMatchers.h"
#include "core/engine/DetectorWords.h"
#include "core/engine/PatternScan.h"
#include "core/engine/SecretMatchers.h"
#include "core/engine/SecretPlaces.h"
#include "core/engine/Text.h"
#include "core/engine/WebhookHosts.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace hushmark::SecretDetector {

namespace {

// An unterminated block runs to the end of the text, so a truncated paste never leaks
// the key body; hence "\z", and no multi-line flag.
const icu::RegexPattern& privateKey()
{
    static const auto p = text::compileBuiltin(
        uR"re((?s)-----BEGIN ((?:(?:RSA|EC|DSA|OPENSSH|ENCRYPTED|PGP) )?PRIVATE KEY(?: BLOCK)?)-----.*?(?:-----END \1-----|\z))re");
    return *p;
}

const icu::RegexPattern& knownToken()
{
    static const auto p = text::compileBuiltin([] {
        std::u16string alternatives;
        for (const DetectorWords::KnownToken& t : DetectorWords::knownTokens) {
            if (!alternatives.empty()) alternatives += u'|';
            alternatives += scan::alternation(std::array{scan::TableWord{t.prefix}});
            alternatives += t.body;
        }
        return uR"re((?<![\p{L}\p{M}\p{N}_])(?:)re" + alternatives + uR"re()(?![\p{L}\p{M}\p{N}_]))re";
    }());
    return *p;
}

// Minimum lengths as "{n}" and a possessive "*+", as in DetectorWords.h's token bodies.
const icu::RegexPattern& jwt()
{
    static const auto p = text::compileBuiltin(
        uR"re((?<![A-Za-z0-9_-])eyJ[A-Za-z0-9_-]{3}[A-Za-z0-9_-]*+\.[A-Za-z0-9_-]*+\.[A-Za-z0-9_-]*+(?:\.[A-Za-z0-9_-]++\.[A-Za-z0-9_-]++)?(?![A-Za-z0-9_-]|\.[A-Za-z0-9_-]))re");
    return *p;
}

const icu::RegexPattern& bearer()
{
    static const auto p = text::compileBuiltin(
        uR"re((?i)\bbearer\h++([A-Za-z0-9._~+/-]{4}[A-Za-z0-9._~+/-]*+=*+)(?![A-Za-z0-9._~+/=-]))re");
    return *p;
}

// The key words and camel-case endings of SecretMatchers' table as alternatives of the
// expression (which is case-insensitive and ignores blanks in it).
std::u16string keyWordAlternatives()
{
    constexpr std::u16string_view gap = uR"re([_.\-\h]{0,3})re";
    auto oneOf = [](std::span<const std::u16string_view> words) {
        std::u16string out = u"(?:";
        for (size_t i = 0; i < words.size(); ++i) (out += i ? u"|" : u"") += words[i];
        return out + u")";
    };
    std::u16string forms;
    for (SecretMatchers::KeyForm form : SecretMatchers::keyForms()) {
        if (!forms.empty()) forms += u"\n              | ";
        for (size_t i = 0; i < form.size(); ++i) {
            std::u16string part = oneOf(form[i].words);
            if (i + 1 < form.size()) part += gap;
            forms += form[i].optional ? u"(?:" + part + u")?" : part;
        }
    }
    return u"(?:" + forms + u")\n          | (?-i:[a-zA-Z][a-zA-Z0-9]{0,47}" + oneOf(SecretMatchers::kCamelKeyEndings) + u")";
}

// The key of an assignment up to its separator; group 1 takes part when the key opens
// a line (shell and environment files), where a value may hold blanks. The key is words
// joined by "._-" that end in a key word, or a camel-case key. The separator is ":" or
// "=" or "?=" or "+=", with the operator characters that directly follow it (":=",
// "::=", "=>", "=="), so the value is what comes after the whole operator.
const icu::RegexPattern& assignments()
{
    static const auto p = text::compileBuiltin(uR"re((?mix)
        (?:(^\h*+(?:export\h++)?)|(?<![\p{L}\p{M}\p{N}_.-]))
        ["'\u201C\u2018]?
        (?:
            (?:[\p{L}\p{N}]{1,32}[._-]){0,6}
            )re" + keyWordAlternatives() + uR"re(
        )
        ["'\u201D\u2019]?\h*+(?:[:=]|[?+]=)[:=>]*+\h*+
    )re");
    return *p;
}

const icu::RegexPattern& headerAssignments()
{
    static const auto p = text::compileBuiltin(
        uR"re((?i)(?<![\p{L}\p{M}\p{N}_.-])["'\u201C\u2018]?(?:authorization|proxy-authorization|cookie|set-cookie)["'\u201D\u2019]?\h*+:\h*+)re");
    return *p;
}

const icu::RegexPattern& urls()
{
    static const auto p = text::compileBuiltin(
        uR"re((?<![A-Za-z0-9+.-])[A-Za-z][A-Za-z0-9+.-]{1,31}://[^\s<>"'\u201C\u201D\u2018\u2019`]++)re");
    return *p;
}

const icu::RegexPattern& connectionStrings()
{
    static const auto p = text::compileBuiltin(uR"re((?ix)
        (?<![\p{L}\p{M}\p{N}_.-])
        (?:server|host|data\h{1,8}source|addr(?:ess)?|database|port|endpoint|defaultendpointsprotocol|accountname)
        \h*+=\h*+[^;\r\n"'<>]{1,4096}+
        (?:;\h*+[a-z][a-z0-9_\x20-]{0,40}=\h*+[^;\r\n"'<>]{0,4096}+){1,30}
    )re");
    return *p;
}

const icu::RegexPattern& connectionCredential()
{
    static const auto p = text::compileBuiltin(
        uR"re((?i);\h*+(?:pwd|password|accountkey|sharedaccess(?:key|signature))\h*+=)re");
    return *p;
}

// ---- Where the expressions can match ----
// Each planner lists a superset of the positions where its expression can start.

using scan::Plan;
using scan::TextIndex;
using SecretPlaces::isKeyQuote;
using SecretPlaces::Places;

// Each expression's plan, picked from the places.
using PlaceList = Plan (*)(const Places&);

Plan privateKeyPlaces(const Places& p)
{
    return Plan::at(p.marks.privateKeys);
}

// The look-behind refuses only ASCII word characters and "-".
Plan jwtPlaces(const Places& p)
{
    return Plan::at(p.marks.webTokens);
}

Plan knownTokenPlaces(const Places& p)
{
    return Plan::at(p.words.knownTokens);
}

Plan bearerPlaces(const Places& p)
{
    return Plan::at(p.words.bearers);
}

Plan headerPlaces(const Places& p)
{
    return Plan::at(p.words.headers);
}

// A connection string holds "=" and ";".
Plan connectionStringPlaces(const Places& p)
{
    return p.marks.equals && p.marks.semicolon ? Plan::at(p.words.connectionKeys) : Plan::at({});
}

// The planner of one expression, for the tests; find gathers the places once for all.
template <PlaceList list>
Plan planFrom(const TextIndex& index)
{
    return list(SecretPlaces::placesIn(index.text()));
}

struct SecretPattern {
    scan::PlannedPattern pattern;
    PlaceList places;
    int32_t group;  // the capture group that is the secret (direct matches)
};

const std::array<SecretPattern, 4>& directMatches()
{
    static const std::array<SecretPattern, 4> list = {
        SecretPattern{{"privateKey", &privateKey(), planFrom<privateKeyPlaces>}, privateKeyPlaces, 0},
        SecretPattern{{"knownToken", &knownToken(), planFrom<knownTokenPlaces>}, knownTokenPlaces, 0},
        SecretPattern{{"jwt", &jwt(), planFrom<jwtPlaces>}, jwtPlaces, 0},
        SecretPattern{{"bearer", &bearer(), planFrom<bearerPlaces>}, bearerPlaces, 1}};
    return list;
}

// The two below compile their expression on first use, when a text needs it.
const SecretPattern& headerAssignmentPattern()
{
    static const SecretPattern p{{"headerAssignments", &headerAssignments(), planFrom<headerPlaces>}, headerPlaces, 0};
    return p;
}

const SecretPattern& connectionStringPattern()
{
    static const SecretPattern p{
        {"connectionStrings", &connectionStrings(), planFrom<connectionStringPlaces>}, connectionStringPlaces, 0};
    return p;
}

// Normalised query-parameter names (lower-case ASCII letters and digits only).
constexpr std::array<std::u16string_view, 20> kSecretQueryNames = {
    u"accesstoken", u"token",     u"authtoken", u"refreshtoken",     u"idtoken",
    u"apikey",      u"key",       u"secret",    u"clientsecret",     u"sessionid",
    u"password",    u"passwd",    u"pwd",       u"code",             u"signature",
    u"sig",         u"xamzcredential", u"xamzsecuritytoken", u"xamzsignature", u"xgoogsignature"};

std::optional<char16_t> closingQuote(char16_t open)
{
    switch (open) {
    case u'"':
    case u'\'':
    case u'`':
        return open;
    case u'<':
        return u'>';
    case u'\u00AB':
        return u'\u00BB';
    case u'\u2018':
        return u'\u2019';
    case u'\u201C':
        return u'\u201D';
    default:
        return std::nullopt;
    }
}

// The inside of a quoted value starting at p; a doubled closing quote stands for one
// quote character, and a missing closing quote lets the value run to the line's end.
TextRange quotedValue(int32_t p, char16_t close, std::u16string_view text)
{
    const int32_t n = int32_t(text.size());
    int32_t i = p;
    while (i < n) {
        const char16_t u = text[size_t(i)];
        if (scan::isLineBreak(u)) break;
        if (u == close) {
            if (i + 1 < n && text[size_t(i + 1)] == close) {
                i += 2;
                continue;
            }
            break;
        }
        if (u == u'\\') {
            i += (i + 1 < n && !scan::isLineBreak(text[size_t(i + 1)])) ? 2 : 1;
            continue;
        }
        ++i;
    }
    return {p, i - p};
}

// The value that starts at s. keepSpaces is for keys that open a line: their values may
// hold blanks (never trailing ones) and commas; inline values end at the first blank.
TextRange valueRange(int32_t s, std::u16string_view text, bool keepSpaces)
{
    const int32_t n = int32_t(text.size());
    if (s >= n) return {s, 0};
    if (auto close = closingQuote(text[size_t(s)])) return quotedValue(s + 1, *close, text);

    int32_t e = s;
    int32_t i = s;
    // A closing bracket that the value did not open ends it ("f(secret => secret.id)").
    std::array<int32_t, 3> open{};
    // The ASCII units the loop asks about; any other ASCII unit belongs to the value.
    static constexpr std::array<bool, 128> asked = [] {
        std::array<bool, 128> a{};
        for (char16_t u : std::u16string_view(u"\n\v\f\r([{)]}\"'<`# \t,;\\")) a[u] = true;
        return a;
    }();
    while (i < n) {
        const char16_t u = text[size_t(i)];
        if (u < 0x80 && !asked[u]) {
            e = ++i;
            continue;
        }
        if (U16_IS_SURROGATE(u)) {
            e = ++i;
            continue;
        }
        if (scan::isLineBreak(u)) break;
        if (const auto kind = std::u16string_view(u"([{").find(u); kind != std::u16string_view::npos) ++open[kind];
        if (const auto kind = std::u16string_view(u")]}").find(u); kind != std::u16string_view::npos) {
            if (open[kind] == 0) break;
            --open[kind];
        }
        if (u == u'"' || u == u'\'' || u == u'<' || u == u'`' || u == u'\u00AB' || u == u'\u2018' ||
            u == u'\u201C')
            break;
        if (u == u'#' && i > s && scan::isHorizontalSpace(text[size_t(i - 1)])) break;  // a comment
        if (scan::isHorizontalSpace(u)) {
            if (!keepSpaces) break;
            ++i;
            continue;
        }
        if ((u == u',' || u == u';') && !keepSpaces) break;
        if (u == u'\\') {
            i += (i + 1 < n && !scan::isLineBreak(text[size_t(i + 1)])) ? 2 : 1;
            e = i;
            continue;
        }
        e = ++i;
    }
    return {s, e - s};
}

// The value that stands alone on the line after the one that ends at or after p (only
// blanks between p and the line break); empty when there is none.
TextRange valueBelow(int32_t p, std::u16string_view text)
{
    const int32_t n = int32_t(text.size());
    int32_t i = p;
    while (i < n && scan::isHorizontalSpace(text[size_t(i)])) ++i;
    if (i >= n || !scan::isLineBreak(text[size_t(i)])) return {p, 0};
    i += text[size_t(i)] == u'\r' && i + 1 < n && text[size_t(i + 1)] == u'\n' ? 2 : 1;
    while (i < n && scan::isHorizontalSpace(text[size_t(i)])) ++i;
    const TextRange value = valueRange(i, text, false);
    int32_t after = value.end();
    if (value.length > 0 && after < n && closingQuote(text[size_t(i)])) ++after;  // the closing quote
    while (after < n && scan::isHorizontalSpace(text[size_t(after)])) ++after;
    if (value.length == 0 || (after < n && !scan::isLineBreak(text[size_t(after)]))) return {p, 0};
    return value;
}

// What an assignment operator is made of (":=", "::=", "=>", "==", "?=", "+=").
bool isOperatorUnit(char16_t u)
{
    return u == u':' || u == u'=' || u == u'>' || u == u'?' || u == u'+';
}


// Anything a key (with its line-start indent, "export" and quotes) may consist of. Under
// case-insensitive matching the key's letter classes stay within letters, marks and numbers.
bool isKeyUnit(UChar32 c)
{
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0 || c == u'.' ||
           c == u'_' || c == u'-' || scan::isHorizontalSpace(c) || (c <= 0xFFFF && isKeyQuote(char16_t(c)));
}


// The start of the run of units that pass `inRun` and end before `pos`, not before `floor`.
template <typename Pred>
int32_t runStart(std::u16string_view text, int32_t pos, int32_t floor, Pred inRun)
{
    while (pos > floor) {
        int32_t k = pos;
        UChar32 c;
        U16_PREV(text.data(), 0, k, c);
        if (!inRun(c)) break;
        pos = k;
    }
    return pos;
}

// An assignment starts at a line start ("^") or after a code point that its look-behind
// admits: no letter, mark, number, "_", "." or "-". A line terminator is none of those.
bool mayOpenAssignment(std::u16string_view text, int32_t pos)
{
    if (pos == 0) return true;
    int32_t before = pos;
    UChar32 c;
    U16_PREV(text.data(), 0, before, c);
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0 && c != u'_' && c != u'.' &&
           c != u'-';
}

bool isGapUnit(char16_t u)
{
    return u == u'_' || u == u'.' || u == u'-' || scan::isHorizontalSpace(u);
}

// Where an assignment whose separator is at j can start, no earlier than floor (the start
// of the run of key units before it). Its key ends before blanks and a closing quote, and
// is letters and numbers joined by "._-", or by at most two gaps of up to three of "_.-"
// and blanks (two-word and three-word keys such as "secret access key"); a quote may open
// it. Before that only the line start can open a match: through blanks and "export".
int32_t keyStart(std::u16string_view text, int32_t j, int32_t floor)
{
    int32_t i = j;
    while (i > floor && scan::isHorizontalSpace(text[size_t(i - 1)])) --i;
    if (i > floor && isKeyQuote(text[size_t(i - 1)])) --i;
    for (int gaps = 0; i > floor;) {
        int32_t before = i;
        UChar32 c;
        U16_PREV(text.data(), floor, before, c);
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) {
            i = before;
            continue;
        }
        if (c > 0xFFFF || !isGapUnit(char16_t(c))) break;
        int32_t start = i;
        bool blank = false;
        while (start > floor && isGapUnit(text[size_t(start - 1)])) blank |= scan::isHorizontalSpace(text[size_t(--start)]);
        if (blank && (i - start > 3 || gaps == 2)) break;
        gaps += blank;
        i = start;
    }
    if (i > floor && isKeyQuote(text[size_t(i - 1)])) --i;
    // The line start's blanks and "export", for a key that opens its line.
    int32_t p = floor;
    auto skipBlanks = [&] {
        while (p < i && scan::isHorizontalSpace(text[size_t(p)])) ++p;
    };
    skipBlanks();
    if (p < i && i - p > 6 && text::lower(text.substr(size_t(p), 6)) == u"export" &&
        scan::isHorizontalSpace(text[size_t(p + 6)])) {
        p += 6;
        skipBlanks();
    }
    return p == i ? floor : i;
}

// An assignment's whole match, and whether its key opens its line (the expression's
// first group takes part).
using AssignmentFound = std::function<void(TextRange, bool opensLine)>;

// Planned, the matches near the separators (marksIn's); wholeText, over the whole text.
// Scanning from every word start is most of the detector's cost on large texts, so a
// search runs only in the window that holds every match ending at a separator: from the
// start of its key to the end of its operator and blanks. Like a full scan it resumes
// after its last match. Each start a search of the window would try is tried by hand, or
// by the expression where the hand matcher leaves it undecided.
void forEachAssignment(std::u16string_view text, scan::ScanMode mode, const std::vector<int32_t>& separators,
                       const AssignmentFound& fn)
{
    if (mode == scan::ScanMode::wholeText) {
        text::forEachMatch(assignments(), text, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m)) fn(*r, text::groupRange(m, 1).has_value());
            return true;
        });
        return;
    }
    const auto n = int32_t(text.size());
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> m;  // made at the first start left undecided
    UErrorCode status = U_ZERO_ERROR;
    auto byExpression = [&](int32_t from, int32_t to) {
        SecretMatchers::AssignmentVerdict v;
        if (!m) {
            m.reset(assignments().matcher(view, status));
            if (U_FAILURE(status) || !m) return v;
        }
        m->region(from, to, status);
        m->useTransparentBounds(true);
        m->useAnchoringBounds(false);
        if (U_SUCCESS(status) && m->lookingAt(status) && U_SUCCESS(status))
            v = {{SecretMatchers::Verdict::Kind::match, m->end(status)}, text::groupRange(*m, 1).has_value()};
        return v;
    };
    int32_t searched = 0;
    for (int32_t j : separators) {
        if (j < searched) continue;
        const int32_t from = keyStart(text, j, runStart(text, j, searched, isKeyUnit));
        const char16_t first = text[size_t(j)];
        int32_t to = j + (first == u'?' || first == u'+' ? 2 : 1);
        while (to < n && (text[size_t(to)] == u':' || text[size_t(to)] == u'=' || text[size_t(to)] == u'>')) ++to;
        while (to < n && scan::isHorizontalSpace(text[size_t(to)])) ++to;
        for (int32_t p = from; p < to && U_SUCCESS(status); ++p) {
            // A search steps by code points, never into a pair.
            if (p > from && U16_IS_TRAIL(text[size_t(p)]) && U16_IS_LEAD(text[size_t(p - 1)])) continue;
            if (!mayOpenAssignment(text, p)) continue;
            SecretMatchers::AssignmentVerdict v = SecretMatchers::assignment(text, p, to);
            if (v.verdict.kind == SecretMatchers::Verdict::Kind::undecided) v = byExpression(p, to);
            if (v.verdict.kind != SecretMatchers::Verdict::Kind::match) continue;
            fn({p, v.verdict.end - p}, v.opensLine);
            searched = v.verdict.end;
            break;
        }
        // A window that trips ICU's limits yields nothing, and the next one still runs.
        status = U_ZERO_ERROR;
    }
}

// A URL match holds "://" (marksIn's schemes) right after its scheme, so planned, each
// search starts at the run of scheme units before one and ends where a match from there
// would; like a full scan it resumes after its last match.
void forEachURL(std::u16string_view text, scan::ScanMode mode, const std::vector<int32_t>& marks,
                const std::function<void(TextRange)>& fn)
{
    if (mode == scan::ScanMode::wholeText) {
        text::forEachMatch(urls(), text, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m)) fn(*r);
            return true;
        });
        return;
    }
    const auto n = int32_t(text.size());
    int32_t searched = 0;
    for (int32_t j : marks) {
        if (j < searched) continue;
        const int32_t from = runStart(text, j, searched, SecretMatchers::isSchemeUnit);
        // The end of a match from `from`; none from further on ends later.
        const int32_t to = SecretMatchers::linkEnd(text, j + 3, n);
        for (int32_t p = from; p < to; ++p) {
            if (const auto r = SecretMatchers::url(text, p, to)) {
                fn(*r);
                searched = r->end();
                break;
            }
        }
    }
}

bool hasMatch(const icu::RegexPattern& pattern, std::u16string_view text)
{
    bool found = false;
    text::forEachMatch(pattern, text, [&](icu::RegexMatcher&) {
        found = true;
        return false;
    });
    return found;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict percent-decoding: a malformed escape or bytes that are not UTF-8 leave the
// name as it was.
std::u16string percentDecoded(std::u16string_view name)
{
    if (name.find(u'%') == std::u16string_view::npos) return std::u16string(name);
    const std::string utf8 = text::toUtf8(name);
    std::string bytes;
    bytes.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        if (i + 2 >= utf8.size()) return std::u16string(name);
        const int hi = hexValue(utf8[i + 1]);
        const int lo = hexValue(utf8[i + 2]);
        if (hi < 0 || lo < 0) return std::u16string(name);
        bytes += char(hi * 16 + lo);
        i += 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, bytes.data(), int32_t(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::u16string(name);
    std::u16string out(size_t(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), needed, &needed, bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status)) return std::u16string(name);
    return out;
}

bool isSecretQueryName(std::u16string_view rawName)
{
    const std::u16string lowered = text::lower(percentDecoded(rawName));
    std::u16string normalised;
    for (char16_t u : lowered)
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) normalised += u;
    return std::find(kSecretQueryNames.begin(), kSecretQueryNames.end(), normalised) !=
           kSecretQueryNames.end();
}

bool isWebhook(std::u16string_view authority, std::u16string_view rest)
{
    const std::u16string host = text::lower(authority);
    if (host == WebhookHosts::slack && rest.starts_with(u"/services/")) return true;
    const bool discord = std::find(WebhookHosts::discord.begin(), WebhookHosts::discord.end(), host) !=
                         WebhookHosts::discord.end();
    return discord && rest.starts_with(u"/api/") && rest.find(u"/webhooks/") != std::u16string_view::npos;
}

// Whether `knownToken` matches somewhere in s.
bool holdsKnownToken(std::u16string_view s)
{
    for (int32_t i = 0; i < int32_t(s.size()); ++i) {
        switch (SecretMatchers::knownToken(s, i).kind) {
        case SecretMatchers::Verdict::Kind::none: break;
        case SecretMatchers::Verdict::Kind::match: return true;
        case SecretMatchers::Verdict::Kind::undecided: return hasMatch(knownToken(), s);
        }
    }
    return false;
}

bool containsURLSecret(std::u16string_view url)
{
    if (holdsKnownToken(url)) return true;
    if (url.find(u"eyJ") != std::u16string_view::npos && hasMatch(jwt(), url)) return true;

    const size_t scheme = url.find(u"://");
    if (scheme == std::u16string_view::npos) return false;
    const std::u16string_view afterScheme = url.substr(scheme + 3);
    const size_t authorityEnd = std::min(afterScheme.find_first_of(u"/?#"), afterScheme.size());
    const std::u16string_view authority = afterScheme.substr(0, authorityEnd);
    if (authority.find(u'@') != std::u16string_view::npos) return true;

    const std::u16string_view rest = afterScheme.substr(authorityEnd);
    if (isWebhook(authority, rest)) return true;

    const size_t queryStart = rest.find_first_of(u"?#");
    if (queryStart == std::u16string_view::npos) return false;
    std::u16string_view query = rest.substr(queryStart + 1);
    while (!query.empty()) {
        const size_t cut = std::min(query.find_first_of(u"&;"), query.size());
        const std::u16string_view piece = query.substr(0, cut);
        query = cut < query.size() ? query.substr(cut + 1) : std::u16string_view();
        const size_t eq = piece.find(u'=');
        if (eq == std::u16string_view::npos || eq + 1 == piece.size()) continue;
        if (isSecretQueryName(piece.substr(0, eq))) return true;
    }
    return false;
}

// ---- The scans ----
// Each scan is a piece of work of its own; the hits of all are put together in the order
// of this list, which is the order in which they were once found one after the other.

// One scan's hits, in the order found, before they are widened to whole characters.
using Hits = std::vector<TextRange>;

enum Scan : size_t {
    privateKeyScan,  // the direct matches, in the order of directMatches()
    knownTokenScan,
    jwtScan,
    bearerScan,
    assignmentScan,
    headerScan,
    urlScan,
    connectionScan,
    scanCount
};

// The order in which the pieces are taken up: the longest first.
constexpr std::array<Scan, scanCount> kLongestFirst = {assignmentScan, urlScan,    knownTokenScan, connectionScan,
                                                       headerScan,     bearerScan, jwtScan,        privateKeyScan};

struct ScanInput {
    const scan::TextIndex& index;
    scan::ScanMode mode;
    const Places& places;  // empty for wholeText

    bool planned() const { return mode == scan::ScanMode::planned; }
};

Hits directHits(const ScanInput& in, const SecretPattern& direct)
{
    Hits hits;
    const Plan plan = in.planned() ? direct.places(in.places) : Plan::whole();
    if (plan.none()) return hits;
    scan::forEachMatch(direct.pattern.expression(), in.index.text(), plan, {0, in.index.length()},
                       [&](icu::RegexMatcher& m) {
                           if (auto r = text::groupRange(m, direct.group)) hits.push_back(*r);
                       });
    return hits;
}

// The values after the keys of one kind of assignment. The cursor keeps a key word
// inside a value already taken (say "token" inside a password) from yielding a second,
// shorter value.
class ValueTaker {
public:
    explicit ValueTaker(std::u16string_view text) : text_(text) {}

    void take(TextRange whole, bool keepSpaces)
    {
        if (whole.end() < cursor_) return;
        TextRange value = valueRange(whole.end(), text_, keepSpaces);
        // A key that ends its line (a form's label cell) takes a value that stands alone
        // on the next line.
        if (value.length == 0) value = valueBelow(whole.end(), text_);
        cursor_ = value.end();
        // An operator written apart from its key ("password : = x") leaves only
        // operator characters here: masking them would hide nothing.
        const std::u16string_view taken = text::slice(text_, value);
        if (std::all_of(taken.begin(), taken.end(), [](char16_t u) { return isOperatorUnit(u) || scan::isHorizontalSpace(u); }))
            return;
        hits_.push_back(value);
    }

    Hits hits() && { return std::move(hits_); }

private:
    std::u16string_view text_;
    int32_t cursor_ = 0;
    Hits hits_;
};

Hits assignmentHits(const ScanInput& in)
{
    ValueTaker values(in.index.text());
    forEachAssignment(in.index.text(), in.mode, in.places.marks.separators,
                      [&](TextRange whole, bool opensLine) { values.take(whole, opensLine); });
    return std::move(values).hits();
}

Hits headerHits(const ScanInput& in)
{
    ValueTaker values(in.index.text());
    const Plan plan = in.planned() ? headerPlaces(in.places) : Plan::whole();
    if (!plan.none())
        scan::forEachMatch(headerAssignmentPattern().pattern.expression(), in.index.text(), plan,
                           {0, in.index.length()}, [&](icu::RegexMatcher& m) {
                               if (auto whole = text::groupRange(m)) values.take(*whole, true);
                           });
    return std::move(values).hits();
}

Hits urlHits(const ScanInput& in)
{
    const std::u16string_view text = in.index.text();
    Hits hits;
    forEachURL(text, in.mode, in.places.marks.schemes, [&](TextRange r) {
        if (containsURLSecret(text::slice(text, r))) hits.push_back(r);
    });
    return hits;
}

Hits connectionHits(const ScanInput& in)
{
    const std::u16string_view text = in.index.text();
    Hits hits;
    const Plan plan = in.planned() ? connectionStringPlaces(in.places) : Plan::whole();
    if (!plan.none())
        scan::forEachMatch(connectionStringPattern().pattern.expression(), text, plan, {0, in.index.length()},
                           [&](icu::RegexMatcher& m) {
                               if (auto r = text::groupRange(m); r && hasMatch(connectionCredential(), text::slice(text, *r)))
                                   hits.push_back(*r);
                           });
    return hits;
}

Hits hitsOf(Scan scan, const ScanInput& in)
{
    switch (scan) {
    case assignmentScan: return assignmentHits(in);
    case headerScan: return headerHits(in);
    case urlScan: return urlHits(in);
    case connectionScan: return connectionHits(in);
    case knownTokenScan:
    case jwtScan:
        if (in.planned()) {
            // A hand matcher leaves to the expression only the starts it cannot decide.
            const SecretPattern& direct = directMatches()[scan];
            const DetectorMatchers::Judge byHand =
                scan == knownTokenScan ? SecretMatchers::knownToken : SecretMatchers::webToken;
            Hits hits;
            DetectorMatchers::forEachMatch(direct.pattern.expression(), byHand, in.index.text(),
                                           direct.places(in.places).starts, [&](TextRange r) { hits.push_back(r); });
            return hits;
        }
        return directHits(in, directMatches()[scan]);
    default: return directHits(in, directMatches()[scan]);
    }
}

} // namespace

std::vector<RedactionCandidate> find(const scan::TextIndex& index, scan::ScanMode mode)
{
    // Planned, every expression runs at the places gathered once for all of them.
    const Places places = mode == scan::ScanMode::planned ? SecretPlaces::placesIn(index.text()) : Places{};
    const ScanInput in{index, mode, places};
    std::array<Hits, scanCount> hits;
    concurrency::forEach(scanCount, concurrency::threadsFor(scanCount, size_t(index.length())),
                         [&](size_t k) { hits[kLongestFirst[k]] = hitsOf(kLongestFirst[k], in); });

    const std::u16string_view text = index.text();
    std::vector<RedactionCandidate> out;
    std::optional<text::Graphemes> graphemes;  // made on the first hit only
    for (const Hits& scanHits : hits)
        for (const TextRange r : scanHits) {
            if (r.length < 1) continue;
            if (r.length == 8 && text::slice(text, r) == u"[SECRET]") continue;  // already masked
            if (!graphemes) graphemes.emplace(text);
            out.push_back(RedactionCandidate::automatic(graphemes->widen(r), Category::secret,
                                                        RedactionCandidate::Evidence::structured));
        }
    return out;
}

std::vector<RedactionCandidate> find(std::u16string_view text, scan::ScanMode mode)
{
    const scan::TextIndex index(text);
    return find(index, mode);
}

std::vector<scan::PlannedPattern> plannedPatterns()
{
    std::vector<scan::PlannedPattern> out;
    for (const SecretPattern& direct : directMatches()) out.push_back(direct.pattern);
    out.push_back(headerAssignmentPattern().pattern);
    out.push_back(connectionStringPattern().pattern);
    return out;
}

const icu::RegexPattern& assignmentExpression()
{
    return assignments();
}

const icu::RegexPattern& linkExpression()
{
    return urls();
}

} // namespace hushmark::SecretDetector
