#include "core/engine/ContactPatterns.h"

#include "engine/DetectorTestSupport.h"

#include <gtest/gtest.h>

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
