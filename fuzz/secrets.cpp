// Fuzzes the secret detector and custom formats: the first byte picks a format kind and
// category and how long a term to take from the text, the rest is the text (UTF-8 when
// its lowest bit is clear, so keys and separators are easy to reach; UTF-16 otherwise,
// so lone surrogates are reached too). Every hit must lie in the text on whole characters,
// the planned scan must find what a whole-text scan finds, and the hand matchers what
// their expressions find at every start.
#include "core/engine/CustomFormat.h"
#include "core/engine/SecretDetector.h"
#include "core/engine/SecretMatchers.h"
#include "core/engine/Text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace hushmark;

namespace {

void check(std::u16string_view text, const std::vector<RedactionCandidate>& hits)
{
    const text::Graphemes g(text);
    for (const auto& c : hits) {
        if (c.range.location < 0 || c.range.length < 1 || c.range.end() > int32_t(text.size())) std::abort();
        if (!g.isAligned(c.range)) std::abort();
    }
}

// The expression of the planned pattern so named.
const icu::RegexPattern& plannedExpression(std::string_view name)
{
    for (const scan::PlannedPattern& planned : SecretDetector::plannedPatterns())
        if (planned.name == name) return planned.expression();
    std::abort();
}

const icu::RegexPattern& knownTokenExpression()
{
    static const icu::RegexPattern& p = plannedExpression("knownToken");
    return p;
}

const icu::RegexPattern& webTokenExpression()
{
    static const icu::RegexPattern& p = plannedExpression("jwt");
    return p;
}

// What lookingAt finds at a start, as the planned scans run it: the end, or -1; and
// whether the first group took part.
struct Expected {
    int32_t end = -1;
    bool firstGroup = false;
};

Expected lookingAt(const icu::RegexPattern& pattern, std::u16string_view text, int32_t start)
{
    const icu::UnicodeString view = text::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(view, status));
    m->useTransparentBounds(true);
    m->useAnchoringBounds(false);
    m->region(start, int32_t(text.size()), status);
    Expected e;
    if (m->lookingAt(status) && U_SUCCESS(status)) e = {m->end(status), m->start(1, status) >= 0};
    return e;
}

void checkMatchers(std::u16string_view text)
{
    using Kind = SecretMatchers::Verdict::Kind;
    const auto n = int32_t(text.size());
    for (int32_t start = 0; start < n && start < 200; ++start) {
        const auto link = SecretMatchers::url(text, start, n);
        if ((link ? link->end() : -1) != lookingAt(SecretDetector::linkExpression(), text, start).end) std::abort();
        const SecretMatchers::Verdict token = SecretMatchers::knownToken(text, start);
        if (token.kind != Kind::undecided &&
            (token.kind == Kind::match ? token.end : -1) != lookingAt(knownTokenExpression(), text, start).end)
            std::abort();
        const SecretMatchers::Verdict webToken = SecretMatchers::webToken(text, start);
        if ((webToken.kind == Kind::match ? webToken.end : -1) != lookingAt(webTokenExpression(), text, start).end)
            std::abort();
        const SecretMatchers::AssignmentVerdict assignment = SecretMatchers::assignment(text, start, n);
        if (assignment.verdict.kind == Kind::undecided) continue;
        const Expected e = lookingAt(SecretDetector::assignmentExpression(), text, start);
        if ((assignment.verdict.kind == Kind::match ? assignment.verdict.end : -1) != e.end) std::abort();
        if (e.end >= 0 && assignment.opensLine != e.firstGroup) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    ++data;
    --size;

    std::u16string text;
    if (flags & 1) {
        text.resize(size / 2);
        std::memcpy(text.data(), data, text.size() * 2);
    } else {
        text = text::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    if (text.size() > 8000) text.resize(8000);

    const auto secrets = SecretDetector::find(text);
    check(text, secrets);
    // Run where their plans say, the expressions find what whole-text scans find.
    if (secrets != SecretDetector::find(text, scan::ScanMode::wholeText)) std::abort();
    checkMatchers(text);

    const size_t termLength = 2 + (flags >> 4);
    if (text.size() >= termLength) {
        const CustomFormat format{flags & 2 ? CustomFormat::Kind::field : CustomFormat::Kind::prefix,
                                  flags & 4 ? Category::secret : Category::identifier,
                                  text.substr(0, termLength)};
        check(text, format.matches(text));
    }
    return 0;
}
