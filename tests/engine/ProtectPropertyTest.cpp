// Random texts, glossary rules and model spans through protect: the invariants of a
// protection must hold whatever the input.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace hushmark;
using namespace hushmark::testing;

namespace {

const std::vector<std::u16string> kPieces = {
    u"Anna", u"anna", u"BLUE", u"Acme", u"x", u"_", u" ", u"  ", u"\r\n", u"\n", u".", u"-", u"7", u"42",
    u"e\u0301", u"\u00e9", u"\U0001F600", u"\U0001F468\u200D\U0001F469", u"\u00a0", u"[ID_1]", u"[PERSON_2]",
    u"\u0301", u"stra\u00dfe", u"STRASSE", u"\u4e2d\u6587", u"\U0001F1E9\U0001F1EA"};

std::u16string randomText(std::mt19937& rng)
{
    // Both bounds are inclusive, hence size() - 1; a count of 0 yields the empty text, which
    // protect must handle too.
    std::uniform_int_distribution<size_t> count(0, 24), piece(0, kPieces.size() - 1);
    std::u16string t;
    for (size_t i = count(rng); i > 0; --i) t += kPieces[piece(rng)];
    return t;
}

// Walks the input and the protected text side by side, one match at a time. The ASSERT macros
// leave only this function, so the caller has to ask whether one failed.
void checkInvariants(std::u16string_view input, const Protection& p)
{
    ASSERT_EQ(p.ranges.size(), p.sourceRanges.size());
    ASSERT_EQ(p.ranges.size(), p.findings.size());
    ASSERT_EQ(p.count, int32_t(p.ranges.size()));
    const text::Graphemes g(input);
    // Where the previous match ended in each text. A match may start right there but not before
    // it, so matches can touch but neither overlap nor go backwards.
    int32_t inputEnd = 0, outputEnd = 0;
    bool allRestorable = true;
    for (size_t i = 0; i < p.ranges.size(); ++i) {
        const TextRange s = p.sourceRanges[i], r = p.ranges[i];
        ASSERT_GE(s.location, inputEnd);
        ASSERT_GE(r.location, outputEnd);
        ASSERT_GT(s.length, 0);
        ASSERT_LE(s.end(), int32_t(input.size()));
        ASSERT_LE(r.end(), int32_t(p.text.size()));
        ASSERT_TRUE(g.isAligned(s));
        // The text between matches is copied verbatim.
        ASSERT_EQ(text::slice(input, {inputEnd, s.location - inputEnd}),
                  text::slice(p.text, {outputEnd, r.location - outputEnd}));
        // A repeat of a name in another letter case or spacing restores as the name
        // was first found, so only texts whose every match maps to itself come back whole.
        const auto mapped = p.mapping.find(text::slice(p.text, r));
        if (mapped == p.mapping.end() || mapped->second != text::slice(input, s)) allRestorable = false;
        inputEnd = s.end();
        outputEnd = r.end();
    }
    // The tail after the last match; without a match both ends are still 0 and the whole texts are
    // compared.
    ASSERT_EQ(input.substr(size_t(inputEnd)), std::u16string_view(p.text).substr(size_t(outputEnd)));
    // Stays true when nothing matched, so restoring must then leave the text as it is.
    if (allRestorable) {
        ASSERT_EQ(p.restore(p.text), input);
    }
}

} // namespace

TEST(ProtectProperties, RandomInputsKeepTheInvariants)
{
    // All draws come from this one fixed seed, so adding or removing a draw changes every later
    // input.
    std::mt19937 rng(20261217);
    const ReplacementMode modes[] = {ReplacementMode::code, ReplacementMode::tag, ReplacementMode::mask};
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const std::u16string input = randomText(rng);
        std::vector<GlossaryRule> rules;
        std::uniform_int_distribution<int> ruleCount(0, 3), mode(0, 2);
        for (int i = ruleCount(rng); i > 0; --i)
            rules.push_back(rule({kPieces[rng() % kPieces.size()], kPieces[rng() % kPieces.size()]}, modes[mode(rng)],
                                 kPieces[rng() % kPieces.size()]));
        std::vector<ModelSpan> spans;
        // The check for empty input keeps the modulo below from dividing by zero.
        for (int i = int(rng() % 4); i > 0 && !input.empty(); --i) {
            const int32_t at = int32_t(rng() % input.size());
            // The length, 0 to 7, ignores the text's end and its graphemes: in a text of 3 units,
            // a span at 2 of length 7 ends at 9. The ranges that come out must still be aligned
            // and within the text.
            spans.push_back({{at, int32_t(rng() % 8)}, kAllCategories[rng() % kAllCategories.size()]});
        }
        const Protection p = Redactor::protect(input, rules, CategorySet::all(), {kPieces[rng() % kPieces.size()]},
                                               spans, {}, iteration % 2 == 0, silentTagger());
        checkInvariants(input, p);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "input: " << utf8(input);
            return;
        }
        // Review with random decisions keeps the token ranges consistent too.
        ReviewDecisions decisions;
        for (size_t i = 0; i < p.findings.size(); ++i) {
            // The values 3 and 4 record no decision, so reviews with gaps are covered as well.
            switch (rng() % 5) {
            case 0: decisions[int32_t(i)] = ReviewDecision::visible(); break;
            case 1: decisions[int32_t(i)] = ReviewDecision::mask(); break;
            case 2: decisions[int32_t(i)] = ReviewDecision::tagAs(kAllCategories[rng() % 13]); break;
            default: break;
            }
        }
        const Protection r = p.reviewed(input, decisions);
        // Each finding keeps its range whatever was decided, including those made visible.
        ASSERT_EQ(r.ranges.size(), p.ranges.size());
        for (size_t i = 0; i < r.ranges.size(); ++i) ASSERT_LE(r.ranges[i].end(), int32_t(r.text.size()));
    }
}
