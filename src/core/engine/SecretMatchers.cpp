#include "core/engine/SecretMatchers.h"

#include "core/engine/DetectorWords.h"
#include "core/engine/Unicode.h"

#include <unicode/utf16.h>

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

// The bodies by the first unit of their prefix, each list in the expression's order.
using Bodies = std::array<std::vector<Body>, 128>;

const Bodies& bodies()
{
    static const Bodies all = [] {
        Bodies b;
        for (const DetectorWords::KnownToken& t : DetectorWords::knownTokens) b[t.prefix[0]].push_back(bodyOf(t));
        return b;
    }();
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

bool isSchemeUnit(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'+' ||
           u == u'.' || u == u'-';
}

// White space (ICU's \s), angle brackets, quotes and the backquote.
bool endsURL(UChar32 c)
{
    if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'`';
    return text::isWhiteSpace(c) || c == u'\u201C' || c == u'\u201D' || c == u'\u2018' || c == u'\u2019';
}

} // namespace

Verdict knownToken(std::u16string_view text, int32_t start)
{
    const auto n = int32_t(text.size());
    if (start >= n || text[size_t(start)] >= 0x80) return {};
    const std::vector<Body>& candidates = bodies()[text[size_t(start)]];
    if (candidates.empty()) return {};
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

} // namespace hushmark::SecretMatchers
