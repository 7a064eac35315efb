// Each detector over a text at the 150,000-unit limit, in several scripts with
// characters beyond the BMP: every model run stays inside its input limits, every token
// reaches the model exactly as often as the windows say, and every span lies inside the
// text on scalar boundaries.
#include "inference/detectors/DetectorFixtures.h"
#include "inference/detectors/DetectorText.h"
#include "inference/detectors/GLiNER.h"
#include "inference/detectors/PrivacyFilter.h"
#include "inference/detectors/PrivacyLabels.h"
#include "inference/detectors/Windrose.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/utf16.h>

namespace hushmark {
namespace {

// Steps of seven through nine pieces use each piece once per round, as 7 and 9 share no factor: 0,
// 7, 5, 3, 1, 8, 6, 4, 2.
std::u16string limitText()
{
    const std::u16string pieces[] = {u"Anna Schmidt ", u"wohnt in M\u00fcnchen; ", u"\U0001F600\U0001F44D\U0001F3FD ",
                                     u"\u4e2d\u6587\u6587\u672c ", u"a-b_c--d ", u"\n\n", u"x@example.com ",
                                     u"\u0627\u0644\u0639\u0631\u0628\u064a\u0629 ", u"1234 5678, "};
    std::u16string text;
    for (size_t i = 0; text.size() < 150000; ++i) text += pieces[(i * 7) % std::size(pieces)];
    // The loop may overshoot, and the cut may fall inside a surrogate pair. A lead unit left at
    // the end becomes a space, which keeps the length at 150,000 and the text well-formed.
    text.resize(150000);
    if (U16_IS_LEAD(text.back())) text.back() = u' ';
    return text;
}

// Marks every fifth token id as an entity and records only the sizes it was asked.
class EveryFifth final : public TokenScorer {
public:
    explicit EveryFifth(int labels, int entity) : labels_(labels), entity_(entity) {}
    // Returns one row of labels_ scores per token, flattened. The 6 goes to entity_ where the id
    // divides by five and to label 0 otherwise: id 10 is an entity, id 11 is not.
    std::vector<float> predict(const std::vector<int64_t>& ids, const std::vector<int64_t>&,
                               const std::vector<float>* vectors) override
    {
        sizes.push_back(ids.size());
        if (vectors) EXPECT_EQ(vectors->size(), ids.size() * 1200);
        std::vector<float> out(ids.size() * size_t(labels_), 0.0f);
        for (size_t i = 0; i < ids.size(); ++i) out[i * size_t(labels_) + size_t(ids[i] % 5 ? 0 : entity_)] = 6;
        return out;
    }
    std::vector<size_t> sizes;

private:
    int labels_, entity_;
};

// The ASSERT checks come first because the later lines index the text with these values. A failing
// one leaves only this helper; the calling test goes on.
void expectOnScalars(const std::u16string& text, const std::vector<ModelSpan>& spans)
{
    for (const ModelSpan& s : spans) {
        ASSERT_GE(s.range.location, 0);
        ASSERT_GT(s.range.length, 0);
        ASSERT_LE(s.range.end(), int32_t(text.size()));
        EXPECT_FALSE(U16_IS_TRAIL(text[size_t(s.range.location)]));
        // A span that ends with the text has no following unit to look at. Elsewhere a trail unit
        // here would mean that the span cuts a pair in two.
        if (s.range.end() < int32_t(text.size())) EXPECT_FALSE(U16_IS_TRAIL(text[size_t(s.range.end())]));
    }
}

// Turns run sizes back into a token count by taking off the overlap that each run after the first
// repeats: runs of 320 and 33 with an overlap of 32 give 353 - 32 = 321. Needs at least one run,
// as the subtraction is unsigned.
size_t windowed(const std::vector<size_t>& sizes, size_t overlap)
{
    size_t total = 0;
    for (size_t s : sizes) total += s;
    return total - (sizes.size() - 1) * overlap;
}

TEST(TextLimitTest, Windrose)
{
    const std::u16string text = limitText();
    std::array<testing::VectorLanguage, 4> languages;
    auto model = std::make_unique<EveryFifth>(windrose::kLabels, 1);
    // Fetched before the move empties model; it stays valid as long as the detector that now owns
    // the scorer.
    EveryFifth* scorer = model.get();
    Windrose detector(std::move(model), std::make_shared<const WordVectors>(ByteView(testing::vectorArchive(languages))));
    const std::vector<ModelSpan> spans = detector.detect(text);
    // With a single run there would be no overlap, and the count below would prove nothing about
    // windows.
    ASSERT_GT(scorer->sizes.size(), 1u);
    for (size_t s : scorer->sizes) EXPECT_LE(s, windrose::kWindow);
    const auto tokens = detectors::matchRanges(*detectors::compileTokenizer(windrose::kTokenPattern), text);
    EXPECT_EQ(windowed(scorer->sizes, windrose::kWindow - windrose::kStep), tokens.size());
    EXPECT_FALSE(spans.empty());
    expectOnScalars(text, spans);
}

TEST(TextLimitTest, PrivacyFilter)
{
    const std::u16string text = limitText();
    auto model = std::make_unique<EveryFifth>(privacy::kLabels, privacy::labelOf(3, privacy::Tag::single));
    EveryFifth* scorer = model.get();
    const std::string json =
        testing::byteTokenizerJson({{"\u0120a", 1}}, R"( ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+)");
    // Counted with a separate tokenizer from the same JSON, so the expected number does not depend
    // on how the detector cuts its windows.
    const size_t count = ByteTokenizer::parse(json).encode(text).size();
    PrivacyFilter detector(std::move(model), ByteTokenizer::parse(json));
    const std::vector<ModelSpan> spans = detector.detect(text);
    for (size_t s : scorer->sizes) EXPECT_LE(s, privacy::kWindow);
    EXPECT_EQ(windowed(scorer->sizes, privacy::kWindow - privacy::kStep), count);
    EXPECT_FALSE(spans.empty());
    expectOnScalars(text, spans);
}

TEST(TextLimitTest, GLiNER)
{
    const std::u16string text = limitText();
    auto model = std::make_unique<testing::TableSpanScorer>();
    testing::TableSpanScorer* scorer = model.get();
    // The 4 is the position of that piece in the vocabulary below, after the four special pieces,
    // and must move with it.
    scorer->set(4, 1, 4, 0.5f);  // every word opens with the piece "▁" and starts a two-word address
    GLiNER detector(std::move(model), Unigram::parse(testing::unigramJson(nlohmann::json::parse(
        R"([["<pad>",0],["<s>",0],["</s>",0],["<unk>",0],["\u2581",-1],["a",-1],["n",-1],["x",-1]])"))));
    const std::vector<ModelSpan> spans = detector.detect(text);
    // This loop also passes when there are no calls; the check for spans after it is what shows
    // that the model ran.
    for (const auto& call : scorer->calls) {
        EXPECT_LE(call.ids.size(), 481u);
        EXPECT_LE(call.words, 200);
    }
    EXPECT_FALSE(spans.empty());
    expectOnScalars(text, spans);
}

} // namespace
} // namespace hushmark
