#include "engine/RedactionBusiness.h"

#include "engine/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <map>
#include <set>
#include <string>
#include <unordered_set>

namespace hushmark::RedactionBusiness {

namespace {

using Evidence = RedactionCandidate::Evidence;

// Calls fn for every match inside range. The range acts like the platform's default
// search range: opaque to look-around, with ^ and $ anchoring at its ends.
void forEachMatchIn(const icu::RegexPattern& pattern, std::u16string_view text, TextRange range,
                    const std::function<void(icu::RegexMatcher&)>& fn)
{
    const int32_t n = int32_t(text.size());
    const int32_t start = std::clamp(range.location, 0, n);
    const int32_t end = std::clamp(range.end(), start, n);
    if (start == 0 && end == n) {
        text::forEachMatch(pattern, text, [&](icu::RegexMatcher& m) {
            fn(m);
            return true;
        });
        return;
    }
    const icu::UnicodeString view = text::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(view, status));
    if (U_FAILURE(status) || !m) return;
    m->region(start, end, status);
    if (U_FAILURE(status)) return;
    while (true) {
        status = U_ZERO_ERROR;
        if (!m->find(status) || U_FAILURE(status)) return;
        fn(*m);
    }
}

std::vector<std::u16string_view> splitAtWhiteSpace(std::u16string_view s)
{
    std::vector<std::u16string_view> pieces;
    int32_t i = 0;
    const int32_t n = int32_t(s.size());
    int32_t start = -1;
    while (i < n) {
        const int32_t at = i;
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        if (text::isWhiteSpace(c)) {
            if (start >= 0) pieces.push_back(s.substr(size_t(start), size_t(at - start)));
            start = -1;
        } else if (start < 0) {
            start = at;
        }
    }
    if (start >= 0) pieces.push_back(s.substr(size_t(start)));
    return pieces;
}

// ---- Sign-offs ----

const std::u16string kSignoffWord = uR"re((?:\p{Lu}[\p{L}\p{M}]*(?:['\u2019-]\p{L}[\p{L}\p{M}]*)*|\p{Lu}\.))re";

const icu::RegexPattern& signoffPattern()
{
    static const auto pattern = [] {
        const std::u16string name = kSignoffWord + uR"re((?:\h+(?:(?:von|van|de|da|del|der|di|du|la|le)\h+){0,2})re" +
                                    kSignoffWord + u"){0,3}";
        // The closing phrases are in free-spacing mode, one alternative per line.
        const std::u16string phrases = uR"re((?ix:
              (?:best|kind(?:est)?|warm(?:est)?|many)\h+(?:regards|wishes|thanks)
            | best
            | regards
            | cheers
            | sincerely(?:\h+yours)?
            | yours\h+(?:sincerely|truly|faithfully)
            | thank\h+you
            | thanks
            | mit\h+freundlichen\h+gr(?:\u00fc|ue)(?:\u00df|ss)en
            | (?:vielen\h+dank\h+und\h+)?(?:(?:freundliche|herzliche|beste|viele|liebe|sch\u00f6ne)\h+)?gr(?:\u00fc|ue)(?:\u00df|ss)e
            | vielen\h+dank
            | mfg
            | lg
            | vg
        ))re";
        return text::compileBuiltin(uR"re((?m)^\h*)re" + phrases +
                                    uR"re((?:\h*[,!:]\h+|\h*[,!:]?\h*\R(?:\h*\R)?\h*)(?:(?i:dr\.?|prof\.?|herr|frau|mr\.?|mrs\.?|ms\.?)\h+){0,3}()re" +
                                    name + uR"re()(?=[.,]?\h*$))re");
    }();
    return *pattern;
}

// Words that show a closing line is signed by a company or is no signature at all.
const std::unordered_set<std::u16string>& nonSignoffNames()
{
    static const std::unordered_set<std::u16string> words = {
        u"company", u"email", u"firma", u"gmbh", u"inc", u"kind", u"limited", u"ltd", u"phone",
        u"regards", u"team", u"thank", u"thanks", u"the", u"unternehmen", u"wishes", u"you"};
    return words;
}

// ---- Organizations ----

const std::u16string kOrganizationWord =
    uR"re((?:(?:\p{Ll}[\p{Ll}\p{M}]{0,20})?[\p{Lu}\p{N}][\p{L}\p{M}\p{N}'\u2019&+_-]{0,39}))re";
// One to five words, joined by blanks and optionally "&", "+", "de" or "von".
const std::u16string kOrganizationName =
    kOrganizationWord + uR"re((?:\h+(?:(?:&|\+|de|von)\h+)?)re" + kOrganizationWord + u"){0,4}";

const icu::RegexPattern& legalOrganizationPattern()
{
    static const auto pattern = text::compileBuiltin(
        uR"re((?<![\p{L}\p{M}\p{N}_@./-])()re" + kOrganizationName +
        uR"re()(?:\h*,\h*|\h+)(?:(?i:GmbH\h*&\h*Co\.?\h*KG|UG\h*\(haftungsbeschr\u00e4nkt\)|GmbH|Inc(?:orporated)?|Ltd|Limited|Corp(?:oration)?)|Company|AG|UG|KG|OHG|GbR|SE|LLC|L\.L\.C|LLP|PLC|S\.A|B\.V|N\.V)(?![\p{L}\p{M}\p{N}_]))re");
    return *pattern;
}

const icu::RegexPattern& organizationLabelPattern()
{
    static const auto pattern = text::compileBuiltin(
        uR"re((?m)^\h*(?i:team|firma|company|unternehmen|organisation|organization)(?:\h*[:=]\h*|\h+)()re" +
        kOrganizationName + uR"re()(?=\h*(?:[.!;|]|$)))re");
    return *pattern;
}

const icu::RegexPattern& inlineTeamPattern()
{
    static const auto pattern =
        text::compileBuiltin(uR"re((?<![\p{L}\p{M}\p{N}_])Team\h+()re" + kOrganizationName + u")");
    return *pattern;
}

// Function words, role words and greetings caught at the start of a name.
const icu::RegexPattern& leadingLabelPattern()
{
    static const auto pattern = text::compileBuiltin(
        uR"re(^(?:(?i:the|a|an|we|our|your|their|my|its|this|that|at|with|for|from|to|contact|customer|client|vendor|company|firma|unternehmen|kunde|bei|mit|von|die|der|das|den|hallo|dear|hi|hello|team)(?:\h+|$))+)re");
    return *pattern;
}

const icu::RegexPattern& wordPattern()
{
    static const auto pattern = text::compileBuiltin(uR"re([\p{L}\p{M}\p{N}_]+)re");
    return *pattern;
}

// First words that make a "name" a generic phrase rather than a company.
const std::unordered_set<std::u16string>& genericNames()
{
    static const std::unordered_set<std::u16string> words = {
        u"address", u"building", u"contact", u"details", u"email", u"everyone", u"meeting", u"members",
        u"message", u"overview", u"phone", u"please", u"policy", u"schedule", u"team", u"update", u"updates"};
    return words;
}

bool hasLetter(std::u16string_view s)
{
    int32_t i = 0;
    const int32_t n = int32_t(s.size());
    while (i < n) {
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) return true;
    }
    return false;
}

bool eligibleBrand(std::u16string_view name)
{
    if (!hasLetter(name)) return false;
    const std::u16string lowered = text::lower(name);
    const auto words = splitAtWhiteSpace(lowered);
    return words.empty() || !genericNames().count(std::u16string(words.front()));
}

// The length of leadingLabel's match at the start of s (0 when none).
int32_t leadingLabelLength(std::u16string_view s)
{
    int32_t length = 0;
    text::forEachMatch(leadingLabelPattern(), s, [&](icu::RegexMatcher& m) {
        if (auto r = text::groupRange(m); r && r->location == 0) length = r->length;
        return false;
    });
    return length;
}

int32_t graphemeCount(std::u16string_view s)
{
    const text::Graphemes g(s);
    int32_t count = 0;
    for (int32_t pos = 0; pos < int32_t(s.size()); pos = g.clusterAt(pos).end()) ++count;
    return count;
}

UChar32 firstCodePoint(std::u16string_view s)
{
    UChar32 c;
    U16_GET(s.data(), 0, 0, int32_t(s.size()), c);
    return c;
}

// The UTF-16 length of the range's first code point.
size_t firstLength(std::u16string_view text, TextRange r)
{
    return r.length >= 2 && U16_IS_LEAD(text[size_t(r.location)]) && U16_IS_TRAIL(text[size_t(r.location) + 1]) ? 2 : 1;
}

// Found ranges without exact duplicates, in the order found.
class RangeSet {
public:
    void add(TextRange r)
    {
        if (seen_.insert(r).second) order_.push_back(r);
    }
    const std::vector<TextRange>& ranges() const { return order_; }

private:
    std::set<TextRange> seen_;
    std::vector<TextRange> order_;
};

// Later mentions of the found names, without their legal form and in any letter case.
void repeatedBrands(const std::vector<std::u16string>& names, std::u16string_view text, TextRange range,
                    const text::Graphemes& g, RangeSet& found)
{
    struct Name {
        std::unique_ptr<icu::RegexPattern> literal;
        std::unique_ptr<icu::RegexMatcher> matcher;  // made on first use, then reused
    };
    const icu::UnicodeString view = text::alias(text);  // outlives the matchers below
    std::map<std::u16string, std::vector<Name>> groups;  // keyed by the folded first word
    for (const auto& name : names) {
        if (graphemeCount(name) < 3) continue;
        std::u16string key;
        text::forEachMatch(wordPattern(), name, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m)) key = text::foldCase(text::slice(name, *r));
            return false;
        });
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> literal(icu::RegexPattern::compile(
            icu::UnicodeString(name.data(), int32_t(name.size())), UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE,
            parseError, status));
        if (U_FAILURE(status) || !literal) continue;
        groups[key].push_back(Name{std::move(literal), nullptr});
    }
    if (groups.empty()) return;
    // Folding works code point by code point, so a word can only fold to a key when its
    // first code point folds to the key's first one; most words fail that cheap test.
    std::set<UChar32> keyStarts;
    for (const auto& [key, group] : groups)
        if (!key.empty()) keyStarts.insert(firstCodePoint(key));

    const int32_t n = int32_t(text.size());
    const int32_t searchEnd = std::min(range.end(), n);
    forEachMatchIn(wordPattern(), text, range, [&](icu::RegexMatcher& m) {
        const auto word = text::groupRange(m);
        if (!word) return;
        if (!keyStarts.count(firstCodePoint(text::foldCase(text.substr(size_t(word->location), firstLength(text, *word))))))
            return;
        const auto group = groups.find(text::foldCase(text::slice(text, *word)));
        if (group == groups.end()) return;
        for (Name& name : group->second) {
            UErrorCode status = U_ZERO_ERROR;
            if (!name.matcher) name.matcher.reset(name.literal->matcher(view, status));
            if (U_FAILURE(status) || !name.matcher) continue;
            icu::RegexMatcher* literal = name.matcher.get();
            literal->region(word->location, searchEnd, status);
            if (U_FAILURE(status) || !literal->lookingAt(status) || U_FAILURE(status)) continue;
            const auto hit = text::groupRange(*literal);
            if (!hit || hit->location != word->location) continue;
            if (hit->end() == n || !text::touchesWord(text, g, hit->end())) found.add(*hit);
        }
    });
}

} // namespace

std::vector<RedactionCandidate> signoffNames(std::u16string_view text, TextRange range)
{
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    std::optional<text::Graphemes> g;
    forEachMatchIn(signoffPattern(), text, range, [&](icu::RegexMatcher& m) {
        const auto name = text::groupRange(m, 1);
        if (!name) return;
        const std::u16string lowered = text::lower(text::slice(text, *name));
        for (auto piece : splitAtWhiteSpace(lowered))
            if (nonSignoffNames().count(std::u16string(piece))) return;
        if (!g) g.emplace(text);
        out.push_back(RedactionCandidate::automatic(g->widen(*name), Category::person, Evidence::contextual));
    });
    return out;
}

std::vector<RedactionCandidate> organizations(std::u16string_view text, TextRange range)
{
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    std::vector<std::u16string> names;
    std::set<std::u16string> nameSet;
    RangeSet found;
    auto addName = [&](std::u16string_view name) {
        if (nameSet.emplace(name).second) names.emplace_back(name);
    };

    forEachMatchIn(legalOrganizationPattern(), text, range, [&](icu::RegexMatcher& m) {
        const auto whole = text::groupRange(m);
        const auto group = text::groupRange(m, 1);
        if (!whole || !group) return;
        const int32_t s = leadingLabelLength(text::slice(text, *group));
        const std::u16string_view name = text::slice(text, *group).substr(size_t(s));
        if (name.size() < 2 || !eligibleBrand(name)) return;
        addName(name);
        found.add({whole->location + s, whole->length - s});
    });
    for (const icu::RegexPattern* pattern : {&organizationLabelPattern(), &inlineTeamPattern()}) {
        forEachMatchIn(*pattern, text, range, [&](icu::RegexMatcher& m) {
            const auto group = text::groupRange(m, 1);
            if (!group || group->length < 2) return;
            const std::u16string_view name = text::slice(text, *group);
            if (!eligibleBrand(name)) return;
            addName(name);
            found.add(*group);
        });
    }

    const text::Graphemes g(text);
    repeatedBrands(names, text, range, g, found);
    for (TextRange r : found.ranges())
        out.push_back(RedactionCandidate::automatic(g.widen(r), Category::organization, Evidence::contextual));
    return out;
}

} // namespace hushmark::RedactionBusiness
