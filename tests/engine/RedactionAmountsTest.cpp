#include "core/engine/RedactionAmounts.h"

#include "engine/DetectorTestSupport.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using Evidence = RedactionCandidate::Evidence;

std::vector<std::u16string> amounts(std::u16string_view text, Evidence evidence)
{
    std::vector<std::u16string> out;
    for (const RedactionCandidate& c : RedactionAmounts::find(text, {0, int32_t(text.size())})) {
        EXPECT_TRUE(c.isAutomatic(Category::amount));
        if (c.evidence == evidence) out.emplace_back(text::slice(text, c.range));
    }
    return out;
}

TEST(RedactionAmounts, WithCurrency)
{
    const std::vector<DetectorCase> cases = {
        {u"\u20AC1.234,56", {u"\u20AC1.234,56"}},
        {u"It costs 5 euros.", {u"5 euros"}},
        {u"USD 1,000,000 and 3.5 Mio. EUR", {u"USD 1,000,000", u"3.5 Mio. EUR"}},
        {u"1.5 million dollars or CHF 1'250.50", {u"1.5 million dollars", u"CHF 1'250.50"}},
        {u"US$20, CA$ 15k, \u00A3300, 300\u00A0\u00A5, \u20B9 99", {u"US$20", u"CA$ 15k", u"\u00A3300", u"300\u00A0\u00A5", u"\u20B9 99"}},
        {u"\u20AC \u22125 and -3 Franken", {u"\u20AC \u22125", u"-3 Franken"}},
        {u"12\u202F345,00 \u20AC and 5EURO", {u"12\u202F345,00 \u20AC", u"5EURO"}},
        // Groups of three may change their separator.
        {u"\u20AC1.234,567", {u"\u20AC1.234,567"}},
        // The dollar prefixes are capitals only; no letter or digit may follow.
        {u"ca$20 5euros2 USD5x", {}},
        // A currency word before the number is a whole word before blanks, a sign and digits.
        {u"USD$5, US$ 7, EUR-5, euros\u00A0+3, Euro5, EURO.", {u"US$ 7", u"EUR-5", u"euros\u00A0+3", u"Euro5"}},
        // A longer number that goes on is not cut into an amount.
        {u"\u20AC1.2345 and \u20AC12.5.6", {}},
    };
    for (const DetectorCase& c : cases) {
        SCOPED_TRACE("text: \"" + utf8(c.text) + "\"");
        EXPECT_EQ(describe(amounts(c.text, Evidence::structured)), describe(c.expected));
    }
}

TEST(RedactionAmounts, AfterALabel)
{
    const std::vector<DetectorCase> cases = {
        {u"Salary: 85k", {u"85k"}},
        {u"Annual salary = 85,000.00 per year", {u"85,000.00"}},
        {u"Gehalt: 4.500,00; Verg\u00FCtung: 300", {u"4.500,00", u"300"}},
        {u"Outstanding balance:-120", {u"-120"}},
        {u"Kaufpreis: 1,5 Mio.", {u"1,5 Mio."}},
        {u"Budget: 12% and Umsatz: 3 \u2030 and revenue: 5x", {}},
        {u"Salary 85000 and presalary: 5", {}},
    };
    for (const DetectorCase& c : cases) {
        SCOPED_TRACE("text: \"" + utf8(c.text) + "\"");
        EXPECT_EQ(describe(amounts(c.text, Evidence::contextual)), describe(c.expected));
    }
}

TEST(RedactionAmounts, CurrencyHitsComeFirstAndTheRangeIsHonoured)
{
    const std::u16string text = u"Budget: \u20AC500 (was Budget: 400) and $7";
    const auto all = RedactionAmounts::find(text, {0, int32_t(text.size())});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(text::slice(text, all[0].range), u"\u20AC500");
    EXPECT_EQ(all[0].evidence, Evidence::structured);
    EXPECT_EQ(text::slice(text, all[1].range), u"$7");
    EXPECT_EQ(text::slice(text, all[2].range), u"400");
    EXPECT_EQ(all[2].evidence, Evidence::contextual);

    // Inside a part of the text, look-arounds still see the characters around it:
    // "5" glued to the "x" before the range is no amount.
    const std::u16string glued = u"x5 EUR";
    EXPECT_TRUE(RedactionAmounts::find(glued, {1, 5}).empty());
    EXPECT_EQ(RedactionAmounts::find(text, {0, 20}).size(), 1u);
}

} // namespace
} // namespace hushmark
