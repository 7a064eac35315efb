/*
 * Feeds short English and German texts to StrictDetection::find and compares the hits, as pairs of
 * matched text and category, with an exact list, so order and repeats count as much as content.
 * The strictIn helpers do the calling and converting for the tests; the shorter one passes a
 * FakeNameTagger that was given no ranges, so its tests are about the patterns. Later tests hand
 * in a tagger with fixed ranges, and the last one uses the built-in tagger.
 */
#include "core/engine/StrictDetection.h"
#include "core/engine/Unicode.h"
#include "engine/FakeNameTagger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hushmark {
namespace {

using testing::FakeNameTagger;
using Hits = std::vector<std::pair<std::string, Category>>;

// Slices each candidate's range out of the text and keeps it as UTF-8 beside its category.
// Evidence and method are checked here, so each test that goes through this helper checks the
// labels of its hits too.
Hits strictIn(const std::u16string& text, CategorySet enabled, const NameTagger& tagger)
{
    Hits out;
    for (const RedactionCandidate& c : StrictDetection::find(text, enabled, tagger)) {
        EXPECT_EQ(c.evidence, RedactionCandidate::Evidence::strict);
        EXPECT_EQ(c.finding().method, u"Strict");
        out.emplace_back(text::toUtf8(text::slice(text, c.range)), c.category());
    }
    return out;
}

// The temporary tagger lives until the call has returned, which is long enough because Hits owns
// its strings.
Hits strictIn(const char* utf8, CategorySet enabled)
{
    return strictIn(text::fromUtf8(utf8), enabled, FakeNameTagger());
}

struct Case {
    const char* text;
    Category category;  // the only category switched on
    Hits expected;
};

constexpr Category Org = Category::organization;
constexpr Category Person = Category::person;
constexpr Category Address = Category::address;
constexpr Category Id = Category::identifier;
constexpr Category Amount = Category::amount;

// Each row switches on one category, so patterns of other categories cannot add to its list. Hits
// come pattern by pattern, and by place within a pattern: the Konto row gives DE-1234567 from
// pattern 8, then 12345 and DE-1234567 from pattern 9. One range may thus appear twice, since find
// does not merge repeats.
TEST(StrictDetection, TheTenPatterns)
{
    const Case cases[] = {
        // 1: a company after a label
        {"Employer: Acme Tools & Co", Org, {{"Acme Tools & Co", Org}}},
        {"Spedition = 3M Logistik", Org, {{"3M Logistik", Org}}},
        {"employer acme", Org, {}},
        // 2: a camel-case word
        {"We deploy with GitLab daily.", Org, {{"GitLab", Org}}},
        {"iPhone and GITLAB and Gitlab", Org, {}},
        // 3: capitalised words in a row, with particles
        {"Ludwig van Beethoven and Anna Berg met.", Person, {{"Ludwig van Beethoven", Person}, {"Anna Berg", Person}}},
        {"Anna went home.", Person, {}},
        {"mail@Anna Berg", Person, {}},
        // 4: after a greeting or a request
        {"ask Tom about it", Person, {{"Tom", Person}}},
        {"Liebe Lea,", Person, {{"Liebe Lea", Person}, {"Lea", Person}}},  // patterns 3 and 4
        {"Hello: anna", Person, {}},
        // 5: on the line after a closing word
        {"Thanks,\n  Anna", Person, {{"Anna", Person}}},
        {"Gr\u00fc\u00dfe\nJan|", Person, {{"Jan", Person}}},
        {"Danke\nJan und Lea", Person, {{"Jan", Person}}},
        {"Danke\nJan.", Person, {}},
        // 6 and 7: street addresses
        {"Ship to 221b Baker Street, London today", Address, {{"221b Baker Street, London", Address}}},
        {"Sie wohnt Musterstra\u00dfe 12, 10115 Berlin.", Address, {{"Musterstra\u00dfe 12, 10115 Berlin", Address}}},
        {"Am Lindenweg 5a", Address, {{"Am Lindenweg 5a", Address}}},
        {"am Lindenweg 5a", Address, {{"Lindenweg 5a", Address}}},
        {"Baker Street without number", Address, {}},
        // 8 and 9: identifiers
        {"See ABC-12345/X1 please", Id, {{"ABC-12345/X1", Id}}},
        {"AB-1 and ab-12345", Id, {}},
        {"Ticket #12345 and Konto: DE-1234567", Id, {{"DE-1234567", Id}, {"12345", Id}, {"DE-1234567", Id}}},
        {"Vertragsnummer 987654", Id, {{"987654", Id}}},
        {"booking 12", Id, {}},
        // 10: salaries: a blank right after the keyword, no percent sign after the number
        {"salary is 85k", Amount, {{"85k", Amount}}},
        {"Gehalt betr\u00e4gt 45.000,50 brutto", Amount, {{"45.000,50", Amount}}},
        {"Gehalt 4.500", Amount, {}},
        {"Salary: 85k", Amount, {}},
        {"pay of 50%", Amount, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(strictIn(c.text, {c.category}), c.expected) << c.text;
}

// The salary stands first in the text, yet 12345 is listed before 90k, because hits follow the
// order of the patterns. Acme and Anna Berg are left out as their categories are off, and an empty
// set gives no hits.
TEST(StrictDetection, OnlyEnabledPatternsRunAndTheyKeepTheirOrder)
{
    const char* text = "Salary 90k, ticket 12345, employer: Acme, Anna Berg";
    EXPECT_EQ(strictIn(text, {Category::amount, Category::identifier}),
              (Hits{{"12345", Id}, {"90k", Amount}}));
    EXPECT_EQ(strictIn(text, {}), Hits{});
}

// Ranges are start and length, so {18, 4} is "Anna". The tagger offers her in the second call as
// well, but person is off and she is dropped. One run of the tagger serves both address and
// organization.
TEST(StrictDetection, TaggerRunsOnlyForNamesPlacesAndOrganizations)
{
    const std::u16string text = u"Ticket 12345 from Anna in Berlin at Acme";
    const FakeNameTagger tagger({{{18, 4}, NameKind::person},
                                 {{26, 6}, NameKind::place},
                                 {{36, 4}, NameKind::organization}});
    EXPECT_EQ(strictIn(text, {Category::identifier, Category::amount}, tagger), (Hits{{"12345", Id}}));
    EXPECT_EQ(tagger.calls, 0);

    // Tagger hits come after every pattern hit; places count as addresses.
    EXPECT_EQ(strictIn(text, {Category::identifier, Category::address, Category::organization}, tagger),
              (Hits{{"12345", Id}, {"Berlin", Address}, {"Acme", Org}}));
    EXPECT_EQ(tagger.calls, 1);
    EXPECT_TRUE(tagger.lastHints.empty());
}

// The range {6, 1} ends at unit 7, between the e and its combining accent, and is dropped; {6, 6}
// takes in e, accent and "mile" and stays.
TEST(StrictDetection, ShortOrSplitCharacterRangesAreDropped)
{
    const std::u16string text = u"A met e\u0301mile and \U0001F469\u200D\U0001F4BB.";
    const FakeNameTagger tagger({{{0, 1}, NameKind::person},     // one letter
                                 {{6, 1}, NameKind::person},     // splits e + combining accent
                                 {{6, 6}, NameKind::person},     // whole word
                                 {{16, 2}, NameKind::person}});  // half of a ZWJ sequence
    EXPECT_EQ(strictIn(text, {Category::person}, tagger), (Hits{{"e\u0301mile", Person}}));
}

// The person in the sentence is not expected, because only address and organization are switched
// on.
TEST(StrictDetection, BuiltInTaggerFillsThePass)
{
    const std::u16string text = text::fromUtf8("Wir fahren mit Herrn M\u00fcller nach Hamburg zur Siemens AG.");
    EXPECT_EQ(strictIn(text, {Category::address, Category::organization}, NameTagger::builtIn()),
              (Hits{{"Hamburg", Address}, {"Siemens AG", Org}}));
}

} // namespace
} // namespace hushmark
