#include "EngineTestSupport.h"

#include "core/engine/RedactorSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace hushmark;
using namespace hushmark::testing;
using Evidence = RedactionCandidate::Evidence;

namespace {

RedactionCandidate automatic(int32_t location, int32_t length, Category c, Evidence e = Evidence::structured)
{
    return RedactionCandidate::automatic({location, length}, c, e);
}

std::vector<TextRange> rangesOf(const std::vector<RedactionCandidate>& cs)
{
    std::vector<TextRange> out;
    for (const auto& c : cs) out.push_back(c.range);
    return out;
}

} // namespace

TEST(Selection, HigherPriorityWinsTheSameRange)
{
    const std::u16string text = u"write to anna@example.com today";
    GlossaryRule r = rule({u"x"}, ReplacementMode::code, u"X");
    struct Row {
        RedactionCandidate a, b;
        Category winner;
        bool glossaryWins;
    } rows[] = {
        {automatic(9, 16, Category::person, Evidence::linguistic), automatic(9, 16, Category::email), Category::email, false},
        {automatic(9, 16, Category::email), automatic(9, 16, Category::url), Category::url, false},
        {automatic(9, 16, Category::address), RedactionCandidate::glossary({9, 16}, &r), Category::person, true},
        {automatic(9, 16, Category::ip), automatic(9, 16, Category::secret), Category::secret, false},
        {automatic(9, 16, Category::phone), automatic(9, 16, Category::date), Category::date, false},
        {automatic(9, 16, Category::amount), automatic(9, 16, Category::phone), Category::phone, false},
        {automatic(9, 16, Category::person), automatic(9, 16, Category::organization), Category::organization, false},
    };
    for (const auto& row : rows) {
        auto selected = Redactor::select(text, {row.a, row.b}, {});
        ASSERT_EQ(selected.size(), 1u);
        if (row.glossaryWins) EXPECT_TRUE(selected[0].isGlossary());
        else EXPECT_TRUE(selected[0].isAutomatic(row.winner)) << rawValue(row.winner);
    }
}

TEST(Selection, TieBreaksLongerThenEarlierThenEvidence)
{
    const std::u16string text = u"0123456789abcdef";
    auto longer = Redactor::select(text, {automatic(2, 3, Category::date), automatic(1, 5, Category::date)}, {});
    EXPECT_EQ(rangesOf(longer), (std::vector<TextRange>{{1, 5}}));

    auto earlier = Redactor::select(text, {automatic(4, 4, Category::date), automatic(2, 4, Category::date)}, {});
    EXPECT_EQ(rangesOf(earlier), (std::vector<TextRange>{{2, 4}}));

    auto evidence = Redactor::select(
        text, {automatic(2, 4, Category::date, Evidence::contextual), automatic(2, 4, Category::date, Evidence::structured)}, {});
    ASSERT_EQ(evidence.size(), 1u);
    EXPECT_EQ(evidence[0].evidence, Evidence::structured);
}

TEST(Selection, FillerIsCutToTrimmedUncoveredPieces)
{
    // A strict hit around an accepted match yields one piece on each side, trimmed.
    const std::u16string text = u"Anna  Maria  Schmidt";
    auto selected = Redactor::select(
        text, {automatic(0, 20, Category::person, Evidence::strict), automatic(6, 5, Category::date)}, {});
    EXPECT_EQ(rangesOf(selected), (std::vector<TextRange>{{0, 4}, {6, 5}, {13, 7}}));
    EXPECT_EQ(selected[0].evidence, Evidence::strict);
    EXPECT_EQ(selected[2].evidence, Evidence::strict);

    // A model span is a filler too, unless it is a secret.
    auto model = Redactor::select(
        text, {automatic(0, 20, Category::person, Evidence::model), automatic(0, 4, Category::date)}, {});
    EXPECT_EQ(rangesOf(model), (std::vector<TextRange>{{0, 4}, {6, 14}}));

    auto secret = Redactor::select(
        text, {automatic(0, 20, Category::secret, Evidence::model), automatic(0, 4, Category::person)}, {});
    EXPECT_EQ(rangesOf(secret), (std::vector<TextRange>{{0, 20}}));
}

TEST(Selection, AllowlistDropsBeforeTakingText)
{
    const std::u16string text = u"mail anna@example.com now";
    const TextRange email{5, 16};
    // The allowlisted e-mail frees its text for a lower-priority overlapping candidate.
    auto selected = Redactor::select(
        text, {automatic(5, 16, Category::email), automatic(5, 4, Category::person)}, {u" anna@example.com "});
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(selected[0].isAutomatic(Category::person));

    // Case must match exactly; secrets are never allowlisted.
    EXPECT_EQ(Redactor::select(text, {automatic(5, 16, Category::email)}, {u"Anna@example.com"}).size(), 1u);
    EXPECT_EQ(Redactor::select(text, {automatic(5, 16, Category::secret)}, {u"anna@example.com"}).size(), 1u);
    // Canonically equivalent spellings are the same entry.
    const std::u16string composed = u"Jos\u00e9 came";
    EXPECT_TRUE(Redactor::select(composed, {automatic(0, 4, Category::person)}, {u"Jose\u0301"}).empty());
    (void)email;
}

TEST(Selection, AllowlistNeedsAWholeWord)
{
    const std::u16string text = u"Annabel";
    EXPECT_EQ(Redactor::select(text, {automatic(0, 4, Category::person)}, {u"Anna"}).size(), 1u);
}

// Clusters (runs of overlapping candidates) are selected one by one, in pieces side by
// side on a long text: the same as ranking every candidate at once. The candidates lie
// dense in some stretches and sparse in others, of every kind of evidence, fillers cut
// around accepted matches, allowlisted words among them, and clusters of one unit's
// spacing up to a few hundred candidates.
TEST(Selection, ClustersInPiecesChooseAsTheWhole)
{
    std::u16string text;
    while (text.size() < 40000) text += u"Anna Maria  Schmidt, Jose\u0301 at 12.04.2024 paid 300 \u20ac to Anna. ";
    GlossaryRule r = rule({u"x"}, ReplacementMode::tag, u"client");
    const Category kinds[] = {Category::person, Category::organization, Category::date, Category::amount,
                              Category::email, Category::phone};
    const Evidence evidences[] = {Evidence::strict,     Evidence::custom,     Evidence::structured,
                                  Evidence::contextual, Evidence::linguistic, Evidence::model};
    const auto insideCluster = [&](int32_t at) { return at < int32_t(text.size()) && text[size_t(at)] == u'\u0301'; };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        std::vector<RedactionCandidate> candidates;
        for (int32_t at = 0; at < int32_t(text.size());) {
            const bool dense = (at / 3000) % 2 == 0;
            const int32_t length = 1 + int32_t(rng() % (dense ? 40 : 9));
            const int32_t end = std::min(int32_t(text.size()), at + length);
            if (!insideCluster(at) && !insideCluster(end)) {
                if (rng() % 9 == 0) {
                    candidates.push_back(RedactionCandidate::glossary({at, end - at}, &r));
                } else {
                    const Category kind = kinds[rng() % std::size(kinds)];
                    candidates.push_back(automatic(at, end - at, kind, evidences[rng() % std::size(evidences)]));
                }
            }
            at += dense ? 1 + int32_t(rng() % 4) : 5 + int32_t(rng() % 40);
        }
        // Gathered job by job: a few runs in order of location.
        std::stable_partition(candidates.begin(), candidates.end(),
                              [&](const RedactionCandidate& c) { return c.range.location % 3 == 0; });
        for (const std::vector<std::u16string>& allowlist : {std::vector<std::u16string>{}, {u"Anna", u"Jos\u00e9"}}) {
            const auto whole = Redactor::select(text, candidates, allowlist, Redactor::SelectionScope::whole);
            ASSERT_GT(whole.size(), 1000u);
            EXPECT_EQ(Redactor::select(text, candidates, allowlist), whole) << seed;
            EXPECT_EQ(Redactor::select(text, candidates, allowlist, Redactor::SelectionScope::byCluster, text.size()),
                      whole)
                << seed;
        }
    }
}

TEST(SecretMerge, OverlapsJoinTouchingSpansDoNot)
{
    GlossaryRule r = rule({u"x"}, ReplacementMode::code, u"X");
    auto merged = Redactor::mergingSecretSpans({
        automatic(10, 5, Category::secret),
        RedactionCandidate::glossary({12, 8}, &r),  // overlaps: absorbed
        automatic(20, 3, Category::person),          // touches the cluster's end: separate
        automatic(0, 3, Category::date),
    });
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].range, (TextRange{0, 3}));
    EXPECT_TRUE(merged[1].isAutomatic(Category::secret));
    EXPECT_EQ(merged[1].range, (TextRange{10, 10}));
    EXPECT_EQ(merged[1].evidence, Evidence::structured);
    EXPECT_TRUE(merged[2].isAutomatic(Category::person));

    // Without a secret the list comes back unchanged, in its gathered order.
    std::vector<RedactionCandidate> plain = {automatic(9, 1, Category::date), automatic(0, 1, Category::date)};
    EXPECT_EQ(Redactor::mergingSecretSpans(plain), plain);
}

// Candidates come job by job, mostly in runs of ascending location: sorting merges the
// runs, or sorts many runs in pieces on a long text. Whatever the order given, the same
// candidates at distinct locations merge and select alike, on one thread or on several.
TEST(SecretMerge, TheOrderGivenAndTheThreadsChangeNothing)
{
    constexpr int32_t kCount = 6000;
    const std::u16string text(size_t(kCount) * 4, u'x');
    std::vector<RedactionCandidate> inOrder;
    const Category kinds[] = {Category::person, Category::date, Category::secret, Category::email, Category::amount};
    std::mt19937 rng(3);
    for (int32_t i = 0; i < kCount; ++i)
        inOrder.push_back(automatic(i * 4, 1 + int32_t(rng() % 6), kinds[rng() % std::size(kinds)]));
    std::vector<RedactionCandidate> inRuns;  // forty runs, each in order
    for (int32_t run = 0; run < 40; ++run)
        for (int32_t i = run; i < kCount; i += 40) inRuns.push_back(inOrder[size_t(i)]);
    std::vector<RedactionCandidate> shuffled = inOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);

    const auto expected = Redactor::mergingSecretSpans(inOrder, 0);
    ASSERT_LT(expected.size(), inOrder.size()) << "some secrets absorb their neighbours";
    const auto expectedSelection = Redactor::select(text, expected, {});
    for (const auto* given : {&inRuns, &shuffled}) {
        for (size_t units : {size_t(0), text.size()}) {
            const auto merged = Redactor::mergingSecretSpans(*given, units);
            EXPECT_EQ(merged, expected) << units;
            EXPECT_EQ(Redactor::select(text, merged, {}), expectedSelection) << units;
            std::vector<RedactionCandidate> reversed(merged.rbegin(), merged.rend());
            EXPECT_EQ(Redactor::select(text, reversed, {}), expectedSelection) << units;
        }
    }
}

TEST(Glossary, WordBoundaryRule)
{
    struct Row {
        const char* text;
        std::vector<TextRange> expected;
    } rows[] = {
        {"Anna", {{0, 4}}},
        {"_Anna and Anna", {{10, 4}}},
        {"Annas Anna.", {{6, 4}}},
        {"ANNA anna", {{0, 4}, {5, 4}}},
        {"Anna\xCC\x81 Anna", {{6, 4}}},          // a combining mark joins the word
        {"1Anna Anna2 (Anna)", {{13, 4}}},
        {"Anna_x x_Anna", {}},
        {"\xE2\x85\xAB" "Anna", {}},                  // a number of category Nl touches the word
    };
    for (const auto& row : rows) {
        Protection p = protectWith(u(row.text), {rule({u"  anna "}, ReplacementMode::tag, u"person")});
        EXPECT_EQ(p.sourceRanges, row.expected) << row.text;
    }
    EXPECT_EQ(protectWith(u"a  b", {rule({u"  "}, ReplacementMode::tag, u"x")}).count, 0);
    EXPECT_EQ(protectWith(u"", {rule({u"a"}, ReplacementMode::tag, u"x")}).count, 0);
}

TEST(Glossary, OverlappingOccurrencesAreStillFound)
{
    // "aa" in "aaa b aa": the first occurrence is rejected (followed by a letter), the
    // search resumes one character later and accepts nothing there either; the last stands.
    Protection p = protectWith(u"aaa b aa", {rule({u"aa"}, ReplacementMode::tag, u"x")});
    EXPECT_EQ(p.sourceRanges, (std::vector<TextRange>{{6, 2}}));
}

TEST(Glossary, FirstRuleWinsTheSameRangeAndDisabledRulesSleep)
{
    auto first = rule({u"Acme"}, ReplacementMode::code, u"BLUE");
    auto second = rule({u"acme"}, ReplacementMode::code, u"GREEN");
    auto off = rule({u"Globex"}, ReplacementMode::code, u"RED", false);
    Protection p = protectWith(u"Acme and Globex", {first, second, off});
    EXPECT_EQ(p.text, u"BLUE and Globex");
    EXPECT_EQ(p.mapping.at(u"BLUE"), u"Acme");
}

TEST(Glossary, CaseFoldingKeepsTheFoundLength)
{
    Protection p = protectWith(u"Die STRASSE ist lang", {rule({u"stra\u00dfe"}, ReplacementMode::tag, u"place")});
    ASSERT_EQ(p.sourceRanges.size(), 1u);
    EXPECT_EQ(p.sourceRanges[0], (TextRange{4, 7}));
    EXPECT_EQ(p.text, u"Die [PLACE_1] ist lang");
}

TEST(Glossary, CanonicallyEquivalentSpellingsMatch)
{
    struct Row {
        std::u16string alias;
        std::u16string text;
        std::vector<TextRange> expected;
    } rows[] = {
        // Composed alias, decomposed text: the match covers the text's own units.
        {u"M\u00FCller", u"Herr Mu\u0308ller kommt", {{5, 7}}},
        {u"m\u00FCller", u"MU\u0308LLER und Mu\u0308llerin", {{0, 7}}},
        // Decomposed alias, composed text.
        {u"Mu\u0308ller", u"Frau M\u00FCller", {{5, 6}}},
        // A mark after the decomposed word still joins it; no pattern syntax, no other letters.
        {u"M\u00FCller", u"Mu\u0308ller\u0301 Muller", {}},
        {u"M.ller", u"Mu\u0308ller M\u00FCller", {}},
        // Mixed: one composed and one decomposed occurrence in one text.
        {u"Jos\u00E9", u"Jose\u0301 and Jos\u00E9.", {{0, 5}, {10, 4}}},
    };
    for (const auto& row : rows) {
        const Protection p = protectWith(row.text, {rule({row.alias}, ReplacementMode::tag, u"person")});
        EXPECT_EQ(p.sourceRanges, row.expected) << utf8(row.text);
    }
}

TEST(ModelSpans, InvalidSpansAreIgnored)
{
    const std::u16string text = u"Hi \U0001F468\u200D\U0001F469\u200D\U0001F467 there Bob";  // a family emoji
    const int32_t bob = int32_t(text.size()) - 3;
    Protection p = protectWith(text, {},
                               {{{3, 2}, Category::person},          // ends inside the emoji sequence
                                {{bob, 0}, Category::person},        // empty
                                {{bob, 4}, Category::person},        // runs past the end
                                {{-1, 2}, Category::person},
                                {{bob, 3}, Category::person}});
    EXPECT_EQ(p.sourceRanges, (std::vector<TextRange>{{bob, 3}}));
    EXPECT_EQ(p.findings[0], (Finding{u"person", u"Medium", u"Local model"}));
}

TEST(ModelSpans, DisabledCategoryIsDropped)
{
    Protection p = Redactor::protect(u"Bob", {}, CategorySet{Category::email}, {}, {{{0, 3}, Category::person}}, {},
                                     false, silentTagger());
    EXPECT_EQ(p.count, 0);
}

TEST(Protect, GlossaryMatchOverlappingASecretBecomesOneSecret)
{
    const std::u16string text = u"key Acme-Corp-9f8e7d end";
    Protection p = protectWith(text, {rule({u"Acme"}, ReplacementMode::code, u"BLUE")},
                               {{{6, 14}, Category::secret}});
    EXPECT_EQ(p.text, u"key [SECRET] end");
    EXPECT_EQ(p.sourceRanges, (std::vector<TextRange>{{4, 16}}));
    ASSERT_EQ(p.findings.size(), 1u);
    EXPECT_EQ(p.findings[0].category, u"secret");
    EXPECT_TRUE(p.mapping.empty());
    EXPECT_EQ(p.restore(u"[SECRET] BLUE"), u"[SECRET] BLUE");
}

TEST(Protect, NoMatchesGivesTheInputBack)
{
    Protection p = protectWith(u"nothing to see", {});
    EXPECT_EQ(p.text, u"nothing to see");
    EXPECT_EQ(p.count, 0);
    EXPECT_TRUE(p.ranges.empty() && p.sourceRanges.empty() && p.findings.empty() && p.mapping.empty());
}

TEST(Protect, RangesPointAtTokensAndGapsAreVerbatim)
{
    const std::u16string text = u"Zo\u00eb met Zoe\u0308 and \U0001F600 Zo\u00eb\r\nbye";
    Protection p = protectWith(text, {rule({u"Zo\u00eb", u"Zoe\u0308"}, ReplacementMode::tag, u"person")});
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.text, u"[PERSON_1] met [PERSON_2] and \U0001F600 [PERSON_1]\r\nbye");
    for (size_t i = 0; i < p.ranges.size(); ++i)
        EXPECT_EQ(text::slice(p.text, p.ranges[i]), i == 1 ? u"[PERSON_2]" : u"[PERSON_1]");
    EXPECT_EQ(p.restore(p.text), text);
}
