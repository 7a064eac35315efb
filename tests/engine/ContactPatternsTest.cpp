#include "core/engine/ContactPatterns.h"

#include "core/engine/PatternScan.h"
#include "engine/DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace hushmark {
namespace {

void expectTable(Category category, const std::vector<DetectorCase>& cases)
{
    for (const DetectorCase& c : cases) {
        SCOPED_TRACE("text: \"" + utf8(c.text) + "\"");
        const auto found = ContactPatterns::find(c.text, {category});
        for (const RedactionCandidate& candidate : found)
            EXPECT_EQ(candidate.evidence, RedactionCandidate::Evidence::structured);
        EXPECT_EQ(describe(textsOf(c.text, found, category)), describe(c.expected));
    }
}

TEST(ContactPatterns, IPAddresses)
{
    expectTable(Category::ip, {
        {u"192.168.1.1", {u"192.168.1.1"}},
        {u"Server 10.0.0.255, gateway 0.0.0.0.", {u"10.0.0.255", u"0.0.0.0"}},
        // Out of range, leading zeros, too many parts, glued.
        {u"256.1.1.1 192.168.001.010 1.2.3.4.5 1.2.3.4a a1.2.3.4 .1.2.3.4", {}},
        // Arabic-Indic digits match \d but are no address.
        {u"\u0661\u0669\u0662.\u0661\u0666\u0668.\u0661.\u0661", {}},
        // IPv4 hits come before IPv6 hits.
        {u"2001:db8::1 and 10.1.2.3", {u"10.1.2.3", u"2001:db8::1"}},
        // A colon is no boundary for IPv4, so a mapped address is found twice.
        {u"::ffff:10.0.0.1", {u"10.0.0.1", u"::ffff:10.0.0.1"}},
        {u"FE80::1:2 and 2001:0DB8:0000:0000:0000:ff00:0042:8329", {u"FE80::1:2", u"2001:0DB8:0000:0000:0000:ff00:0042:8329"}},
        // Times and version strings are no addresses; one colon never matches.
        {u"12:30:45, 1::2::3, ::1.2.3, ab:cd, deadbeef", {}},
        // Kept although noisy: a lone double colon parses as an address.
        {u"f :: Int", {u"::"}},
        // ... but "::" and ":" before "=" are an assignment operator.
        {u"auth_token ::= \"q8Zk2vN5xT1rL7pW\", x::=1, fe80:: = 2", {u"fe80::"}},
    });
}

// The dotted quads that the windows' scan by hand finds are the expression's over the
// same windows: on texts of numbers, full stops and the characters around them.
TEST(ContactPatterns, DottedQuadsAsTheExpressionFindsThem)
{
    const scan::PlannedPattern* ipv4 = nullptr;
    const std::vector<scan::PlannedPattern> patterns = ContactPatterns::plannedPatterns();
    for (const scan::PlannedPattern& p : patterns)
        if (std::string(p.name) == "ipv4") ipv4 = &p;
    ASSERT_NE(ipv4, nullptr);
    const std::u16string numbers[] = {u"1",  u"12", u"192", u"255",    u"10",
                                      u"0",  u"9",  u"1234", u"\u0661", u"\U0001D7CE"};
    const std::u16string inside[] = {u".", u".", u".", u".", u".", u".", u".", u".", u".", u"..", u"", u"x"};
    const std::u16string between[] = {u" ", u" ", u"\n", u"x", u"_", u"\u0301", u"/", u".", u""};
    std::mt19937 rng(10024);
    size_t addresses = 0;
    for (int round = 0; round < 3000; ++round) {
        // Runs of one to six numbers (four in half of them), mostly apart by full stops.
        std::u16string text;
        for (int run = int(rng() % 5); run >= 0; --run) {
            for (int k = rng() % 2 ? 3 : int(rng() % 6); k >= 0; --k) {
                text += numbers[rng() % std::size(numbers)];
                if (k > 0) text += inside[rng() % std::size(inside)];
            }
            text += between[rng() % std::size(between)];
        }
        const scan::TextIndex index(text);
        std::vector<std::u16string> expected;
        scan::forEachMatch(*ipv4, index, scan::ScanMode::planned, [&](icu::RegexMatcher& m) {
            const auto r = text::groupRange(m);
            unsigned parts[4];
            char rest;
            const std::string ascii = utf8(text::slice(text, *r));
            // The strict form: four parts up to 255 without leading zeros.
            if (std::sscanf(ascii.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &rest) != 4)
                return;
            bool strict = true;
            for (unsigned part : parts) strict = strict && part <= 255;
            for (size_t i = 0; i + 1 < ascii.size(); ++i)
                if (ascii[i] == '0' && (i == 0 || ascii[i - 1] == '.') && ascii[i + 1] != '.') strict = false;
            if (strict && ascii.find_first_not_of("0123456789.") == std::string::npos)
                expected.emplace_back(text::slice(text, *r));
        });
        addresses += expected.size();
        const auto found = ContactPatterns::find(index, {Category::ip});
        EXPECT_EQ(describe(textsOf(text, found, Category::ip)), describe(expected)) << utf8(text);
    }
    EXPECT_GE(addresses, 150u);
}

TEST(ContactPatterns, SpelledEmailAddresses)
{
    expectTable(Category::email, {
        {u"max.muster at firma punkt de", {u"max.muster at firma punkt de"}},
        {u"Write to anna [at] example [dot] co (dot) uk!", {u"anna [at] example [dot] co (dot) uk"}},
        {u"j\u00F6rg \u00E4t beispiel punkt de", {u"j\u00F6rg \u00E4t beispiel punkt de"}},
        {u"ANNA AT EXAMPLE DOT COM", {u"ANNA AT EXAMPLE DOT COM"}},
        {u"meet at noon, look at example.com, a at b dot", {}},
        {u"max \u00C4T beispiel punkt de, x (at) y [dot] z, attic at home", {u"max \u00C4T beispiel punkt de", u"x (at) y [dot] z"}},
    });
}

TEST(ContactPatterns, CategoriesSwitchTheirParts)
{
    const std::u16string text = u"10.0.0.1 or anna at example dot com";
    EXPECT_TRUE(ContactPatterns::find(text, {}).empty());
    EXPECT_TRUE(ContactPatterns::find(text, {Category::url, Category::phone}).empty());
    const auto both = ContactPatterns::find(text, {Category::email, Category::ip});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(both[0].isAutomatic(Category::ip));
    EXPECT_EQ(both[0].range, (TextRange{0, 8}));
    EXPECT_TRUE(both[1].isAutomatic(Category::email));
    EXPECT_EQ(both[1].range, (TextRange{12, 23}));
}

} // namespace
} // namespace hushmark
