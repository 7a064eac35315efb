/*
 * Pins down the small value types and text conversions the engine is built on: category names and
 * order, how a candidate turns into a finding, the shape of a failed protection, equality of
 * review decisions, and the form of identifiers. The tests share no state and can run in any
 * order. The text tests first check short tables written by hand, then compare the project's own
 * conversions with ICU over generated input. A fast path that departs from ICU therefore fails
 * here even where no table row covers it.
 */
#include "EngineTestSupport.h"

#include "core/engine/Category.h"
#include "core/engine/RedactionCandidate.h"
#include "core/engine/ReviewDecision.h"
#include "core/engine/Text.h"
#include "core/engine/Uuid.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <random>

using namespace hushmark;
using Evidence = RedactionCandidate::Evidence;

TEST(Category, FixedOrderAndRawValues)
{
    // The number, the first and the last category are fixed, so adding one means changing both
    // counts of 13 here.
    ASSERT_EQ(kAllCategories.size(), 13u);
    EXPECT_EQ(kAllCategories.front(), Category::person);
    EXPECT_EQ(kAllCategories.back(), Category::amount);
    for (Category c : kAllCategories) EXPECT_EQ(categoryFromRaw(rawValue(c)), c);
    // Raw names are matched by case. "glossary" is a finding's category but has no Category value,
    // so it yields nothing too.
    EXPECT_EQ(categoryFromRaw("Person"), std::nullopt);
    EXPECT_EQ(categoryFromRaw("glossary"), std::nullopt);
    EXPECT_EQ(CategorySet::all().members().size(), 13u);
}

TEST(Finding, TableOverSourceAndEvidence)
{
    // Declared before the rows because they are given its address. The second row pairs this rule
    // with strict evidence and still expects High and Glossary: a glossary source outranks the
    // evidence, while for automatic candidates the evidence sets confidence and method.
    GlossaryRule r;
    struct Row {
        RedactionCandidate candidate;
        Finding expected;
    } rows[] = {
        {RedactionCandidate::glossary({0, 1}, &r), {u"glossary", u"High", u"Glossary"}},
        {{TextRange{0, 1}, RedactionCandidate::Source(&r), Evidence::strict}, {u"glossary", u"High", u"Glossary"}},
        {RedactionCandidate::automatic({0, 1}, Category::person, Evidence::strict), {u"person", u"Low", u"Strict"}},
        {RedactionCandidate::automatic({0, 1}, Category::secret, Evidence::custom), {u"secret", u"High", u"Custom format"}},
        {RedactionCandidate::automatic({0, 1}, Category::email, Evidence::structured), {u"email", u"High", u"Pattern"}},
        {RedactionCandidate::automatic({0, 1}, Category::phone, Evidence::contextual), {u"phone", u"Medium", u"Context"}},
        {RedactionCandidate::automatic({0, 1}, Category::person, Evidence::linguistic),
         {u"person", u"Medium", u"Natural Language"}},
        {RedactionCandidate::automatic({0, 1}, Category::ip, Evidence::model), {u"ip", u"Medium", u"Local model"}},
    };
    for (const auto& row : rows) EXPECT_EQ(row.candidate.finding(), row.expected);
}

TEST(Protection, ModelFailureShape)
{
    const Protection& p = Protection::modelFailure();
    EXPECT_TRUE(p.text.empty());
    EXPECT_EQ(p.count, 0);
    // The result carries no text and no ranges, so a failure can't be mistaken for protected
    // output; the single warning is all it says.
    EXPECT_TRUE(p.mapping.empty() && p.ranges.empty() && p.sourceRanges.empty() && p.findings.empty());
    ASSERT_EQ(p.warnings.size(), 1u);
    EXPECT_EQ(p.warnings[0], u"Model unavailable. Choose Standard in Settings or reinstall the model.");
    // Ties the prefix constant to the full message: rewording the start of one without the other
    // fails.
    EXPECT_TRUE(p.warnings[0].starts_with(kModelUnavailablePrefix));
}

TEST(ReviewDecision, TagComparesCategoryOnlyForTag)
{
    EXPECT_NE(ReviewDecision::tagAs(Category::person), ReviewDecision::tagAs(Category::email));
    EXPECT_EQ(ReviewDecision::tagAs(Category::email), ReviewDecision::tagAs(Category::email));
    // The category counts only for a tag, so a mask that happens to hold email equals a plain
    // mask.
    EXPECT_EQ((ReviewDecision{ReviewDecision::Kind::mask, Category::email}), ReviewDecision::mask());
    EXPECT_NE(ReviewDecision::approve(), ReviewDecision::visible());
}

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase)
{
    auto id = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(Uuid::parse(id->toString()), id);
    // One digit short, a missing hyphen made up for by an extra digit (still 36 characters), a
    // digit that is not hexadecimal, and braces.
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bd9cb-469f-a165-70867728950e0",
                            "0f8fad5b-d9cb-469f-a165-70867728950g", "{0f8fad5b-d9cb-469f-a165-70867728950e}"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    const Uuid a = Uuid::random(), b = Uuid::random();
    EXPECT_NE(a, b);
    // Index 14 opens the third group (8 + 1 + 4 + 1 characters precede it) and holds the version,
    // 4 for random identifiers.
    EXPECT_EQ(a.toString()[14], '4');
}

// UTF-8 for every length of encoding, with lone surrogates anywhere becoming U+FFFD.
TEST(Text, ToUtf8)
{
    // Surrogates in the wrong order give two replacement characters; of two leads before one
    // trail, only the first is lone. The literal before "b" is split because the hex escape would
    // otherwise take the b as another digit.
    const struct {
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"Anna", "Anna"},
        {u"\u00fc\u00df", "\xc3\xbc\xc3\x9f"},
        {u"\u20ac\uffff", "\xe2\x82\xac\xef\xbf\xbf"},
        {u"a\U0001F600b", "a\xf0\x9f\x98\x80" "b"},
        {std::u16string(1, char16_t(0xD83D)), "\xef\xbf\xbd"},
        {std::u16string{u'x', char16_t(0xDE00), u'y'}, "x\xef\xbf\xbdy"},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::toUtf8(c.text), c.utf8) << c.utf8;
    // Short texts are converted in one pass into room for three bytes a unit, long ones
    // measured first: at the longest encoding on either side of the limit, and with a
    // lone surrogate (three bytes of U+FFFD) last.
    for (size_t units : {4095, 4096, 4097}) {
        std::string expected;
        for (size_t i = 0; i < units; ++i) expected += "\xe2\x82\xac";
        EXPECT_EQ(text::toUtf8(std::u16string(units, u'\u20ac')), expected) << units;
        // The lone lead is the last unit, so there is nothing after it to pair with. It takes
        // three bytes like the euro sign it replaces, which keeps the total length equal.
        EXPECT_EQ(text::toUtf8(std::u16string(units - 1, u'\u20ac') + char16_t(0xD83D)),
                  expected.substr(0, expected.size() - 3) + "\xef\xbf\xbd")
            << units;
    }
    // Random units of every kind against ICU's own conversion, appended after what the
    // buffer already holds.
    std::mt19937 rng(3);
    // U+07FF is the last character of two bytes and U+0800 the first of three. Leads and trails
    // are drawn separately, so they meet both as pairs and alone.
    const char16_t kinds[] = {u'a', u'\n', u'\u00e9', u'\u07ff', u'\u0800', u'\u20ac', u'\uffff', char16_t(0xD83D),
                              char16_t(0xDE00), char16_t(0xDBFF), char16_t(0xDC00)};
    for (int round = 0; round < 2000; ++round) {
        std::u16string text(rng() % 40, u' ');
        // Mostly ASCII, so that runs of every length meet every other kind.
        for (char16_t& unit : text) unit = rng() % 3 ? char16_t(u' ' + rng() % 95) : kinds[rng() % std::size(kinds)];
        std::string expected;
        icu::UnicodeString(text.data(), int32_t(text.size())).toUTF8String(expected);
        // The leading "x" shows that appending keeps the buffer's earlier content.
        std::string appended = "x";
        text::appendUtf8(text, appended);
        ASSERT_EQ(appended, "x" + expected) << round;
        // The measured length must match to the byte, with lone surrogates counted as three.
        ASSERT_EQ(text::utf8Length(text), expected.size()) << round;
    }
}

// Lower case: ASCII by itself, everything else by the full case mapping.
TEST(Text, Lower)
{
    // The signs next to the letter ranges (@, [ and `) must stay as they are. U+0130 becomes two
    // units, so the result can be longer than the input.
    const struct {
        std::u16string text;
        std::u16string lower;
    } cases[] = {
        {u"", u""},
        {u"Anna-Lena O'BRIEN @ 12:Z[`]", u"anna-lena o'brien @ 12:z[`]"},
        {u"\u00c4RGER", u"\u00e4rger"},
        {u"\u0130stanbul", u"i\u0307stanbul"},
        {u"\u212Aelvin \u1E9E", u"kelvin \u00df"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::lower(c.text), c.lower) << text::toUtf8(c.text);
    // Latin-1 is lowered without ICU: every unit, alone and among capitals, as ICU lowers it.
    for (char16_t u = 1; u < 0x100; ++u) {
        // Adding 0x20 is not enough for the capitals' range: U+00D7, the multiplication sign, lies
        // among them and must not turn into U+00F7.
        for (const std::u16string& s : {std::u16string{u}, std::u16string{u'\u00C4', u, u'Z'}}) {
            icu::UnicodeString expected(s.data(), int32_t(s.size()));
            expected.toLower(icu::Locale::getRoot());
            EXPECT_EQ(text::lower(s), std::u16string(expected.getBuffer(), size_t(expected.length()))) << int(u);
        }
    }
}
