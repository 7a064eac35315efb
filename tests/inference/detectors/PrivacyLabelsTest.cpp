/*
 * Checks the step from label scores to entities. Decoding picks the best-scoring label sequence in
 * which each entity is opened, continued and closed by one type, and the entities function then
 * maps that sequence onto text ranges. Decoding is tested against an independent rule check on
 * random scores, against a full search over three tokens, and on small cases with known answers
 * that also fix how ties are settled.
 */
#include "inference/detectors/PrivacyLabels.h"

#include <gtest/gtest.h>

#include <random>

namespace hushmark::privacy {
namespace {

constexpr int person = 4;  // the person type

// Builds one row of kLabels scores per token, zero unless listed as token, then label and score.
// An entry {1, {B, 10}} lands at kLabels + B.
std::vector<float> flat(size_t count, std::initializer_list<std::pair<size_t, std::pair<int, float>>> scores)
{
    std::vector<float> out(count * kLabels, 0.0f);
    for (const auto& [token, labelScore] : scores) out[token * kLabels + size_t(labelScore.first)] = labelScore.second;
    return out;
}

// Restates the rules apart from decode: inside and end need an open entity of their own type, the
// other tags need none open, and nothing may stay open after the last token.
bool wellFormed(const std::vector<int>& labels)
{
    int open = -1;  // the type of the open entity
    for (int label : labels) {
        const Tag tag = tagOf(label);
        if (tag == Tag::inside || tag == Tag::end) {
            if (open != typeOf(label)) return false;
            if (tag == Tag::end) open = -1;
        } else {
            if (open != -1) return false;
            if (tag == Tag::begin) open = typeOf(label);
        }
    }
    return open == -1;
}

// Scores the decoded labels and the searched ones with the same additions in the same order, so
// rounding cannot make equal paths differ.
double pathScore(const std::vector<float>& scores, const std::vector<int>& labels)
{
    double sum = 0;
    for (size_t i = 0; i < labels.size(); ++i) sum += scores[i * kLabels + size_t(labels[i])];
    return sum;
}

TEST(PrivacyLabelsTest, DecodesTheBestWellFormedSequence)
{
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(20261217);
    std::normal_distribution<float> score(0.0f, 3.0f);
    for (int round = 0; round < 100; ++round) {
        // Lengths run from 1 to 9. Length 1 matters because only outside or a single can stand
        // there.
        const size_t count = 1 + size_t(round % 9);
        std::vector<float> scores(count * kLabels);
        for (float& s : scores) s = score(random);
        const std::vector<int> labels = decode(scores.data(), count);
        ASSERT_EQ(labels.size(), count);
        EXPECT_TRUE(wellFormed(labels)) << "round " << round;
    }
    // Three tokens: every sequence of labels, the best well-formed one found by hand.
    for (int round = 0; round < 5; ++round) {
        std::vector<float> scores(3 * kLabels);
        for (float& s : scores) s = score(random);
        double best = -1e300;
        for (int a = 0; a < kLabels; ++a)
            for (int b = 0; b < kLabels; ++b)
                for (int c = 0; c < kLabels; ++c)
                    if (wellFormed({a, b, c})) best = std::max(best, pathScore(scores, {a, b, c}));
        // Compares scores rather than labels, as two sequences could share the best score.
        EXPECT_DOUBLE_EQ(pathScore(scores, decode(scores.data(), 3)), best) << "round " << round;
    }
}

TEST(PrivacyLabelsTest, GoldenSequencesAndTies)
{
    const int B = labelOf(person, Tag::begin), I = labelOf(person, Tag::inside), E = labelOf(person, Tag::end),
              S = labelOf(person, Tag::single);
    // Pins the numbers themselves, because they select columns of the model's output: begin,
    // inside, end and single of type 4 follow each other from 17.
    ASSERT_EQ((std::array{B, I, E, S}), (std::array{17, 18, 19, 20}));
    struct Case {
        const char* name;
        size_t count;
        std::vector<float> scores;
        std::vector<int> expected;
    };
    // In "favours B O E" the forbidden path would sum to 30, while B, I, E gets 10 + 0 + 10 = 20.
    // In the last case B, I, E and outside, B, E both reach 7, and the later begin is chosen.
    const std::vector<Case> cases = {
        {"all equal", 3, flat(3, {}), {0, 0, 0}},
        // B, O, E cannot stand; B, I, E is the best entity that can.
        {"favours B O E", 3, flat(3, {{0, {B, 10}}, {1, {0, 10}}, {2, {E, 10}}}), {B, I, E}},
        {"single", 1, flat(1, {{0, {S, 1}}}), {S}},
        // An open B cannot end the sequence, even as the best single score.
        {"unclosed begin", 1, flat(1, {{0, {B, 5}}}), {0}},
        {"outside wins a tie with single", 1, flat(1, {{0, {0, 1}}, {0, {S, 1}}}), {0}},
        {"lower type wins a tie", 1, flat(1, {{0, {labelOf(1, Tag::single), 2}}, {0, {labelOf(0, Tag::single), 2}}}),
         {labelOf(0, Tag::single)}},
        // At the last token B and I of the token before score 2 each: E follows B.
        {"begin wins a tie with inside", 3, flat(3, {{0, {B, 1}}, {1, {B, 2}}, {1, {I, 1}}, {2, {E, 5}}}),
         {0, B, E}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.scores.data(), c.count), c.expected) << c.name;
    // With a count of zero the scores are not read, so a null pointer is allowed.
    EXPECT_TRUE(decode(nullptr, 0).empty());
}

TEST(PrivacyLabelsTest, EntitiesAreTrimmedOfWhiteSpace)
{
    const std::u16string text = u"Hi Alice Smith \n  x";
    // Tokens: "Hi", " Alice", " Smith", " \n ", " x".
    const std::vector<TextRange> ranges = {{0, 2}, {2, 6}, {8, 6}, {14, 3}, {17, 2}};
    const int S = labelOf(person, Tag::single), B = labelOf(person, Tag::begin), E = labelOf(person, Tag::end);
    const int date = labelOf(2, Tag::single);

    // The token covers 2 to 8 with its leading space; trimming moves the start to 3 and leaves
    // length 5.
    EXPECT_EQ(entities(text, {0, S, 0, 0, 0}, ranges), (std::vector<ModelSpan>{{{3, 5}, Category::person}}));
    // Begin and end join into one range from 2 to 14, trimmed to 3 with length 11. The space
    // between the names stays.
    EXPECT_EQ(entities(text, {0, B, E, 0, date}, ranges),
              (std::vector<ModelSpan>{{{3, 11}, Category::person}, {{18, 1}, Category::date}}));
    // This token is white space throughout, so trimming leaves nothing and no empty span is
    // reported.
    EXPECT_TRUE(entities(text, {0, 0, 0, S, 0}, ranges).empty());
    EXPECT_TRUE(entities(text, {0, 0, 0, 0, 0}, ranges).empty());
}

} // namespace
} // namespace hushmark::privacy
