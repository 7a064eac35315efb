#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace hushmark;
using namespace hushmark::testing;

namespace {

const std::u16string kSource = u"Bob met Ann. Bob paid Acme. See SECRETVALUE";

Protection scan()
{
    // Bob and Ann by a tag rule, Acme by a code rule, the key by a model secret.
    return protectWith(kSource,
                       {rule({u"Bob", u"Ann"}, ReplacementMode::tag, u"person"),
                        rule({u"Acme"}, ReplacementMode::code, u"BLUE")},
                       {{{32, 11}, Category::secret}});
}

} // namespace

TEST(Review, ScanShape)
{
    Protection p = scan();
    ASSERT_EQ(p.text, u"[PERSON_1] met [PERSON_2]. [PERSON_1] paid BLUE. See [SECRET]");
    ASSERT_EQ(p.count, 5);
}

TEST(Review, PermitsChange)
{
    Protection p = scan();
    EXPECT_TRUE(p.permitsChange(0));
    EXPECT_TRUE(p.permitsChange(3));
    EXPECT_FALSE(p.permitsChange(4));  // a secret
    EXPECT_FALSE(p.permitsChange(-1));
    EXPECT_FALSE(p.permitsChange(5));
    Protection masked = protectWith(u"Acme", {rule({u"Acme"}, ReplacementMode::mask, u"")});
    EXPECT_FALSE(masked.permitsChange(0));
}

TEST(Review, EachDecision)
{
    const Protection p = scan();
    struct Row {
        const char* name;
        ReviewDecisions decisions;
        std::u16string text;
        int32_t count;
    } rows[] = {
        {"none", {}, p.text, 5},
        {"approve", {{0, ReviewDecision::approve()}}, p.text, 5},
        {"mask", {{1, ReviewDecision::mask()}}, u"[PERSON_1] met [REDACTED]. [PERSON_1] paid BLUE. See [SECRET]", 5},
        {"visible", {{1, ReviewDecision::visible()}}, u"[PERSON_1] met Ann. [PERSON_1] paid BLUE. See [SECRET]", 4},
        {"re-tag one of two", {{2, ReviewDecision::tagAs(Category::person)}},
         u"[PERSON_1] met [PERSON_2]. [PERSON_3] paid BLUE. See [SECRET]", 5},
        {"re-tag as secret", {{0, ReviewDecision::tagAs(Category::secret)}},
         u"[SECRET] met [PERSON_2]. [PERSON_1] paid BLUE. See [SECRET]", 5},
        {"secret ignores decisions", {{4, ReviewDecision::visible()}}, p.text, 5},
        {"index beyond the matches", {{9, ReviewDecision::mask()}}, p.text, 5},
    };
    for (const auto& row : rows) {
        Protection r = p.reviewed(kSource, row.decisions);
        EXPECT_EQ(r.text, row.text) << row.name;
        EXPECT_EQ(r.count, row.count) << row.name;
        EXPECT_EQ(r.sourceRanges, p.sourceRanges) << row.name;
        EXPECT_EQ(r.findings, p.findings) << row.name;
        for (size_t i = 0; i < r.ranges.size(); ++i) EXPECT_LE(r.ranges[i].end(), int32_t(r.text.size())) << row.name;
    }
}

TEST(Review, MappingFollowsTheDecisions)
{
    const Protection p = scan();
    Protection retag = p.reviewed(kSource, {{2, ReviewDecision::tagAs(Category::person)}});
    EXPECT_EQ(retag.mapping.at(u"[PERSON_1]"), u"Bob");
    EXPECT_EQ(retag.mapping.at(u"[PERSON_3]"), u"Bob");
    EXPECT_EQ(retag.restore(u"[PERSON_3] and [PERSON_1]"), u"Bob and Bob");

    Protection visible = p.reviewed(kSource, {{1, ReviewDecision::visible()}});
    EXPECT_FALSE(visible.mapping.contains(u"[PERSON_2]"));
    EXPECT_TRUE(visible.mapping.contains(u"BLUE"));
    EXPECT_TRUE(visible.warnings.empty());

    Protection secret = p.reviewed(kSource, {{0, ReviewDecision::tagAs(Category::secret)}});
    EXPECT_FALSE(secret.mapping.contains(u"[SECRET]"));
}

TEST(Review, RetagTakesANumberUnusedInInputAndOutput)
{
    const std::u16string source = u"[EMAIL_1] Bob Ann";
    Protection p = protectWith(source, {rule({u"Bob", u"Ann"}, ReplacementMode::tag, u"email")});
    ASSERT_EQ(p.text, u"[EMAIL_1] [EMAIL_2] [EMAIL_3]");
    Protection r = p.reviewed(source, {{0, ReviewDecision::tagAs(Category::email)}});
    EXPECT_EQ(r.text, u"[EMAIL_1] [EMAIL_4] [EMAIL_3]");
}

TEST(Review, VisibleMatchRevealingACodeNameDropsIt)
{
    // "Acme BLUE" is one alias; left visible, it shows the code name BLUE in the text.
    const std::u16string source = u"Acme and Acme BLUE";
    Protection p = protectWith(source, {rule({u"Acme"}, ReplacementMode::code, u"BLUE"),
                                        rule({u"Acme BLUE"}, ReplacementMode::tag, u"org")});
    ASSERT_EQ(p.text, u"BLUE and [ORG_1]");
    ASSERT_TRUE(p.mapping.contains(u"BLUE"));
    Protection r = p.reviewed(source, {{1, ReviewDecision::visible()}});
    EXPECT_EQ(r.text, u"BLUE and Acme BLUE");
    EXPECT_FALSE(r.mapping.contains(u"BLUE"));
    EXPECT_EQ(r.warnings, (std::vector<std::u16string>{u"An ambiguous code name was excluded from restoration."}));
}

TEST(Review, ShortSourceLeavesTheProtectionUnchanged)
{
    const Protection p = scan();
    EXPECT_EQ(p.reviewed(u"Bob", {{0, ReviewDecision::mask()}}), p);
}
