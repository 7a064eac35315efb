#include "inference/detectors/WordVectors.h"

#include "inference/ModelError.h"
#include "inference/detectors/DetectorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <system_error>

namespace hushmark {
namespace {

using testing::VectorLanguage;

// Row r of every table holds the value r, so a feature names the row it came from.
const WordVectors& vectors()
{
    static const WordVectors shared = [] {
        std::array<VectorLanguage, 4> languages;
        languages[0].words = {{"apple", 5}, {"Gamma", 0}, {"gamma", 3}, {"\u00e9t\u00e9", 11},
                              {"dup", 1},   {"dup", 2},   {"half", 12}};
        languages[0].rows[12] = {0x3C00, 0x0001, 0x7C00, 0xFC00, 0x7E00, 0x8000, 0x3555};
        languages[0].rowsWithoutLines = {4};  // given to the empty word
        languages[0].tableTrailingBytes = 1;  // less than a value: dropped
        languages[1].words = {{"Apple", 7}, {"\u00c9cole", 13}};
        languages[2].words = {{"Gamma", 20000}};
        const Bytes archive = testing::vectorArchive(languages);
        return WordVectors(ByteView(archive));
    }();
    return shared;
}

// The row behind each language's 300 values; checks the row is copied whole.
std::array<float, 4> rowsOf(const std::vector<float>& features, size_t word = 0)
{
    std::array<float, 4> rows{};
    for (size_t l = 0; l < 4; ++l) {
        const float* values = features.data() + word * 1200 + l * 300;
        rows[l] = values[299];
        if (l == 0 && values[299] == 12) continue;  // the row with set values
        for (size_t k = 0; k < 300; ++k) EXPECT_EQ(values[k], rows[l]) << "language " << l << " value " << k;
    }
    return rows;
}

TEST(WordVectorsTest, EachTableTakesTheFirstKeyWithARow)
{
    struct Case {
        std::u16string word;
        std::array<float, 4> rows;
    };
    const std::vector<Case> cases = {
        {u"APPLE", {5, 7, 0, 0}},           // lower case in one table, capitalised in another
        {u"Gamma", {3, 0, 20000 % 2048, 0}},  // a row of 0 does not count; the lower-cased key does
        {u"e\u0301te\u0301", {11, 0, 0, 0}},  // decomposed finds composed
        {u"\u00c9COLE", {0, 13, 0, 0}},     // non-ASCII capitalised form
        {u"dup", {2, 0, 0, 0}},             // a later line wins
        {u"", {4, 0, 0, 0}},                // a row number left over after the last line
        {u"unknown", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(vectors().features({c.word})), c.rows);
    EXPECT_TRUE(vectors().features({}).empty());
    const std::vector<float> two = vectors().features({u"apple", u"Apple"});
    ASSERT_EQ(two.size(), 2400u);
    EXPECT_EQ(rowsOf(two, 1), (std::array<float, 4>{5, 7, 0, 0}));
}

TEST(WordVectorsTest, HalfValuesWidenExactly)
{
    const std::vector<float> f = vectors().features({u"half"});
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], std::ldexp(1.0f, -24));
    EXPECT_EQ(f[2], INFINITY);
    EXPECT_EQ(f[3], -INFINITY);
    EXPECT_TRUE(std::isnan(f[4]));
    EXPECT_TRUE(f[5] == 0.0f && std::signbit(f[5]));
    EXPECT_EQ(f[6], 0.333251953125f);
}

TEST(WordVectorsTest, DamagedArchivesAreRefused)
{
    using Kind = ModelError::Kind;
    // A short table, enough for the damage found before the table is read.
    VectorLanguage english;
    english.words = {{"one", 1}};
    english.tableValues = 4;
    VectorLanguage fullTable = english;
    fullTable.tableValues = size_t(WordVectors::kRows) * WordVectors::kWidth;
    struct Case {
        const char* name;
        std::function<void(std::vector<testing::ZipMember>&)> damage;
        Kind kind;
    };
    const auto header = [](size_t member, size_t byte, uint8_t value) {
        return [=](std::vector<testing::ZipMember>& m) { m[member].data[byte] = value; };
    };
    const std::vector<Case> cases = {
        {"rows header only", [](auto& m) { m[0].data.resize(128); }, Kind::invalid},
        {"header length 117", header(1, 8, 117), Kind::invalid},
        {"version 2", header(2, 6, 2), Kind::invalid},
        {"row above 20000", [](auto& m) { m[0].data[128] = 0x21, m[0].data[129] = 0x4E; }, Kind::invalid},
        {"short table", [](auto&) {}, Kind::invalid},
        {"missing member", [](auto& m) { m.erase(m.begin() + 1); }, Kind::invalid},
    };
    for (const Case& c : cases) {
        // The English members come first and fail before the other languages are read.
        std::vector<testing::ZipMember> members = testing::vectorMembers("en", english);
        c.damage(members);
        try {
            WordVectors(ByteView(testing::buildZip(members).bytes));
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name;
        }
    }
    // One value too few or too many.
    for (const int change : {-2, 2}) {
        std::vector<testing::ZipMember> members = testing::vectorMembers("en", fullTable);
        members[2].data.resize(size_t(ptrdiff_t(members[2].data.size()) + change));
        EXPECT_THROW(WordVectors(ByteView(testing::buildZip(members).bytes)), ModelError) << change;
    }

    EXPECT_THROW(WordVectors(std::filesystem::path("/nonexistent/vectors.npz")), std::system_error);
}

} // namespace
} // namespace hushmark
