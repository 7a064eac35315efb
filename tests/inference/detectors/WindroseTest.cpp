/*
 * Drives the Windrose detector from word and character ids to finished spans, with a scripted
 * scorer in place of the model. A Fixture gives chosen words their label scores, keyed by word id,
 * and hands the scorer to the detector; tests then compare the spans from detect, or look into the
 * calls the scorer recorded. The word vectors are built once and shared, while each Fixture has
 * its own scorer, so recorded calls never mix between fixtures.
 */
#include "inference/detectors/Windrose.h"

#include "inference/ModelError.h"
#include "inference/detectors/DetectorFixtures.h"
#include "inference/detectors/WindroseTagging.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using testing::TableTokenScorer;

// The other labels stay at 0, so the score is also the lead of this label over the rest.
std::vector<float> label(int which, float score)
{
    std::vector<float> s(windrose::kLabels, 0.0f);
    s[size_t(which)] = score;
    return s;
}

// English row 8 for "Alice"; every value of row r is r.
std::shared_ptr<const WordVectors> vectors()
{
    // Built on the first call and kept for all tests. The archive ends with the lambda, so
    // WordVectors has to take what it needs from the view while it is constructed.
    static const auto shared = [] {
        std::array<testing::VectorLanguage, 4> languages;
        languages[0].words = {{"alice", 8}};
        const Bytes archive = testing::vectorArchive(languages);
        return std::make_shared<const WordVectors>(ByteView(archive));
    }();
    return shared;
}

// Scores by word: "Alice"/"Bob" begin a person, "Smith"/"Jones" continue one, "Acme"
// continues an organization, "Above"/"Below" begin a person just over and under the
// 0.6 threshold. Everything else is outside.
struct Fixture {
    // Not owned: the detector holds the scorer, so this pointer is good only while windrose lives.
    TableTokenScorer* scorer = nullptr;
    std::unique_ptr<Windrose> windrose;

    explicit Fixture(std::vector<float> fallback = label(0, 5))
    {
        auto model = std::make_unique<TableTokenScorer>(windrose::kLabels, std::move(fallback));
        scorer = model.get();
        // The id ignores case, so "alice" in a text would get the scores of "Alice" too.
        for (const char16_t* w : {u"Alice", u"Bob"}) scorer->set(windrose::wordId(w), label(1, 5));
        for (const char16_t* w : {u"Smith", u"Jones"}) scorer->set(windrose::wordId(w), label(2, 5));
        scorer->set(windrose::wordId(u"Acme"), label(4, 5));
        // These two scores lie close around the threshold, so even a small change in how scores
        // become probabilities shows up in the "Above Below" case.
        scorer->set(windrose::wordId(u"Above"), label(1, 2.93f));
        scorer->set(windrose::wordId(u"Below"), label(1, 2.90f));
        windrose = std::make_unique<Windrose>(std::move(model), vectors());
    }
};

TEST(WindroseTest, TokensBecomeWordAndCharacterIds)
{
    const std::vector<std::pair<std::u16string, int64_t>> words = {
        {u"alice", 27858}, {u"Alice", 27858}, {u"\n", 21156}, {u"\n\n\n", 21156}, {u"stra\u00dfe", 17539}};
    // One line feed and three share an id, as do both spellings of "alice".
    for (const auto& [word, id] : words) EXPECT_EQ(windrose::wordId(word), id);

    const auto ids = [](std::u16string_view token) {
        std::vector<int64_t> out(windrose::kCharacters);
        windrose::characterIds(token, out.data());
        return out;
    };
    const auto padded = [](std::vector<int64_t> v) {
        v.resize(windrose::kCharacters, 0);
        return v;
    };
    EXPECT_EQ(ids(u"Ab"), padded({65, 98}));
    EXPECT_EQ(ids(u"\u4e2d"), padded({301}));
    EXPECT_EQ(ids(u"\U0001F600x"), padded({256, 120}));  // one scalar, not two surrogates
    // NUL cannot keep its own value, because 0 already fills the unused places; it shares 256 with
    // other characters that have no id of their own.
    EXPECT_EQ(ids(std::u16string(1, u'\0')), padded({256}));
    EXPECT_EQ(ids(u"\u00ff\u0100"), padded({255, 256}));
    // Two line feeds leave a single 10, not one per character.
    EXPECT_EQ(ids(u"\n\n"), padded({10}));
    // Only the first 20 of the 25 letters are kept, and the twentieth is "t".
    const std::vector<int64_t> long25 = ids(u"abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(long25.size(), 20u);
    EXPECT_EQ(long25.back(), 't');
}

TEST(WindroseTest, AdjacentTokensMergeOnlyWhenInsideBeatsBegin)
{
    struct Case {
        std::u16string text;
        std::vector<ModelSpan> expected;
    };
    const Category P = Category::person, O = Category::organization;
    // White space between tokens does not part a span: in the second case it runs from 0 over two
    // spaces to the end of "Jones" at 18. Line feeds and the comma are tokens themselves, so the
    // "Smith" after them opens its own span although it scores as a continuation.
    const std::vector<Case> cases = {
        {u"Alice Smith", {{{0, 11}, P}}},
        {u"Alice  Smith Jones", {{{0, 18}, P}}},
        {u"Alice Bob", {{{0, 5}, P}, {{6, 3}, P}}},
        {u"Alice\n\nSmith", {{{0, 5}, P}, {{7, 5}, P}}},
        {u"x Smith", {{{2, 5}, P}}},
        {u"Alice , Smith", {{{0, 5}, P}, {{8, 5}, P}}},
        {u"Alice Acme", {{{0, 5}, P}, {{6, 4}, O}}},
        {u"Above Below", {{{0, 5}, P}}},
    };
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_EQ(f.windrose->detect(c.text), c.expected);
    }
}

TEST(WindroseTest, TextsOfWhiteSpaceOrLineFeeds)
{
    Fixture f(label(1, 9));  // everything scores as a person
    EXPECT_TRUE(f.windrose->detect(u"").empty());
    EXPECT_TRUE(f.windrose->detect(u" \t  \r ").empty());
    EXPECT_TRUE(f.scorer->calls.empty());
    // The two runs of line feeds are two tokens, so the model is asked, yet no span comes out
    // although both score as a person. The check above that no call was made must stay before this
    // line.
    EXPECT_TRUE(f.windrose->detect(u"\n\n \n").empty());
    ASSERT_EQ(f.scorer->calls.size(), 1u);
    EXPECT_EQ(f.scorer->calls[0].ids, (std::vector<int64_t>{21156, 21156}));
}

TEST(WindroseTest, InputsCarryCharactersAndWordVectors)
{
    Fixture f;
    f.windrose->detect(u"Alice \u4e2d");
    ASSERT_EQ(f.scorer->calls.size(), 1u);
    const auto& call = f.scorer->calls[0];
    EXPECT_EQ(call.ids, (std::vector<int64_t>{27858, windrose::wordId(u"\u4e2d")}));
    // Two tokens of 20 characters each, so index 20 is the first character of the second token.
    ASSERT_EQ(call.auxiliary.size(), 40u);
    EXPECT_EQ(call.auxiliary[0], 'A');
    EXPECT_EQ(call.auxiliary[20], 301);
    // Two tokens with four languages of 300 values each: the second language starts at 300 and the
    // second token at 1200.
    ASSERT_EQ(call.vectors.size(), 2400u);
    EXPECT_EQ(call.vectors[0], 8.0f);    // "Alice" through its lower-cased English row
    EXPECT_EQ(call.vectors[300], 0.0f);  // no German row
    EXPECT_EQ(call.vectors[1200], 0.0f);
}

TEST(WindroseTest, WindowsOf320TokensOverlapBy32)
{
    struct Case {
        size_t tokens;
        size_t marker;
        std::vector<size_t> runs;
        size_t spans;
    };
    // Windows start every 288 tokens, so 900 tokens start them at 0, 288, 576 and 864, the last
    // with 36. Token 300 of 321 lies in both windows and is reported twice; token 200 lies only in
    // the first.
    const std::vector<Case> cases = {
        {320, 300, {320}, 1},
        {321, 300, {320, 33}, 2},
        {321, 200, {320, 33}, 1},
        {900, 899, {320, 320, 320, 36}, 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::u16string text;
        // Each word before the marker takes two units, so marker 300 starts at unit 600.
        for (size_t i = 0; i < c.tokens; ++i) text += i == c.marker ? u"Bob " : u"w ";
        const std::vector<ModelSpan> spans = f.windrose->detect(text);
        std::vector<size_t> runs;
        for (const auto& call : f.scorer->calls) runs.push_back(call.ids.size());
        EXPECT_EQ(runs, c.runs) << c.tokens;
        ASSERT_EQ(spans.size(), c.spans) << c.tokens;
        for (const ModelSpan& s : spans) EXPECT_EQ(s.range, (TextRange{int32_t(2 * c.marker), 3}));
    }
}

TEST(WindroseTest, AModelAnswerOfTheWrongSizeFails)
{
    // The scorer answers with 14 scores per token whatever the detector expects, which makes the
    // length of its answer wrong.
    auto model = std::make_unique<TableTokenScorer>(14, std::vector<float>(14, 0.0f));
    Windrose windrose(std::move(model), vectors());
    try {
        windrose.detect(u"Alice");
        FAIL();
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::run);
    }
}

} // namespace
} // namespace hushmark
