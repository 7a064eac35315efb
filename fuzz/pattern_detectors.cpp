// Feeds arbitrary UTF-16 text (lone surrogates included) to the pattern detectors. Each
// built-in expression (of these and of the name, organization, strict and secret
// detectors) runs only where its plan says it can match; here every plan is held against
// a whole-text enumeration, and the detectors' candidates must lie inside the text on
// whole characters. The hand-written matchers must find what their expressions find at
// every start where they decide.
#include "core/engine/ContactPatterns.h"
#include "core/engine/DetectorMatchers.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionAmounts.h"
#include "core/engine/RedactionBusiness.h"
#include "core/engine/RedactionDetectors.h"
#include "core/engine/RedactionNames.h"
#include "core/engine/SecretDetector.h"
#include "core/engine/StrictDetection.h"
#include "core/engine/Text.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace hushmark;

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

std::vector<std::pair<int32_t, int32_t>> matches(const scan::PlannedPattern& p, std::u16string_view text,
                                                 bool planned)
{
    const scan::TextIndex index(text);
    const scan::Plan plan = planned ? p.plan(index) : scan::Plan::whole();
    std::vector<std::pair<int32_t, int32_t>> out;
    scan::forEachMatch(*p.pattern, text, plan, {0, int32_t(text.size())}, [&](icu::RegexMatcher& m) {
        auto r = text::groupRange(m);
        out.emplace_back(r->location, r->end());
    });
    return out;
}

// The expression's match (or capture group) at each start against the matcher's; a
// start it leaves undecided (none) is skipped.
template <typename ByHand>
void checkAtEveryStart(const scan::PlannedPattern& p, std::u16string_view text, ByHand byHand, int32_t group = 0)
{
    const icu::UnicodeString view = text::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(p.pattern->matcher(view, status));
    check(U_SUCCESS(status));
    m->useTransparentBounds(true);
    m->useAnchoringBounds(false);
    const int32_t n = int32_t(text.size());
    for (int32_t start = 0; start < n; ++start) {
        m->region(start, n, status);
        std::optional<TextRange> expected;
        if (m->lookingAt(status)) expected = text::groupRange(*m, group);
        check(U_SUCCESS(status));
        const std::optional<std::optional<TextRange>> found = byHand(text, start);
        check(!found || *found == expected);
    }
}

// A matcher's answer at a start (its value, where it has one); none where it leaves the
// start to the expression.
template <DetectorMatchers::Judge judge, bool value = false>
std::optional<std::optional<TextRange>> judged(std::u16string_view text, int32_t start)
{
    using Kind = DetectorMatchers::Verdict::Kind;
    const DetectorMatchers::Verdict v = judge(text, start);
    if (v.kind == Kind::undecided) return std::nullopt;
    std::optional<TextRange> match;
    const int32_t from = value ? v.valueStart : start;
    if (v.kind == Kind::match) match = TextRange{from, v.end - from};
    return match;
}

// The English address row's head by hand and its tail's expression after it.
std::optional<std::optional<TextRange>> englishAddress(std::u16string_view text, int32_t start)
{
    if (DetectorMatchers::englishStreet(text, start).kind == DetectorMatchers::Verdict::Kind::undecided)
        return std::nullopt;
    const auto [whole, tail] = RedactionDetectors::englishAddressParts();
    std::optional<TextRange> match;
    DetectorMatchers::forEachMatchWithTail(*whole, DetectorMatchers::englishStreet, *tail, text, {start},
                                           [&](TextRange r) { match = r; });
    return match;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));

    static const std::vector<scan::PlannedPattern> patterns = [] {
        std::vector<scan::PlannedPattern> all = RedactionDetectors::plannedPatterns();
        for (const auto& list : {RedactionAmounts::plannedPatterns(), ContactPatterns::plannedPatterns(),
                                 RedactionNames::plannedPatterns(), RedactionBusiness::plannedPatterns(),
                                 StrictDetection::plannedPatterns(), SecretDetector::plannedPatterns()})
            all.insert(all.end(), list.begin(), list.end());
        return all;
    }();
    for (const scan::PlannedPattern& p : patterns) check(matches(p, text, false) == matches(p, text, true));
    static const std::pair<const char*, DetectorMatchers::Matcher> byHand[] = {
        {"nationalPhone", DetectorMatchers::nationalPhone}, {"internationalPhone", DetectorMatchers::internationalPhone},
        {"card", DetectorMatchers::card}, {"yearFirstDate", DetectorMatchers::yearFirstDate},
        {"dayFirstDate", DetectorMatchers::dayFirstDate}, {"ibanPrefix", DetectorMatchers::ibanPrefix},
        {"ipv4", DetectorMatchers::ipv4}};
    for (const scan::PlannedPattern& p : patterns) {
        const std::string name = p.name;
        if (name == "withCurrency") checkAtEveryStart(p, text, judged<DetectorMatchers::amountWithCurrency>);
        if (name == "germanAddress") checkAtEveryStart(p, text, judged<DetectorMatchers::germanAddress>);
        if (name == "bareDomain") checkAtEveryStart(p, text, judged<DetectorMatchers::bareDomain>);
        if (name == "writtenDate") checkAtEveryStart(p, text, judged<DetectorMatchers::writtenDate>);
        if (name == "englishAddress") checkAtEveryStart(p, text, englishAddress);
        if (name == "url") checkAtEveryStart(p, text, judged<DetectorMatchers::link>);
        if (name == "email") checkAtEveryStart(p, text, judged<DetectorMatchers::email>);
        if (name == "socialSecurity") checkAtEveryStart(p, text, judged<DetectorMatchers::socialSecurity>);
        if (name == "labeledIdentifier")
            checkAtEveryStart(p, text, judged<DetectorMatchers::labeledIdentifier, true>, 1);
        if (name == "labeledCard") checkAtEveryStart(p, text, judged<DetectorMatchers::labeledCard, true>, 1);
        for (const auto& entry : byHand)
            if (name == entry.first)
                checkAtEveryStart(p, text, [matcher = entry.second](std::u16string_view t, int32_t s) {
                    return std::optional(matcher(t, s));
                });
    }

    CategorySet enabled = CategorySet::all();
    enabled.erase(Category::person);  // the name detectors have their own target
    enabled.erase(Category::organization);
    const text::Graphemes g(text);
    auto candidates = RedactionDetectors::find(text, enabled, NameTagger::builtIn());
    auto contacts = ContactPatterns::find(text, enabled);
    candidates.insert(candidates.end(), contacts.begin(), contacts.end());
    for (const RedactionCandidate& c : candidates) {
        check(c.range.location >= 0 && c.range.length > 0 && c.range.end() <= int32_t(text.size()));
        check(g.isAligned(c.range));
    }
    return 0;
}
