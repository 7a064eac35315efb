/*
 * Runs the privacy filter over a scorer that answers from a table, to check how text is cut into
 * windows of tokens and how decoded labels become ranges of the text. The byte tokenizer gives
 * each byte the id 1000 + byte, so a test steers the outcome simply by the letters it puts in the
 * text. The recorded calls show the windows sent. Errors from the model, and output of the wrong
 * size, must reach the caller as ModelError.
 */
#include "inference/detectors/PrivacyFilter.h"

#include "inference/ModelError.h"
#include "inference/detectors/DetectorFixtures.h"
#include "inference/detectors/PrivacyLabels.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using testing::TableTokenScorer;

// Outside, label 0, scores 1, so a label needs more than that to win on its own. Passing 1 makes a
// tie with outside.
std::vector<float> labelScores(int label, float score)
{
    std::vector<float> s(privacy::kLabels, 0.0f);
    s[0] = 1;
    s[size_t(label)] = score;
    return s;
}

// Every character is a token; 'Q' is a person on its own, 'B'…'E' a person from B to E.
// Any other token is as likely outside as inside a person.
struct Fixture {
    // Points into the scorer that the filter owns after the constructor, so it must not be used
    // once the filter is gone.
    TableTokenScorer* scorer = nullptr;
    std::unique_ptr<PrivacyFilter> filter;

    Fixture()
    {
        // The tie lets a run of plain characters continue an entity between B and E, yet stay
        // outside elsewhere, because decoding prefers outside when scores are equal.
        auto model = std::make_unique<TableTokenScorer>(
            privacy::kLabels, labelScores(privacy::labelOf(4, privacy::Tag::inside), 1));
        scorer = model.get();
        scorer->set(1000 + 'Q', labelScores(privacy::labelOf(4, privacy::Tag::single), 5));
        scorer->set(1000 + 'B', labelScores(privacy::labelOf(4, privacy::Tag::begin), 5));
        scorer->set(1000 + 'E', labelScores(privacy::labelOf(4, privacy::Tag::end), 5));
        // With (?s) the dot also matches line breaks, so no character is skipped. Without merges a
        // character outside ASCII becomes several tokens.
        filter = std::make_unique<PrivacyFilter>(std::move(model),
                                                 ByteTokenizer::parse(testing::byteTokenizerJson({}, "(?s).")));
    }
};

TEST(PrivacyFilterTest, WindowsOf512TokensOverlapBy128)
{
    struct Case {
        size_t length;
        size_t marker;
        std::vector<size_t> windows;
        size_t spans;
    };
    // Windows start 512 − 128 = 384 tokens apart. For 1200 tokens they start at 0, 384 and 768,
    // which leaves 432 for the last; for 513 the second holds 513 − 384 = 129.
    const std::vector<Case> cases = {
        {1, 0, {1}, 1},
        {512, 400, {512}, 1},
        {513, 400, {512, 129}, 2},  // in the overlap: found by both windows
        {513, 100, {512, 129}, 1},
        {1200, 1199, {512, 512, 432}, 1},
    };
    for (const Case& c : cases) {
        // A new fixture per case, since the recorded calls would otherwise add up.
        Fixture f;
        std::u16string text(c.length, u'x');
        text[c.marker] = u'Q';
        const std::vector<ModelSpan> spans = f.filter->detect(text);
        std::vector<size_t> windows;
        for (const auto& call : f.scorer->calls) {
            windows.push_back(call.ids.size());
            EXPECT_EQ(call.auxiliary, std::vector<int64_t>(call.ids.size(), 1));
        }
        EXPECT_EQ(windows, c.windows) << c.length;
        ASSERT_EQ(spans.size(), c.spans) << c.length;
        // Ranges count from the start of the text and not of the window, so both finds of a marker
        // in the overlap are equal.
        for (const ModelSpan& s : spans) EXPECT_EQ(s, (ModelSpan{{int32_t(c.marker), 1}, Category::person}));
    }
}

TEST(PrivacyFilterTest, EntitiesMapOntoTheTextAcrossScalarsAndSpaces)
{
    Fixture f;
    // B and E enclose a space, an emoji (two units, four byte tokens) and "é".
    EXPECT_EQ(f.filter->detect(u"ab B \U0001F600\u00e9E  Q"),
              (std::vector<ModelSpan>{{{3, 6}, Category::person}, {{11, 1}, Category::person}}));
    EXPECT_TRUE(f.filter->detect(u"").empty());
    // Still the one call from before: empty text does not reach the model.
    EXPECT_TRUE(f.scorer->calls.size() == 1);
}

TEST(PrivacyFilterTest, ModelFailuresReachTheCaller)
{
    class Failing final : public TokenScorer {
    public:
        std::vector<float> predict(const std::vector<int64_t>& ids, const std::vector<int64_t>&,
                                   const std::vector<float>*) override
        {
            // 600 tokens need two windows, so the first succeeds and the second throws. The whole
            // call must fail instead of returning the spans found so far.
            if (++calls == 2) throw ModelError(ModelError::Kind::run);
            return std::vector<float>(ids.size() * size_t(labels), 0.0f);
        }
        int calls = 0;
        int labels = privacy::kLabels;
    };
    const auto json = testing::byteTokenizerJson({}, "(?s).");
    PrivacyFilter failing(std::make_unique<Failing>(), ByteTokenizer::parse(json));
    EXPECT_THROW(failing.detect(std::u16string(600, u'x')), ModelError);

    // The row of 32 values makes the output short; the label count passed here only sets how much
    // the scorer reserves.
    auto shortRows = std::make_unique<TableTokenScorer>(privacy::kLabels - 1, std::vector<float>(32, 0.0f));
    PrivacyFilter wrongShape(std::move(shortRows), ByteTokenizer::parse(json));
    try {
        wrongShape.detect(u"x");
        FAIL();
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::run);
    }
}

} // namespace
} // namespace hushmark
