/*
 * Checks the GLiNER detector from text to spans without a real model: words are cut by a pattern,
 * encoded by a tiny unigram vocabulary, packed behind the label prompt into overlapping chunks,
 * scored, and turned back into text ranges. The scorer answers from a table keyed by a word's
 * first piece id and records its calls, so a test can inspect both what the model was sent and
 * what came out. Packing and span selection are also tested directly, with numbers worked out by
 * hand. Refused tokenizers must give errors of kind invalid, and failures during detection errors
 * of kind run.
 */
#include "inference/detectors/GLiNER.h"

#include "inference/ModelError.h"
#include "inference/detectors/DetectorFixtures.h"
#include "inference/detectors/DetectorText.h"
#include "inference/detectors/GlinerSpans.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/regex.h>

#include <cmath>
#include <functional>

namespace hushmark {
namespace {

using testing::TableSpanScorer;

// "▁" is id 4, "▁w" 5, "▁m" 6, "▁person" 7; every other scalar is unknown.
Unigram smallVocabulary()
{
    // A piece's id is its position in this list, so the order is part of the tests: the four
    // special pieces take 0 to 3 and "▁" becomes 4. Inserting an entry would shift the ids used
    // below.
    return Unigram::parse(testing::unigramJson(nlohmann::json::parse(R"([["<pad>",0],["<s>",0],["</s>",0],
        ["<unk>",0],["\u2581",-1],["\u2581w",-1],["\u2581m",-1],["\u2581person",-1]])")));
}

// Each word takes two units, a letter and a space, so word i starts at unit 2 × i. The default
// marker equals no index, which leaves plain "w" words.
std::u16string words(size_t count, size_t marker = SIZE_MAX)
{
    std::u16string text;
    for (size_t i = 0; i < count; ++i) text += i == marker ? u"m " : u"w ";
    return text;
}

// A hyphen or underscore joins only when it stands alone between word characters. Doubled or
// trailing ones become words of their own, as other punctuation does, and white space yields
// nothing.
TEST(GlinerTest, WordsJoinOnSingleHyphensAndUnderscores)
{
    const auto pattern = detectors::compileTokenizer(gliner::kWordPattern);
    const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> cases = {
        {u"ACME-Corp_42", {u"ACME-Corp_42"}},
        {u"a, b", {u"a", u",", u"b"}},
        {u"a--b", {u"a", u"-", u"-", u"b"}},
        {u"x-", {u"x", u"-"}},
        {u"  \u00e9t\u00e9\n\u4e2d\u6587!", {u"\u00e9t\u00e9", u"\u4e2d\u6587", u"!"}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<std::u16string> found;
        for (TextRange r : detectors::matchRanges(*pattern, text))
            found.emplace_back(text.substr(size_t(r.location), size_t(r.length)));
        EXPECT_EQ(found, expected);
    }
}

TEST(GlinerTest, PromptNamesEveryLabel)
{
    GLiNER gliner(std::make_unique<TableSpanScorer>(), smallVocabulary());
    const std::vector<int64_t>& prompt = gliner.prompt();
    // Stops the test before the reads at positions 1 and 2 if the prompt is too short.
    ASSERT_GE(prompt.size(), 3u);
    EXPECT_EQ(prompt.front(), gliner::kStartId);
    EXPECT_EQ(prompt.back(), gliner::kPromptEndId);
    // Also shows that no label's name is itself encoded to the label id.
    EXPECT_EQ(std::count(prompt.begin(), prompt.end(), gliner::kLabelId), gliner::kLabelCount);
    EXPECT_EQ(prompt[1], gliner::kLabelId);
    EXPECT_EQ(prompt[2], 7);  // "person" is one piece
    // Every other label word is "▁" followed by one unknown id per letter (93 letters
    // in 17 more words), except that "money" opens with the piece "▁m"; add the start,
    // 13 label ids, "▁person" and the end.
    EXPECT_EQ(prompt.size(), 1u + 13 + 1 + (17 + 93 - 1) + 1);
}

TEST(GlinerTest, PromptFromAFileInTheHubsLayout)
{
    // Pieces from id 4 on: "▁" 4, "▁person" 5, "▁organization" 6, "▁email" 7, "▁phone" 8,
    // "▁number" 9, "▁address" 10, "▁date" 11, "▁bank" 12, "▁account" 13, "▁credit" 14,
    // "▁card" 15, "▁ID" 16, "▁URL" 17, "▁IP" 18, "▁money" 19, "▁pass" 20, "word" 21.
    const Unigram tokenizer = Unigram::read(testing::tokenizerFixture("gliner_tokenizer.json"));
    EXPECT_EQ(tokenizer.addedToken("<<ENT>>"), 250103);
    EXPECT_EQ(tokenizer.addedToken("[FLERT]"), 250102);
    EXPECT_EQ(tokenizer.addedToken("person"), std::nullopt);
    const GLiNER gliner(std::make_unique<TableSpanScorer>(), tokenizer);
    const int64_t L = gliner::kLabelId;
    // One label id opens each label, followed by the pieces of its words: "phone number" gives 8,
    // 9, and "ID number" uses the same 9 again. "password" has no piece of its own and splits into
    // 20 and 21.
    EXPECT_EQ(gliner.prompt(), (std::vector<int64_t>{1,  L, 5,  L, 6,  L, 7,  L, 8,  9,  L, 10, L,  11, L,  12, 13, L,
                                                     14, 15, L, 16, 9, L, 17, L, 18, 10, L, 19, L, 20, 21, 250104}));
}

TEST(GlinerTest, TokenizersOfAnotherModelAreRefused)
{
    const nlohmann::json publicFile = testing::jsonFile(testing::tokenizerFixture("gliner_tokenizer.json"));
    // Changes a fresh copy each time, so each case differs from the accepted file in one point.
    const auto withAdded = [&](const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json file = publicFile;
        change(file["added_tokens"]);
        return file.dump();
    };
    const auto indexOf = [&](const char* content) {
        for (size_t i = 0; i < publicFile["added_tokens"].size(); ++i)
            if (publicFile["added_tokens"][i]["content"] == content) return i;
        return size_t(0);
    };
    // The cases move, remove or mistype one thing each. "prompt end moved" gives "<<SEP>>" the id
    // 250103, which "<<ENT>>" already holds, so an id that exists is not enough: it must belong to
    // the right token.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"label token moved", withAdded([&](auto& a) { a[indexOf("<<ENT>>")]["id"] = 128002; })},
        {"prompt end moved", withAdded([&](auto& a) { a[indexOf("<<SEP>>")]["id"] = 250103; })},
        {"start token moved", withAdded([&](auto& a) { a[indexOf("[CLS]")]["id"] = 0; })},
        {"unknown token moved", withAdded([&](auto& a) { a[indexOf("[UNK]")]["id"] = 100; })},
        {"prompt end missing", withAdded([&](auto& a) { a.erase(indexOf("<<SEP>>")); })},
        {"no added tokens", withAdded([](auto& a) { a = nlohmann::json::array(); })},
        {"added tokens not a list", withAdded([](auto& a) { a = nlohmann::json::object(); })},
        {"id as text", withAdded([&](auto& a) { a[indexOf("[SEP]")]["id"] = "2"; })},
        {"entry without content", withAdded([&](auto& a) { a[0].erase("content"); })},
    };
    for (const auto& [name, json] : cases) {
        try {
            // Parsing and construction share the try block, so either step may refuse the file, as
            // long as the error is of kind invalid.
            GLiNER(std::make_unique<TableSpanScorer>(), Unigram::parse(json));
            ADD_FAILURE() << name << " was accepted";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::invalid) << name;
        }
    }
}

TEST(GlinerTest, ChunksOverlapBySixteenWords)
{
    auto model = std::make_unique<TableSpanScorer>();
    // Taken before the move. The detector owns the scorer from then on, so the pointer is good
    // only while the detector lives.
    TableSpanScorer* scorer = model.get();
    // Id 6 is the piece "▁m", width 0 means a span of one word, and label 0 is the person label.
    scorer->set(6, 0, 0, 0.9f);  // "m" alone is a person
    GLiNER gliner(std::move(model), smallVocabulary());
    const size_t promptSize = gliner.prompt().size();

    // Word 190 lies in the first chunk (0 to 199) and in the second (184 to 383), but before the
    // third, which starts at 368.
    const std::vector<ModelSpan> spans = gliner.detect(words(450, 190));
    std::vector<int64_t> chunkWords;
    for (const auto& call : scorer->calls) {
        chunkWords.push_back(call.words);
        // Prompt, one id per word and the end id. The sum holds because "w" and "m" are single
        // pieces here.
        ASSERT_EQ(call.ids.size(), promptSize + size_t(call.words) + 1);
        EXPECT_EQ(call.ids.back(), gliner::kEndId);
        // The mask numbers words from 1 within their chunk, at the place of their first piece.
        // Prompt and end id carry 0, which keeps them from being scored as words.
        EXPECT_EQ(call.wordsMask[promptSize], 1);
        EXPECT_EQ(call.wordsMask[promptSize + size_t(call.words) - 1], call.words);
        EXPECT_EQ(call.wordsMask.back(), 0);
    }
    // Starts 0, 184 and 368.
    EXPECT_EQ(chunkWords, (std::vector<int64_t>{200, 200, 82}));
    // Word 190 starts at unit 2 × 190 = 380.
    const ModelSpan marker{{380, 1}, Category::person};
    // A span found by two chunks is reported twice: detect does not merge duplicates, so its
    // callers must expect them.
    EXPECT_EQ(spans, (std::vector<ModelSpan>{marker, marker}));
}

TEST(GlinerTest, ChunksStopAtTheIdLimit)
{
    std::vector<std::vector<int64_t>> pieces(300, std::vector<int64_t>{5, 6, 7});
    const std::vector<int64_t> prompt(30, 1);
    // 30 + 150 × 3 = 480 ids, the 151st word would pass the limit.
    const gliner::Chunk first = gliner::packChunk(prompt, pieces, 0);
    EXPECT_EQ(first.words(), 150u);
    // The end id comes on top of the 480 counted ids. A 151st word would have made 483.
    EXPECT_EQ(first.ids.size(), 481u);
    // The next chunk goes back sixteen words: 150 − 16 = 134.
    EXPECT_EQ(gliner::nextChunkStart(first, pieces.size()), 134u);
    const gliner::Chunk last = gliner::packChunk(prompt, pieces, 268);
    EXPECT_EQ(last.end, 300u);
    // Once a chunk reaches the last word, the next start is the word count and not 300 − 16 = 284.
    // Stepping back here would never let a loop over chunks end.
    EXPECT_EQ(gliner::nextChunkStart(last, pieces.size()), 300u);

    // One id too many: 30 + 451 = 481, while 480 still fits. A word is not split over chunks, so
    // packing has to fail.
    pieces[5] = std::vector<int64_t>(451, 3);
    EXPECT_THROW(gliner::packChunk(prompt, pieces, 5), ModelError);
}

TEST(GlinerTest, WordsTooLongForAChunkFailAndVeryLongWordsAreUnknown)
{
    auto model = std::make_unique<TableSpanScorer>();
    TableSpanScorer* scorer = model.get();
    GLiNER gliner(std::move(model), smallVocabulary());
    // 400 letters no piece covers: under 501 bytes, so split into 401 ids.
    try {
        // The prompt takes 125 ids with this vocabulary, and 125 + 401 = 526 is beyond the 480
        // that fit.
        gliner.detect(std::u16string(400, u'q'));
        FAIL() << "a word longer than a chunk was accepted";
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::run);
    }
    // The error comes before the model is called.
    EXPECT_TRUE(scorer->calls.empty());
    // 600 letters are sent as the one unknown id.
    EXPECT_TRUE(gliner.detect(std::u16string(600, u'q')).empty());
    ASSERT_EQ(scorer->calls.size(), 1u);
    // The prompt, the unknown id and the end id.
    EXPECT_EQ(scorer->calls[0].ids.size(), gliner.prompt().size() + 2);
    EXPECT_EQ(scorer->calls[0].ids[gliner.prompt().size()], gliner::kUnknownId);
    // Text without words gives no spans and does not reach the model, so the count of calls stays
    // at one.
    EXPECT_TRUE(gliner.detect(u" \n\t").empty());
    EXPECT_EQ(scorer->calls.size(), 1u);
}

TEST(GlinerTest, SelectKeepsTheBestSpansThatShareNoWord)
{
    const std::vector<TextRange> ranges = {{0, 1}, {2, 3}, {6, 2}, {9, 4}};
    // Position in the flat scores: 12 widths per word, 13 labels per width, where width w covers w
    // + 1 words. For example at(1, 1, 4) is (12 + 1) × 13 + 4 = 173 and covers words 1 and 2, the
    // text from 2 to 8.
    const auto at = [](size_t word, size_t width, size_t label) { return (word * 12 + width) * 13 + label; };
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, float>> scores;
        std::vector<ModelSpan> expected;
    };
    // In the last case width 2 from word 2 would need a word 4 that does not exist, so its 0.9 is
    // passed over and the 0.2 over words 2 and 3 wins. The 0.1 in the first case shows that any
    // score above zero can count.
    const std::vector<Case> cases = {
        {"overlap: higher wins, disjoint lower kept",
         {{at(0, 1, 0), 0.5f}, {at(1, 1, 4), 0.8f}, {at(3, 0, 11), 0.1f}},
         {{{2, 6}, Category::address}, {{9, 4}, Category::amount}}},
        {"equal scores: lower index first",
         {{at(1, 0, 2), 0.7f}, {at(1, 0, 1), 0.7f}},
         {{{2, 3}, Category::organization}}},
        {"zero and negative never count", {{at(0, 0, 0), 0.0f}, {at(1, 0, 0), -1.0f}}, {}},
        {"width past the last word", {{at(2, 2, 0), 0.9f}, {at(2, 1, 12), 0.2f}}, {{{6, 7}, Category::secret}}},
    };
    for (const Case& c : cases) {
        std::vector<float> scores(4 * 12 * 13, 0.0f);
        for (const auto& [index, score] : c.scores) scores[index] = score;
        EXPECT_EQ(gliner::selectSpans(scores, ranges), c.expected) << c.name;
    }
}

TEST(GlinerTest, ModelOutputsOfTheWrongSizeOrNotFiniteFail)
{
    class Fixed final : public SpanScorer {
    public:
        explicit Fixed(std::vector<float> scores) : scores_(std::move(scores)) {}
        std::vector<float> score(const std::vector<int64_t>&, const std::vector<int64_t>&, int64_t) override
        {
            return scores_;
        }
        std::vector<float> scores_;
    };
    // One word needs 12 × 13 = 156 scores, so these two have the right size and fail by a single
    // value, while the 155 below fail by size.
    std::vector<float> nan(156, 0.0f);
    nan[3] = NAN;
    std::vector<float> infinite(156, 0.0f);
    infinite[0] = INFINITY;
    for (auto scores : {std::vector<float>(155, 0.0f), nan, infinite}) {
        GLiNER gliner(std::make_unique<Fixed>(scores), smallVocabulary());
        try {
            gliner.detect(u"w");
            ADD_FAILURE() << "accepted " << scores.size() << " scores";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::run);
        }
    }
}

} // namespace
} // namespace hushmark
