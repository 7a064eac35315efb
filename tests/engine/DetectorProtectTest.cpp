// The pattern detectors seen through protect: each hit arrives with its category,
// confidence and method, and overlapping hits resolve by category priority.
#include "core/engine/Redactor.h"

#include "engine/DetectorTestSupport.h"
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

// Every category of the pattern detectors; names and organizations stay off so that
// the name tagger has no say.
CategorySet patternCategories()
{
    CategorySet all = CategorySet::all();
    all.erase(Category::person);
    all.erase(Category::organization);
    all.erase(Category::secret);
    return all;
}

Protection protect(std::u16string_view text)
{
    return Redactor::protect(text, {}, patternCategories(), {}, {}, {}, false, testing::silentTagger());
}

struct Expected {
    std::u16string text;
    std::u16string match;
    Finding finding;
};

TEST(DetectorProtect, EachDetectorArrivesWithItsFinding)
{
    const Finding pattern = {u"", u"High", u"Pattern"};
    const Finding context = {u"", u"Medium", u"Context"};
    auto with = [](Finding f, const char16_t* category) {
        f.category = category;
        return f;
    };
    const std::vector<Expected> cases = {
        {u"Mail anna@example.com today", u"anna@example.com", with(pattern, u"email")},
        {u"Write max.muster at firma punkt de", u"max.muster at firma punkt de", with(pattern, u"email")},
        {u"See https://example.com/a.", u"https://example.com/a", with(pattern, u"url")},
        {u"Visit shop.example.de now", u"shop.example.de", with(pattern, u"url")},
        {u"Lieferung an Hauptstra\u00DFe 5, 10115 Berlin.", u"Hauptstra\u00DFe 5, 10115 Berlin", with(context, u"address")},
        {u"Card 4111 1111 1111 1111 declined", u"4111 1111 1111 1111", with(pattern, u"card")},
        {u"SSN: 123-45-6789", u"123-45-6789", with(context, u"identifier")},
        {u"Kundennummer: KD-2023-0042", u"KD-2023-0042", with(context, u"identifier")},
        {u"am 15. M\u00E4rz 2024", u"15. M\u00E4rz 2024", with(context, u"date")},
        {u"call +49 30 1234567", u"+49 30 1234567", with(context, u"phone")},
        {u"IBAN DE89 3704 0044 0532 0130 00", u"DE89 3704 0044 0532 0130 00", with(pattern, u"iban")},
        {u"Preis \u20AC1.234,56 netto", u"\u20AC1.234,56", with(pattern, u"amount")},
        {u"Salary: 85k", u"85k", with(context, u"amount")},
        {u"Server 10.0.0.1 is down", u"10.0.0.1", with(pattern, u"ip")},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        const Protection p = protect(c.text);
        ASSERT_EQ(p.count, 1);
        EXPECT_EQ(utf8(text::slice(c.text, p.sourceRanges[0])), utf8(c.match));
        EXPECT_EQ(utf8(p.findings[0].category), utf8(c.finding.category));
        EXPECT_EQ(utf8(p.findings[0].confidence), utf8(c.finding.confidence));
        EXPECT_EQ(utf8(p.findings[0].method), utf8(c.finding.method));
    }
}

TEST(DetectorProtect, OverlapsResolveByPriority)
{
    // A link that holds an e-mail address is one link.
    const std::u16string link = u"https://x.example.com/a:anna@example.org";
    const Protection l = protect(link);
    ASSERT_EQ(l.count, 1);
    EXPECT_EQ(l.findings[0].category, u"url");
    EXPECT_EQ(l.sourceRanges[0], (TextRange{0, int32_t(link.size())}));

    // A labelled date is a date, not a phone number.
    const Protection d = protect(u"Tel: 12.03.2024");
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.findings[0].category, u"date");

    // The IBAN wins over the phone number found in its digits.
    const Protection i = protect(u"DE89 3704 0044 0532 0130 00");
    ASSERT_EQ(i.count, 1);
    EXPECT_EQ(i.findings[0].category, u"iban");

    // Also when a line break runs through it: nothing of it stays readable.
    const Protection broken = protect(u"IBAN GB21 BARC\n2000 5173 9048 12");
    EXPECT_EQ(broken.text, u"IBAN [IBAN_1]");
}

TEST(DetectorProtect, DisabledCategoriesStayVisible)
{
    const std::u16string text = u"anna@example.com, 10.0.0.1, +49 30 1234567";
    CategorySet onlyIp{Category::ip};
    const Protection p = Redactor::protect(text, {}, onlyIp, {}, {}, {}, false, testing::silentTagger());
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.findings[0].category, u"ip");
}

TEST(DetectorProtect, HitsNeverSplitACharacter)
{
    // The joiner after the card number and the emoji before it belong to whole
    // characters; the replaced text keeps both intact around the token.
    const std::u16string text = u"\U0001F600 4111111111111111\u200D\U0001F600";
    const Protection p = protect(text);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.sourceRanges[0], (TextRange{3, 17}));
    EXPECT_EQ(p.text.substr(0, 3), u"\U0001F600 ");
    EXPECT_EQ(p.text.substr(p.text.size() - 2), u"\U0001F600");
}

} // namespace
} // namespace hushmark
