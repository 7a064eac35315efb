#include "inference/detectors/Unigram.h"

#include "inference/ModelError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hushmark {
namespace {

// Ids 0…3 are the special pieces; the pieces given follow from id 4 on.
Unigram vocabulary(const std::vector<std::pair<std::string, double>>& pieces)
{
    nlohmann::json vocab = nlohmann::json::array();
    for (const char* special : {"<pad>", "<s>", "</s>", "<unk>"}) vocab.push_back(nlohmann::json::array({special, 0}));
    for (const auto& [piece, score] : pieces) vocab.push_back(nlohmann::json::array({piece, score}));
    return Unigram::parse(nlohmann::json{{"model", {{"vocab", vocab}}}}.dump());
}

TEST(UnigramTest, SplitsWordsIntoTheMostProbablePieces)
{
    const Unigram unigram = vocabulary({
        {"\u2581", -1},        // 4
        {"\u2581he", -3},      // 5
        {"llo", -3},           // 6
        {"\u2581hello", -7},   // 7
        {"l", -2},             // 8
        {"o", -2},             // 9
        {"\u2581a", -1},       // 10
        {"b", -1},             // 11
        {"ab", -1},            // 12
        {"\u2581fi", -1},      // 13
        {"h", -2},             // 14
    });
    struct Case {
        std::u16string word;
        std::vector<int64_t> expected;
    };
    const std::vector<Case> cases = {
        {u"hello", {5, 6}},          // -6 beats the whole word's -7
        {u"ab", {4, 12}},            // ▁+ab and ▁a+b tie at -2: the earlier start stays
        {u"zz", {4, 3, 3}},          // each scalar no piece covers is unknown on its own
        {u"hz\U0001F600", {4, 14, 3, 3}},
        {u"\ufb01", {13}},           // the ligature reads as "fi"
        {u"", {4}},
    };
    for (const Case& c : cases) EXPECT_EQ(unigram.ids(c.word), c.expected);
}

TEST(UnigramTest, FilesOfAnotherShapeAreRefused)
{
    const std::vector<std::pair<const char*, std::string>> invalid = {
        {"not an object", "[]"},
        {"no model", R"({"vocab":[["a",0]]})"},
        {"vocabulary object", R"({"model":{"vocab":{"a":0}}})"},
        {"pair too long", R"({"model":{"vocab":[["a",0,1]]}})"},
        {"score as text", R"({"model":{"vocab":[["a","0"]]}})"},
        {"piece as number", R"({"model":{"vocab":[[1,0]]}})"},
        {"no pieces", R"({"model":{"vocab":[]}})"},
    };
    for (const auto& [name, json] : invalid) {
        try {
            Unigram::parse(json);
            ADD_FAILURE() << name << " was accepted";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::invalid) << name;
        }
    }
    EXPECT_THROW(Unigram::parse("{\"model\":"), nlohmann::json::parse_error);
    // A piece given twice keeps its later id.
    EXPECT_EQ(Unigram::parse(R"({"model":{"vocab":[["\u2581x",-1],["y",0],["\u2581x",-1]]}})").ids(u"x"),
              (std::vector<int64_t>{2}));
}

} // namespace
} // namespace hushmark
