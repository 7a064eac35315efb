#include "core/engine/SecretMatchers.h"

#include "core/engine/DetectorWords.h"
#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

namespace hushmark::SecretMatchers {

namespace {

// A letter, mark, number or "_": what the known tokens may neither follow nor precede.
bool isTokenNeighbour(UChar32 c)
{
    return c == u'_' || text::isWordScalar(c);
}

bool followsTokenNeighbour(std::u16string_view text, int32_t pos)
{
    if (pos <= 0) return false;
    UChar32 c;
    U16_PREV(text.data(), 0, pos, c);
    return isTokenNeighbour(c);
}

bool precedesTokenNeighbour(std::u16string_view text, int32_t pos)
{
    const auto n = int32_t(text.size());
    if (pos >= n) return false;
    UChar32 c;
    U16_NEXT(text.data(), pos, n, c);
    return isTokenNeighbour(c);
}

// One step of a token body: "[set]{n}" (exactly n units of the set), "[set]*+" (every
// unit of the set that follows, possessively) or a literal such as "\.".
struct Step {
    std::bitset<128> set;
    int32_t count = 1;  // -1 for "*+"
};

struct Body {
    std::u16string_view prefix;
    std::vector<Step> steps;
    bool understood = false;
};

// A body in the small part of the expression syntax that DetectorWords' bodies use; not
// understood otherwise.
Body bodyOf(const DetectorWords::KnownToken& token)
{
    Body body{token.prefix, {}, false};
    const std::u16string_view s = token.body;
    size_t i = 0;
    while (i < s.size()) {
        Step step;
        if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'.') {
            step.set.set(u'.');
            i += 2;
        } else if (s[i] == u'[') {
            const size_t close = s.find(u']', i);
            if (close == std::u16string_view::npos) return body;
            for (size_t k = i + 1; k < close; ++k) {
                const size_t last = k + 2 < close && s[k + 1] == u'-' ? k + 2 : k;
                if (s[k] >= 0x80 || s[last] >= 0x80 || s[k] == u'\\' || s[k] == u'^') return body;
                for (char16_t u = s[k]; u <= s[last]; ++u) step.set.set(u);
                k = last;
            }
            i = close + 1;
        } else {
            return body;
        }
        if (s.substr(i).starts_with(u"*+")) {
            step.count = -1;
            i += 2;
        } else if (i < s.size() && s[i] == u'{') {
            step.count = 0;
            for (++i; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) step.count = step.count * 10 + (s[i] - u'0');
            if (i >= s.size() || s[i] != u'}' || step.count == 0) return body;
            ++i;
        } else if (i < s.size() && (s[i] == u'*' || s[i] == u'+' || s[i] == u'?')) {
            return body;
        }
        body.steps.push_back(step);
    }
    body.understood = true;
    return body;
}

// The bodies by the first unit of their prefix, each list in the expression's order, and
// the prefixes' first two units (every prefix has two at least), which most places lack.
static_assert(std::ranges::all_of(DetectorWords::knownTokens, [](const auto& t) { return t.prefix.size() >= 2; }));

struct Bodies {
    std::array<std::vector<Body>, 128> byFirstUnit;
    std::bitset<128 * 128> firstPairs;
};

// Made once, apart from the quick test that reads it, which stays small.
[[gnu::noinline]] Bodies madeBodies()
{
    Bodies b;
    for (const DetectorWords::KnownToken& t : DetectorWords::knownTokens) {
        b.byFirstUnit[t.prefix[0]].push_back(bodyOf(t));
        b.firstPairs.set(size_t(t.prefix[0]) << 7 | t.prefix[1]);
    }
    return b;
}

const Bodies& bodies()
{
    static const Bodies all = madeBodies();
    return all;
}

// The end of the body's steps from pos, or -1.
int32_t stepsEnd(std::u16string_view text, int32_t pos, const std::vector<Step>& steps)
{
    const auto n = int32_t(text.size());
    auto in = [&](const Step& step) { return pos < n && text[size_t(pos)] < 0x80 && step.set.test(text[size_t(pos)]); };
    for (const Step& step : steps) {
        if (step.count < 0) {
            while (in(step)) ++pos;
            continue;
        }
        for (int32_t k = 0; k < step.count; ++k, ++pos)
            if (!in(step)) return -1;
    }
    return pos;
}

// White space (ICU's \s), angle brackets, quotes and the backquote.
bool endsURL(UChar32 c)
{
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'`';
    return text::isWhiteSpace(c) || c == u'\u201C' || c == u'\u201D' || c == u'\u2018' || c == u'\u2019';
}

} // namespace

namespace {

// Where a prefix's first two units stand; apart from the quick test before it, which
// most places fail.
[[gnu::noinline]] Verdict knownTokenAt(std::u16string_view text, int32_t start, const std::vector<Body>& candidates)
{
    const std::u16string_view rest = text.substr(size_t(start));
    // The look-behind, once a prefix stands here; the alternatives are tried in turn.
    bool lookedBehind = false;
    for (const Body& body : candidates) {
        if (!rest.starts_with(body.prefix)) continue;
        if (!lookedBehind && followsTokenNeighbour(text, start)) return {};
        lookedBehind = true;
        if (!body.understood) return {Verdict::Kind::undecided};
        const int32_t end = stepsEnd(text, start + int32_t(body.prefix.size()), body.steps);
        if (end >= 0 && !precedesTokenNeighbour(text, end)) return {Verdict::Kind::match, end};
    }
    return {};
}

} // namespace

bool isSchemeUnit(UChar32 c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'.' || c == u'-';
}

Verdict knownToken(std::u16string_view text, int32_t start)
{
    const auto n = int32_t(text.size());
    if (start + 1 >= n) return {};
    const char16_t first = text[size_t(start)];
    const char16_t second = text[size_t(start) + 1];
    const Bodies& all = bodies();
    if ((first | second) >= 0x80 || !all.firstPairs[size_t(first) << 7 | second]) return {};
    return knownTokenAt(text, start, all.byFirstUnit[first]);
}

std::optional<TextRange> url(std::u16string_view text, int32_t start, int32_t end)
{
    // The scheme: a letter, then 1 to 31 scheme units right before "://".
    constexpr int32_t kLongestScheme = 32;
    auto at = [&](int32_t i) { return i < end ? text[size_t(i)] : u'\0'; };
    const char16_t first = at(start);
    if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z'))) return std::nullopt;
    if (start > 0 && isSchemeUnit(text[size_t(start - 1)])) return std::nullopt;
    int32_t i = start + 1;
    while (i - start <= kLongestScheme && isSchemeUnit(at(i))) ++i;
    if (i == start + 1 || i - start > kLongestScheme || at(i) != u':' || at(i + 1) != u'/' || at(i + 2) != u'/')
        return std::nullopt;
    const int32_t to = linkEnd(text, i + 3, end);
    if (to == i + 3) return std::nullopt;
    return TextRange{start, to - start};
}

// By code points, as the expression reads them.
int32_t linkEnd(std::u16string_view text, int32_t pos, int32_t end)
{
    while (pos < end) {
        int32_t k = pos;
        UChar32 c;
        U16_NEXT(text.data(), k, end, c);
        if (endsURL(c)) break;
        pos = k;
    }
    return pos;
}

namespace {

using Words = std::u16string_view[];
constexpr std::u16string_view kApi[] = {u"api"};
constexpr std::u16string_view kKey[] = {u"key"};
constexpr std::u16string_view kPassword[] = {u"password", u"passwd", u"pwd", u"passphrase", u"passwort"};
constexpr std::u16string_view kTokenKinds[] = {u"access", u"refresh", u"auth", u"authentication", u"bearer",
                                               u"session", u"id", u"oauth", u"oauth2"};
constexpr std::u16string_view kToken[] = {u"token"};
constexpr std::u16string_view kSecretKinds[] = {u"app",     u"client", u"consumer", u"webhook",
                                                u"signing", u"shared", u"jwt",      u"encryption"};
constexpr std::u16string_view kSecret[] = {u"secret"};
constexpr std::u16string_view kAccess[] = {u"access"};
constexpr std::u16string_view kPrivate[] = {u"private"};
constexpr std::u16string_view kConnection[] = {u"connection"};
constexpr std::u16string_view kString[] = {u"string"};
constexpr std::u16string_view kStores[] = {u"database", u"db", u"redis", u"mongo", u"mongodb"};
constexpr std::u16string_view kLocators[] = {u"url", u"uri", u"dsn"};
constexpr std::u16string_view kAccount[] = {u"account"};
constexpr std::u16string_view kShared[] = {u"shared"};
constexpr std::u16string_view kSignedKeys[] = {u"key", u"signature"};
constexpr std::u16string_view kCredentials[] = {u"credential", u"credentials"};
constexpr std::u16string_view kSessions[] = {u"sessionid", u"jsessionid"};

constexpr KeyPart kApiKey[] = {{kApi}, {kKey}};
constexpr KeyPart kPasswords[] = {{kPassword}};
constexpr KeyPart kTokens[] = {{kTokenKinds, true}, {kToken}};
constexpr KeyPart kSecrets[] = {{kSecretKinds, true}, {kSecret}};
constexpr KeyPart kSecretKeys[] = {{kSecret}, {kAccess, true}, {kKey}};
constexpr KeyPart kPrivateKeys[] = {{kPrivate}, {kKey}};
constexpr KeyPart kConnectionStrings[] = {{kConnection}, {kString}};
constexpr KeyPart kStoreLocators[] = {{kStores}, {kLocators}};
constexpr KeyPart kAccountKeys[] = {{kAccount}, {kKey}};
constexpr KeyPart kSharedAccess[] = {{kShared}, {kAccess}, {kSignedKeys}};
constexpr KeyPart kCredentialWords[] = {{kCredentials}};
constexpr KeyPart kSessionWords[] = {{kSessions}};

constexpr KeyForm kKeyForms[] = {kApiKey,        kPasswords,         kTokens,         kSecrets,
                                 kSecretKeys,    kPrivateKeys,       kConnectionStrings, kStoreLocators,
                                 kAccountKeys,   kSharedAccess,      kCredentialWords, kSessionWords};

bool isAsciiLetter(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isAsciiAlnum(char16_t u)
{
    return isAsciiLetter(u) || (u >= u'0' && u <= u'9');
}

bool isBlank(char16_t u)
{
    return u == u' ' || u == u'\t';
}

bool isGap(char16_t u)
{
    return u == u'_' || u == u'.' || u == u'-' || isBlank(u);
}

char16_t lower(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

// Whether s, from i on, starts with the lower-case word w in any letter case.
bool wordAt(std::u16string_view s, size_t i, std::u16string_view w)
{
    if (s.size() - i < w.size()) return false;
    for (size_t k = 0; k < w.size(); ++k)
        if (lower(s[i + k]) != w[k]) return false;
    return true;
}

// Whether the parts from `part` on take all of s from i. A gap runs to the next letter,
// so it is the whole run of gap units there.
bool partsTake(std::u16string_view s, size_t i, KeyForm form, size_t part)
{
    if (part == form.size()) return i == s.size();
    const KeyPart& p = form[part];
    const bool last = part + 1 == form.size();
    for (std::u16string_view w : p.words) {
        if (!wordAt(s, i, w)) continue;
        size_t j = i + w.size();
        if (!last) {
            const size_t gapStart = j;
            while (j < s.size() && isGap(s[j])) ++j;
            if (j - gapStart > 3) continue;
        }
        if (partsTake(s, j, form, part + 1)) return true;
    }
    return p.optional && partsTake(s, i, form, part + 1);
}

bool isKeyWord(std::u16string_view s)
{
    for (KeyForm form : kKeyForms)
        if (partsTake(s, 0, form, 0)) return true;
    return false;
}

// A key in ASCII: up to six words of 1 to 32 letters and digits, each followed by one of
// "._-", then a key word; or a camel-case key.
bool isKey(std::u16string_view key)
{
    for (size_t s = 0, words = 0;;) {
        if (isKeyWord(key.substr(s))) return true;
        size_t j = s;
        while (j < key.size() && isAsciiAlnum(key[j])) ++j;
        if (j == s || j - s > 32 || j == key.size() || !(key[j] == u'.' || key[j] == u'_' || key[j] == u'-') ||
            ++words > 6)
            break;
        s = j + 1;
    }
    if (key.empty() || !isAsciiLetter(key[0]) || !std::all_of(key.begin(), key.end(), isAsciiAlnum)) return false;
    return std::any_of(std::begin(kCamelKeyEndings), std::end(kCamelKeyEndings), [&](std::u16string_view e) {
        return key.size() > e.size() && key.size() - e.size() <= 48 && key.ends_with(e);
    });
}

// The end of an assignment whose key (after its quote) starts at q, or -1: the key runs
// over key units to its last letter before a closing quote or blanks and the operator.
int32_t assignmentFrom(std::u16string_view text, int32_t q, int32_t end)
{
    auto at = [&](int32_t i) { return i < end ? text[size_t(i)] : u'\0'; };
    int32_t r = q;
    while (r < end && (isAsciiAlnum(text[size_t(r)]) || isGap(text[size_t(r)]))) ++r;
    int32_t keyEnd = r;
    int32_t t = r;
    if (at(r) == u'"' || at(r) == u'\'') {
        ++t;
    } else {
        while (keyEnd > q && isBlank(text[size_t(keyEnd - 1)])) --keyEnd;
    }
    while (isBlank(at(t))) ++t;
    if (at(t) == u':' || at(t) == u'=') t += 1;
    else if ((at(t) == u'?' || at(t) == u'+') && at(t + 1) == u'=') t += 2;
    else return -1;
    while (at(t) == u':' || at(t) == u'=' || at(t) == u'>') ++t;
    while (isBlank(at(t))) ++t;
    if (keyEnd == q || !isKey(text.substr(size_t(q), size_t(keyEnd - q)))) return -1;
    return t;
}

// After the optional opening quote.
int32_t assignmentAt(std::u16string_view text, int32_t k, int32_t end)
{
    if (k < end && (text[size_t(k)] == u'"' || text[size_t(k)] == u'\'')) {
        if (const int32_t e = assignmentFrom(text, k + 1, end); e >= 0) return e;
    }
    return assignmentFrom(text, k, end);
}

} // namespace

std::span<const KeyForm> keyForms()
{
    return kKeyForms;
}

AssignmentVerdict assignment(std::u16string_view text, int32_t start, int32_t end)
{
    for (int32_t i = start; i < end; ++i)
        if (text[size_t(i)] >= 0x80) return {{Verdict::Kind::undecided}};
    const auto n = int32_t(text.size());
    // "^" as ICU's multi-line mode has it: at the text's start, or after a line break
    // unless at the text's end.
    const bool lineStart = start == 0 || (start < n && scan::isLineBreak(text[size_t(start - 1)]));
    if (lineStart) {
        int32_t k = start;
        while (k < end && isBlank(text[size_t(k)])) ++k;
        int32_t afterExport = k + 6;
        if (wordAt(text.substr(0, size_t(end)), size_t(k), u"export") && afterExport < end &&
            isBlank(text[size_t(afterExport)])) {
            while (afterExport < end && isBlank(text[size_t(afterExport)])) ++afterExport;
            if (const int32_t e = assignmentAt(text, afterExport, end); e >= 0)
                return {{Verdict::Kind::match, e}, true};
        }
        if (const int32_t e = assignmentAt(text, k, end); e >= 0) return {{Verdict::Kind::match, e}, true};
    } else if (start > 0) {
        int32_t before = start;
        UChar32 c;
        U16_PREV(text.data(), 0, before, c);
        if (c == u'_' || c == u'.' || c == u'-' || text::isWordScalar(c)) return {};
    }
    if (const int32_t e = assignmentAt(text, start, end); e >= 0) return {{Verdict::Kind::match, e}, false};
    return {};
}

namespace {

// A web token's unit: [A-Za-z0-9_-].
bool isTokenUnit(char16_t u)
{
    return isAsciiAlnum(u) || u == u'_' || u == u'-';
}

char16_t unitAt(std::u16string_view text, int32_t pos)
{
    return size_t(pos) < text.size() ? text[size_t(pos)] : u'\0';
}

int32_t tokenUnitsFrom(std::u16string_view text, int32_t pos)
{
    while (isTokenUnit(unitAt(text, pos))) ++pos;
    return pos;
}

// The look-ahead after a web token: no token unit, nor a full stop and one.
bool endsWebToken(std::u16string_view text, int32_t pos)
{
    const char16_t u = unitAt(text, pos);
    return !isTokenUnit(u) && !(u == u'.' && isTokenUnit(unitAt(text, pos + 1)));
}

} // namespace

Verdict webToken(std::u16string_view text, int32_t start)
{
    constexpr std::u16string_view kOpening = u"eyJ";
    constexpr int32_t kLeastAfterOpening = 3;
    if ((start > 0 && isTokenUnit(text[size_t(start - 1)])) || !text.substr(size_t(start)).starts_with(kOpening))
        return {};
    // Every run is possessive: it takes all the token units there are.
    const int32_t opened = start + int32_t(kOpening.size());
    int32_t pos = tokenUnitsFrom(text, opened);
    if (pos - opened < kLeastAfterOpening) return {};
    for (int part = 0; part < 2; ++part) {
        if (unitAt(text, pos) != u'.') return {};
        pos = tokenUnitsFrom(text, pos + 1);
    }
    // Two more parts, each of at least one unit, or none.
    if (unitAt(text, pos) == u'.') {
        const int32_t third = tokenUnitsFrom(text, pos + 1);
        if (third > pos + 1 && unitAt(text, third) == u'.') {
            const int32_t fourth = tokenUnitsFrom(text, third + 1);
            if (fourth > third + 1 && endsWebToken(text, fourth)) return {Verdict::Kind::match, fourth};
        }
    }
    if (!endsWebToken(text, pos)) return {};
    return {Verdict::Kind::match, pos};
}

} // namespace hushmark::SecretMatchers
