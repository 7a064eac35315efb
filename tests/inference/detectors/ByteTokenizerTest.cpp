/*
 * Checks a byte-level tokenizer that cuts a text with a pattern, turns each piece into UTF-8
 * bytes, joins neighbouring bytes by the ids of a vocabulary and returns each token with its range
 * in UTF-16 units. Most tests parse a small JSON vocabulary built for one rule, so the expected
 * ids can be worked out by hand. Two others use the o200k fixture, one for the cuts of its pattern
 * and one for ids recorded from another encoder. The last tests cover text that matches nothing,
 * bytes without an entry and files of the wrong shape.
 */
#include "inference/detectors/ByteTokenizer.h"

#include "inference/ModelError.h"
#include "inference/detectors/DetectorFixtures.h"
#include "inference/detectors/DetectorText.h"

#include "core/engine/Unicode.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <stdexcept>

namespace hushmark {
namespace {

using testing::byteTokenizerJson;
using Token = ByteTokenizer::Token;

// Letters, digits and other runs, each with an optional leading space; like the
// pre-tokenizers of GPT-style models.
const std::string kPattern = R"( ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+)";

// The id that the test vocabularies give a single byte: 'a' is 97, so 1097. Starting at 1000 keeps
// these ids apart from those of the merges, which go no higher than 12 here.
int64_t byteId(uint8_t b) { return 1000 + b; }

// Drops the ranges, for tests that compare ids alone.
std::vector<int64_t> ids(const std::vector<Token>& tokens)
{
    std::vector<int64_t> out;
    for (const Token& t : tokens) out.push_back(t.id);
    return out;
}

TEST(ByteTokenizerTest, ByteTableFollowsThePublishedLayout)
{
    // Bytes 33 to 126, 161 to 172 and 174 to 255 stand for themselves. The others are numbered
    // from 0x100 in byte order: 0 to 32 take 0x100 to 0x120, 127 takes 0x121, 128 to 160 take
    // 0x122 to 0x142, and 173 takes 0x143. The cases sit on the edges of these runs.
    const std::vector<std::pair<uint8_t, char32_t>> cases = {
        {0, 0x100}, {32, 0x120}, {33, 33}, {'A', 'A'}, {126, 126}, {127, 0x121},
        {160, 0x142}, {161, 161}, {172, 172}, {173, 0x143}, {174, 174}, {255, 255}};
    for (const auto& [byte, scalar] : cases) {
        EXPECT_EQ(ByteTokenizer::scalarOfByte(byte), scalar) << int(byte);
        EXPECT_EQ(ByteTokenizer::byteOfScalar(scalar), byte) << int(byte);
    }
    // Neither scalar is a symbol: byte 0 is spelled 0x100, and 0x144 is one past the last number
    // given out.
    EXPECT_EQ(ByteTokenizer::byteOfScalar(0), std::nullopt);
    EXPECT_EQ(ByteTokenizer::byteOfScalar(0x144), std::nullopt);
}

TEST(ByteTokenizerTest, MergesLowestIdFirstAndLeftmostAmongEqualPairs)
{
    struct Case {
        const char* name;
        // Joined spelling and id. The id doubles as the rank: a lower one merges earlier.
        std::vector<std::pair<std::string, int64_t>> merges;
        std::u16string text;
        std::vector<Token> expected;
    };
    // Ranges are location and length. In "whole run" the first two bytes join to id 5, and that
    // part then joins the last byte to id 6. In "merged parts merge again" "bc" forms first and
    // then takes in the "a", without "ab" ever existing. U+0120 is the spelling of the space byte,
    // which the pattern keeps with the letter after it.
    const std::vector<Case> cases = {
        // Both pairs of "aaa" join to "aa": the left one merges, the last byte stays.
        {"leftmost", {{"aa", 5}}, u"aaa", {{5, {0, 2}}, {byteId('a'), {2, 1}}}},
        {"whole run", {{"aa", 5}, {"aaa", 6}}, u"aaa", {{6, {0, 3}}}},
        // "bc" has the lower id, so "ab" never forms.
        {"lowest id", {{"ab", 9}, {"bc", 3}}, u"abc", {{byteId('a'), {0, 1}}, {3, {1, 2}}}},
        {"merged parts merge again", {{"ab", 9}, {"bc", 3}, {"abc", 12}}, u"abc", {{12, {0, 3}}}},
        {"leading space", {{"\u0120a", 7}}, u"a a", {{byteId('a'), {0, 1}}, {7, {1, 2}}}},
        {"no merges", {}, u"ab", {{byteId('a'), {0, 1}}, {byteId('b'), {1, 1}}}},
    };
    for (const Case& c : cases) {
        const ByteTokenizer tokenizer = ByteTokenizer::parse(byteTokenizerJson(c.merges, kPattern));
        EXPECT_EQ(tokenizer.encode(c.text), c.expected) << c.name;
    }
}

TEST(ByteTokenizerTest, TokensInsideAScalarCoverTheWholeScalar)
{
    // "é" is C3 A9; U+1F600 is F0 9F 98 80 over two UTF-16 units; byte symbols are
    // the vocabulary's own spelling of those bytes.
    const std::string f0 = "\u00f0", x9f = "\u0141";
    const ByteTokenizer tokenizer = ByteTokenizer::parse(byteTokenizerJson({{f0 + x9f, 4}}, kPattern));

    // The two tokens share one range instead of splitting it, so ranges may repeat and their
    // lengths need not add up to the length of the text.
    EXPECT_EQ(tokenizer.encode(u"\u00e9"), (std::vector<Token>{{byteId(0xC3), {0, 1}}, {byteId(0xA9), {0, 1}}}));
    // The emoji occupies units 1 and 2. Its merged first half and both single bytes all report {1,
    // 2}, and "b" follows at unit 3.
    EXPECT_EQ(tokenizer.encode(u"a\U0001F600b"),
              (std::vector<Token>{{byteId('a'), {0, 1}},
                                  {4, {1, 2}},
                                  {byteId(0x98), {1, 2}},
                                  {byteId(0x80), {1, 2}},
                                  {byteId('b'), {3, 1}}}));
    // A lone surrogate is read as U+FFFD (EF BF BD), one unit wide.
    EXPECT_EQ(tokenizer.encode(std::u16string(1, char16_t(0xD800))),
              (std::vector<Token>{{byteId(0xEF), {0, 1}}, {byteId(0xBF), {0, 1}}, {byteId(0xBD), {0, 1}}}));
}

TEST(ByteTokenizerTest, LongPiecesAreMergedIn256ByteBlocks)
{
    // "ab" would join bytes 255 and 256, across the block boundary.
    const ByteTokenizer tokenizer = ByteTokenizer::parse(byteTokenizerJson({{"ab", 2}}, kPattern));
    // All letters, so the pattern yields a single piece of 300 bytes. The only "ab" has its "a" at
    // byte 255 and its "b" at byte 256.
    const std::u16string text = std::u16string(256, u'a') + u"b" + std::u16string(43, u'a');
    const std::vector<Token> tokens = tokenizer.encode(text);
    // One token for each byte: the single possible merge did not happen.
    ASSERT_EQ(tokens.size(), 300u);
    EXPECT_EQ(tokens[255], (Token{byteId('a'), {255, 1}}));
    EXPECT_EQ(tokens[256], (Token{byteId('b'), {256, 1}}));

    // A block boundary inside "é" splits its bytes, both still covering the letter.
    const std::string e = "\u00c3\u00a9";
    const ByteTokenizer accents = ByteTokenizer::parse(byteTokenizerJson({{e, 3}}, kPattern));
    // The 255 letters fill bytes 0 to 254, so C3 is the last byte of the first block and A9 the
    // first of the second.
    const std::vector<Token> split = accents.encode(std::u16string(255, u'a') + u"\u00e9");
    ASSERT_EQ(split.size(), 257u);
    EXPECT_EQ(split[255], (Token{byteId(0xC3), {255, 1}}));
    EXPECT_EQ(split[256], (Token{byteId(0xA9), {255, 1}}));
    // On its own the letter does merge to id 3, so the split above comes from the boundary and not
    // from the vocabulary.
    EXPECT_EQ(accents.encode(u"\u00e9"), (std::vector<Token>{{3, {0, 1}}}));

    // 300 bytes of one letter: 128 + 22 pairs, never one across byte 256.
    const ByteTokenizer pairs = ByteTokenizer::parse(byteTokenizerJson({{"aa", 2}, {"aaaa", 1}}, kPattern));
    // Each two neighbouring pairs join again to "aaaa": 256 bytes give 64 tokens and the remaining
    // 44 give 11, together 75.
    const std::vector<Token> run = pairs.encode(std::u16string(300, u'a'));
    ASSERT_EQ(run.size(), 75u);
    // end() is exclusive, so the last unit covered is end() - 1. Dividing by 256 gives block
    // numbers, because each letter here is one unit and one byte.
    for (const Token& t : run) EXPECT_TRUE(t.range.location / 256 == (t.range.end() - 1) / 256) << t.range.location;
}

// The o200k tokenizer file in the hub's layout: its pattern, as ICU compiles it, cuts
// texts where the pattern means to.
TEST(ByteTokenizerTest, PublicPatternSplitsAsItMeans)
{
    const nlohmann::json file = testing::jsonFile(testing::tokenizerFixture("o200k_tokenizer.json"));
    const std::string regex = file["pre_tokenizer"]["pretokenizers"][0]["pattern"]["Regex"];
    const std::u16string pattern = text::fromUtf8(regex);
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    // The UnicodeString borrows the buffer of pattern without copying it, so pattern must stay
    // alive during the call. The false says that the buffer is not declared null-terminated; the
    // length passed is what counts.
    const std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(icu::UnicodeString(false, pattern.data(), int32_t(pattern.size())), 0, where, status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    // Contractions stay with their word, and digits are cut in threes from the left. A run of
    // spaces gives its last one to a word that follows, but not to digits, and stays whole at the
    // end of the text.
    const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> cases = {
        {u"I'm sure they'll", {u"I'm", u" sure", u" they'll"}},
        {u"DON'T SHOUT", {u"DON'T", u" SHOUT"}},
        {u"don'tcha", {u"don't", u"cha"}},
        {u"camelCaseIdentifier", {u"camel", u"Case", u"Identifier"}},
        {u"1234567", {u"123", u"456", u"7"}},
        {u"a  b", {u"a", u" ", u" b"}},
        {u"x\n\n  y", {u"x", u"\n\n", u" ", u" y"}},
        {u"Gr\u00fc\u00dfe e\u0301cole", {u"Gr\u00fc\u00dfe", u" e\u0301cole"}},
        {u"hello!!!\n", {u"hello", u"!!!\n"}},
        {u"path/to", {u"path", u"/to"}},
        {u"x   ", {u"x", u"   "}},
        {u"\u4e2d\u6587\u3002 12ab", {u"\u4e2d\u6587", u"\u3002", u" ", u"12", u"ab"}},
        {u" \u00a0x", {u" ", u"\u00a0x"}},
        {u"a.b\r\nc", {u"a", u".b", u"\r\n", u"c"}},
    };
    for (const auto& [input, expected] : cases) {
        std::vector<std::u16string> pieces;
        // The ranges count UTF-16 units, so they index the input directly.
        for (TextRange r : detectors::matchRanges(*compiled, input))
            pieces.emplace_back(input.substr(size_t(r.location), size_t(r.length)));
        EXPECT_EQ(pieces, expected) << text::toUtf8(input);
    }
}

// The same file restricted to the entries the texts need (tools/make_o200k_fixture.mjs):
// merging by rank gives the ids of the package's own encoder on texts in many scripts,
// with accents, emoji, digits, code, white space and long runs of one letter.
TEST(ByteTokenizerTest, PublicRanksGiveTheEncodersIds)
{
    const ByteTokenizer tokenizer = ByteTokenizer::read(testing::tokenizerFixture("o200k_tokenizer.json"));
    const nlohmann::json cases = testing::jsonFile(testing::tokenizerFixture("o200k_expected.json"));
    // Guards against an empty or shortened fixture, with which the loop below would pass without
    // checking much.
    ASSERT_GE(cases.size(), 300u);
    for (const nlohmann::json& c : cases) {
        const std::u16string input = text::fromUtf8(c["text"].get<std::string>());
        const std::vector<Token> tokens = tokenizer.encode(input);
        EXPECT_EQ(ids(tokens), c["ids"].get<std::vector<int64_t>>()) << c["text"];
        // The pattern leaves no character out: the ranges cover the text in order.
        int32_t covered = 0;
        for (const Token& t : tokens) {
            // A token may start before the covered end, since the tokens of one split letter share
            // its range, but not after it, which would be a gap.
            EXPECT_LE(t.range.location, covered);
            // The maximum keeps a token that repeats an earlier range from moving the end
            // backwards.
            covered = std::max(covered, t.range.end());
        }
        EXPECT_EQ(covered, int32_t(input.size())) << c["text"];
    }
}

TEST(ByteTokenizerTest, TextsWithoutPiecesYieldNoTokens)
{
    // This pattern matches letters only, so digits, spaces and punctuation belong to no piece and
    // are skipped without an error.
    const ByteTokenizer letters = ByteTokenizer::parse(byteTokenizerJson({}, R"(\p{L}+)"));
    EXPECT_TRUE(letters.encode(u"").empty());
    EXPECT_TRUE(letters.encode(u"12 ,;").empty());
    EXPECT_EQ(ids(letters.encode(u"1x2")), (std::vector<int64_t>{byteId('x')}));
}

TEST(ByteTokenizerTest, AByteWithoutItsOwnEntryFailsTheWholeText)
{
    // The last argument leaves the byte "z" without an entry of its own, so it can be encoded only
    // as part of "az".
    const ByteTokenizer tokenizer = ByteTokenizer::parse(byteTokenizerJson({{"az", 1}}, kPattern, "z"));
    EXPECT_EQ(ids(tokenizer.encode(u"az")), (std::vector<int64_t>{1}));
    try {
        // No merge covers "za", so "z" remains a single byte without an id. The call throws as a
        // whole, and the token for "a" is not returned either.
        tokenizer.encode(u"za");
        FAIL() << "encoded a byte that has no entry";
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::invalid);
    }
}

TEST(ByteTokenizerTest, FilesOfAnotherShapeAreRefused)
{
    const std::string good = byteTokenizerJson({}, kPattern);
    // Shows that the helper's own file is accepted, so the refusals below are due to their changed
    // shape.
    EXPECT_NO_THROW(ByteTokenizer::parse(good));
    // Each text is valid JSON with a part missing or of the wrong type, so it passes the JSON
    // parser and has to be caught by the shape checks.
    const std::vector<std::pair<const char*, std::string>> invalid = {
        {"not an object", "[]"},
        {"no model", R"({"pre_tokenizer":{"pretokenizers":[{"pattern":{"Regex":"."}}]}})"},
        {"vocabulary list", R"({"model":{"vocab":[]},"pre_tokenizer":{"pretokenizers":[{"pattern":{"Regex":"."}}]}})"},
        {"fractional id", R"({"model":{"vocab":{"a":1.5}},"pre_tokenizer":{"pretokenizers":[{"pattern":{"Regex":"."}}]}})"},
        {"text id", R"({"model":{"vocab":{"a":"1"}},"pre_tokenizer":{"pretokenizers":[{"pattern":{"Regex":"."}}]}})"},
        {"no steps", R"({"model":{"vocab":{}},"pre_tokenizer":{"pretokenizers":[]}})"},
        {"no pattern", R"({"model":{"vocab":{}},"pre_tokenizer":{"pretokenizers":[{"type":"ByteLevel"}]}})"},
        {"pattern not text", R"({"model":{"vocab":{}},"pre_tokenizer":{"pretokenizers":[{"pattern":{"Regex":7}}]}})"},
    };
    for (const auto& [name, json] : invalid) {
        try {
            ByteTokenizer::parse(json);
            ADD_FAILURE() << name << " was accepted";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::invalid) << name;
        }
    }
    // Text that is not JSON at all surfaces as the parser's own exception, not as a ModelError, so
    // a caller has to expect both.
    EXPECT_THROW(ByteTokenizer::parse("{"), nlohmann::json::parse_error);
    // The JSON is well formed here, but its pattern does not compile. That is reported while
    // parsing, before any text is encoded.
    EXPECT_THROW(ByteTokenizer::parse(byteTokenizerJson({}, "(unclosed")), std::runtime_error);
}

} // namespace
} // namespace hushmark
